// zipvol pack: volumes read back by the setup program's reader and by Info-ZIP unzip, names
// stored as the reader reads them, the split into volumes, and every refusal leaving the old
// volumes and nothing else behind.
#include "install/ArchivePassword.h"
#include "install/VolumeSet.h"
#include "platform/os/FileStream.h"
#include "platform/os/FileSystem.h"
#include "platform/rtl/SysUtils.h"
#include "tests/common/HostTools.h"
#include "tests/common/TestPaths.h"
#include "tools/EntryEncoder.h"
#include "tools/PackTree.h"
#include "tools/ZipPack.h"
#include "tools/ZipVolCommand.h"
#include "tools/ZipVolumeWriter.h"
#include "unzip/UnZipper.h"
#include "unzip/ZipRecords.h"

#ifndef _WIN32
#include "platform/os/posix/Faults.h"

#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// Collects zipvol's output for searching. ReadLine always reports that there is no input.
struct TConsole : TZipVolConsole {
    std::string OutText, ErrText;
    void Out(const AnsiString& text) override { OutText += text; }
    void Err(const AnsiString& text) override { ErrText += text; }
    bool ReadLine(AnsiString&) override { return false; }
};

// Backslash paths become forward slashes on hosts other than Windows.
std::string Arg(const AnsiString& path) {
#ifdef _WIN32
    return path;
#else
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
#endif
}

// The folder separator as zipvol shows names on this platform.
#ifdef _WIN32
#define SEP "\\"
#else
// Used to build expected messages that show a package name with this host's separator, e.g.
// "Temp/" on Linux.
#define SEP "/"
#endif

// Two targets that differ only in the data volume count, 1 or 3. The log name feeds the checks
// that refuse the installation log inside UNINST.
const TPackTarget OneVolume{"VORN for Zat", 1, "vornforzat1_0.log", ""};
const TPackTarget ThreeVolumes{"VORN for Zat", 3, "vornforzat1_0.log", ""};

// The target goes to ZipVolMain as the package this zipvol packs for. Help text, the volume count
// checks and the log name rules are all taken from it.
int Pack(TConsole& c, const TPackTarget& target, const AnsiString& folder, const AnsiString& out,
         std::vector<AnsiString> more = {}) {
    std::vector<AnsiString> args = {"pack", Arg(folder), Arg(out)};
    args.insert(args.end(), more.begin(), more.end());
    return ZipVolMain(args, c, target);
}

// Every file and folder under root, by relative name with "\", with the bytes of files.
std::map<AnsiString, std::string> Tree(const AnsiString& root, const AnsiString& prefix = "") {
    // Folders get a trailing "\" and an empty value, so an empty folder still appears. Comparing
    // two maps then checks every name and the bytes of every file.
    std::map<AnsiString, std::string> out;
    for (const TSearchRec& r : FindFiles(root + "\\*")) {
        if (r.Attr & faDirectory) {
            out[prefix + r.Name + "\\"] = "";
            for (auto& [k, v] : Tree(root + "\\" + r.Name, prefix + r.Name + "\\")) out[k] = v;
        } else {
            out[prefix + r.Name] = ReadFileBytes(root + "\\" + r.Name);
        }
    }
    return out;
}

// Bytes that deflate cannot shrink.
std::string Noise(size_t n) {
    // A 32-bit xorshift with shifts 13, 17 and 5 from a fixed seed. The same n gives the same
    // bytes on every run, each byte being the low 8 bits of the state.
    std::string s(n, '\0');
    uint32_t x = 2463534242u;
    for (char& c : s) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = static_cast<char>(x);
    }
    return s;
}

// A package folder: nested and Cyrillic names, a name that needs UTF-8 (« » are not in
// CP866), a name whose CP866 bytes are well-formed UTF-8 ("сад.txt": E1 A0 A4 2E ...), an
// empty file and folder, a read-only file, compressible and incompressible data.
void MakePackage(const AnsiString& dir) {
    // The package has 8 files (readme.txt, XRforZat.chm, Задание.txt, «Урок».txt, сад.txt,
    // zero.txt, noise.bin, locked.txt) and 5 folders (VORNforZat, help, Задачи, Урок 1, empty), 13
    // entries in all.
    ForceDirectories(dir + "\\VORNforZat\\help");
    ForceDirectories(dir + "\\Задачи\\Урок 1");
    ForceDirectories(dir + "\\empty");
    WriteFileBytes(dir + "\\VORNforZat\\readme.txt", "Задачник\r\n");
    // 200000 repeated bytes that deflate shrinks well, unlike noise.bin.
    WriteFileBytes(dir + "\\VORNforZat\\help\\XRforZat.chm", std::string(200000, 'h') + "end");
    WriteFileBytes(dir + "\\Задачи\\Урок 1\\Задание.txt", "урок первый");
    WriteFileBytes(dir + "\\Задачи\\«Урок».txt", "кавычки");
    WriteFileBytes(dir + "\\сад.txt", "сад");
    WriteFileBytes(dir + "\\zero.txt", "");
    WriteFileBytes(dir + "\\noise.bin", Noise(70000));
    WriteFileBytes(dir + "\\locked.txt", "read-only");
    // Only locked.txt carries the read-only attribute, and the volume must keep it in
    // ExternalAttr.
    FileSetAttr(dir + "\\locked.txt", FileGetAttr(dir + "\\locked.txt") | faReadOnly);
}

// Passed counts the OnEndUnZip calls. Error holds the message of an exception from the reader and
// stays empty when the read succeeds.
struct TVolumeRead {
    std::vector<TZipHeaderInfo> Entries;
    int Passed = 0;
    AnsiString Error;
};

// Extracts a volume as the run does: the setup program's password, every entry.
TVolumeRead ReadVolume(const AnsiString& archive, const AnsiString& dest) {
    // Entries are copied out only after UnZip returns. An exception is caught and kept, so the
    // test shows its message instead of aborting.
    TVolumeRead r;
    TUnZipper zip;
    zip.SetZipName(archive);
    zip.Password = ArchivePassword;
    zip.SetDestDir(dest);
    zip.RecreateDirs = true;
    zip.OverwriteMode = Always;
    zip.DoAll = true;
    zip.DoProcessMessages = false;
    zip.OnEndUnZip = [&](TUnZipper*, int, const AnsiString&) { ++r.Passed; };
    try {
        ForceDirectories(dest);
        zip.UnZip();
        for (int i = 0; i < zip.Count(); ++i) {
            r.Entries.emplace_back();
            r.Entries.back().Assign(zip.Entry(i));
        }
    } catch (const Exception& e) {
        r.Error = e.Message;
    }
    return r;
}

// Volume 1 is setup.dat; a later volume gets its number appended, so 3 gives setup.dat3.
AnsiString VolumeFile(const AnsiString& out, int n) { return out + "\\setup.dat" + (n == 1 ? "" : IntToStr(n)); }

// Only the volumes are in OUTDIR: no spool, no half-written ".new".
std::vector<AnsiString> Leftovers(const AnsiString& out) {
    // Any name containing ".new" or ".spool" counts as a leftover of an unfinished pack.
    std::vector<AnsiString> names;
    for (const TSearchRec& r : FindFiles(out + "\\*"))
        if (r.Name.find(".new") != AnsiString::npos || r.Name.find(".spool") != AnsiString::npos) names.push_back(r.Name);
    return names;
}

}  // namespace

TEST(ZipPack, VolumesReadBackAsTheFolderWithTimesAttributesAndNames) {
    TScratchDir dir;
    MakePackage(dir / "pkg");
    const auto source = Tree(dir / "pkg");
    for (const char* method : {"deflate", "store"}) {
        // The deflate run is skipped where PackDeflateAvailable says no. The store run always
        // happens.
        if (AnsiString(method) == "deflate" && !PackDeflateAvailable()) continue;
        SCOPED_TRACE(method);
        const AnsiString out = dir / (AnsiString("out-") + method);
        TConsole c;
        ASSERT_EQ(Pack(c, OneVolume, dir / "pkg", out, {"--method", method}), ZipVolPassed) << c.ErrText;
        // 8 files and 5 folders, as made by MakePackage.
        EXPECT_NE(c.OutText.find("8 files and 5 folders packed for VORN for Zat"), std::string::npos) << c.OutText;
        EXPECT_TRUE(Leftovers(out).empty());

        const TVolumeRead r = ReadVolume(VolumeFile(out, 1), dir / (AnsiString("x-") + method));
        ASSERT_EQ(r.Error, "");
        EXPECT_EQ(r.Passed, 8);
        auto extracted = Tree(dir / (AnsiString("x-") + method));
        // Map equality shows every name, empty folder and file byte came back.
        EXPECT_TRUE(extracted == source);

        ASSERT_EQ(r.Entries.size(), 13u);
        // Folders first, so that the last entry, the run's signal of completion, is a file.
        EXPECT_EQ(r.Entries.front().FullName(), "empty\\");
        EXPECT_FALSE(r.Entries.back().Filename.empty());
        bool deflated = false;
        for (const TZipHeaderInfo& e : r.Entries) {
            const AnsiString name = e.FullName();
            SCOPED_TRACE(name);
            // A folder entry has an empty Filename, and only files are encrypted.
            const bool folder = e.Filename.empty();
            const AnsiString path = dir / ("pkg\\" + name);
            EXPECT_EQ(e.IsEncrypted(), !folder);
            // A folder's time is compared with what FindFiles reports for the folder itself, found
            // by dropping the trailing backslash. A file's time is compared with FileAge.
            EXPECT_EQ(static_cast<int32_t>(e.DosDateTime), folder ? FindFiles(ExcludeTrailingBackslash(path))[0].Time
                                                                 : FileAge(path));
            EXPECT_EQ(e.ExternalAttr & faReadOnly, name == "locked.txt" ? static_cast<uint32_t>(faReadOnly) : 0u);
            EXPECT_EQ((e.ExternalAttr & faDirectory) != 0, folder);
            // CP866 where the reader takes it back; UTF-8 where it would misread it.
            const bool utf8 = name.find("«") != AnsiString::npos || name.find("сад") != AnsiString::npos;
            EXPECT_EQ((e.Flags & FlagUtf8Name) != 0, utf8);
            if (e.Method == 8) deflated = true;
            if (name == "noise.bin") {
                // Deflate would grow noise.bin, so it is stored even under deflate. Under deflate,
                // only the other files give Method 8.
                EXPECT_EQ(e.Method, 0) << "deflating noise makes it longer: stored";
            }
        }
        EXPECT_EQ(deflated, AnsiString(method) == "deflate");

        if (HostToolAvailable("unzip")) {
            std::string peer;
            // Info-ZIP unzip -t with the setup program's password tests every entry. This runs
            // only where the tool is on the host.
            EXPECT_EQ(RunHost("unzip -t -P " + std::string(ArchivePassword) + " " + ShellQuote(HostPath(VolumeFile(out, 1))),
                              &peer),
                      0)
                << peer;
            EXPECT_NE(peer.find("No errors detected"), std::string::npos) << peer;
        }
    }
}

#ifndef _WIN32
// A Linux program keeps its execute permission in the volume as Info-ZIP keeps it (made on
// Unix, its mode in the high bits of the external attributes, the DOS attributes below):
// Info-ZIP unzip gives it back, and so does the setup program's run.
TEST(ZipPack, ProgramsKeepTheirExecutePermission) {
    TScratchDir dir;
    const AnsiString pkg = dir / "pkg";
    ForceDirectories(pkg + "\\bin");
    for (const char* name : {"bin\\run.sh", "bin\\locked.sh", "bin\\data.txt"}) WriteFileBytes(pkg + "\\" + name, "#!/bin/sh\n");
    // 0744 gives only the owner execute. 0500 gives read and execute without write, so the entry
    // is read-only.
    ASSERT_EQ(::chmod(HostPath(pkg + "\\bin\\run.sh").c_str(), 0744), 0);
    ASSERT_EQ(::chmod(HostPath(pkg + "\\bin\\locked.sh").c_str(), 0500), 0);
    TConsole c;
    ASSERT_EQ(Pack(c, OneVolume, pkg, dir / "out"), ZipVolPassed) << c.ErrText;
    const TVolumeRead r = ReadVolume(VolumeFile(dir / "out", 1), dir / "x");
    ASSERT_EQ(r.Error, "");
    // madeBy 20 has host 0 in the high byte; 3 << 8 | 20 marks a Unix entry. Unix entries hold
    // S_IFREG and the mode in the high 16 bits: 0744 is stored as 0755 and 0500 as 0555. data.txt,
    // without execute, keeps DOS attributes only.
    struct Case {
        const char* name;
        uint16_t madeBy;
        uint32_t attributes;
    } const cases[] = {
        {"bin\\", 20, faDirectory},
        {"bin\\data.txt", 20, faArchive},
        {"bin\\locked.sh", 3 << 8 | 20, 0100555u << 16 | faReadOnly | faArchive},
        {"bin\\run.sh", 3 << 8 | 20, 0100755u << 16 | faArchive},
    };
    // Entries come back folder first, then the files in name order.
    ASSERT_EQ(r.Entries.size(), std::size(cases));
    for (size_t i = 0; i < r.Entries.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(r.Entries[i].FullName(), cases[i].name);
        EXPECT_EQ(r.Entries[i].VersionMadeBy, cases[i].madeBy);
        EXPECT_EQ(r.Entries[i].ExternalAttr, cases[i].attributes);
    }
    if (!HostToolAvailable("unzip")) GTEST_SKIP() << "no Info-ZIP unzip to compare with";
    std::string peer;
    ASSERT_EQ(RunHost("unzip -q -P " + std::string(ArchivePassword) + " " + ShellQuote(HostPath(VolumeFile(dir / "out", 1))) +
                          " -d " + ShellQuote(HostPath(dir / "peer")),
                      &peer),
              0)
        << peer;
    struct stat st;
    ASSERT_EQ(::stat(HostPath(dir / "peer\\bin\\run.sh").c_str(), &st), 0);
    // unzip gives run.sh its execute bit back, and gives data.txt none.
    EXPECT_NE(st.st_mode & S_IXUSR, 0u);
    ASSERT_EQ(::stat(HostPath(dir / "peer\\bin\\data.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0111, 0u);
}
#endif

TEST(ZipPack, HelpNamesThePackageAndUsageErrorsSayWhat) {
    TConsole help;
    // The help text names the target's package and its 3 volumes.
    EXPECT_EQ(ZipVolMain({"--help"}, help, ThreeVolumes), ZipVolPassed);
    EXPECT_NE(help.OutText.find("zipvol pack FOLDER OUTDIR [--volumes N | --volume-size SIZE]"), std::string::npos);
    EXPECT_NE(help.OutText.find("This zipvol packs for VORN for Zat: 3 volumes.\n"), std::string::npos) << help.OutText;
    const std::pair<std::vector<AnsiString>, const char*> cases[] = {
        {{"pack", "pkg"}, "pack needs a FOLDER and an OUTDIR"},
        {{"pack", "pkg", "out", "more"}, "pack needs a FOLDER and an OUTDIR"},
        {{"pack", "pkg", "out", "--volumes", "0"}, "--volumes needs a number of volumes"},
        {{"pack", "pkg", "out", "--volume-size", "big"}, "--volume-size needs a size"},
        {{"pack", "pkg", "out", "--volumes", "3", "--volume-size", "1M"}, "--volumes and --volume-size exclude each other"},
        {{"pack", "pkg", "out", "--method", "zip"}, "--method needs deflate or store, not zip"},
        {{"pack", "pkg", "out", "-v"}, "pack does not know -v"},
    };
    for (const auto& [args, message] : cases) {
        TConsole c;
        EXPECT_EQ(ZipVolMain(args, c, ThreeVolumes), ZipVolUnreadable);
        // rfind at position 0 succeeds only when the message starts the error text, prefixed by
        // "zipvol: pack: ".
        EXPECT_EQ(c.ErrText.rfind(std::string("zipvol: pack: ") + message, 0), 0u) << c.ErrText;
    }
}

TEST(ZipPack, StoredNamesComeBackUnchanged) {
    struct TCase {
        AnsiString Name;
        uint16_t Flags;
    } cases[] = {
        {"readme.txt", 0},
        {"Задачи\\Урок 1\\", 0},
        {"№ 5.txt", 0},                // CP866 has the numero sign
        {"«Урок».txt", FlagUtf8Name},  // and no guillemets
        {"сад.txt", FlagUtf8Name},     // CP866 "сад" is E1 A0 A4: well-formed UTF-8
        {"сада.txt", 0},               // and "сада" is not
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A name goes in CP866 when every character fits and the bytes do not also read as
        // well-formed UTF-8. Otherwise it goes in UTF-8 with FlagUtf8Name. The stored bytes never
        // keep a backslash.
        const TStoredName stored = StoreName(c.Name);
        EXPECT_EQ(stored.Flags, c.Flags);
        EXPECT_EQ(stored.Bytes.find('\\'), std::string::npos);
        AnsiString back;
        // With an empty third argument, decoding must give the original name back, trailing folder
        // separator included.
        EXPECT_TRUE(DecodeStoredName(stored.Bytes, stored.Flags, {}, back));
        EXPECT_EQ(back, c.Name);
    }
}

TEST(ZipPack, VolumesSplitTheFilesAndEachEndsWithAFile) {
    TScratchDir dir;
    MakePackage(dir / "pkg");
    // Three files that fill a volume of 50 KiB each when stored.
    ForceDirectories(dir / "noisy\\a");
    ForceDirectories(dir / "noisy\\b");
    WriteFileBytes(dir / "noisy\\a\\1.bin", Noise(40000));
    WriteFileBytes(dir / "noisy\\a\\2.bin", Noise(40001));
    WriteFileBytes(dir / "noisy\\b\\3.bin", Noise(40002));
    WriteFileBytes(dir / "noisy\\c.txt", "small");
    struct TCase {
        const char* Label;
        const char* Folder;
        std::vector<AnsiString> Args;
        int64_t MaxSize;
    } cases[] = {
        {"--volumes", "pkg", {"--volumes", "3"}, 0},
        {"default count", "pkg", {}, 0},
        {"--volume-size", "noisy", {"--volume-size", "50K"}, 50 * 1024},
    };
    std::vector<uint64_t> sets;
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Label);
        const auto source = Tree(dir / t.Folder);
        const AnsiString out = dir / (AnsiString("out-") + t.Label);
        TConsole c;
        ASSERT_EQ(Pack(c, ThreeVolumes, dir / t.Folder, out, t.Args), ZipVolPassed) << c.ErrText;
        // Three volumes exactly: no setup.dat4.
        EXPECT_FALSE(FileExists(VolumeFile(out, 4)));
        std::map<AnsiString, std::string> together;
        for (int n = 1; n <= 3; ++n) {
            SCOPED_TRACE(n);
            // Every volume carries the pack's set mark with its own place in the set.
            const TVolumeMark mark = ReadVolumeMark(VolumeFile(out, n));
            ASSERT_TRUE(mark.Mark);
            EXPECT_EQ(mark.Mark->Volume, n);
            EXPECT_EQ(mark.Mark->Count, 3);
            // Each case records the SetId of its volume 1, and volumes 2 and 3 must carry the same
            // one.
            if (n == 1) sets.push_back(mark.Mark->SetId);
            EXPECT_EQ(mark.Mark->SetId, sets.back());
            if (t.MaxSize) {
                EXPECT_LE(FileSizeOf(VolumeFile(out, n)), t.MaxSize);
            }
            const AnsiString x = dir / (AnsiString("x-") + t.Label + IntToStr(n));
            const TVolumeRead r = ReadVolume(VolumeFile(out, n), x);
            ASSERT_EQ(r.Error, "");
            ASSERT_FALSE(r.Entries.empty());
            // The run reads a volume's last entry as its signal of completion, so each volume must
            // end with a file.
            EXPECT_FALSE(r.Entries.back().Filename.empty()) << "a volume ends with a folder";
            EXPECT_GE(r.Passed, 1);
            // The volumes' extracted trees are merged, and only together must they equal the
            // source.
            for (auto& [k, v] : Tree(x)) together[k] = v;
        }
        EXPECT_TRUE(together == source);
    }
    // Each pack is a set of its own, even of the same folder.
    std::sort(sets.begin(), sets.end());
    EXPECT_EQ(std::unique(sets.begin(), sets.end()), sets.end());
}

TEST(ZipPack, PlanBalancesVolumesAndKnowsTheLimits) {
    auto file = [](const char* name, int64_t size) {
        TPackItem i;
        i.Name = name;
        i.Size = size;
        return i;
    };
    TPackItem folder;
    folder.Name = "d\\";
    folder.IsFolder = true;
    // A folder and five files totalling 6010 bytes; the folder counts as no file.
    std::vector<TPackItem> items = {folder, file("a", 1000), file("b", 1000), file("c", 1000), file("d\\e", 3000),
                                    file("f", 10)};
    std::vector<std::vector<size_t>> plan;
    AnsiString problem;
    ASSERT_TRUE(PlanVolumes(items, 2, plan, problem)) << problem;
    // With 2 volumes the plan splits 3000 bytes (folder, a, b, c) against 3010 (d\e, f), keeping
    // the files in order.
    EXPECT_EQ(plan, (std::vector<std::vector<size_t>>{{0, 1, 2, 3}, {4, 5}}));
    ASSERT_TRUE(PlanVolumes(items, 5, plan, problem)) << problem;
    for (const auto& v : plan) EXPECT_FALSE(v.empty());
    // With 5 volumes none is empty, and f alone fills the last one.
    EXPECT_EQ(plan.back(), (std::vector<size_t>{5}));
    // 6 volumes need 6 files, but the folder entry does not count, so 5 files are refused.
    EXPECT_FALSE(PlanVolumes(items, 6, plan, problem));
    EXPECT_EQ(problem, "6 volumes need at least as many files; the folder holds 5 files");

    // MaxVolumeEntries entries (65520) fit one volume. One more is refused with the count 65521,
    // while two volumes take them.
    std::vector<TPackItem> many(MaxVolumeEntries, file("x", 0));
    EXPECT_TRUE(PlanVolumes(many, 1, plan, problem)) << problem;
    many.push_back(file("y", 0));
    EXPECT_FALSE(PlanVolumes(many, 1, plan, problem));
    EXPECT_EQ(problem, "setup.dat would hold 65521 entries; a volume holds at most 65520 (the package needs more "
                       "volumes: VolumeCount in its package file)");
    EXPECT_TRUE(PlanVolumes(many, 2, plan, problem)) << problem;
}

TEST(ZipPack, VolumeSizesAndNameRules) {
    const std::pair<const char*, int64_t> sizes[] = {
        {"1440K", 1440 * 1024}, {"100m", 100 * 1024 * 1024}, {"2G", 2LL * 1024 * 1024 * 1024}, {"512", 512},
        {"", -1},  {"K", -1},   {"1.5M", -1},   {"-5", -1},   {"0", -1},   {"10X", -1},
    };
    // K, M and G are powers of 1024, in either case, and a bare number is bytes. Empty text, a
    // bare suffix, a fraction, a sign, zero or an unknown suffix make ParseVolumeSize return
    // false. The size is checked only when it succeeds.
    for (const auto& [text, expected] : sizes) {
        int64_t size = -1;
        EXPECT_EQ(ParseVolumeSize(text, size), expected > 0) << text;
        if (expected > 0) {
            EXPECT_EQ(size, expected) << text;
        }
    }
    const std::pair<const char*, const char*> names[] = {
        {"docs\\readme.txt", ""},
        {"..\\up.txt", "unsafe name: a \"..\" folder"},
        {"a\\..\\", "unsafe name: a \"..\" folder"},
        {"C:\\x.txt", "unsafe name: a character Windows does not allow"},
        {"aux.txt", "unsafe name: a reserved device name"},
        {"Con\\", "unsafe name: a reserved device name"},
        {"what?.txt", "unsafe name: a character Windows does not allow"},
        {"end.\\x", "unsafe name: a name ending with a dot or space"},
        {"tab\t.txt", "unsafe name: a control character"},
    };
    // An empty string means the name is acceptable; otherwise the text names its first problem.
    for (const auto& [name, problem] : names) EXPECT_EQ(PackNameProblem(name), problem) << name;
}

// The names the setup program keeps for itself in the target folder, at the top only.
TEST(ZipPack, TheSetupProgramsOwnNamesAreRefusedAtTheTop) {
    struct Case {
        const char* name;
        const char* problem;  // the start of it; empty: the name is the package's to use
    } const cases[] = {
        {"TEMP\\", "the setup program's staging folder"},
        {"Temp", "the setup program's staging folder"},
        {"temp\\a.txt", ""},  // named with its folder
        {"TEMP2\\", ""},
        {"docs\\TEMP\\", ""},
        {"UNINST\\", "the setup program's folder of the installation log"},
        {"UNINST\\readme.txt", ""},
        {"UNINST\\vornforzat1_0.log", "the installation log"},
        {"uninst\\VORNFORZAT1_0.LOG.new", "the installation log"},
        {"$$backup$\\", "the setup program's folder of copies"},
        {"$$BACKUP$12\\", "the setup program's folder of copies"},
        {"$$backup$x\\", ""},
        {"$$tfile$.tmp", "the file the setup program makes and deletes"},
    };
    for (const Case& c : cases) {
        // Matching ignores letter case, so "Temp" and "uninst\VORNFORZAT1_0.LOG.new" are refused.
        // Only the top-level entry itself counts: a file inside temp, or a TEMP deeper down, is
        // accepted. $$backup$ may be followed by digits but not by a letter.
        const AnsiString problem = OwnNameProblem(c.name, "vornforzat1_0.log");
        if (*c.problem)
            EXPECT_TRUE(problem.starts_with(c.problem)) << c.name << ": " << problem;
        else
            EXPECT_EQ(problem, "") << c.name;
    }
}

// Each refusal names the problem, exits with 2 and leaves OUTDIR as it was: the old volume
// byte for byte, nothing new beside it.
TEST(ZipPack, RefusalsLeaveTheOldVolumes) {
    TScratchDir dir;
    const AnsiString out = dir / "out";
    ForceDirectories(out);
    WriteFileBytes(VolumeFile(out, 1), "the old volume");
    struct TCase {
        const char* Label;
        // Make builds the package folder for a case. LinuxOnly cases need names Windows will not
        // create.
        std::function<void(const AnsiString& pkg)> Make;
        TPackTarget Target;
        std::vector<AnsiString> Args;
        const char* Message;
        bool LinuxOnly;
    } cases[] = {
        {"count other than the package's", MakePackage, OneVolume, {"--volumes", "2"},
         "zipvol: pack: VORN for Zat has 1 data volume, not 2", false},
        {"a volume size that gives more volumes", MakePackage, OneVolume, {"--volume-size", "60K", "--method", "store"},
         "more than 1 volume of 61440 bytes would be needed; VORN for Zat has 1 data volume", false},
        {"a volume size that gives fewer volumes", MakePackage, ThreeVolumes, {"--volume-size", "1M"},
         "volumes of 1048576 bytes give 1 volume; VORN for Zat has 3 data volumes", false},
        {"a file larger than a volume", MakePackage, ThreeVolumes, {"--volume-size", "50K", "--method", "store"},
         "noise.bin: 70012 bytes packed, more than setup.dat2 can take (--volume-size 51200)", false},
        {"fewer files than volumes",
         [](const AnsiString& pkg) {
             ForceDirectories(pkg);
             // Two files cannot fill three volumes.
             WriteFileBytes(pkg + "\\one.txt", "1");
             WriteFileBytes(pkg + "\\two.txt", "2");
         },
         ThreeVolumes, {}, "3 volumes need at least as many files; the folder holds 2 files", false},
        {"no file", [](const AnsiString& pkg) { ForceDirectories(pkg + "\\only\\folders"); }, OneVolume, {},
         "the package folder holds no file", false},
        {"no folder", [](const AnsiString&) {}, OneVolume, {}, "the package folder does not exist", false},
        {"unknown package", MakePackage, TPackTarget{}, {}, "this zipvol was built without a package", false},
        {"OUTDIR inside the folder",
         [&](const AnsiString& pkg) {
             MakePackage(pkg);
             // The label check below makes this case pack into pkg\out, a folder inside the one
             // being packed.
             ForceDirectories(pkg + "\\out");
         },
         OneVolume, {"--method", "store"}, "lies inside the package folder", false},
        {"reserved device name",
         [](const AnsiString& pkg) {
             MakePackage(pkg);
             // LPT1 as a folder name is refused even with a file inside.
             ForceDirectories(pkg + "\\LPT1");
             WriteFileBytes(pkg + "\\LPT1\\x.txt", "x");
         },
         OneVolume, {}, "LPT1/: unsafe name: a reserved device name", true},
        {"names equal but for case",
         [](const AnsiString& pkg) {
             MakePackage(pkg);
             // README.TXT beside readme.txt would be one file on a file system that ignores case.
             WriteFileBytes(pkg + "\\VORNforZat\\README.TXT", "other");
         },
         OneVolume, {}, "VORNforZat/README.TXT and VORNforZat/readme.txt: names that differ only in letter case", true},
        {"forbidden character and trailing dot",
         [](const AnsiString& pkg) {
             MakePackage(pkg);
             WriteFileBytes(pkg + "\\why?.txt", "x");
             // Both names are bad; the case checks only the trailing-dot message.
             WriteFileBytes(pkg + "\\dot.", "x");
         },
         OneVolume, {}, "dot.: unsafe name: a name ending with a dot or space", true},
        {"a name code page 1251 cannot hold",
         [](const AnsiString& pkg) {
             MakePackage(pkg);
             // The name is made through the shell in raw bytes. The message shows it as "_.txt",
             // since code page 1251 cannot hold it.
             RunHost("touch " + ShellQuote(HostPath(pkg) + "/\xE4\xB8\xAD.txt"));
         },
         OneVolume, {}, "_.txt: a name that code page 1251 cannot hold", true},
        {"the setup program's staging folder",
         [](const AnsiString& pkg) {
             MakePackage(pkg);
             ForceDirectories(pkg + "\\Temp");
             WriteFileBytes(pkg + "\\Temp\\a.txt", "x");
         },
         OneVolume, {}, "Temp" SEP ": the setup program's staging folder, deleted with what it holds", false},
        {"the installation log",
         [](const AnsiString& pkg) {
             MakePackage(pkg);
             ForceDirectories(pkg + "\\uninst");
             // The package's own file has the target's log name in a different letter case, and is
             // still refused.
             WriteFileBytes(pkg + "\\uninst\\VornForZat1_0.log", "a log of the package's own");
         },
         OneVolume, {}, "uninst" SEP "VornForZat1_0.log: the installation log, the uninstaller's list", false},
        {"a file of 2 GiB",
         [](const AnsiString& pkg) {
             MakePackage(pkg);
             TFileStream f(pkg + "\\huge.bin", fmCreate);  // sparse: one byte at the end
             // Seeking to 0x7FFFFFFF and writing one byte makes 2147483648 bytes, the size the
             // message gives.
             f.Seek(0x7FFFFFFF, soFromBeginning);
             f.WriteBuffer("x", 1);
         },
         OneVolume, {}, "huge.bin: 2147483648 bytes; an entry holds less than 2 GiB", true},
    };
    // n gives each case its own pkg folder, so no case sees another's files.
    int n = 0;
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Label);
#ifdef _WIN32
        if (t.LinuxOnly) continue;
#endif
        const AnsiString pkg = dir / ("pkg" + IntToStr(++n));
        t.Make(pkg);
        // Only the OUTDIR-inside case packs into its own folder. Every other case targets out,
        // where the old volume lies.
        const AnsiString target = AnsiString(t.Label) == "OUTDIR inside the folder" ? pkg + "\\out" : out;
        TConsole c;
        EXPECT_EQ(Pack(c, t.Target, pkg, target, t.Args), ZipVolUnreadable);
        EXPECT_NE(c.ErrText.find(t.Message), std::string::npos) << c.ErrText;
        // A refusal prints nothing on standard output.
        EXPECT_EQ(c.OutText, "");
        EXPECT_EQ(ReadFileBytes(VolumeFile(out, 1)), "the old volume");
        // One entry in OUTDIR: only the old setup.dat.
        EXPECT_EQ(Tree(out).size(), 1u);
    }
#ifndef _WIN32
    // A refused folder names every problem, not only the first.
    MakePackage(dir / "two");
    WriteFileBytes(dir / "two\\why?.txt", "x");
    WriteFileBytes(dir / "two\\Задачи\\nul", "x");
    TConsole c;
    EXPECT_EQ(Pack(c, OneVolume, dir / "two", out), ZipVolUnreadable);
    EXPECT_NE(c.ErrText.find("why?.txt: unsafe name: a character Windows does not allow"), std::string::npos) << c.ErrText;
    EXPECT_NE(c.ErrText.find("Задачи/nul: unsafe name: a reserved device name"), std::string::npos) << c.ErrText;
    // Both problems are named, and the summary counts 2 entries.
    EXPECT_NE(c.ErrText.find("nothing written: the setup program could not install 2 entries"), std::string::npos);
#endif
}

#ifndef _WIN32
// A full disk, an unreadable folder or file while packing: the message says so, the old
// volume stays, nothing half-written is left.
TEST(ZipPack, FaultsWhileWritingLeaveTheOldVolumes) {
    TScratchDir dir;
    MakePackage(dir / "pkg");
    const AnsiString out = dir / "out";
    ForceDirectories(out);
    WriteFileBytes(VolumeFile(out, 1), "the old volume");
    // Op and Path choose the one file-system call that fails. Code defaults to ZipVolUnreadable.
    struct TCase {
        TFaultOp Op;
        AnsiString Path;
        const char* Message;
        int Code = ZipVolUnreadable;
    } cases[] = {
        {TFaultOp::Write, VolumeFile(out, 1) + ".new", "nothing replaced: cannot write in "},
        {TFaultOp::Write, VolumeFile(out, 1) + ".spool", "No space left on device"},
        {TFaultOp::Create, VolumeFile(out, 1) + ".new", "Cannot create file"},
        {TFaultOp::Open, dir / "pkg\\Задачи\\Урок 1", "Задачи/Урок 1/: cannot be read: Permission denied"},
        {TFaultOp::Open, dir / "pkg\\VORNforZat\\readme.txt", "nothing replaced: Cannot open file"},
        // Written, but the reader cannot open it again.
        {TFaultOp::Open, VolumeFile(out, 1) + ".new", "setup.dat.new does not read back: ", ZipVolSomeFailed},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Path);
        // The predicate makes only the matching call fail. It is cleared at once, so the checks
        // that follow read files normally. The faults are: writing .new or the .spool, creating
        // .new, opening a source folder or file, and reopening .new to read it back. The last
        // still keeps the old volume, but exits ZipVolSomeFailed.
        Faults::Set([&](TFaultOp op, const AnsiString& path) { return op == t.Op && path == t.Path; });
        TConsole c;
        const int code = Pack(c, OneVolume, dir / "pkg", out);
        Faults::Clear();
        EXPECT_EQ(code, t.Code);
        EXPECT_NE(c.ErrText.find(t.Message), std::string::npos) << c.ErrText;
        EXPECT_EQ(ReadFileBytes(VolumeFile(out, 1)), "the old volume");
        EXPECT_EQ(Tree(out).size(), 1u);
    }
    // Without a fault the same command replaces the old volume.
    TConsole c;
    // Once the faults are cleared, the same command replaces the old volume, so the refusals above
    // came only from the faults.
    EXPECT_EQ(Pack(c, OneVolume, dir / "pkg", out), ZipVolPassed) << c.ErrText;
    EXPECT_NE(ReadFileBytes(VolumeFile(out, 1)), "the old volume");
}
#endif
