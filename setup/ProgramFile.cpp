// A program file as zipvol and the tests meet it: its image's bounds from its own PE or ELF
// headers (any file, so every size and offset is checked), its appendix, and the writer of
// the appendix's directory. Not part of the setup program, which takes its own bounds from
// the system (ProgramImageBounds).
#include "setup/ProgramFile.h"

#include "platform/os/FileStream.h"
#include "unzip/decode/Crc32.h"

#include <algorithm>
#include <cstring>

namespace {

// The eight bytes that open the trailer AppendixTail writes.
constexpr char Magic[8] = {'V', 'S', 'E', 'T', 'U', 'P', 'P', 'K'};

// PE: the offset of the new header at 0x3C; the file header's fields from "PE\0\0".
constexpr int64_t PeOffsetField = 0x3C;
// An offset above 1 MiB is refused before any read of the PE header.
constexpr int64_t MaxPeOffset = 1 << 20;
constexpr size_t PeFileHeaderSize = 24;  // signature and COFF file header
constexpr uint16_t Pe32Magic = 0x10B, Pe32PlusMagic = 0x20B;
// The index of the certificate table among the optional header's data directories; each entry is 8
// bytes, an address and then a size.
constexpr size_t SecurityDirectory = 4;
constexpr size_t SectionHeaderSize = 40;
constexpr size_t CoffSymbolSize = 18;
// This cap keeps the section table read to at most 96 × 40 = 3840 bytes.
constexpr uint32_t MaxSections = 96;
// ELF: section type without bytes in the file.
constexpr uint32_t ElfNoBits = 8;
constexpr uint32_t MaxElfHeaders = 0xFFFF;

// Little-endian reads, the byte order of PE files and of the only ELF files accepted.
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint64_t U64(const unsigned char* p) { return U32(p) | static_cast<uint64_t>(U32(p + 4)) << 32; }

// Little-endian writes that match U32 and U64, used for the appendix's directory and trailer.
void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
}
void Put64(std::string& out, uint64_t v) {
    Put32(out, static_cast<uint32_t>(v));
    Put32(out, static_cast<uint32_t>(v >> 32));
}

[[noreturn]] void Fail(const std::string& what) { throw EAppendixError(what); }

// Reads count bytes at offset when they lie inside the file, else fails with what.
std::string Bytes(const TReadAt& read, int64_t fileSize, uint64_t offset, uint64_t count, const char* what) {
    // Offset is checked first, which keeps fileSize - offset from wrapping. With fileSize 100,
    // offset 90 and count 20, the read fails because 20 > 10.
    if (offset > static_cast<uint64_t>(fileSize) || count > static_cast<uint64_t>(fileSize) - offset)
        Fail(std::string(what) + " lies beyond the end of the file");
    std::string bytes(static_cast<size_t>(count), '\0');
    // A zero count reads nothing and gives an empty string.
    if (count > 0) read(static_cast<int64_t>(offset), bytes.data(), bytes.size());
    return bytes;
}

const unsigned char* Data(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// A PE file: the end of its headers, sections and COFF symbols, and its certificate table.
void PeBounds(const TReadAt& read, int64_t fileSize, int64_t& imageEnd, int64_t& contentEnd) {
    const std::string dos = Bytes(read, fileSize, 0, 64, "the DOS header");
    // The file offset of the PE signature, stored at 0x3C of the 64-byte DOS header.
    const uint32_t pe = U32(Data(dos) + PeOffsetField);
    if (pe > MaxPeOffset) Fail("the PE header's offset is out of range");
    const std::string head = Bytes(read, fileSize, pe, PeFileHeaderSize, "the PE header");
    if (head.compare(0, 4, std::string("PE\0\0", 4)) != 0) Fail("no PE signature");
    // The section count sits at 6, after the 4-byte signature and the 2-byte machine field. The
    // symbol table offset is at 12, the symbol count at 16 and the optional header's size at 20.
    const uint16_t sections = U16(Data(head) + 6);
    const uint32_t symbols = U32(Data(head) + 12), symbolCount = U32(Data(head) + 16);
    const uint16_t optionalSize = U16(Data(head) + 20);
    if (sections > MaxSections) Fail("too many sections");
    const std::string optional = Bytes(read, fileSize, pe + PeFileHeaderSize, optionalSize, "the optional header");
    if (optional.size() < 2) Fail("no optional header");
    const uint16_t magic = U16(Data(optional));
    if (magic != Pe32Magic && magic != Pe32PlusMagic) Fail("an unknown optional header");
    // The directory count lies at 92 in PE32 and at 108 in PE32+, with the directories right after
    // it. For PE32+ the certificate entry is therefore at 112 + 4 × 8 = 144.
    const size_t countField = magic == Pe32Magic ? 92 : 108;
    const size_t directories = countField + 4;
    if (optional.size() < directories) Fail("the optional header is too short");
    // The size of the headers, at 60 in both forms, is where the image's end starts.
    const uint32_t headersEnd = U32(Data(optional) + 60);
    uint64_t end = headersEnd;
    const std::string table = Bytes(read, fileSize, pe + PeFileHeaderSize + optionalSize,
                                    static_cast<uint64_t>(sections) * SectionHeaderSize, "the section table");
    for (uint16_t i = 0; i < sections; ++i) {
        const unsigned char* s = Data(table) + i * SectionHeaderSize;
        // These are the raw data size and the file offset. A section without raw data adds
        // nothing.
        const uint64_t size = U32(s + 16), at = U32(s + 20);
        if (size > 0 && at + size > end) end = at + size;
    }
    if (symbols != 0) {
        // The COFF symbols of an unstripped program, and the string table after them.
        uint64_t strings = symbols + static_cast<uint64_t>(symbolCount) * CoffSymbolSize;
        // The string table's 4-byte length is read only when it fits in the file; otherwise the
        // symbols end the image.
        if (strings + 4 <= static_cast<uint64_t>(fileSize)) {
            const std::string length = Bytes(read, fileSize, strings, 4, "the string table");
            strings += U32(Data(length));
        }
        if (strings > end) end = strings;
    }
    // This single check covers every section and the symbol and string tables found above.
    if (end > static_cast<uint64_t>(fileSize)) Fail("the program's sections lie beyond the end of the file");
    imageEnd = static_cast<int64_t>(end);
    contentEnd = fileSize;
    // The certificate table is looked at only when the directory count reaches index 4 and the
    // optional header holds that entry; its address is a file offset.
    const uint32_t count = U32(Data(optional) + countField);
    const size_t field = directories + SecurityDirectory * 8;
    if (count > SecurityDirectory && optional.size() >= field + 8) {
        const uint64_t at = U32(Data(optional) + field), size = U32(Data(optional) + field + 4);
        if (size > 0) {
            // The table must start at or after the image's end and fit inside the file. contentEnd
            // then stops where it starts, so the certificate table is kept out of the content.
            if (at < end || at + size > static_cast<uint64_t>(fileSize))
                Fail("the certificate table lies outside the file's end");
            contentEnd = static_cast<int64_t>(at);
        }
    }
}

// An ELF file: the end of its program and section headers and of every section with bytes.
void ElfBounds(const TReadAt& read, int64_t fileSize, int64_t& imageEnd) {
    // Byte 4 is the class (1 for 32-bit, 2 for 64-bit) and byte 5 the byte order; only
    // little-endian files pass.
    const std::string h = Bytes(read, fileSize, 0, 64, "the ELF header");
    const bool wide = h[4] == 2;
    if ((h[4] != 1 && !wide) || h[5] != 1) Fail("not a little-endian ELF file");
    const unsigned char* p = Data(h);
    // Each field is read at its 32-bit or 64-bit offset: the program and section header tables'
    // offsets, then their entry sizes and counts.
    const uint64_t phoff = wide ? U64(p + 0x20) : U32(p + 0x1C);
    const uint64_t shoff = wide ? U64(p + 0x28) : U32(p + 0x20);
    const uint32_t phsize = U16(p + (wide ? 0x36 : 0x2A)), phnum = U16(p + (wide ? 0x38 : 0x2C));
    const uint32_t shsize = U16(p + (wide ? 0x3A : 0x2E)), shnum = U16(p + (wide ? 0x3C : 0x30));
    if (phnum > MaxElfHeaders || shnum > MaxElfHeaders) Fail("too many ELF headers");
    // The ELF header itself, 52 or 64 bytes, is the least the image covers.
    uint64_t end = wide ? 64 : 52;
    if (phnum > 0) {
        // An entry must reach to the end of the size field read below: 0x20 + 8 bytes for 64-bit,
        // 0x10 + 4 for 32-bit.
        if (phsize < (wide ? 0x28u : 0x14u)) Fail("ELF program headers too small");
        const std::string t = Bytes(read, fileSize, phoff, uint64_t{phsize} * phnum, "the ELF program headers");
        // The header table counts toward the image, as do the bytes its entries point to.
        end = std::max(end, phoff + t.size());
        for (uint32_t i = 0; i < phnum; ++i) {
            const unsigned char* e = Data(t) + i * phsize;
            // These are the segment's file offset and its size in the file.
            const uint64_t at = wide ? U64(e + 8) : U32(e + 4), size = wide ? U64(e + 0x20) : U32(e + 0x10);
            if (at > static_cast<uint64_t>(fileSize) || size > static_cast<uint64_t>(fileSize) - at)
                Fail("an ELF segment lies beyond the end of the file");
            end = std::max(end, at + size);
        }
    }
    if (shnum > 0) {
        // The section's offset and size end at 0x28 for 64-bit and at 0x18 for 32-bit, hence these
        // minimums.
        if (shsize < (wide ? 0x28u : 0x18u)) Fail("ELF section headers too small");
        const std::string t = Bytes(read, fileSize, shoff, uint64_t{shsize} * shnum, "the ELF section headers");
        end = std::max(end, shoff + t.size());
        for (uint32_t i = 0; i < shnum; ++i) {
            const unsigned char* e = Data(t) + i * shsize;
            // A section of type 8 occupies no bytes in the file, so its offset and size are not
            // counted.
            if (U32(e + 4) == ElfNoBits) continue;
            const uint64_t at = wide ? U64(e + 0x18) : U32(e + 0x10), size = wide ? U64(e + 0x20) : U32(e + 0x14);
            if (at > static_cast<uint64_t>(fileSize) || size > static_cast<uint64_t>(fileSize) - at)
                Fail("an ELF section lies beyond the end of the file");
            end = std::max(end, at + size);
        }
    }
    // ELF leaves contentEnd alone, so it stays at fileSize.
    imageEnd = static_cast<int64_t>(end);
}


// The reader holds a reference to the stream and may be used only while that stream exists. Each
// call seeks before it reads, so calls may come in any order.
TReadAt FileReader(TFileStream& file) {
    return [&file](int64_t offset, void* buffer, size_t count) {
        file.Seek(offset, soFromBeginning);
        file.ReadBuffer(buffer, static_cast<int32_t>(count));
    };
}

}  // namespace

// imageEnd stays -1 for a file under 64 bytes or one that is neither PE (MZ) nor ELF. contentEnd
// stays fileSize unless a PE certificate table moves it.
void ProgramBounds(const TReadAt& read, int64_t fileSize, int64_t& imageEnd, int64_t& contentEnd) {
    imageEnd = -1;
    contentEnd = fileSize;
    if (fileSize < 64) return;
    char head[4];
    read(0, head, sizeof head);
    if (head[0] == 'M' && head[1] == 'Z') PeBounds(read, fileSize, imageEnd, contentEnd);
    else if (std::memcmp(head, "\x7F" "ELF", 4) == 0) ElfBounds(read, fileSize, imageEnd);
}

TAppendix ReadAppendixOfData(const TReadAt& read, int64_t fileSize) {
    int64_t imageEnd = -1, contentEnd = fileSize;
    // For an unknown format the defaults pass through, and ReadAppendix gets -1 as imageEnd.
    ProgramBounds(read, fileSize, imageEnd, contentEnd);
    return ReadAppendix(read, fileSize, imageEnd, contentEnd);
}

TAppendix ReadAppendixOfFile(const AnsiString& fileName) {
    // The stream lives only for this call, which is as long as the reader built on it is used.
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    return ReadAppendixOfData(FileReader(file), file.GetSize());
}

std::string ReadAppendixItemOfFile(const AnsiString& fileName, const TAppendixItem& item, int64_t maxSize) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    return ReadAppendixItem(FileReader(file), item, maxSize);
}

// The directory is a u32 count, then for each item a one-byte name length, the name, a u64 offset,
// a u64 size and a u32 CRC. After padding, a trailer follows: the mark, the format, the directory
// size, the appendix size, the directory CRC and the trailer CRC.
std::string AppendixTail(const std::vector<TAppendixItem>& items, int64_t imageEnd, int64_t itemsSize) {
    std::string dir;
    Put32(dir, static_cast<uint32_t>(items.size()));
    for (const TAppendixItem& item : items) {
        dir += static_cast<char>(item.Name.size());
        dir += item.Name;
        Put64(dir, static_cast<uint64_t>(item.Offset));
        Put64(dir, static_cast<uint64_t>(item.Size));
        Put32(dir, item.Crc);
    }
    const int64_t unpadded = imageEnd + itemsSize + static_cast<int64_t>(dir.size() + AppendixTrailerSize);
    // Zero padding before the directory makes the total a multiple of 8. An unpadded 1045 gives (8
    // - 5) % 8 = 3 bytes, and an already aligned total gives 0, not 8.
    std::string tail(static_cast<size_t>((8 - unpadded % 8) % 8), '\0');
    tail += dir;
    std::string trailer(Magic, sizeof Magic);
    Put32(trailer, AppendixFormat);
    Put32(trailer, static_cast<uint32_t>(dir.size()));
    // The appendix's whole size after the image: the items, the padding, the directory and the
    // trailer. A reader can step back by this much from the file's end to reach the items.
    Put64(trailer, static_cast<uint64_t>(itemsSize + static_cast<int64_t>(tail.size() + AppendixTrailerSize)));
    Put32(trailer, ~UpdateCrc32(CrcInitial, dir.data(), dir.size()));
    // This CRC covers the 28 trailer bytes written so far, the directory CRC included.
    Put32(trailer, ~UpdateCrc32(CrcInitial, trailer.data(), trailer.size()));
    return tail + trailer;
}
