// zipvol's commands run in the test's process with a scripted console: the listing, the exit
// codes and the named failures, the overwrite question, and extraction byte for byte as
// Info-ZIP unzip extracts the same archive.
#include "platform/os/Console.h"
#include "platform/os/FileSystem.h"
#include "platform/rtl/SysUtils.h"
#include "tests/common/HostTools.h"
#include "tests/common/TestLinks.h"
#include "tests/common/TestPaths.h"
#include "tests/common/ZipWriter.h"
#include "tests/tools/ZipVolTestTools.h"
#include "tools/ZipVolCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

using ZipFixture::BuildZip;
using ZipFixture::DosTime;
using ZipFixture::TFixtureArchive;

namespace {

// Returns a fresh archive on every call so each test can append its own entries: a folder entry
// (external attribute 0x10, no data), a five-byte stored text, and a 1000-byte file encrypted with
// the password "pw" that the later tests decrypt or fail on.
TFixtureArchive Sample() {
    TFixtureArchive zip;
    zip.Entries.push_back({.Name = "docs/", .DosDateTime = DosTime(2012, 3, 5, 10, 20, 30), .ExternalAttr = 0x10});
    zip.Entries.push_back({.Name = "docs/a.txt", .Data = "alpha", .DosDateTime = DosTime(2012, 3, 5, 10, 20, 30)});
    zip.Entries.push_back(
        {.Name = "s.bin", .Data = std::string(1000, 's'), .DosDateTime = DosTime(2001, 2, 3, 4, 5, 6), .Password = "pw"});
    return zip;
}

}  // namespace

// Usage errors all end in ZipVolUnreadable, not ZipVolSomeFailed, because no archive is opened.
TEST(ZipVol, HelpAndUsageErrors) {
    TScriptedConsole c;
    EXPECT_EQ(ZipVol(c, {"--help"}), ZipVolPassed);
    EXPECT_NE(c.OutText.find("zipvol extract ARCHIVE -d DIR"), std::string::npos);
    // One console collects the errors of all three bad calls, so the final find only shows that
    // the missing -d message appears somewhere among them.
    TScriptedConsole bad;
    EXPECT_EQ(ZipVol(bad, {}), ZipVolUnreadable);
    EXPECT_EQ(ZipVol(bad, {"extract", "a.zip"}), ZipVolUnreadable);
    EXPECT_EQ(ZipVol(bad, {"extract", "a.zip", "-d", "x", "--overwrite", "sometimes"}), ZipVolUnreadable);
    EXPECT_NE(bad.ErrText.find("extract needs -d DIR"), std::string::npos);
}

// The listing has one row per entry, with columns for unpacked size, packed size, method, date,
// CRC, an encryption mark and the name, followed by a totals row.
TEST(ZipVol, ListShowsEveryColumnAndTheTotals) {
    TScratchDir dir;
    TFixtureArchive zip = Sample();
    // A fourth entry whose name is flagged 0x800; the listing below expects it as "!_.txt".
    zip.Entries.push_back({.Name = "\xE4\xB8\xAD.txt", .Data = "x", .Flags = 0x800, .DosDateTime = DosTime(2012, 3, 5, 10, 20, 30)});
    WriteFileBytes(dir / "t.zip", BuildZip(zip).Bytes);
    TScriptedConsole c;
    EXPECT_EQ(ZipVol(c, {"list", Arg(dir / "t.zip")}), ZipVolPassed);
    // The expected name goes through Arg, as the paths do, so the expectation follows whatever
    // separator Arg gives on this host.
    const std::string sep = Arg("docs\\a.txt");
    // For a stored, unencrypted entry, packed equals unpacked (5 and 5). The time shows minutes
    // only, so 10:20:30 appears as 10:20, and the CRC is eight lowercase hex digits.
    EXPECT_NE(c.OutText.find("         5           5  Stored   2012-03-05 10:20 " +
                             std::string(Format("%8.8x", ZipFixture::ReferenceCrc32("alpha"))) + "  -  " + sep + "\n"),
              std::string::npos)
        << c.OutText;
    // s.bin packs to 1012 for 1000 bytes, so the 12 extra packed bytes come from its encryption;
    // the "E" in the next check marks it as encrypted.
    EXPECT_NE(c.OutText.find("      1000        1012  Stored   2001-02-03 04:05"), std::string::npos) << c.OutText;
    EXPECT_NE(c.OutText.find("  E  s.bin\n"), std::string::npos);
    EXPECT_NE(c.OutText.find("  -  !_.txt\n"), std::string::npos);
    // Totals: unpacked 5 + 1000 + 1 = 1006 and packed 5 + 1012 + 1 = 1018. The folder adds nothing
    // to either, yet it counts as one of the 4 entries.
    EXPECT_NE(c.OutText.find("      1006        1018 "), std::string::npos);
    EXPECT_NE(c.OutText.find(" 4 entries\n"), std::string::npos);
    TScriptedConsole one;
    // The pattern matches case-insensitively: "*.TXT" picks docs/a.txt and the flagged .txt name,
    // which makes 2 entries.
    EXPECT_EQ(ZipVol(one, {"list", Arg(dir / "t.zip"), "*.TXT"}), ZipVolPassed);
    EXPECT_NE(one.OutText.find(" 2 entries\n"), std::string::npos) << one.OutText;
}

// One run reports every failing entry by name and still finishes; a bad entry gives
// ZipVolSomeFailed, while an archive that cannot be opened gives ZipVolUnreadable.
TEST(ZipVol, ExitCodesAndNamedFailures) {
    TScratchDir dir;
    TFixtureArchive zip = Sample();
    // The stored CRC 0x1234 does not match "data", so the entry decodes but fails its check.
    zip.Entries.push_back({.Name = "bad.txt", .Data = "data", .Crc = 0x1234});
    zip.Entries.push_back({.Name = "../up.txt", .Data = "escape"});
    zip.Entries.push_back({.Name = "m7.dat", .Data = "x", .Method = 7});
    WriteFileBytes(dir / "t.zip", BuildZip(zip).Bytes);
    {
        TScriptedConsole c;
        EXPECT_EQ(ZipVol(c, {"test", Arg(dir / "t.zip"), "-p", "pw"}), ZipVolSomeFailed);
        EXPECT_NE(c.ErrText.find("zipvol: bad.txt: bad CRC\n"), std::string::npos) << c.ErrText;
        EXPECT_NE(c.ErrText.find("zipvol: " + Arg("..\\up.txt") + ": unsafe name: a \"..\" folder\n"), std::string::npos)
            << c.ErrText;
        EXPECT_NE(c.ErrText.find("zipvol: m7.dat: unknown compression method 7\n"), std::string::npos) << c.ErrText;
        // s.bin decrypts with "pw", so it must not show up among the failures.
        EXPECT_EQ(c.ErrText.find("s.bin"), std::string::npos);
        // The scratch folder is gone.
        for (const TSearchRec& r : FindFiles(Console::TempDir() + "\\zipvol-test-*"))
            EXPECT_NE(r.Name, "zipvol-test-" + IntToStr(Console::ProcessId()));
    }
    {
        TScriptedConsole c;
        // The "*.bin" filter selects only s.bin, so the wrong password is the only error, and the
        // file must not be left behind half written.
        EXPECT_EQ(ZipVol(c, {"extract", Arg(dir / "t.zip"), "-d", Arg(dir / "out"), "-p", "wrong", "*.bin"}), ZipVolSomeFailed);
        EXPECT_EQ(c.ErrText, "zipvol: s.bin: bad password\n");
        EXPECT_FALSE(FileExists(dir / "out\\s.bin"));
    }
    {
        TScriptedConsole c;
        EXPECT_EQ(ZipVol(c, {"extract", Arg(dir / "t.zip"), "-d", Arg(dir / "out"), "-p", "pw", "docs/*", "s.bin"}), ZipVolPassed);
        EXPECT_EQ(ReadFileBytes(dir / "out\\docs\\a.txt"), "alpha");
        EXPECT_EQ(c.OutText, "2 files extracted.\n");
    }
    {
        // Bytes with no end record make the archive unreadable as a whole, so nothing is listed.
        WriteFileBytes(dir / "junk.zip", "not an archive at all, not even close");
        TScriptedConsole c;
        EXPECT_EQ(ZipVol(c, {"list", Arg(dir / "junk.zip")}), ZipVolUnreadable);
        EXPECT_EQ(c.ErrText, "zipvol: " + Arg(dir / "junk.zip") + ": Incomplete Zip File\n");
        TScriptedConsole missing;
        EXPECT_EQ(ZipVol(missing, {"test", Arg(dir / "none.zip")}), ZipVolUnreadable);
        EXPECT_NE(missing.ErrText.find("none.zip"), std::string::npos);
    }
}

// The "never" mode and the prompt mode each decide per file; an answer of no, or a skip, marks the
// run as ZipVolSomeFailed.
TEST(ZipVol, OverwriteNeverAndPrompt) {
    TScratchDir dir;
    TFixtureArchive zip;
    zip.Entries.push_back({.Name = "one.txt", .Data = "new 1"});
    zip.Entries.push_back({.Name = "two.txt", .Data = "new 2"});
    zip.Entries.push_back({.Name = "three.txt", .Data = "new 3"});
    WriteFileBytes(dir / "t.zip", BuildZip(zip).Bytes);
    // reset is called only once, and the "never" run changes nothing, so the prompt run also finds
    // all three old files.
    auto reset = [&] {
        ForceDirectories(dir / "out");
        for (const char* n : {"one", "two", "three"}) WriteFileBytes(dir / ("out\\" + AnsiString(n) + ".txt"), "old");
    };
    reset();
    {
        TScriptedConsole c;
        // Every file exists, so every one is skipped; only two.txt is checked, as a sample.
        EXPECT_EQ(ZipVol(c, {"extract", Arg(dir / "t.zip"), "-d", Arg(dir / "out"), "--overwrite", "never"}), ZipVolSomeFailed);
        EXPECT_NE(c.ErrText.find("zipvol: two.txt: skipped: the file exists\n"), std::string::npos);
        EXPECT_EQ(ReadFileBytes(dir / "out\\two.txt"), "old");
    }
    {
        // An answer that is neither is asked again; the end of input answers no.
        TScriptedConsole c;
        // The answers are used in order: "да" is taken as yes for one.txt; for two.txt, "maybe"
        // makes the question repeat and "n" keeps the old file; three.txt finds no input left, is
        // treated as no and reports that it was skipped.
        c.Input = {"да", "maybe", "n"};
        EXPECT_EQ(ZipVol(c, {"extract", Arg(dir / "t.zip"), "-d", Arg(dir / "out")}), ZipVolSomeFailed);
        EXPECT_EQ(ReadFileBytes(dir / "out\\one.txt"), "new 1");
        EXPECT_EQ(ReadFileBytes(dir / "out\\two.txt"), "old");
        EXPECT_EQ(ReadFileBytes(dir / "out\\three.txt"), "old");
        EXPECT_NE(c.ErrText.find("Replace existing file one.txt? [y/n] "), std::string::npos);
        EXPECT_NE(c.ErrText.find("Replace existing file two.txt? [y/n] Replace existing file two.txt? [y/n] "),
                  std::string::npos);
        EXPECT_NE(c.ErrText.find("zipvol: three.txt: skipped: the file exists\n"), std::string::npos);
    }
}

// Both archives are stored (-0), one plain and one encrypted with -P pw, so the comparison tests
// naming, folders, empty files and decryption rather than decompression.
TEST(ZipVol, ExtractGivesWhatInfoZipUnzipGives) {
    if (!HostToolAvailable("zip") || !HostToolAvailable("unzip")) GTEST_SKIP() << "Info-ZIP zip/unzip are not installed";
    TScratchDir dir;
    ForceDirectories(dir / "src\\sub\\deeper");
    ForceDirectories(dir / "src\\empty");
    WriteFileBytes(dir / "src\\sub\\deeper\\data.bin", std::string(100000, '\x5A') + "end");
    WriteFileBytes(dir / "src\\sub\\Отчёт.txt", "кириллица");
    WriteFileBytes(dir / "src\\zero.txt", "");
    const std::string src = ShellQuote(HostPath(dir / "src"));
    std::string out;
    // Both zip and unzip run under the same UTF-8 locale, so both sides see the Cyrillic name the
    // same way.
    ASSERT_EQ(RunHost("cd " + src + " && LC_ALL=C.UTF-8 zip -q -0 -r ../s.zip . && LC_ALL=C.UTF-8 zip -q -0 -P pw -r ../e.zip .", &out), 0)
        << out;
    for (const char* name : {"s.zip", "e.zip"}) {
        const AnsiString archive = dir / name;
        const AnsiString ours = dir / (AnsiString(name) + ".zipvol"), theirs = dir / (AnsiString(name) + ".unzip");
        TScriptedConsole c;
        // The password is passed for s.zip as well, where no entry needs it.
        EXPECT_EQ(ZipVol(c, {"extract", Arg(archive), "-d", Arg(ours), "-p", "pw"}), ZipVolPassed) << c.ErrText;
        ASSERT_EQ(RunHost("LC_ALL=C.UTF-8 unzip -q -P pw " + ShellQuote(HostPath(archive)) + " -d " +
                              ShellQuote(HostPath(theirs)),
                          &out),
                  0)
            << out;
        const auto a = Tree(ours), b = Tree(theirs);
        // Six items: src's sub, sub/deeper and empty folders, plus data.bin, Отчёт.txt and
        // zero.txt.
        EXPECT_EQ(a.size(), 6u) << name;  // three folders, three files
        EXPECT_TRUE(a == b) << name;
    }
}

// Each failing entry is named with its own reason, whatever failed before it (an unknown
// method no longer colours the entries after it), and a name with control characters is
// shown in caret notation, in the listing and in the failures alike.
TEST(ZipVol, EachEntryFailsWithItsOwnReason) {
    TScratchDir dir;
    TFixtureArchive zip;
    // The first two entries each name their method, with the number and a label, in the error
    // text.
    zip.Entries.push_back({.Name = "m9.dat", .Data = "x", .Method = zmDeflate64});
    zip.Entries.push_back({.Name = "aes.bin", .Data = "secret", .Method = zmAes, .Password = "pw"});
    zip.Entries.push_back({.Name = "other.bin", .Data = "other password", .Password = "other"});
    // The declared size is 9 but the data holds 5 bytes, so the error gives both numbers: 5 of the
    // 9.
    zip.Entries.push_back({.Name = "size.txt", .Data = "hello", .UnpackedSize = 9});
    zip.Entries.push_back({.Name = "b.txt", .Data = "payload", .LocalName = std::string("a.txt")});
    zip.Entries.push_back({.Name = "ctl\x01\x1b[2J.txt", .Data = "control"});
    zip.Entries.push_back({.Name = "fine.txt", .Data = "fine"});
    WriteFileBytes(dir / "t.zip", BuildZip(zip).Bytes);

    TScriptedConsole c;
    EXPECT_EQ(ZipVol(c, {"test", Arg(dir / "t.zip"), "-p", "pw"}), ZipVolSomeFailed);
    // The failures follow the order of the archive, so the whole stderr text can be compared
    // exactly. fine.txt is the one file that passes.
    EXPECT_EQ(c.ErrText, "zipvol: m9.dat: unknown compression method 9 (Deflate64)\n"
                         "zipvol: aes.bin: unknown compression method 99 (AES encryption)\n"
                         "zipvol: other.bin: bad password\n"
                         "zipvol: size.txt: damaged: it decodes to 5 of the 9 bytes declared\n"
                         "zipvol: b.txt: damaged: its local header names \"a.txt\"\n"
                         "zipvol: ctl^A^[[2J.txt: unsafe name: a control character\n");
    EXPECT_EQ(c.OutText, "1 file checked, 6 entries failed.\n");

    TScriptedConsole list;
    // The listing does not check entries, so the same archive lists without errors, yet the
    // control characters still appear in caret notation.
    EXPECT_EQ(ZipVol(list, {"list", Arg(dir / "t.zip")}), ZipVolPassed);
    EXPECT_NE(list.OutText.find("  -  ctl^A^[[2J.txt\n"), std::string::npos) << list.OutText;
    // No raw escape byte may reach the output, where a terminal would act on it.
    EXPECT_EQ(list.OutText.find('\x1b'), std::string::npos);
}

// Archives the reader refuses as a whole are named with a reason a user can act on, not the
// reader's internal texts ("ListIndexError", "Duplicate Object index", "User canceled
// loading new disk.").
TEST(ZipVol, RefusedArchivesSayWhy) {
    TScratchDir dir;
    {
        TFixtureArchive zip;
        // One entry less than 65,536, whose count the end record could not hold.
        for (int i = 0; i < 65535; ++i) zip.Entries.push_back({.Name = Format("%5.5d", i)});
        // The names run from 00000 to 65534. That count fits the end record but is above the
        // reader's limit of 65520.
        WriteFileBytes(dir / "many.zip", BuildZip(zip).Bytes);
    }
    {
        TFixtureArchive zip;
        zip.Entries.push_back({.Name = "a.txt", .Data = "a"});
        // Pointing b.txt's central record at offset 0 makes two records share one local header.
        zip.Entries.push_back({.Name = "b.txt", .Data = "b", .CentralOffset = 0});  // a.txt's header
        WriteFileBytes(dir / "dup.zip", BuildZip(zip).Bytes);
    }
    {
        TFixtureArchive zip;
        zip.Entries.push_back({.Name = "one.bin", .Data = std::string(300, '1')});
        zip.Entries.push_back({.Name = "two.bin", .Data = std::string(300, '2')});
        // 256-byte volumes split the two 300-byte entries over several files; deleting set.002
        // leaves a gap in the middle of the set.
        ZipFixture::WriteNumberedSet(dir / "set.zip", ZipFixture::BuildSplitZipBySize(zip, 256));
        DeleteFile(dir / "set.002");
    }
    struct TCase {
        const char* Archive;
        std::string Reason;
    };
    for (const TCase& k : {TCase{"many.zip", "its directory holds more entries than the reader can hold (65520 at the most)"},
                           TCase{"dup.zip", "two entries of its directory point at the same local header (the "
                                            "directory is damaged)"},
                           TCase{"set.zip", "the volume " + Arg(dir / "set.002") + " is missing"}}) {
        SCOPED_TRACE(k.Archive);
        TScriptedConsole c;
        // The split set is run through test, and the other two through list.
        const std::vector<AnsiString> command =
            AnsiString(k.Archive) == "set.zip" ? std::vector<AnsiString>{"test", Arg(dir / k.Archive)}
                                               : std::vector<AnsiString>{"list", Arg(dir / k.Archive)};
        EXPECT_EQ(ZipVol(c, command), ZipVolUnreadable);
        EXPECT_EQ(c.ErrText, "zipvol: " + Arg(dir / k.Archive) + ": " + k.Reason + "\n");
    }
}

// A directory rebuilt from the local headers is said, with the entries found, and fails the
// command: entries of a damaged directory may be missing. Streamed entries are all found.
TEST(ZipVol, ARebuiltDirectoryIsSaid) {
    TScratchDir dir;
    TFixtureArchive zip;
    // Every entry is streamed: the local header has zero sizes and the sizes come from a signed
    // data descriptor after the data, so rebuilding must find where each entry ends without them.
    for (const char* name : {"one.txt", "two.txt", "three.txt"})
        zip.Entries.push_back({.Name = name,
                               .Data = std::string(name) + " streamed",
                               .Flags = FlagDataDescriptor,
                               .Descriptor = ZipFixture::dsSigned,
                               .LocalSizesZero = true});
    ZipFixture::TFixtureLayout layout = BuildZip(zip);
    // This overwrites the second byte of the first central signature, so the directory cannot be
    // read, while the end record still counts 3 entries.
    layout.Bytes[layout.CentralStart + 1] = 'X';
    WriteFileBytes(dir / "s.zip", layout.Bytes);
    const std::string note = "zipvol: " + Arg(dir / "s.zip") +
                             ": its central directory could not be read; rebuilt from the local headers: "
                             "3 entries found, 3 named by its end record\n";
    TScriptedConsole list;
    // The listing itself succeeds, but the rebuilt directory turns the result into
    // ZipVolSomeFailed.
    EXPECT_EQ(ZipVol(list, {"list", Arg(dir / "s.zip")}), ZipVolSomeFailed);
    EXPECT_EQ(list.ErrText, note);
    EXPECT_NE(list.OutText.find(" 3 entries\n"), std::string::npos);
    TScriptedConsole c;
    // Extraction reports the same note and still writes all three files, with their streamed data
    // intact.
    EXPECT_EQ(ZipVol(c, {"extract", Arg(dir / "s.zip"), "-d", Arg(dir / "out")}), ZipVolSomeFailed);
    EXPECT_EQ(c.ErrText, note);
    EXPECT_EQ(c.OutText, "3 files extracted.\n");
    EXPECT_EQ(ReadFileBytes(dir / "out\\three.txt"), "three.txt streamed");
}

// A symbolic link at an output path is replaced by the entry's file in every overwrite mode
// that writes it, and never written through: the file or folder it points at, outside the
// destination, is left as it was, and a link to nothing does not create its target. "never"
// keeps a link to a file as it keeps the file.
TEST(ZipVol, ExtractionNeverWritesThroughALink) {
    TScratchDir dir, elsewhere;
    TFixtureArchive zip;
    // Each name will meet a link in the output folder: to an existing file, to a folder outside,
    // and to nothing.
    for (const char* name : {"to-file.txt", "to-folder", "dangling.txt"}) zip.Entries.push_back({.Name = name, .Data = "new"});
    WriteFileBytes(dir / "t.zip", BuildZip(zip).Bytes);
    struct TCase {
        const char* Mode;
        std::deque<AnsiString> Answers;
        bool FileLinkReplaced;
    };
    // Only the link to an existing file counts as an existing file. So "never" keeps it, and
    // "prompt" needs just one "y"; the other two links are replaced in every mode.
    for (const TCase& c : {TCase{"always", {}, true}, TCase{"never", {}, false}, TCase{"prompt", {"y"}, true}}) {
        SCOPED_TRACE(c.Mode);
        // Each mode gets its own output folder and targets, so no case sees links or files left by
        // another.
        const AnsiString out = dir / (AnsiString("out-") + c.Mode);
        const AnsiString target = elsewhere / (AnsiString("target-") + c.Mode + ".txt");
        const AnsiString folder = elsewhere / (AnsiString("folder-") + c.Mode);
        const AnsiString absent = elsewhere / (AnsiString("absent-") + c.Mode + ".txt");
        ForceDirectories(out);
        ForceDirectories(folder);
        WriteFileBytes(target, "outside");
        std::string why;
        // If any link cannot be made, GTEST_SKIP leaves the whole test, and later modes are not
        // tried.
        if (!MakeSymbolicLink(out + "\\to-file.txt", target, false, &why) ||
            !MakeSymbolicLink(out + "\\to-folder", folder, true, &why) ||
            !MakeSymbolicLink(out + "\\dangling.txt", absent, false, &why))
            GTEST_SKIP() << "no symbolic links here: " << why;
        TScriptedConsole con;
        // The deque is copied into the console, so each mode starts with its own answers.
        con.Input = c.Answers;
        EXPECT_EQ(ZipVol(con, {"extract", Arg(dir / "t.zip"), "-d", Arg(out), "--overwrite", c.Mode}),
                  c.FileLinkReplaced ? ZipVolPassed : ZipVolSomeFailed)
            << con.ErrText;
        EXPECT_EQ(ReadFileBytes(target), "outside");
        EXPECT_TRUE(FindFiles(folder + "\\*").empty());
        EXPECT_FALSE(FileExists(absent));
        EXPECT_EQ(IsLink(out + "\\to-file.txt"), !c.FileLinkReplaced);
        EXPECT_EQ(ReadFileBytes(out + "\\to-file.txt"), c.FileLinkReplaced ? "new" : "outside");
        // In every mode these become plain files holding "new". Writing through them would have
        // filled the outside folder or created the absent target instead.
        for (const char* replaced : {"to-folder", "dangling.txt"}) {
            EXPECT_FALSE(IsLink(out + "\\" + replaced)) << replaced;
            EXPECT_EQ(ReadFileBytes(out + "\\" + replaced), "new") << replaced;
        }
    }
}
