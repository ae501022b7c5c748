// The finishing steps through the run: shortcuts as the settings allow, the group folder and
// its failure, the merge of a repeated installation's log, an association, and the
// follow-up program.
#include "tests/install/RunFixture.h"

#include "platform/os/Registry.h"
#include "platform/rtl/SysUtils.h"

#include <chrono>
#include <thread>

#ifndef _WIN32
#include "platform/os/posix/Faults.h"
#include "tests/common/HostTools.h"

#include <sys/stat.h>
#endif

namespace {

const AnsiString kClosing =
    "Из-за указанных проблем задачник VORN for Zat может работать не вполне корректно.\r\n"
    "Рекомендуется перезагрузить компьютер и повторно выполнить установку задачника VORN for Zat.";

}  // namespace

class FinishTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        AddShortcuts();
        WriteVolume(1, {Entry("docs/readme.txt", "read me"), Entry("bin/tool.exe", "MZ")});
    }
    static AnsiString GroupSentence() {
        return "Ярлыки задачника VORN for Zat помещены в группу \"VORN for Zat\" раздела \"Программы\" меню \"Пуск\".";
    }
    AnsiString GroupLink() const { return PackageDescription.ProgramsDir + "\\VORN for Zat\\Readme.lnk"; }
    AnsiString DesktopLink() const { return PackageDescription.DesktopDir + "\\Tool.lnk"; }
    AnsiString PlacedLines() const {
        return FirstLogLine() + "\r\n" + Target("docs\\readme.txt") + "\r\n" + Target("bin\\tool.exe") + "\r\n";
    }
};

TEST_F(FinishTest, SettingsLeaveOutDesktopOrStartMenuShortcuts) {
    struct Case {
        bool desktop, startMenu;
        bool groupLink, desktopLink;
        int position;
    } const cases[] = {
        {false, true, true, false, 100 + 10},
        {true, false, false, true, 100 + 5},
    };
    const TPackageDescription package = PackageDescription;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop ? "Start menu off" : "desktop off");
        PackageDescription = package;  // as compiled in, as at every start of the program
        Settings.Desktop = c.desktop;
        Settings.StartMenu = c.startMenu;
        Settings.FinalMessage = true;
        EXPECT_EQ(Run(), ExitInstalled);
        EXPECT_EQ(FileExists(GroupLink()), c.groupLink);
        EXPECT_EQ(DirectoryExists(PackageDescription.ProgramsDir + "\\VORN for Zat"), c.startMenu);
        EXPECT_EQ(FileExists(DesktopLink()), c.desktopLink);
        EXPECT_EQ(InstF3->ProgressBar1->Position(), c.position);
        EXPECT_EQ(ReadFileBytes(LogPath()), PlacedLines() + (c.groupLink ? GroupLink() : DesktopLink()) + "\r\n");
        ASSERT_EQ(Driver->Boxes.size(), 1u);
        EXPECT_EQ(Driver->Boxes[0].Text.find("Ярлыки") != AnsiString::npos, c.startMenu);
        // The next case starts afresh.
        Application->DestroyForms();
        Driver->Boxes.clear();
        RemoveTree(PackageDescription.InstallDir);
        RemoveTree(PackageDescription.ProgramsDir + "\\VORN for Zat");
        DeleteFile(DesktopLink());
        ForceDirectories(PackageDescription.InstallDir);
    }
}

TEST_F(FinishTest, AnExistingGroupFolderIsUsed) {
    ForceDirectories(PackageDescription.ProgramsDir + "\\VORN for Zat");
    EXPECT_EQ(Run(), ExitInstalled);
    EXPECT_TRUE(InstF3->GroupError.empty());
    EXPECT_TRUE(FileExists(GroupLink()));
}

TEST_F(FinishTest, TheGroupFailingHidesTheShortcutListEvenWithADesktopFailure) {
    TPackageDescription& p = PackageDescription;
    RemoveTree(p.ProgramsDir);
    RemoveTree(p.DesktopDir);
    EXPECT_EQ(Run(), ExitInstalledWithProblems);
    EXPECT_EQ(InstF3->GroupError, "Не удалось создать программную группу \"VORN for Zat\".\r\n");
    EXPECT_EQ(InstF3->FailedShortcuts,
              "\"" + p.ProgramsDir + "\\VORN for Zat\\Readme\", \"" + p.DesktopDir + "\\Tool\", ");
    ASSERT_EQ(Driver->Boxes.size(), 1u);
    EXPECT_EQ(Driver->Boxes[0].Text, "Установка задачника VORN for Zat завершена.\r\n"
                                     "Не удалось создать программную группу \"VORN for Zat\".\r\n" +
                                         kClosing);
    EXPECT_EQ(ReadFileBytes(LogPath()), PlacedLines());
}

// The package composes the group's folder from the Programs folder; where there is none, that
// is the group alone, a folder at the root of the drive or of the file system. Nothing is
// made there: the group fails and its shortcuts are failed shortcuts; with the Start menu
// switched off they are left out as ever.
TEST_F(FinishTest, WithoutAProgramsFolderNothingIsMadeAtTheRoot) {
    TPackageDescription& p = PackageDescription;
    p.ProgramsDir.clear();
    p.Shortcuts.Count = 0;
    AddShortcuts();
    ASSERT_EQ(p.Shortcuts[0].Folder, "\\VORN for Zat");
#ifndef _WIN32
    // Whatever the run tries to make outside its scratch folder is recorded and refused.
    std::vector<AnsiString> outside;
    Faults::Set([&](TFaultOp op, const AnsiString& path) {
        const bool makes = op == TFaultOp::CreateDir || op == TFaultOp::Create || op == TFaultOp::Copy;
        if (!makes || path.starts_with(Dir.Path() + "\\")) return false;
        outside.push_back(path);
        return true;
    });
#endif
    for (const bool startMenu : {true, false}) {
        SCOPED_TRACE(startMenu ? "Start menu on" : "Start menu off");
        Settings.StartMenu = startMenu;
        EXPECT_EQ(Run(), startMenu ? ExitInstalledWithProblems : ExitInstalled);
        EXPECT_EQ(InstF3->GroupError, startMenu ? "Не удалось создать программную группу \"VORN for Zat\".\r\n" : "");
        EXPECT_EQ(InstF3->FailedShortcuts, startMenu ? "\"\\VORN for Zat\\Readme\", " : "");
        EXPECT_TRUE(FileExists(DesktopLink()));
        EXPECT_FALSE(DirectoryExists("\\VORN for Zat"));
        Application->DestroyForms();
        Driver->Boxes.clear();
        DeleteFile(DesktopLink());
    }
#ifndef _WIN32
    EXPECT_TRUE(outside.empty()) << outside.front();
#endif
}

TEST_F(FinishTest, ARepeatedInstallationMergesTheLog) {
    // The second installation is another start of the program: it begins with the package
    // description as compiled in, not with the folders the first run recorded (upper-cased,
    // which names other folders where letter case matters).
    const TPackageDescription package = PackageDescription;
    EXPECT_EQ(Run(), ExitInstalled);
    const std::string first = ReadFileBytes(LogPath());
    Application->DestroyForms();
    PackageDescription = package;
    // The second package has a new file and lists an old one in other letters.
    WriteVolume(1, {Entry("DOCS/README.TXT", "read me again"), Entry("new.txt", "new"), Entry("bin/tool.exe", "MZ")});
    PackageDescription.UninstallTitle = "Другой заголовок";
    EXPECT_EQ(Run(), ExitInstalled);
    EXPECT_EQ(ReadFileBytes(LogPath()), first + Target("new.txt") + "\r\n");
}

TEST_F(FinishTest, AnAssociationIsRegisteredWithItsIconIndex) {
    PackageDescription.Associations.Add({"vrz", "%InstallDir%\\bin", "tool.exe", "Задание VORN", 2});
    EXPECT_EQ(Run(), ExitInstalled);
    AnsiString icon, command;
    EXPECT_TRUE(RegReadString(TRegistryRoot::ClassesRoot, "vrz\\DefaultIcon", "", icon));
    EXPECT_EQ(icon, Target("bin\\tool.exe") + ",2");
    EXPECT_TRUE(RegReadString(TRegistryRoot::ClassesRoot, "vrz\\Shell\\Open\\command", "", command));
    EXPECT_EQ(command, "\"" + Target("bin\\tool.exe") + "\" \"%1\"");
}

#ifndef _WIN32
// A registry file that is not REGEDIT4 cannot take an association: the installation says so
// in its report, with the file's line, and leaves the file as it was.
TEST_F(FinishTest, ARegistryFileThatIsNotRegedit4IsNamedInTheReport) {
    const AnsiString registry = Home / ".config\\vornsetup\\registry.reg";
    ForceDirectories(ExtractFileDir(registry));
    const std::string broken = "REGEDIT4\n[HKEY_CLASSES_ROOT\\.txt]\nvalue=1\n";
    WriteFileBytes(registry, broken);
    PackageDescription.Associations.Add({"vrz", "%InstallDir%\\bin", "tool.exe", "Задание VORN", 2});
    PackageDescription.Associations.Add({"vrr", "%InstallDir%\\bin", "tool.exe", "Результаты VORN", 0});
    EXPECT_EQ(Run(), ExitInstalledWithProblems);
    const AnsiString expected = "Не удалось зарегистрировать типы файлов. Ошибка при чтении реестра: The registry file \"" +
                                registry + "\" cannot be read: line 3 is not a key, a value or a comment.\r\n";
    EXPECT_EQ(InstF3->RegistryError, expected);
    ASSERT_EQ(Driver->Boxes.size(), 1u);
    EXPECT_NE(Driver->Boxes[0].Text.find("завершена.\r\n" + GroupSentence() + "\r\n" + expected + kClosing),
              AnsiString::npos)
        << Driver->Boxes[0].Text;
    EXPECT_EQ(ReadFileBytes(registry), broken);
}
#endif

TEST_F(FinishTest, AMissingFollowUpProgramIsNotStartedAndAddsNoText) {
    PackageDescription.FinishProgram = "%InstallDir%\\bin\\absent.exe";
    PackageDescription.FinishProgramMessage = " Сейчас будет запущена программа.";
    EXPECT_EQ(Run(), ExitInstalled);
    ASSERT_EQ(Driver->Boxes.size(), 1u);
    EXPECT_EQ(Driver->Boxes[0].Text.find("запущена"), AnsiString::npos);
}

#ifndef _WIN32
// The follow-up program is a script beside the setup program; it writes its working folder and
// its argument into a marker file there.
TEST_F(FinishTest, TheFollowUpProgramStartsAfterTheReport) {
    // (The script lies beside the setup program; a packed one is the next test.)
    TPackageDescription& p = PackageDescription;
    const AnsiString script = p.StartDir + "\\after.sh";
    WriteFileBytes(script, "#!/bin/sh\n{ pwd; printf '%s\\n' \"$1\"; } > started.tmp && mv started.tmp started\n");
    ASSERT_EQ(::chmod(HostPath(script).c_str(), 0755), 0);
    p.FinishProgram = script;
    p.FinishParams = "\"%InstallDir%\\a b\"";
    p.FinishWorkDir = "%InstallDir%\\bin";
    p.FinishProgramMessage = " Сейчас будет запущена программа.";
    EXPECT_EQ(Run(), ExitInstalled);
    ASSERT_EQ(Driver->Boxes.size(), 1u);
    EXPECT_TRUE(Driver->Boxes[0].Text.ends_with(" Сейчас будет запущена программа."));
    const AnsiString marker = Target("bin\\started");
    for (int i = 0; i < 1000 && !FileExists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(FileExists(marker)) << "the program was not started";
    EXPECT_EQ(ReadFileBytes(marker), HostPath(Target("bin")) + "\n" + Target("a b") + "\n");
}

// A follow-up program of the package, stored with its execute permission (made on Unix, mode
// 0755): it is placed able to run, and it starts, as the report says; a file stored without
// that permission stays a file.
TEST_F(FinishTest, APackedProgramKeepsItsExecutePermissionAndStarts) {
    TPackageDescription& p = PackageDescription;
    auto program = Entry("bin/after.sh", "#!/bin/sh\necho started > started.tmp && mv started.tmp started\n");
    program.VersionMadeBy = 3 << 8 | 20;
    program.ExternalAttr = 0100755u << 16 | 0x20;
    auto script = Entry("bin/notes.sh", "#!/bin/sh\n");
    script.VersionMadeBy = 3 << 8 | 20;
    script.ExternalAttr = 0100644u << 16 | 0x20;
    WriteVolume(1, {Entry("docs/readme.txt", "read me"), Entry("bin/tool.exe", "MZ"), script, program});
    p.FinishProgram = "%InstallDir%\\bin\\after.sh";
    p.FinishWorkDir = "%InstallDir%\\bin";
    p.FinishProgramMessage = " Сейчас будет запущена программа.";
    EXPECT_EQ(Run(), ExitInstalled);
    ASSERT_EQ(Driver->Boxes.size(), 1u);
    EXPECT_TRUE(Driver->Boxes[0].Text.ends_with(" Сейчас будет запущена программа."));
    struct stat st;
    ASSERT_EQ(::stat(HostPath(Target("bin\\after.sh")).c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IXUSR, 0u);
    for (const char* plain : {"bin\\notes.sh", "bin\\tool.exe"}) {
        ASSERT_EQ(::stat(HostPath(Target(plain)).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0111, 0u) << plain;
    }
    const AnsiString marker = Target("bin\\started");
    for (int i = 0; i < 1000 && !FileExists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(FileExists(marker)) << "the program the report announced did not start";
}
#endif
