// The lock of a target folder: a second taker of the same folder is refused until the first
// lets go, whichever way the folder is written; other folders are free. (Between two
// processes: tests/e2e/unattended starts two setup programs at once.)
#include "platform/os/RunLock.h"
#include "platform/rtl/SysUtils.h"
#include "tests/common/TestPaths.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

TEST(FolderRunLock, ASecondTakerOfTheSameFolderIsRefusedUntilTheFirstLetsGo) {
    TScratchDir dir;
    const AnsiString folder = dir / "XR4";
    TFolderRunLock first, second, other;
    ASSERT_TRUE(first.Acquire(folder));
    EXPECT_TRUE(first.Held());
    EXPECT_FALSE(second.Acquire(folder));
    EXPECT_FALSE(second.Held());
    EXPECT_FALSE(second.Acquire(folder + "\\")) << "a trailing backslash is the same folder";
#ifdef _WIN32
    EXPECT_FALSE(second.Acquire(AnsiUpperCase(folder))) << "Windows compares names in any letter case";
#endif
    EXPECT_TRUE(other.Acquire(dir / "XR5"));
    first.Release();
    EXPECT_TRUE(second.Acquire(folder));
    // Taking another folder gives up the one held before.
    EXPECT_TRUE(second.Acquire(dir / "XR6"));
    EXPECT_TRUE(first.Acquire(folder));
}

#ifndef _WIN32
// The lock file goes with the lock, and a taker that was about to lock the file being removed
// takes a new one, never the old one beside a third taker's new one.
TEST(FolderRunLock, TheLockFileGoesWithTheLockAndIsNeverHeldTwice) {
    TScratchDir dir;
    const AnsiString folder = dir / "XR4";
    const std::string file = "/tmp/" + TFolderRunLock::NameFor(folder) + ".lock";
    {
        TFolderRunLock lock;
        ASSERT_TRUE(lock.Acquire(folder));
        EXPECT_EQ(::access(file.c_str(), F_OK), 0);
    }
    EXPECT_NE(::access(file.c_str(), F_OK), 0) << "the lock file stayed";
    // A file left by a killed run is taken over, and goes with its new holder.
    WriteFileBytes(AnsiString("\\tmp\\") + TFolderRunLock::NameFor(folder) + ".lock", "");
    TFolderRunLock a, b;
    ASSERT_TRUE(a.Acquire(folder));
    EXPECT_FALSE(b.Acquire(folder));
    a.Release();
    EXPECT_TRUE(b.Acquire(folder));
    b.Release();
    EXPECT_NE(::access(file.c_str(), F_OK), 0);
}
#endif

TEST(FolderRunLock, TheNameDependsOnTheFolderOnly) {
    EXPECT_EQ(TFolderRunLock::NameFor("C:\\XR4"), TFolderRunLock::NameFor("C:\\XR4\\"));
    EXPECT_NE(TFolderRunLock::NameFor("C:\\XR4"), TFolderRunLock::NameFor("C:\\XR5"));
    EXPECT_EQ(TFolderRunLock::NameFor("C:\\XR4").size(), AnsiString("vornsetup-").size() + 16);
}

}  // namespace
