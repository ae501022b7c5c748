// The appendix of a built setup program, read from where the program's image ends: the
// trailer and directory checked against the file before anything of them is used. Lean on
// purpose: the setup program carries it (its headers' bounds come from the system,
// ProgramImageBounds; zipvol's and the tests' from ProgramFile.h).
#include "setup/PackageAppendix.h"

#include "unzip/decode/Crc32.h"

#include <cstring>

namespace {

constexpr char Magic[8] = {'V', 'S', 'E', 'T', 'U', 'P', 'P', 'K'};
// Signing aligns the certificate table to 8 bytes with zeros before it.
constexpr int64_t MaxAlignment = 7;

// Assembles the number little-endian; for example, bytes 01 02 00 00 give 0x0201.
uint32_t U32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
// The low 32 bits come first.
uint64_t U64(const unsigned char* p) { return U32(p) | static_cast<uint64_t>(U32(p + 4)) << 32; }
const unsigned char* Data(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

[[noreturn]] void Fail(const char* what) { throw EAppendixError(what); }

// A zero count makes no read call and returns an empty string.
std::string Bytes(const TReadAt& read, int64_t at, uint64_t count) {
    std::string bytes(static_cast<size_t>(count), '\0');
    if (count > 0) read(at, bytes.data(), bytes.size());
    return bytes;
}

// The final inversion completes the standard CRC-32 over the first count bytes.
uint32_t Crc(const std::string& s, size_t count) { return ~UpdateCrc32(CrcInitial, s.data(), count); }

}  // namespace

std::string VolumeItemName(int n) { return "volume" + IntToStr(n); }

const TAppendixItem* TAppendix::Find(const std::string& name) const {
    for (const TAppendixItem& item : Items)
        if (item.Name == name) return &item;
    return nullptr;
}

TAppendix ReadAppendix(const TReadAt& read, int64_t fileSize, int64_t imageEnd, int64_t contentEnd) {
    TAppendix a;
    a.ImageEnd = imageEnd;
    a.ContentEnd = contentEnd;
    if (contentEnd > fileSize || imageEnd > contentEnd) Fail("the program's bounds lie beyond the end of the file");
    // The trailer ends the content, or up to 7 zero bytes before its end.
    int64_t end = contentEnd;
    std::string trailer;
    // Scans back from contentEnd. Each pass reads the 32 bytes ending at end and looks for the
    // magic; otherwise, if the last byte is zero, it steps back one byte. At most eight ends are
    // tried (contentEnd down to contentEnd-7). For example, with contentEnd 1003 and the trailer
    // ending at 1000 after three zeros, the scan tries 1003, 1002 and 1001, then finds the trailer
    // at 1000. The scan stops before reaching imageEnd, or 0 when imageEnd is -1.
    for (int64_t skipped = 0;; ++skipped) {
        if (end < static_cast<int64_t>(AppendixTrailerSize) || end <= std::max<int64_t>(imageEnd, 0)) break;
        trailer = Bytes(read, end - static_cast<int64_t>(AppendixTrailerSize), AppendixTrailerSize);
        if (std::memcmp(trailer.data(), Magic, sizeof Magic) == 0) break;
        trailer.clear();
        char last = 0;
        read(end - 1, &last, 1);
        if (last != 0 || skipped == MaxAlignment) break;
        --end;
    }
    if (trailer.empty()) {
        // After the image nothing but the zeros that align a certificate table; anything
        // else is what is left of an appendix that lost its end.
        if (imageEnd >= 0 && contentEnd > imageEnd) {
            // When imageEnd is -1 nothing here can be checked, and the appendix is reported as
            // absent.
            const int64_t extra = contentEnd - imageEnd;
            if (extra > MaxAlignment || Bytes(read, imageEnd, static_cast<uint64_t>(extra)).find_first_not_of('\0') != std::string::npos)
                Fail("the data after the program has no trailer (a truncated or changed file)");
        }
        return a;
    }
    const unsigned char* t = Data(trailer);
    // The trailer's last four bytes hold the CRC-32 of its first 28.
    if (Crc(trailer, 28) != U32(t + 28)) Fail("the trailer is damaged");
    if (U32(t + 8) != AppendixFormat) Fail("an appendix of an unknown format");
    const uint64_t directorySize = U32(t + 12), size = U64(t + 16);
    // The size must cover at least the trailer and directory, and it cannot reach before the
    // file's start.
    if (size < AppendixTrailerSize + directorySize || size > static_cast<uint64_t>(end))
        Fail("the appendix is larger than the file");
    a.Start = end - static_cast<int64_t>(size);
    if (imageEnd >= 0 && a.Start != imageEnd) Fail("the appendix does not start where the program ends");
    const int64_t directoryAt = end - static_cast<int64_t>(AppendixTrailerSize + directorySize);
    const std::string dir = Bytes(read, directoryAt, directorySize);
    if (Crc(dir, dir.size()) != U32(t + 24)) Fail("the directory is damaged");

    // Items may lie anywhere between the appendix's start and the directory, which includes the
    // zero padding.
    const uint64_t itemsSize = static_cast<uint64_t>(directoryAt - a.Start);
    size_t i = 4;
    // The count takes four bytes.
    if (dir.size() < 4) Fail("the directory ends inside an item");
    const uint32_t count = U32(Data(dir));
    if (count > MaxAppendixItems) Fail("too many items");
    for (uint32_t k = 0; k < count; ++k) {
        // Comparing dir.size() - i cannot overflow, because i never passes dir.size().
        if (dir.size() - i < 1) Fail("the directory ends inside an item");
        const size_t length = static_cast<unsigned char>(dir[i++]);
        if (length == 0 || length > MaxAppendixNameLength) Fail("an item name of a wrong length");
        // The 20 bytes are the 8-byte offset, the 8-byte size and the 4-byte CRC.
        if (dir.size() - i < length + 20) Fail("the directory ends inside an item");
        TAppendixItem item;
        item.Name = dir.substr(i, length);
        for (char c : item.Name)
            if (c < 0x21 || c > 0x7E) Fail("an item name that is not plain ASCII");
        i += length;
        const uint64_t offset = U64(Data(dir) + i), itemSize = U64(Data(dir) + i + 8);
        item.Crc = U32(Data(dir) + i + 16);
        i += 20;
        // Comparing against itemsSize - offset, after offset is known to fit, avoids overflowing
        // offset + itemSize.
        if (offset > itemsSize || itemSize > itemsSize - offset) Fail("an item lies outside the appendix");
        // Find is a linear search, which costs little because the count is at most
        // MaxAppendixItems.
        if (a.Find(item.Name)) Fail("an item is named twice");
        // The offset stored in the directory is relative to the appendix; the item keeps it
        // relative to the file.
        item.Offset = a.Start + static_cast<int64_t>(offset);
        item.Size = static_cast<int64_t>(itemSize);
        a.Items.push_back(std::move(item));
    }
    // Bytes left over after the counted items mean the directory does not match its count.
    if (i != dir.size()) Fail("the directory has bytes after its items");
    if (!a.Find(DescriptionItem)) Fail("no package description");
    a.Present = true;
    return a;
}

std::string ReadAppendixItem(const TReadAt& read, const TAppendixItem& item, int64_t maxSize) {
    // The size is checked before the buffer is allocated, so a huge declared size is never
    // allocated.
    if (item.Size > maxSize) Fail("an item is too large");
    const std::string bytes = Bytes(read, item.Offset, static_cast<uint64_t>(item.Size));
    if (Crc(bytes, bytes.size()) != item.Crc) Fail("an item is damaged (its CRC-32 differs)");
    return bytes;
}
