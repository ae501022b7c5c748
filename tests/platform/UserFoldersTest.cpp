// The folders Windows gives a program (Start-menu Programs, desktop, system folder): their
// Linux counterparts under a scratch home, and the real ones under Wine.
#include "platform/os/FileSystem.h"
#include "platform/os/Shell.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include "tests/common/TestPaths.h"
#include "tests/platform/ScratchHome.h"

#include <gtest/gtest.h>

#ifndef _WIN32

#include <cstdlib>

TEST(UserFolders, ProgramsAndSystemFolderUnderHome) {
    TScratchHome home;
    AnsiString path;
    ASSERT_TRUE(GetSpecialFolder(TSpecialFolder::Programs, path));
    EXPECT_EQ(path, home / ".local\\share\\applications");
    EXPECT_TRUE(DirectoryExists(path));  // made, so that the group folder can be created in it
    EXPECT_EQ(GetSystemDir(), home / ".local\\lib");

    ASSERT_TRUE(ForceDirectories(home / "data"));
    ::setenv("XDG_DATA_HOME", (home.Host() + "/data/").c_str(), 1);
    ASSERT_TRUE(GetSpecialFolder(TSpecialFolder::Programs, path));
    EXPECT_EQ(path, home / "data\\applications");

    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    path = "unchanged";
    EXPECT_FALSE(GetSpecialFolder(TSpecialFolder::Programs, path));
    EXPECT_FALSE(GetSpecialFolder(TSpecialFolder::DesktopDirectory, path));
    EXPECT_EQ(path, "unchanged");
    EXPECT_EQ(GetSystemDir(), "");
    ::setenv("HOME", "relative/home", 1);
    EXPECT_FALSE(GetSpecialFolder(TSpecialFolder::Programs, path));
    EXPECT_EQ(GetSystemDir(), "");
}

// The user's local application data (the setup program's records of unfinished runs):
// $XDG_STATE_HOME, by default ~/.local/state; looking it up makes nothing.
TEST(UserFolders, LocalAppDataIsTheXdgStateFolder) {
    TScratchHome home;
    AnsiString path;
    ASSERT_TRUE(GetSpecialFolder(TSpecialFolder::LocalAppData, path));
    EXPECT_EQ(path, home / ".local\\state");
    EXPECT_FALSE(PathExists(path));
    ::setenv("XDG_STATE_HOME", (home.Host() + "/st").c_str(), 1);
    ASSERT_TRUE(GetSpecialFolder(TSpecialFolder::LocalAppData, path));
    EXPECT_EQ(path, home / "st");
    ::setenv("XDG_STATE_HOME", "relative", 1);
    ASSERT_TRUE(GetSpecialFolder(TSpecialFolder::LocalAppData, path));
    EXPECT_EQ(path, home / ".local\\state");
    ::unsetenv("XDG_STATE_HOME");
    ::unsetenv("HOME");
    EXPECT_FALSE(GetSpecialFolder(TSpecialFolder::LocalAppData, path));
}

TEST(UserFolders, DesktopFromUserDirs) {
    struct Case {
        const char* userDirs;      // the file's text, nullptr for no file
        const char* folder;        // folder under home made before the lookup, nullptr for none
        const char* expected;      // under home, nullptr when unavailable
    } cases[] = {
        {nullptr, "Desktop", "Desktop"},
        {nullptr, nullptr, nullptr},  // no desktop on this machine
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n", "Рабочий стол",
         "Рабочий стол"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/Загрузки\"\n", "Desktop", "Desktop"},
        {"XDG_DESKTOP_DIR=\"$HOME/A\"\nXDG_DESKTOP_DIR=\"$HOME/B\"\n", "B", "B"},  // the last one counts
        {"  XDG_DESKTOP_DIR=\"$HOME/with \\\"quote\\\"\"\n", "with \"quote\"", "with \"quote\""},
        {"XDG_DESKTOP_DIR=\"$HOME/\"\n", "Desktop", nullptr},  // disabled
        {"XDG_DESKTOP_DIR=\"$HOMEWORK\"\n", "Desktop", "Desktop"},  // not a home path: ignored
        {"XDG_DESKTOP_DIR=\"relative\"\n", "Desktop", "Desktop"},
        {"XDG_DESKTOP_DIR=\"$HOME/gone\"\n", "Desktop", nullptr},
    };
    for (const auto& c : cases) {
        TScratchHome home;
        if (c.userDirs) {
            ASSERT_TRUE(ForceDirectories(home / ".config"));
            WriteFileBytes(home / ".config\\user-dirs.dirs", Cp1251ToUtf8(c.userDirs));
        }
        if (c.folder) {
            ASSERT_TRUE(ForceDirectories(home / c.folder));
        }
        AnsiString path;
        const bool found = GetSpecialFolder(TSpecialFolder::DesktopDirectory, path);
        EXPECT_EQ(found, c.expected != nullptr) << (c.userDirs ? c.userDirs : "no file") << " " << path;
        if (c.expected && found) {
            EXPECT_EQ(path, home / c.expected);
        }
    }

    // An absolute folder, outside home.
    TScratchHome home;
    TScratchDir elsewhere;
    std::string host;
    ASSERT_TRUE(PathMap::ToHost(elsewhere.Path(), host));
    ASSERT_TRUE(ForceDirectories(home / ".config"));
    WriteFileBytes(home / ".config\\user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + host + "\"\n");
    AnsiString path;
    ASSERT_TRUE(GetSpecialFolder(TSpecialFolder::DesktopDirectory, path));
    EXPECT_EQ(path, elsewhere.Path());
}

#else  // _WIN32

#include "platform/os/win32/WinApi.h"

TEST(UserFolders, FoldersOfWindows) {
    for (TSpecialFolder folder :
         {TSpecialFolder::Programs, TSpecialFolder::DesktopDirectory, TSpecialFolder::LocalAppData}) {
        AnsiString path;
        ASSERT_TRUE(GetSpecialFolder(folder, path));
        EXPECT_TRUE(DirectoryExists(path)) << path;
        EXPECT_NE(path.back(), '\\');
    }
    const AnsiString system = GetSystemDir();
    EXPECT_TRUE(FileExists(system + "\\kernel32.dll")) << system;
}

// A 32-bit program on 64-bit Windows (the tests run in a WoW64 prefix) names its system folder
// SysWOW64, where its files are for every program; System32 would be the 64-bit folder to a
// 64-bit program such as Explorer starting a shortcut.
TEST(UserFolders, TheSystemFolderOfA32BitProgramOn64BitWindowsIsNamedSysWow64) {
    BOOL wow64 = FALSE;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
    const AnsiString system = UpperCase(GetSystemDir());
    const AnsiString last = system.substr(system.rfind('\\') + 1);
    EXPECT_EQ(last, wow64 ? "SYSWOW64" : "SYSTEM32") << system;
}

#endif
