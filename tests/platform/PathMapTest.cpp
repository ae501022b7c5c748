// The Linux mapping of Windows paths, the drive table and injected failures.
#ifndef _WIN32

#include "platform/os/FileStream.h"
#include "platform/os/FileSystem.h"
#include "platform/os/posix/Faults.h"
#include "platform/os/posix/PathMap.h"
#include "platform/rtl/SysUtils.h"
#include "tests/common/TestPaths.h"

#include <gtest/gtest.h>

namespace {
// Clears the drive table when the test's scope ends, including an early return from a failed
// ASSERT, so a drive set by one test never reaches later tests.
struct DriveTableGuard {
    ~DriveTableGuard() { PathMap::ClearDrives(); }
};
}  // namespace

TEST(PathMap, WindowsPathsToHostPaths) {
    DriveTableGuard guard;
    // The lowercase 'e' is matched as 'E:' below, and the root's trailing slash is dropped for
    // "E:" but kept for "E:\\". 'R' maps to "/", so "R:\\tmp" gives "/tmp" with no doubled slash.
    PathMap::SetDrive('e', "/mnt/e/");
    PathMap::SetDrive('R', "/");
    struct Case {
        const char* windows;
        bool ok;
        const char* host;
    } cases[] = {
        {"\\usr\\local\\x.txt", true, "/usr/local/x.txt"},
        {"E:", true, "/mnt/e"},
        {"E:\\", true, "/mnt/e/"},
        {"e:\\setup.exe", true, "/mnt/e/setup.exe"},
        {"E:data\\a", true, "/mnt/e/data/a"},
        {"R:\\tmp", true, "/tmp"},
        {"R:", true, "/"},
        {"rel\\path", true, "rel/path"},
        {"C:\\Program Files", false, ""},
        {"\\\\server\\share", false, ""},
        {"\\Каталог", true, "/\xD0\x9A\xD0\xB0\xD1\x82\xD0\xB0\xD0\xBB\xD0\xBE\xD0\xB3"},
    };
    for (const auto& c : cases) {
        std::string host;
        // The host path is checked only on success. An unmapped drive letter and a "\\\\server"
        // path both fail.
        EXPECT_EQ(PathMap::ToHost(c.windows, host), c.ok) << c.windows;
        if (c.ok) { EXPECT_EQ(host, c.host) << c.windows; }
    }
}

TEST(PathMap, HostPathsComeBackWithTheirDrive) {
    DriveTableGuard guard;
    PathMap::SetDrive('E', "/mnt/e");
    // F lies inside E's folder, so "/mnt/e/deeper/x" must come back as "F:\\x": the deeper drive
    // wins. "/mnt/eX/y" matches neither drive, because a drive covers whole path components only.
    PathMap::SetDrive('F', "/mnt/e/deeper");
    struct Case {
        const char* host;
        bool ok;
        const char* windows;
    } cases[] = {
        {"/mnt/e/setup.exe", true, "E:\\setup.exe"},
        {"/mnt/e", true, "E:\\"},
        {"/mnt/e/deeper/x", true, "F:\\x"},
        {"/mnt/eX/y", true, "\\mnt\\eX\\y"},
        {"/home/u/\xD1\x84", true, "\\home\\u\\ф"},
        {"/a\\b", false, ""},
        {"/\xE4\xB8\xAD", false, ""},
    };
    for (const auto& c : cases) {
        AnsiString path;
        // A host name containing a backslash fails, since a backslash would read as a separator in
        // the Windows form.
        EXPECT_EQ(PathMap::FromHost(c.host, path), c.ok) << c.host;
        if (c.ok) { EXPECT_EQ(path, c.windows) << c.host; }
    }
}

TEST(PathMap, ProgramInADriveRootThroughTheDriveTable) {
    DriveTableGuard guard;
    TScratchDir dir;
    std::string host;
    ASSERT_TRUE(PathMap::ToHost(dir.Path(), host));
    // The scratch folder's own host path becomes E:'s root, so the file written through dir is
    // also reached as "E:\\setup.dat".
    PathMap::SetDrive('E', host);
    WriteFileBytes(dir / "setup.dat", "x");
    EXPECT_TRUE(FileExists("E:\\setup.dat"));
    EXPECT_TRUE(DirectoryExists("E:\\"));
    EXPECT_EQ(GetDriveType("E:\\"), DRIVE_FIXED_TYPE);
    EXPECT_EQ(GetDriveType("Q:\\"), DRIVE_NO_ROOT);
    EXPECT_FALSE(DirectoryExists("Q:\\"));
}

// A path a Linux user writes becomes the system's one name of that folder, so that the log
// lists a file once however the folder was typed, and links get absolute targets.
TEST(PathMap, SystemPathGivesOneNameToOneFolder) {
    DriveTableGuard guard;
    // With E mapped, a typed "E:/..." keeps its letter rather than turning into "/mnt/e".
    PathMap::SetDrive('E', "/mnt/e");
    const AnsiString current = GetCurrentDir();
    ASSERT_FALSE(current.empty());
    struct Case {
        AnsiString typed;
        AnsiString system;
    } const cases[] = {
        {"/opt/xr4", "\\opt\\xr4"},
        {"\\opt\\xr4", "\\opt\\xr4"},
        {"//opt///xr4/", "\\opt\\xr4"},
        {"/opt/./xr4/.", "\\opt\\xr4"},
        {"/opt/xr4\\VORN/readme.txt", "\\opt\\xr4\\VORN\\readme.txt"},
        {"/opt/../xr4", "\\opt\\..\\xr4"},  // ".." is left: through a link it is no text matter
        {"/", "\\"},
        {"E:/data//a/", "E:\\data\\a"},
        {"E:", "E:\\"},
        {"xr4/lib", current + "\\xr4\\lib"},
        {"./xr4", current + "\\xr4"},
        {"", ""},
    };
    // A relative path gains the current folder, ".." is kept as typed, and an empty path stays
    // empty.
    for (const Case& c : cases) EXPECT_EQ(SystemPath(c.typed), c.system) << c.typed;
}

TEST(Faults, InjectedFailuresReachTheCaller) {
    TScratchDir dir;
    WriteFileBytes(dir / "locked.dll", "v1");
    // The predicate is asked per operation and path, so here only deletes of "locked" names and
    // writes to "full" names fail.
    Faults::Set([](TFaultOp op, const AnsiString& path) {
        return (op == TFaultOp::Delete && path.find("locked") != AnsiString::npos) ||
               (op == TFaultOp::Write && path.find("full") != AnsiString::npos);
    });
    EXPECT_FALSE(DeleteFile(dir / "locked.dll"));
    {
        TFileStream full(dir / "full.bin", fmCreate);
        // A refused write reports 0 bytes and still leaves an error message, as a real failure
        // would.
        EXPECT_EQ(full.Write("abc", 3), 0);
        EXPECT_NE(LastErrorMessage(), "");
    }
    // The predicate stays in force until cleared, so the delete below succeeds only after this
    // call.
    Faults::Clear();
    EXPECT_TRUE(DeleteFile(dir / "locked.dll"));
}

#endif
