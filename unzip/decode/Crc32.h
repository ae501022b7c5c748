// The CRC-32 of the ZIP format (reflected polynomial 0xEDB88320, initial value 0xFFFFFFFF,
// final complement): the check of every extracted file and the key update of the traditional
// decryption. The block form folds 64 bytes per step by carry-less multiplication where the
// processor has it (x86 with PCLMULQDQ, asked at run time) and takes sixteen bytes per table
// step elsewhere.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr uint32_t CrcPolynomial = 0xEDB88320;
constexpr uint32_t CrcInitial = 0xFFFFFFFF;

namespace CrcDetail {

constexpr int BlockBytes = 16;  // bytes of one table step
constexpr int Chains = 2;       // blocks in flight at once in the block form
constexpr int TableCount = BlockBytes * Chains;

using TCrcTable = std::array<uint32_t, 256>;

// The tables of the block form (Crc32.cpp), built at their first use: 32 KB that the setup
// program would otherwise carry in its file. Table 0 is the byte-wise table.
const TCrcTable* BlockTables();

// The two block forms behind UpdateCrc32, each with the same result; the folded one only
// where HaveFolding() says the processor has carry-less multiplication.
uint32_t UpdateByTables(uint32_t crc, const uint8_t* p, size_t count);
bool HaveFolding();
uint32_t UpdateByFolding(uint32_t crc, const uint8_t* p, size_t count);

}  // namespace CrcDetail

// The 256-entry table of the byte-wise CRC (also used by the decryption's key update), built
// with the block form's at first use. A loop over many bytes takes it once, before the loop.
inline const CrcDetail::TCrcTable& CrcByteTable() { return CrcDetail::BlockTables()[0]; }

// One byte into a running CRC register (not complemented).
inline uint32_t UpdateCrcByte(uint32_t crc, uint8_t b) { return CrcByteTable()[(crc ^ b) & 0xFF] ^ (crc >> 8); }

// count bytes into a running CRC register (not complemented): start with CrcInitial and
// complement the final value. The same result as UpdateCrcByte over every byte.
uint32_t UpdateCrc32(uint32_t crc, const void* data, size_t count);

// The finished CRC-32 of a block.
inline uint32_t Crc32(const void* data, size_t count) { return ~UpdateCrc32(CrcInitial, data, count); }
