// The set mark's text, its reading from a volume's end, and which volume of a set is foreign.
#include "install/VolumeSet.h"

#include "tests/common/TestPaths.h"
#include "tests/common/ZipWriter.h"

#include <gtest/gtest.h>

// Each rejected text breaks one rule of the mark: a trailing newline, lowercase hex, 15 hex digits
// instead of 16, a volume above the count or 0, a leading zero, or a missing count.
TEST(VolumeSet, TheMarkIsOneStrictLineOfText) {
    const TSetMark mark{0x5F1C09A2B3D4E6F7, 2, 3};
    EXPECT_EQ(ComposeSetMark(mark), "zipvol set 5F1C09A2B3D4E6F7 volume 2 of 3");
    EXPECT_EQ(ParseSetMark(ComposeSetMark(mark)), mark);
    // Id 0 round-trips as well, being composed and parsed back to the same mark.
    EXPECT_EQ(ParseSetMark(ComposeSetMark({0, 1, 1})), (TSetMark{0, 1, 1}));
    for (const char* other : {"", "made by zip", "zipvol set 5F1C09A2B3D4E6F7 volume 2 of 3\n",
                              "zipvol set 5f1c09a2b3d4e6f7 volume 2 of 3", "zipvol set 5F1C09A2B3D4E6F volume 2 of 3",
                              "zipvol set 5F1C09A2B3D4E6F7 volume 4 of 3", "zipvol set 5F1C09A2B3D4E6F7 volume 0 of 3",
                              "zipvol set 5F1C09A2B3D4E6F7 volume 02 of 3", "zipvol set 5F1C09A2B3D4E6F7 volume 2 of"})
        EXPECT_EQ(ParseSetMark(other), std::nullopt) << other;
}

TEST(VolumeSet, TheCommentIsReadFromTheEndRecord) {
    TScratchDir dir;
    ZipFixture::TFixtureArchive archive;
    archive.Entries.push_back({.Name = "a.txt", .Data = "a"});
    // A comment that itself holds an end record's signature: the record nearest the end
    // whose comment reaches exactly to the end is the archive's.
    archive.Comment = std::string("zipvol set 0000000000000001 volume 1 of 1 PK\x05\x06 x", 47);
    WriteFileBytes(dir / "a.zip", ZipFixture::BuildZip(archive).Bytes);
    EXPECT_EQ(ReadArchiveComment(dir / "a.zip"), archive.Comment);
    archive.Comment = "zipvol set 0000000000000001 volume 1 of 1";
    WriteFileBytes(dir / "b.zip", ZipFixture::BuildZip(archive).Bytes);
    // Read is true when an end record was found; Mark then holds the parsed comment.
    const TVolumeMark b = ReadVolumeMark(dir / "b.zip");
    EXPECT_TRUE(b.Read);
    EXPECT_EQ(b.Mark, (TSetMark{1, 1, 1}));
    // No end record (cut short), or no file: left to the extraction.
    const std::string cut = ZipFixture::BuildZip(archive).Bytes;
    // With 30 bytes cut off, the end record's comment no longer reaches the end of the file, so no
    // record counts.
    WriteFileBytes(dir / "cut.zip", cut.substr(0, cut.size() - 30));
    EXPECT_FALSE(ReadVolumeMark(dir / "cut.zip").Read);
    EXPECT_FALSE(ReadVolumeMark(dir / "absent.zip").Read);
}

TEST(VolumeSet, TheForeignVolumeAndTheVolumeItIsACopyOf) {
    // m makes a read volume with a mark, none a read volume without one, and unread a volume whose
    // end could not be read.
    const auto m = [](uint64_t id, int n, int count) { return TVolumeMark{true, TSetMark{id, n, count}}; };
    const TVolumeMark none{true, std::nullopt}, unread{false, std::nullopt};
    struct Case {
        const char* what;
        std::vector<TVolumeMark> marks;
        int foreign, copyOf;
    } const cases[] = {
        {"one set", {m(7, 1, 3), m(7, 2, 3), m(7, 3, 3)}, 0, 0},
        {"no marks", {none, none, none}, 0, 0},
        {"an unreadable volume is the extraction's", {m(7, 1, 3), unread, m(7, 3, 3)}, 0, 0},
        {"volume 1 as the last", {m(7, 1, 3), m(7, 2, 3), m(7, 1, 3)}, 3, 1},
        {"volume 3 as the first", {m(7, 3, 3), m(7, 2, 3), m(7, 3, 3)}, 1, 3},
        {"another set", {m(7, 1, 3), m(8, 2, 3), m(7, 3, 3)}, 2, 0},
        {"no mark among marks", {m(7, 1, 3), none, m(7, 3, 3)}, 2, 0},
        {"the first without a mark", {none, m(7, 2, 3), m(7, 3, 3)}, 1, 0},
        {"a set of another count", {m(7, 1, 2), m(7, 2, 2), m(7, 2, 2)}, 1, 0},
    };
    // ForeignVolume returns the 1-based position of the foreign volume, or 0, given the expected
    // count of 3. It sets copyOf to the number of the volume the foreign one duplicates, or to 0
    // even when it started as -1.
    for (const Case& c : cases) {
        int copyOf = -1;
        EXPECT_EQ(ForeignVolume(c.marks, 3, copyOf), c.foreign) << c.what;
        EXPECT_EQ(copyOf, c.copyOf) << c.what;
    }
}
