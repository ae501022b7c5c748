// The component and the extraction of entries: properties, selection, the events and counts
// of every outcome (CRC, passwords, overwrite, unknown methods, skips), output folders, volume
// continuation, unsafe names, short writes, and archives of Info-ZIP zip.
#include "platform/os/FileSystem.h"
#include "platform/rtl/SysUtils.h"
#include "tests/common/HostTools.h"
#include "tests/common/Raised.h"
#include "tests/common/RecordingDialogs.h"
#include "tests/common/TestPaths.h"
#include "tests/common/ZipWriter.h"
#include "unzip/UnZipper.h"
#include "unzip/ZipExceptions.h"
#include "unzip/decode/Crc32.h"

#ifndef _WIN32
#include "platform/os/posix/Faults.h"
#include "platform/os/posix/PathMap.h"
#endif

#include <gtest/gtest.h>

#include <functional>
#include <set>

using ZipFixture::BuildSplitZip;
using ZipFixture::BuildZip;
using ZipFixture::DosTime;
using ZipFixture::ReferenceCrc32;
using ZipFixture::TFixtureArchive;
using ZipFixture::TFixtureEntry;
using ZipFixture::TFixtureLayout;
using ZipFixture::WriteNumberedSet;

namespace {

// Maps each skip reason to its enumerator's name so that skip lines can be compared as plain text;
// a value outside the five cases falls through to "?".
const char* ReasonName(TSkipReason r) {
    switch (r) {
        case srBadPassword: return "srBadPassword";
        case srNoOverwrite: return "srNoOverwrite";
        case srFileOpenError: return "srFileOpenError";
        case srUnknownMethod: return "srUnknownMethod";
        case srDamagedEntry: return "srDamagedEntry";
    }
    return "?";
}

// Every event of a component as one line of text, paths relative to the scratch folder.
struct TEventLog {
    // One line per event, in the order the events fire. Tests compare whole vectors, so an extra,
    // missing or reordered event fails them.
    std::vector<std::string> Lines;
    // The prefix that Rel replaces with "~". TFixtureRun sets it to the output folder so expected
    // lines need not contain the scratch path.
    AnsiString Base;
    // Answers of the handlers that answer.
    std::function<void(int, AnsiString&)> BadPassword;
    // Called from the start handler with the entry index and the skip flag. It is empty by
    // default, so no entry is skipped unless a test sets it.
    std::function<void(int, bool&)> StartSkip;

    // Compares the first Base.size() characters with Base. For Base "X\out", the path
    // "X\out\a.txt" gives "~\a.txt"; a path that does not start with Base comes back unchanged.
    AnsiString Rel(const AnsiString& path) const {
        return path.compare(0, Base.size(), Base) == 0 ? "~" + path.substr(Base.size()) : path;
    }
    void Attach(TUnZipper& zip, bool badCrc = true) {
        zip.OnStartUnZipInfo = [this](TUnZipper*, int n, int64_t total, bool&) {
            // Logs the number of entries to extract and their total uncompressed size; the size is
            // cut to int for the text.
            Lines.push_back(Format("info %d %d", n, static_cast<int>(total)));
        };
        zip.OnStartUnZip = [this](TUnZipper*, int i, const AnsiString& name, bool& skip) {
            Lines.push_back(Format("start %d %s", i, Rel(name)));
            // The start line is logged before StartSkip can set the flag, so a skipped entry still
            // shows its start.
            if (StartSkip) StartSkip(i, skip);
        };
        zip.OnEndUnZip = [this](TUnZipper*, int i, const AnsiString& name) {
            Lines.push_back(Format("end %d %s", i, Rel(name)));
        };
        zip.OnSkippingFile = [this](TUnZipper*, TSkipReason r, const AnsiString& name, int i) {
            // The name here is the archive's name with backslashes (for example
            // "docs\readme.txt"), not an output path, so Rel is not applied.
            Lines.push_back(Format("skip %s %s %d", ReasonName(r), name, i));
        };
        if (badCrc)
            zip.OnBadCRC = [this](TUnZipper*, int calc, int stored, int i) {
                // Both values are cast to unsigned so a CRC whose top bit is set prints as eight
                // hex digits instead of with a sign.
                Lines.push_back(Format("badcrc %x %x %d", static_cast<uint32_t>(calc), static_cast<uint32_t>(stored), i));
            };
        zip.OnBadPassword = [this](TUnZipper*, int i, AnsiString& password) {
            // Logs the password the component offers before BadPassword may replace it. Each retry
            // therefore adds one line showing the text that failed.
            Lines.push_back(Format("badpassword %d %s", i, password));
            if (BadPassword) BadPassword(i, password);
        };
    }
};

// A scratch folder with the archive "t.zip" and the component set to extract every entry into
// "out", overwriting without asking.
struct TFixtureRun {
    TScratchDir Dir;
    TUnZipper Zip;
    TEventLog Log;
    AnsiString Out;

    // Pass attach as false when a test must attach the log with other arguments, or leave the
    // component without the logging handlers.
    explicit TFixtureRun(const TFixtureArchive& fixture, bool attach = true) {
        WriteFileBytes(Dir / "t.zip", BuildZip(fixture).Bytes);
        Out = Dir / "out";
        // With Base equal to the output folder, start and end names are logged as "~\..." paths.
        Log.Base = Out;
        Zip.SetZipName(Dir / "t.zip");
        Zip.SetDestDir(Out);
        // DoAll selects every entry regardless of FilesList.
        Zip.DoAll = true;
        // Always keeps files that a test writes beforehand from opening an overwrite prompt.
        Zip.OverwriteMode = Always;
        if (attach) Log.Attach(Zip);
    }
    // Out has no trailing separator (SetDestDir drops one), so a backslash is added before the
    // relative name.
    std::string Read(const AnsiString& relative) const { return ReadFileBytes(Out + "\\" + relative); }
    bool Exists(const AnsiString& relative) const { return FileExists(Out + "\\" + relative); }
};

// A folder entry (attribute 0x10), "docs/a.txt" with a fixed date and attributes 0x21 (read-only
// plus archive), and a 3,000-byte "b.bin". The data adds up to 5 + 3,000 = 3,005 bytes, the total
// in the info lines.
TFixtureArchive ThreeEntries() {
    TFixtureArchive zip;
    zip.Entries.push_back({.Name = "docs/", .ExternalAttr = 0x10});
    zip.Entries.push_back({.Name = "docs/a.txt", .Data = "alpha", .DosDateTime = DosTime(2011, 4, 5, 6, 7, 8), .ExternalAttr = 0x21});
    zip.Entries.push_back({.Name = "b.bin", .Data = std::string(3000, 'b')});
    return zip;
}

// A linear congruential generator that keeps the top byte of each state. The same n and seed
// always give the same bytes, so a test can rebuild the expected content of an extracted file.
std::string Pattern(size_t n, uint32_t seed = 1) {
    std::string s(n, '\0');
    for (char& c : s) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    return s;
}

}  // namespace

TEST(UnZipper, PropertiesAndTheirSetterRules) {
    TUnZipper zip;
    // The version is fixed: the setter accepts a value and the getter still reports 217.
    EXPECT_EQ(zip.ThisVersion(), 217);
    zip.SetThisVersion(5);
    EXPECT_EQ(zip.ThisVersion(), 217);
    zip.SetDestDir("C:\\out\\");
    // A trailing backslash is dropped from the destination, while the root folder gains one; an
    // empty root stays empty instead of becoming "\".
    EXPECT_EQ(zip.DestDir(), "C:\\out");
    zip.SetRootDir("tools");
    EXPECT_EQ(zip.RootDir(), "tools\\");
    zip.SetRootDir("");
    EXPECT_EQ(zip.RootDir(), "");
    EXPECT_EQ(zip.SortMode, ByNone);
    EXPECT_EQ(zip.OverwriteMode, Prompt);
    EXPECT_EQ(zip.IncompleteZipMode, izAssumeMulti);
    EXPECT_TRUE(zip.DoProcessMessages);
    EXPECT_TRUE(zip.RetainAttributes);
    EXPECT_TRUE(zip.CheckVolumeLabels());
    EXPECT_TRUE(static_cast<bool>(zip.OnGetNextDisk));
    // Loaded puts back the default next-disk handler after it has been cleared.
    zip.OnGetNextDisk = nullptr;
    zip.Loaded();
    EXPECT_TRUE(static_cast<bool>(zip.OnGetNextDisk));
    TStringList patterns{"*.txt", "*.bin"};
    zip.SetFilesList(patterns);
    // SetFilesList keeps its own copy: clearing the source list afterwards still leaves both
    // patterns.
    patterns.Clear();
    EXPECT_EQ(zip.FilesList().Count(), 2);

    // The recording dialogs stand in for the real ones while in scope. With no answer set, the
    // dialog opened by a "?" name is cancelled, which raises EUserCanceled and keeps the earlier
    // name.
    TRecordingDialogs dialogs;
    zip.SetZipName("C:\\a.zip");
    EXPECT_EQ(Raised<EUserCanceled>([&] { zip.SetZipName("C:\\?"); }), "User canceled setting zip file name.");
    EXPECT_EQ(zip.ZipName(), "C:\\a.zip");
    // With an answer recorded, the "?" name is replaced by the chosen file.
    dialogs.OpenFileAnswer = "C:\\chosen.zip";
    zip.SetZipName("?");
    EXPECT_EQ(zip.ZipName(), "C:\\chosen.zip");
    EXPECT_EQ(Raised<EUserCanceled>([&] { zip.SetDestDir("?"); }), "User canceled Set Desination Directory");
    EXPECT_EQ(zip.DestDir(), "C:\\out");
    // The picked folder loses its trailing backslash, the same way a folder passed to SetDestDir
    // does.
    dialogs.SelectDirectoryAnswer = "C:\\picked\\";
    zip.SetDestDir("?");
    EXPECT_EQ(zip.DestDir(), "C:\\picked");
}

TEST(UnZipper, ExtractsStoredEntriesWithFoldersDatesAndAttributes) {
    // Runs once with the folder structure flattened and once with it rebuilt; the folder entry is
    // counted and announced only in the second run.
    for (bool recreate : {false, true}) {
        TFixtureRun run(ThreeEntries());
        run.Zip.RecreateDirs = recreate;
        const int result = run.Zip.UnZip();
        EXPECT_FALSE(run.Zip.IsOpen());
        if (!recreate) {
            // Without RecreateDirs the folder entry is neither counted nor announced, and
            // "docs/a.txt" lands in the output root; the info total is still 3,005 because the
            // folder holds no data.
            EXPECT_EQ(result, 2);
            EXPECT_EQ(run.Log.Lines, (std::vector<std::string>{"info 2 3005", "start 1 ~\\a.txt", "end 1 ~\\a.txt",
                                                                "start 2 ~\\b.bin", "end 2 ~\\b.bin"}));
            EXPECT_EQ(run.Read("a.txt"), "alpha");
            EXPECT_FALSE(DirectoryExists(run.Out + "\\docs"));
            continue;
        }
        // With RecreateDirs the folder entry counts as extracted and gets a start event, but no
        // end event.
        EXPECT_EQ(result, 3);
        EXPECT_EQ(run.Log.Lines,
                  (std::vector<std::string>{"info 3 3005", "start 0 ~\\docs\\", "start 1 ~\\docs\\a.txt",
                                            "end 1 ~\\docs\\a.txt", "start 2 ~\\b.bin", "end 2 ~\\b.bin"}));
        EXPECT_EQ(run.Read("docs\\a.txt"), "alpha");
        EXPECT_EQ(run.Read("b.bin"), std::string(3000, 'b'));
        // The file's age equals the DOS date-time stored for the entry.
        EXPECT_EQ(FileAge(run.Out + "\\docs\\a.txt"), static_cast<int32_t>(DosTime(2011, 4, 5, 6, 7, 8)));
        // Attribute 0x21 makes a.txt read-only; b.bin has no attributes in the archive and stays
        // writable.
        EXPECT_TRUE(FileGetAttr(run.Out + "\\docs\\a.txt") & faReadOnly);
        EXPECT_FALSE(FileGetAttr(run.Out + "\\b.bin") & faReadOnly);
        // LastCrc holds the CRC of the last entry extracted, here b.bin.
        EXPECT_EQ(run.Zip.LastCrc(), ReferenceCrc32(std::string(3000, 'b')));
    }
}

TEST(UnZipper, SelectionAndTheStartNotification) {
    {
        // Matching is by file name and ignores case: "*.TXT" picks "docs/a.txt" although the entry
        // sits in a folder.
        TFixtureRun run(ThreeEntries());
        run.Zip.DoAll = false;
        run.Zip.FilesList().Add("*.TXT");
        EXPECT_EQ(run.Zip.UnZip(), 1);
        EXPECT_EQ(run.Log.Lines, (std::vector<std::string>{"info 1 5", "start 1 ~\\a.txt", "end 1 ~\\a.txt"}));
        // The Selected flags set during UnZip can still be read after it returns.
        EXPECT_TRUE(run.Zip.Entry(1).Selected);
        EXPECT_FALSE(run.Zip.Entry(2).Selected);
    }
    {
        // DoAll off and an empty FilesList select nothing: the info event still fires, with 0
        // entries and 0 bytes, and the result is 0.
        TFixtureRun run(ThreeEntries());
        run.Zip.DoAll = false;
        EXPECT_EQ(run.Zip.UnZip(), 0);
        EXPECT_EQ(run.Log.Lines, (std::vector<std::string>{"info 0 0"}));
    }
    {
        TFixtureRun run(ThreeEntries());
        run.Zip.RecreateDirs = true;
        // Setting stop in the info event writes nothing, yet UnZip still returns 3, the number of
        // entries it had selected.
        run.Zip.OnStartUnZipInfo = [](TUnZipper*, int, int64_t, bool& stop) { stop = true; };
        EXPECT_EQ(run.Zip.UnZip(), 3);
        EXPECT_FALSE(DirectoryExists(run.Out + "\\docs"));
        EXPECT_FALSE(run.Exists("b.bin"));
    }
}

TEST(UnZipper, SortedOrderIsTheIndexOfTheEvents) {
    // Each entry's data is its own 5-character name, so the total is 3 × 5 = 15.
    TFixtureArchive fixture;
    for (const char* name : {"c.txt", "A.txt", "b.txt"}) fixture.Entries.push_back({.Name = name, .Data = name});
    TFixtureRun run(fixture);
    run.Zip.SortMode = ByName;
    // With ByName, event indices and FullName use positions in the sorted list, so "A.txt" is
    // entry 0 although the archive stores it second.
    EXPECT_EQ(run.Zip.UnZip(), 3);
    EXPECT_EQ(run.Zip.FullName(0), "A.txt");
    EXPECT_EQ(run.Log.Lines, (std::vector<std::string>{"info 3 15", "start 0 ~\\A.txt", "end 0 ~\\A.txt",
                                                        "start 1 ~\\b.txt", "end 1 ~\\b.txt", "start 2 ~\\c.txt",
                                                        "end 2 ~\\c.txt"}));
}

TEST(UnZipper, CommentsReadByAHandlerLeaveTheExtractionRunning) {
    TFixtureArchive fixture = ThreeEntries();
    fixture.Entries[1].Comment = "one";
    fixture.Entries[2].Comment = "two";
    fixture.Comment = "all";
    TFixtureRun run(fixture);
    std::vector<AnsiString> comments;
    // This handler replaces the logging end handler. It reads the entry comment and the archive
    // comment while extraction goes on; b.bin must still come out whole afterwards.
    run.Zip.OnEndUnZip = [&](TUnZipper* z, int i, const AnsiString&) {
        comments.push_back(z->FileComment(i));
        comments.push_back(z->ArchiveComment());
    };
    // Two files are counted: the folder entry 0 is not, because RecreateDirs is off, which is also
    // why the comments belong to indices 1 and 2.
    EXPECT_EQ(run.Zip.UnZip(), 2);
    EXPECT_EQ(comments, (std::vector<AnsiString>{"one", "all", "two", "all"}));
    EXPECT_EQ(run.Read("b.bin"), std::string(3000, 'b'));
    EXPECT_FALSE(run.Zip.IsOpen());
}

TEST(UnZipper, CommentsReadWhileAnEntryIsDecodedLeaveItsDataAlone) {
    // Read from the start event (before the data) and from the progress events (between
    // the pieces of a 40,000-byte entry): the comments come from the archive itself.
    for (bool fromProgress : {false, true}) {
        TFixtureArchive fixture;
        const std::string big = Pattern(40000, 7);
        fixture.Entries.push_back({.Name = "big.bin", .Data = big, .Comment = "one"});
        fixture.Entries.push_back({.Name = "small.txt", .Data = "small", .Comment = "two"});
        fixture.Comment = "all";
        TFixtureRun run(fixture);
        // A set is used because the progress handler fires several times and would otherwise
        // collect repeats.
        std::set<AnsiString> comments;
        auto read = [&](TUnZipper* z) {
            for (int i = 0; i < z->Count(); ++i) comments.insert(z->FileComment(i));
            comments.insert(z->ArchiveComment());
        };
        if (fromProgress)
            run.Zip.OnFilePercentDone = [&](TUnZipper* z, int) { read(z); };
        else
            run.Zip.OnStartUnZip = [&](TUnZipper* z, int, const AnsiString&, bool&) { read(z); };
        // The streamed output shows whether reading comments in the middle of an entry disturbs
        // the archive position used for its data.
        EXPECT_EQ(run.Zip.UnZip(), 2) << fromProgress;
        EXPECT_EQ(comments, (std::set<AnsiString>{"one", "two", "all"})) << fromProgress;
        EXPECT_TRUE(run.Read("big.bin") == big) << fromProgress;
        EXPECT_EQ(run.Read("small.txt"), "small") << fromProgress;
    }
}

TEST(UnZipper, BadCrcWithAndWithoutHandler) {
    TFixtureArchive fixture;
    // The stored CRC 0x12345678 does not match "data", while good.txt follows to show that
    // extraction goes on after the failure.
    fixture.Entries.push_back({.Name = "bad.txt", .Data = "data", .ExternalAttr = 0x21, .Crc = 0x12345678});
    fixture.Entries.push_back({.Name = "good.txt", .Data = "fine"});
    for (bool handler : {true, false}) {
        TFixtureRun run(fixture, false);
        // Attaches the log with or without OnBadCRC; in neither case does the bad entry produce a
        // skip event or an end event.
        run.Log.Attach(run.Zip, handler);
        EXPECT_EQ(run.Zip.UnZip(), 1);
        // The total is 4 + 4 = 8 bytes, and the bad entry still gets its start event.
        std::vector<std::string> expected = {"info 2 8", "start 0 ~\\bad.txt"};
        if (handler) expected.push_back(Format("badcrc %x 12345678 0", ReferenceCrc32("data")));
        expected.insert(expected.end(), {"start 1 ~\\good.txt", "end 1 ~\\good.txt"});
        EXPECT_EQ(run.Log.Lines, expected);
        EXPECT_FALSE(run.Exists("bad.txt"));  // deleted although its attributes made it read-only
        EXPECT_EQ(run.Read("good.txt"), "fine");
    }
}

TEST(UnZipper, PasswordCheckAndRetries) {
    const std::string data = Pattern(40000);
    // Flags 8 sets bit 3 (data descriptor). A crc value replaces the stored CRC, so a test can
    // make the password check pass while the CRC check fails.
    auto archive = [&](uint16_t flags, std::optional<uint32_t> crc = std::nullopt) {
        TFixtureArchive fixture;
        fixture.Entries.push_back({.Name = "secret.bin",
                                   .Data = data,
                                   .Flags = flags,
                                   .DosDateTime = DosTime(2015, 6, 7, 8, 9, 10),
                                   .Password = "right",
                                   .Crc = crc});
        return fixture;
    };
    {
        // Bit 3: the check byte is the time's high byte, not the CRC's.
        ASSERT_NE(ReferenceCrc32(data) >> 24, (DosTime(2015, 6, 7, 8, 9, 10) & 0xFFFF) >> 8);
        // Both layouts must extract with the right password. Given the assertion just above, this
        // holds only if the check byte is taken from the matching field for each flag value.
        for (uint16_t flags : {uint16_t(0), uint16_t(8)}) {
            TFixtureRun run(archive(flags));
            run.Zip.Password = "right";
            EXPECT_EQ(run.Zip.UnZip(), 1) << flags;
            EXPECT_TRUE(run.Read("secret.bin") == data) << flags;
        }
    }
    {
        // The same wrong text back: skipped, nothing created.
        TFixtureRun run(archive(0));
        run.Zip.Password = "wrong";
        // The password is checked before the start event, so a failed check leaves no start line
        // and no file.
        EXPECT_EQ(run.Zip.UnZip(), 0);
        EXPECT_EQ(run.Log.Lines, (std::vector<std::string>{"info 1 40000", "badpassword 0 wrong",
                                                            "skip srBadPassword secret.bin 0"}));
        EXPECT_FALSE(run.Exists("secret.bin"));
    }
    {
        // A new text: the same header is checked again.
        TFixtureRun run(archive(0));
        run.Zip.Password = "wrong";
        // The first answer still fails, which triggers a second request; the second answer
        // succeeds, and the Password property is left holding it.
        run.Log.BadPassword = [](int, AnsiString& p) { p = p == "wrong" ? "still wrong" : "right"; };
        EXPECT_EQ(run.Zip.UnZip(), 1);
        EXPECT_EQ(run.Log.Lines,
                  (std::vector<std::string>{"info 1 40000", "badpassword 0 wrong", "badpassword 0 still wrong",
                                            "start 0 ~\\secret.bin", "end 0 ~\\secret.bin"}));
        EXPECT_EQ(run.Zip.Password, "right");
    }
    {
        TFixtureRun run(archive(0), false);
        run.Zip.Password = "wrong";
        EXPECT_EQ(run.Zip.UnZip(), 0);  // no handler: skipped
        EXPECT_FALSE(run.Exists("secret.bin"));
    }
    {
        // The check passes but the CRC fails: a new password retries the entry, which then
        // fails its check and is skipped.
        TFixtureRun run(archive(0, 0x01020304));
        run.Zip.Password = "right";
        // The handler turns "right" into "other" and then hands "other" back unchanged, which ends
        // the retries with a skip.
        run.Log.BadPassword = [](int, AnsiString& p) { p = p == "right" ? "other" : p; };
        EXPECT_EQ(run.Zip.UnZip(), 0);
        EXPECT_EQ(run.Log.Lines,
                  (std::vector<std::string>{"info 1 40000", "start 0 ~\\secret.bin", "badpassword 0 right",
                                            "badpassword 0 other", "skip srBadPassword secret.bin 0"}));
        EXPECT_FALSE(run.Exists("secret.bin"));
    }
    {
        // A matching check byte lets an empty password through.
        TFixtureArchive fixture;
        fixture.Entries.push_back({.Name = "e.txt", .Data = "empty password", .Password = ""});
        TFixtureRun run(fixture);
        EXPECT_EQ(run.Zip.UnZip(), 1);
        EXPECT_EQ(run.Read("e.txt"), "empty password");
    }
}

TEST(UnZipper, StartSkipLeavesAnEmptyFile) {
    TFixtureRun run(ThreeEntries());
    // Skips only index 2 (b.bin), from its start event.
    run.Log.StartSkip = [](int i, bool& skip) { skip = i == 2; };
    // The result is 2 because the skipped b.bin is counted along with a.txt; it gets no end event,
    // and an empty file is left in its place.
    EXPECT_EQ(run.Zip.UnZip(), 2);
    EXPECT_EQ(run.Log.Lines, (std::vector<std::string>{"info 2 3005", "start 1 ~\\a.txt", "end 1 ~\\a.txt",
                                                        "start 2 ~\\b.bin"}));
    EXPECT_EQ(run.Read("b.bin"), "");
}

// OnBeforeCreate, an event of our own: after the password check, before the existing-file
// check and before anything is made; a skip there makes no file and fires nothing more, and
// the count keeps the entry as a skip at OnStartUnZip does.
TEST(UnZipper, ASkipBeforeCreationMakesNothing) {
    // The handler logs a "before" line and skips only the index given; it captures run by
    // reference, so the run must outlive the extraction.
    const auto attach = [](TFixtureRun& run, int skipped) {
        run.Zip.OnBeforeCreate = [&run, skipped](TUnZipper*, int i, const AnsiString& name, bool& skip) {
            run.Log.Lines.push_back(Format("before %d %s", i, run.Log.Rel(name)));
            skip = i == skipped;
        };
    };
    {
        TFixtureRun run(ThreeEntries());
        attach(run, 2);
        // b.bin is counted although it is skipped, but unlike a skip at the start event no file is
        // created and no start event fires.
        EXPECT_EQ(run.Zip.UnZip(), 2);
        EXPECT_EQ(run.Log.Lines, (std::vector<std::string>{"info 2 3005", "before 1 ~\\a.txt", "start 1 ~\\a.txt",
                                                            "end 1 ~\\a.txt", "before 2 ~\\b.bin"}));
        EXPECT_FALSE(run.Exists("b.bin"));
    }
    {
        // A password that fails its check is told first; an existing file is not looked at.
        TFixtureArchive fixture;
        fixture.Entries.push_back({.Name = "secret.txt", .Data = "secret", .Password = "right"});
        fixture.Entries.push_back({.Name = "old.txt", .Data = "new"});
        TFixtureRun run(fixture);
        run.Zip.Password = "wrong";
        // Never would normally report an existing old.txt as srNoOverwrite. Because the
        // before-create skip comes first, no such line appears and the old content stays.
        run.Zip.OverwriteMode = Never;
        ForceDirectories(run.Out);
        WriteFileBytes(run.Out + "\\old.txt", "old");
        attach(run, 1);
        EXPECT_EQ(run.Zip.UnZip(), 1);
        EXPECT_EQ(run.Log.Lines, (std::vector<std::string>{"info 2 9", "badpassword 0 wrong",
                                                            "skip srBadPassword secret.txt 0", "before 1 ~\\old.txt"}));
        EXPECT_EQ(run.Read("old.txt"), "old");
    }
}

// KeepOutputOpen, a property of our own: OnEndUnZip finds the file complete and open; the host
// may move it through its handle (never over another file), and the component closes it
// otherwise. A file that fails its check is closed before it is deleted.
TEST(UnZipper, AFileKeptOpenThroughItsEndMovesThroughItsHandle) {
    // Entries cover a file with a date and read-only attributes, a large file left to the
    // component, a name already taken at the target, a CRC failure, and an ordinary file.
    TFixtureArchive fixture;
    fixture.Entries.push_back({.Name = "docs/a.txt", .Data = "alpha", .DosDateTime = DosTime(2011, 4, 5, 6, 7, 8), .ExternalAttr = 0x21});
    fixture.Entries.push_back({.Name = "b.bin", .Data = Pattern(40000), .DosDateTime = DosTime(2013, 1, 2, 3, 4, 6)});
    fixture.Entries.push_back({.Name = "taken.txt", .Data = "new"});
    fixture.Entries.push_back({.Name = "bad.txt", .Data = "data", .ExternalAttr = 0x21, .Crc = 0x12345678});
    fixture.Entries.push_back({.Name = "c.txt", .Data = "gamma"});
    TFixtureRun run(fixture);
    // KeepOutputOpen leaves each finished file open during OnEndUnZip so the handler can move it
    // with MoveOutputFile.
    run.Zip.KeepOutputOpen = true;
    run.Zip.RecreateDirs = true;
    const AnsiString placed = run.Dir / "placed";
    ForceDirectories(placed);
    // An existing "taken.txt" at the target, so the move of that entry must fail without replacing
    // it.
    WriteFileBytes(placed + "\\taken.txt", "old");
    std::vector<std::string> moves;
    run.Zip.OnEndUnZip = [&](TUnZipper* zip, int i, const AnsiString& name) {
        run.Log.Lines.push_back(Format("end %d %s", i, run.Log.Rel(name)));
        // Index 1 is not moved, so the component closes it where it was made.
        if (i == 1) return;  // left to the component
        const AnsiString target = placed + "\\" + ExtractFileName(name);
        const bool moved = zip->MoveOutputFile(target);
        // MoveOutputFile is called twice; the second call shows whether anything is still open to
        // move.
        moves.push_back(Format("%s %d %d", ExtractFileName(name), moved ? 1 : 0, zip->MoveOutputFile(target) ? 1 : 0));
    };
    // Four are counted: bad.txt fails its CRC and gets neither an end event nor a count. The total
    // is 5 + 40,000 + 3 + 4 + 5 = 40,017.
    EXPECT_EQ(run.Zip.UnZip(), 4);
    EXPECT_EQ(run.Log.Lines,
              (std::vector<std::string>{"info 5 40017", "start 0 ~\\docs\\a.txt", "end 0 ~\\docs\\a.txt",
                                        "start 1 ~\\b.bin", "end 1 ~\\b.bin", "start 2 ~\\taken.txt",
                                        "end 2 ~\\taken.txt", "start 3 ~\\bad.txt",
                                        Format("badcrc %x 12345678 3", ReferenceCrc32("data")), "start 4 ~\\c.txt",
                                        "end 4 ~\\c.txt"}));
    // Moved once (a second move finds nothing open); never over the file already there.
    EXPECT_EQ(moves, (std::vector<std::string>{"a.txt 1 0", "taken.txt 0 0", "c.txt 1 0"}));
    EXPECT_FALSE(run.Exists("docs\\a.txt"));
    EXPECT_EQ(ReadFileBytes(placed + "\\a.txt"), "alpha");
    // The moved file keeps its stored date and its read-only attribute, so both are applied before
    // or during the move.
    EXPECT_EQ(FileAge(placed + "\\a.txt"), static_cast<int32_t>(DosTime(2011, 4, 5, 6, 7, 8)));
    EXPECT_EQ(FileGetAttr(placed + "\\a.txt") & faReadOnly, faReadOnly);
    EXPECT_EQ(ReadFileBytes(placed + "\\c.txt"), "gamma");
    EXPECT_EQ(ReadFileBytes(placed + "\\taken.txt"), "old");
    // What stays where it was made is complete, dated and closed: it can be deleted.
    EXPECT_TRUE(run.Read("b.bin") == Pattern(40000));
    EXPECT_EQ(FileAge(run.Out + "\\b.bin"), static_cast<int32_t>(DosTime(2013, 1, 2, 3, 4, 6)));
    EXPECT_EQ(run.Read("taken.txt"), "new");
    // Deleting taken.txt succeeds, which shows the component closed the file it could not move.
    EXPECT_TRUE(DeleteFile(run.Out + "\\taken.txt"));
    EXPECT_FALSE(run.Exists("bad.txt"));
    // Clears the read-only attribute that a.txt took from the archive.
    FileSetAttr(placed + "\\a.txt", faArchive);
}

// The folder of the entry before is taken as there: where it has gone meanwhile it is made
// again, and where it is there and the file still cannot be made, the error is the create's.
TEST(UnZipper, AFolderThatWentAfterTheEntryBeforeIsMadeAgain) {
    // All three entries share the "docs" folder, so b.txt and c.txt rely on the folder made for
    // a.txt.
    TFixtureArchive fixture;
    fixture.Entries.push_back({.Name = "docs/a.txt", .Data = "alpha"});
    fixture.Entries.push_back({.Name = "docs/b.txt", .Data = "beta"});
    fixture.Entries.push_back({.Name = "docs/c.txt", .Data = "gamma"});
    TFixtureRun run(fixture);
    run.Zip.RecreateDirs = true;
    run.Zip.OnEndUnZip = [&](TUnZipper*, int i, const AnsiString& name) {
        run.Log.Lines.push_back(Format("end %d %s", i, run.Log.Rel(name)));
        // After entry 0 ends, its file and folder are removed; b.txt must then be written into a
        // folder made again.
        if (i == 0) {  // the folder goes
            EXPECT_TRUE(DeleteFile(name));
            EXPECT_TRUE(RemoveDir(run.Out + "\\docs"));
        } else if (i == 1) {  // a folder stands where the next file goes
            // A folder named "c.txt" now stands at the path of the next file.
            EXPECT_TRUE(ForceDirectories(run.Out + "\\docs\\c.txt"));
        }
    };
    // The create error of c.txt leaves UnZip as EFCreateError. The rfind with position 0 checks
    // only that the message begins with "Cannot create file" and the full path.
    EXPECT_EQ(Raised<EFCreateError>([&] { run.Zip.UnZip(); }).rfind("Cannot create file \"" + run.Out + "\\docs\\c.txt\"", 0), 0u);
    EXPECT_EQ(run.Log.Lines, (std::vector<std::string>{"info 3 14", "start 0 ~\\docs\\a.txt", "end 0 ~\\docs\\a.txt",
                                                        "start 1 ~\\docs\\b.txt", "end 1 ~\\docs\\b.txt"}));
    // a.txt stays deleted and b.txt was written into the folder made again.
    EXPECT_FALSE(run.Exists("docs\\a.txt"));
    EXPECT_EQ(run.Read("docs\\b.txt"), "beta");
}

TEST(UnZipper, OverwriteModes) {
    TFixtureArchive fixture;
    fixture.Entries.push_back({.Name = "docs/readme.txt", .Data = "new"});
    struct TCase {
        TUZOverwriteMode mode;
        // mrNone is used for the two modes that never show the box.
        int answer;  // of the message box; 0: a handler answers instead
        int result;
        const char* content;
    } cases[] = {
        {Never, mrNone, 0, "old"},
        {Prompt, mrNo, 0, "old"},
        {Prompt, mrYes, 1, "new"},
        {Always, mrNone, 1, "new"},
    };
    for (const TCase& c : cases) {
        TFixtureRun run(fixture);
        run.Zip.OverwriteMode = c.mode;
        ForceDirectories(run.Out);
        // The entry "docs/readme.txt" lands as "readme.txt" in the output root because
        // RecreateDirs is off, so it meets the old file.
        WriteFileBytes(run.Out + "\\readme.txt", "old");
        TRecordingDialogs dialogs([&](const TMessageBoxRequest&) { return c.answer; });
        EXPECT_EQ(run.Zip.UnZip(), c.result) << c.mode << " " << c.answer;
        EXPECT_EQ(run.Read("readme.txt"), c.content) << c.mode << " " << c.answer;
        if (c.mode == Prompt) {
            ASSERT_EQ(dialogs.Boxes.size(), 1u);
            // The prompt names only the file name, not the output path.
            EXPECT_EQ(dialogs.Boxes[0].Text, "Replace existing file readme.txt?");
            EXPECT_EQ(dialogs.Boxes[0].Caption, "File Exists Alert");
            EXPECT_EQ(dialogs.Boxes[0].Buttons, mbYes | mbNo);
        } else {
            EXPECT_TRUE(dialogs.Boxes.empty());
        }
        if (c.result == 0) {
            // A refused overwrite is reported as a skip carrying the archive name.
            EXPECT_EQ(run.Log.Lines.back(), "skip srNoOverwrite docs\\readme.txt 0");
        }
    }
    {
        // A handler may send the entry elsewhere.
        TFixtureRun run(fixture);
        run.Zip.OverwriteMode = Prompt;
        ForceDirectories(run.Out);
        WriteFileBytes(run.Out + "\\readme.txt", "old");
        // The handler takes over from the message box, agrees to write, and gives a new path; the
        // old file is not touched.
        run.Zip.OnPromptForOverwrite = [&](TUnZipper*, bool& overwrite, int, AnsiString& name) {
            overwrite = true;
            name = run.Out + "\\renamed.txt";
        };
        EXPECT_EQ(run.Zip.UnZip(), 1);
        EXPECT_EQ(run.Read("readme.txt"), "old");
        EXPECT_EQ(run.Read("renamed.txt"), "new");
        // The end event reports the renamed path, not the entry's own name.
        EXPECT_EQ(run.Log.Lines.back(), "end 0 ~\\renamed.txt");
    }
}

// A method without a decoder is refused by its method before any password check: no file of
// it is made, also when its stored CRC is that of no bytes (an empty entry would otherwise
// "pass" with an empty file), and an encrypted one asks for no password.
TEST(UnZipper, MethodsWithoutDecoder) {
    // Each case is one method number, with or without data, with or without encryption.
    struct TCase {
        uint16_t Method;
        bool Empty;
        bool Encrypted;
    };
    for (const TCase& c : {TCase{7, false, false}, TCase{7, true, false}, TCase{zmDeflate64, false, false},
                           TCase{zmDeflate64, true, false}, TCase{zmBZip2, false, true}, TCase{zmAes, true, true},
                           TCase{zmAes, false, true}}) {
        SCOPED_TRACE(Format("method %d, empty %d, encrypted %d", c.Method, c.Empty, c.Encrypted));
        TFixtureArchive fixture;
        fixture.Entries.push_back({.Name = "m.dat",
                                   .Data = c.Empty ? "" : "packed",
                                   .Method = c.Method,
                                   .DosDateTime = DosTime(2010, 1, 2, 3, 4, 6)});
        // With a password and a wrong Password on the component, a request for a password would
        // show up as a "badpassword" line; none is expected.
        if (c.Encrypted) fixture.Entries.back().Password = "pw";
        fixture.Entries.push_back({.Name = "after.txt", .Data = "fine"});
        TFixtureRun run(fixture);
        run.Zip.Password = "wrong";
        TRecordingDialogs dialogs;
        // Only after.txt counts. The box appears once, for the single unknown entry, and the entry
        // gets a skip line but no start event.
        EXPECT_EQ(run.Zip.UnZip(), 1);
        ASSERT_EQ(dialogs.Boxes.size(), 1u);
        EXPECT_EQ(dialogs.Boxes[0].Text, "Unknown Compression Method");
        EXPECT_EQ(dialogs.Boxes[0].Caption, "Zip Error");
        EXPECT_EQ(dialogs.Boxes[0].Buttons, mbOK);
        EXPECT_FALSE(run.Exists("m.dat"));
        // The total is 4 bytes when m.dat is empty and 6 + 4 = 10 otherwise, because the unknown
        // entry's size is still added to it.
        EXPECT_EQ(run.Log.Lines, (std::vector<std::string>{"info 2 " + std::to_string(c.Empty ? 4 : 10),
                                                           "skip srUnknownMethod m.dat 0", "start 1 ~\\after.txt",
                                                           "end 1 ~\\after.txt"}));
    }
}

TEST(UnZipper, CompressedSizeOf2GiBOrMoreGivesTheDecodersNoData) {
    // Sizes are signed: from 0x80000000 on a compressed size reads as negative, an entry
    // without data. Each method's decoder then works on padding alone, the entry fails its
    // CRC check, and the next entry is extracted.
    for (uint16_t method : {0, 1, 2, 6, 8}) {
        SCOPED_TRACE(method);
        TFixtureArchive fixture;
        // Packed "xyz" is written in place of the data, with a directory size of 0x80000000.
        fixture.Entries.push_back({.Name = "big.bin", .Data = "abc", .Packed = "xyz", .Method = method, .PackedSize = 0x80000000});
        fixture.Entries.push_back({.Name = "ok.txt", .Data = "fine"});
        TFixtureRun run(fixture);
        EXPECT_EQ(run.Zip.UnZip(), 1);
        EXPECT_FALSE(run.Exists("big.bin"));
        EXPECT_EQ(run.Read("ok.txt"), "fine");
        // Five lines: info, start 0, badcrc, start 1, end 1; the big entry ends neither with an
        // end event nor with a skip.
        ASSERT_EQ(run.Log.Lines.size(), 5u);
        // The computed CRC depends on each method's decoder, so only the prefix and the index at
        // the end are checked.
        EXPECT_EQ(run.Log.Lines[2].substr(0, 7), "badcrc ");
        EXPECT_EQ(run.Log.Lines[2].substr(run.Log.Lines[2].size() - 2), " 0");
        EXPECT_EQ(run.Log.Lines[4], "end 1 ~\\ok.txt");
    }
}

TEST(UnZipper, TruncatedArchiveEndsWithPrematureEnd) {
    TFixtureArchive fixture;
    const std::string data = Pattern(40000);
    // The directory claims 20,000 bytes more than the archive holds after the data.
    fixture.Entries.push_back({.Name = "cut.bin", .Data = data, .PackedSize = 60000});
    TFixtureRun run(fixture);
    EXPECT_EQ(Raised<EFatalUnzipError>([&] { run.Zip.UnZip(); }), "Premature end of file reached");
    // 32,000 bytes is two of the 16,000-byte pieces that the progress test steps by; the third
    // read comes up short, and its piece is not written.
    EXPECT_TRUE(run.Read("cut.bin") == data.substr(0, 32000));  // the pieces before the short read
    // The error leaves UnZip before the archive is closed.
    EXPECT_TRUE(run.Zip.IsOpen());  // only a normal end closes the archive
}

TEST(UnZipper, ProgressRoundsHalvesToEven) {
    TFixtureArchive fixture;
    // The empty entry gives no file percent report; the list starts with the big entry's first
    // piece.
    fixture.Entries.push_back({.Name = "empty", .Data = ""});
    fixture.Entries.push_back({.Name = "big", .Data = Pattern(128000)});
    fixture.Entries.push_back({.Name = "small", .Data = Pattern(128000 / 3)});
    TFixtureRun run(fixture);
    std::vector<int> file, total;
    run.Zip.OnFilePercentDone = [&](TUnZipper*, int p) { file.push_back(p); };
    run.Zip.OnTotalPercentDone = [&](TUnZipper*, int p) { total.push_back(p); };
    EXPECT_EQ(run.Zip.UnZip(), 3);
    // 16,000 of 128,000 bytes is 12.5 %: 12; 37.5 % gives 38.
    EXPECT_EQ(file, (std::vector<int>{12, 25, 38, 50, 62, 75, 88, 100, 38, 75, 100}));
    ASSERT_EQ(total.size(), file.size());
    // The overall total is 128,000 + 42,666 = 170,666 bytes; 16,000 of them is 9.375 %, which
    // reports 9.
    EXPECT_EQ(total[0], 9);    // 16,000 of 170,666
    EXPECT_EQ(total[7], 75);   // 128,000 of 170,666
    EXPECT_EQ(total.back(), 100);
}

TEST(UnZipper, OutputFoldersFromRootDirAndDestDir) {
    TFixtureArchive fixture;
    // "TOOLS/" matches the root "tools" regardless of case and is stripped, so x.txt lands in the
    // output root.
    fixture.Entries.push_back({.Name = "TOOLS/x.txt", .Data = "x"});
    fixture.Entries.push_back({.Name = "/data/1.txt", .Data = "1"});
    fixture.Entries.push_back({.Name = "D:/data/2.txt", .Data = "2"});
    fixture.Entries.push_back({.Name = "data/3.txt", .Data = "3"});
    // A drive letter without a slash. Like "/" and "D:/", it must be stripped so the file stays
    // under the output folder.
    fixture.Entries.push_back({.Name = "D:data/4.txt", .Data = "4"});  // drive-relative
    TFixtureRun run(fixture);
    run.Zip.RecreateDirs = true;
    run.Zip.SetRootDir("tools");
    EXPECT_EQ(run.Zip.UnZip(), 5);
    EXPECT_EQ(run.Read("x.txt"), "x");
    for (const char* n : {"1", "2", "3", "4"}) EXPECT_EQ(run.Read(AnsiString("data\\") + n + ".txt"), n);
    // Nothing beside the output folder ("outdata" would be the drive-relative name's escape).
    std::vector<AnsiString> beside;
    // Only "out" and "t.zip" may exist in the scratch folder; any other name would mean a file was
    // written outside the output folder.
    for (const TSearchRec& r : FindFiles(run.Dir / "*")) beside.push_back(r.Name);
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<AnsiString>{"out", "t.zip"}));
}

TEST(UnZipper, EmptyDestDirUsesADriveFolderUnchanged) {
    TScratchDir dir;
#ifdef _WIN32
    const AnsiString drive = dir.Path().substr(0, 2);
    const AnsiString folder = dir.Path().substr(2) + "\\data";
#else
    // On POSIX, drive letter R is mapped to the scratch folder so that an absolute name with a
    // drive can be resolved.
    PathMap::SetDrive('R', HostPath(dir.Path()));
    const AnsiString drive = "R:";
    const AnsiString folder = "\\data";
#endif
    TFixtureArchive fixture;
    std::string stored = drive + folder + "\\f.txt";
    // Archive names use forward slashes, so the built Windows-style path is converted before it is
    // stored.
    std::replace(stored.begin(), stored.end(), '\\', '/');
    fixture.Entries.push_back({.Name = stored, .Data = "abs"});
    WriteFileBytes(dir / "t.zip", BuildZip(fixture).Bytes);
    TUnZipper zip;
    zip.SetZipName(dir / "t.zip");
    zip.DoAll = true;
    zip.RecreateDirs = true;
    // No DestDir is set, so the entry's own drive and folder are used as they stand, and the file
    // lands in the scratch folder's "data".
    EXPECT_EQ(zip.UnZip(), 1);
    EXPECT_EQ(ReadFileBytes(dir / "data\\f.txt"), "abs");
}

TEST(UnZipper, UnsafeNamesAreNeverWritten) {
    const char* unsafe[] = {
        "../evil.txt", "a/../../evil.txt", "..", "con.txt", "a/AUX/b.txt", "lpt1", "ctl\x01.txt",
        "what?.txt", "a<b.txt", "pipe|.txt", "star*.txt", "quote\".txt", "dir/c:x.txt", "dots./x.txt",
        "space /x.txt", "name.txt ", "\xE4\xB8\xAD.txt",
        ".", "a/.",  // a file named "." would be its own folder
    };
    TFixtureArchive fixture;
    for (const char* name : unsafe)
        fixture.Entries.push_back({.Name = name, .Data = "bad", .Flags = uint16_t(name[0] == '\xE4' ? 0x800 : 0)});
    // The drive in "c:/ok" and the leading "./" are stripped; both safe entries are named fine.txt
    // and hold "good".
    fixture.Entries.push_back({.Name = "c:/ok/fine.txt", .Data = "good"});
    fixture.Entries.push_back({.Name = "./dot/fine.txt", .Data = "good"});
    for (bool recreate : {true, false}) {
        TFixtureRun run(fixture);
        run.Zip.RecreateDirs = recreate;
        // In both modes only the two safe entries count, and each unsafe name gives exactly one
        // srFileOpenError skip.
        EXPECT_EQ(run.Zip.UnZip(), 2) << recreate;
        int skipped = 0;
        for (const std::string& line : run.Log.Lines) skipped += line.rfind("skip srFileOpenError ", 0) == 0;
        EXPECT_EQ(skipped, static_cast<int>(std::size(unsafe))) << recreate;
        // Without RecreateDirs both safe entries land on out\fine.txt, which Always lets the
        // second one overwrite.
        EXPECT_EQ(run.Read(recreate ? "ok\\fine.txt" : "fine.txt"), "good");
        std::vector<AnsiString> beside;
        for (const TSearchRec& r : FindFiles(run.Dir / "*")) beside.push_back(r.Name);
        std::sort(beside.begin(), beside.end());
        EXPECT_EQ(beside, (std::vector<AnsiString>{"out", "t.zip"}));
    }
}

TEST(UnZipper, DataContinuesOnTheNextVolume) {
    TFixtureArchive fixture;
    // SpanSignature adds the signature that marks a spanned set.
    fixture.SpanSignature = true;
    const std::string big = Pattern(50000, 3), secret = Pattern(30000, 4);
    fixture.Entries.push_back({.Name = "z_big.bin", .Data = big});
    fixture.Entries.push_back({.Name = "m_later.txt", .Data = "on volume three"});
    fixture.Entries.push_back({.Name = "a_secret.bin", .Data = secret, .Password = "pw"});
    const TFixtureLayout whole = BuildZip(fixture);
    // z_big.bin spans volumes 1 to 3; a_secret.bin is cut in its encryption header and data.
    const std::vector<uint32_t> cuts = {whole.DataOffsets[0] + 10000, whole.DataOffsets[0] + 30000,
                                        whole.DataOffsets[2] + 5, whole.DataOffsets[2] + 20000, whole.CentralStart};
    TScratchDir dir;
    WriteNumberedSet(dir / "set.zip", BuildSplitZip(fixture, cuts));
    TUnZipper zip;
    zip.SetZipName(dir / "set.zip");
    zip.SetDestDir(dir / "out");
    zip.DoAll = true;
    zip.Password = "pw";
    zip.SortMode = ByName;
    std::vector<AnsiString> ends;
    zip.OnEndUnZip = [&](TUnZipper*, int, const AnsiString& name) { ends.push_back(ExtractFileName(name)); };
    // ByName is set, yet the end events come in archive order, because a set has to be read front
    // to back.
    EXPECT_EQ(zip.UnZip(), 3);
    // Archive order while a set is extracted, the host's order afterwards.
    EXPECT_EQ(ends, (std::vector<AnsiString>{"z_big.bin", "m_later.txt", "a_secret.bin"}));
    EXPECT_EQ(zip.SortMode, ByName);
    // After extraction FullName uses the sorted order again, and SortMode is left as set.
    EXPECT_EQ(zip.FullName(0), "a_secret.bin");
    EXPECT_TRUE(ReadFileBytes(dir / "out\\z_big.bin") == big);
    EXPECT_EQ(ReadFileBytes(dir / "out\\m_later.txt"), "on volume three");
    EXPECT_TRUE(ReadFileBytes(dir / "out\\a_secret.bin") == secret);

    // Without a volume handler the short read is the end.
    TUnZipper alone;
    alone.SetZipName(dir / "set.zip");
    alone.SetDestDir(dir / "out2");
    alone.DoAll = true;
    alone.OverwriteMode = Always;
    // The archive is opened first and the handler cleared afterwards, so the open still has the
    // default handler while extraction has none.
    alone.OpenZip();
    alone.OnGetNextDisk = nullptr;
    EXPECT_EQ(Raised<EFatalUnzipError>([&] { alone.UnZip(); }), "Premature end of file reached");
}

TEST(UnZipper, DataThatRunsPastTheLastVolumeEndsEarly) {
    // b.txt claims more bytes than the last volume holds after it; there is no volume 3.
    TFixtureArchive fixture;
    fixture.SpanSignature = true;
    fixture.Entries.push_back({.Name = "a.txt", .Data = std::string(5000, 'a')});
    fixture.Entries.push_back({.Name = "b.txt", .Data = std::string(5000, 'b'), .PackedSize = 9000});
    const TFixtureLayout whole = BuildZip(fixture);
    TScratchDir dir;
    // One cut at b.txt's local header, so a.txt fills volume 1 and b.txt sits alone on volume 2.
    WriteNumberedSet(dir / "set.zip", BuildSplitZip(fixture, std::vector<uint32_t>{whole.LocalOffsets[1]}));
    TUnZipper zip;
    std::vector<int> requests;
    zip.OnGetNextDisk = [&](TUnZipper* sender, int disk, AnsiString& name) {
        requests.push_back(disk);
        // An empty name is the only way the handler can refuse a volume.
        if (disk > 2) name.clear();  // no such volume: the handler can only cancel
        else sender->DefaultGetNextDisk(sender, disk, name);
    };
    zip.SetZipName(dir / "set.zip");
    zip.SetDestDir(dir / "out");
    zip.DoAll = true;
    // a.txt is complete before the error; as the requests show, the handler is asked only for
    // volumes 1 and 2, and the error comes from the short read on the last volume.
    EXPECT_EQ(Raised<EFatalUnzipError>([&] { zip.UnZip(); }), "Premature end of file reached");
    EXPECT_EQ(ReadFileBytes(dir / "out\\a.txt"), std::string(5000, 'a'));
    EXPECT_EQ(requests, (std::vector<int>{1, 2}));
}

#ifndef _WIN32
// The Faults hook on POSIX makes every write to the target file fail.
TEST(UnZipper, ShortWritesAreErrorsNamingTheFile) {
    // A write that fails at once (a large file) and one that fails only when the file's
    // buffer is flushed at its closing (a small file).
    for (size_t size : {size_t(40000), size_t(100)}) {
        TFixtureArchive fixture;
        fixture.Entries.push_back({.Name = "full.bin", .Data = Pattern(size)});
        TFixtureRun run(fixture);
        const AnsiString target = run.Out + "\\full.bin";
        Faults::Set([&](TFaultOp op, const AnsiString& path) { return op == TFaultOp::Write && path == target; });
        const std::string message = Raised<EWriteError>([&] { run.Zip.UnZip(); });
        // The hook is cleared before any expectation runs, so a failed check cannot leave it set
        // for later tests.
        Faults::Clear();
        EXPECT_NE(message.find(target), std::string::npos) << size << ": " << message;
        // The failure ends extraction after the start event, with no end event and no skip line.
        EXPECT_EQ(run.Log.Lines, (std::vector<std::string>{Format("info 1 %d", static_cast<int>(size)), "start 0 ~\\full.bin"}))
            << size;
    }
}
#endif

TEST(UnZipper, InfoZipStoredAndEncryptedArchives) {
    if (!HostToolAvailable("zip")) GTEST_SKIP() << "Info-ZIP zip is not installed";
    TScratchDir dir;
    ForceDirectories(dir / "src\\sub");
    const std::string one = Pattern(70000, 9), two = "second file\n";
    WriteFileBytes(dir / "src\\one.bin", one);
    WriteFileBytes(dir / "src\\sub\\two.txt", two);
    const std::string src = ShellQuote(HostPath(dir / "src"));
    std::string out;
    // zip -0 stores without compression; -P encrypts the second archive with the same password the
    // component is given for both.
    ASSERT_EQ(RunHost("cd " + src + " && zip -q -0 -r ../stored.zip . && zip -q -0 -P s3cret -r ../enc.zip .", &out), 0)
        << out;
    for (const char* name : {"stored.zip", "enc.zip"}) {
        TUnZipper zip;
        zip.SetZipName(dir / name);
        zip.SetDestDir(dir / (AnsiString(name) + ".out"));
        zip.DoAll = true;
        zip.RecreateDirs = true;
        zip.Password = "s3cret";
        const int extracted = zip.UnZip();
        // Every entry, folder entries included because RecreateDirs is on, counts as extracted.
        EXPECT_EQ(extracted, zip.Count()) << name;
        if (AnsiString(name) == "enc.zip") {
            for (int i = 0; i < zip.Count(); ++i)
                if (!zip.Filename(i).empty()) {
                    EXPECT_TRUE(zip.Entry(i).IsEncrypted() && zip.Entry(i).HasDataDescriptor());
                }
        }
        EXPECT_TRUE(ReadFileBytes(dir / (AnsiString(name) + ".out\\one.bin")) == one) << name;
        EXPECT_EQ(ReadFileBytes(dir / (AnsiString(name) + ".out\\sub\\two.txt")), two) << name;
    }
}

TEST(UnZipper, PkzipStoredConformanceArchive) {
    const AnsiString fixtures = FixtureDir("pkzip");
    if (fixtures.empty()) GTEST_SKIP() << "the PKZIP archives are not there";
    TScratchDir dir;
    TUnZipper zip;
    zip.SetZipName(fixtures + "\\PKZ204E0.ZIP");
    zip.SetDestDir(dir.Path());
    zip.DoAll = true;
    int failed = 0;
    zip.OnBadCRC = [&](TUnZipper*, int, int, int) { ++failed; };
    // Expects all 15 entries extracted, and the counter shows that no CRC check failed.
    EXPECT_EQ(zip.UnZip(), 15);
    EXPECT_EQ(failed, 0);
}

TEST(UnZipper, InfoZipSplitSetExtractsAcrossVolumes) {
    if (!HostToolAvailable("zip")) GTEST_SKIP() << "Info-ZIP zip is not installed";
    TScratchDir dir;
    ForceDirectories(dir / "src");
    const std::string big = Pattern(300000, 11);
    WriteFileBytes(dir / "src\\big.bin", big);
    for (int i = 0; i < 50; ++i) WriteFileBytes(dir / ("src\\f" + IntToStr(i) + ".txt"), Pattern(3000 + i, i));
    // zip -s 64k splits the set into 64 KiB volumes named set.z01, set.z02, and so on, with
    // set.zip last; the loop renames them, in glob order, to set.001, set.002, ...
    const std::string script = "cd " + ShellQuote(HostPath(dir / "src")) +
                               " && zip -q -0 -s 64k -P pw -r ../set.zip . && cd .. && n=1 && for f in set.z[0-9][0-9];"
                               " do mv \"$f\" \"set.$(printf %03d $n)\"; n=$((n+1)); done";
    std::string out;
    ASSERT_EQ(RunHost(script, &out), 0) << out;
    TUnZipper zip;
    zip.SetZipName(dir / "set.zip");
    zip.SetDestDir(dir / "out");
    zip.DoAll = true;
    zip.Password = "pw";
    // big.bin plus the 50 small files make 51 entries, all encrypted and read across the volumes.
    EXPECT_EQ(zip.UnZip(), 51);
    // About 456,000 bytes of stored data need seven or more 64 KiB volumes, so the end record's
    // disk number is at least 5.
    EXPECT_GE(zip.EndCentralRecord().DiskNumber, 5);
    EXPECT_TRUE(ReadFileBytes(dir / "out\\big.bin") == big);
    // Each small file has its own size and seed, so a mix-up between files shows as a mismatch.
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(ReadFileBytes(dir / ("out\\f" + IntToStr(i) + ".txt")) == Pattern(3000 + i, i));
}
