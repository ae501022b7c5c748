// The free space of a folder's volume: asked about a folder that is not made yet, the answer
// is that of the nearest folder that is (a target folder is checked before it is created).
#include "platform/os/FileSystem.h"
#include "tests/common/TestPaths.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

TEST(DiskFreeSpace, AFolderNotMadeYetIsAnsweredForTheNearestOneThatIs) {
    TScratchDir dir;
    int64_t here = -1, below = -1;
    ASSERT_TRUE(DiskFreeSpace(dir.Path(), here));
    ASSERT_TRUE(DiskFreeSpace(dir / "not\\made\\yet", below));
    EXPECT_GT(here, 0);
    // The same volume, asked twice: only what other programs wrote meanwhile differs.
    EXPECT_LT(std::llabs(here - below), 64LL * 1024 * 1024);
    // A file on the way is no folder to ask about, its folder is.
    WriteFileBytes(dir / "file", "x");
    EXPECT_TRUE(DiskFreeSpace(dir / "file\\sub", below));
}

}  // namespace
