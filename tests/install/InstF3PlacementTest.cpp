// File placement through the run: excluded folders, system entries, keep-files, read-only
// targets and targets held open by another program with the retry message, new folders, the
// setup program's copy, names that would leave the target folder.
#include "tests/install/RunFixture.h"

#include "platform/os/HeldFile.h"
#include "platform/rtl/SysUtils.h"
#include "tests/common/TestLinks.h"


TEST_F(RunTest, ExcludedTopLevelFoldersAtAnyDepthButNotASecondLevelOfTheSameName) {
    ExcludedNames->Add("ПРИМЕРЫ");
    ExcludedNames->Add("SAMPLES");
    WriteVolume(1, {Entry("Примеры/a.txt", "x"), Entry("samples/deep/er/b.txt", "x"), Entry("docs/samples/c.txt", "c"),
                    Entry("docs/Примеры/d.txt", "d"), Entry("e.txt", "e")});
    EXPECT_EQ(Run(), ExitInstalled);
    EXPECT_EQ(Tree(PackageDescription.InstallDir),
              (std::vector<AnsiString>{"LIB\\", "UNINST\\", "UNINST\\vornforzat1_0.log", "docs\\", "docs\\samples\\",
                                       "docs\\samples\\c.txt", "docs\\Примеры\\", "docs\\Примеры\\d.txt", "e.txt"}));
}

TEST_F(RunTest, SystemEntriesReplaceOnlyAnOlderFileAndAreNeverLogged) {
    const TPackageDescription& p = PackageDescription;
    const uint32_t entryTime = ZipFixture::DosTime(2012, 3, 5, 10, 20, 30);
    struct Case {
        const char* name;
        uint32_t installed;  // 0: none
        bool replaced;
    } const cases[] = {
        {"none.dll", 0, true},
        {"older.dll", ZipFixture::DosTime(2012, 3, 5, 10, 20, 28), true},
        {"equal.dll", entryTime, false},
        {"newer.dll", ZipFixture::DosTime(2012, 3, 5, 10, 20, 32), false},
    };
    std::vector<ZipFixture::TFixtureEntry> entries;
    for (const Case& c : cases) {
        if (c.installed) {
            WriteFileBytes(p.SystemDir + "\\" + c.name, "installed");
            ASSERT_TRUE(FileSetDate(p.SystemDir + "\\" + c.name, static_cast<int32_t>(c.installed)));
        }
        entries.push_back(Entry(std::string("SYSTEM/") + c.name, "package"));
    }
    entries.push_back(Entry("System/sub/lower.dll", "package"));
    entries.push_back(Entry("a.txt", "a"));
    WriteVolume(1, entries);
    EXPECT_EQ(Run(), ExitInstalled);
    for (const Case& c : cases)
        EXPECT_EQ(ReadFileBytes(p.SystemDir + "\\" + c.name), c.replaced ? "package" : "installed") << c.name;
    EXPECT_EQ(ReadFileBytes(p.SystemDir + "\\sub\\lower.dll"), "package");
    EXPECT_EQ(ReadFileBytes(LogPath()), FirstLogLine() + "\r\n" + Target("a.txt") + "\r\n");
}

TEST_F(RunTest, KeepFilesAndAReadOnlyTargetReplacedWithoutAQuestion) {
    PackageDescription.KeepFiles.Add("CONF\\Настройки.INI");
    PackageDescription.KeepFiles.Add("new.ini");
    ForceDirectories(Target("conf"));
    WriteFileBytes(Target("conf\\настройки.ini"), "the user's");
    WriteFileBytes(Target("locked.dll"), "old");
    ASSERT_TRUE(FileSetAttr(Target("locked.dll"), FileGetAttr(Target("locked.dll")) | faReadOnly));
    WriteVolume(1, {Entry("conf/настройки.ini", "package"), Entry("new.ini", "default"), Entry("locked.dll", "new")});
    Settings.FinalMessage = false;
    EXPECT_EQ(Run(), ExitInstalled);
    EXPECT_TRUE(Driver->Boxes.empty());
    EXPECT_EQ(ReadFileBytes(Target("conf\\настройки.ini")), "the user's");
    EXPECT_EQ(ReadFileBytes(Target("new.ini")), "default");
    EXPECT_EQ(ReadFileBytes(Target("locked.dll")), "new");
    EXPECT_EQ(ReadFileBytes(LogPath()), FirstLogLine() + "\r\n" + Target("conf\\настройки.ini") + "\r\n" +
                                            Target("new.ini") + "\r\n" + Target("locked.dll") + "\r\n");
}

TEST_F(RunTest, NewFoldersAreRecordedOnceUpperCasedAndOnlyTheDeepestOne) {
    WriteVolume(1, {Entry("new/a.txt", "a"), Entry("new/b.txt", "b"), Entry("A/B/c.txt", "c"), Entry("lib/d.txt", "d")});
    EXPECT_EQ(Run(), ExitInstalled);
    const TPackageDescription& p = PackageDescription;
    ASSERT_EQ(p.CreateDirs.Count, 3);
    EXPECT_EQ(p.CreateDirs[0], p.InstallDir + "\\LIB");
    EXPECT_EQ(p.CreateDirs[1], UpperCase(p.InstallDir + "\\new"));
    EXPECT_EQ(p.CreateDirs[2], UpperCase(p.InstallDir + "\\A\\B"));
}

TEST_F(RunTest, TheSetupProgramsCopyIsPlacedLast) {
    const AnsiString module = PackageDescription.StartDir + "\\setup.exe";
    WriteFileBytes(module, "MZ setup");
    ASSERT_TRUE(FileSetAttr(module, FileGetAttr(module) | faReadOnly));
    StartupServices().ModuleFileName = [module] { return module; };
    PackageDescription.SelfCopyName = "setup.exe";
    WriteVolume(1, {Entry("a.txt", "a")});
    EXPECT_EQ(Run(), ExitInstalled);
    EXPECT_EQ(ReadFileBytes(Target("setup.exe")), "MZ setup");
    EXPECT_EQ(FileGetAttr(Target("setup.exe")) & faReadOnly, 0);
    EXPECT_EQ(ReadFileBytes(LogPath()), FirstLogLine() + "\r\n" + Target("a.txt") + "\r\n" + Target("setup.exe") + "\r\n");
}

TEST_F(RunTest, ANameThatWouldLeaveTheTargetFolderIsNeverWritten) {
    PackageDescription.SelfCopyName = "..\\outside.exe";
    WriteVolume(1, {Entry("a.txt", "a")});
    EXPECT_EQ(Run(), ExitInstalledWithProblems);
    EXPECT_FALSE(FileExists(Dir / "outside.exe"));
    EXPECT_FALSE(FileExists(Dir / "XR4\\TEMP\\..\\outside.exe"));
    ASSERT_EQ(Driver->Boxes.size(), 1u);
    EXPECT_NE(Driver->Boxes[0].Text.find("\"" + Target("..\\outside.exe") + "\""), AnsiString::npos);
}

// The journal's pass over a volume finds most targets missing, and the placement takes its
// word. What changes at a name between the two is still met as the looks at the name would
// have met it: a file that came is an old file (replaced, and back when the run is undone),
// a folder that came is not written into, a folder that went is made again.
TEST_F(RunTest, ANameThatChangedSinceTheJournalsPassIsPlacedAsItIsNow) {
    struct Case {
        const char* name;
        std::function<void(const AnsiString& folder)> change;  // to new\, after new\a.txt is placed
        bool installed;      // new/b.txt is the package's after the run
        const char* undone;  // what is at new/b.txt when the run is undone: a file's bytes,
                             // "/" a folder, "" nothing
    } const cases[] = {
        {"a file came", [](const AnsiString& folder) { WriteFileBytes(folder + "\\b.txt", "theirs"); }, true, "theirs"},
        {"a folder came", [](const AnsiString& folder) { ASSERT_TRUE(ForceDirectories(folder + "\\b.txt")); }, false, "/"},
        {"the folder went",
         [](const AnsiString& folder) {
             ASSERT_TRUE(DeleteFile(folder + "\\a.txt"));
             ASSERT_TRUE(RemoveDir(folder));
         },
         true, ""},
    };
    const auto createDirs = PackageDescription.CreateDirs;
    for (const Case& c : cases) {
        for (const bool undone : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (undone ? ", the run undone" : ""));
            RemoveTree(PackageDescription.InstallDir);
            // new\ is there before the run, so that the placement has seen it on its way.
            ASSERT_TRUE(ForceDirectories(Target("new")));
            PackageDescription.CreateDirs = createDirs;
            PackageDescription.VolumeCount = undone ? 2 : 1;
            WriteVolume(1, {Entry("new/a.txt", "a"), Entry("new/b.txt", "b")});
            BeforeRun = [&](TInstF3& f) {
                auto placed = f.UnZipper1->OnEndUnZip;
                f.UnZipper1->OnEndUnZip = [&, placed](TUnZipper* s, int index, const AnsiString& name) {
                    placed(s, index, name);
                    if (index == 0) c.change(Target("new"));
                };
            };
            Driver->Boxes.clear();
            Settings.FinalMessage = false;
            const int status = Run();
            const AnsiString b = Target("new\\b.txt");
            const TPathKind kind = PathKind(b);
            const AnsiString found = kind == pkFile ? ReadFileBytes(b) : kind == pkFolder ? "/" : "";
            if (undone) {
                EXPECT_EQ(status, ExitRolledBack);
                EXPECT_EQ(found, c.undone);
                continue;
            }
            EXPECT_EQ(status, c.installed ? ExitInstalled : ExitInstalledWithProblems);
            EXPECT_EQ(found, c.installed ? "b" : "/");
            EXPECT_TRUE(kind != pkFolder || Tree(b).empty()) << "nothing moved into the folder";
        }
    }
}

namespace {

AnsiString RetryText(const AnsiString& path) {
    return "Ошибка при обновлении файла \"" + path +
           "\". Возможно, прежняя версия файла используется в одном из работающих приложений. Закройте все "
           "приложения, кроме программы установки VORN for Zat, и повторите попытку обновления, нажав кнопку "
           "\"Повтор\".\r\nПри повторном возникновении ошибки нажмите кнопку \"Далее\".";
}

}  // namespace

TEST_F(RunTest, ATargetHeldOpenAsksToRetryAndGivingUpKeepsTheOldFile) {
    WriteFileBytes(Target("busy.dll"), "old busy");
    WriteFileBytes(Target("freed.dll"), "old freed");
    WriteVolume(1, {Entry("busy.dll", "new busy"), Entry("freed.dll", "new freed"), Entry("z.txt", "z")});
    // Another program holds both files; it closes freed.dll while the first retry message
    // for it is up, and keeps busy.dll open to the end.
    THeldFile busy(Target("busy.dll"));
    THeldFile freed(Target("freed.dll"));
    ASSERT_FALSE(DeleteFile(Target("busy.dll"))) << "the hold does not keep the file from being deleted here";
    Driver->AnswerBoxes({mrRetry, mrIgnore});
    Driver->AnswerBox(mrRetry, [&] { freed.Release(); });
    EXPECT_EQ(Run(), ExitInstalledWithProblems);
    busy.Release();

    ASSERT_EQ(Driver->Boxes.size(), 4u);
    EXPECT_EQ(Driver->Boxes[0].Text, RetryText(Target("busy.dll")));
    EXPECT_EQ(Driver->Boxes[0].Caption, "Предупреждение");
    EXPECT_EQ(Driver->Boxes[0].Buttons, mbRetry | mbIgnore);
    EXPECT_EQ(Driver->Boxes[1].Text, RetryText(Target("busy.dll")));
    EXPECT_EQ(Driver->Boxes[2].Text, RetryText(Target("freed.dll")));
    EXPECT_EQ(Driver->Boxes[3].Text,
              "Установка задачника VORN for Zat завершена.\r\nНе удалось обновить следующие файлы: \r\n\"" +
                  Target("busy.dll") +
                  "\".\r\nИз-за указанных проблем задачник VORN for Zat может работать не вполне корректно.\r\n"
                  "Рекомендуется перезагрузить компьютер и повторно выполнить установку задачника VORN for Zat.");
    EXPECT_EQ(ReadFileBytes(Target("busy.dll")), "old busy");
    EXPECT_EQ(ReadFileBytes(Target("freed.dll")), "new freed");
    EXPECT_EQ(ReadFileBytes(LogPath()), FirstLogLine() + "\r\n" + Target("freed.dll") + "\r\n" + Target("z.txt") + "\r\n");
    EXPECT_EQ(Tree(PackageDescription.InstallDir),
              (std::vector<AnsiString>{"LIB\\", "UNINST\\", "UNINST\\vornforzat1_0.log", "busy.dll", "freed.dll", "z.txt"}))
        << "no copy is left behind";
}

#ifndef _WIN32
TEST_F(RunTest, AMoveFailingAfterTheDeletionPutsTheOldFileBack) {
    WriteFileBytes(Target("a.dll"), "old");
    WriteVolume(1, {Entry("a.dll", "new")});
    Faults::Set([&](TFaultOp op, const AnsiString& path) {
        return op == TFaultOp::Move && path == Target("TEMP\\a.dll");
    });
    EXPECT_EQ(Run(), ExitInstalledWithProblems);
    Faults::Clear();
    EXPECT_EQ(ReadFileBytes(Target("a.dll")), "old");
}

TEST_F(RunTest, AFullDiskWhileWritingTheLogUndoesTheRunAndSaysSo) {
    ForceDirectories(Target("UNINST"));
    WriteFileBytes(LogPath(), "old|log|\r\n");
    WriteVolume(1, {Entry("a.txt", "a")});
    Faults::Set([&](TFaultOp op, const AnsiString& path) { return op == TFaultOp::Write && path.ends_with(".new"); });
    EXPECT_EQ(Run(), ExitRolledBack);
    Faults::Clear();
    ASSERT_EQ(Driver->Boxes.size(), 1u);
    EXPECT_TRUE(Driver->Boxes[0].Text.starts_with("Ошибка при записи файлов установки ("));
    EXPECT_EQ(ReadFileBytes(LogPath()), "old|log|\r\n");
    EXPECT_FALSE(FileExists(Target("a.txt")));
}
#endif

#ifndef _WIN32
// The old file was deleted, the new one could not take its place and the old one could not
// come back either: its copy is the only one left, and must outlive the run.
TEST_F(RunTest, AnOldFileThatCannotComeBackKeepsItsCopyAndTheUserIsTold) {
    WriteFileBytes(Target("a.dll"), "old");
    WriteVolume(1, {Entry("a.dll", "new"), Entry("z.txt", "z")});
    const AnsiString backup = FreePathName(PackageDescription.InstallDir + "\\$$backup$");
    Faults::Set([&](TFaultOp op, const AnsiString& path) {
        return (op == TFaultOp::Move && (path == Target("TEMP\\a.dll") || path.starts_with(backup + "\\"))) ||
               (op == TFaultOp::Copy && path == Target("a.dll"));
    });
    EXPECT_EQ(Run(), ExitInstalledWithProblems);
    Faults::Clear();
    EXPECT_FALSE(FileExists(Target("a.dll")));
    ASSERT_EQ(Driver->Boxes.size(), 2u);
    EXPECT_EQ(Driver->Boxes[0].Caption, "Предупреждение");
    EXPECT_EQ(Driver->Boxes[0].Text, "Не удалось вернуть на место прежние версии следующих файлов: \r\n\"" +
                                         Target("a.dll") + "\" (копия: \"" + backup + "\\1\").");
    EXPECT_EQ(ReadFileBytes(backup + "\\1"), "old");
    EXPECT_NE(Driver->Boxes[1].Text.find("\"" + Target("a.dll") + "\""), AnsiString::npos);
}

// A read-only target that cannot be moved aside (another program holds it): the user gives
// up on it, and it stays exactly as it was, read-only still.
TEST_F(RunTest, AReadOnlyTargetGivenUpStaysReadOnly) {
    WriteFileBytes(Target("a.dll"), "old");
    ASSERT_TRUE(FileSetAttr(Target("a.dll"), FileGetAttr(Target("a.dll")) | faReadOnly));
    WriteVolume(1, {Entry("a.dll", "new")});
    Faults::Set([&](TFaultOp op, const AnsiString& path) { return op == TFaultOp::Move && path == Target("a.dll"); });
    Driver->AnswerBoxes({mrIgnore});
    EXPECT_EQ(Run(), ExitInstalledWithProblems);
    Faults::Clear();
    ASSERT_EQ(Driver->Boxes.size(), 2u);
    EXPECT_EQ(Driver->Boxes[0].Text, RetryText(Target("a.dll")));
    EXPECT_EQ(ReadFileBytes(Target("a.dll")), "old");
    EXPECT_NE(FileGetAttr(Target("a.dll")) & faReadOnly, 0);
}
#endif

// Links in the target folder that lead out of it: a folder of the package that is a link to
// another folder gets none of its files (they are reported), the target's own TEMP that is a
// link is left alone (the run stages beside it), and nothing behind either is touched, in a
// run that completes or in one that is undone.
TEST_F(RunTest, ALinkInTheTargetFolderIsNeverWrittenThrough) {
    const AnsiString outside = Dir / "outside";
    ForceDirectories(outside + "\\deep");
    WriteFileBytes(outside + "\\readme.txt", "the other folder's");
    WriteFileBytes(outside + "\\deep\\keep.txt", "deep");
    ASSERT_TRUE(MakeFolderLink(Target("docs"), outside));
    ASSERT_TRUE(MakeFolderLink(Target("TEMP"), outside));
    const auto expectOutsideUntouched = [&] {
        std::vector<AnsiString> tree;
        for (const TSearchRec& e : FindFiles(outside + "\\*")) tree.push_back(e.Name);
        std::sort(tree.begin(), tree.end());
        EXPECT_EQ(tree, (std::vector<AnsiString>{"deep", "readme.txt"}));
        EXPECT_EQ(ReadFileBytes(outside + "\\readme.txt"), "the other folder's");
        EXPECT_EQ(ReadFileBytes(outside + "\\deep\\keep.txt"), "deep");
    };
    for (const bool damaged : {true, false}) {
        SCOPED_TRACE(damaged ? "undone" : "completed");
        ZipFixture::TFixtureEntry last = Entry("z.txt", "z");
        if (damaged) last.Crc = 1;
        WriteVolume(1, {Entry("docs/readme.txt", "package"), Entry("docs/deep/new.txt", "new"), Entry("a.txt", "a"), last});
        Settings.FinalMessage = false;
        EXPECT_EQ(Run(), damaged ? ExitRolledBack : ExitInstalledWithProblems);
        expectOutsideUntouched();
        EXPECT_TRUE(IsLink(Target("docs")));
        EXPECT_TRUE(IsLink(Target("TEMP")));
        EXPECT_FALSE(PathExists(Target("TEMP2"))) << "the run's own staging folder is gone";
        if (!damaged) {
            EXPECT_EQ(InstF3->FailedUpdates,
                      "\"" + Target("docs\\readme.txt") + "\", \"" + Target("docs\\deep\\new.txt") + "\", ");
            EXPECT_EQ(ReadFileBytes(LogPath()), FirstLogLine() + "\r\n" + Target("a.txt") + "\r\n" + Target("z.txt") + "\r\n");
        } else {
            EXPECT_FALSE(PathExists(Target("a.txt")));
        }
        Application->DestroyForms();
        Driver->Boxes.clear();
    }
    DropFolderLink(Target("docs"));
    DropFolderLink(Target("TEMP"));
}

#ifndef _WIN32
// A file of the earlier installation that is a link to a file elsewhere: it is moved aside
// as a link and the new file takes its name; what it pointed to stays as it was, and an undone
// run brings the link back.
TEST_F(RunTest, AFileThatIsALinkIsReplacedAsALink) {
    WriteFileBytes(Dir / "elsewhere.dll", "not the package's");
    ASSERT_TRUE(FileSetAttr(Dir / "elsewhere.dll", FileGetAttr(Dir / "elsewhere.dll") | faReadOnly));
    ASSERT_TRUE(MakeFileLink(Target("a.dll"), Dir / "elsewhere.dll"));
    for (const bool damaged : {true, false}) {
        SCOPED_TRACE(damaged ? "undone" : "completed");
        ZipFixture::TFixtureEntry last = Entry("z.txt", "z");
        if (damaged) last.Crc = 1;
        WriteVolume(1, {Entry("a.dll", "package"), last});
        EXPECT_EQ(Run(), damaged ? ExitRolledBack : ExitInstalled);
        EXPECT_EQ(ReadFileBytes(Dir / "elsewhere.dll"), "not the package's");
        EXPECT_NE(FileGetAttr(Dir / "elsewhere.dll") & faReadOnly, 0);
        EXPECT_EQ(IsLink(Target("a.dll")), damaged);
        if (!damaged) {
            EXPECT_EQ(ReadFileBytes(Target("a.dll")), "package");
        }
        Application->DestroyForms();
        Driver->Boxes.clear();
    }
}
#endif

// A file that is there already exactly as the package has it (a repeated installation, a
// file an upgrade did not change) is left alone: not moved, not rewritten, so even another
// program holding it open does not stop it. Any difference (bytes, time, read-only bit)
// replaces it.
TEST_F(RunTest, AFileAlreadyThereAsThePackageHasItIsLeftAlone) {
    const uint32_t time = ZipFixture::DosTime(2012, 3, 5, 10, 20, 30);
    struct Case {
        const char* name;
        std::string installed;
        uint32_t installedTime;
        bool readOnly;
        bool replaced;
    } const cases[] = {
        {"same.txt", "package bytes", time, false, false},
        {"other-bytes.txt", "package BYTES", time, false, true},
        {"other-time.txt", "package bytes", ZipFixture::DosTime(2012, 3, 5, 10, 20, 32), false, true},
        {"read-only.txt", "package bytes", time, true, true},
    };
    std::vector<ZipFixture::TFixtureEntry> entries;
    std::vector<std::unique_ptr<THeldFile>> held;
    for (const Case& c : cases) {
        WriteFileBytes(Target(c.name), c.installed);
        ASSERT_TRUE(FileSetDate(Target(c.name), static_cast<int32_t>(c.installedTime)));
        if (c.readOnly) {
            ASSERT_TRUE(FileSetAttr(Target(c.name), FileGetAttr(Target(c.name)) | faReadOnly));
        }
        ZipFixture::TFixtureEntry e = Entry(c.name, "package bytes");
        e.DosDateTime = time;
        entries.push_back(e);
        if (!c.replaced) held.push_back(std::make_unique<THeldFile>(Target(c.name)));
    }
    WriteVolume(1, entries);
    Settings.FinalMessage = false;
    EXPECT_EQ(Run(), ExitInstalled);
    EXPECT_TRUE(Driver->Boxes.empty()) << "no question to retry for a held file that needs no change";
    held.clear();
    AnsiString log = FirstLogLine() + "\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadFileBytes(Target(c.name)), "package bytes");
        EXPECT_EQ(FileAge(Target(c.name)), static_cast<int32_t>(time));
        EXPECT_EQ(FileGetAttr(Target(c.name)) & faReadOnly, 0);
        log += Target(c.name) + "\r\n";
    }
    EXPECT_EQ(ReadFileBytes(LogPath()), log) << "a file left alone is installed all the same";
}

// A file already in place as the package has it is not even read from the volume: data of
// it that would fail its check does not stop the run. The same file with another time is
// extracted, and that data is then found damaged and the run undone, the file as it was.
// An entry found in place is kept before the reader makes its file in the staging folder:
// nothing of it is made there (Windows would not even let it be deleted while the reader
// held it).
TEST_F(RunTest, AnEntryFoundInPlaceMakesNoStagedFile) {
    const uint32_t time = ZipFixture::DosTime(2012, 3, 5, 10, 20, 30);
    std::vector<ZipFixture::TFixtureEntry> entries;
    for (const char* name : {"a.txt", "b.txt"}) {
        entries.push_back(Entry(std::string("d/") + name, name));
        entries.back().DosDateTime = time;
        ForceDirectories(Target("d"));
        WriteFileBytes(Target(AnsiString("d\\") + name), name);
        ASSERT_TRUE(FileSetDate(Target(AnsiString("d\\") + name), static_cast<int32_t>(time)));
    }
    entries.push_back(Entry("d/last.txt", "last"));
    WriteVolume(1, entries);
    std::vector<AnsiString> staged;
    int kept = 0, started = 0;
    BeforeRun = [&](TInstF3& f) {
        auto asked = f.UnZipper1->OnBeforeCreate;
        f.UnZipper1->OnBeforeCreate = [&, asked](TUnZipper* s, int index, const AnsiString& name, bool& skip) {
            asked(s, index, name, skip);
            kept += skip;
        };
        f.UnZipper1->OnStartUnZip = [&](TUnZipper*, int index, const AnsiString&, bool&) {
            ++started;
            if (index == 2) staged = Tree(f.StagingFolder());
        };
    };
    Settings.FinalMessage = false;
    EXPECT_EQ(Run(), ExitInstalled);
    EXPECT_EQ(kept, 2);
    EXPECT_EQ(started, 1) << "only the last entry's file was made";
    EXPECT_EQ(staged, (std::vector<AnsiString>{"d\\", "d\\last.txt"}));
    EXPECT_EQ(ReadFileBytes(Target("d\\last.txt")), "last");
}

TEST_F(RunTest, AFileAlreadyInPlaceIsNotReadFromTheVolume) {
    const uint32_t time = ZipFixture::DosTime(2012, 3, 5, 10, 20, 30);
    ZipFixture::TFixtureEntry same = Entry("docs/same.txt", "package bytes");
    same.Packed = "PACKAGE BYTES";  // what the volume holds: not the bytes its CRC-32 tells
    same.DosDateTime = time;
    WriteVolume(1, {same, Entry("last.txt", "last")});
    ForceDirectories(ExtractFileDir(Target("docs\\same.txt")));
    WriteFileBytes(Target("docs\\same.txt"), "package bytes");
    ASSERT_TRUE(FileSetDate(Target("docs\\same.txt"), static_cast<int32_t>(time)));
    Settings.FinalMessage = false;
    EXPECT_EQ(Run(), ExitInstalled);
    EXPECT_TRUE(Driver->Boxes.empty());
    EXPECT_EQ(ReadFileBytes(Target("docs\\same.txt")), "package bytes");
    EXPECT_EQ(ReadFileBytes(Target("last.txt")), "last");
    EXPECT_EQ(ReadFileBytes(LogPath()),
              FirstLogLine() + "\r\n" + Target("docs\\same.txt") + "\r\n" + Target("last.txt") + "\r\n");

    const int32_t other = ZipFixture::DosTime(2012, 3, 5, 10, 20, 32);
    ASSERT_TRUE(FileSetDate(Target("docs\\same.txt"), other));
    DeleteFile(Target("last.txt"));
    Driver->Boxes.clear();
    EXPECT_EQ(Run(), ExitRolledBack);
    EXPECT_EQ(Driver->Boxes.size(), 1u) << "the read error";
    EXPECT_EQ(ReadFileBytes(Target("docs\\same.txt")), "package bytes");
    EXPECT_EQ(FileAge(Target("docs\\same.txt")), other);
    EXPECT_FALSE(FileExists(Target("last.txt")));
}
