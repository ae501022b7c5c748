// The uninstaller through the test driver: a target folder laid out as an installation
// leaves it (the base product's files, the package's files, UNINST with the log and a
// shortcut, a Start-menu group, a desktop shortcut), the program started with the log's
// path, its boxes answered from a script.
#include "uninstall/UninstF1.h"

#include "platform/os/FileSystem.h"
#include "platform/os/HeldFile.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/testdriver/TestDriver.h"
#include "tests/common/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>

#ifndef _WIN32
#include "platform/os/posix/Faults.h"
#include "platform/os/posix/PathMap.h"
#include "tests/common/HostTools.h"

#include <unistd.h>
#endif

namespace {

const AnsiString kTitle = "Удаление VORN for Zat";
const AnsiString kQuestion = "Удалить задачник VORN for Zat и связанные с ним компоненты?";
const AnsiString kDone = "Задачник VORN for Zat полностью удален.";
const AnsiString kPartial = "Задачник VORN for Zat удален, за исключением следующих файлов:";
const AnsiString kFirstLine = kTitle + "|" + kQuestion + "|" + kDone + "|" + kPartial + "|";

}  // namespace

class UninstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        Driver = &TTestDriver::Install();
        for (const char* folder : {"XR4", "programs", "desktop", "system", "outside"}) ForceDirectories(Dir / folder);
        UninstallServices().SpecialFolder = [this](TSpecialFolder folder, AnsiString& path) {
            path = Dir / (folder == TSpecialFolder::Programs ? "programs" : "desktop");
            return true;
        };
        // The base product, there before the installation.
        for (const char* name : {"XR4\\XR.INI", "XR4\\results.vrd"}) WriteFileBytes(Dir / name, "base");
    }
    void TearDown() override {
#ifndef _WIN32
        Faults::Clear();
        PathMap::ClearDrives();
#endif
        Application->DestroyForms();
        UninstF1 = nullptr;
        SetUiBackend(nullptr);
        ResetUninstallServices();
    }

    AnsiString Target(const AnsiString& relative) const { return Dir / ("XR4\\" + relative); }
    AnsiString LogPath() const { return Target("UNINST\\vornforzat1_0.log"); }
    // Writes the files the log lists and the log itself, CR LF, as the installation does.
    void Install(const std::vector<AnsiString>& lines, const AnsiString& firstLine = kFirstLine) {
        AnsiString text = firstLine + "\r\n";
        for (const AnsiString& line : lines) {
            ForceDirectories(ExtractFileDir(line));
            WriteFileBytes(line, "installed");
            text += line + "\r\n";
        }
        ForceDirectories(ExtractFileDir(LogPath()));
        WriteFileBytes(LogPath(), text);
    }
    int Uninstall(const AnsiString& logArgument) { return RunUninstaller({logArgument}, true); }

    // Every file and folder under a folder, relative, folders ending with "\", sorted.
    std::vector<AnsiString> Tree(const AnsiString& folder, const AnsiString& prefix = AnsiString()) const {
        std::vector<AnsiString> out;
        for (const TSearchRec& e : FindFiles(folder + "\\*")) {
            if (e.Attr & faDirectory) {
                out.push_back(prefix + e.Name + "\\");
                for (const AnsiString& sub : Tree(folder + "\\" + e.Name, prefix + e.Name + "\\")) out.push_back(sub);
            } else {
                out.push_back(prefix + e.Name);
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    TScratchDir Dir;
    TTestDriver* Driver = nullptr;
};

TEST_F(UninstallTest, RemovesWhatTheLogListsThenTheLogAndTheFoldersLeftEmptyButNotTheTarget) {
    const AnsiString group = Dir / "programs\\VORN for Zat";
    Install({Target("VORNforZat\\readme.txt"), Target("Задачи\\Урок 1\\Задание 1.txt"), Target("LIB\\xrtasks.dat"),
             Target("docs\\kept\\manual.txt"), group + "\\VORN for Zat Readme.lnk", Dir / "desktop\\Tool.lnk",
             Target("UNINST\\VORNforZatUninstall.lnk")});
    FileSetAttr(Target("LIB\\xrtasks.dat"), faReadOnly | faArchive);
    // A file the user made in an installed folder keeps that folder; a listed file that is
    // already gone is no file that remains.
    WriteFileBytes(Target("docs\\notes.txt"), "mine");
    DeleteFile(Target("docs\\kept\\manual.txt"));
    WriteFileBytes(Dir / "desktop\\mine.lnk", "mine");
    WriteFileBytes(Dir / "system\\zubrem.exe", "MZ");

    AnsiString caption;
    Driver->AnswerBox(mrYes, [&] { caption = Application->MainForm()->Caption(); });
#ifdef _WIN32
    const AnsiString argument = LogPath();
#else
    // A Linux user passes the path as Linux writes it.
    const AnsiString argument = HostPath(LogPath());
#endif
    EXPECT_EQ(Uninstall(argument), UninstallRemoved);

    EXPECT_EQ(Tree(Dir / "XR4"), (std::vector<AnsiString>{"XR.INI", "docs\\", "docs\\notes.txt", "results.vrd"}));
    EXPECT_FALSE(DirectoryExists(group));
    EXPECT_TRUE(DirectoryExists(Dir / "programs"));
    EXPECT_EQ(Tree(Dir / "desktop"), std::vector<AnsiString>{"mine.lnk"});
    EXPECT_TRUE(FileExists(Dir / "system\\zubrem.exe"));

    EXPECT_EQ(caption, kTitle);
    EXPECT_EQ(Application->Title(), kTitle);
    ASSERT_EQ(Driver->Boxes.size(), 2u);
    EXPECT_EQ(Driver->Boxes[0].Type, mtConfirmation);
    EXPECT_EQ(Driver->Boxes[0].Text, kQuestion);
    EXPECT_EQ(Driver->Boxes[0].Buttons, mbYes | mbNo);
    EXPECT_EQ(Driver->Boxes[1].Type, mtInformation);
    EXPECT_EQ(Driver->Boxes[1].Text, kDone);
}

TEST_F(UninstallTest, NoDeletesNothing) {
    Install({Target("VORNforZat\\readme.txt")});
    const std::vector<AnsiString> before = Tree(Dir.Path());
    Driver->AnswerBoxes({mrNo});
    EXPECT_EQ(Uninstall(LogPath()), UninstallDeclined);
    EXPECT_EQ(Tree(Dir.Path()), before);
    ASSERT_EQ(Driver->Boxes.size(), 1u);
    EXPECT_EQ(Driver->Boxes[0].Text, kQuestion);
}

TEST_F(UninstallTest, ALogItCannotReadIsAClearErrorAndDeletesNothing) {
    struct Case {
        const char* what;
        std::vector<AnsiString> args;
        AnsiString firstLine;  // written to the log the argument names
        AnsiString expected;
    };
    const AnsiString notALog = "\" не является журналом установки.\r\nНичего не удалено.";
    std::vector<Case> cases = {
        {"no argument", {}, kFirstLine, "Программе удаления нужен один параметр: путь к журналу установки.\r\nНичего не удалено."},
        {"two arguments", {LogPath(), LogPath()}, kFirstLine,
         "Программе удаления нужен один параметр: путь к журналу установки.\r\nНичего не удалено."},
        {"no such file", {Target("UNINST\\other.log")}, kFirstLine,
         "Не удалось прочитать журнал установки \"" + Target("UNINST\\other.log") + "\" ("},
        {"a folder", {Target("UNINST")}, kFirstLine, "Файл \"" + Target("UNINST") + notALog},
        {"three texts", {LogPath()}, kTitle + "|" + kQuestion + "|" + kDone, "Файл \"" + LogPath() + notALog},
        {"an empty file", {LogPath()}, "", "Файл \"" + LogPath() + notALog},
        {"not in UNINST", {Target("vornforzat1_0.log")}, kFirstLine, "Файл \"" + Target("vornforzat1_0.log") + notALog},
        {"a path climbing out", {Target("UNINST\\..\\UNINST\\vornforzat1_0.log")}, kFirstLine,
         "Файл \"" + Target("UNINST\\..\\UNINST\\vornforzat1_0.log") + notALog},
    };
#ifndef _WIN32
    // UNINST right in a drive's root would make the whole drive the target.
    PathMap::SetDrive('Q', HostPath(Target("")));
    cases.push_back({"UNINST in a drive's root", {"Q:\\UNINST\\vornforzat1_0.log"}, kFirstLine,
                     "Файл \"Q:\\UNINST\\vornforzat1_0.log" + notALog});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Install({Target("VORNforZat\\readme.txt")}, c.firstLine);
        if (c.firstLine.empty()) WriteFileBytes(LogPath(), "");
        WriteFileBytes(Target("vornforzat1_0.log"), ReadFileBytes(LogPath()));
        const std::vector<AnsiString> before = Tree(Dir.Path());
        Driver->Boxes.clear();
        Driver->AnswerBoxes({mrYes});
        EXPECT_EQ(RunUninstaller(c.args, true), UninstallLogUnreadable);
        ASSERT_EQ(Driver->Boxes.size(), 1u);
        EXPECT_EQ(Driver->Boxes[0].Type, mtError);
        EXPECT_TRUE(Driver->Boxes[0].Text.starts_with(c.expected)) << Driver->Boxes[0].Text;
        EXPECT_TRUE(Driver->Boxes[0].Text.ends_with("Ничего не удалено.")) << Driver->Boxes[0].Text;
        EXPECT_EQ(Tree(Dir.Path()), before);
        Driver->AnswerBoxes({});
        Application->DestroyForms();
    }
    // An argument that CP1251 could not hold arrives with "_" for its characters.
    Driver->Boxes.clear();
    EXPECT_EQ(RunUninstaller({Dir / "_\\UNINST\\x.log"}, false), UninstallLogUnreadable);
    ASSERT_EQ(Driver->Boxes.size(), 1u);
    EXPECT_EQ(Driver->Boxes[0].Text, "Не удалось прочитать журнал установки \"" + Dir / "_\\UNINST\\x.log" +
                                         "\" (в пути есть символы, которых нет в кодовой странице 1251).\r\n"
                                         "Ничего не удалено.");
}

// A log anybody could have edited: only what lies in the target folder, and shortcuts in the
// Start menu's Programs folder and on the desktop, are deleted; every other line that exists
// is named as a file that remains and is left as it is.
TEST_F(UninstallTest, LinesOutsideTheInstallationsFoldersAreNeverDeletedButNamed) {
    const AnsiString outside = Dir / "outside\\keep.txt";
    const AnsiString system = Dir / "system\\zubrem.exe";
    const AnsiString programsFile = Dir / "programs\\notalink.txt";
    for (const AnsiString& f : {outside, system, programsFile}) WriteFileBytes(f, "not the installation's");
    Install({Target("VORNforZat\\readme.txt")});
    std::vector<AnsiString> refused = {
        outside,
        Target("..\\outside\\keep.txt"),
        Dir / "programs\\.\\..\\outside\\keep.txt",
        system,
        programsFile,
        "outside\\keep.txt",
        Target("VORNforZat"),
        Dir / "XR4",
    };
#ifndef _WIN32
    // A folder of the target that is a link to another folder: deleting through it would
    // delete there. A listed file that is itself a link goes as a link.
    ASSERT_EQ(::symlink(HostPath(Dir / "outside").c_str(), HostPath(Target("linked")).c_str()), 0);
    ASSERT_EQ(::symlink(HostPath(outside).c_str(), HostPath(Target("VORNforZat\\link.txt")).c_str()), 0);
    refused.push_back(Target("linked\\keep.txt"));
#endif
    AnsiString text = kFirstLine + "\r\n" + Target("VORNforZat\\readme.txt") + "\r\n";
#ifndef _WIN32
    text += Target("VORNforZat\\link.txt") + "\r\n";
#endif
    for (const AnsiString& line : refused) text += line + "\r\n";
    WriteFileBytes(LogPath(), text);
    Driver->AnswerBoxes({mrYes});
    EXPECT_EQ(Uninstall(LogPath()), UninstallPartlyRemoved);

    EXPECT_EQ(ReadFileBytes(outside), "not the installation's");
    EXPECT_TRUE(FileExists(system));
    EXPECT_TRUE(FileExists(programsFile));
    EXPECT_FALSE(FileExists(Target("VORNforZat\\readme.txt")));
    EXPECT_FALSE(FileExists(LogPath()));
#ifndef _WIN32
    EXPECT_FALSE(IsLink(Target("VORNforZat\\link.txt")));
    EXPECT_TRUE(IsLink(Target("linked")));
#endif
    // The relative line names nothing the uninstaller can find, and the folder VORNforZat went
    // with its files; every other refused line is there and is named once, in the order of
    // the log, as the system writes the path.
    AnsiString expected = kPartial;
    for (const AnsiString& line : refused)
        if (line != "outside\\keep.txt" && line != Target("VORNforZat")) expected += "\r\n" + SystemPath(line);
    ASSERT_EQ(Driver->Boxes.size(), 2u);
    EXPECT_EQ(Driver->Boxes[1].Type, mtWarning);
    EXPECT_EQ(Driver->Boxes[1].Text, expected);
}

TEST_F(UninstallTest, AHeldFileAsksToRetryAndGivingUpNamesIt) {
    const AnsiString retry =
        "Ошибка при удалении файла \"" + Target("bin\\tool.exe") +
        "\". Возможно, файл используется в одном из работающих приложений. Закройте все приложения, кроме программы "
        "удаления, и повторите попытку удаления, нажав кнопку \"Повтор\".\r\nПри повторном возникновении ошибки "
        "нажмите кнопку \"Далее\".";
    for (const bool giveUp : {false, true}) {
        SCOPED_TRACE(giveUp ? "Далее" : "Повтор after the program closed");
        Install({Target("bin\\tool.exe"), Target("bin\\tool.dat")});
        FileSetAttr(Target("bin\\tool.exe"), faReadOnly | faArchive);
        auto held = std::make_unique<THeldFile>(Target("bin\\tool.exe"));
        Driver->Boxes.clear();
        Driver->AnswerBoxes({mrYes, mrRetry});
        if (giveUp)
            Driver->AnswerBoxes({mrIgnore});
        else
            Driver->AnswerBox(mrRetry, [&] { held->Release(); });
        EXPECT_EQ(Uninstall(LogPath()), giveUp ? UninstallPartlyRemoved : UninstallRemoved);
        held.reset();
        ASSERT_EQ(Driver->Boxes.size(), 4u);
        for (int i : {1, 2}) {
            EXPECT_EQ(Driver->Boxes[i].Type, mtWarning);
            EXPECT_EQ(Driver->Boxes[i].Buttons, mbRetry | mbIgnore);
            EXPECT_EQ(Driver->Boxes[i].Text, retry);
        }
        EXPECT_EQ(Driver->Boxes[3].Text, giveUp ? kPartial + "\r\n" + Target("bin\\tool.exe") : kDone);
        EXPECT_EQ(FileExists(Target("bin\\tool.exe")), giveUp);
        EXPECT_FALSE(FileExists(Target("bin\\tool.dat")));
        // The file that stays keeps its attribute, and its folder; UNINST goes either way.
        EXPECT_EQ(DirectoryExists(Target("bin")), giveUp);
        EXPECT_FALSE(DirectoryExists(Target("UNINST")));
        if (giveUp) {
            EXPECT_NE(FileGetAttr(Target("bin\\tool.exe")) & faReadOnly, 0);
            FileSetAttr(Target("bin\\tool.exe"), faArchive);
            DeleteFile(Target("bin\\tool.exe"));
            RemoveDir(Target("bin"));
        }
        Application->DestroyForms();
    }
}

TEST_F(UninstallTest, TheLastMessageNamesThirtyFilesAndCountsTheRest) {
    TUninstF1 form;
    form.Log.PartialMessage = kPartial;
    for (int i = 1; i <= 32; ++i) form.Remaining.push_back("C:\\X\\f" + IntToStr(i));
    const AnsiString text = form.FinalMessage();
    EXPECT_TRUE(text.starts_with(kPartial + "\r\nC:\\X\\f1\r\nC:\\X\\f2\r\n"));
    EXPECT_NE(text.find("\r\nC:\\X\\f30\r\n...\r\nВсего не удалено файлов: 32."), AnsiString::npos) << text;
    EXPECT_EQ(text.find("f31"), AnsiString::npos);
}
