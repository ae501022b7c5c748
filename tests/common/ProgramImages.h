// Small program files for the tests of the appendix a built setup program carries: a PE32
// image and an ELF file laid out as their linkers lay them out, and what signing adds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

void PutLe16(std::string& s, size_t at, uint16_t v);
void PutLe32(std::string& s, size_t at, uint32_t v);
void PutLe64(std::string& s, size_t at, uint64_t v);

// Headers in 0x200 bytes, one section of 0x200: the image ends at 0x400.
std::string MakePe();
// Its header, one section of 16 bytes, the section headers last: the file ends at 208.
std::string MakeElf();
// What signing does to a PE file: zeros up to a multiple of 8, a certificate table of 24
// bytes, and the security directory entry naming it.
std::string Signed(std::string file);
