// Writes the seed corpus of the fuzz targets (tests/fuzz/seeds/<target>/): small valid inputs
// of each target's layout (see the targets' file headers), made with the fixture writer, the
// test encoders and zlib, from which the fuzzer mutates its way into the damaged ones. Run
// by hand when a target's layout changes:
//   build/fuzz/tests/fuzz/make_fuzz_seeds tests/fuzz/seeds
#include "tests/common/ZipWriter.h"
#include "tests/common/encoders/ImplodeEncoder.h"
#include "tests/common/encoders/ReduceEncoder.h"
#include "tests/common/encoders/SampleData.h"
#include "tests/common/encoders/ShrinkEncoder.h"

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace ZipFixture;
namespace fs = std::filesystem;

// Set once in main from its one argument, before any seed is written. Seed builds each path from
// it.
fs::path gRoot;
// The number of seeds written, counted by Seed and printed by main at the end.
int gWritten = 0;

// Writes one seed as gRoot/target/name, making the target's folder first. The binary ofstream
// replaces any file already there.
void Seed(const char* target, const std::string& name, const std::string& bytes) {
    const fs::path dir = gRoot / target;
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << bytes;
    ++gWritten;
}

// Raw deflate: the negative window bits leave out the zlib header and trailer. The buffer is sized
// by deflateBound, so one Z_FINISH call holds the whole stream, and total_out then trims the
// buffer to what was written.
std::string Deflate(const std::string& data, int level, int strategy = Z_DEFAULT_STRATEGY) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, strategy);
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A decoder target's input: options, bytes 1-2 and the data (FuzzDecoder.h). The declared
// size is written as the target reads it back: sizes from 2,048 on must be multiples of 4.
std::string DecoderInput(uint8_t options, uint32_t declared, const std::string& data) {
    // Sizes up to 0x07FF go into the two bytes as they stand. Above that, 0xC000 marks a count of
    // 4-byte units in the low 14 bits. For example, 40,000 becomes 10,000 = 0x2710, then 0xE710,
    // written as 0x10, 0xE7. A size that is not a multiple of 4, or is above 0x3FFF * 4 = 65,532,
    // cannot be written, and the program aborts.
    uint32_t v = declared;
    if (declared > 0x07FF) {
        if (declared % 4 != 0 || declared / 4 > 0x3FFF) std::abort();
        v = 0xC000 | declared / 4;
    }
    // Options come first, then the size in little-endian order, then the data.
    std::string s(1, static_cast<char>(options));
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
    return s + data;
}

void DecoderSeeds() {
    const std::string text = SampleData(skText, 1200);
    const std::string binary = SampleData(skBinary, 900, 2);
    const std::string runs = SampleData(skRuns, 700, 3);
    const std::string big = SampleData(skText, 40000, 4);  // past the 32 KiB windows

    // Raw mode: valid streams as the fuzzer should find them, and round trips.
    Seed("fuzz_shrink", "raw-text", DecoderInput(0, static_cast<uint32_t>(text.size()), ShrinkEncode(text)));
    Seed("fuzz_shrink", "raw-clears", DecoderInput(0, static_cast<uint32_t>(binary.size()),
                                                   ShrinkEncode(binary, TShrinkOptions{300})));
    Seed("fuzz_shrink", "raw-big", DecoderInput(0, static_cast<uint32_t>(big.size()), ShrinkEncode(big)));
    // Option 4 turns on round-trip mode. Variant 2 picks the early partial clears, at 300 codes,
    // from FuzzShrink's ClearAt table.
    Seed("fuzz_shrink", "roundtrip-runs", DecoderInput(4 | 2, 0, runs));

    // The factor less one goes into option bits 0-1, matching what FuzzReduce reads back as method
    // 2 to 5.
    for (int factor = 1; factor <= 4; ++factor) {
        const auto f = static_cast<uint8_t>(factor - 1);
        Seed("fuzz_reduce", "raw-f" + std::to_string(factor),
             DecoderInput(f, static_cast<uint32_t>(text.size()), ReduceEncode(text, factor)));
        // Bits 3-5 hold 5, which indexes SetSizes as 16 followers per byte. Bits 6 and 7 are
        // clear, so no padding and no tail.
        Seed("fuzz_reduce", "roundtrip-f" + std::to_string(factor), DecoderInput(f | 4 | (5 << 3), 0, binary));
    }
    // Option 1 is factor 2. It must agree with the factor that ReduceEncode was given.
    Seed("fuzz_reduce", "raw-big-f2", DecoderInput(1, static_cast<uint32_t>(big.size()), ReduceEncode(big, 2)));

    // The same two variant bits choose the encoder options and fill option bits 0-1 of the seed.
    for (unsigned variant = 0; variant < 4; ++variant) {
        TImplodeOptions options;
        options.EightKDictionary = variant & 1;
        options.LiteralTree = variant & 2;
        const auto v = static_cast<uint8_t>(variant);
        Seed("fuzz_implode", "raw-v" + std::to_string(variant),
             DecoderInput(v, static_cast<uint32_t>(text.size()), ImplodeEncode(text, options)));
        Seed("fuzz_implode", "roundtrip-v" + std::to_string(variant), DecoderInput(v | 4, 0, runs));
    }
    TImplodeOptions wide;
    wide.LiteralTree = true;
    Seed("fuzz_implode", "raw-wide-distances",
         DecoderInput(2 | 8, static_cast<uint32_t>(binary.size()), ImplodeEncode(binary, wide)));
    Seed("fuzz_implode", "raw-big", DecoderInput(3, static_cast<uint32_t>(big.size()), ImplodeEncode(big, {true, true})));

    // In zlib, level 0 makes only stored blocks and Z_FIXED forces the fixed codes. This gives the
    // inflate target one seed per block kind.
    Seed("fuzz_inflate", "raw-dynamic", DecoderInput(0, static_cast<uint32_t>(text.size()), Deflate(text, 9)));
    Seed("fuzz_inflate", "raw-fixed", DecoderInput(0, static_cast<uint32_t>(runs.size()), Deflate(runs, 9, Z_FIXED)));
    Seed("fuzz_inflate", "raw-stored", DecoderInput(0, static_cast<uint32_t>(binary.size()), Deflate(binary, 0)));
    Seed("fuzz_inflate", "raw-big", DecoderInput(0, static_cast<uint32_t>(big.size()), Deflate(big, 6)));
    Seed("fuzz_inflate", "roundtrip-rle", DecoderInput(4 | 3 | (6 << 3), 0, text));
}

// The header is exactly 11 bytes, so it fills FuzzStored's encryption header and the content
// follows intact.
void StoredSeeds() {
    const std::string header = "0123456789A";
    const std::string content = SampleData(skText, 300);
    auto input = [&](uint8_t options, uint8_t cut1, uint8_t cut2) {
        std::string s{static_cast<char>(options), static_cast<char>(cut1), static_cast<char>(cut2)};
        return s + header + content;
    };
    // Byte 0 follows FuzzStored: 1 encrypts, 2 adds the descriptor, 4 starts with the wrong
    // password and 8 adds the handler that gives the right one.
    Seed("fuzz_stored", "plain", input(0, 0, 0));
    Seed("fuzz_stored", "encrypted", input(1, 0, 0));
    Seed("fuzz_stored", "encrypted-descriptor", input(1 | 2, 0, 0));
    Seed("fuzz_stored", "wrong-password-then-right", input(1 | 4 | 8, 0, 0));
    // A cut byte of 100 cuts the archive at 100/256 of the way to its end record.
    Seed("fuzz_stored", "two-volumes", input(1, 100, 0));
    // The second cut, at 200/256, lies after the first, so the archive is split into three
    // volumes.
    Seed("fuzz_stored", "three-volumes", input(1 | 2, 60, 200));
    // Bits 4-5 hold 1, so the compressed size is told one short. Bits 6-7 hold 2, so the
    // uncompressed size is told one over.
    Seed("fuzz_stored", "sizes-told-wrong", input(1 | (1 << 4) | (2 << 6), 0, 0));
}

// An archive target's input: the four option bytes, then the volumes with their separator.
std::string ArchiveInput(uint8_t a, uint8_t b, uint8_t c, const std::vector<std::string>& volumes, uint8_t d = 0) {
    std::string s{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)};
    for (size_t i = 0; i < volumes.size(); ++i) {
        if (i) s += "~~vol~~";
        s += volumes[i];
    }
    return s;
}

// Options of the archive seeds: the rebuild allowed, folders recreated, OverwriteMode Always,
// ByNone, the attributes kept, the labels checked, password "pw".
constexpr uint8_t A = 1 | 2 | (1 << 2);
constexpr uint8_t B = 7 | 64 | 128;
constexpr uint8_t C = 1;

void ArchiveSeeds() {
    const std::string text = SampleData(skText, 400, 5);
    const std::string binary = SampleData(skBinary, 300, 6);

    TFixtureArchive plain;
    // A name ending in a slash and given no data makes a folder entry.
    plain.Entries.push_back({.Name = "docs/"});
    plain.Entries.push_back({.Name = "docs/readme.txt", .Data = text, .Comment = "the readme"});
    plain.Entries.push_back({.Name = "data.bin", .Data = binary});
    plain.Comment = "archive comment";
    Seed("fuzz_archive", "stored-comments", ArchiveInput(A, B, C, {BuildZip(plain).Bytes}));

    TFixtureArchive methods;
    // Packed holds the ready-made stream and Method the ZIP method number it was made for: 8
    // deflate, 1 shrink, 2-5 reduce, 6 implode.
    methods.Entries.push_back({.Name = "deflated.txt", .Data = text, .Packed = Deflate(text, 9), .Method = 8});
    methods.Entries.push_back({.Name = "shrunk.txt", .Data = text, .Packed = ShrinkEncode(text), .Method = 1});
    for (int factor = 1; factor <= 4; ++factor)
        methods.Entries.push_back({.Name = "reduced" + std::to_string(factor) + ".txt",
                                   .Data = text,
                                   .Packed = ReduceEncode(text, factor),
                                   .Method = static_cast<uint16_t>(factor + 1)});
    TImplodeOptions implode{true, true};
    // ImplodeFlags derives the header flag bits from the same options the stream was encoded with,
    // so the header and the stream agree.
    methods.Entries.push_back({.Name = "imploded.txt",
                               .Data = text,
                               .Packed = ImplodeEncode(text, implode),
                               .Method = 6,
                               .Flags = ImplodeFlags(implode)});
    // Method numbers that none of the other seeds use, one entry with data and one empty.
    methods.Entries.push_back({.Name = "unknown.bin", .Data = binary, .Method = 9});
    methods.Entries.push_back({.Name = "empty-unknown.bin", .Method = 7});
    Seed("fuzz_archive", "every-method", ArchiveInput(A, B, C, {BuildZip(methods).Bytes}));

    TFixtureArchive encrypted;
    encrypted.Entries.push_back({.Name = "secret.txt", .Data = text, .Packed = Deflate(text, 6), .Method = 8, .Password = "pw"});
    encrypted.Entries.push_back({.Name = "streamed.bin", .Data = binary, .Password = "pw", .Descriptor = dsSigned});
    // Its password differs from the "pw" the options give, so this entry does not open with that
    // password.
    encrypted.Entries.push_back({.Name = "other.bin", .Data = binary, .Password = "other"});
    Seed("fuzz_archive", "encrypted", ArchiveInput(A, B | 32, C | (2 << 2), {BuildZip(encrypted).Bytes}));

    TFixtureArchive set;
    // The same sample is built twice, once as the data and once deflated, so the packed bytes are
    // the deflate of the data.
    for (int i = 0; i < 4; ++i)
        set.Entries.push_back({.Name = "dir/part" + std::to_string(i) + ".txt",
                               .Data = SampleData(skText, 250, 7 + i),
                               .Packed = Deflate(SampleData(skText, 250, 7 + i), 9),
                               .Method = 8});
    // These same volumes feed three seeds that differ only in their option bytes.
    const std::vector<std::string> volumes = BuildSplitZipBySize(set, 300);
    Seed("fuzz_archive", "numbered-set", ArchiveInput(A, B, C, volumes));
    Seed("fuzz_archive", "removable-set", ArchiveInput(A | 16, B, C | 128, volumes));
    Seed("fuzz_archive", "set-sorted-twice", ArchiveInput(A | 64 | (2 << 2), 1 | 64 | 128, C, volumes));

    // Damaged: no end record, entries streamed with descriptors and zero local sizes; a
    // central directory that is not where the end record says.
    TFixtureArchive streamed;
    streamed.Entries.push_back({.Name = "a.txt", .Data = text, .Packed = Deflate(text, 9), .Method = 8,
                                .Descriptor = dsSigned, .LocalSizesZero = true});
    streamed.Entries.push_back({.Name = "b.bin", .Data = binary, .Descriptor = dsSigned});
    streamed.EndRecord = false;
    Seed("fuzz_archive", "no-end-record-streamed", ArchiveInput(A, B, C, {BuildZip(streamed).Bytes}));
    TFixtureArchive moved = plain;
    moved.CentralStart = 7;
    Seed("fuzz_archive", "central-not-found", ArchiveInput(A, B, C, {BuildZip(moved).Bytes}));
    TFixtureArchive stub = plain;
    stub.Stub = std::string(14100, 'M');
    stub.CentralStart = 3;
    Seed("fuzz_archive", "self-extractor", ArchiveInput(A | 32, B, C, {BuildZip(stub).Bytes}));

    // Names a reader must not write as they stand.
    TFixtureArchive names;
    for (const char* n : {"../up.txt", "/abs/root.txt", "C:/drive/x.txt", "dir/con.txt", "trail./x", "a<b>.txt",
                          "ok/./dot.txt"})
        names.Entries.push_back({.Name = n, .Data = "x"});
    // UTF-8 with flag bit 11 (this file is compiled with UTF-8 literals).
    names.Entries.push_back({.Name = "\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0/\xD1\x84.txt", .Data = "y", .Flags = 0x0800});
    Seed("fuzz_archive", "names", ArchiveInput(A, B, C, {BuildZip(names).Bytes}));
    Seed("fuzz_archive", "pattern-prompt", ArchiveInput(A | 128, B | 16, C | (3 << 4), {BuildZip(plain).Bytes}));
    Seed("fuzz_archive", "rootdir-handler-renames",
         ArchiveInput((A & ~(3 << 2)) | 64, B | 16, C, {BuildZip(plain).Bytes}, 1 | 4 | 8));
}

}  // namespace

// Exactly one argument, the seeds folder, is accepted. Any other count prints the usage line and
// exits with 2.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SEEDS_FOLDER\n", argv[0]);
        return 2;
    }
    // gRoot must be set before the first Seed call.
    gRoot = argv[1];
    DecoderSeeds();
    StoredSeeds();
    ArchiveSeeds();
    std::printf("%d seeds written under %s\n", gWritten, argv[1]);
    return 0;
}
