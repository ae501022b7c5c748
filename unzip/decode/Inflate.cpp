// Inflate: the block structure of RFC 1951, tables built per block, and the decode loop.
// Input comes straight from InBuf while it lasts and through ReadByte (refill, padding with
// LastByte) only where a byte-wise reader would need a byte, so refills, and with them window
// messages, volume changes and read errors, happen at the same points of the stream.
#include "unzip/decode/Inflate.h"

#include "unzip/decode/DecodeTable.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>


#if defined(__i386__) || defined(__x86_64__)
// The fast loop is also compiled for BMI2 (shifts by a register without CL, masks of n bits
// in one instruction) and runs in that form after cpuid has said the processor has it.
#define INFLATE_BMI2 1
#include <cpuid.h>
#endif

namespace {

// The fast loop's helpers, inline whatever the optimisation level: the decoders are compiled
// for size in the Windows programs (-Os), which made a call of each of them.
#define INFLATE_INLINE [[gnu::always_inline]] inline
#define INFLATE_LAMBDA __attribute__((always_inline))

constexpr uint32_t WindowMask = InflateWindowSize - 1;
constexpr unsigned MaxLiteralCodes = 286;
constexpr unsigned MaxDistanceCodes = 30;
constexpr unsigned CodeLengthCodes = 19;
constexpr unsigned FixedLiteralCodes = 288;
constexpr unsigned FixedDistanceCodes = 30;
constexpr unsigned LiteralCodes = 257;  // literals and the end of block; lengths follow
constexpr unsigned MaxDeflateCodeBits = 15;
constexpr unsigned MaxLengthExtraBits = 5;
constexpr unsigned MaxDistanceExtraBits = 13;

// Block results, as the build results they may pass on.
constexpr int BlockDone = brComplete;
constexpr int BlockBad = brIncomplete;     // invalid code, bad lengths, failed length check
constexpr int BlockBadType = brOversubscribed;
constexpr int MoreCodes = -1;

// Lengths 3 to 258 for symbols 257 to 285; 286 and 287 (fixed codes only) are invalid.
const uint16_t LengthBase[31] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27, 31,
                                 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0,  0};
const uint8_t LengthExtra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, DecodeOpInvalid, DecodeOpInvalid};
constexpr uint16_t DistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                   193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t DistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
const uint8_t CodeLengthOrder[CodeLengthCodes] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

#ifdef INFLATE_BMI2
// Asked once at start-up; tests may turn it off to run the baseline form.
bool Bmi2 = InflateDetail::HaveBmi2();
#endif

// Stands in for a table that BuildDecodeTable left empty (all lengths 0): every code is invalid.
const TDecodeEntry EmptyTable[1] = {{DecodeOpInvalid, 0, {0}}};

INFLATE_INLINE void Copy4(uint8_t* d, const uint8_t* s) {
    uint32_t v;
    std::memcpy(&v, s, sizeof v);
    std::memcpy(d, &v, sizeof v);
}
// Eight and sixteen bytes, loaded whole before they are stored. Where a machine word is 32
// bits they go through 32-bit registers one by one: without SSE2 and optimised for size, the
// compiler made each of them a rep movs, whose start costs more than the copy.
constexpr bool WordCopies = sizeof(void*) < sizeof(uint64_t);
INFLATE_INLINE void Copy8(uint8_t* d, const uint8_t* s) {
    if constexpr (WordCopies) {
        uint32_t a, b;
        std::memcpy(&a, s, 4);
        std::memcpy(&b, s + 4, 4);
        std::memcpy(d, &a, 4);
        std::memcpy(d + 4, &b, 4);
    } else {
        uint64_t v;
        std::memcpy(&v, s, sizeof v);
        std::memcpy(d, &v, sizeof v);
    }
}
INFLATE_INLINE void Copy16(uint8_t* d, const uint8_t* s) {
    if constexpr (WordCopies) {
        uint32_t a, b, c, e;
        std::memcpy(&a, s, 4);
        std::memcpy(&b, s + 4, 4);
        std::memcpy(&c, s + 8, 4);
        std::memcpy(&e, s + 12, 4);
        std::memcpy(d, &a, 4);
        std::memcpy(d + 4, &b, 4);
        std::memcpy(d + 8, &c, 4);
        std::memcpy(d + 12, &e, 4);
    } else {
        uint8_t v[16];
        std::memcpy(v, s, sizeof v);
        std::memcpy(d, v, sizeof v);
    }
}

// A match whose source lies `distance` bytes behind: the effect of copying byte by byte,
// so that a distance shorter than the length repeats the recent bytes. Never writes past
// the match: the window beyond it still holds data a later match may use.
INFLATE_INLINE void CopyBehind(uint8_t* dst, uint32_t length, uint32_t distance) {
    const uint8_t* src = dst - distance;
    uint8_t* const end = dst + length;
    if (distance >= 16 && length >= 16) {
        // Sixteen (or eight) bytes at a time, each from bytes already final; the last
        // pieces are rewritten with the same values.
        do {
            Copy16(dst, src);
            dst += 16;
            src += 16;
        } while (dst + 16 <= end);
        Copy16(end - 16, end - 16 - distance);
    } else if (distance >= 8 && length >= 8) {
        do {
            Copy8(dst, src);
            dst += 8;
            src += 8;
        } while (dst + 8 <= end);
        Copy8(end - 8, end - 8 - distance);
    } else if (distance >= 8) {  // 3 to 7 bytes, apart
        if (length >= 4) {
            Copy4(dst, src);
            Copy4(end - 4, end - 4 - distance);
        } else {
            for (uint32_t k = 0; k < length; ++k) dst[k] = src[k];
        }
    } else if (distance == 1 && length >= 8) {
        const uint64_t run = *src * uint64_t{0x0101010101010101};
        do {
            std::memcpy(dst, &run, sizeof run);
            dst += 8;
        } while (dst + 8 <= end);
        std::memcpy(end - 8, &run, sizeof run);
    } else if (length >= 16) {
        // Distances 2 to 7: the match repeats its first bytes with that period, so after
        // eight bytes the rest may come from the nearest multiple of it at least 8 back.
        static constexpr uint8_t Period[8] = {0, 8, 8, 9, 8, 10, 12, 14};
        for (uint32_t k = 0; k < 8; ++k) dst[k] = src[k];
        const uint32_t period = Period[distance];
        dst += 8;
        do {
            Copy8(dst, dst - period);
            dst += 8;
        } while (dst + 8 <= end);
        Copy8(end - 8, end - 8 - period);
    } else {
        for (uint32_t k = 0; k < length; ++k) dst[k] = src[k];
    }
}

// A match of 3 to 16 bytes whose source lies at least 8 bytes behind or ahead: two pieces
// each loaded whole before it is stored, overlapping where the match is shorter than both.
INFLATE_INLINE void CopyApart(uint8_t* dst, const uint8_t* src, uint32_t length) {
    if (length >= 8) {
        Copy8(dst, src);
        Copy8(dst + length - 8, src + length - 8);
    } else if (length >= 4) {
        Copy4(dst, src);
        Copy4(dst + length - 4, src + length - 4);
    } else {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
    }
}

// A match of at most 16 bytes whose source is read whole before the destination is written
// (it ends before the destination, or lies ahead of it in the window's previous round): 16
// bytes of each loaded, the match's bytes taken from the source and the rest put back as they
// were, without a branch on the length. The loop leaves a match at least one byte of the
// window after it, so the 16 bytes of a destination reach at most 12 bytes beyond the window,
// into the rest of WorkArea. In the compiler's vectors: one SSE2 register each where the code
// may use SSE2 (x86_64; the BMI2 form on i686); the loop copies so only there.
constexpr uint32_t MaskedReach = 16;
static_assert(InflateWindowSize - (3 + 1) + MaskedReach <= WorkAreaSize, "a masked copy stays in WorkArea");
typedef uint8_t TBytes16 __attribute__((vector_size(16)));
INFLATE_INLINE void CopyMasked(uint8_t* dst, const uint8_t* src, uint32_t length) {
    static const uint8_t Select[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    TBytes16 take, from, kept;
    std::memcpy(&take, Select + 16 - length, sizeof take);
    std::memcpy(&from, src, sizeof from);
    std::memcpy(&kept, dst, sizeof kept);
    kept ^= (from ^ kept) & take;
    std::memcpy(dst, &kept, sizeof kept);
}

// A match whose source lies ahead of the destination (or on it): each piece is read before
// the copy writes over it.
INFLATE_INLINE void CopyAhead(uint8_t* dst, const uint8_t* src, uint32_t length) {
    if (src - dst >= 8 && length >= 8) {
        uint8_t* const end = dst + length;
        const uint8_t* const srcEnd = src + length;
        do {
            Copy8(dst, src);
            dst += 8;
            src += 8;
        } while (dst + 8 <= end);
        Copy8(end - 8, srcEnd - 8);
    } else if (src != dst) {
        for (uint32_t k = 0; k < length; ++k) dst[k] = src[k];
    }
}

// ---- The fast loop's own tables ------------------------------------------------------
// A first level wider than the byte-wise reader's (FastLiteralBits and FastDistanceBits of
// index), built from the byte-wise tables, whose cells hold a whole code and its extra bits
// where the index covers the code:
//   bits 0-5    the bits the cell consumes: the code and the extra bits after it
//   bit 7       FastPlain: a literal
//   bits 8-11   the code's own length
//   bit 12      FastWalk: no whole code here (a longer one, the end of block, an invalid
//               code, a look-ahead too far); the loop walks the byte-wise tables instead
//   bits 13-16  slack: how far beyond those bits the byte-wise reader would have looked
//   bits 17-31  the value: a literal, or the base of a length or distance
// So laid out, a cell gives its parts with few instructions: the consumed bits are a shift
// by the cell itself (the machine takes the count's low bits), the extra bits a 32-bit shift
// by the cell's second byte (bits 8-12, FastWalk clear in any cell the loop consumes), the
// value a shift without a mask.
// The loop records no look-ahead for a whole cell: each is built only where the byte-wise
// reader's look-ahead for the code after it (its table's LookupBits at least, from further
// on) reaches as far, and the loop leaves no code without one after it but a match it
// hands to Copy, whose distance it records.
constexpr unsigned FastLiteralBits = 11;
constexpr unsigned FastDistanceBits = 8;
constexpr uint32_t FastPlain = 1u << 7;
constexpr uint32_t FastWalk = 1u << 12;
constexpr unsigned MaxFastSlack = 15;
INFLATE_INLINE unsigned FastTotal(uint32_t cell) { return cell & 63; }
INFLATE_INLINE unsigned FastCodeShift(uint32_t cell) { return (cell >> 8) & 31; }  // FastWalk clear: the length
INFLATE_INLINE int FastSlack(uint32_t cell) { return static_cast<int>((cell >> 13) & MaxFastSlack); }
INFLATE_INLINE uint32_t FastValue(uint32_t cell) { return cell >> 17; }
// The bits of v below a length cell's total (a literal's FastPlain would count too): in
// BMI2's one instruction, which takes the count from the cell's low byte as it stands (the
// compiler makes the portable form a shift, a not and an and).
template <bool Bmi2Form>
INFLATE_INLINE uint32_t FastLowBits(uint32_t v, uint32_t cell) {
#ifdef INFLATE_BMI2
    if constexpr (Bmi2Form) {
        uint32_t r;
        __asm__("bzhi %2, %1, %0" : "=r"(r) : "rm"(v), "r"(cell));
        return r;
    }
#endif
    return v & ((1u << (FastTotal(cell) & 31)) - 1);
}
INFLATE_INLINE uint32_t MakeFastCell(uint32_t value, unsigned slack, unsigned codeLength, unsigned total) {
    return value << 17 | slack << 13 | codeLength << 8 | total;
}

// ---- The fast loop's bounds ------------------------------------------------------------
// The loop decodes without checking its input or its window: these are why it may.
// The bit buffer is a machine word. A refill loads one word and keeps the whole bytes that
// fit below its top byte, so it holds at least RefillLeast bits after it (56 or 24) and never
// a bit beyond the word. The loop refills at the points below; from each, the codes up to the
// next one fit what it holds. It loads only while FastInputMargin bytes lie ahead in InBuf,
// enough for every refill of one round, and writes only while the window has room for a run
// of literals; a match that would reach the end of the window is left to Copy.
using TBitWord = std::conditional_t<(sizeof(void*) >= sizeof(uint64_t)), uint64_t, uint32_t>;
constexpr bool WideWord = sizeof(TBitWord) == sizeof(uint64_t);
constexpr unsigned WordBits = 8 * sizeof(TBitWord);
constexpr unsigned RefillLeast = WordBits - 8;
// The wide word's loop consumes a fast cell by subtracting the whole cell from its count, of
// which then only the low bits (CountMask) hold the count; the narrow word's, short of
// registers, keeps its count exact, which spares it the masks.
constexpr bool LooseCount = WideWord;
constexpr unsigned CountMask = WordBits - 1;
constexpr unsigned FastInputMargin = WideWord ? 24 : 16;
constexpr unsigned LiteralRun = WideWord ? 3 : 2;  // literals per round at the most
constexpr unsigned MaxLiteralBits = MaxDeflateCodeBits + MaxLengthExtraBits;  // a length, walked
constexpr unsigned MaxDistanceBits = MaxDeflateCodeBits + MaxDistanceExtraBits;
constexpr unsigned FastLengthBits = FastLiteralBits + MaxLengthExtraBits;  // a length from a fast cell
constexpr unsigned FastDistanceCellBits = FastDistanceBits + MaxDistanceExtraBits;

constexpr unsigned BitsAfterRefill(unsigned held) { return held + 8 * ((WordBits - 1 - held) / 8); }
constexpr bool RefillHoldsAtLeast(unsigned least) {
    for (unsigned held = 0; held < WordBits; ++held)
        if (BitsAfterRefill(held) < least || BitsAfterRefill(held) > WordBits - 1) return false;
    return (RefillLeast | 7) == WordBits - 1;  // and `count | RefillLeast` is the count after it
}
static_assert(RefillHoldsAtLeast(RefillLeast), "a refill holds RefillLeast bits, within the word");
// The wide word: a round decodes up to three literals; after one, a whole pair still fits;
// after two, it refills before a pair; a walked length refills first.
static_assert(!WideWord || (RefillLeast >= 3 * FastLiteralBits &&
                            RefillLeast - FastLiteralBits >= FastLengthBits + MaxDistanceBits &&
                            RefillLeast >= MaxLiteralBits + MaxDistanceBits),
              "the wide word's rounds fit what a refill holds");
// The narrow word: two literals, or one code and its extra bits, per refill; a distance's
// extra bits refill where the code left too few.
static_assert(WideWord || (RefillLeast >= 2 * FastLiteralBits && RefillLeast >= MaxLiteralBits &&
                           RefillLeast >= FastDistanceCellBits && RefillLeast >= MaxDeflateCodeBits &&
                           RefillLeast >= MaxDistanceExtraBits),
              "the narrow word's steps fit what a refill holds");
// At most RefillsPerRound refills a round (wide: at the start, after two literals, before a
// walked length; narrow also before the distance and before its extra bits), each moving on
// less than a word.
constexpr unsigned RefillsPerRound = WideWord ? 3 : 5;
static_assert((RefillsPerRound - 1) * (sizeof(TBitWord) - 1) + sizeof(TBitWord) <= FastInputMargin,
              "a round's loads stay in InBuf");
static_assert(FastLengthBits < 32 && FastDistanceCellBits < 32, "a fast cell's total fits 6 bits, and a 32-bit mask");
static_assert(FastLengthBits <= CountMask && FastDistanceCellBits <= CountMask && FastPlain > CountMask,
              "a fast cell's bits below CountMask + 1 are its total");
static_assert(DistanceBase[MaxDistanceCodes - 1] < (1u << 15), "a fast cell's value fits 15 bits");
static_assert(FastLiteralBits <= 15 && FastDistanceBits <= 15, "a fast cell's code length fits 4 bits");

void BuildFast(const TDecodeEntry* t, unsigned bits, unsigned fastBits, unsigned literalCover, unsigned baseCover,
               uint32_t* cells);

// The tables of one block, released however the block ends.
struct TBlockTables {
    TDecodeEntry* Literal = nullptr;
    TDecodeEntry* Distance = nullptr;
    ~TBlockTables() {
        ReleaseDecodeTables(Literal);
        ReleaseDecodeTables(Distance);
    }
};

class TInflater {
public:
    explicit TInflater(TExtractContext& ctx) : FCtx(ctx), FWindow(ctx.WorkArea) { Load(); }
    void Run();

private:
    TExtractContext& FCtx;
    uint8_t* const FWindow;
    uint32_t FWp = 0;  // window position
    // The bit buffer. The byte-wise reader holds at most 23 bits; the fast loop reads ahead
    // up to 63 and gives back, when it ends, the whole bytes that reader would not have read.
    uint64_t FBits = 0;
    unsigned FCount = 0;
    // Bits beyond the consumed ones that the byte-wise reader has been asked for (may be
    // negative after the alignment of a stored block): what decides how far it has read.
    int FKeep = 0;
    const uint8_t* FIn = nullptr;      // next byte of InBuf
    const uint8_t* FSynced = nullptr;  // InPos as the context last saw it
    uint32_t FAvail = 0;               // bytes ReadByte would hand out of InBuf without a refill

    void Load() {
        FIn = FSynced = FCtx.InPos;
        FAvail = FCtx.CompressedLeft > 0 ? std::min<uint32_t>(FCtx.InCount, static_cast<uint32_t>(FCtx.CompressedLeft)) : 0;
    }
    // Brings InPos, InCount, CompressedLeft and LastByte up to what has been read, as if
    // each byte had come through ReadByte.
    void Sync() {
        const auto taken = static_cast<uint32_t>(FIn - FSynced);
        if (taken == 0) return;
        FCtx.InPos += taken;
        FCtx.InCount = static_cast<uint16_t>(FCtx.InCount - taken);
        FCtx.CompressedLeft -= static_cast<int32_t>(taken);
        FCtx.LastByte = FIn[-1];
        FSynced = FIn;
    }
    [[gnu::noinline]] uint32_t ReadThroughContext() {
        Sync();
        ReadByte(FCtx, FCtx.LastByte);  // past the end of the data: LastByte again
        Load();
        return FCtx.LastByte;
    }

public:
    // The byte-wise reader (also the bits that WalkCode reads).
    void Need(unsigned n) {
        if (FKeep < static_cast<int>(n)) FKeep = static_cast<int>(n);
        while (FCount < n) {
            uint32_t b;
            if (FAvail) {
                b = *FIn++;
                --FAvail;
            } else {
                b = ReadThroughContext();
            }
            FBits |= static_cast<uint64_t>(b) << FCount;
            FCount += 8;
        }
    }
    void Drop(unsigned n) {
        FBits >>= n;
        FCount -= n;
        FKeep -= static_cast<int>(n);
    }
    uint64_t Held() const { return FBits; }
    uint32_t Peek(unsigned n) const { return static_cast<uint32_t>(FBits & ((1u << n) - 1)); }

private:
    uint32_t Take(unsigned n) {
        Need(n);
        const uint32_t v = Peek(n);
        Drop(n);
        return v;
    }

    void FlushFullWindow() {
        Sync();
        FlushWindow(FCtx, FWindow, InflateWindowSize);
        FWp = 0;
    }

    int Block(bool& last);
    int Stored();
    int Fixed();
    int Dynamic();
    int Codes(const TDecodeEntry* tl, const TDecodeEntry* td, unsigned bl, unsigned bd);
    template <bool MaskedCopies, bool Bmi2Form>
    INFLATE_INLINE int FastLoop(TDecodeCells lit, TDecodeCells dist);
    int FastCodes(TDecodeCells lit, TDecodeCells dist);
#ifdef INFLATE_BMI2
    int FastCodesBmi2(TDecodeCells lit, TDecodeCells dist);
#endif
    uint32_t FFastLit[1u << FastLiteralBits], FFastDist[1u << FastDistanceBits];
    uint32_t FPendingLength = 0, FPendingDistance = 0;  // a match the fast loop left to Copy
    // One code the byte-wise way; its cell (DecodeOpInvalid for an invalid code). Kept out of
    // the decode loops, whose registers belong to the fast loop.
    [[gnu::noinline]] const TDecodeEntry& Decode(const TDecodeEntry* table, unsigned bits) {
        return *WalkCode(TDecodeCells{table, bits}, *this);
    }
    void Copy(uint32_t length, uint32_t distance);
};

void TInflater::Run() {
    bool last = false;
    do {
        if (Block(last) != BlockDone) {
            Sync();
            return;
        }
    } while (!last);
    Sync();
    FlushWindow(FCtx, FWindow, FWp);
    FlushOutput(FCtx);
}

int TInflater::Block(bool& last) {
    last = Take(1) != 0;
    switch (Take(2)) {
        case 0: return Stored();
        case 1: return Fixed();
        case 2: return Dynamic();
        default: return BlockBadType;
    }
}

int TInflater::Stored() {
    Drop(FCount & 7);
    const uint32_t length = Take(16);
    if (Take(16) != (~length & 0xFFFF)) return BlockBad;
    uint32_t left = length;
    while (left) {
        if (FCount == 0 && FAvail) {
            // Byte-aligned with nothing buffered: the bytes the reader would take one by one.
            const uint32_t n = std::min({left, FAvail, InflateWindowSize - FWp});
            std::memcpy(FWindow + FWp, FIn, n);
            FIn += n;
            FAvail -= n;
            FWp += n;
            left -= n;
            FKeep = 0;  // as after the last of those bytes came through Take(8)
        } else {
            FWindow[FWp++] = static_cast<uint8_t>(Take(8));
            --left;
        }
        if (FWp == InflateWindowSize) FlushFullWindow();
    }
    return BlockDone;
}

int TInflater::Fixed() {
    uint8_t lengths[FixedLiteralCodes];
    std::fill(lengths, lengths + 144, 8);
    std::fill(lengths + 144, lengths + 256, 9);
    std::fill(lengths + 256, lengths + 280, 7);
    std::fill(lengths + 280, lengths + FixedLiteralCodes, 8);
    TBlockTables t;
    unsigned bl = FixedLiteralBits, bd = FixedDistanceBits;
    int r = BuildDecodeTable(lengths, FixedLiteralCodes, LiteralCodes, LengthBase, LengthExtra, t.Literal, bl);
    if (r != brComplete) return r;
    std::fill(lengths, lengths + FixedDistanceCodes, 5);
    // Distance codes 30 and 31 have no symbol: the code is incomplete by design.
    r = BuildDecodeTable(lengths, FixedDistanceCodes, 0, DistanceBase, DistanceExtra, t.Distance, bd);
    if (r > brIncomplete) return r;
    return Codes(t.Literal, t.Distance, bl, bd);
}

int TInflater::Dynamic() {
    const unsigned nl = LiteralCodes + Take(5);
    const unsigned nd = 1 + Take(5);
    const unsigned nb = 4 + Take(4);
    if (nl > MaxLiteralCodes || nd > MaxDistanceCodes) return BlockBad;

    uint8_t lengths[MaxLiteralCodes + MaxDistanceCodes] = {};
    for (unsigned j = 0; j < nb; ++j) lengths[CodeLengthOrder[j]] = static_cast<uint8_t>(Take(3));
    TBlockTables t;
    unsigned bits = CodeLengthBits;
    int r = BuildDecodeTable(lengths, CodeLengthCodes, CodeLengthCodes, nullptr, nullptr, t.Literal, bits);
    if (r != brComplete) return r;

    const unsigned total = nl + nd;
    unsigned i = 0, previous = 0;
    const TDecodeEntry* lengthTable = t.Literal ? t.Literal : EmptyTable;
    while (i < total) {
        // Lengths of the code-length code are at most 7, so its cells are never links; a
        // missing table or the spare half of a one-code table is refused as an invalid code.
        const TDecodeEntry& e = Decode(lengthTable, bits);
        if (e.Op == DecodeOpInvalid) return BlockBad;
        unsigned symbol = e.Value, repeat = 1, value = symbol;
        if (symbol == 16) {
            repeat = 3 + Take(2);
            value = previous;
        } else if (symbol == 17) {
            repeat = 3 + Take(3);
            value = 0;
        } else if (symbol == 18) {
            repeat = 11 + Take(7);
            value = 0;
        }
        if (i + repeat > total) return BlockBad;
        std::fill(lengths + i, lengths + i + repeat, static_cast<uint8_t>(value));
        i += repeat;
        previous = symbol == 16 ? previous : value;
    }
    ReleaseDecodeTables(t.Literal);
    t.Literal = nullptr;

    unsigned bl = DynamicLiteralBits, bd = DynamicDistanceBits;
    r = BuildDecodeTable(lengths, nl, LiteralCodes, LengthBase, LengthExtra, t.Literal, bl);
    if (r != brComplete) return r;
    r = BuildDecodeTable(lengths + nl, nd, 0, DistanceBase, DistanceExtra, t.Distance, bd);
    if (r != brComplete) return r;
    return Codes(t.Literal, t.Distance, bl, bd) == BlockDone ? BlockDone : BlockBad;
}

// A match the general way: in pieces that end at the end of the window (of either source or
// destination), flushing when the window is full.
void TInflater::Copy(uint32_t length, uint32_t distance) {
    uint32_t src = (FWp - distance) & WindowMask;
    while (length) {
        const uint32_t piece = std::min(length, InflateWindowSize - std::max(src, FWp));
        uint8_t* d = FWindow + FWp;
        const uint8_t* s = FWindow + src;
        if (src < FWp && FWp - src >= piece) {
            std::memcpy(d, s, piece);
        } else if (src > FWp) {
            std::memmove(d, s, piece);  // the source runs ahead of what this copy writes
        } else if (src < FWp) {
            for (uint32_t k = 0; k < piece; ++k) d[k] = s[k];  // repeats the recent bytes
        }
        // src == FWp: a distance of 32,768 copies every byte onto itself.
        FWp += piece;
        src = (src + piece) & WindowMask;
        length -= piece;
        if (FWp == InflateWindowSize) FlushFullWindow();
    }
}

int TInflater::Codes(const TDecodeEntry* tl, const TDecodeEntry* td, unsigned bl, unsigned bd) {
    if (!tl) tl = EmptyTable;
    if (!td) td = EmptyTable;
    BuildFast(tl, bl, FastLiteralBits, bl, bd, FFastLit);
    BuildFast(td, bd, FastDistanceBits, bl, bl, FFastDist);
    for (;;) {
        if (FAvail >= FastInputMargin && FWp < InflateWindowSize - LiteralRun) {
#ifdef INFLATE_BMI2
            const int r = Bmi2 ? FastCodesBmi2(TDecodeCells{tl, bl}, TDecodeCells{td, bd})
                               : FastCodes(TDecodeCells{tl, bl}, TDecodeCells{td, bd});
#else
            const int r = FastCodes(TDecodeCells{tl, bl}, TDecodeCells{td, bd});
#endif
            if (r != MoreCodes) return r;
            if (FPendingLength) {
                Copy(FPendingLength, FPendingDistance);
                FPendingLength = 0;
                continue;
            }
        }
        const TDecodeEntry& e = Decode(tl, bl);
        if (e.Op == DecodeOpInvalid) return BlockBad;
        if (e.Op == DecodeOpLiteral) {
            FWindow[FWp++] = static_cast<uint8_t>(e.Value);
            if (FWp == InflateWindowSize) FlushFullWindow();
            continue;
        }
        if (e.Op == DecodeOpEndOfBlock) return BlockDone;
        const uint32_t length = e.Value + Take(e.Op);
        const TDecodeEntry& d = Decode(td, bd);
        if (d.Op == DecodeOpInvalid) return BlockBad;
        Copy(length, d.Value + Take(d.Op));
    }
}

// The decode loop while InBuf holds a round's loads: no refill, no flush, no call. Returns
// MoreCodes when it reaches the end of the input or of the window, leaving in FPendingLength
// a match that would fill the window.
//
// Bits read ahead, and given back. The loop loads a machine word at a time, far more than the
// byte-wise reader (Need) would have read by the same point; and how far that reader has
// read is what the rest of the pipeline sees: where InBuf is refilled (window messages, the
// next volume, "Premature end of file reached"), CompressedLeft, LastByte. So the loop keeps
// the reach, the furthest bit that reader would have asked for; when it ends, `spare`, the
// bits it holds beyond the reach, is known, the whole bytes of spare go back to InBuf, and
// FKeep is left as that reader's own. A code from a whole fast cell adds no reach of its own:
// the code after it reaches as far (see the fast tables), and that one is either walked here,
// which records it, or read by the byte-wise reader after the loop, before anything sees how
// far it has read. Only a match handed to Copy, which may flush, records its distance's.
//
// A worked example, at the end of a stream. The loop starts with FCount 3 and FKeep 0 (the
// reader holds 3 bits, none asked for yet): spare = 3. The refill loads 7 whole bytes
// (count 59, spare 59). The last code is the end of block, 7 bits long, in a table of 9 lookup
// bits: the byte-wise reader would Need(9), so spare = min(59, 59 - 9) = 50; the code is
// dropped, count = 52. The loop ends with spare 50: 6 whole bytes (48 bits) go back, count
// = 4, FKeep = 4 - (50 - 48) = 2. That is exactly the byte-wise reader's state: asked for 9
// bits with 3 held it read one byte (11 bits), consumed 7, holds 4, of which 2 were asked
// for. The 6 bytes after it are left unread: a stream that ends there leaves CompressedLeft
// as the byte-wise reader would, and whatever follows the stream is still to come.
template <bool MaskedCopies, bool Bmi2Form>
int TInflater::FastLoop(TDecodeCells lit, TDecodeCells dist) {
    // Locals, so that the stores into the window (which may alias anything) keep them in
    // registers.
    const uint8_t* in = FIn;
    const uint8_t* const inLast = FIn + FAvail - FastInputMargin;  // the last start of a round
    uint8_t* const window = FWindow;
    uint8_t* out = window + FWp;
    uint8_t* const windowEnd = window + InflateWindowSize;
    uint8_t* const outStop = windowEnd - LiteralRun;
    const uint32_t* const fastLit = FFastLit;
    const uint32_t* const fastDist = FFastDist;
    constexpr uint32_t LitMask = (1u << FastLiteralBits) - 1, DistMask = (1u << FastDistanceBits) - 1;
    int result = MoreCodes;

    // The bits as WalkCode reads them: Need records how far the byte-wise reader would have
    // asked for (Reach, in bits from the loop's first byte on, less the bits it held then);
    // the loop has already loaded them.
    struct TFastBits {
        TBitWord Bits;
        unsigned Count;
        int Reach;
        const uint8_t* const& In;
        const uint8_t* const Start;
        INFLATE_INLINE int Position() const {
            return static_cast<int>(8 * (In - Start)) - static_cast<int>(LooseCount ? Count & CountMask : Count);
        }
        INFLATE_INLINE void Need(unsigned n) { Reach = std::max(Reach, Position() + static_cast<int>(n)); }
        INFLATE_INLINE TBitWord Held() const { return Bits; }
        INFLATE_INLINE uint32_t Peek(unsigned n) const { return static_cast<uint32_t>(Bits) & ((1u << n) - 1); }
        INFLATE_INLINE void Drop(unsigned n) {
            Bits >>= n;
            Count -= n;
        }
    } source{static_cast<TBitWord>(FBits), FCount, std::max(FKeep, 0) - static_cast<int>(FCount), in, FIn};
    // The loop's own names for them. With LooseCount, a fast cell is consumed by subtracting
    // the whole cell from count, whose low bits (CountMask) alone then hold the count: the
    // cell's low bits are its total, and what it borrows from above them stays above them.
    TBitWord& bits = source.Bits;
    unsigned& count = source.Count;
    auto held = [&]() INFLATE_LAMBDA { return LooseCount ? count & CountMask : count; };

    // One word in, branch-free: the whole bytes that fit below its top byte. The bits of a
    // partly loaded byte above `count` are the same that the next load puts there.
    auto refill = [&]() INFLATE_LAMBDA {
        TBitWord word;
        std::memcpy(&word, in, sizeof word);
        if constexpr (std::endian::native == std::endian::big) {
            if constexpr (WideWord) word = __builtin_bswap64(word);
            else word = __builtin_bswap32(word);
        }
        bits |= word << (count & CountMask);
        const unsigned take = (~count & CountMask) >> 3;  // (CountMask - held()) >> 3
        in += take;
        count |= RefillLeast;
    };
    // A fast cell's code and extra bits consumed; its extra bits as a number.
    auto consume = [&](uint32_t cell) INFLATE_LAMBDA {
        const auto low = static_cast<uint32_t>(bits);
        bits >>= FastTotal(cell);
        count -= LooseCount ? cell : FastTotal(cell);
        return FastLowBits<Bmi2Form>(low, cell) >> FastCodeShift(cell);
    };
    auto plainLiteral = [&](uint32_t cell) INFLATE_LAMBDA {
        bits >>= FastTotal(cell);
        count -= LooseCount ? cell : FastTotal(cell);
        *out++ = static_cast<uint8_t>(FastValue(cell));
    };
    while (in <= inLast && out < outStop) {
        // The first code's cell, looked up before the refill where the bits held cover its
        // index: the refill only adds bits above them, and the lookup need not wait for it.
        // (The narrow word holds too few after most rounds: there the test only cost.)
        uint32_t cell;
        if (WideWord && held() >= FastLiteralBits) {
            cell = fastLit[bits & LitMask];
            refill();
        } else {
            refill();
            cell = fastLit[bits & LitMask];
        }
        if (cell & FastPlain) {
            plainLiteral(cell);
            cell = fastLit[bits & LitMask];
            if (cell & FastPlain) {
                plainLiteral(cell);
                if constexpr (WideWord) {
                    cell = fastLit[bits & LitMask];
                    if (cell & FastPlain) {
                        plainLiteral(cell);
                        continue;
                    }
                } else {
                    continue;
                }
                refill();
            } else if constexpr (!WideWord) {
                refill();
            }
        }
        uint32_t length;
        if (cell & FastWalk) {
            refill();
            const TDecodeEntry& e = *WalkCodeInline(lit, source);
            const unsigned op = e.Op;
            if (op >= DecodeOpEndOfBlock) {
                if (op == DecodeOpLiteral) {  // one whose code is longer than the fast level
                    *out++ = static_cast<uint8_t>(e.Value);
                    continue;
                }
                result = op == DecodeOpEndOfBlock ? BlockDone : BlockBad;
                break;
            }
            length = e.Value + source.Peek(op);
            source.Drop(op);
        } else {
            length = FastValue(cell) + consume(cell);
        }

        uint32_t distance;
        if constexpr (WideWord) {
            cell = fastDist[bits & DistMask];
        } else if (held() >= FastDistanceBits) {  // as at the top: the lookup before the refill
            cell = fastDist[bits & DistMask];
            refill();
        } else {
            refill();
            cell = fastDist[bits & DistMask];
        }
        if (cell & FastWalk) {
            const TDecodeEntry& e = *WalkCodeInline(dist, source);
            const unsigned op = e.Op;
            if (op == DecodeOpInvalid) {
                result = BlockBad;
                break;
            }
            if constexpr (!WideWord) {
                if (held() < op) refill();
            }
            distance = e.Value + source.Peek(op);
            source.Drop(op);
        } else {
            if constexpr (!WideWord) {
                if (held() < FastTotal(cell)) refill();
            }
            distance = FastValue(cell) + consume(cell);
        }

        if (length >= static_cast<uint32_t>(windowEnd - out)) {
            // The match fills the window: Copy moves it after this loop and flushes, before
            // any code after it is looked at: the distance's look-ahead counts here.
            if (!(cell & FastWalk)) source.Reach = std::max(source.Reach, source.Position() + FastSlack(cell));
            FPendingLength = length;
            FPendingDistance = distance;
            break;
        }
        uint8_t* dst = out;
        out += length;
        const auto wp = static_cast<uint32_t>(dst - window);
        // Where the source starts: behind the destination, or ahead of it in what the window
        // held before it last wrapped. A short match whose source lies whole before the end
        // of the window is copied the same way either side, without a branch on which: a
        // third of the text-like stream's matches reach back beyond the wrap, at random.
        const uint32_t from = (wp - distance) & WindowMask;
        if (MaskedCopies) {
            // Read whole before written: a source behind may not overlap (length <= distance),
            // one ahead may (its last 16 bytes are in the window, so the match ends in it).
            // (The destination's 16 bytes end at most 12 beyond the window: the match leaves
            // at least one byte of it, see CopyMasked.)
            if (length <= MaskedReach && length <= distance && from <= InflateWindowSize - MaskedReach) {
                CopyMasked(dst, window + from, length);
                continue;
            }
        } else if (length <= 16 && distance - 8 <= InflateWindowSize - 16 && from + length <= InflateWindowSize) {
            // Source and destination at least 8 bytes apart, in either direction.
            CopyApart(dst, window + from, length);
            continue;
        }
        if (distance <= wp) {
            CopyBehind(dst, length, distance);
        } else {
            // Ahead, from what the window held before it last wrapped; where the source
            // reaches the end of the window it goes on at its start.
            const uint32_t first = std::min(length, InflateWindowSize - from);
            CopyAhead(dst, window + from, first);
            if (first < length) CopyBehind(dst + first, length - first, wp + first);
        }
    }
    count = held();
    // The bits held beyond the byte-wise reader's reach (never beyond what was consumed).
    const int spare = std::min(static_cast<int>(8 * (in - FIn)) - source.Reach, static_cast<int>(count));
    {
        // Give back the whole bytes the byte-wise reader would not have read by now.
        const unsigned back = spare > 0 ? static_cast<unsigned>(spare) >> 3 : 0;
        in -= back;
        count -= back << 3;
        FKeep = static_cast<int>(count) - (spare - static_cast<int>(back << 3));
    }
    // Also drops the bits of a partly loaded byte.
    FBits = count ? static_cast<uint64_t>(bits) & (~uint64_t{0} >> (64 - count)) : 0;
    FCount = count;
    FAvail -= static_cast<uint32_t>(in - FIn);
    FIn = in;
    FWp = static_cast<uint32_t>(out - window);
    return result;
}

#if defined(__SSE2__)
constexpr bool BaselineSse2 = true;
#else
constexpr bool BaselineSse2 = false;
#endif
int TInflater::FastCodes(TDecodeCells lit, TDecodeCells dist) { return FastLoop<BaselineSse2, false>(lit, dist); }
#ifdef INFLATE_BMI2
// Every processor with BMI2 has SSE2 too (asked all the same).
__attribute__((target("bmi2,sse2"))) int TInflater::FastCodesBmi2(TDecodeCells lit, TDecodeCells dist) {
    return FastLoop<true, true>(lit, dist);
}
#endif

// The fast table of 2^fastBits cells for the byte-wise table t of `bits` lookup bits. A
// literal, length or distance code that the fast index covers becomes a whole cell where the
// look-ahead of the code after it covers its own: a literal's slack at most literalCover, a
// length's or distance's at most baseCover (the lookup bits of the table read next: the
// distance table after a length, the literal and length table after a literal or distance).
// Everything else is FastWalk.
uint32_t FastCell(const TDecodeEntry& e, unsigned length, unsigned need, unsigned literalCover, unsigned baseCover) {
    const unsigned total = length + (e.Op <= MaxDistanceExtraBits ? e.Op : 0);
    const unsigned slack = need > total ? need - total : 0;
    if (e.Op == DecodeOpLiteral) return slack > literalCover ? FastWalk : FastPlain | MakeFastCell(e.Value, 0, 0, length);
    if (e.Op > MaxDistanceExtraBits) return FastWalk;  // the end of block, an invalid code
    if (slack > baseCover || slack > MaxFastSlack) return FastWalk;
    return MakeFastCell(e.Value, slack, length, total);
}

void BuildFast(const TDecodeEntry* t, unsigned bits, unsigned fastBits, unsigned literalCover, unsigned baseCover,
               uint32_t* cells) {
    const uint32_t size = 1u << fastBits;
    if (bits > fastBits) {
        std::fill(cells, cells + size, FastWalk);
        return;
    }
    auto isLink = [](const TDecodeEntry& e) { return e.Op > DecodeOpLink && e.Op != DecodeOpInvalid; };
    // The byte-wise first level, repeated: the reader looks at `bits` bits for each of its codes.
    const uint32_t first = 1u << bits;
    for (uint32_t b = 0; b < first; ++b)
        cells[b] = isLink(t[b]) ? FastWalk : FastCell(t[b], t[b].Bits, bits, literalCover, baseCover);
    for (uint32_t n = first; n < size; n *= 2) std::memcpy(cells + n, cells, n * sizeof *cells);
    // Codes of its sub-tables that the fast index covers: the reader looks at `bits` and then
    // at the sub-table's j bits.
    for (uint32_t b = 0; b < first; ++b) {
        if (!isLink(t[b])) continue;
        const unsigned j = t[b].Op - DecodeOpLink;
        for (uint32_t k = 0; k < size >> bits; ++k) {
            const TDecodeEntry& s = t[b].Link[k & ((1u << j) - 1)];
            if (s.Op > DecodeOpLink || bits + s.Bits > fastBits) continue;
            cells[b | k << bits] = FastCell(s, bits + s.Bits, bits + j, literalCover, baseCover);
        }
    }
}

}  // namespace

bool InflateDetail::HaveBmi2() {
#ifdef INFLATE_BMI2
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(d & bit_SSE2)) return false;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_BMI2);
#else
    return false;
#endif
}

void InflateDetail::UseBmi2(bool on) {
#ifdef INFLATE_BMI2
    Bmi2 = on && HaveBmi2();
#else
    (void)on;
#endif
}

void Inflate(TExtractContext& ctx) {
    TInflater inflater(ctx);
    inflater.Run();
}
