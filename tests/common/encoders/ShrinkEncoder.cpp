// Shrink encoder of the tests; see ShrinkEncoder.h.
#include "tests/common/encoders/ShrinkEncoder.h"

#include "tests/common/encoders/BitWriter.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int CodeLimit = 8192;
constexpr int FirstFree = 257;
constexpr int Signal = 256;
constexpr unsigned MaxCodeSize = 13;

int LastClears = 0;

// (prefix, byte) -> code: open addressing over twice the codes there can be. The slots live
// on from one encoding to the next and only those used are emptied: the fuzz targets encode
// thousands of small inputs a second, and neither clearing a table of 8,192 x 256 codes for
// each nor a node allocated for every code (a hash map's) is cheap under the sanitizers.
class TCodeTable {
public:
    TCodeTable() { Reset(); }
    // The code for the key, 0 when there is none (codes start at 257).
    uint16_t Find(uint32_t key) const {
        for (uint32_t slot = Home(key);; slot = (slot + 1) & Mask) {
            if (Slots().Codes[slot] == 0) return 0;
            if (Slots().Keys[slot] == key) return Slots().Codes[slot];
        }
    }
    void Set(uint32_t key, uint16_t code) {
        uint32_t slot = Home(key);
        while (Slots().Codes[slot] != 0 && Slots().Keys[slot] != key) slot = (slot + 1) & Mask;
        if (Slots().Codes[slot] == 0) Slots().Used.push_back(slot);
        Slots().Keys[slot] = key;
        Slots().Codes[slot] = code;
    }
    void Reset() {
        for (const uint32_t slot : Slots().Used) Slots().Codes[slot] = 0;
        Slots().Used.clear();
    }

private:
    static constexpr uint32_t Bits = 14, Mask = (1u << Bits) - 1;
    static uint32_t Home(uint32_t key) { return (key * 2654435761u) >> (32 - Bits); }
    struct TSlots {
        std::vector<uint32_t> Keys = std::vector<uint32_t>(Mask + 1);
        std::vector<uint16_t> Codes = std::vector<uint16_t>(Mask + 1, 0);
        std::vector<uint32_t> Used;
    };
    static TSlots& Slots() {
        static TSlots slots;
        return slots;
    }
};

class TShrinkEncoder {
public:
    explicit TShrinkEncoder(const TShrinkOptions& options)
        : FOptions(options), FPrefix(CodeLimit + 1, -1), FSuffix(CodeLimit + 1, 0) {}

    std::string Encode(std::string_view data) {
        if (data.empty()) return {};
        int w = static_cast<uint8_t>(data[0]);
        for (size_t i = 1; i < data.size(); ++i) {
            const uint8_t c = static_cast<uint8_t>(data[i]);
            if (const uint16_t next = FLookup.Find(Key(w, c))) {
                w = next;
                continue;
            }
            Emit(w);
            if (ClearWanted() && SurvivesClear(w)) {
                Put(Signal);
                Put(2);
                PartialClear();
                ++LastClears;
            }
            if (FNextFree < CodeLimit) Define(w, c);
            w = c;
        }
        Emit(w);
        return FBits.Finish();
    }

private:
    static uint32_t Key(int prefix, uint8_t c) { return static_cast<uint32_t>(prefix) * 256 + c; }

    void Put(int code) { FBits.Put(static_cast<uint32_t>(code), FCodeSize); }

    void Emit(int code) {
        while (code >= (1 << FCodeSize) && FCodeSize < MaxCodeSize) {
            Put(Signal);
            Put(1);
            ++FCodeSize;
        }
        Put(code);
    }

    void Define(int prefix, uint8_t c) {
        const int code = FNextFree;
        FPrefix[code] = static_cast<int16_t>(prefix);
        FSuffix[code] = c;
        FLookup.Set(Key(prefix, c), static_cast<uint16_t>(code));
        FTop = std::max(FTop, code + 1);
        FLastDefined = code;
        FNextFree = code + 1;
        while (FNextFree < CodeLimit && FPrefix[FNextFree] != -1) ++FNextFree;
    }

    // Only when no code is in use above the next free one, and the highest code is the one
    // defined last: PKZIP's clears always look like that, and Info-ZIP's unzip leaves out of
    // a clear the codes above the last one defined since the clear before.
    bool ClearWanted() const {
        return FOptions.ClearAt > 0 && FNextFree >= FOptions.ClearAt && FNextFree == FTop && FLastDefined == FTop - 1;
    }

    bool SurvivesClear(int code) const {
        if (code < FirstFree || code >= FNextFree) return true;
        for (int other = FirstFree; other < FNextFree; ++other)
            if (FPrefix[other] == code) return true;
        return false;
    }

    // The decoder's rule: of the codes from 257 below the next free one, those that no code
    // of that range extends become free.
    void PartialClear() {
        std::vector<bool> referenced(CodeLimit + 1, false);
        for (int code = FirstFree; code < FNextFree; ++code)
            if (FPrefix[code] >= FirstFree && FPrefix[code] < FNextFree) referenced[FPrefix[code]] = true;
        for (int code = FirstFree; code < FNextFree; ++code)
            if (!referenced[code]) FPrefix[code] = -1;
        // The table again from the codes still in use (clears are few).
        FLookup.Reset();
        for (int code = FirstFree; code < CodeLimit; ++code)
            if (FPrefix[code] != -1) FLookup.Set(Key(FPrefix[code], FSuffix[code]), static_cast<uint16_t>(code));
        while (FTop > FirstFree && FPrefix[FTop - 1] == -1) --FTop;
        FNextFree = FirstFree;
        while (FNextFree < CodeLimit && FPrefix[FNextFree] != -1) ++FNextFree;
    }

    TShrinkOptions FOptions;
    TBitWriter FBits;
    unsigned FCodeSize = 9;
    int FNextFree = FirstFree;
    int FTop = FirstFree;  // above the highest code in use
    int FLastDefined = 0;
    std::vector<int16_t> FPrefix;
    std::vector<uint8_t> FSuffix;
    TCodeTable FLookup;  // one encoder at a time: its slots are shared
};

}  // namespace

std::string ShrinkEncode(std::string_view data, const TShrinkOptions& options) {
    LastClears = 0;
    return TShrinkEncoder(options).Encode(data);
}

int ShrinkClearsSent() { return LastClears; }
