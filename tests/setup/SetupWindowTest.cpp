// The setup window: creation, the missing volume, the Install action with its checks and
// messages, browsing, the documents and F1, the close confirmation, AutoRun.
#include "platform/os/FileStream.h"
#include "platform/rtl/DateUtils.h"
#include "tests/setup/SetupFixture.h"

#include "install/ArchivePassword.h"
#include "tests/common/ZipWriter.h"

#ifndef _WIN32
#include "platform/os/posix/Faults.h"
#include "tests/common/HostTools.h"
#include "tests/platform/ScratchHome.h"
#endif

namespace {
// The confirmation text that each of the three close paths in
// EveryCloseRequestAsksAndOnlyYesEndsTheProgram must show, kept in one place so all of them
// compare against the same string.
const AnsiString ExitQuestion = "Вы хотите выйти из программы,\r\nне выполнив установку задачника?";
}

// No volume is written here, so StartSetup finds no setup.dat. Creation itself raises the error
// box, minimizes the window and marks the application terminated, so no later setup step runs.
TEST_F(SetupTest, MissingVolumeEndsTheProgramWithItsMessage) {
    TInstF1& f = StartSetup();
    ASSERT_EQ(Driver->Boxes.size(), 1u);
    EXPECT_EQ(Driver->Boxes[0].Type, mtError);
    EXPECT_EQ(Driver->Boxes[0].Caption, "Ошибка");
    EXPECT_EQ(Driver->Boxes[0].Buttons, mbOK);
    EXPECT_EQ(Driver->Boxes[0].Text, "Не найден файл setup.dat.\r\nВыполнить установку задачника VORN for Zat невозможно.");
    EXPECT_EQ(f.WindowState(), wsMinimized);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(InstF2, nullptr);  // no later step ran
    // Run after termination returns at once, so the recorded list of shown forms stays empty.
    Application->Run();
    EXPECT_TRUE(Driver->ShownForms.empty());  // never shown

    // Of three volumes, the first missing one is named, without its folder.
    Application->DestroyForms();
    Driver->Boxes.clear();
    // With three volumes and only the first written, the check walks them in order and stops at
    // the second: volume 1 is setup.dat, volume 2 is setup.dat2.
    UsePackage([](TPackageDescription& p) { p.VolumeCount = 3; });
    WriteVolume("setup.dat");
    StartSetup();
    ASSERT_EQ(Driver->Boxes.size(), 1u);
    EXPECT_EQ(Driver->Boxes[0].Text, "Не найден файл setup.dat2.\r\nВыполнить установку задачника VORN for Zat невозможно.");
}

// A program in a folder whose name CP1251 cannot hold cannot name its own file: the message
// names that path as far as it can, rather than a volume ".dat" without a name, and no settings
// file of the current folder is read in its place.
TEST_F(SetupTest, AProgramPathThatCp1251CannotHoldIsNamed) {
    // An empty module file name leaves the startup with no usable name for its own file. The shown
    // name lambda supplies the path that the message prints.
    StartupServices().ModuleFileName = [] { return AnsiString(); };
    StartupServices().ShownModuleFileName = [this] { return Dir / "__\\setup.exe"; };
    // The current folder is switched to Dir, where a ".ini" lies. That is the name a settings file
    // would get from an empty program name, so reading it would show up in Settings.
    const AnsiString current = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(Dir.Path()));
    WriteFileBytes(Dir / ".ini", "[Main]\nInstallDir=C:\\Elsewhere\n");
    TInstF1& f = StartSetup();
    // The folder is restored right after the start, before any ASSERT that could leave the test
    // early, so later tests do not run in Dir.
    SetCurrentDir(current);
    ASSERT_EQ(Driver->Boxes.size(), 1u);
    EXPECT_EQ(Driver->Boxes[0].Type, mtError);
    EXPECT_EQ(Driver->Boxes[0].Text, "Путь к программе установки \"" + Dir / "__\\setup.exe" +
                                         "\" содержит символы, которых нет в кодовой странице 1251.\r\n"
                                         "Выполнить установку задачника VORN for Zat невозможно.");
    EXPECT_EQ(f.WindowState(), wsMinimized);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(InstF2, nullptr);
    // An empty InstallDir proves that the InstallDir line of the ".ini" was never read.
    EXPECT_EQ(Settings.InstallDir, "");
}

#ifndef _WIN32
// The registry file that is not REGEDIT4, read by the startup through the platform: the
// program files folder is found without it, and the window says why, naming the line.
TEST_F(SetupTest, ARegistryFileThatIsNotRegedit4IsNamedAtTheStart) {
    // A scratch home keeps the platform's registry file under a folder that this test owns.
    TScratchHome home;
    // The real startup services are restored so that the registry is read through the platform.
    // Only the module path is pointed back at the fixture's Module.
    ResetStartupServices();
    StartupServices().ModuleFileName = [this] { return Module; };
    const AnsiString registry = home / ".config\\vornsetup\\registry.reg";
    ForceDirectories(ExtractFileDir(registry));
    WriteFileBytes(registry, "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\n");
    WriteVolume();
    StartSetup();
    ASSERT_EQ(Driver->Boxes.size(), 1u);
    // A warning rather than an error: the start goes on, as the check of Terminated below
    // confirms.
    EXPECT_EQ(Driver->Boxes[0].Type, mtWarning);
    EXPECT_EQ(Driver->Boxes[0].Text, "Ошибка при чтении реестра: The registry file \"" + registry +
                                         "\" cannot be read: line 2 opens a key without closing it.\r\n"
                                         "Каталог для установки предложен без учёта реестра.");
    EXPECT_FALSE(Application->Terminated());
    // A readable registry has nothing to say.
    Application->DestroyForms();
    Driver->Boxes.clear();
    // A file holding only the header is readable, so no box appears and the program files folder
    // comes from the scratch home's .local\opt.
    WriteFileBytes(registry, "REGEDIT4\n");
    StartSetup();
    EXPECT_TRUE(Driver->Boxes.empty());
    EXPECT_EQ(PackageDescription.ProgramFilesDir, home / ".local\\opt");
}
#endif

TEST_F(SetupTest, CreationFillsTheWindow) {
    WriteVolume();
    TDateParts date;
    date.Year = 2012;
    date.Month = 3;
    date.Day = 5;
    date.Hour = 12;
    // Label6 takes its date from the timestamp of setup.dat. Setting it to 5 March 2012 gives the
    // text "05.03.2012".
    ASSERT_TRUE(FileSetDate(Dist() + "\\setup.dat", PartsToDosDateTime(date)));
    TInstF1& f = StartSetup();
    EXPECT_TRUE(Driver->Boxes.empty());
    EXPECT_EQ(Application->Title(), "VORNforZat Install");
    EXPECT_EQ(f.Caption(), "VORNforZat Install - Программа установки");
    EXPECT_EQ(f.Label1->Caption(), "Druvel/Morvath for Zat");
    EXPECT_EQ(f.Label2->Caption(), f.Label1->Caption());
    EXPECT_EQ(f.Label5->Caption(), "Задачник будет установлен в следующем каталоге:");
    EXPECT_EQ(f.Label6->Caption(), "Версия 1.0 от 05.03.2012");
    EXPECT_EQ(f.Button2->Caption(), "Описание задачника");
    // The proposed folder is the fixture's program files folder Dir/pf followed by the package's
    // own subpath.
    EXPECT_EQ(f.Edit1->Text(), Dir / "pf\\Morvath.NET\\XR4");
    EXPECT_EQ(f.Label1->Font().Color, RGBColor(0, 0, 192));
    EXPECT_EQ(f.Label6->Font().Color, RGBColor(0, 0, 192));
    EXPECT_EQ(f.Label2->Font().Color, RGBColor(128, 128, 128));
    EXPECT_EQ(f.ActiveControl(), f.Button4);
    // The field begins 20 pixels after the prompt and ends where it did.
    EXPECT_EQ(f.Edit1->Left(), f.Label5->Left() + f.Label5->Width() + 20);
    // The right edge stays fixed at 312 + 217 = 529, so a wider prompt makes the field narrower
    // rather than moving it.
    EXPECT_EQ(f.Edit1->Left() + f.Edit1->Width(), 312 + 217);
    EXPECT_GT(f.Label5->Width(), 0);
    // Creating the setup window also creates the three other forms, which gives the four forms
    // counted below.
    ASSERT_NE(InstF2, nullptr);
    ASSERT_NE(InstF3, nullptr);
    ASSERT_NE(InstF4, nullptr);
    EXPECT_EQ(Application->Forms().size(), 4u);
    EXPECT_EQ(f.ClientWidth(), 632);
    EXPECT_EQ(f.ClientHeight(), 248);
}

TEST_F(SetupTest, SettingsFolderReplacesTheProposal) {
    // %PROGRAMFILESDIR% expands to the same Dir/pf that the proposal uses, and the settings folder
    // replaces the proposal entirely.
    WriteSettings("[Main]\nInstallDir=%PROGRAMFILESDIR%\\Tools\\XR4\n");
    WriteVolume();
    EXPECT_EQ(StartSetup().Edit1->Text(), Dir / "pf\\Tools\\XR4");
}

TEST_F(SetupTest, DocumentButtonsFollowTheFilesBesideTheProgram) {
    // Each case lists which documents exist beside the program and what follows from that. Button3
    // sits at 207 when the readme button is shown and at 15 when it is not. The viewer opens the
    // readme in preference to the license, so the license caption appears only when the readme is
    // absent.
    struct Case {
        bool readme, license;
        bool button2, button3;
        int button3Left;
        const char* f1Caption;  // viewer caption after F1, null: nothing shown
    } cases[] = {
        {true, true, true, true, 207, "Описание задачника [файл readme.txt]"},
        {false, true, false, true, 15, "Лицензионное соглашение [файл license.txt]"},
        {true, false, true, false, 207, "Описание задачника [файл readme.txt]"},
        {false, false, false, false, 15, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f1Caption ? c.f1Caption : "none");
        // The forms and the modal log are reset for each case, and both documents are deleted, so
        // files from an earlier case cannot leak into a later one.
        Application->DestroyForms();
        Driver->ModalForms.clear();
        DeleteFile(Dist() + "\\readme.txt");
        DeleteFile(Dist() + "\\license.txt");
        if (c.readme) WriteFileBytes(Dist() + "\\readme.txt", "readme\r\n");
        if (c.license) WriteFileBytes(Dist() + "\\license.txt", "license\r\n");
        TInstF1& f = StartAndShow();
        EXPECT_EQ(f.Button2->Visible(), c.button2);
        EXPECT_EQ(f.Button3->Visible(), c.button3);
        EXPECT_EQ(f.Button3->Left(), c.button3Left);
        // The key is pressed with Ctrl held, and the expected captions show that F1 still opens
        // InstF2 as a modal viewer.
        TTestDriver::PressKey(f, vkF1, ssCtrl);
        if (c.f1Caption) {
            ASSERT_EQ(Driver->ModalForms.size(), 1u);
            EXPECT_EQ(Driver->ModalForms[0], InstF2);
            EXPECT_EQ(InstF2->Caption(), c.f1Caption);
        } else {
            EXPECT_TRUE(Driver->ModalForms.empty());
        }
    }
}

TEST_F(SetupTest, TrailingBackslashOfTheFolderFieldIsRemovedOnce) {
    // With no required files, the base-variant check passes in an empty folder, so the test
    // reaches the folder handling.
    UsePackage([](TPackageDescription& p) { p.RequiredFiles.Count = 0; });
    const AnsiString target = Dir / "Programs\\X";
    struct Case {
        AnsiString typed, installDir;
    } cases[] = {{target + "\\", target},
#ifdef _WIN32
                 {target + "\\\\", target + "\\"},
#else
                 // On Linux a run of separators is one (SystemPath): one folder, one name.
                 {target + "\\\\", target},
#endif
                 {target, target}};
    // Each pass ends the program through the run window, so each case needs a fresh start.
    for (const Case& c : cases) {
        Application->DestroyForms();  // the run window of the last action ended the program
        TInstF1& again = StartAndShow();
        TTestDriver::Type(*again.Edit1, c.typed);
        TTestDriver::Click(*again.Button4);
        // Only one trailing separator is removed. For example, "X\" becomes "X", while on Windows
        // "X\\" becomes "X\". The folder is created in every case.
        EXPECT_EQ(PackageDescription.InstallDir, c.installDir);
        EXPECT_TRUE(DirectoryExists(target));
    }
}

TEST_F(SetupTest, RequiredFilesMissingStopsBeforeAnythingIsCreated) {
    TInstF1& f = StartAndShow();
    const AnsiString target = Dir / "base";
    TTestDriver::Type(*f.Edit1, target);
    TTestDriver::Click(*f.Button4);
    ASSERT_EQ(Driver->Boxes.size(), 1u);
    EXPECT_EQ(Driver->Boxes[0].Type, mtError);
    EXPECT_EQ(Driver->Boxes[0].Text,
              "Для успешной установки задачника VORN for Zat необходимо, чтобы в указанном каталоге "
              "уже был установлен базовый вариант задачника Druvel версии не ниже 4.10.\r\n"
              "В каталоге \"" +
                  target + "\" базовый вариант задачника не найден.");
    // The required-files check runs before the folder would be created, so a failed check leaves
    // the disk untouched.
    EXPECT_FALSE(DirectoryExists(target));
    EXPECT_FALSE(RunWindowShown());
    EXPECT_FALSE(Application->Terminated());

    // With every required file there, the run window opens under the setup window.
    WriteRequiredFiles(target);
    TTestDriver::Click(*f.Button4);
    // The run reads the volume, which is no archive here: its error routine ends the program.
    ASSERT_EQ(Driver->Boxes.size(), 2u);
    EXPECT_EQ(Driver->Boxes[1].Text.substr(0, 25), "Ошибка при чтении данных.");
    ASSERT_TRUE(RunWindowShown());
    // The run window is placed directly below the setup window, with the same left edge and width.
    EXPECT_EQ(InstF3->OuterWidth(), f.OuterWidth());
    EXPECT_EQ(InstF3->ScreenLeft(), f.ScreenLeft());
    EXPECT_EQ(InstF3->ScreenTop(), f.ScreenTop() + f.OuterHeight());
    EXPECT_EQ(InstF3->ProgressBar1->Left(), 5);
    // The progress bar is inset 5 pixels on each side, so its width is the outer width minus 10.
    EXPECT_EQ(InstF3->ProgressBar1->Width(), f.OuterWidth() - 10);
    EXPECT_EQ(InstF3->Label1->Caption(), "Установка VORN for Zat: чтение данных...");
    EXPECT_TRUE(Application->Terminated());
    // The probe file of the write test is not left in the target.
    EXPECT_FALSE(FileExists(target + "\\$$tfile$.tmp"));
}

TEST_F(SetupTest, AutoRunStartsTheInstallActionOnce200msAfterTheWindowIsShown) {
    // InstallDir names a folder with no base files, so the automatic action stops at the
    // required-files check with a single box instead of running.
    WriteSettings("[Main]\nAutoRun=1\nInstallDir=" + std::string(Dir / "nothing here") + "\n");
    TInstF1& f = StartAndShow();
    EXPECT_TRUE(f.Timer1->Enabled());
    // At 199 ms nothing has started, and the extra 1 ms reaches exactly 200 ms, when the action
    // fires.
    Driver->AdvanceTime(199);
    EXPECT_TRUE(Driver->Boxes.empty());
    Driver->AdvanceTime(1);
    ASSERT_EQ(Driver->Boxes.size(), 1u);
    EXPECT_EQ(Driver->Boxes[0].Text.substr(0, 23), "Для успешной установки ");
    // The timer is switched off once it has fired, so the 1000 ms that follow bring no second box.
    EXPECT_FALSE(f.Timer1->Enabled());
    Driver->AdvanceTime(1000);
    EXPECT_EQ(Driver->Boxes.size(), 1u);
    EXPECT_FALSE(Application->Terminated());  // waiting for the user again
}

TEST_F(SetupTest, InstallPressedBeforeTheAutomaticStartIsTheOnlyStart) {
    // The box of the pressed Install is up when the 200 ms pass: no second Install action
    // may start inside it (it would open its windows a second time).
    WriteSettings("[Main]\nAutoRun=1\nInstallDir=" + std::string(Dir / "nothing here") + "\n");
    TInstF1& f = StartAndShow();
    // While the box of the pressed Install is open, the answer handler advances the clock by 1000
    // ms, past the 200 ms mark.
    Driver->AnswerBox(mrOk, [&] { Driver->AdvanceTime(1000); });
    TTestDriver::Click(*f.Button4);
    EXPECT_EQ(Driver->Boxes.size(), 1u);
    // The click has switched the timer off, so the time spent inside the box starts nothing.
    EXPECT_FALSE(f.Timer1->Enabled());
    Driver->AdvanceTime(1000);
    EXPECT_EQ(Driver->Boxes.size(), 1u);
}

TEST_F(SetupTest, WithoutAutoRunNothingStartsByItself) {
    TInstF1& f = StartAndShow();
    EXPECT_FALSE(f.Timer1->Enabled());
    // Without AutoRun the timer is neither enabled nor pending in the driver.
    EXPECT_FALSE(Driver->TimerPending());
}

TEST_F(SetupTest, MissingTargetIsCreatedWithItsParentsAndWriteTested) {
    UsePackage([](TPackageDescription& p) { p.RequiredFiles.Count = 0; });
    TInstF1& f = StartAndShow();
    const AnsiString target = Dir / "a\\b\\c";
    // The field is typed with a trailing separator, and all missing parents down to c are created.
    TTestDriver::Type(*f.Edit1, target + "\\");
    TTestDriver::Click(*f.Button4);
    EXPECT_TRUE(DirectoryExists(target));
    EXPECT_FALSE(FileExists(target + "\\$$tfile$.tmp"));  // the write test left nothing
    EXPECT_TRUE(RunWindowShown());
    // The volume is no archive: the run's error routine is the only box.
    ASSERT_EQ(Driver->Boxes.size(), 1u);
    EXPECT_EQ(Driver->Boxes[0].Text.substr(0, 25), "Ошибка при чтении данных.");
    // An empty ExcludedNames list is created before the run when no component is excluded.
    ASSERT_NE(ExcludedNames, nullptr);
    EXPECT_EQ(ExcludedNames->Count(), 0);
}

TEST_F(SetupTest, EmptyFolderFieldEndsTheActionThroughTheGeneralErrorReport) {
    UsePackage([](TPackageDescription& p) { p.RequiredFiles.Count = 0; });
    TInstF1& f = StartAndShow();
    // A lone "\" becomes empty once its trailing separator is removed, so both inputs end in the
    // same error.
    for (const char* typed : {"", "\\"}) {
        Driver->Boxes.clear();
        TTestDriver::Type(*f.Edit1, typed);
        TTestDriver::Click(*f.Button4);
        ASSERT_EQ(Driver->Boxes.size(), 1u);
        // The caption is the application title rather than the caption of the startup error box,
        // because the action ends through the general error report.
        EXPECT_EQ(Driver->Boxes[0].Caption, "VORNforZat Install");
        EXPECT_EQ(Driver->Boxes[0].Type, mtError);
        EXPECT_EQ(Driver->Boxes[0].Buttons, mbOK);
        EXPECT_EQ(Driver->Boxes[0].Text, "Не указан каталог для установки задачника.");
        EXPECT_FALSE(RunWindowShown());
        // The action stops before the exclusion list is created.
        EXPECT_EQ(ExcludedNames, nullptr);
    }
}

TEST_F(SetupTest, PreviousVersionFolderStopsWithItsWarning) {
    const AnsiString old = Dir / "Druvel 4";
    // The previous version's folder exists, so Install stops with the package's own warning text.
    ForceDirectories(old);
    UsePackage([old](TPackageDescription& p) { p.PreviousVersionDir = old; });
    TInstF1& f = StartAndShow();
    TTestDriver::Click(*f.Button4);
    ASSERT_EQ(Driver->Boxes.size(), 1u);
    EXPECT_EQ(Driver->Boxes[0].Type, mtWarning);
    EXPECT_EQ(Driver->Boxes[0].Caption, "Предупреждение");
    EXPECT_EQ(Driver->Boxes[0].Text, PackageDescription.PreviousVersionMessage);
    EXPECT_EQ(PackageDescription.InstallDir, "");  // stopped before the folder was taken
}

TEST_F(SetupTest, WriteTestReplacesAnExistingProbeFileAndDeletesIt) {
    const AnsiString probe = Dir / "$$tfile$.tmp";
    // A probe file that already holds content does not make the check fail: it is replaced and
    // then removed.
    WriteFileBytes(probe, "old contents");
    EXPECT_TRUE(CanWriteToFolder(Dir.Path()));
    EXPECT_FALSE(FileExists(probe));
    // A missing folder yields false, because the write test does not create folders.
    EXPECT_FALSE(CanWriteToFolder(Dir / "no such folder"));
}

#ifndef _WIN32
TEST_F(SetupTest, FolderThatCannotBeCreatedOrWrittenIsNamedInTheMessage) {
    UsePackage([](TPackageDescription& p) { p.RequiredFiles.Count = 0; });
    TInstF1& f = StartAndShow();
    const AnsiString target = Dir / "locked\\inner";
    // Every directory creation whose path contains "locked" fails, so even the parent of the
    // target cannot be made.
    Faults::Set([](TFaultOp op, const AnsiString& path) {
        return op == TFaultOp::CreateDir && path.find("locked") != AnsiString::npos;
    });
    TTestDriver::Type(*f.Edit1, target);
    TTestDriver::Click(*f.Button4);
    // The faults are cleared right after the click, so the file checks in the assertions are not
    // affected.
    Faults::Clear();
    ASSERT_EQ(Driver->Boxes.size(), 1u);
    EXPECT_EQ(Driver->Boxes[0].Text, "Невозможно создать каталог \"" + target +
                                         "\".\r\nВыберите другой каталог для установки задачника.");
    EXPECT_FALSE(RunWindowShown());

    // The target now exists, so the second click passes folder creation and fails only when it
    // creates the probe file.
    ForceDirectories(target);
    Faults::Set([](TFaultOp op, const AnsiString& path) {
        return op == TFaultOp::Create && path.find("$$tfile$.tmp") != AnsiString::npos;
    });
    TTestDriver::Click(*f.Button4);
    Faults::Clear();
    ASSERT_EQ(Driver->Boxes.size(), 2u);
    EXPECT_EQ(Driver->Boxes[1].Text,
              "Каталог \"" + target + "\" закрыт на запись.\r\nВыберите другой каталог для установки задачника.");
    EXPECT_FALSE(RunWindowShown());
    EXPECT_FALSE(Application->Terminated());
}
#endif

TEST_F(SetupTest, EveryCloseRequestAsksAndOnlyYesEndsTheProgram) {
    struct Way {
        const char* name;
        std::function<void(TInstF1&)> close;
    } ways[] = {
        {"Esc", [](TInstF1& f) { TTestDriver::PressKey(f, vkEscape); }},
        {"exit button", [](TInstF1& f) { TTestDriver::Click(*f.Button5); }},
        {"close box", [](TInstF1& f) { TTestDriver::CloseBox(f); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Application->DestroyForms();
        Driver->Boxes.clear();
        TInstF1& f = StartAndShow();
        // A fresh list is put in place so the test can see whether closing frees it.
        ExcludedNames = std::make_unique<TStringList>();
        // A No answer keeps the program running and leaves the list in place.
        Driver->AnswerBoxes({mrNo});
        way.close(f);
        ASSERT_EQ(Driver->Boxes.size(), 1u);
        EXPECT_EQ(Driver->Boxes[0].Type, mtConfirmation);
        EXPECT_EQ(Driver->Boxes[0].Buttons, mbYes | mbNo);
        EXPECT_EQ(Driver->Boxes[0].Text, ExitQuestion);
        EXPECT_FALSE(Application->Terminated());
        EXPECT_NE(ExcludedNames, nullptr);
        // Only a Yes ends the program. The same close gesture now frees the list.
        Driver->AnswerBoxes({mrYes});
        way.close(f);
        EXPECT_EQ(Driver->Boxes.size(), 2u);
        EXPECT_TRUE(Application->Terminated());
        EXPECT_EQ(ExcludedNames, nullptr);  // freed by FormClose
    }
}

TEST_F(SetupTest, BrowseStartsAtTheFieldOrTheProgramFilesFolderAndKeepsItOnCancel) {
    TInstF1& f = StartAndShow();
    const AnsiString existing = Dir / "here";
    ForceDirectories(existing);
    TTestDriver::Type(*f.Edit1, existing);
    // Yes is queued for the question that asks whether to create the chosen folder, which does not
    // exist yet.
    Driver->AnswerBoxes({mrYes});
    // The chooser returns a new subfolder name under its start folder.
    Driver->OnModal(TTestDriver::ChooseFolder("new one"));
    TTestDriver::Click(*f.Button1);
    EXPECT_EQ(f.Edit1->Text(), existing + "\\new one");
    EXPECT_FALSE(DirectoryExists(existing + "\\new one"));  // the chooser creates nothing
    ASSERT_EQ(Driver->Boxes.size(), 1u);
    EXPECT_EQ(Driver->Boxes[0].Text, "Указанный каталог не существует. Создать его?");

    // Cancelling the second browse leaves the field as it was.
    Driver->OnModal(TTestDriver::CancelDialog());
    TTestDriver::Click(*f.Button1);  // the field names no existing folder now
    EXPECT_EQ(f.Edit1->Text(), existing + "\\new one");
    // The first browse starts at the field's existing folder. The second starts at Dir/pf, because
    // the field now names a folder that does not exist.
    EXPECT_EQ(Driver->FolderDialogStarts, (std::vector<AnsiString>{existing, Dir / "pf"}));
}

TEST_F(SetupTest, CancelledSelectionStopsAndALaterActionRecomputesTheChecks) {
    UseComponentPackage();
    TInstF1& f = StartAndShow();
    const AnsiString target = Dir / "target";
    // The Docs subfolder exists, so component 1 starts checked while component 0 starts unchecked.
    ForceDirectories(target + "\\Docs");
    TTestDriver::Type(*f.Edit1, target);
    Driver->OnModal([](TForm& dialog) {
        EXPECT_FALSE(InstF4->CheckListBox1->Checked(0));
        EXPECT_TRUE(InstF4->CheckListBox1->Checked(1));  // its folder exists
        // The dialog is left with Esc after component 0 is toggled.
        TTestDriver::ToggleCheck(*InstF4->CheckListBox1, 0);
        TTestDriver::PressKey(dialog, vkEscape);
    });
    TTestDriver::Click(*f.Button4);
    // Cancelling the selection stops the action before the run and before the list is created.
    EXPECT_FALSE(RunWindowShown());
    EXPECT_EQ(ExcludedNames, nullptr);
    EXPECT_TRUE(InstF4->CheckListBox1->Checked(0));  // the user's choice stays until the next action

    // The Tools folder is added, so the next action recomputes the checks from the folders.
    // Component 0 goes back to unchecked despite the earlier toggle, and components 1 and 2 are
    // checked.
    ForceDirectories(target + "\\Tools");
    Driver->OnModal([](TForm&) {
        TCheckListBox& list = *InstF4->CheckListBox1;
        EXPECT_FALSE(list.Checked(0));
        EXPECT_TRUE(list.Checked(1));
        EXPECT_TRUE(list.Checked(2));
        TTestDriver::Click(*InstF4->Button1);
    });
    TTestDriver::Click(*f.Button4);
    // Index 0 is the first action's selection dialog, index 1 the second one, and index 2 the run
    // window.
    ASSERT_EQ(Driver->ModalForms.size(), 3u);
    EXPECT_EQ(Driver->ModalForms[1], InstF4);
    EXPECT_TRUE(RunWindowShown());
    ASSERT_NE(ExcludedNames, nullptr);
    // Only the unchecked component's name goes into the list, in upper case.
    EXPECT_EQ(ExcludedNames->Lines, std::vector<AnsiString>{"SAMPLES"});
}

TEST_F(SetupTest, ExcludeDirNamesUncheckComponentsOrGoIntoExcludedNames) {
    UseComponentPackage();
    // The package's earlier values are kept, but the checks now come from the settings rather than
    // the folders, and a fourth component is added.
    TestPackage.SetValues = [values = TestPackage.SetValues](TPackageDescription& p) {
        values(p);
        p.SelectionFromDisk = false;
        p.Components.Add("Русский", "Примеры");
    };
    // SelectDialog=0 skips the dialog. Each ExcludeDir entry either unchecks a component with that
    // name or, like Extra, matches no component.
    WriteSettings("[Main]\nSelectDialog=0\n[ExcludeDir]\n1=samples\n2=Extra\n3=ПРИМЕРЫ\n4=Docs\n");
    TInstF1& f = StartAndShow();
    TCheckListBox& list = *InstF4->CheckListBox1;
    ASSERT_EQ(list.Count(), 4);
    EXPECT_FALSE(list.Checked(0));
    EXPECT_FALSE(list.Checked(1));
    EXPECT_TRUE(list.Checked(2));
    EXPECT_FALSE(list.Checked(3));  // compared by the locale's letter case
    TTestDriver::Type(*f.Edit1, Dir / "t");
    TTestDriver::Click(*f.Button4);
    ASSERT_NE(ExcludedNames, nullptr);
    // The names of the unchecked components come first in component order, followed by the
    // unmatched Extra, all in upper case.
    EXPECT_EQ(ExcludedNames->Lines, (std::vector<AnsiString>{"SAMPLES", "DOCS", "ПРИМЕРЫ", "EXTRA"}));
    // The only modal form is the run window.
    EXPECT_EQ(Driver->ModalForms, std::vector<TForm*>{InstF3});  // no selection dialog
}

#ifndef _WIN32
// A Linux user types the folder as Linux writes it: the installation names it in the system's
// form, so a later installation into the same folder typed the other way lists each file once
// in the log, and the links name their targets without the current folder in front.
TEST_F(SetupTest, AFolderTypedWithSlashesIsTheSameFolderInTheLogAndTheLinks) {
    UsePackage([](TPackageDescription& p) { p.RequiredFiles.Count = 0; });
    ZipFixture::TFixtureArchive volume;
    // Each entry is a real password-protected archive member whose contents are its own name, so
    // this run installs successfully.
    for (const char* name : {"VORNforZat/XRforZat.chm", "VORNforZat/readme.txt", "LIB/xrtasks.dat"}) {
        ZipFixture::TFixtureEntry e;
        e.Name = name;
        e.Data = name;
        e.Password = ArchivePassword;
        volume.Entries.push_back(e);
    }
    WriteFileBytes(Dist() + "\\setup.dat", ZipFixture::BuildZip(volume).Bytes);
    const AnsiString target = Dir / "XR4";
    const AnsiString log = target + "\\UNINST\\vornforzat1_0.log";
    const AnsiString link = Dir / "programs\\VORN for Zat\\VORN for Zat Readme.lnk";
    ForceDirectories(Dir / "programs");
    // The same folder is typed first in the host's slash form with a trailing "/", then in the
    // backslash form, and both must give one InstallDir.
    for (const AnsiString& typed : {AnsiString(HostPath(target)) + "/", target}) {
        SCOPED_TRACE(typed);
        Application->DestroyForms();
        TInstF1& f = StartAndShow();
        TTestDriver::Type(*f.Edit1, typed);
        TTestDriver::Click(*f.Button4);
        // On failure, the text of the last box is printed.
        ASSERT_EQ(InstallExitStatus(), ExitInstalled) << BoxTexts().back();
        EXPECT_EQ(PackageDescription.InstallDir, target);
        AnsiString expected;
        for (const char* line : {"VORNforZat\\XRforZat.chm", "VORNforZat\\readme.txt", "LIB\\xrtasks.dat"})
            expected += target + "\\" + line + "\r\n";
        // After the extracted files, the log lists the two links that were created.
        expected += Dir / "programs\\VORN for Zat\\XR for Zat Info.lnk\r\n" + link + "\r\n";
        const std::string written = ReadFileBytes(log);
        // The first log line is skipped, and only the lines that follow it are compared.
        EXPECT_EQ(written.substr(written.find("\r\n") + 2), expected);
        // The link's local base path, in CP1251, is the target in the system's form.
        const std::string bytes = ReadFileBytes(link);
        EXPECT_NE(bytes.find(target + "\\VORNforZat\\readme.txt"), std::string::npos);
        // The link must not contain the current folder with a separator appended.
        EXPECT_EQ(bytes.find(GetCurrentDir() + "\\"), std::string::npos);
    }
}
#endif

// An installation killed half way: its journal names the old file it moved aside and the
// new file it put in its place. `record`: whether the user's record names the journal.
namespace {

// The journal begins, and tool.exe is moved aside into the backup and replaced, then new.txt is
// created. The result is one old file to restore and two new ones to delete: the new tool.exe and
// new.txt.
void LeaveAKilledRun(const AnsiString& target, const AnsiString& recordFolder, bool record) {
    ForceDirectories(target);
    WriteFileBytes(target + "\\tool.exe", "old tool");
    const AnsiString backup = target + "\\$$backup$";
    // Without a record, an empty record path leaves the journal to be found only inside the target
    // folder.
    TRunJournal journal(target, target + "\\TEMP", backup,
                        record ? TRunJournal::RecordPathFor(recordFolder, backup + "\\journal") : AnsiString());
    ASSERT_TRUE(journal.Begin());
    ASSERT_TRUE(CreateDir(target + "\\TEMP"));
    journal.Prepare(target + "\\tool.exe");
    ASSERT_TRUE(journal.MoveAside(target + "\\tool.exe"));
    WriteFileBytes(target + "\\tool.exe", "new tool");
    journal.Prepare(target + "\\new.txt");
    WriteFileBytes(target + "\\new.txt", "new");
    // The journal object goes without a word, as the killed process did.
}

// The counts 1 and 2 follow from what LeaveAKilledRun does: one file moved aside, and two files
// written in its place or added.
AnsiString UndoneText(const AnsiString& target) {
    return "Предыдущая установка в каталог \"" + target +
           "\" была прервана. Сделанные ею изменения отменены.\r\n"
           "Восстановлено прежних файлов: 1, удалено новых файлов: 2.";
}

}  // namespace

TEST_F(SetupTest, AKilledRunIsUndoneWhenTheProgramStartsAndTheUserIsToldOnce) {
    const AnsiString target = Dir / "elsewhere\\XR4";
    // The record lies in Dir/state/vornsetup, so the start finds the journal without the user
    // choosing the folder.
    LeaveAKilledRun(target, Dir / "state\\vornsetup", true);
    StartAndShow();
    ASSERT_EQ(Driver->Boxes.size(), 1u);
    EXPECT_EQ(Driver->Boxes[0].Type, mtInformation);
    EXPECT_EQ(Driver->Boxes[0].Text, UndoneText(target));
    EXPECT_EQ(ReadFileBytes(target + "\\tool.exe"), "old tool");
    EXPECT_FALSE(PathExists(target + "\\new.txt"));
    EXPECT_FALSE(PathExists(target + "\\TEMP"));
    EXPECT_FALSE(PathExists(target + "\\$$backup$"));
    // Undoing the run also empties the record folder, which is why the message appears only once.
    EXPECT_TRUE(FindFiles(Dir / "state\\vornsetup\\*").empty());
    EXPECT_FALSE(Application->Terminated()) << "and the program goes on as usual";
}

// Without a record (another user's run, a lost profile), the run's journal is found in the
// target folder when the user chooses it, before the next run starts there.
TEST_F(SetupTest, AKilledRunWithoutItsRecordIsFoundInTheChosenFolder) {
    UsePackage([](TPackageDescription& p) { p.RequiredFiles.Count = 0; });
    const AnsiString target = Dir / "XR4";
    LeaveAKilledRun(target, AnsiString(), false);
    TInstF1& f = StartAndShow();
    // Nothing is found at start, because no record names the journal.
    EXPECT_TRUE(Driver->Boxes.empty());
    TTestDriver::Type(*f.Edit1, target);
    TTestDriver::Click(*f.Button4);
    // The undo message comes first, when the folder is chosen, and the run's read error follows
    // it.
    ASSERT_EQ(Driver->Boxes.size(), 2u);
    EXPECT_EQ(Driver->Boxes[0].Text, UndoneText(target));
    // Then the run, whose volume here is no archive.
    EXPECT_EQ(Driver->Boxes[1].Text.substr(0, 25), "Ошибка при чтении данных.");
    EXPECT_EQ(ReadFileBytes(target + "\\tool.exe"), "old tool");
    EXPECT_FALSE(PathExists(target + "\\new.txt"));
}
