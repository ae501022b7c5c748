// The run's journal with real files: replaced files come back byte for byte with their time
// and attributes, made files and folders go, backups go after success, a journal read back by
// the next start undoes exactly what the run did, and a backup that cannot go back is never
// thrown away.
#include "install/RunJournal.h"

#include "install/PlacementRules.h"
#include "platform/os/FileStream.h"
#include "platform/os/FileSystem.h"
#include "platform/os/Registry.h"
#include "tests/common/TestPaths.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "platform/os/posix/Faults.h"
#include "tests/platform/ScratchHome.h"
#endif

namespace {

// An old file as an earlier installation left it: a known time and, if asked, read-only.
void WriteOldFile(const AnsiString& path, const std::string& bytes, int32_t dosTime, bool readOnly) {
    WriteFileBytes(path, bytes);
    ASSERT_TRUE(FileSetDate(path, dosTime));
    if (readOnly) {
        ASSERT_TRUE(FileSetAttr(path, FileGetAttr(path) | faReadOnly));
    }
}

constexpr int32_t kOldTime = (32 << 25) | (6 << 21) | (15 << 16) | (9 << 11) | (30 << 5) | 10;  // 2012-06-15 09:30:20

class JournalTest : public ::testing::Test {
protected:
    void SetUp() override { ForceDirectories(Dir / "XR4"); }
    AnsiString Target(const AnsiString& relative) const { return Dir / ("XR4\\" + relative); }
    AnsiString Record() const { return Dir / "state\\run-test"; }
    std::unique_ptr<TRunJournal> Begin() {
        auto journal = std::make_unique<TRunJournal>(Dir / "XR4", Target("TEMP"), Target("$$backup$"), Record());
        EXPECT_TRUE(journal->Begin());
        EXPECT_TRUE(CreateDir(journal->StagingFolder()));
        return journal;
    }
    // What the run does to put a file in place: the record, the old file aside, the new one in.
    static void Place(TRunJournal& journal, const AnsiString& path, const std::string& bytes) {
        journal.Prepare(path);
        if (PathExists(path)) {
            ASSERT_TRUE(journal.MoveAside(path)) << path;
        }
        WriteFileBytes(path, bytes);
        journal.Filled(path);
    }
    // Every file and folder under the target, with bytes, time and read-only bit.
    std::vector<std::string> State() const {
        std::vector<std::string> out;
        Walk(Dir / "XR4", "", out);
        std::sort(out.begin(), out.end());
        return out;
    }
    static void Walk(const AnsiString& folder, const AnsiString& prefix, std::vector<std::string>& out) {
        for (const TSearchRec& e : FindFiles(folder + "\\*")) {
            const AnsiString path = folder + "\\" + e.Name;
            if (e.Attr & faDirectory) {
                out.push_back(prefix + e.Name + "\\");
                Walk(path, prefix + e.Name + "\\", out);
            } else {
                out.push_back(prefix + e.Name + " " + ReadFileBytes(path) + " " + IntToStr(FileAge(path)) +
                              ((FileGetAttr(path) & faReadOnly) ? " ro" : ""));
            }
        }
    }

    TScratchDir Dir;
};

}  // namespace

TEST_F(JournalTest, UndoPutsReplacedFilesBackWithTimeAndAttributesAndRemovesWhatTheRunMade) {
    ForceDirectories(Target("sub"));
    WriteOldFile(Target("a.txt"), "old a", kOldTime, false);
    WriteOldFile(Target("sub\\b.dll"), std::string("old\0b", 5), kOldTime, true);
    const TDateTime timeA = FileLastWriteTime(Target("a.txt"));
    const auto before = State();

    auto journal = Begin();
    EXPECT_TRUE(FileExists(Record())) << "the next start must find the journal before the first step";
    EXPECT_TRUE(journal->NoteFolder(Target("new\\deep"))) << "a folder that is not there";
    EXPECT_FALSE(journal->NoteFolder(Target("sub"))) << "a folder that is there";
    journal->NoteFile(Target("new\\deep\\made.txt"), true);
    journal->Force();
    ForceDirectories(Target("new\\deep"));
    Place(*journal, Target("a.txt"), "new a");
    Place(*journal, Target("sub\\b.dll"), "new b");
    // Placed twice in one run: the first backup still holds the file from before the run.
    Place(*journal, Target("a.txt"), "newer a");
    Place(*journal, Target("new\\deep\\made.txt"), "made");
    ASSERT_TRUE(FileSetAttr(Target("new\\deep\\made.txt"), FileGetAttr(Target("new\\deep\\made.txt")) | faReadOnly));
    WriteFileBytes(Target("TEMP\\staged.txt"), "staged");

    const TRunJournal::TUndoResult result = journal->Undo();
    EXPECT_EQ(State(), before);
    EXPECT_EQ(FileLastWriteTime(Target("a.txt")), timeA) << "the very file, not a copy of it";
    EXPECT_EQ(result.Restored, 3);
    EXPECT_EQ(result.Removed, 4);
    EXPECT_TRUE(result.Held.empty());
    EXPECT_FALSE(FileExists(Record()));
}

TEST_F(JournalTest, CommitDeletesTheBackupsAndKeepsTheNewFiles) {
    WriteOldFile(Target("a.txt"), "old", kOldTime, true);
    auto journal = Begin();
    Place(*journal, Target("a.txt"), "new");
    EXPECT_TRUE(FileExists(journal->BackupFolder() + "\\1"));
    RemoveTree(journal->StagingFolder());
    journal->Commit();
    EXPECT_EQ(State(), std::vector<std::string>{"a.txt new " + std::to_string(FileAge(Target("a.txt")))});
    EXPECT_FALSE(FileExists(Record()));
}

TEST_F(JournalTest, PutBackReturnsTheOldFileWhenTheNewOneCannotCome) {
    WriteOldFile(Target("lost.txt"), "lost", kOldTime, false);
    const auto before = State();
    auto journal = Begin();
    journal->Prepare(Target("lost.txt"));
    ASSERT_TRUE(journal->MoveAside(Target("lost.txt")));
    EXPECT_FALSE(FileExists(Target("lost.txt")));
    EXPECT_EQ(journal->HeldCopies().size(), 1u);
    EXPECT_TRUE(journal->PutBack(Target("lost.txt")));
    EXPECT_EQ(ReadFileBytes(Target("lost.txt")), "lost");
    EXPECT_EQ(FileAge(Target("lost.txt")), kOldTime);
    EXPECT_TRUE(journal->HeldCopies().empty());
    journal->Undo();
    EXPECT_EQ(State(), before);
}

TEST_F(JournalTest, TheRunsFoldersTakeNamesNothingHas) {
    ForceDirectories(Target("$$backup$"));
    WriteFileBytes(Target("$$backup$\\1"), "a folder of the user's");
    WriteFileBytes(Target("TEMP"), "a file of the user's");
    ForceDirectories(Target("TEMP2"));
    EXPECT_EQ(FreePathName(Target("$$backup$")), Target("$$backup$2"));
    EXPECT_EQ(FreePathName(Target("TEMP")), Target("TEMP3"));
    EXPECT_EQ(FreePathName(Target("UNINST")), Target("UNINST"));
}

// The next start knows only the journal on the disk: the run is dropped half way (as a
// killed one is) and a journal opened from the file undoes it all the same, also when its
// last line was cut short.
TEST_F(JournalTest, AJournalReadBackUndoesTheRunThatWroteIt) {
    ForceDirectories(Target("bin"));
    WriteOldFile(Target("bin\\tool.exe"), "old tool", kOldTime, true);
    WriteOldFile(Target("keep.ini"), "the user's", kOldTime, false);
    const auto before = State();
    AnsiString journalPath;
    {
        auto journal = Begin();
        journalPath = journal->JournalPath();
        // The first volume: tool.exe twice (a duplicate entry), a new file in a new folder.
        journal->NoteFolder(Target("docs"));
        journal->NoteFile(Target("bin\\tool.exe"));
        journal->NoteFile(Target("docs\\new.txt"));
        journal->NoteFile(Target("keep.ini"));
        journal->Force();
        ForceDirectories(Target("docs"));
        Place(*journal, Target("bin\\tool.exe"), "tool 1");
        Place(*journal, Target("docs\\new.txt"), "new");
        Place(*journal, Target("bin\\tool.exe"), "tool 2");
        // The second volume replaces the run's own file again.
        journal->NoteFile(Target("docs\\new.txt"));
        journal->Force();
        Place(*journal, Target("docs\\new.txt"), "new 2");
        bool inUse = false;
        EXPECT_FALSE(TRunJournal::Open(journalPath, inUse));
        EXPECT_TRUE(inUse) << "a journal that its run holds is left alone";
    }
    // Power went while the next record was being written.
    {
        TFileStream file(journalPath, fmOpenReadWrite);
        file.Seek(0, soFromEnd);
        const std::string torn = "F\t99\t0\t" + std::string(Target("keep.ini"));
        file.WriteBuffer(torn.data(), static_cast<int32_t>(torn.size()));
    }
    bool inUse = true;
    auto found = TRunJournal::Open(journalPath, inUse);
    ASSERT_TRUE(found);
    EXPECT_FALSE(inUse);
    EXPECT_EQ(found->InstallDir(), Dir / "XR4");
    const TRunJournal::TUndoResult result = found->Undo();
    EXPECT_EQ(State(), before);
    EXPECT_EQ(result.Restored, 3) << "the old tool, the run's first tool and first new.txt";
    EXPECT_FALSE(FileExists(Record()));
    // Undoing again finds nothing left to do.
    EXPECT_FALSE(TRunJournal::Open(journalPath, inUse));
    EXPECT_FALSE(inUse);
}

// A file that another program puts at a target after the run found nothing there is not the
// run's: undoing puts it back and leaves it, whether the run undoes itself or the next start
// reads the journal; the run's own file put twice at one name still goes.
TEST_F(JournalTest, AFileThatCameFromElsewhereAfterTheRunFoundNothingThereIsKept) {
    for (const bool readBack : {false, true}) {
        SCOPED_TRACE(readBack ? "read back" : "undone by the run");
        RemoveTree(Dir / "XR4");
        ForceDirectories(Dir / "XR4");
        const auto before = State();
        AnsiString journalPath;
        TRunJournal::TUndoResult result;
        {
            auto journal = Begin();
            journalPath = journal->JournalPath();
            journal->NoteFile(Target("came.txt"));
            journal->NoteFile(Target("twice.txt"));
            journal->Force();
            WriteFileBytes(Target("came.txt"), "theirs");
            Place(*journal, Target("came.txt"), "the run's");
            Place(*journal, Target("twice.txt"), "first");
            Place(*journal, Target("twice.txt"), "second");
            if (!readBack) result = journal->Undo();
        }
        if (readBack) {
            bool inUse = true;
            auto found = TRunJournal::Open(journalPath, inUse);
            ASSERT_TRUE(found);
            result = found->Undo();
        }
        EXPECT_EQ(ReadFileBytes(Target("came.txt")), "theirs");
        EXPECT_FALSE(PathExists(Target("twice.txt")));
        EXPECT_EQ(State().size(), before.size() + 1);
        EXPECT_EQ(result.Restored, 2) << "theirs and the run's first twice.txt";
    }
}

TEST_F(JournalTest, RegistryKeysComeBackAsTheyWere) {
#ifndef _WIN32
    TScratchHome home;
#endif
    const AnsiString base = "Software\\VornSetupJournalTest";
    const AnsiString valued = base + "\\valued", bare = base + "\\bare\\child", absent = base + "\\absent";
    RegRemoveKey(TRegistryRoot::CurrentUser, absent);
    RegWriteDefaultValue(TRegistryRoot::CurrentUser, valued, "the user's");
    RegWriteDefaultValue(TRegistryRoot::CurrentUser, bare, "child");
    RegRemoveDefaultValue(TRegistryRoot::CurrentUser, base + "\\bare");
    auto journal = Begin();
    for (const AnsiString& key : {valued, base + "\\bare", absent}) journal->NoteKey(TRegistryRoot::CurrentUser, key);
    journal->Force();
    for (const AnsiString& key : {valued, base + "\\bare", absent}) RegWriteDefaultValue(TRegistryRoot::CurrentUser, key, "run's");
    journal->Undo();
    AnsiString value;
    EXPECT_TRUE(RegReadString(TRegistryRoot::CurrentUser, valued, "", value));
    EXPECT_EQ(value, "the user's");
    EXPECT_TRUE(RegKeyExists(TRegistryRoot::CurrentUser, base + "\\bare"));
    EXPECT_FALSE(RegReadString(TRegistryRoot::CurrentUser, base + "\\bare", "", value));
    EXPECT_TRUE(RegReadString(TRegistryRoot::CurrentUser, bare, "", value));
    EXPECT_FALSE(RegKeyExists(TRegistryRoot::CurrentUser, absent));
    for (const AnsiString& key : {bare, base + "\\bare", valued, base}) RegRemoveKey(TRegistryRoot::CurrentUser, key);
}

// A run stopped before its first step leaves at most a journal that never got its header
// whole; the next start removes it with its backup folder. A file that is no journal stays.
TEST_F(JournalTest, AJournalWithoutAWholeHeaderIsDiscardedAndNothingElse) {
    ForceDirectories(Target("$$backup$"));
    const AnsiString path = Target("$$backup$\\journal");
    for (const std::string& text : {std::string(), std::string("VORN setup"), std::string("VORN setup journal 1\r\nT\t")}) {
        ForceDirectories(Target("$$backup$"));
        WriteFileBytes(path, text);
        bool inUse = true;
        EXPECT_FALSE(TRunJournal::Open(path, inUse));
        EXPECT_FALSE(inUse);
        EXPECT_TRUE(TRunJournal::DiscardUnstarted(path)) << text;
        EXPECT_FALSE(DirectoryExists(Target("$$backup$")));
    }
    ForceDirectories(Target("$$backup$"));
    WriteFileBytes(path, "the user's own notes");
    EXPECT_FALSE(TRunJournal::DiscardUnstarted(path));
    EXPECT_EQ(ReadFileBytes(path), "the user's own notes");
}

#ifndef _WIN32
// The run's file is held by another program while the run is undone: the old file cannot
// take its place. Its backup stays, named, and the next start puts it back.
TEST_F(JournalTest, ABackupThatCannotGoBackStaysForTheNextStart) {
    WriteOldFile(Target("a.txt"), "old", kOldTime, false);
    const auto before = State();
    auto journal = Begin();
    Place(*journal, Target("a.txt"), "new");
    Faults::Set([&](TFaultOp op, const AnsiString& path) { return op == TFaultOp::Delete && path == Target("a.txt"); });
    const TRunJournal::TUndoResult result = journal->Undo();
    Faults::Clear();
    EXPECT_EQ(ReadFileBytes(Target("a.txt")), "new");
    ASSERT_EQ(result.Held.size(), 1u);
    EXPECT_EQ(result.Held[0].Target, Target("a.txt"));
    EXPECT_EQ(ReadFileBytes(result.Held[0].Copy), "old");
    EXPECT_TRUE(FileExists(Record()));

    bool inUse = false;
    auto again = TRunJournal::Open(journal->JournalPath(), inUse);
    ASSERT_TRUE(again);
    again->Undo();
    EXPECT_EQ(State(), before);
    EXPECT_FALSE(FileExists(Record()));
}

// A file on another volume (a system file) is copied into the backup folder, whole and on the
// disk under a name of its own before the original goes; a full disk on the way leaves the
// original where it was, and says so.
TEST_F(JournalTest, AcrossVolumesTheOldFileIsCopiedWholeBeforeItGoes) {
    ForceDirectories(Dir / "system");
    const AnsiString system = Dir / "system\\zubrem.exe";
    WriteOldFile(system, "old uninstaller", kOldTime, true);
    auto journal = Begin();
    journal->Prepare(system);
    const auto crossing = [&](TFaultOp op, const AnsiString& path) { return op == TFaultOp::Move && path == system; };
    Faults::SetErrors([&](TFaultOp op, const AnsiString& path) {
        return crossing(op, path) ? EXDEV : op == TFaultOp::Copy && path.ends_with(".part") ? ENOSPC : 0;
    });
    EXPECT_FALSE(journal->MoveAside(system));
    EXPECT_EQ(journal->LastFailure(), ekDiskFull);
    EXPECT_EQ(ReadFileBytes(system), "old uninstaller");
    EXPECT_EQ(FindFiles(journal->BackupFolder() + "\\*.part").size(), 0u);

    Faults::Set(crossing, EXDEV);
    ASSERT_TRUE(journal->MoveAside(system));
    Faults::Clear();
    EXPECT_FALSE(FileExists(system));
    WriteFileBytes(system, "new uninstaller");
    journal->Undo();
    EXPECT_EQ(ReadFileBytes(system), "old uninstaller");
    EXPECT_EQ(FileAge(system), kOldTime);
    EXPECT_NE(FileGetAttr(system) & faReadOnly, 0);
}
#endif
