// The CRC-32: known values, and the block form against the fixture writer's bit-wise CRC
// for every length and alignment around the block and pair boundaries; both block forms (the
// tables, and the folding by carry-less multiplication where this processor has it) against
// zlib's crc32 on every length up to 4 KiB at every alignment of a 16-byte lane.
#include "tests/common/ZipWriter.h"
#include "unzip/decode/Crc32.h"

#include <gtest/gtest.h>

#ifdef SETUP_HAVE_ZLIB
#include <zlib.h>
#endif

#include <string>
#include <vector>

TEST(Crc32, KnownValues) {
    EXPECT_EQ(Crc32("", 0), 0u);
    EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32("The quick brown fox jumps over the lazy dog", 43), 0x414FA339u);
    EXPECT_EQ(CrcByteTable()[1], 0x77073096u);
    EXPECT_EQ(CrcByteTable()[255], 0x2D02EF8Du);
}

TEST(Crc32, BlockFormEqualsBitwiseForEveryLengthAndAlignment) {
    std::string data(300, '\0');
    uint32_t seed = 7;
    for (char& c : data) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 23);
    }
    for (size_t offset = 0; offset < 8; ++offset)
        for (size_t len = 0; offset + len <= data.size(); ++len) {
            const std::string piece = data.substr(offset, len);
            ASSERT_EQ(Crc32(data.data() + offset, len), ZipFixture::ReferenceCrc32(piece))
                << "offset " << offset << " length " << len;
        }
}

TEST(Crc32, RunningRegisterSplitsAnywhere) {
    std::string data(16000, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + (i >> 7));
    const uint32_t whole = Crc32(data.data(), data.size());
    for (size_t cut : {size_t(1), size_t(15), size_t(63), size_t(64), size_t(8000), size_t(15999)}) {
        uint32_t crc = UpdateCrc32(CrcInitial, data.data(), cut);
        crc = UpdateCrc32(crc, data.data() + cut, data.size() - cut);
        EXPECT_EQ(~crc, whole) << cut;
    }
    uint32_t bytewise = CrcInitial;
    for (char c : data) bytewise = UpdateCrcByte(bytewise, static_cast<uint8_t>(c));
    EXPECT_EQ(~bytewise, whole);
}

namespace {

using TBlockForm = uint32_t (*)(uint32_t, const uint8_t*, size_t);

// The reference CRC of every piece data[offset, offset + length) for offsets 0..15 and
// lengths 0..4096, computed incrementally (one more byte at a time) so that the reference
// itself costs no more than a pass over the data per offset.
void ExpectEveryLengthAndAlignment(TBlockForm form) {
    constexpr size_t MaxLength = 4096, Alignments = 16;
    std::vector<uint8_t> data(MaxLength + Alignments);
    uint32_t seed = 0x2545F491;
    for (uint8_t& b : data) {
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        b = static_cast<uint8_t>(seed >> 11);
    }
    for (size_t offset = 0; offset < Alignments; ++offset) {
        const uint8_t* piece = data.data() + offset;
#ifdef SETUP_HAVE_ZLIB
        uLong expected = crc32(0, nullptr, 0);
#else
        uint32_t running = CrcInitial;
#endif
        for (size_t length = 0; length <= MaxLength; ++length) {
            if (length > 0) {
#ifdef SETUP_HAVE_ZLIB
                expected = crc32(expected, piece + length - 1, 1);
#else
                running = UpdateCrcByte(running, piece[length - 1]);
#endif
            }
#ifdef SETUP_HAVE_ZLIB
            const auto want = static_cast<uint32_t>(expected);
#else
            const uint32_t want = ~running;
#endif
            ASSERT_EQ(~form(CrcInitial, piece, length), want) << "offset " << offset << " length " << length;
            // A running register that is not the initial one enters the first lane too.
            if (length >= 3) {
                const uint32_t head = form(CrcInitial, piece, 3);
                ASSERT_EQ(~form(head, piece + 3, length - 3), want) << "offset " << offset << " length " << length;
            }
        }
    }
}

}  // namespace

TEST(Crc32, TablesEqualZlibOnEveryLengthAndAlignment) { ExpectEveryLengthAndAlignment(CrcDetail::UpdateByTables); }

TEST(Crc32, FoldingEqualsZlibOnEveryLengthAndAlignment) {
    if (!CrcDetail::HaveFolding()) GTEST_SKIP() << "this processor has no carry-less multiplication";
    ExpectEveryLengthAndAlignment(CrcDetail::UpdateByFolding);
}
