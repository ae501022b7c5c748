// The block form of the CRC-32. Sixteen bytes go through sixteen tables per step, and two
// blocks are carried at once in two registers, each advancing by 32 bytes per step (its own
// block followed by the other's, read as zeros); the CRC is linear, so the registers' sum at
// the end is the CRC of the whole. This keeps two independent lookup chains in flight.
//
// The folded form (x86 with PCLMULQDQ) carries the data in four 128-bit lanes. The CRC of a
// message is its remainder modulo the polynomial, so a lane can be moved forward by n bits by
// multiplying it with x^n mod P (carry-less, 64 bits at a time) and adding it to the data
// found there; at the end the four lanes are folded into one, then to 64 bits, and a Barrett
// reduction gives the 32-bit register. The bits are reflected as in the table form, which is
// why the constants below are reflected and shifted by one. These functions are compiled for
// PCLMULQDQ and SSE4.1 alone (target attribute); the rest of the build keeps its baseline,
// and the folded form runs only after cpuid has said the processor has both.
#include "unzip/decode/Crc32.h"

#include <bit>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#define CRC_FOLDING 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {

using CrcDetail::BlockBytes;
using CrcDetail::Chains;
using CrcDetail::TableCount;
using CrcDetail::TCrcTable;

inline uint32_t Le32(const uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    } else {
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
    }
}

// The four bytes of w through tables t[3] (first byte) down to t[0] (last byte).
inline uint32_t WordStep(const TCrcTable* t, uint32_t w) {
    return (t[3][w & 0xFF] ^ t[2][(w >> 8) & 0xFF]) ^ (t[1][(w >> 16) & 0xFF] ^ t[0][w >> 24]);
}

// The register after a 16-byte block and then as many zero bytes as the index of t[0]
// says; the tree of XORs keeps the dependency chain short.
inline uint32_t BlockStep(const TCrcTable* t, uint32_t crc, const uint8_t* p) {
    return (WordStep(t + 12, Le32(p) ^ crc) ^ WordStep(t + 8, Le32(p + 4))) ^
           (WordStep(t + 4, Le32(p + 8)) ^ WordStep(t, Le32(p + 12)));
}

}  // namespace

// Table s holds, for every byte value, the register contribution of that byte followed by s
// zero bytes; table 0 is the byte-wise table. Built once, in the function's static storage
// (zeroed memory, not bytes of the program file); the constructor is not constexpr on
// purpose, so that the compiler cannot fold the tables into the file again.
const TCrcTable* CrcDetail::BlockTables() {
    struct TTables {
        std::array<TCrcTable, TableCount> t;
        TTables() {
            for (uint32_t i = 0; i < 256; ++i) {
                uint32_t c = i;
                for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ CrcPolynomial : c >> 1;
                t[0][i] = c;
            }
            for (int s = 1; s < TableCount; ++s)
                for (uint32_t i = 0; i < 256; ++i) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
        }
    };
    static const TTables tables;
    return tables.t.data();
}

namespace {

// The table form; inline into UpdateCrc32, so that a small buffer pays no extra call.
inline uint32_t ByTables(uint32_t crc, const uint8_t* p, size_t count) {
    const TCrcTable* t = CrcDetail::BlockTables();
    constexpr size_t Stride = BlockBytes * Chains;
    static_assert(Chains == 2, "the loop below carries two registers");
    if (count >= 2 * Stride) {
        uint32_t a = crc, b = 0;
        // The last pair is left for the finish, where b no longer skips a following block.
        while (count >= 2 * Stride) {
            a = BlockStep(t + BlockBytes, a, p);
            b = BlockStep(t + BlockBytes, b, p + BlockBytes);
            p += Stride;
            count -= Stride;
        }
        crc = BlockStep(t + BlockBytes, a, p) ^ BlockStep(t, b, p + BlockBytes);
        p += Stride;
        count -= Stride;
    }
    while (count >= BlockBytes) {
        crc = BlockStep(t, crc, p);
        p += BlockBytes;
        count -= BlockBytes;
    }
    while (count--) crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc;
}

}  // namespace

uint32_t CrcDetail::UpdateByTables(uint32_t crc, const uint8_t* p, size_t count) { return ByTables(crc, p, count); }

#ifdef CRC_FOLDING
namespace {

constexpr uint64_t Reflect(uint64_t v, int bits) {
    uint64_t r = 0;
    for (int i = 0; i < bits; ++i)
        if ((v >> i) & 1) r |= uint64_t{1} << (bits - 1 - i);
    return r;
}

// The polynomial with its x^32 term, in the usual (unreflected) bit order.
constexpr uint64_t Polynomial = (uint64_t{1} << 32) | Reflect(CrcPolynomial, 32);

// x^n mod P, reflected and shifted by one: a lane multiplied by it moves n - 32 bits ahead
// (the product of two reflected values lands one bit low, and the CRC register is 32 bits).
constexpr uint64_t FoldBy(int n) {
    uint64_t r = 1;
    for (int i = 0; i < n; ++i) {
        r <<= 1;
        if ((r >> 32) & 1) r ^= Polynomial;
    }
    return Reflect(r, 32) << 1;
}

// floor(x^64 / P), reflected in 33 bits: the Barrett reduction's estimate of the quotient.
constexpr uint64_t BarrettQuotient() {
    uint64_t q = 0;
    // The dividend x^64 does not fit: start from x^64 - x^32 * P = the low 32 bits of P at x^32.
    uint64_t a = (Polynomial & 0xFFFFFFFF) << 32;
    q |= uint64_t{1} << 32;
    for (int s = 31; s >= 0; --s)
        if ((a >> (s + 32)) & 1) {
            a ^= Polynomial << s;
            q |= uint64_t{1} << s;
        }
    return Reflect(q, 33);
}

constexpr uint64_t FourLanes[2] = {FoldBy(4 * 128 + 32), FoldBy(4 * 128 - 32)};
constexpr uint64_t OneLane[2] = {FoldBy(128 + 32), FoldBy(128 - 32)};
constexpr uint64_t To32 = FoldBy(64);
constexpr uint64_t Barrett[2] = {Reflect(Polynomial, 33), BarrettQuotient()};

constexpr size_t LaneBytes = 16;
constexpr size_t FoldStride = 4 * LaneBytes;

#define CRC_FOLD_TARGET __attribute__((target("pclmul,sse4.1")))

CRC_FOLD_TARGET inline __m128i Load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

CRC_FOLD_TARGET inline __m128i Constants(const uint64_t (&k)[2]) {
    return _mm_set_epi64x(static_cast<long long>(k[1]), static_cast<long long>(k[0]));
}

// The lane x moved ahead by the distance of k and added to the data there.
CRC_FOLD_TARGET inline __m128i Fold(__m128i x, __m128i k, __m128i data) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), data);
}

}  // namespace

bool CrcDetail::HaveFolding() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    return (c & bit_PCLMUL) && (c & bit_SSE4_1) && (d & bit_SSE2);
}

CRC_FOLD_TARGET uint32_t CrcDetail::UpdateByFolding(uint32_t crc, const uint8_t* p, size_t count) {
    if (count < FoldStride) return UpdateByTables(crc, p, count);
    const __m128i four = Constants(FourLanes);
    const __m128i one = Constants(OneLane);
    __m128i x0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x1 = Load(p + 16), x2 = Load(p + 32), x3 = Load(p + 48);
    p += FoldStride;
    count -= FoldStride;
    while (count >= FoldStride) {
        x0 = Fold(x0, four, Load(p));
        x1 = Fold(x1, four, Load(p + 16));
        x2 = Fold(x2, four, Load(p + 32));
        x3 = Fold(x3, four, Load(p + 48));
        p += FoldStride;
        count -= FoldStride;
    }
    __m128i x = Fold(Fold(Fold(x0, one, x1), one, x2), one, x3);
    while (count >= LaneBytes) {
        x = Fold(x, one, Load(p));
        p += LaneBytes;
        count -= LaneBytes;
    }
    // 128 bits to 96: the low half moved ahead by 64 bits onto the high half.
    x = _mm_xor_si128(_mm_clmulepi64_si128(x, one, 0x10), _mm_srli_si128(x, 8));
    // 96 to 64: the low 32 bits moved ahead by 32 onto the rest.
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
    x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), _mm_set_epi64x(0, static_cast<long long>(To32)), 0x00),
                      _mm_srli_si128(x, 4));
    // 64 to 32: Barrett reduction, the quotient estimated by the reflected x^64 / P, then
    // multiplied back by P and subtracted; the remainder is left in the second 32 bits.
    const __m128i barrett = Constants(Barrett);
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
    crc = static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(t, x), 1));
    return UpdateByTables(crc, p, count);
}
#else
bool CrcDetail::HaveFolding() { return false; }
uint32_t CrcDetail::UpdateByFolding(uint32_t crc, const uint8_t* p, size_t count) { return UpdateByTables(crc, p, count); }
#endif

#ifdef CRC_FOLDING
// Asked once at start-up (a call from another start-up initialiser before this one, which
// finds false, only takes the tables); small buffers pay no guard of a function's static.
static const bool Folding = CrcDetail::HaveFolding();
#endif

uint32_t UpdateCrc32(uint32_t crc, const void* data, size_t count) {
    const auto* p = static_cast<const uint8_t*>(data);
#ifdef CRC_FOLDING
    // Below one stride the folded form would hand everything to the tables anyway.
    if (count >= FoldStride && Folding) return CrcDetail::UpdateByFolding(crc, p, count);
#endif
    return ByTables(crc, p, count);
}
