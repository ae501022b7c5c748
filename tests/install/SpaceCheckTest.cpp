// The space a run needs: what is counted (whole clusters, the largest entry once more, the
// copies of old system files, the margin), what is left out (excluded folders, names the run
// never places), and how a size is written in the messages.
#include "install/SpaceCheck.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t C = TSpaceNeed::ClusterSize;

TEST(SpaceCheck, TheNeedCountsWholeClustersTheLargestEntryAndOldSystemFiles) {
    struct Case {
        const char* name;
        std::vector<TPackageEntry> entries;
        std::vector<AnsiString> excluded;
        int64_t oldSystemFile;  // size of every old system file, -1: none there
        int64_t files, staging, backups;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, {}, -1, 0, 0, 0},
        {"an empty file takes no cluster", {{"a.txt", 0}}, {}, -1, 0, 0, 0},
        {"one byte takes one", {{"a.txt", 1}}, {}, -1, C, C, 0},
        {"a cluster and a byte take two", {{"a.txt", C}, {"b.txt", C + 1}}, {}, -1, 3 * C, 2 * C, 0},
        {"excluded folders in any letter case",
         {{"Samples\\s.txt", 10 * C}, {"samples\\deep\\t.txt", C}, {"Docs\\d.txt", C}},
         {"SAMPLES"},
         -1,
         C,
         C,
         0},
        {"names the run never places", {{"..\\evil.txt", 100 * C}, {"ok.txt", C}}, {}, -1, C, C, 0},
        {"a system entry replacing an old file", {{"SYSTEM\\zubrem.exe", 2 * C}}, {}, 3 * C - 5, 2 * C, 2 * C, 3 * C},
        {"a system entry with nothing there", {{"SYSTEM\\zubrem.exe", 2 * C}}, {}, -1, 2 * C, 2 * C, 0},
        // Sizes as the directory gives them: up to 2 GiB - 1 each, and more in all.
        {"large files", {{"a.bin", 2147483647}, {"b.bin", 2147483647}}, {}, -1, 2 * 2147483648LL, 2147483648LL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TStringList excluded;
        for (const AnsiString& e : c.excluded) excluded.Add(e);
        AnsiString asked;
        const TSpaceNeed need = SpaceNeeded(c.entries, &excluded, [&](const AnsiString& rest) {
            asked = rest;
            return c.oldSystemFile;
        });
        EXPECT_EQ(need.Files, c.files);
        EXPECT_EQ(need.Staging, c.staging);
        EXPECT_EQ(need.Backups, c.backups);
        EXPECT_EQ(need.Total(), c.files + c.staging + c.backups + TSpaceNeed::Margin);
        if (c.oldSystemFile >= 0) {
            EXPECT_EQ(asked, "zubrem.exe") << "the old file is looked up below the system folder";
        }
    }
}

TEST(SpaceCheck, SizesAreWrittenRoundedTowardsTheSafeSide) {
    struct Case {
        int64_t bytes;
        bool roundUp;
        const char* text;
    };
    const std::vector<Case> cases = {
        {0, true, "0 КБ"},
        {1, true, "1 КБ"},
        {1, false, "0 КБ"},
        {1024 * 1023 + 1, true, "1024 КБ"},
        {1024 * 1024, true, "1,0 МБ"},
        {1024 * 1024 + 1, true, "1,1 МБ"},
        {1024 * 1024 + 1, false, "1,0 МБ"},
        {12 * 1024 * 1024 + 300 * 1024, true, "12,3 МБ"},
        {1024LL * 1024 * 1024 * 3 / 2, true, "1,5 ГБ"},
        {1024LL * 1024 * 1024 * 1000, false, "1000,0 ГБ"},
    };
    for (const Case& c : cases) EXPECT_EQ(SpaceText(c.bytes, c.roundUp), c.text) << c.bytes;
}

}  // namespace
