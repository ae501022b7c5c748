// The registry on both backends: on Linux its REGEDIT4 file byte for byte, its errors, a crash
// while it is replaced, and the HKLM value that stands for the program files folder; under
// Wine the real registry.
#include "platform/os/FileSystem.h"
#include "platform/os/Registry.h"
#include "platform/rtl/SysUtils.h"
#include "tests/common/TestPaths.h"
#include "tests/platform/ScratchHome.h"

#include <gtest/gtest.h>

#ifndef _WIN32

#include "platform/os/posix/Faults.h"

#include <unistd.h>

namespace {

// Path of the registry file relative to the scratch home, written with backslashes and joined by
// home / ...; it is also where the file goes when XDG_CONFIG_HOME is unset or relative, as
// LivesInTheXdgConfigFolder checks.
const char* const kRegistryFile = ".config\\vornsetup\\registry.reg";
// The exact two lines every rewritten file begins with. KeepsWhatItDoesNotWriteItself shows that
// they replace whatever came before the first key in a file written by hand, its CR LF and its ";
// mine" comment included.
const char* const kHeader =
    "REGEDIT4\n"
    "; The registry of the setup program on Linux (see its README). Text encoding: UTF-8.\n";

// Clears the fault hook however the test ends, including through a failed ASSERT, so a hook set in
// FailedOrInterruptedWriteLeavesTheOldFile can never reach the next test.
struct FaultGuard {
    ~FaultGuard() { Faults::Clear(); }
};

// Starts from the sentinel "untouched", so a read that reports success without setting the value
// fails the comparison in the caller. EXPECT rather than ASSERT lets the test go on and show that
// sentinel.
AnsiString Read(TRegistryRoot root, const AnsiString& key, const AnsiString& name) {
    AnsiString value = "untouched";
    EXPECT_TRUE(RegReadString(root, key, name, value)) << key << " " << name;
    return value;
}

}  // namespace

// Sections appear in the order their keys were first written (.vrd, vrd\Shell\Open\command, vrd),
// not sorted. Each section follows an empty line, and lines end in LF only.
TEST(RegistryFile, WritesRegedit4TextByteForByte) {
    TScratchHome home;
    // The first write creates the file and its folder: TScratchHome makes neither.
    RegWriteDefaultValue(TRegistryRoot::ClassesRoot, ".vrd", "vrd");
    RegWriteDefaultValue(TRegistryRoot::ClassesRoot, "vrd\\Shell\\Open\\command",
                         "\"C:\\Program Files\\Задачник\\xr.exe\" \"%1\"");
    RegWriteDefaultValue(TRegistryRoot::ClassesRoot, "vrd", "Файл результатов");
    // Set again in other letter case: the key keeps its first name, the value is replaced.
    RegWriteDefaultValue(TRegistryRoot::ClassesRoot, ".VRD", "vrd2");
    const std::string expected = std::string(kHeader) +
                                 "\n[HKEY_CLASSES_ROOT\\.vrd]\n@=\"vrd2\"\n"
                                 "\n[HKEY_CLASSES_ROOT\\vrd\\Shell\\Open\\command]\n"
                                 "@=\"\\\"C:\\\\Program Files\\\\\xD0\x97\xD0\xB0\xD0\xB4\xD0\xB0\xD1\x87\xD0\xBD"
                                 "\xD0\xB8\xD0\xBA\\\\xr.exe\\\" \\\"%1\\\"\"\n"
                                 "\n[HKEY_CLASSES_ROOT\\vrd]\n@=\"\xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB \xD1\x80\xD0\xB5"
                                 "\xD0\xB7\xD1\x83\xD0\xBB\xD1\x8C\xD1\x82\xD0\xB0\xD1\x82\xD0\xBE\xD0\xB2\"\n";
    // A byte-for-byte comparison, so any change of order, spacing, escaping or line end fails
    // here.
    EXPECT_EQ(ReadFileBytes(home / kRegistryFile), expected);

    // Each part of the key path is matched in any letter case.
    EXPECT_EQ(Read(TRegistryRoot::ClassesRoot, "VRD\\shell\\open\\COMMAND", ""),
              "\"C:\\Program Files\\Задачник\\xr.exe\" \"%1\"");
    // A leading backslash in the key path is ignored.
    EXPECT_EQ(Read(TRegistryRoot::ClassesRoot, "\\vrd", ""), "Файл результатов");
    EXPECT_EQ(Read(TRegistryRoot::ClassesRoot, ".vrd", ""), "vrd2");
    // Parents of a listed key exist, as the sections of a REGEDIT4 file create them.
    EXPECT_TRUE(RegKeyExists(TRegistryRoot::ClassesRoot, "vrd\\SHELL"));
    // Only keys that were written, and their parents, exist. Shell\Print was never written.
    EXPECT_FALSE(RegKeyExists(TRegistryRoot::ClassesRoot, "vrd\\Shell\\Print"));
    // Roots are separate: the same path under CurrentUser is absent.
    EXPECT_FALSE(RegKeyExists(TRegistryRoot::CurrentUser, "vrd"));
    AnsiString value;
    // An implied key has no default value, so the read returns false and does not throw.
    EXPECT_FALSE(RegReadString(TRegistryRoot::ClassesRoot, "vrd\\Shell", "", value));  // a key without value

    // Writing the same value again leaves the file as it is; reading it back and writing a
    // change touches only that value's line.
    RegWriteDefaultValue(TRegistryRoot::ClassesRoot, "vrd", "Файл результатов");
    // Writing a value that is already there produces the same bytes.
    EXPECT_EQ(ReadFileBytes(home / kRegistryFile), expected);
    RegWriteDefaultValue(TRegistryRoot::ClassesRoot, ".vrd", "vrd");
    std::string changed = expected;
    // find hits the first "vrd2", which is the value in the .vrd section. Replacing its 4
    // characters with the 3 of "vrd" is the only difference expected.
    changed.replace(changed.find("vrd2"), 4, "vrd");
    EXPECT_EQ(ReadFileBytes(home / kRegistryFile), changed);
}

// A file written by hand is parsed on any call, and the values it holds that the writer does not
// produce itself survive a rewrite.
TEST(RegistryFile, KeepsWhatItDoesNotWriteItself) {
    TScratchHome home;
    // Needed because the file is written here before any registry call could create the folder.
    ASSERT_TRUE(ForceDirectories(home / ".config\\vornsetup"));
    // Written by hand on Windows: CR LF, a comment, named values, binary data over two lines.
    WriteFileBytes(home / kRegistryFile,
                   "REGEDIT4\r\n\r\n; mine\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tool]\r\n"
                   "\"Path\" = \"D:\\\\Tools\"\r\n\"Count\"=dword:00000002\r\n"
                   "\"Blob\"=hex:01,02,\\\r\n  03\r\n@=\"default\"\r\n");
    // Spaces around "=" are accepted, and "D:\\\\Tools" in the file stands for one backslash. The
    // key and value names match in any letter case.
    EXPECT_EQ(Read(TRegistryRoot::LocalMachine, "\\Software\\tool", "PATH"), "D:\\Tools");
    AnsiString value;
    // The dword value exists, but it is not text, so the string read reports false.
    EXPECT_FALSE(RegReadString(TRegistryRoot::LocalMachine, "SOFTWARE\\Tool", "Count", value));  // not text
    // A write under another root still rewrites the whole file. The expected text shows the normal
    // form: LF line ends, no spaces around "=", the default value first, the binary data joined
    // onto one line, and the existing key kept ahead of the new one.
    RegWriteDefaultValue(TRegistryRoot::ClassesRoot, ".x", "x");
    EXPECT_EQ(ReadFileBytes(home / kRegistryFile),
              std::string(kHeader) +
                  "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tool]\n@=\"default\"\n\"Path\"=\"D:\\\\Tools\"\n"
                  "\"Count\"=dword:00000002\n\"Blob\"=hex:01,02,03\n"
                  "\n[HKEY_CLASSES_ROOT\\.x]\n@=\"x\"\n");
}

// Each case is a damaged file and a fragment of the message that must name the line at fault.
TEST(RegistryFile, DamagedFileIsAnErrorAndStaysAsItIs) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "line 1 is not \"REGEDIT4\""},
        {"Windows Registry Editor Version 5.00\n", "line 1 is not \"REGEDIT4\""},
        {"REGEDIT4\n@=\"x\"\n", "line 2 sets a value before any key"},
        {"REGEDIT4\n[HKEY_CLASSES_ROOT\\.a\n", "line 2 opens a key without closing it"},
        {"REGEDIT4\n[HKEY_USERS\\.a]\n", "line 2 names a root other than"},
        {"REGEDIT4\n[HKEY_CLASSES_ROOT\\a\\\\b]\n", "line 2 names a key with an empty part"},
        {"REGEDIT4\n[-HKEY_CLASSES_ROOT\\a]\n", "line 2 deletes a key"},
        {"REGEDIT4\n[HKEY_CLASSES_ROOT\\a]\n@=\"C:\\x\"\n", "line 3 has a backslash that escapes neither"},
        {"REGEDIT4\n[HKEY_CLASSES_ROOT\\a]\n@=\"open\n", "line 3 has a quoted text without its closing quote"},
        {"REGEDIT4\n[HKEY_CLASSES_ROOT\\a]\n@=\"a\" b\n", "line 3 has text after the closing quote"},
        {"REGEDIT4\n[HKEY_CLASSES_ROOT\\a]\n\"n\"\n", "line 3 has no \"=\""},
        {"REGEDIT4\n[HKEY_CLASSES_ROOT\\a]\n\"n\"=-\n", "line 3 deletes a value"},
        {"REGEDIT4\n[HKEY_CLASSES_ROOT\\a]\n\"n\"=hex:01,\\\n", "line 3 ends inside binary data"},
        {"REGEDIT4\n[HKEY_CLASSES_ROOT\\a]\n@=\"\xC0\xE1\"\n", "line 3 is not UTF-8 text"},
        {"REGEDIT4\n[HKEY_CLASSES_ROOT\\a]\nvalue=1\n", "line 3 is not a key, a value or a comment"},
    };
    // A fresh home for each case, so no file carries over from the case before.
    for (const auto& c : cases) {
        TScratchHome home;
        ASSERT_TRUE(ForceDirectories(home / ".config\\vornsetup"));
        WriteFileBytes(home / kRegistryFile, c.text);
        AnsiString value;
        // Checking a key, reading and writing must all throw for a damaged file. None of them may
        // treat it as empty.
        for (int step = 0; step < 3; ++step) {
            try {
                if (step == 0) RegKeyExists(TRegistryRoot::ClassesRoot, "a");
                if (step == 1) RegReadString(TRegistryRoot::ClassesRoot, "a", "", value);
                if (step == 2) RegWriteDefaultValue(TRegistryRoot::ClassesRoot, "a", "new");
                // Reached only when the call returned normally.
                ADD_FAILURE() << "no error for " << c.text << " in step " << step;
            } catch (const ERegistryException& e) {
                // Each message begins with the full path of the file, in the form the program uses
                // for paths.
                EXPECT_NE(e.Message.find("The registry file \"" + home / kRegistryFile + "\" cannot be read: "),
                          AnsiString::npos)
                    << e.Message;
                EXPECT_NE(e.Message.find(c.message), AnsiString::npos) << e.Message;
            }
        }
        // Even the refused write of step 2 leaves the damaged bytes exactly as they were.
        EXPECT_EQ(ReadFileBytes(home / kRegistryFile), c.text);
    }
}

// Values the REGEDIT4 text cannot represent are refused with ERegistryException and never written.
TEST(RegistryFile, ValuesItCannotHoldAreRefused) {
    TScratchHome home;
    RegWriteDefaultValue(TRegistryRoot::ClassesRoot, "a", "old");
    // Snapshot taken after one good write, for comparison once the three refused writes have run.
    const std::string before = ReadFileBytes(home / kRegistryFile);
    // A line break cannot go into one value line. An embedded NUL, four bytes long here, is
    // refused too. "a\\\\b" is the key a\\b, which has an empty part.
    EXPECT_THROW(RegWriteDefaultValue(TRegistryRoot::ClassesRoot, "a", "two\r\nlines"), ERegistryException);
    EXPECT_THROW(RegWriteDefaultValue(TRegistryRoot::ClassesRoot, "a", AnsiString("nul\0", 4)), ERegistryException);
    EXPECT_THROW(RegWriteDefaultValue(TRegistryRoot::ClassesRoot, "a\\\\b", "x"), ERegistryException);
    // None of the refused writes touched the file.
    EXPECT_EQ(ReadFileBytes(home / kRegistryFile), before);

    // A text that CP1251 cannot hold is an error when it is read, never a "?".
    WriteFileBytes(home / kRegistryFile, "REGEDIT4\n[HKEY_CLASSES_ROOT\\a]\n@=\"\xE6\x97\xA5\"\n");
    AnsiString value;
    EXPECT_THROW(RegReadString(TRegistryRoot::ClassesRoot, "a", "", value), ERegistryException);
}

TEST(RegistryFile, FailedOrInterruptedWriteLeavesTheOldFile) {
    TScratchHome home;
    FaultGuard guard;
    RegWriteDefaultValue(TRegistryRoot::ClassesRoot, ".a", "old");
    const std::string before = ReadFileBytes(home / kRegistryFile);
    // The exact path the fault hooks compare against.
    const AnsiString file = home / kRegistryFile;
    // Counts the entries in the registry's folder. After a clean write the only one is
    // registry.reg.
    auto entries = [&] { return FindFiles(home / ".config\\vornsetup\\*").size(); };

    // A full disk, and a rename that fails: an error, the old file, no temporary file left.
    for (TFaultOp op : {TFaultOp::Create, TFaultOp::Write, TFaultOp::Move}) {
        // The hook is asked for each operation on a path. Returning true makes that operation
        // fail, here just the one operation of this iteration on the registry file.
        Faults::Set([&](TFaultOp o, const AnsiString& path) { return o == op && path == file; });
        EXPECT_THROW(RegWriteDefaultValue(TRegistryRoot::ClassesRoot, ".a", "new"), ERegistryException);
        // Cleared before the checks and the next iteration. FaultGuard covers an exit through a
        // failed assertion.
        Faults::Clear();
        EXPECT_EQ(ReadFileBytes(file), before);
        // A failed write leaves no temporary file behind.
        EXPECT_EQ(entries(), 1u);
    }

    // The process dies between writing the temporary file and renaming it.
    EXPECT_EXIT(
        {
            Faults::Set([&](TFaultOp o, const AnsiString& path) {
                // _exit ends the death-test child at once, running no destructors or exit
                // handlers, so the temporary file stays fully written but is never renamed.
                if (o == TFaultOp::Move && path == file) ::_exit(3);
                return false;
            });
            RegWriteDefaultValue(TRegistryRoot::ClassesRoot, ".a", "new");
        },
        ::testing::ExitedWithCode(3), "");
    // The parent process still sees the old file unchanged.
    EXPECT_EQ(ReadFileBytes(file), before);
    // registry.reg plus the dead child's temporary file.
    EXPECT_EQ(entries(), 2u);  // the dead process's temporary file, fully written
    // The leftover temporary file is never read as the registry.
    EXPECT_EQ(Read(TRegistryRoot::ClassesRoot, ".a", ""), "old");
    // A later write succeeds, and takes effect, despite the leftover file.
    RegWriteDefaultValue(TRegistryRoot::ClassesRoot, ".a", "new");
    EXPECT_EQ(Read(TRegistryRoot::ClassesRoot, ".a", ""), "new");
}

TEST(RegistryFile, LivesInTheXdgConfigFolder) {
    TScratchHome home;
    ASSERT_TRUE(ForceDirectories(home / "cfg"));
    ::setenv("XDG_CONFIG_HOME", (home.Host() + "/cfg").c_str(), 1);
    RegWriteDefaultValue(TRegistryRoot::ClassesRoot, ".a", "a");
    // The file goes into vornsetup under the XDG folder instead of under .config.
    EXPECT_TRUE(FileExists(home / "cfg\\vornsetup\\registry.reg"));
    EXPECT_FALSE(FileExists(home / kRegistryFile));
    // A relative XDG value is ignored, as the XDG rules say.
    ::setenv("XDG_CONFIG_HOME", "cfg", 1);
    // With a relative value the file falls back to HOME's .config folder.
    RegWriteDefaultValue(TRegistryRoot::ClassesRoot, ".b", "b");
    EXPECT_TRUE(FileExists(home / kRegistryFile));

    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("HOME");
    // With neither HOME nor an absolute XDG_CONFIG_HOME there is no place for the file, so a write
    // throws.
    EXPECT_THROW(RegWriteDefaultValue(TRegistryRoot::ClassesRoot, ".a", "a"), ERegistryException);
    // A check with nowhere to look returns false without throwing, though .a was written in both
    // files before.
    EXPECT_FALSE(RegKeyExists(TRegistryRoot::ClassesRoot, ".a"));
}

// What an undone installation asks of the registry: a key it made goes only when it has no
// subkeys, a default value it set goes, and the file is then byte for byte what it was.
TEST(RegistryFile, RemovingKeysAndValuesGivesTheFileBack) {
    TScratchHome home;
    RegWriteDefaultValue(TRegistryRoot::ClassesRoot, ".vrd", "vrd");
    RegWriteDefaultValue(TRegistryRoot::ClassesRoot, "vrd\\Shell\\Open\\command", "xr.exe");
    // The file as it should be once everything added below is undone.
    const std::string before = ReadFileBytes(home / kRegistryFile);

    RegWriteDefaultValue(TRegistryRoot::ClassesRoot, "vrd\\Shell", "Open");  // listed now, implied before
    RegWriteDefaultValue(TRegistryRoot::ClassesRoot, "vrz\\DefaultIcon", "xr.exe,2");
    // The key stays, and false reports that it was not removed.
    EXPECT_FALSE(RegRemoveKey(TRegistryRoot::ClassesRoot, "vrz")) << "it has a subkey";
    // Keys are removed by a path in any letter case.
    EXPECT_TRUE(RegRemoveKey(TRegistryRoot::ClassesRoot, "VRZ\\defaulticon"));
    // Removing a key that is not there counts as success.
    EXPECT_TRUE(RegRemoveKey(TRegistryRoot::ClassesRoot, "vrz")) << "not there: nothing to do";
    // Taking the value off vrd\Shell leaves it implied again. It stays a key, but the file loses
    // that section, and the comparison below shows this.
    EXPECT_TRUE(RegRemoveDefaultValue(TRegistryRoot::ClassesRoot, "vrd\\shell"));
    EXPECT_EQ(ReadFileBytes(home / kRegistryFile), before);
    EXPECT_TRUE(RegKeyExists(TRegistryRoot::ClassesRoot, "vrd\\Shell"));

    // Removes only the value and reports success. The key .vrd remains, as the checks below show.
    EXPECT_TRUE(RegRemoveDefaultValue(TRegistryRoot::ClassesRoot, ".vrd"));
    AnsiString value;
    EXPECT_FALSE(RegReadString(TRegistryRoot::ClassesRoot, ".vrd", "", value));
    EXPECT_TRUE(RegKeyExists(TRegistryRoot::ClassesRoot, ".vrd")) << "the key itself stays";
    // A damaged file is not written.
    WriteFileBytes(home / kRegistryFile, "not a registry file\n");
    // Removing on a damaged file throws instead of returning false.
    EXPECT_THROW(RegRemoveKey(TRegistryRoot::ClassesRoot, ".vrd"), ERegistryException);
    EXPECT_EQ(ReadFileBytes(home / kRegistryFile), "not a registry file\n");
}

// With no file at all, the LocalMachine CurrentVersion key still exists and supplies a program
// files folder under the home.
TEST(RegistryCounterparts, ProgramFilesFolderUnderHome) {
    TScratchHome home;
    const AnsiString key = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    EXPECT_FALSE(FileExists(home / kRegistryFile));
    // The key and its parents are answered without a file. Its subkey Run is not, and the same
    // path under ClassesRoot is absent.
    EXPECT_TRUE(RegKeyExists(TRegistryRoot::LocalMachine, key));
    EXPECT_TRUE(RegKeyExists(TRegistryRoot::LocalMachine, "Software\\Microsoft"));
    EXPECT_FALSE(RegKeyExists(TRegistryRoot::LocalMachine, key + "\\Run"));
    EXPECT_FALSE(RegKeyExists(TRegistryRoot::ClassesRoot, key));
    // Derived from HOME: the scratch home followed by .local\opt.
    EXPECT_EQ(Read(TRegistryRoot::LocalMachine, key, "ProgramFilesDir"), home / ".local\\opt");
    AnsiString value;
    // ProgramFilesDir is the only value supplied. Others under the key read as absent.
    EXPECT_FALSE(RegReadString(TRegistryRoot::LocalMachine, key, "CommonFilesDir", value));

    // The file's own value wins.
    ASSERT_TRUE(ForceDirectories(home / ".config\\vornsetup"));
    // The value name is matched in any letter case, and the doubled backslashes in the file read
    // back as single ones.
    WriteFileBytes(home / kRegistryFile,
                   "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\n"
                   "\"ProgramFilesDir\"=\"\\\\opt\\\\\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB3\"\n");
    EXPECT_EQ(Read(TRegistryRoot::LocalMachine, key, "programfilesdir"), "\\opt\\Прог");

    ::unsetenv("HOME");
    ::setenv("XDG_CONFIG_HOME", (home.Host() + "/.config").c_str(), 1);
    // Without HOME the file is still found through XDG_CONFIG_HOME, and its value still wins.
    EXPECT_EQ(Read(TRegistryRoot::LocalMachine, key, "ProgramFilesDir"), "\\opt\\Прог");
    ::unsetenv("XDG_CONFIG_HOME");
    // With neither variable set there is no file and no built-in key, so the checks return false
    // rather than throwing, unlike the write at 201.
    EXPECT_FALSE(RegKeyExists(TRegistryRoot::LocalMachine, key));
    EXPECT_FALSE(RegReadString(TRegistryRoot::LocalMachine, key, "ProgramFilesDir", value));
}

#else  // _WIN32

#include "platform/os/win32/WinApi.h"

// Under Wine the real registry answers, so only facts every Windows registry holds are checked.
TEST(Registry, ProgramFilesFolderOfWindows) {
    const AnsiString key = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    ASSERT_TRUE(RegKeyExists(TRegistryRoot::LocalMachine, key));
    EXPECT_FALSE(RegKeyExists(TRegistryRoot::LocalMachine, key + "\\NoSuchKeyHere"));
    AnsiString value;
    ASSERT_TRUE(RegReadString(TRegistryRoot::LocalMachine, key, "ProgramFilesDir", value));
    // The value names a folder that exists.
    EXPECT_TRUE(DirectoryExists(value)) << value;
    EXPECT_FALSE(RegReadString(TRegistryRoot::LocalMachine, key, "NoSuchValueHere", value));
}

TEST(Registry, RemovingKeysAndValues) {
    // The key name carries the process id, so simultaneous runs use separate keys.
    const AnsiString base = "Software\\VornSetupTest" + IntToStr(static_cast<int64_t>(GetCurrentProcessId()));
    struct Cleanup {
        AnsiString Key;
        // RegDeleteTreeW removes the key with all its subkeys when the test leaves, however it
        // leaves.
        ~Cleanup() { RegDeleteTreeW(HKEY_CURRENT_USER, WinText::Wide(Key).c_str()); }
    } cleanup{base};
    // The write creates the intermediate keys a and a\b.
    RegWriteDefaultValue(TRegistryRoot::CurrentUser, base + "\\a\\b", "b");
    // A key with a subkey is not removed, as on Linux.
    EXPECT_FALSE(RegRemoveKey(TRegistryRoot::CurrentUser, base + "\\a")) << "it has a subkey";
    EXPECT_TRUE(RegKeyExists(TRegistryRoot::CurrentUser, base + "\\a\\b"));
    EXPECT_TRUE(RegRemoveDefaultValue(TRegistryRoot::CurrentUser, base + "\\a\\b"));
    AnsiString value;
    EXPECT_FALSE(RegReadString(TRegistryRoot::CurrentUser, base + "\\a\\b", "", value));
    EXPECT_TRUE(RegRemoveKey(TRegistryRoot::CurrentUser, base + "\\a\\b"));
    EXPECT_TRUE(RegRemoveKey(TRegistryRoot::CurrentUser, base + "\\a"));
    EXPECT_FALSE(RegKeyExists(TRegistryRoot::CurrentUser, base + "\\a"));
    // Removing a key that is absent reports success.
    EXPECT_TRUE(RegRemoveKey(TRegistryRoot::CurrentUser, base + "\\a")) << "not there: nothing to do";
}

TEST(Registry, DefaultValuesUnderClassesRoot) {
    // A class name carrying the process id, so the keys under HKEY_CLASSES_ROOT are this run's
    // own.
    const AnsiString ext = "vornsetuptest" + IntToStr(static_cast<int64_t>(GetCurrentProcessId()));
    struct Cleanup {
        AnsiString Key;
        ~Cleanup() {
            RegDeleteTreeW(HKEY_CLASSES_ROOT, WinText::Wide(Key).c_str());
            // Both keys the test writes are removed: the class and its extension key with a
            // leading dot.
            RegDeleteTreeW(HKEY_CLASSES_ROOT, WinText::Wide("." + Key).c_str());
        }
    } cleanup{ext};
    // The class key must not exist before the test writes it.
    EXPECT_FALSE(RegKeyExists(TRegistryRoot::ClassesRoot, ext));
    RegWriteDefaultValue(TRegistryRoot::ClassesRoot, "." + ext, ext);
    RegWriteDefaultValue(TRegistryRoot::ClassesRoot, ext + "\\Shell\\Open\\command",
                         "\"C:\\Программы\\xr.exe\" \"%1\"");
    AnsiString value;
    ASSERT_TRUE(RegReadString(TRegistryRoot::ClassesRoot, "." + ext, "", value));
    EXPECT_EQ(value, ext);
    // Lookup in any letter case, as the Linux file gives it.
    ASSERT_TRUE(RegReadString(TRegistryRoot::ClassesRoot, UpperCase(ext) + "\\shell\\open\\Command", "", value));
    EXPECT_EQ(value, "\"C:\\Программы\\xr.exe\" \"%1\"");
    EXPECT_TRUE(RegKeyExists(TRegistryRoot::ClassesRoot, ext + "\\Shell"));
    // An intermediate key created by the write has no default value.
    EXPECT_FALSE(RegReadString(TRegistryRoot::ClassesRoot, ext + "\\Shell", "", value));
    // An embedded NUL is refused here as it is in the Linux file.
    EXPECT_THROW(RegWriteDefaultValue(TRegistryRoot::ClassesRoot, ext, AnsiString("a\0b", 3)), ERegistryException);
}

#endif
