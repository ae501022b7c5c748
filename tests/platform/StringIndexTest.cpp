// TStringIndex: the same answers as std::unordered_map through thousands of additions,
// replacements and lookups, across its growth, with keys that differ in one byte, empty keys
// and keys with bytes above 127.
#include "platform/rtl/StringIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

TEST(StringIndex, FollowsAHashMapThroughAdditionsReplacementsAndLookups) {
    TStringIndex index;
    std::unordered_map<std::string, int64_t> reference;
    EXPECT_EQ(index.Find("anything"), -1);
    unsigned state = 2024;
    for (int step = 0; step < 6000; ++step) {
        state = state * 1103515245u + 12345u;
        // Keys like folder paths, many sharing all but their last bytes.
        const unsigned n = (state >> 12) % 3000;
        std::string key = n == 0 ? std::string() : "C:\\XR4\\Задачи\\" + std::to_string(n / 7) + "\\" + std::to_string(n);
        if (n % 11 == 0) key += '\xE9';
        const int64_t value = step;
        switch ((state >> 4) % 3) {
            case 0: {
                const bool fresh = !reference.count(key);
                EXPECT_EQ(index.Set(key, value), fresh) << step;
                reference[key] = value;
                break;
            }
            case 1:
                EXPECT_EQ(index.Add(key, value), reference.emplace(key, value).second) << step;
                break;
            default: {
                const auto it = reference.find(key);
                EXPECT_EQ(index.Find(key), it == reference.end() ? -1 : it->second) << step;
                EXPECT_EQ(index.Contains(key), it != reference.end()) << step;
            }
        }
        ASSERT_EQ(index.Size(), reference.size()) << step;
    }
    for (const auto& [key, value] : reference) EXPECT_EQ(index.Find(key), value) << key;
    EXPECT_EQ(index.Find("C:\\XR4\\Задачи\\0\\"), -1);
}
