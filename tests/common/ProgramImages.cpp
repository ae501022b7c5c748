// Small program files for the appendix tests.
#include "tests/common/ProgramImages.h"

#include <cstring>

namespace {
// The security directory entry is the fifth 8-byte slot after the first 96 bytes of the optional
// header: 0x40 + 24 = 88, so the entry sits at 88 + 96 + 32 = 216, its size field at 220.
constexpr size_t PeAt = 0x40, OptionalAt = PeAt + 24, OptionalSize = 224, SecurityEntry = OptionalAt + 96 + 4 * 8;
}  // namespace

// Writes low byte first over bytes the string already holds; it never appends, so `at + 1` must
// lie inside `s`.
void PutLe16(std::string& s, size_t at, uint16_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}
void PutLe32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i) & 0xFF);
}
void PutLe64(std::string& s, size_t at, uint64_t v) {
    PutLe32(s, at, static_cast<uint32_t>(v));
    PutLe32(s, at + 4, static_cast<uint32_t>(v >> 32));
}

std::string MakePe() {
    std::string pe(0x400, '\0');
    pe[0] = 'M';
    pe[1] = 'Z';
    PutLe32(pe, 0x3C, PeAt);
    std::memcpy(&pe[PeAt], "PE\0\0", 4);
    PutLe16(pe, PeAt + 4, 0x14C);
    PutLe16(pe, PeAt + 6, 1);
    // The section table starts right after the optional header, at 88 + 224 = 312.
    PutLe16(pe, PeAt + 20, OptionalSize);
    PutLe16(pe, OptionalAt, 0x10B);
    PutLe32(pe, OptionalAt + 60, 0x200);
    PutLe32(pe, OptionalAt + 92, 16);
    const size_t section = OptionalAt + OptionalSize;
    std::memcpy(&pe[section], ".text", 5);
    // The section's raw size and file offset, both 0x200, put its bytes at 0x200..0x3FF, so the
    // image ends exactly at the string's end.
    PutLe32(pe, section + 16, 0x200);
    PutLe32(pe, section + 20, 0x200);
    for (size_t i = 0x200; i < 0x400; ++i) pe[i] = static_cast<char>(0xC3);
    return pe;
}

// A 64-bit ELF file: its header, one section of 16 bytes, the section headers last.
std::string MakeElf() {
    // 64 header bytes + 16 section bytes + two 64-byte section headers = 208; the first section
    // header stays all zero.
    std::string elf(64 + 16 + 2 * 64, '\0');
    std::memcpy(&elf[0], "\x7F" "ELF", 4);
    elf[4] = 2;
    elf[5] = 1;
    PutLe64(elf, 0x28, 80);  // section headers
    PutLe16(elf, 0x3A, 64);
    PutLe16(elf, 0x3C, 2);
    for (size_t i = 64; i < 80; ++i) elf[i] = 'x';
    const size_t second = 80 + 64;
    PutLe32(elf, second + 4, 1);
    PutLe64(elf, second + 0x18, 64);
    PutLe64(elf, second + 0x20, 16);
    return elf;
}

// What signing does: zeros up to a multiple of 8, the certificate table, its directory entry.
std::string Signed(std::string file) {
    // Pads with zeros to a multiple of 8 (1025 becomes 1032; 0x400 stays), then points the entry
    // at that padded end; it assumes MakePe's header layout.
    file.resize((file.size() + 7) / 8 * 8, '\0');
    PutLe32(file, SecurityEntry, static_cast<uint32_t>(file.size()));
    PutLe32(file, SecurityEntry + 4, 24);
    return file + std::string(24, '\x30');
}

