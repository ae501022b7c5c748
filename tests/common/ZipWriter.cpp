// The fixture writer's records, cipher and split sets. Deliberately plain code, independent
// of the reader: its CRC is bit-wise and its cipher written out from the format's rules.
#include "tests/common/ZipWriter.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include "tests/common/TestPaths.h"

#include <algorithm>
#include <stdexcept>

namespace ZipFixture {

namespace {

// Every length field is 16 bits wide; a longer value (a 65536-byte name) throws, naming the field,
// rather than being cut.
uint32_t Length16(const std::string& s, const char* what) {
    if (s.size() > 0xFFFF) throw std::length_error(std::string("fixture field too long: ") + what);
    return static_cast<uint32_t>(s.size());
}

// One byte of the reflected CRC-32, least significant bit first, with no pre- or post-inversion;
// ReferenceCrc32 adds those, while the cipher uses the raw step.
uint32_t CrcByte(uint32_t crc, uint8_t b) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    return crc;
}

// The traditional PKWARE cipher: three keys, updated with every plain byte.
struct TCipher {
    // The format's starting keys; the constructor then feeds every password byte through Update
    // before any data.
    uint32_t K0 = 0x12345678, K1 = 0x23456789, K2 = 0x34567890;

    explicit TCipher(const std::string& password) {
        for (char c : password) Update(static_cast<uint8_t>(c));
    }
    void Update(uint8_t plain) {
        K0 = CrcByte(K0, plain);
        // Unsigned arithmetic makes K1 wrap modulo 2^32, as the format requires.
        K1 = (K1 + (K0 & 0xFF)) * 134775813u + 1;
        K2 = CrcByte(K2, static_cast<uint8_t>(K1 >> 24));
    }
    // The key byte depends only on the low 16 bits of K2 with bit 1 set, taken before the current
    // byte updates the keys.
    uint8_t Mask() const {
        const uint32_t t = (K2 | 2) & 0xFFFF;
        return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
    }
    // The state carries on from call to call, so the header and the data must go through one
    // Encrypt call for the data to continue the header's keys.
    std::string Encrypt(const std::string& plain) {
        std::string out(plain.size(), '\0');
        for (size_t i = 0; i < plain.size(); ++i) {
            const auto p = static_cast<uint8_t>(plain[i]);
            out[i] = static_cast<char>(p ^ Mask());
            Update(p);
        }
        return out;
    }
};

}  // namespace

// Year - 1980 goes in bits 25-31, month in 21-24, day in 16-20, hour in 11-15, minute in 5-10 and
// second / 2 in 0-4. For the entries' default of 2012-03-05 10:20:30 this gives 0x4065528F. No
// range is checked, so a year before 1980 wraps.
uint32_t DosTime(int year, int month, int day, int hour, int minute, int second) {
    return static_cast<uint32_t>(year - 1980) << 25 | static_cast<uint32_t>(month) << 21 |
           static_cast<uint32_t>(day) << 16 | static_cast<uint32_t>(hour) << 11 |
           static_cast<uint32_t>(minute) << 5 | static_cast<uint32_t>(second / 2);
}

// Starts from all ones and inverts at the end, so empty data gives 0.
uint32_t ReferenceCrc32(const std::string& data) {
    uint32_t crc = 0xFFFFFFFF;
    for (char c : data) crc = CrcByte(crc, static_cast<uint8_t>(c));
    return ~crc;
}

std::string Oem(const AnsiString& ansi) {
    std::string out;
    AnsiToOem(ansi, out);
    return out;
}

std::string Utf8(const AnsiString& ansi) { return Cp1251ToUtf8(ansi); }

// The two-argument PutLe16 and PutLe32 append to the string: a body of version byte 1, the stored
// name's CRC and the UTF-8 name, preceded by the field id and the body's length.
std::string UnicodePathExtra(const std::string& storedName, const std::string& utf8Name) {
    std::string body;
    body += '\x01';
    PutLe32(body, ReferenceCrc32(storedName));
    body += utf8Name;
    std::string out;
    PutLe16(out, UnicodePathExtraId);
    PutLe16(out, Length16(body, "unicode path"));
    return out + body;
}

std::string TraditionalEncrypt(const std::string& password, const std::string& plain) {
    return TCipher(password).Encrypt(plain);
}

// Local records come first, in entry order, and their facts are kept for the central headers that
// follow; then come the end record and Tail. Offsets count from `base`, which is the stub's size
// when StubInOffsets is false.
TFixtureLayout BuildZip(const TFixtureArchive& archive) {
    TFixtureLayout layout;
    std::string& out = layout.Bytes;
    out = archive.Stub;
    const uint32_t base = archive.StubInOffsets ? 0 : static_cast<uint32_t>(archive.Stub.size());
    // The split marker comes before the first local header, so every local offset counts it.
    if (archive.SpanSignature) PutLe32(out, DataDescriptorSig);

    const size_t n = archive.Entries.size();
    layout.LocalOffsets.assign(n, 0);
    layout.DataOffsets.assign(n, 0);
    layout.CentralOffsets.assign(n, 0);
    struct TFacts {
        uint16_t Flags;
        uint32_t Crc, PackedSize, UnpackedSize;
    };
    std::vector<TFacts> facts(n);

    for (size_t i = 0; i < n; ++i) {
        const TFixtureEntry& e = archive.Entries[i];
        TFacts& f = facts[i];
        f.Flags = static_cast<uint16_t>(e.Flags | (e.Password ? FlagEncrypted : 0) |
                                        (e.Descriptor != dsNone ? FlagDataDescriptor : 0));
        f.Crc = e.Crc.value_or(ReferenceCrc32(e.Data));
        std::string stored = e.Packed.value_or(e.Data);
        if (e.Password) {
            std::string header;
            // The seed depends only on the CRC and the index, so the same entry always gets the
            // same 11 header bytes, and the check byte comes last.
            uint32_t seed = f.Crc ^ static_cast<uint32_t>(i * 0x9E3779B9u) ^ 0x5EED1234u;
            for (uint32_t k = 0; k + 1 < EncryptionHeaderSize; ++k) {
                seed = seed * 1103515245u + 12345u;
                header += static_cast<char>(seed >> 16);
            }
            // With a descriptor, the check byte is the high byte of the time word; otherwise it is
            // the CRC's top byte. The default time 0x528F gives 0x52.
            const uint8_t check = (f.Flags & FlagDataDescriptor) ? static_cast<uint8_t>((e.DosDateTime & 0xFFFF) >> 8)
                                                : static_cast<uint8_t>(f.Crc >> 24);
            header += static_cast<char>(e.CheckByte.value_or(check));
            stored = TCipher(*e.Password).Encrypt(header + stored);
        }
        // For an encrypted entry the stored size includes the 12-byte header: 5 data bytes are
        // stored as 17.
        f.PackedSize = e.PackedSize.value_or(static_cast<uint32_t>(stored.size()));
        f.UnpackedSize = e.UnpackedSize.value_or(static_cast<uint32_t>(e.Data.size()));
        // Entries without a local record still got their facts, which their central headers use;
        // their LocalOffsets and DataOffsets stay 0.
        if (!e.Local) continue;

        layout.LocalOffsets[i] = static_cast<uint32_t>(out.size());
        const std::string& name = e.LocalName.value_or(e.Name);
        // Only the local header's fields are zeroed; a descriptor still carries the real values.
        const bool zero = e.LocalSizesZero;
        PutLe32(out, LocalFileHeaderSig);
        PutLe16(out, e.VersionNeeded);
        PutLe16(out, f.Flags);
        PutLe16(out, e.Method);
        PutLe32(out, e.DosDateTime);
        PutLe32(out, zero ? 0 : f.Crc);
        PutLe32(out, zero ? 0 : f.PackedSize);
        PutLe32(out, zero ? 0 : f.UnpackedSize);
        PutLe16(out, Length16(name, "name"));
        PutLe16(out, Length16(e.LocalExtra, "local extra"));
        out += name;
        out += e.LocalExtra;
        // For an encrypted entry this is the offset of the encryption header, not of the plain
        // data.
        layout.DataOffsets[i] = static_cast<uint32_t>(out.size());
        out += stored;
        // dsSigned writes the signature and then 12 bytes; dsUnsigned writes the 12 bytes alone.
        if (e.Descriptor == dsSigned) PutLe32(out, DataDescriptorSig);
        if (e.Descriptor != dsNone) {
            PutLe32(out, f.Crc);
            PutLe32(out, f.PackedSize);
            PutLe32(out, f.UnpackedSize);
        }
    }

    layout.CentralStart = static_cast<uint32_t>(out.size());
    uint32_t centralCount = 0;
    for (size_t i = 0; i < n; ++i) {
        const TFixtureEntry& e = archive.Entries[i];
        if (!e.Central) continue;
        const TFacts& f = facts[i];
        ++centralCount;
        layout.CentralOffsets[i] = static_cast<uint32_t>(out.size());
        PutLe32(out, CentralFileHeaderSig);
        PutLe16(out, e.VersionMadeBy);
        PutLe16(out, e.VersionNeeded);
        PutLe16(out, f.Flags);
        PutLe16(out, e.Method);
        PutLe32(out, e.DosDateTime);
        PutLe32(out, f.Crc);
        PutLe32(out, f.PackedSize);
        PutLe32(out, f.UnpackedSize);
        PutLe16(out, Length16(e.Name, "name"));
        PutLe16(out, Length16(e.CentralExtra, "central extra"));
        PutLe16(out, Length16(e.Comment, "comment"));
        PutLe16(out, e.CentralDisk.value_or(0));
        PutLe16(out, e.InternalAttr);
        PutLe32(out, e.ExternalAttr);
        // With a 100-byte stub and StubInOffsets false, a local header at 100 is written as 0;
        // entries without a local record get 0, because base is not subtracted from them.
        PutLe32(out, e.CentralOffset.value_or(layout.LocalOffsets[i] - (e.Local ? base : 0)));
        out += e.Name;
        out += e.CentralExtra;
        out += e.Comment;
    }
    // Counts only the central headers actually written; the entries' extras and comments are part
    // of it.
    const uint32_t centralSize = static_cast<uint32_t>(out.size()) - layout.CentralStart;

    // Set even when no end record follows: it is then the size before Tail.
    layout.EndRecordPos = static_cast<uint32_t>(out.size());
    if (archive.EndRecord) {
        PutLe32(out, EndCentralDirSig);
        PutLe16(out, archive.DiskNumber.value_or(0));
        PutLe16(out, archive.CentralDiskNumber.value_or(0));
        // The default counts are the central headers written, cut to 16 bits.
        PutLe16(out, archive.DiskEntries.value_or(static_cast<uint16_t>(centralCount)));
        PutLe16(out, archive.TotalEntries.value_or(static_cast<uint16_t>(centralCount)));
        PutLe32(out, archive.CentralSize.value_or(centralSize));
        PutLe32(out, archive.CentralStart.value_or(layout.CentralStart - base));
        // An override lets the stored length disagree with the comment's bytes, but the real
        // comment must still fit in 16 bits.
        PutLe16(out, archive.CommentLength.value_or(static_cast<uint16_t>(Length16(archive.Comment, "archive comment"))));
        out += archive.Comment;
    }
    out += archive.Tail;
    return layout;
}

std::vector<std::string> BuildSplitZip(const TFixtureArchive& archive, const std::vector<uint32_t>& cuts) {
    TFixtureLayout layout = BuildZip(archive);
    std::string& bytes = layout.Bytes;
    // Equal cuts are allowed and give an empty volume; a cut at the very end leaves the last
    // volume empty.
    if (!std::is_sorted(cuts.begin(), cuts.end()) || (!cuts.empty() && cuts.back() > bytes.size()))
        throw std::invalid_argument("split offsets must ascend and lie inside the archive");
    // upper_bound puts an offset equal to a cut in the volume that starts there: with cuts {100,
    // 200}, 99 is volume 0, 100 is volume 1 and 250 is volume 2.
    auto volumeOf = [&cuts](uint32_t offset) {
        return static_cast<uint32_t>(std::upper_bound(cuts.begin(), cuts.end(), offset) - cuts.begin());
    };
    auto relative = [&cuts](uint32_t offset, uint32_t volume) { return volume == 0 ? offset : offset - cuts[volume - 1]; };

    const uint32_t last = static_cast<uint32_t>(cuts.size());
    uint16_t lastDiskEntries = 0;
    for (size_t i = 0; i < archive.Entries.size(); ++i) {
        const TFixtureEntry& e = archive.Entries[i];
        if (!e.Central) continue;
        const uint32_t at = layout.CentralOffsets[i];
        // A central header that starts in the last volume counts toward that volume's entries,
        // even when its entry has no local record.
        if (volumeOf(at) == last) ++lastDiskEntries;
        if (!e.Local) continue;
        const uint32_t volume = volumeOf(layout.LocalOffsets[i]);
        // Fields are patched in place only where no override was given; entries without a local
        // record keep what BuildZip wrote.
        if (!e.CentralDisk) SetLe16(bytes, at + CentralField::DiskStart, volume);
        if (!e.CentralOffset) SetLe32(bytes, at + CentralField::LocalOffset, relative(layout.LocalOffsets[i], volume));
    }
    if (archive.EndRecord) {
        const size_t end = layout.EndRecordPos;
        const uint32_t centralVolume = volumeOf(layout.CentralStart);
        // The end record's own disk number is always the index of the last volume; TotalEntries
        // and CentralSize are left as BuildZip computed them.
        if (!archive.DiskNumber) SetLe16(bytes, end + EndField::DiskNumber, last);
        if (!archive.CentralDiskNumber) SetLe16(bytes, end + EndField::CentralDisk, centralVolume);
        if (!archive.DiskEntries) SetLe16(bytes, end + EndField::DiskEntries, lastDiskEntries);
        if (!archive.CentralStart) SetLe32(bytes, end + EndField::CentralStart, relative(layout.CentralStart, centralVolume));
    }

    std::vector<std::string> volumes;
    uint32_t from = 0;
    // n cuts give n + 1 volumes, each one running from the previous cut up to the next.
    for (uint32_t cut : cuts) {
        volumes.push_back(bytes.substr(from, cut - from));
        from = cut;
    }
    volumes.push_back(bytes.substr(from));
    return volumes;
}

std::vector<std::string> BuildSplitZipBySize(const TFixtureArchive& archive, uint32_t volumeSize) {
    const size_t total = BuildZip(archive).Bytes.size();
    std::vector<uint32_t> cuts;
    // Cuts are placed only below the total size, so the last volume is never empty: 250 bytes in
    // volumes of 100 gives cuts at 100 and 200, then 100, 100 and 50 bytes.
    for (size_t at = volumeSize; at < total; at += volumeSize) cuts.push_back(static_cast<uint32_t>(at));
    return BuildSplitZip(archive, cuts);
}

void WriteNumberedSet(const AnsiString& zipPath, const std::vector<std::string>& volumes) {
    // Volumes before the last get the extensions .001, .002 and so on, zero-padded to three
    // digits; an empty set writes nothing.
    for (size_t i = 0; i + 1 < volumes.size(); ++i)
        WriteFileBytes(ChangeFileExt(zipPath, Format(".%3.3d", static_cast<int>(i + 1))), volumes[i]);
    if (!volumes.empty()) WriteFileBytes(zipPath, volumes.back());
}

}  // namespace ZipFixture
