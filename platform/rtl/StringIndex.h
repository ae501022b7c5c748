// A map from texts to numbers for many keys (a file or folder per entry of a package): open
// addressing over FNV-1a hashes, the keys kept in one vector. One class, no template: a program
// that uses it links no library hash table (its prime tables, its hashing of bytes and the
// table code per key and value type).
#pragma once

#include "platform/rtl/Types.h"

#include <cstdint>
#include <string_view>
#include <vector>

class TStringIndex {
public:
    // The number stored for `key`, or -1 when there is none.
    int64_t Find(std::string_view key) const;
    bool Contains(std::string_view key) const { return Find(key) >= 0; }
    // Stores `value` (not negative) for `key`, replacing what was there; true when the key is new.
    bool Set(std::string_view key, int64_t value);
    // Stores `value` only when `key` is new; true then.
    bool Add(std::string_view key, int64_t value);
    size_t Size() const { return FKeys.size(); }

private:
    static uint32_t Hash(std::string_view key);
    // The slot of `key`, or the empty slot where it would go.
    size_t Slot(std::string_view key, uint32_t hash) const;
    void Grow();
    bool Store(std::string_view key, int64_t value, bool replace);

    std::vector<int32_t> FSlots;  // index into FKeys, -1 when empty; a power of two in size
    std::vector<AnsiString> FKeys;
    std::vector<int64_t> FValues;
};
