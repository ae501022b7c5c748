// The lock of a target folder: a second taker of the same folder is refused until the first
// lets go, whichever way the folder is written; other folders are free. (Between two
// processes: tests/e2e/unattended starts two setup programs at once.)
#include "platform/os/RunLock.h"
#include "platform/rtl/SysUtils.h"
#include "tests/common/TestPaths.h"

#include <gtest/gtest.h>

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

TEST(FolderRunLock, TheNameDependsOnTheFolderOnly) {
    EXPECT_EQ(TFolderRunLock::NameFor("C:\\XR4"), TFolderRunLock::NameFor("C:\\XR4\\"));
    EXPECT_NE(TFolderRunLock::NameFor("C:\\XR4"), TFolderRunLock::NameFor("C:\\XR5"));
    EXPECT_EQ(TFolderRunLock::NameFor("C:\\XR4").size(), AnsiString("vornsetup-").size() + 16);
}

}  // namespace
