// The decoders' inner loops against their peers, in one process, on the same buffers:
//   kernel_bench crc     CRC-32 (as chosen at run time, and by tables alone) against zlib's
//                        crc32 and libdeflate's on 64 KiB, 16,000-byte and small buffers
//   kernel_bench crypt   the traditional decryption against the plain one-byte-at-a-time
//                        loop (kept below as the reference), same keys, same data
// Each variant runs once per round, round after round, so that a change in the machine's load
// meets all of them alike; the median round of each counts, in processor time of this thread.
#include "unzip/decode/Crc32.h"
#include "unzip/decode/ZipCrypt.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int Rounds = 15;

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
    std::vector<uint8_t> data(n);
    for (uint8_t& b : data) {
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        b = static_cast<uint8_t>(seed >> 7);
    }
    return data;
}

struct TVariant {
    const char* Name;
    std::function<void()> Run;
    std::vector<double> Seconds;
};

// Runs the variants interleaved and returns each one's median seconds.
std::vector<double> Interleaved(std::vector<TVariant>& variants) {
    for (int r = 0; r < Rounds; ++r)
        for (TVariant& v : variants) {
            const double t0 = ThreadSeconds();
            v.Run();
            v.Seconds.push_back(ThreadSeconds() - t0);
        }
    std::vector<double> medians;
    for (TVariant& v : variants) medians.push_back(Median(v.Seconds));
    return medians;
}

volatile uint32_t Sink;  // keeps every result alive

int Crc() {
    std::printf("crc: carry-less multiplication %s on this processor\n",
                CrcDetail::HaveFolding() ? "available, chosen" : "not available, tables");
    int wrong = 0;
    for (size_t size : {size_t(65536), size_t(16000), size_t(4096), size_t(1024), size_t(256), size_t(64), size_t(16)}) {
        const std::vector<uint8_t> data = RandomBytes(size, 0x9E3779B9u + static_cast<uint32_t>(size));
        const size_t reps = std::max<size_t>(1, 32'000'000 / (size + 32));  // about 32 MB per variant and round
        uint32_t ours = 0, tables = 0, zl = 0, ld = 0;
        std::vector<TVariant> v = {
            {"ours", [&] { uint32_t c = CrcInitial; for (size_t i = 0; i < reps; ++i) c = UpdateCrc32(c, data.data(), size); ours = ~c; }, {}},
            {"tables", [&] { uint32_t c = CrcInitial; for (size_t i = 0; i < reps; ++i) c = CrcDetail::UpdateByTables(c, data.data(), size); tables = ~c; }, {}},
            {"zlib", [&] { uLong c = crc32(0, nullptr, 0); for (size_t i = 0; i < reps; ++i) c = crc32(c, data.data(), static_cast<uInt>(size)); zl = static_cast<uint32_t>(c); }, {}},
            {"libdeflate", [&] { uint32_t c = 0; for (size_t i = 0; i < reps; ++i) c = libdeflate_crc32(c, data.data(), size); ld = c; }, {}},
        };
        const std::vector<double> t = Interleaved(v);
        const double mb = static_cast<double>(reps * size) / 1e6;
        std::printf("  %6zu-byte buffers: ours %6.0f MB/s, tables alone %6.0f, zlib %6.0f, libdeflate %6.0f;"
                    " ours/libdeflate %.2f, ours/zlib %.2f, ours/tables %.2f%s\n",
                    size, mb / t[0], mb / t[1], mb / t[2], mb / t[3], t[3] / t[0], t[2] / t[0], t[1] / t[0],
                    ours == zl && tables == zl && ld == zl ? "" : "  RESULTS DIFFER");
        wrong += !(ours == zl && tables == zl && ld == zl);
    }
    return wrong ? 1 : 0;
}

// The reference: the traditional decryption as written down, one byte at a time, each step
// in the order the keys are defined: the loop the reader ran before it was shortened (keys
// in locals, the CRC table taken once).
struct TPlainKeys {
    uint32_t K0 = TZipKeys::Initial0, K1 = TZipKeys::Initial1, K2 = TZipKeys::Initial2;
    void Decrypt(uint8_t* data, size_t count) {
        const CrcDetail::TCrcTable& table = CrcByteTable();
        uint32_t k0 = K0, k1 = K1, k2 = K2;
        for (size_t i = 0; i < count; ++i) {
            const uint32_t t = (k2 | 2) & 0xFFFF;
            const auto plain = static_cast<uint8_t>(data[i] ^ ((t * (t ^ 1)) >> 8));
            data[i] = plain;
            k0 = table[(k0 ^ plain) & 0xFF] ^ (k0 >> 8);
            k1 = (k1 + (k0 & 0xFF)) * TZipKeys::Multiplier + 1;
            k2 = table[(k2 ^ (k1 >> 24)) & 0xFF] ^ (k2 >> 8);
        }
        K0 = k0;
        K1 = k1;
        K2 = k2;
    }
};

// Both decrypt the same 8 MB from the same keys (those of a password) in 16,000-byte calls,
// the size of the reader's input buffer.
int Crypt() {
    constexpr size_t Size = 8'000'000, Piece = 16000;
    const std::vector<uint8_t> cipher = RandomBytes(Size, 0xC0FFEE11u);
    std::vector<uint8_t> a(Size), b(Size);
    TZipKeys start;
    start.Init("bench password");
    std::vector<TVariant> v = {
        {"ours", [&] {
             a = cipher;
             TZipKeys k = start;
             for (size_t at = 0; at < Size; at += Piece) k.Decrypt(a.data() + at, std::min(Piece, Size - at));
             Sink = k.Key2;
         }, {}},
        {"plain loop", [&] {
             b = cipher;
             TPlainKeys k{start.Key0, start.Key1, start.Key2};
             for (size_t at = 0; at < Size; at += Piece) k.Decrypt(b.data() + at, std::min(Piece, Size - at));
             Sink = k.K2;
         }, {}},
    };
    const std::vector<double> t = Interleaved(v);
    const double mb = static_cast<double>(Size) / 1e6;
    const bool same = a == b;
    std::printf("decryption: ours %.0f MB/s, plain one-byte loop %.0f MB/s, ours/plain %.2f%s\n", mb / t[0], mb / t[1],
                t[1] / t[0], same ? "" : "  OUTPUT DIFFERS");
    return same ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "crc") return Crc();
    if (what == "crypt") return Crypt();
    std::fprintf(stderr, "usage: kernel_bench crc | crypt\n");
    return 2;
}
