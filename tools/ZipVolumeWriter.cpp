// The records of a ZIP archive, little-endian, without ZIP64: the packer keeps every volume
// and every entry under 2 GiB, which the reader needs anyway. Entries are written whole, their
// sizes and CRC known beforehand, so no data descriptors are needed.
#include "tools/ZipVolumeWriter.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include "unzip/ZipRecords.h"

namespace {

constexpr uint16_t NeededVersion = 20;  // encryption and Deflate

AnsiString WithSlashes(AnsiString name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

}  // namespace

TStoredName StoreName(const AnsiString& name) {
    const AnsiString stored = WithSlashes(name);
    std::string oem;
    AnsiString back;
    // CP866 bytes can look like UTF-8 to the reader (which takes such names as UTF-8, as
    // Info-ZIP zip on Linux writes them without the flag): only a name that comes back
    // unchanged stays OEM.
    if (AnsiToOem(stored, oem) && DecodeStoredName(oem, 0, {}, back) && back == name) return {oem, 0};
    return {Cp1251ToUtf8(stored), FlagUtf8Name};
}

TZipVolumeWriter::TZipVolumeWriter(const AnsiString& path, std::string comment)
    : FPath(path), FFile(std::make_unique<TFileStream>(path, fmCreate)), FComment(std::move(comment)) {
    if (FComment.size() > 0xFFFF) FComment.resize(0xFFFF);
}

TZipVolumeWriter::~TZipVolumeWriter() = default;

int64_t TZipVolumeWriter::EntryBytes(const TStoredName& name, int64_t packedSize) {
    return LocalHeaderSize + CentralHeaderSize + 2 * static_cast<int64_t>(name.Bytes.size()) + packedSize;
}

int64_t TZipVolumeWriter::FinishedSize() const {
    return FWritten + FCentralBytes + EndCentralSize + static_cast<int64_t>(FComment.size());
}

void TZipVolumeWriter::BeginEntry(TVolumeEntry entry) {
    entry.LocalOffset = static_cast<uint32_t>(FWritten);
    entry.Flags |= entry.Name.Flags;
    std::string h;
    PutLe32(h, LocalFileHeaderSig);
    PutLe16(h, NeededVersion);
    PutLe16(h, entry.Flags);
    PutLe16(h, entry.Method);
    PutLe32(h, entry.DosTime);  // time, then date
    PutLe32(h, entry.Crc);
    PutLe32(h, entry.PackedSize);
    PutLe32(h, entry.Size);
    PutLe16(h, static_cast<uint32_t>(entry.Name.Bytes.size()));
    PutLe16(h, 0);
    h += entry.Name.Bytes;
    WriteData(h.data(), static_cast<int32_t>(h.size()));
    FCentralBytes += CentralHeaderSize + static_cast<int64_t>(entry.Name.Bytes.size());
    FEntries.push_back(std::move(entry));
}

void TZipVolumeWriter::WriteData(const void* data, int32_t count) {
    FFile->WriteBuffer(data, count);
    FWritten += count;
}

void TZipVolumeWriter::Finish() {
    const auto start = static_cast<uint32_t>(FWritten);
    std::string c;
    for (const TVolumeEntry& e : FEntries) {
        PutLe32(c, CentralFileHeaderSig);
        PutLe16(c, e.MadeBy);
        PutLe16(c, NeededVersion);
        PutLe16(c, e.Flags);
        PutLe16(c, e.Method);
        PutLe32(c, e.DosTime);
        PutLe32(c, e.Crc);
        PutLe32(c, e.PackedSize);
        PutLe32(c, e.Size);
        PutLe16(c, static_cast<uint32_t>(e.Name.Bytes.size()));
        PutLe16(c, 0);  // extra field
        PutLe16(c, 0);  // comment
        PutLe16(c, 0);  // disk
        PutLe16(c, 0);  // internal attributes
        PutLe32(c, e.ExternalAttr);
        PutLe32(c, e.LocalOffset);
        c += e.Name.Bytes;
    }
    const auto centralSize = static_cast<uint32_t>(c.size());
    PutLe32(c, EndCentralDirSig);
    PutLe16(c, 0);
    PutLe16(c, 0);
    PutLe16(c, static_cast<uint32_t>(FEntries.size()));
    PutLe16(c, static_cast<uint32_t>(FEntries.size()));
    PutLe32(c, centralSize);
    PutLe32(c, start);
    PutLe16(c, static_cast<uint32_t>(FComment.size()));
    c += FComment;
    WriteData(c.data(), static_cast<int32_t>(c.size()));
    FFile->FlushToDisk();
    FFile->Close();
}
