// The ZIP format in one place: little-endian fields, the records' signatures, sizes and field
// offsets, the general purpose flags and the compression method numbers. The archive reader,
// zipvol's volume writer and the tests' fixture writer all locate a field through this header.
// Nothing here touches a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// ---- Little-endian fields --------------------------------------------------------------

inline uint16_t GetLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t GetLe32(const uint8_t* p) {
    return static_cast<uint32_t>(GetLe16(p)) | static_cast<uint32_t>(GetLe16(p + 2)) << 16;
}
// The same at an offset of bytes held in a string (the caller keeps `at` inside it).
inline uint16_t GetLe16(const std::string& bytes, size_t at) {
    return GetLe16(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
}
inline uint32_t GetLe32(const std::string& bytes, size_t at) {
    return GetLe32(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
}

// Appends the low 16 or all 32 bits of v.
inline void PutLe16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8 & 0xFF);
}
inline void PutLe32(std::string& out, uint32_t v) {
    PutLe16(out, v & 0xFFFF);
    PutLe16(out, v >> 16);
}
// Overwrites the field at `at`.
inline void SetLe16(std::string& bytes, size_t at, uint32_t v) {
    bytes[at] = static_cast<char>(v & 0xFF);
    bytes[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
inline void SetLe32(std::string& bytes, size_t at, uint32_t v) {
    SetLe16(bytes, at, v & 0xFFFF);
    SetLe16(bytes, at + 2, v >> 16);
}

// ---- Records ---------------------------------------------------------------------------

constexpr uint32_t LocalFileHeaderSig = 0x04034B50;    // "PK", 3, 4
constexpr uint32_t CentralFileHeaderSig = 0x02014B50;  // "PK", 1, 2
constexpr uint32_t EndCentralDirSig = 0x06054B50;      // "PK", 5, 6
// In front of a data descriptor (optional there), and at the start of a split set's first
// volume.
constexpr uint32_t DataDescriptorSig = 0x08074B50;

constexpr int32_t LocalHeaderSize = 30;    // followed by the name and the extra field
constexpr int32_t CentralHeaderSize = 46;  // followed by the name, the extra field and the comment
constexpr int32_t EndCentralSize = 22;     // followed by the archive comment
constexpr int32_t EndCentralSearchSize = 65528;  // bytes at the end searched for the end record
// A data descriptor: CRC-32, compressed and uncompressed size, with or without its signature;
// the sizes take 8 bytes each when the local header has a zip64 extra field.
constexpr int32_t DataDescriptorSize = 12;
constexpr int32_t SignedDataDescriptorSize = 16;
constexpr int32_t Zip64DataDescriptorSize = 20;
constexpr int32_t SignedZip64DataDescriptorSize = 24;
constexpr uint32_t EncryptionHeaderSize = 12;  // in front of an encrypted entry's data

// Field offsets of the local file header.
namespace LocalField {
constexpr size_t Signature = 0;
constexpr size_t VersionNeeded = 4;
constexpr size_t Flags = 6;
constexpr size_t Method = 8;
constexpr size_t Time = 10;  // DOS time, then DOS date: one 32-bit date-time, time low
constexpr size_t Date = 12;
constexpr size_t Crc = 14;
constexpr size_t PackedSize = 18;
constexpr size_t UnpackedSize = 22;
constexpr size_t NameLength = 26;
constexpr size_t ExtraLength = 28;
}  // namespace LocalField

// Field offsets of the central directory file header.
namespace CentralField {
constexpr size_t Signature = 0;
constexpr size_t VersionMadeBy = 4;
constexpr size_t VersionNeeded = 6;
constexpr size_t Flags = 8;
constexpr size_t Method = 10;
constexpr size_t Time = 12;
constexpr size_t Date = 14;
constexpr size_t Crc = 16;
constexpr size_t PackedSize = 20;
constexpr size_t UnpackedSize = 24;
constexpr size_t NameLength = 28;
constexpr size_t ExtraLength = 30;
constexpr size_t CommentLength = 32;
constexpr size_t DiskStart = 34;
constexpr size_t InternalAttr = 36;
constexpr size_t ExternalAttr = 38;
constexpr size_t LocalOffset = 42;
}  // namespace CentralField

// Field offsets of the end of central directory record.
namespace EndField {
constexpr size_t Signature = 0;
constexpr size_t DiskNumber = 4;
constexpr size_t CentralDisk = 6;
constexpr size_t DiskEntries = 8;
constexpr size_t TotalEntries = 10;
constexpr size_t CentralSize = 12;
constexpr size_t CentralStart = 16;
constexpr size_t CommentLength = 20;
}  // namespace EndField

// Field offsets of a data descriptor that starts with its signature.
namespace DescriptorField {
constexpr size_t Signature = 0;
constexpr size_t Crc = 4;
constexpr size_t PackedSize = 8;
constexpr size_t UnpackedSize = 12;
}  // namespace DescriptorField

// ---- General purpose flags -------------------------------------------------------------

constexpr uint16_t FlagEncrypted = 0x0001;       // bit 0: traditional encryption (or a stronger one)
constexpr uint16_t FlagImplodeEightK = 0x0002;   // bit 1, Implode: an 8 KiB dictionary
constexpr uint16_t FlagImplodeLiterals = 0x0004; // bit 2, Implode: literals coded, shortest match 3
constexpr uint16_t FlagDataDescriptor = 0x0008;  // bit 3: CRC and sizes follow the data
constexpr uint16_t FlagUtf8Name = 0x0800;        // bit 11: the name is UTF-8

// ---- Extra fields ----------------------------------------------------------------------
// A record's extra field area is a run of fields, each an id and a data length (16 bits
// each) followed by the data.

constexpr uint16_t Zip64ExtraId = 0x0001;        // zip64: sizes and offsets of 8 bytes
constexpr uint16_t UnicodePathExtraId = 0x7075;  // Info-ZIP Unicode Path

// The data of the first field `id` of an extra field area; false when there is none before
// the area ends (or is cut short).
inline bool FindExtraField(std::string_view extra, uint16_t id, std::string_view& data) {
    const auto* p = reinterpret_cast<const uint8_t*>(extra.data());
    size_t left = extra.size();
    while (left >= 4) {
        const uint16_t size = GetLe16(p + 2);
        if (size > left - 4) return false;
        if (GetLe16(p) == id) {
            data = std::string_view(reinterpret_cast<const char*>(p + 4), size);
            return true;
        }
        p += 4 + size;
        left -= 4 + size;
    }
    return false;
}

// ---- Compression methods ---------------------------------------------------------------

// The method numbers of the format; the reader has decoders for stored to Implode and for
// Deflate, and names the others only to refuse them.
enum TZipMethod : uint16_t {
    zmStored = 0,
    zmShrunk = 1,
    zmReduced1 = 2,  // Reduce with compression factor 1; factors 2 to 4 follow
    zmReduced4 = 5,
    zmImploded = 6,
    zmTokenized = 7,
    zmDeflated = 8,
    zmDeflate64 = 9,
    zmBZip2 = 12,
    zmLzma = 14,
    zmAes = 99,      // WinZip AES: the real method is in the entry's extra field
};
