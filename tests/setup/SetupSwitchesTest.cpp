// The command-line switches: what each form parses to, what is refused, how they lie over
// setup.ini, the components they name, and the start of the program with them (no box
// waits in the unattended modes, nothing is touched on a refusal).
#include "install/RunLog.h"
#include "install/SpaceCheck.h"
#include "platform/rtl/CodePage.h"
#include "setup/SetupStart.h"
#include "setup/SetupSwitches.h"
#include "tests/common/ZipWriter.h"
#include "tests/setup/SetupFixture.h"

namespace {

// One row of the parse table: the arguments as the program would get them, and the checks run on
// what they parse to.
struct ParseCase {
    std::vector<AnsiString> args;
    std::function<void(const TSetupSwitches&)> check;
};

// Each row is parsed on its own into a fresh TSetupSwitches. Together the rows show that case does
// not matter, that /, - and -- all lead a switch, that /VERYSILENT wins over /SILENT in either
// order, and that /S counts as very silent. They also show that /SUPPRESSMSGBOXES and /NORESTART
// are accepted but change nothing.
TEST(SetupSwitches, EachFormParsesToItsField) {
    const std::vector<ParseCase> cases = {
        {{}, [](const TSetupSwitches& s) {
             // With no arguments every field keeps its default: a window run, no log, no flags,
             // and the default wait for held files.
             EXPECT_EQ(s.Mode, smNormal);
             EXPECT_FALSE(s.KeepsLog());
             EXPECT_FALSE(s.HasDir || s.HasComponents || s.NoIcons || s.NoDesktop || s.NoRun || s.SkipHeld);
             EXPECT_EQ(s.HeldWaitSeconds, TSetupSwitches::DefaultHeldWaitSeconds);
         }},
        {{"/SILENT"}, [](const TSetupSwitches& s) { EXPECT_EQ(s.Mode, smSilent); EXPECT_TRUE(s.KeepsLog()); }},
        {{"/silent", "/VerySilent"}, [](const TSetupSwitches& s) { EXPECT_EQ(s.Mode, smVerySilent); }},
        {{"/VERYSILENT", "/SILENT"}, [](const TSetupSwitches& s) { EXPECT_EQ(s.Mode, smVerySilent); }},
        {{"/S"}, [](const TSetupSwitches& s) { EXPECT_EQ(s.Mode, smVerySilent); }},
        {{"-verysilent"}, [](const TSetupSwitches& s) { EXPECT_EQ(s.Mode, smVerySilent); }},
        {{"--help"}, [](const TSetupSwitches& s) { EXPECT_TRUE(s.Help); }},
        {{"/?"}, [](const TSetupSwitches& s) { EXPECT_TRUE(s.Help); }},
        {{"/DIR=C:\\Program Files\\XR4"}, [](const TSetupSwitches& s) { EXPECT_EQ(s.Dir, "C:\\Program Files\\XR4"); }},
        {{"/dir=\"C:\\Мои программы\\XR4\""}, [](const TSetupSwitches& s) { EXPECT_EQ(s.Dir, "C:\\Мои программы\\XR4"); }},
        {{"--dir=/opt/xr4"}, [](const TSetupSwitches& s) { EXPECT_EQ(s.Dir, "/opt/xr4"); }},
        {{"/DIR=\\\\server\\share\\XR4"}, [](const TSetupSwitches& s) { EXPECT_EQ(s.Dir, "\\\\server\\share\\XR4"); }},
        // The other family's /D= takes the rest of the command line, blanks and all.
        {{"/S", "/D=C:\\Program", "Files", "(x86)\\XR4"}, [](const TSetupSwitches& s) {
             // /D= joins the remaining arguments with single blanks: "C:\Program", "Files" and
             // "(x86)\XR4" become "C:\Program Files (x86)\XR4". It still sits beside /S before it.
             EXPECT_EQ(s.Mode, smVerySilent);
             EXPECT_EQ(s.Dir, "C:\\Program Files (x86)\\XR4");
         }},
        {{"/COMPONENTS=Samples, 3 ,,Docs"}, [](const TSetupSwitches& s) {
             // The list is split on commas, blanks around items are trimmed and empty items are
             // dropped: "Samples, 3 ,,Docs" gives Samples, 3, Docs. Numbers stay as text until
             // ResolveComponentSwitch.
             EXPECT_TRUE(s.HasComponents);
             EXPECT_EQ(s.Components, (std::vector<AnsiString>{"Samples", "3", "Docs"}));
         }},
        {{"/COMPONENTS="}, [](const TSetupSwitches& s) {
             // An empty value still counts as given, with an empty list. This differs from a
             // missing switch, and ResolveComponentSwitch then decides whether nothing chosen is
             // allowed.
             EXPECT_TRUE(s.HasComponents);
             EXPECT_TRUE(s.Components.empty());
         }},
        {{"/NOICONS", "/nodesktop", "/NoRun", "/SKIPHELD"}, [](const TSetupSwitches& s) {
             EXPECT_TRUE(s.NoIcons && s.NoDesktop && s.NoRun && s.SkipHeld);
         }},
        {{"/LOG"}, [](const TSetupSwitches& s) { EXPECT_TRUE(s.Log && s.LogFile.empty() && s.KeepsLog()); }},
        {{"/LOG=C:\\logs\\xr4.log"}, [](const TSetupSwitches& s) { EXPECT_EQ(s.LogFile, "C:\\logs\\xr4.log"); }},
        {{"/LOADINF=\\\\server\\deploy\\xr4.ini"}, [](const TSetupSwitches& s) {
             // A UNC path is kept as written, both leading backslashes included.
             EXPECT_EQ(s.SettingsFile, "\\\\server\\deploy\\xr4.ini");
         }},
        {{"/HELDWAIT=0"}, [](const TSetupSwitches& s) { EXPECT_EQ(s.HeldWaitSeconds, 0); }},
        {{"/HELDWAIT=86400"}, [](const TSetupSwitches& s) { EXPECT_EQ(s.HeldWaitSeconds, 86400); }},
        {{"/SUPPRESSMSGBOXES", "/NORESTART"}, [](const TSetupSwitches& s) { EXPECT_EQ(s.Mode, smNormal); }},
    };
    for (const ParseCase& c : cases) {
        TSetupSwitches s;
        AnsiString error;
        AnsiString joined;
        // The joined arguments serve only as the trace label, so a failing row can be told apart.
        for (const AnsiString& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        // ASSERT ends the whole test at the first row that does not parse, since its check would
        // read fields that were never set.
        ASSERT_TRUE(ParseSetupSwitches(c.args, s, error)) << error;
        EXPECT_TRUE(error.empty());
        c.check(s);
    }
}

// Every refusal ends with the same hint line. The rows cover several cases: a bare word such as
// "setup.dat" counts as an unknown switch, a longer spelling (/SILENTLY) is not taken as a prefix
// match, and a flag switch may not carry a value. Empty or relative folders are refused, and
// /HELDWAIT accepts only plain digits from 0 to 86400, so a sign, a suffix or a number too large
// for an int is refused.
TEST(SetupSwitches, UnknownSwitchesAndBadValuesAreRefusedWithTheirMessage) {
    const char* const hint = "\r\nСписок ключей выводит ключ /?.";
    const std::vector<std::pair<std::vector<AnsiString>, AnsiString>> cases = {
        {{"/QUIET"}, "Неизвестный ключ командной строки: \"/QUIET\"."},
        {{"/SILENT", "setup.dat"}, "Неизвестный ключ командной строки: \"setup.dat\"."},
        {{"/SILENTLY"}, "Неизвестный ключ командной строки: \"/SILENTLY\"."},
        {{"/SILENT=1"}, "Ключ /SILENT не принимает значения."},
        {{"/NOICONS=0"}, "Ключ /NOICONS не принимает значения."},
        {{"/DIR"}, "Ключу /DIR нужно значение."},
        {{"/DIR="}, "Неверное значение ключа /DIR: \"\"."},
        {{"/DIR=XR4"}, "Неверное значение ключа /DIR: \"XR4\"."},
        {{"/D=Program Files"}, "Неверное значение ключа /D: \"Program Files\"."},
        {{"/COMPONENTS"}, "Ключу /COMPONENTS нужно значение."},
        {{"/LOG="}, "Неверное значение ключа /LOG: \"\"."},
        {{"/LOADINF"}, "Ключу /LOADINF нужно значение."},
        {{"/HELDWAIT=-1"}, "Неверное значение ключа /HELDWAIT: \"-1\"."},
        {{"/HELDWAIT=86401"}, "Неверное значение ключа /HELDWAIT: \"86401\"."},
        {{"/HELDWAIT=10s"}, "Неверное значение ключа /HELDWAIT: \"10s\"."},
        {{"/HELDWAIT=99999999999"}, "Неверное значение ключа /HELDWAIT: \"99999999999\"."},
    };
    // A fresh TSetupSwitches for each row, so that no earlier row's fields can affect the result.
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(args.back());
        TSetupSwitches s;
        AnsiString error;
        EXPECT_FALSE(ParseSetupSwitches(args, s, error));
        EXPECT_EQ(error, message + hint);
    }
    // The other switches are still read, before and after, so that a silent run still logs
    // the refusal; the first refusal is the one told.
    TSetupSwitches s;
    AnsiString error;
    // /BAD is the first refusal and the one reported. /LOG= after it is still read, and /WORSE is
    // refused as well but its message is dropped.
    EXPECT_FALSE(ParseSetupSwitches({"/VERYSILENT", "/BAD", "/LOG=C:\\x.log", "/WORSE"}, s, error));
    EXPECT_EQ(s.Mode, smVerySilent);
    EXPECT_EQ(s.LogFile, "C:\\x.log");
    EXPECT_EQ(error, "Неизвестный ключ командной строки: \"/BAD\"." + AnsiString(hint));
}

// Names are matched case-insensitively against the folder name or the caption (Cyrillic included),
// or taken as a 1-based number. The result marks the components in list order. For example
// "samples" and "3" give {true, false, true}, and "1" with "Samples" marks the first component
// only once.
TEST(SetupSwitches, ComponentsAreNamedByFolderCaptionOrNumber) {
    TComponentList list;
    list.Add("Примеры", "Samples");
    list.Add("Документация", "Docs");
    list.Add("Инструменты", "Tools");
    struct Case {
        std::vector<AnsiString> names;
        bool allowEmpty;
        bool ok;
        std::vector<bool> checked;
        AnsiString error;
    };
    const char* const hint = "\r\nСписок ключей выводит ключ /?.";
    // With three components, "0" and "4" fall outside 1..3. An empty list passes only when
    // allowEmpty is set.
    const std::vector<Case> cases = {
        {{"samples", "3"}, false, true, {true, false, true}, ""},
        {{"ДОКУМЕНТАЦИЯ"}, false, true, {false, true, false}, ""},
        {{"1", "Samples"}, false, true, {true, false, false}, ""},
        {{}, true, true, {false, false, false}, ""},
        {{}, false, false, {}, "Не выбран ни один компонент."},
        {{"4"}, false, false, {}, "Компонента \"4\" нет в пакете."},
        {{"0"}, false, false, {}, "Компонента \"0\" нет в пакете."},
        {{"Docs", "Extras"}, false, false, {}, "Компонента \"Extras\" нет в пакете."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.empty() ? AnsiString("(none)") : c.names.back());
        TSetupSwitches s;
        // The switches are filled in by hand, so only the resolution is under test here, not the
        // parse.
        s.HasComponents = true;
        s.Components = c.names;
        std::vector<bool> checked;
        AnsiString error;
        ASSERT_EQ(ResolveComponentSwitch(s, list, c.allowEmpty, checked, error), c.ok);
        // The checked flags are compared only on success and the error text only on refusal.
        if (c.ok)
            EXPECT_EQ(checked, c.checked);
        else
            EXPECT_EQ(error, c.error + hint);
    }
    // A package with no components refuses any /COMPONENTS, even one whose number would fit a
    // filled list.
    TSetupSwitches s;
    s.HasComponents = true;
    s.Components = {"1"};
    std::vector<bool> checked;
    AnsiString error;
    EXPECT_FALSE(ResolveComponentSwitch(s, TComponentList(), false, checked, error));
    EXPECT_EQ(error, AnsiString("В пакете нет компонентов для выбора; ключ /COMPONENTS неприменим.") + hint);
}

// Runs the whole program through RunSetupProgram, with a log, and reads back what it wrote.
class SwitchStartTest : public SetupTest {
protected:
    // The global switches, the box answerer and the run log are cleared here, because
    // SetupTest::TearDown does not touch them.
    void TearDown() override {
        SetupSwitches = TSetupSwitches();
        SetMessageBoxAnswerer(nullptr);
        RunLog().Close();
        SetupTest::TearDown();
    }
    // Each start gets /LOG= added, so every run writes its log to Dir/run.log and Logged can
    // search it. The result is the program's exit status.
    int Start(std::vector<AnsiString> args) {
        args.push_back("/LOG=" + LogFile());
        return RunSetupProgram(args, true);
    }
    AnsiString LogFile() const { return Dir / "run.log"; }
    // The run log as text of the system (it is written in UTF-8).
    AnsiString LogText() const {
        AnsiString text;
        Utf8ToAnsi(ReadFileBytes(LogFile()), text);
        return text;
    }
    // A plain substring search over the whole log, so a text matches wherever it stands in a line.
    bool Logged(const AnsiString& text) const { return LogText().find(text) != AnsiString::npos; }
};

TEST_F(SwitchStartTest, ASwitchOverridesSetupIniWhichOverridesThePackage) {
    WriteVolume();
    // The file names a folder, turns desktop links off and turns running on, so each rule of
    // precedence is seen in one start.
    WriteSettings("[Main]\r\nInstallDir=C:\\FromIni\r\n[Links]\r\nDesktop=0\r\n[Setup]\r\nRun=1\r\n");
    AnsiString error;
    ASSERT_TRUE(ParseSetupSwitches({"/DIR=C:\\FromSwitch", "/NORUN", "/NOICONS"}, SetupSwitches, error));
    TInstF1& f = StartSetup();
    EXPECT_EQ(f.Edit1->Text(), "C:\\FromSwitch");
    EXPECT_FALSE(Settings.Run) << "the switch over the file";
    EXPECT_FALSE(Settings.StartMenu) << "the switch over the default";
    EXPECT_FALSE(Settings.Desktop) << "the file over the default, no switch";
    EXPECT_TRUE(Settings.SelectDialog && Settings.FinalMessage) << "a window run keeps the rest";

    // A settings file of another place, with the switches again over it.
    Application->DestroyForms();
    const AnsiString other = Dir / "deploy\\xr4.ini";
    ForceDirectories(Dir / "deploy");
    WriteFileBytes(other, "[Main]\r\nInstallDir=C:\\FromOther\r\nFinalMessage=1\r\n");
    // The switches from before are parsed over. The check on g.Edit1 expects the earlier /DIR= to
    // be gone, since a kept /DIR= would win over the file.
    ASSERT_TRUE(ParseSetupSwitches({"/LOADINF=" + other, "/SILENT"}, SetupSwitches, error));
    TInstF1& g = StartSetup();
    EXPECT_EQ(g.Edit1->Text(), "C:\\FromOther");
    // Desktop is true again because the first file's Desktop=0 is not read once /LOADINF= names
    // another file.
    EXPECT_TRUE(Settings.Desktop) << "setup.ini beside the program is not read then";
    EXPECT_FALSE(Settings.FinalMessage || Settings.SelectDialog) << "nobody reads a report or chooses in silence";
}

TEST_F(SwitchStartTest, ARefusedSwitchEndsWithStatusOneBeforeAnythingIsTouched) {
    WriteVolume();
    const AnsiString target = Dir / "target";
    struct Case {
        std::vector<AnsiString> args;
        AnsiString message;
        // The box is expected only in a window run. The silent modes put the message in the log
        // alone.
        bool box;  // a box only where somebody is there to read it
    };
    const std::vector<Case> cases = {
        {{"/DIR=" + target, "/BOGUS"}, "Неизвестный ключ командной строки: \"/BOGUS\".", true},
        {{"/VERYSILENT", "/DIR=" + target, "/BOGUS"}, "Неизвестный ключ командной строки: \"/BOGUS\".", false},
        {{"/SILENT", "/DIR=" + target, "/LOADINF=" + (Dir / "missing.ini")},
         "Не найден файл настроек \"" + (Dir / "missing.ini") + "\".", false},
        {{"/SILENT", "/DIR=" + target, "/COMPONENTS=Samples"},
         "В пакете нет компонентов для выбора; ключ /COMPONENTS неприменим.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        // Boxes are cleared so that each row counts only its own.
        Driver->Boxes.clear();
        EXPECT_EQ(Start(c.args), ExitNotInstalled);
        EXPECT_TRUE(Logged(c.message)) << LogText();
        EXPECT_TRUE(Logged("Код завершения: 1 (ничего не установлено)"));
        // Exactly one box in the window run and none in the silent ones. The text starts with the
        // message because the hint follows it.
        EXPECT_EQ(Driver->Boxes.size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_TRUE(Driver->Boxes[0].Text.starts_with(c.message));
        }
        // /DIR= named the target, but the refusal comes before any folder is made.
        EXPECT_FALSE(PathExists(target));
        // The fixture's teardown runs once for the whole test, so each row resets the global
        // switches and the forms itself.
        SetupSwitches = TSetupSwitches();
        Application->DestroyForms();
    }
}

TEST_F(SwitchStartTest, TheUnattendedModesAnswerEveryBoxThemselvesAndEnd) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        AnsiString target;
        AnsiString logged;
    };
    // The last case leaves its package in place.
    const std::vector<Case> cases = {
        {"missing volume", [] {}, Dir / "target", "Не найден файл setup.dat."},
        {"missing base product", [&] { WriteVolume(); }, Dir / "target", "базовый вариант задачника не найден."},
        {"folder that cannot be made",
         [&] {
             WriteVolume();
             WriteFileBytes(Dir / "file", "x");
             // Dir/file is an ordinary file, so Dir/file\XR4 cannot be made. The package has no
             // required files, so the run gets past the base product check to folder creation.
             UsePackage([](TPackageDescription& p) { p.RequiredFiles.Count = 0; });
         },
         Dir / "file\\XR4", "Невозможно создать каталог \"" + (Dir / "file\\XR4") + "\"."},
    };
    for (const char* mode : {"/SILENT", "/VERYSILENT"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode) + " " + c.name);
            // Each case starts with no volume and no test package, so prepare decides both. The
            // first case therefore has neither.
            DeleteFile(Dist() + "\\setup.dat");
            SetPackageForTests(nullptr);
            c.prepare();
            Driver->Boxes.clear();
            Driver->ShownForms.clear();
            EXPECT_EQ(Start({mode, "/DIR=" + c.target}), ExitNotInstalled);
            EXPECT_TRUE(Driver->Boxes.empty()) << "a box reached the user: " << Driver->Boxes[0].Text;
            EXPECT_TRUE(Driver->ShownForms.empty()) << "the setup window was shown";
            EXPECT_TRUE(Logged(c.logged)) << LogText();
            // A box answered by the program itself is logged with that mark, apart from an answer
            // a user gave.
            EXPECT_TRUE(Logged("Ответ: OK (без вопроса)"));
            EXPECT_TRUE(Logged("Код завершения: 1 (ничего не установлено)"));
            EXPECT_FALSE(PathExists(c.target));
            SetupSwitches = TSetupSwitches();
            SetMessageBoxAnswerer(nullptr);
            Application->DestroyForms();
        }
    }
}

TEST_F(SwitchStartTest, ASecondProgramOnAFolderBeingInstalledSaysSoAndTouchesNothing) {
    WriteVolume();
    const AnsiString target = Dir / "target";
    WriteRequiredFiles(target);
    const AnsiString message = "В каталог \"" + target +
                               "\" уже выполняется установка другой программой установки.\r\n"
                               "Дождитесь её окончания или выберите другой каталог.";
    // A lock held by the test stands for the first program installing into the same folder.
    TFolderRunLock running;  // the first program's
    ASSERT_TRUE(running.Acquire(target));

    EXPECT_EQ(Start({"/VERYSILENT", "/DIR=" + target}), ExitNotInstalled);
    EXPECT_TRUE(Driver->Boxes.empty());
    // The log has each text on one line.
    EXPECT_TRUE(Logged(ReplaceTextAscii(message, "\r\n", " "))) << LogText();
    // The UNINST folder is not made, so nothing in the target was touched.
    EXPECT_FALSE(PathExists(target + "\\UNINST"));
    SetupSwitches = TSetupSwitches();
    SetMessageBoxAnswerer(nullptr);
    Application->DestroyForms();

    // With the window: the box, and the window stays for another folder or another try,
    // which goes on once the first program has ended.
    WriteSettings("[Main]\r\nInstallDir=" + target + "\r\n");
    TInstF1& f = StartAndShow();
    Driver->Boxes.clear();
    TTestDriver::Click(*f.Button4);
    ASSERT_EQ(BoxTexts(), std::vector<AnsiString>{message});
    EXPECT_FALSE(RunWindowShown());
    // The refusal leaves the application running, so the user can try again.
    EXPECT_FALSE(Application->Terminated());
    // Once the lock is released, the same click opens the run window.
    running.Release();
    TTestDriver::Click(*f.Button4);
    EXPECT_TRUE(RunWindowShown());
}

// A volume of the fixture writer: the files of a package, stored (sizes as given).
void WritePackageVolume(const AnsiString& path, const std::vector<std::pair<const char*, size_t>>& files) {
    // Each entry holds `size` bytes of 'x', so the sizes the space check reads are known exactly.
    ZipFixture::TFixtureArchive archive;
    for (const auto& [name, size] : files) {
        ZipFixture::TFixtureEntry e;
        e.Name = name;
        e.Data = std::string(size, 'x');
        archive.Entries.push_back(e);
    }
    WriteFileBytes(path, ZipFixture::BuildZip(archive).Bytes);
}

TEST_F(SwitchStartTest, APackageThatDoesNotFitIsRefusedBeforeAnythingIsWritten) {
    WritePackageVolume(Dist() + "\\setup.dat", {{"LIB/a.dat", 300000}, {"b.txt", 100000}});
    const AnsiString target = Dir / "new\\XR4";
    UsePackage([](TPackageDescription& p) { p.RequiredFiles.Count = 0; });
    // 500 KiB, which is 512000 bytes, is less than the need worked out below.
    int64_t free = 500 * 1024;
    AnsiString asked;
    // The free space is supplied by the test, and the path asked for is recorded to check which
    // folder is measured.
    StartupServices().DiskFreeSpace = [&](const AnsiString& path, int64_t& bytes) {
        asked = path;
        bytes = free;
        return true;
    };
    // 300000 and 100000 bytes in whole clusters, the larger once more, and the margin.
    const int64_t need = 303104 + 102400 + 303104 + TSpaceNeed::Margin;
    const AnsiString message = "Для установки задачника VORN for Zat в каталог \"" + target + "\" нужно " +
                               SpaceText(need) + " на диске, а свободно 500 КБ.\r\n"
                               "Освободите место на диске или выберите другой каталог.";
    WriteSettings("[Main]\r\nInstallDir=" + target + "\r\n");
    TInstF1& f = StartAndShow();
    // The need is shown in the window before the button is pressed.
    EXPECT_EQ(f.Label7->Caption(), "Нужно на диске: " + SpaceText(need));
    TTestDriver::Click(*f.Button4);
    ASSERT_EQ(BoxTexts(), std::vector<AnsiString>{message});
    // Free space is asked for the target itself, even though it does not exist yet.
    EXPECT_EQ(asked, target);
    EXPECT_FALSE(RunWindowShown()) << "the window stays for another folder";
    // Dir/new had to be made on the way to the target and is removed again after the refusal.
    EXPECT_FALSE(PathExists(Dir / "new")) << "the folders made for the target are gone again";

    // Unattended: the figures in the log, status 1, nothing written.
    Application->DestroyForms();
    // No /DIR= is given, so the target comes from setup.ini's InstallDir, which is still in place.
    EXPECT_EQ(Start({"/VERYSILENT"}), ExitNotInstalled);
    // The log shows every part of the sum from the comment above. "Копии системных файлов" (copies
    // of system files) is 0 here.
    EXPECT_TRUE(Logged("Место на диске: нужно " + IntToStr(need) + " байт (файлы 405504, промежуточная копия 303104, "
                       "копии системных файлов 0, запас " + IntToStr(TSpaceNeed::Margin) + "), свободно 512000 байт"))
        << LogText();
    EXPECT_TRUE(Logged(ReplaceTextAscii(message, "\r\n", " ")));
    EXPECT_FALSE(PathExists(Dir / "new"));
    SetupSwitches = TSetupSwitches();
    SetMessageBoxAnswerer(nullptr);
    Application->DestroyForms();

    // Room enough: the run starts.
    free = need;
    ForceDirectories(target);
    TInstF1& g = StartAndShow();
    Driver->Boxes.clear();
    TTestDriver::Click(*g.Button4);
    EXPECT_TRUE(RunWindowShown());
}

// With the window and /LOG=, the user still answers every box; the log has the box and the
// answer the user gave.
TEST_F(SwitchStartTest, AWindowRunWithALogAsksTheUserAndLogsTheAnswer) {
    WriteVolume();
    // AutoRun=1 starts the run without a click. The empty folder lacks the base product, so the
    // box comes from that check.
    WriteSettings("[Main]\r\nAutoRun=1\r\nInstallDir=" + (Dir / "empty") + "\r\n");
    // Start adds only /LOG=, so this is a window run: the test driver answers the box in the
    // user's place.
    EXPECT_EQ(Start({}), ExitNotInstalled);
    ASSERT_EQ(Driver->Boxes.size(), 1u) << "the user was not asked";
    EXPECT_NE(Driver->Boxes[0].Text.find("базовый вариант задачника не найден."), AnsiString::npos);
    ASSERT_FALSE(Driver->ShownForms.empty());
    EXPECT_EQ(Driver->ShownForms.front(), InstF1);
    EXPECT_TRUE(Logged("Сообщение \"Ошибка\": Для успешной установки задачника VORN for Zat")) << LogText();
    // The line ends right after OK, without the "(без вопроса)" ("without a question") mark that
    // the unattended runs add.
    EXPECT_TRUE(Logged("Ответ: OK\r\n")) << "the user's answer, not one of the program's own";
}

TEST_F(SwitchStartTest, HelpIsShownAndNothingElse) {
    // RunSetupProgram is called directly, so no /LOG= is added. Help gives one information box
    // with the full help text.
    EXPECT_EQ(RunSetupProgram({"/?"}, true), ExitInstalled);
    ASSERT_EQ(Driver->Boxes.size(), 1u);
    EXPECT_EQ(Driver->Boxes[0].Type, mtInformation);
    EXPECT_EQ(Driver->Boxes[0].Text, SetupSwitchesHelp());
    // Every switch the parser accepts in its long form is named in the help.
    for (const char* sw : {"/SILENT", "/VERYSILENT", "/DIR=", "/D=", "/COMPONENTS=", "/NOICONS", "/NODESKTOP", "/NORUN",
                           "/LOG", "/LOADINF=", "/SKIPHELD", "/HELDWAIT="})
        EXPECT_NE(SetupSwitchesHelp().find(sw), AnsiString::npos) << sw;
    // No form is shown, so help ends the program before setup starts.
    EXPECT_TRUE(Driver->ShownForms.empty());
}

}  // namespace
