// TSortedMap: the same entries, lookups and order as std::map through any sequence of the
// operations it has.
#include "platform/rtl/SortedMap.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>

namespace {

template <typename K>
void ExpectSame(const TSortedMap<K, int>& sorted, const std::map<K, int>& reference) {
    ASSERT_EQ(sorted.size(), reference.size());
    auto r = reference.begin();
    for (const auto& [key, value] : sorted) {
        EXPECT_EQ(key, r->first);
        EXPECT_EQ(value, r->second);
        ++r;
    }
}

}  // namespace

TEST(SortedMap, FollowsStdMapThroughInsertionsLookupsAndErasures) {
    TSortedMap<int, int> sorted;
    std::map<int, int> reference;
    // A fixed scramble of keys 0..40: inserted, some found again and changed, some erased
    // (present and absent), at the front, the back and between.
    unsigned state = 12345;
    for (int step = 0; step < 400; ++step) {
        state = state * 1103515245u + 12345u;
        const int key = static_cast<int>((state >> 16) % 41);
        switch ((state >> 8) % 4) {
            case 0:
            case 1:
                sorted[key] += step;
                reference[key] += step;
                break;
            case 2:
                EXPECT_EQ(sorted.erase(key), reference.erase(key)) << step;
                break;
            default: {
                EXPECT_EQ(sorted.count(key), reference.count(key)) << step;
                const auto it = sorted.find(key);
                const auto r = reference.find(key);
                ASSERT_EQ(it == sorted.end(), r == reference.end()) << step;
                if (r != reference.end()) {
                    EXPECT_EQ(it->second, r->second) << step;
                }
            }
        }
        ExpectSame(sorted, reference);
    }
    EXPECT_EQ(sorted.find(41), sorted.end());
    EXPECT_EQ(sorted.erase(-1), 0u);
}

TEST(SortedMap, TupleKeysOrderAsStdMapOrdersThem) {
    using K = std::tuple<std::string, int, unsigned>;
    const K keys[] = {{"Tahoma", 8, 96}, {"MS Sans Serif", 8, 96}, {"Tahoma", 8, 144}, {"Tahoma", -8, 96}, {"", 0, 0}};
    TSortedMap<K, int> sorted;
    std::map<K, int> reference;
    int n = 0;
    for (const K& k : keys) {
        sorted[k] = ++n;
        reference[k] = n;
    }
    sorted[keys[0]] = 10;  // the same key again: its value replaced, no new entry
    reference[keys[0]] = 10;
    ExpectSame(sorted, reference);
    EXPECT_EQ(sorted.count(K{"Tahoma", 8, 120}), 0u);
}
