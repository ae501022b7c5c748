/*
 * Maps string keys to 64-bit values with an open-addressed hash table. FSlots holds an index into
 * the parallel FKeys and FValues vectors, or -1 for an empty slot; its size is a power of two, and
 * Slot searches it by linear probing. Store grows the table before each insert, so at most half
 * the slots are ever taken, and Grow rebuilds the slots from FKeys, whose order is the order of
 * insertion. Set overwrites an existing value and Add keeps it, and both return true only for a
 * new key.
 */
#include "platform/rtl/StringIndex.h"

uint32_t TStringIndex::Hash(std::string_view key) {
    // FNV-1a over the key's bytes, with its 32-bit offset basis and prime.
    uint32_t hash = 2166136261u;
    for (unsigned char c : key) hash = (hash ^ c) * 16777619u;
    return hash;
}

size_t TStringIndex::Slot(std::string_view key, uint32_t hash) const {
    const size_t mask = FSlots.size() - 1;
    // Probes from the hashed slot, wrapping through the mask, and returns either the slot holding
    // the key or the first empty one.
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const int32_t k = FSlots[i];
        if (k < 0 || FKeys[static_cast<size_t>(k)] == key) return i;
    }
}

void TStringIndex::Grow() {
    // At most half the slots are taken, so a search always meets an empty one.
    FSlots.assign(FSlots.empty() ? 16 : FSlots.size() * 2, -1);
    // Every key is placed again, with its index into FKeys, under the new mask.
    for (size_t k = 0; k < FKeys.size(); ++k) FSlots[Slot(FKeys[k], Hash(FKeys[k]))] = static_cast<int32_t>(k);
}

int64_t TStringIndex::Find(std::string_view key) const {
    // Before the first store there are no slots, so any key is reported missing.
    if (FSlots.empty()) return -1;
    const int32_t k = FSlots[Slot(key, Hash(key))];
    return k < 0 ? -1 : FValues[static_cast<size_t>(k)];
}

bool TStringIndex::Store(std::string_view key, int64_t value, bool replace) {
    // With 16 slots, the eighth key gives (7 + 1) * 2 = 16 and fits, while the ninth gives 18 > 16
    // and doubles the table to 32; the check runs even when the key already exists.
    if ((FKeys.size() + 1) * 2 > FSlots.size()) Grow();
    const size_t i = Slot(key, Hash(key));
    if (FSlots[i] >= 0) {
        if (replace) FValues[static_cast<size_t>(FSlots[i])] = value;
        return false;
    }
    FSlots[i] = static_cast<int32_t>(FKeys.size());
    FKeys.emplace_back(key);
    FValues.push_back(value);
    return true;
}

bool TStringIndex::Set(std::string_view key, int64_t value) { return Store(key, value, true); }
bool TStringIndex::Add(std::string_view key, int64_t value) { return Store(key, value, false); }
