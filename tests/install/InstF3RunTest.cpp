// The installation run end to end through the test driver, with real files: volumes, the
// progress bar, the completion signal, the error routine and its rollback, the log.
#include "tests/install/RunFixture.h"

#include "install/VolumeSet.h"
#include "platform/os/HeldFile.h"
#include "platform/os/Registry.h"
#include "platform/rtl/SysUtils.h"

#include <cstring>

namespace {

// Expected text when volume 2 cannot be read: the error message names the volume's file,
// setup.dat2, followed by the fixed closing line. Three tests that fail in the second volume share
// it.
const AnsiString kReadError2 =
    "Ошибка при чтении данных. Вероятно, испорчен файл setup.dat2.\r\nПродолжение установки невозможно.";

}  // namespace

// One volume with a folder record, nested files and Cyrillic names installs fully. The test checks
// the placed files, the log's order, both shortcuts, the bar's final values and the single
// completion box.
TEST_F(RunTest, OneVolumeInstallsWritesTheLogAndEndsWithStatusZero) {
    // The group and desktop .lnk files checked at the end, and the last two log lines, follow from
    // this call.
    AddShortcuts();
    // "docs/" with empty bytes is a folder record: it makes the folder but gets no log line. The
    // log lists only the three files and then the shortcuts.
    WriteVolume(1, {Entry("docs/", ""), Entry("docs/readme.txt", "read me"), Entry("bin/tool.exe", "MZ tool"),
                    Entry("Задачи/Урок 1.vrd", "урок")});
    std::vector<int> positions;
    // BeforeRun receives the form before the run starts. The wrapper keeps the form's own handler,
    // captured by value as shown because the slot is overwritten, and calls it first, so each
    // recorded position is the one the bar shows after the update.
    BeforeRun = [&](TInstF3& f) {
        auto shown = f.UnZipper1->OnTotalPercentDone;
        f.UnZipper1->OnTotalPercentDone = [&, shown](TUnZipper* s, int percent) {
            shown(s, percent);
            positions.push_back(f.ProgressBar1->Position());
        };
    };
    EXPECT_EQ(Run(), ExitInstalled);

    EXPECT_EQ(ReadFileBytes(Target("docs\\readme.txt")), "read me");
    EXPECT_EQ(ReadFileBytes(Target("Задачи\\Урок 1.vrd")), "урок");
    // The staging folder used during extraction is gone once the run completes.
    EXPECT_FALSE(DirectoryExists(Target("TEMP")));
    // Tree lists paths relative to the target, with folders ending in a backslash. LIB and UNINST
    // appear though no entry names them, and UNINST holds the run's log.
    EXPECT_EQ(Tree(PackageDescription.InstallDir),
              (std::vector<AnsiString>{"LIB\\", "UNINST\\", "UNINST\\vornforzat1_0.log", "bin\\", "bin\\tool.exe", "docs\\",
                                       "docs\\readme.txt", "Задачи\\", "Задачи\\Урок 1.vrd"}));
    const AnsiString group = PackageDescription.ProgramsDir + "\\VORN for Zat\\Readme.lnk";
    const AnsiString desktop = PackageDescription.DesktopDir + "\\Tool.lnk";
    EXPECT_TRUE(FileExists(group));
    EXPECT_TRUE(FileExists(desktop));
    // The log is FirstLogLine, then one CRLF-ended line per installed file in entry order, then
    // the group shortcut and the desktop shortcut.
    EXPECT_EQ(ReadFileBytes(LogPath()), FirstLogLine() + "\r\n" + Target("docs\\readme.txt") + "\r\n" +
                                            Target("bin\\tool.exe") + "\r\n" + Target("Задачи\\Урок 1.vrd") + "\r\n" +
                                            group + "\r\n" + desktop + "\r\n");
    ASSERT_FALSE(positions.empty());
    // The last extraction percentage leaves the bar at 100, the single volume's whole share.
    EXPECT_EQ(positions.back(), 100);
    // The maximum is 100 for the volume plus 15 steps past it. The final position of 115 shows the
    // finishing work advances the bar beyond the volume's share.
    EXPECT_EQ(InstF3->ProgressBar1->Max(), 100 + 3 * 5);
    EXPECT_EQ(InstF3->ProgressBar1->Position(), 115) << "every record handled, the missing target too";
    // Completion hides the run window.
    EXPECT_FALSE(InstF3->Visible());
    // Exactly one box is shown, the completion message, with the information caption checked next.
    EXPECT_EQ(BoxTexts(), (std::vector<AnsiString>{
                              "Установка задачника VORN for Zat успешно завершена.\r\nЯрлыки задачника VORN for Zat "
                              "помещены в группу \"VORN for Zat\" раздела \"Программы\" меню \"Пуск\"."}));
    EXPECT_EQ(Driver->Boxes[0].Caption, "Информация");
    EXPECT_EQ(InstF3->Label1->Caption(), "Установка VORN for Zat");
}

// Two volumes each map their percentages into their own hundred of a 200-step bar. Volume 1 holds
// 4000 bytes and volume 2 only 2000, yet each gets 100 steps.
TEST_F(RunTest, TwoVolumesRunTheBarFromZeroToTwoHundred) {
    PackageDescription.VolumeCount = 2;
    WriteVolume(1, {Entry("a.txt", std::string(3000, 'a')), Entry("b.txt", std::string(1000, 'b'))});
    WriteVolume(2, {Entry("c.txt", std::string(2000, 'c'))});
    std::vector<std::pair<int, int>> positions;  // volume, position
    BeforeRun = [&](TInstF3& f) {
        auto shown = f.UnZipper1->OnTotalPercentDone;
        f.UnZipper1->OnTotalPercentDone = [&, shown](TUnZipper* s, int percent) {
            shown(s, percent);
            // CurrentVolume is read at each event, so each position is paired with the volume
            // being read at that moment.
            positions.emplace_back(PackageDescription.CurrentVolume, f.ProgressBar1->Position());
        };
    };
    EXPECT_EQ(Run(), ExitInstalled);
    EXPECT_EQ(ReadFileBytes(Target("c.txt")), std::string(2000, 'c'));
    EXPECT_EQ(InstF3->ProgressBar1->Max(), 200);
    ASSERT_FALSE(positions.empty());
    // For example, an event during volume 2 must show a position from 100 to 200, never one inside
    // volume 1's range.
    for (const auto& [volume, position] : positions) {
        EXPECT_GE(position, (volume - 1) * 100);
        EXPECT_LE(position, volume * 100);
    }
    // The last event comes from volume 2 with the bar full at 200.
    EXPECT_EQ(positions.back(), std::make_pair(2, 200));
    // After the run, the unzipper still names the last volume it opened: setup.dat2 in StartDir.
    EXPECT_EQ(InstF3->UnZipper1->ZipName(), PackageDescription.StartDir + "\\setup.dat2");
}

// Only volume 1 exists, so opening volume 2 fails after both of volume 1's files are placed. The
// rollback removes them and bin, keeping only the empty UNINST folder.
TEST_F(RunTest, AMissingSecondVolumeUndoesTheFirstAndKeepsAnEmptyUninst) {
    PackageDescription.VolumeCount = 2;
    WriteVolume(1, {Entry("bin/a.txt", "a"), Entry("b.txt", "b")});
    int placedBeforeTheError = 0;
    BeforeRun = [&](TInstF3& f) {
        auto placed = f.UnZipper1->OnEndUnZip;
        // Chained after the form's handler, so the check sees the file that handler has just
        // placed. Index 0 is bin/a.txt and index 1 is b.txt.
        f.UnZipper1->OnEndUnZip = [&, placed](TUnZipper* s, int index, const AnsiString& name) {
            placed(s, index, name);
            placedBeforeTheError += FileExists(Target(index == 0 ? "bin\\a.txt" : "b.txt"));
        };
    };
    EXPECT_EQ(Run(), ExitRolledBack);
    // A count of 2 proves both files reached the target before the error. The empty tree below is
    // therefore the rollback's work, not a run that placed nothing.
    EXPECT_EQ(placedBeforeTheError, 2);
    EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{kReadError2});
    // The box carries the error caption, unlike the completion box.
    EXPECT_EQ(Driver->Boxes[0].Caption, "Ошибка");
    EXPECT_EQ(Tree(PackageDescription.InstallDir), std::vector<AnsiString>{"UNINST\\"});
}

// zipvol marks every volume of one pack; a volume of another pack (a copy of volume 1 given as
// the last one, one of an older build, one that Info-ZIP made) is refused before anything is
// touched. Volumes without any mark are a package made by other tools and install as ever.
TEST_F(RunTest, AVolumeOfAnotherSetIsRefusedBeforeAnythingIsTouched) {
    // Each volume's mark is made from a set id, the volume's number and the set's volume count.
    // WriteVolume receives the mark as the volume's comment.
    PackageDescription.VolumeCount = 3;
    const auto mark = [](uint64_t id, int n, int count) { return ComposeSetMark({id, n, count}); };
    // Two distinct ids stand for this set and another build; only their being different matters.
    const uint64_t set = 0x5F1C09A2B3D4E6F7, older = 0x0123456789ABCDEF;
    struct Case {
        const char* what;
        std::string comments[3];
        AnsiString refusal;  // empty: installed
    } const cases[] = {
        {"one set", {mark(set, 1, 3), mark(set, 2, 3), mark(set, 3, 3)}, ""},
        {"no marks (Info-ZIP)", {"", "made by zip", ""}, ""},
        {"volume 1 copied as the last", {mark(set, 1, 3), mark(set, 2, 3), mark(set, 1, 3)},
         "Файл setup.dat3 является копией файла setup.dat."},
        {"a volume of an older build", {mark(set, 1, 3), mark(older, 2, 3), mark(set, 3, 3)},
         "Файл setup.dat2 взят из другого комплекта файлов данных."},
        {"a volume without a mark among marked ones", {mark(set, 1, 3), mark(set, 2, 3), ""},
         "Файл setup.dat3 взят из другого комплекта файлов данных."},
        {"a set of another count", {mark(set, 1, 2), mark(set, 2, 2), mark(set, 2, 2)},
         "Файл setup.dat взят из другого комплекта файлов данных."},
    };
    // Each case rewrites all three volumes and runs from scratch. The forms and recorded boxes are
    // cleared at the end so the next case starts with neither.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteVolume(1, {Entry("a.txt", "a")}, c.comments[0]);
        WriteVolume(2, {Entry("b.txt", "b")}, c.comments[1]);
        WriteVolume(3, {Entry("c.txt", "c")}, c.comments[2]);
        // A refused case must leave exactly this tree. After the installing cases, the target is
        // rebuilt empty, so later snapshots are of an empty folder.
        const std::vector<AnsiString> before = Tree(PackageDescription.InstallDir);
        if (c.refusal.empty()) {
            EXPECT_EQ(Run(), ExitInstalled);
            EXPECT_EQ(ReadFileBytes(Target("c.txt")), "c");
            // The first cases install, so the installation is removed to give later cases the same
            // empty target folder.
            RemoveTree(PackageDescription.InstallDir);
            ForceDirectories(PackageDescription.InstallDir);
        } else {
            EXPECT_EQ(Run(), ExitRolledBack);
            // Each refusal is one box: the case's text plus the same closing line as kReadError2.
            // In the last case, volume 1 already fails because its count of 2 disagrees with
            // VolumeCount 3, so setup.dat itself is named.
            EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{c.refusal + "\r\nПродолжение установки невозможно."});
            EXPECT_EQ(Tree(PackageDescription.InstallDir), before);
        }
        Application->DestroyForms();
        Driver->Boxes.clear();
    }
}

// A bad CRC on the last entry of the only volume undoes a.txt, b.txt and the sub folder placed
// before it.
TEST_F(RunTest, TheLastEntryFailingItsCheckUndoesEverything) {
    ZipFixture::TFixtureEntry bad = Entry("z.txt", "zzz");
    // This stored CRC does not match the bytes "zzz", so the entry fails its check.
    bad.Crc = 0x12345678;
    WriteVolume(1, {Entry("a.txt", "a"), Entry("sub/b.txt", "b"), bad});
    EXPECT_EQ(Run(), ExitRolledBack);
    // The first volume's file is setup.dat, without a digit.
    EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{"Ошибка при чтении данных. Вероятно, испорчен файл setup.dat.\r\n"
                                                  "Продолжение установки невозможно."});
    EXPECT_EQ(Tree(PackageDescription.InstallDir), std::vector<AnsiString>{"UNINST\\"});
}

// An upgrade over an earlier installation fails in volume 2. Every old file must come back with
// its bytes, time and read-only bit, and everything the run added must go.
TEST_F(RunTest, AnUpgradeMeetingADamagedVolumeBringsBackEveryOldFile) {
    TPackageDescription& p = PackageDescription;
    p.VolumeCount = 2;
    // settings.ini is a keep-file, and volume 1 carries a package copy of it. The user's "mine"
    // must still be there after the rollback.
    p.KeepFiles.Add("settings.ini");
    // The extra log line names user.cfg through the %InstallDir% macro, and the user's file must
    // survive untouched.
    p.UninstallExtraLines.Add("%InstallDir%\\user.cfg");
    AddShortcuts();
    // The earlier installation: files with their times, a read-only one, a keep-file, the
    // user's own file named by the log's extra line, and the old log.
    const int32_t oldTime = ZipFixture::DosTime(2010, 1, 2, 3, 4, 6);
    struct Old {
        const char* path;
        std::string bytes;
        bool readOnly;
    } const old[] = {{"docs\\readme.txt", "old readme", false},
                     {"bin\\tool.exe", "old tool", true},
                     {"settings.ini", "mine", false},
                     {"user.cfg", "user's", false},
                     {"UNINST\\vornforzat1_0.log", "old|log|\r\n", false}};
    for (const Old& o : old) {
        ForceDirectories(ExtractFileDir(Target(o.path)));
        WriteFileBytes(Target(o.path), o.bytes);
        // Every old file gets the same old time, so a restored copy with a fresh time would fail
        // the check at the end.
        ASSERT_TRUE(FileSetDate(Target(o.path), oldTime));
        if (o.readOnly) {
            // The read-only bit on tool.exe makes the run replace a protected file and the
            // rollback restore the bit.
            ASSERT_TRUE(FileSetAttr(Target(o.path), FileGetAttr(Target(o.path)) | faReadOnly));
        }
    }
    ForceDirectories(p.ProgramsDir + p.GroupSubdir);
    // An old group shortcut that must still hold "old link" after the rollback.
    WriteFileBytes(p.ProgramsDir + p.GroupSubdir + "\\Readme.lnk", "old link");
    WriteVolume(1, {Entry("docs/readme.txt", "new readme"), Entry("bin/tool.exe", "new tool"),
                    Entry("settings.ini", "package default"), Entry("new/fresh.txt", "fresh")});
    ZipFixture::TFixtureEntry bad = Entry("last.txt", "last");
    // A CRC of 1 fails the last entry of volume 2 after docs/more.txt has been placed.
    bad.Crc = 1;
    WriteVolume(2, {Entry("docs/more.txt", "more"), bad});

    EXPECT_EQ(Run(), ExitRolledBack);
    EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{kReadError2});
    for (const Old& o : old) {
        EXPECT_EQ(ReadFileBytes(Target(o.path)), o.bytes) << o.path;
        // Times as well as bytes must be restored.
        EXPECT_EQ(FileAge(Target(o.path)), oldTime) << o.path;
        EXPECT_EQ((FileGetAttr(Target(o.path)) & faReadOnly) != 0, o.readOnly) << o.path;
    }
    // new/fresh.txt, docs/more.txt, the new folder and LIB are gone. Only the earlier
    // installation's paths remain.
    EXPECT_EQ(Tree(p.InstallDir),
              (std::vector<AnsiString>{"UNINST\\", "UNINST\\vornforzat1_0.log", "bin\\", "bin\\tool.exe", "docs\\",
                                       "docs\\readme.txt", "settings.ini", "user.cfg"}));
    EXPECT_EQ(ReadFileBytes(p.ProgramsDir + p.GroupSubdir + "\\Readme.lnk"), "old link");
}

// Package folders that existed before a failed run stay, even when the run used them. Folders the
// run made itself go.
TEST_F(RunTest, AFailedRunKeepsThePackagesFoldersThatWereThereBefore) {
    TPackageDescription& p = PackageDescription;
    p.VolumeCount = 2;
    // An earlier installation left LIB empty, and the package's shared folder outside the
    // target folder as well; NEW is the run's own.
    p.CreateDirs.Add(Dir / "shared");
    p.CreateDirs.Add("%InstallDir%\\NEW");
    // LIB exists empty before the run, and volume 1 places LIB/a.txt into it.
    ForceDirectories(Target("LIB"));
    ForceDirectories(Dir / "shared");
    WriteVolume(1, {Entry("LIB/a.txt", "a"), Entry("b.txt", "b")});
    EXPECT_EQ(Run(), ExitRolledBack);
    // LIB is kept, emptied of a.txt again, and NEW is absent.
    EXPECT_EQ(Tree(p.InstallDir), (std::vector<AnsiString>{"LIB\\", "UNINST\\"}));
    EXPECT_TRUE(DirectoryExists(Dir / "shared"));
}

// The run fails while another program holds a file that the run has put in place of an
// old one: the old file cannot come back, and the user learns where its copy is.
TEST_F(RunTest, AnOldFileThatCannotBeRestoredIsNamedWithItsCopy) {
    TPackageDescription& p = PackageDescription;
    p.VolumeCount = 2;
    WriteFileBytes(Target("a.dll"), "old");
    WriteVolume(1, {Entry("a.dll", "new")});
    // This is the backup folder the run is expected to choose, computed before the run while the
    // name is still free. The old a.dll is copied into it as file 1.
    const AnsiString backup = FreePathName(p.InstallDir + "\\$$backup$");
    std::unique_ptr<THeldFile> held;
    BeforeRun = [&](TInstF3& f) {
        auto placed = f.UnZipper1->OnEndUnZip;
        f.UnZipper1->OnEndUnZip = [&, placed](TUnZipper* s, int index, const AnsiString& name) {
            placed(s, index, name);
            // Once the new a.dll is in place, it is kept open. The rollback then cannot put the
            // old one back.
            held = std::make_unique<THeldFile>(Target("a.dll"));
        };
    };
    EXPECT_EQ(Run(), ExitRolledBack);
    ASSERT_TRUE(held);
    // Released only after the run, so the bytes can be read below.
    held->Release();
    // Two boxes: the read error, then the list of files that could not be restored, each with its
    // copy.
    ASSERT_EQ(Driver->Boxes.size(), 2u);
    EXPECT_EQ(Driver->Boxes[0].Text, kReadError2);
    EXPECT_EQ(Driver->Boxes[1].Text, "Не удалось вернуть на место прежние версии следующих файлов: \r\n\"" +
                                         Target("a.dll") + "\" (копия: \"" + backup + "\\1\").");
    // The new version stays where it is, and the old bytes survive only in the backup copy.
    EXPECT_EQ(ReadFileBytes(Target("a.dll")), "new");
    EXPECT_EQ(ReadFileBytes(backup + "\\1"), "old");
}

// While the first entry is about to be extracted, the test tries the close box, Escape and
// CloseQuery. The window refuses, and the run still completes.
TEST_F(RunTest, TheRunWindowRefusesToClose) {
    WriteVolume(1, {Entry("a.txt", "a")});
    bool mayClose = true;
    BeforeRun = [&](TInstF3& f) {
        // This replaces the form's start handler without calling it. The file is still installed,
        // as checked at the end.
        f.UnZipper1->OnStartUnZip = [&](TUnZipper*, int, const AnsiString&, bool&) {
            TTestDriver::CloseBox(f);
            TTestDriver::PressKey(f, vkEscape);
            mayClose = f.CloseQuery();
        };
    };
    EXPECT_EQ(Run(), ExitInstalled);
    EXPECT_FALSE(mayClose);
    EXPECT_EQ(ReadFileBytes(Target("a.txt")), "a");
}

// The target folder's own TEMP (a file or a folder of the user's) is left as it was: the run
// stages beside it, and its journal's backup folder likewise.
TEST_F(RunTest, ATempOrBackupFolderThatWasThereIsLeftAsItWas) {
    WriteVolume(1, {Entry("a.txt", "a"), Entry("sub/b.txt", "b")});
    // TEMP is taken by a file and TEMP2 by the user's folder. The staging folder therefore gets
    // the first free name, TEMP3.
    WriteFileBytes(Target("TEMP"), "a file of the user's where the staging folder would go");
    ForceDirectories(Target("TEMP2\\deep"));
    WriteFileBytes(Target("TEMP2\\deep\\notes.txt"), "the user's notes");
    // The user's own $$backup$ folder with file 1 must be left alone. The journal's backup goes
    // elsewhere.
    ForceDirectories(Target("$$backup$"));
    WriteFileBytes(Target("$$backup$\\1"), "the user's backup");
    AnsiString staging;
    BeforeRun = [&](TInstF3& f) {
        auto placed = f.UnZipper1->OnEndUnZip;
        f.UnZipper1->OnEndUnZip = [&, placed](TUnZipper* s, int index, const AnsiString& name) {
            // The staging folder is read while extraction is in progress, before the form's
            // handler runs.
            staging = f.StagingFolder();
            placed(s, index, name);
        };
    };
    EXPECT_EQ(Run(), ExitInstalled);
    EXPECT_EQ(staging, Target("TEMP3"));
    // Neither TEMP3 nor a second backup folder remains. The user's TEMP, TEMP2 and $$backup$ are
    // unchanged.
    EXPECT_EQ(Tree(PackageDescription.InstallDir),
              (std::vector<AnsiString>{"$$backup$\\", "$$backup$\\1", "LIB\\", "TEMP", "TEMP2\\", "TEMP2\\deep\\",
                                       "TEMP2\\deep\\notes.txt", "UNINST\\", "UNINST\\vornforzat1_0.log", "a.txt", "sub\\",
                                       "sub\\b.txt"}));
    EXPECT_EQ(ReadFileBytes(Target("TEMP")), "a file of the user's where the staging folder would go");
    EXPECT_EQ(ReadFileBytes(Target("TEMP2\\deep\\notes.txt")), "the user's notes");
    EXPECT_EQ(ReadFileBytes(Target("$$backup$\\1")), "the user's backup");
}

#ifndef _WIN32
// The Faults hook fails the creation of the staging folder. Nothing exists at TEMP here, so that
// name is the one tried.
TEST_F(RunTest, AFailureToCreateTheStagingFolderEndsInTheErrorRoutine) {
    WriteVolume(1, {Entry("a.txt", "a")});
    // The predicate fails only a CreateDir of exactly Target("TEMP").
    Faults::Set([&](TFaultOp op, const AnsiString& path) { return op == TFaultOp::CreateDir && path == Target("TEMP"); });
    EXPECT_EQ(Run(), ExitRolledBack);
    // Cleared before the checks, so reading the tree is not affected.
    Faults::Clear();
    ASSERT_EQ(Driver->Boxes.size(), 1u);
    // The create-folder error names the folder in quotes and adds the usual closing line; after
    // it, only UNINST remains.
    EXPECT_EQ(Driver->Boxes[0].Text, "Невозможно создать каталог \"" + Target("TEMP") +
                                         "\".\r\nПродолжение установки невозможно.");
    EXPECT_EQ(Tree(PackageDescription.InstallDir), std::vector<AnsiString>{"UNINST\\"});
}
#endif

// Macro names match without regard to case: %STARTDIR%, %InstallDir% and %INSTALLDIR% all expand.
// Params replace FinishParams after trimming.
TEST_F(RunTest, MacrosAreExpandedAtTheStartAndParamsReplaceTheFollowUpParameters) {
    TPackageDescription& p = PackageDescription;
    p.FinishParams = "%InstallDir%\\own.txt";
    // The surrounding spaces are dropped, so this becomes StartDir\x.txt.
    Settings.Params = "  %STARTDIR%\\x.txt  ";
    p.Associations.Add({"vrn", "%InstallDir%\\bin", "xr.exe", "VORN", 0});
    WriteVolume(1, {Entry("a.txt", "a")});
    Run();
    EXPECT_EQ(p.FinishParams, p.StartDir + "\\x.txt");
    // The follow-up work folder comes out as InstallDir after expansion.
    EXPECT_EQ(p.FinishWorkDir, p.InstallDir);
    // The first folder to create comes out as InstallDir\LIB once its macro is expanded.
    EXPECT_EQ(p.CreateDirs[0], p.InstallDir + "\\LIB");
    EXPECT_EQ(p.Associations[0].ProgramDir, p.InstallDir + "\\bin");
}

// Params made only of spaces count as blank. The package's own FinishParams is kept and expanded.
TEST_F(RunTest, BlankParamsKeepThePackagesOwnFollowUpParameters) {
    PackageDescription.FinishParams = "%INSTALLDIR%\\own.txt";
    Settings.Params = "   ";
    WriteVolume(1, {Entry("a.txt", "a")});
    Run();
    EXPECT_EQ(PackageDescription.FinishParams, PackageDescription.InstallDir + "\\own.txt");
}

// A damaged middle entry, with a.txt before it and z.txt after, undoes the whole run. Leaving the
// run in place with that one file left out is not accepted.
TEST_F(RunTest, ADamagedEntryAnywhereUndoesTheRunRatherThanLeavingItsFileOut) {
    struct Case {
        const char* name;
        std::function<ZipFixture::TFixtureEntry()> entry;
    } const cases[] = {
        {"encrypted, bad CRC", [] {
             ZipFixture::TFixtureEntry e = Entry("mid.txt", "mid");
             e.Crc = 7;
             return e;
         }},
        {"not encrypted, bad CRC", [] {
             ZipFixture::TFixtureEntry e = Entry("mid.txt", "mid");
             // Without the password the entry is stored unencrypted, so the CRC check alone must
             // catch it.
             e.Password.reset();
             e.Crc = 7;
             return e;
         }},
        {"a name climbing out", [] { return Entry("../../evil.txt", "evil"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteVolume(1, {Entry("a.txt", "a"), c.entry(), Entry("z.txt", "z")});
        EXPECT_EQ(Run(), ExitRolledBack);
        EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{"Ошибка при чтении данных. Вероятно, испорчен файл setup.dat.\r\n"
                                                      "Продолжение установки невозможно."});
        EXPECT_EQ(Tree(PackageDescription.InstallDir), std::vector<AnsiString>{"UNINST\\"});
        // The climbing name resolves outside the target, and nothing may land there.
        EXPECT_FALSE(FileExists(Dir / "evil.txt"));
        Application->DestroyForms();
        Driver->Boxes.clear();
    }
}

namespace {

// Every file under a folder with its bytes, time and read-only bit, and every folder.
std::vector<std::string> Contents(const AnsiString& folder, const AnsiString& prefix = AnsiString()) {
    std::vector<std::string> out;
    for (const TSearchRec& e : FindFiles(folder + "\\*")) {
        const AnsiString path = folder + "\\" + e.Name;
        if (e.Attr & faDirectory) {
            out.push_back(prefix + e.Name + "\\");
            // The extended prefix gives nested entries their full relative path.
            for (const std::string& sub : Contents(path, prefix + e.Name + "\\")) out.push_back(sub);
        } else {
            out.push_back(prefix + e.Name + " " + ReadFileBytes(path) + " " + std::to_string(FileLastWriteTime(path)) +
                          ((e.Attr & faReadOnly) ? " ro" : ""));
        }
    }
    // Sorting makes comparisons independent of the order FindFiles returns.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// The association keys as they were before the run come back when it is undone: a key that
// had another value gets it back, the keys the run made go.
TEST_F(RunTest, AnUndoneRunPutsTheAssociationKeysBack) {
    TPackageDescription& p = PackageDescription;
    // The extension depends on the test folder's path, e.g. "vrz" plus up to five digits. Runs in
    // different folders then do not share registry keys.
    const AnsiString ext = "vrz" + IntToStr(static_cast<int64_t>(std::hash<std::string>()(Dir.Path()) % 100000));
    p.Associations.Add({ext, "%InstallDir%\\bin", "tool.exe", "Задание VORN", 2});
    // The user's own default value for the extension, which must come back after the rollback.
    RegWriteDefaultValue(TRegistryRoot::ClassesRoot, "." + ext, "the user's own");
    ZipFixture::TFixtureEntry bad = Entry("z.txt", "z");
    bad.Crc = 1;
    WriteVolume(1, {Entry("bin/tool.exe", "MZ")});
    p.VolumeCount = 2;
    WriteVolume(2, {bad});
    // The keys are written only in the finishing steps: make the run fail after them, while
    // the log is written.
#ifndef _WIN32
    const std::string registryBefore = ReadFileBytes(Home / ".config\\vornsetup\\registry.reg");
    WriteVolume(2, {Entry("z.txt", "z")});
    // Writes ending in ".log.new" fail, so the run fails after the keys are written.
    Faults::Set([](TFaultOp op, const AnsiString& path) { return op == TFaultOp::Write && path.ends_with(".log.new"); });
#else
    BeforeRun = [&](TInstF3& f) {
        auto placed = f.UnZipper1->OnEndUnZip;
        f.UnZipper1->OnEndUnZip = [&, placed](TUnZipper* s, int index, const AnsiString& name) {
            // A folder where the log goes: writing it fails after the keys are set.
            ForceDirectories(LogPath());
            placed(s, index, name);
        };
    };
    WriteVolume(2, {Entry("z.txt", "z")});
#endif
    EXPECT_EQ(Run(), ExitRolledBack);
    AnsiString value;
    // The default value of ".ext" is back to the user's.
    EXPECT_TRUE(RegReadString(TRegistryRoot::ClassesRoot, "." + ext, "", value));
    EXPECT_EQ(value, "the user's own");
    // The keys the run made are gone: the program key, its icon key and its open command.
    for (const AnsiString& key : {ext, ext + "\\DefaultIcon", ext + "\\Shell\\Open\\command"})
        EXPECT_FALSE(RegKeyExists(TRegistryRoot::ClassesRoot, key)) << key;
#ifndef _WIN32
    Faults::Clear();
    // The registry file is byte-identical to its state before the run.
    EXPECT_EQ(ReadFileBytes(Home / ".config\\vornsetup\\registry.reg"), registryBefore);
#else
    // Cleanup removes the folder put in place of the log and the user's key written before the
    // run.
    RemoveDir(LogPath());
    RegRemoveKey(TRegistryRoot::ClassesRoot, "." + ext);
#endif
}

#ifndef _WIN32
// A disk that fills up at any step of an upgrade ends the run as a failure that undoes
// everything; it is never taken for a file in use (no question to retry) and never leaves a
// mix of old and new files.
TEST_F(RunTest, AFullDiskAtAnyStepUndoesTheWholeUpgrade) {
    // A full disk at each step of an upgrade is tried in turn. After each, the whole state of four
    // roots must match the state before.
    TPackageDescription& p = PackageDescription;
    p.VolumeCount = 1;
    AddShortcuts();
    const int32_t oldTime = ZipFixture::DosTime(2010, 1, 2, 3, 4, 6);
    for (const char* old : {"docs\\readme.txt", "bin\\tool.exe", "UNINST\\vornforzat1_0.log"}) {
        ForceDirectories(ExtractFileDir(Target(old)));
        WriteFileBytes(Target(old), std::string("old ") + old);
        ASSERT_TRUE(FileSetDate(Target(old), oldTime));
    }
    // An old uninstaller in SystemDir, which volume 1's SYSTEM entry replaces.
    WriteFileBytes(p.SystemDir + "\\zubrem.dll", "old uninstaller");
    ASSERT_TRUE(FileSetDate(p.SystemDir + "\\zubrem.dll", oldTime));
    // Joins Contents of each root, prefixed with the root. One comparison then covers files, times
    // and read-only bits everywhere the run writes.
    const auto state = [&] {
        std::vector<std::string> all;
        for (const AnsiString& root : {p.InstallDir, p.SystemDir, p.ProgramsDir, p.DesktopDir})
            for (const std::string& s : Contents(root)) all.push_back(std::string(root) + " " + s);
        return all;
    };
    const std::vector<std::string> before = state();
    struct Case {
        const char* where;
        std::function<int(TFaultOp, const AnsiString&)> fault;
    } const cases[] = {
        {"extracting the second file",
         [&](TFaultOp op, const AnsiString& path) {
             // The function returns an errno value for a faulted operation and 0 to let it
             // proceed.
             return op == TFaultOp::Write && path.ends_with("tool.exe") ? ENOSPC : 0;
         }},
        {"moving the system file aside to the other volume",
         [&](TFaultOp op, const AnsiString& path) {
             // Answering the move with EXDEV leads to a copy through a ".part" file, and that copy
             // fails with ENOSPC.
             return op == TFaultOp::Move && path == p.SystemDir + "\\zubrem.dll" ? EXDEV
                    : op == TFaultOp::Copy && path.ends_with(".part")         ? ENOSPC
                                                                              : 0;
         }},
        {"making a new folder",
         [&](TFaultOp op, const AnsiString& path) { return op == TFaultOp::CreateDir && path == Target("new") ? ENOSPC : 0; }},
        {"writing a shortcut",
         [&](TFaultOp op, const AnsiString& path) { return op == TFaultOp::Write && path.ends_with(".lnk") ? ENOSPC : 0; }},
        {"writing the journal",
         [&](TFaultOp op, const AnsiString& path) {
             // The static counter lets the first three journal writes through and fails every one
             // after.
             static int writes = 0;
             return op == TFaultOp::Write && path.ends_with("journal") && ++writes > 3 ? ENOSPC : 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        WriteVolume(1, {Entry("docs/readme.txt", "new readme"), Entry("bin/tool.exe", "new tool"),
                        Entry("SYSTEM/zubrem.dll", "new uninstaller"), Entry("new/fresh.txt", "fresh")});
        Faults::SetErrors(c.fault);
        EXPECT_EQ(Run(), ExitRolledBack);
        Faults::Clear();
        // Exactly one box: the failure is reported once and never as a retry question.
        ASSERT_EQ(Driver->Boxes.size(), 1u) << "no question to retry";
        EXPECT_TRUE(Driver->Boxes[0].Text.starts_with("Ошибка при записи файлов установки (")) << Driver->Boxes[0].Text;
        // The message includes the C library's text for ENOSPC.
        EXPECT_NE(Driver->Boxes[0].Text.find(std::strerror(ENOSPC)), AnsiString::npos) << Driver->Boxes[0].Text;
        // Every root matches its state before the run, down to times and read-only bits.
        EXPECT_EQ(state(), before);
        Application->DestroyForms();
        Driver->Boxes.clear();
    }
}
#endif
