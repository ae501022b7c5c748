// What a built setup program carries after its own image: the package description and, for
// a single file, its data volumes and documents. zipvol build writes it; the setup program
// and zipvol describe find it without trusting it.
//
// Why data after the image and not a PE resource: the stub is not relinked or rewritten
// (the builder needs no resource compiler and the Linux program, an ELF file, takes the same
// appendix), Authenticode covers data after the last section up to the certificate table, and
// the reader needs only the headers and the file's end, never the payload. The setup program
// reads its own appendix with this unit alone (its image's bounds from the system); zipvol
// and the tests read any program's with ProgramFile.h.
//
// Layout, at the end of the file (before an Authenticode certificate table, which signing
// appends last, and the zero bytes that may align it to 8):
//
//   items            each item's bytes, one after the other, starting at the image's end
//   zero padding     so that the file's length is a multiple of 8 (signing adds none then)
//   directory        u32 count; per item: u8 name length (1..64), the name (ASCII),
//                    u64 offset from the appendix's start, u64 size, u32 CRC-32 of its bytes
//   trailer          32 bytes: "VSETUPPK", u32 format (1), u32 directory size,
//                    u64 appendix size (everything above), u32 CRC-32 of the directory,
//                    u32 CRC-32 of the trailer's first 28 bytes
//
// All numbers little-endian. Every size and offset is checked against the file before it is
// used; the directory and the description carry CRCs; a volume's bytes are not read here (its
// entries' CRCs are checked when the run extracts them).
#pragma once

#include "platform/rtl/Callback.h"
#include "platform/rtl/SysUtils.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The appendix, or the program around it, is not what it says (the message is English, for
// zipvol; the setup program shows its own sentence).
class EAppendixError : public Exception {
public:
    using Exception::Exception;
};

constexpr size_t AppendixTrailerSize = 32;
constexpr uint32_t AppendixFormat = 1;
constexpr size_t MaxAppendixItems = 64;
constexpr size_t MaxAppendixNameLength = 64;
// The description is read whole at start; a larger one is not a description.
constexpr int64_t MaxDescriptionSize = 1 << 20;

// The item names.
inline constexpr const char* DescriptionItem = "description";
inline constexpr const char* ReadmeItem = "readme.txt";
inline constexpr const char* LicenseItem = "license.txt";
// "volume1", "volume2", ...
std::string VolumeItemName(int n);

struct TAppendixItem {
    std::string Name;
    int64_t Offset = 0;  // from the file's start when read, from the appendix's start when written
    int64_t Size = 0;
    uint32_t Crc = 0;
};

struct TAppendix {
    bool Present = false;
    int64_t ImageEnd = -1;    // where the program's own image ends; -1 when not known
    int64_t ContentEnd = 0;   // the file's end, or the certificate table's start
    int64_t Start = 0;        // the appendix's start (ImageEnd when present)
    std::vector<TAppendixItem> Items;
    const TAppendixItem* Find(const std::string& name) const;
};

// Reads count bytes at offset, or raises.
using TReadAt = TCallback<void(int64_t offset, void* buffer, size_t count)>;

// The appendix of a file of fileSize bytes whose image ends at imageEnd (-1: not known) and
// whose content ends at contentEnd (a certificate table's start, else fileSize). Present
// false: the program carries none (nothing after its image but the zeros that align a
// certificate table). Raises EAppendixError when there is data after the image that is no
// whole, sound appendix (a truncated or changed file).
TAppendix ReadAppendix(const TReadAt& read, int64_t fileSize, int64_t imageEnd, int64_t contentEnd);
// An item's bytes, its CRC-32 checked; raises EAppendixError when it differs or the item is
// larger than maxSize.
std::string ReadAppendixItem(const TReadAt& read, const TAppendixItem& item, int64_t maxSize);
