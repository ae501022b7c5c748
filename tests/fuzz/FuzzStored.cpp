// The stored method and the traditional decryption, through the whole component: the input is
// the plain content of one stored entry, which the target encrypts (or not) and puts into a
// one-entry archive, whole or cut into the volumes of a numbered set, with its sizes told
// right or wrong; TUnZipper extracts it from the memory file table. Beyond the checks of
// FuzzExtract.h: an entry reported complete holds exactly the plain content where its sizes
// are told right, and one whose size is told one over never passes.
//   byte 0  bit 0 encrypted; bit 1 flag bit 3 (the check byte is the time's high byte, a
//           data descriptor follows); bit 2 the component starts with a wrong password;
//           bit 3 an OnBadPassword handler that gives the right one; bits 4-5 the compressed
//           size told: right, one short, one over, 0x7FFFFFF0; bits 6-7 the uncompressed
//           size told: right, one short, one over, 0
//   byte 1  where the archive is cut into a second volume (n/256 of the way; 0: not cut)
//   byte 2  where it is cut into a third (the same way; 0 or not after the first: not cut)
//   then    11 bytes of the encryption header (zeros where the input ends), the content
#include "tests/fuzz/FuzzExtract.h"
#include "unzip/ZipFormat.h"
#include "unzip/decode/ZipCrypt.h"

namespace {

constexpr uint32_t DosDateTime = 0x4C654321;  // 2018-03-05 08:25:02
const AnsiString RightPassword = "pw";
const AnsiString EntryName = "f.bin";

struct TPlan {
    bool Encrypted, Descriptor, WrongFirst, Handler;
    unsigned PackedTold, SizeTold;
    uint8_t Cut1, Cut2;
    std::string Header;  // 11 bytes
    std::string Content;
};

// The one-entry archive and where its end record starts.
std::string Archive(const TPlan& p, uint32_t& endRecord) {
    std::string data = p.Content;
    if (p.Encrypted) {
        const uint32_t crc = Crc32(p.Content.data(), p.Content.size());
        std::string header = p.Header;
        header += static_cast<char>(p.Descriptor ? (DosDateTime >> 8) & 0xFF : crc >> 24);
        data = header + data;
        TZipKeys keys;
        keys.Init(RightPassword);
        keys.Encrypt(reinterpret_cast<uint8_t*>(data.data()), data.size());
    }
    const uint32_t crc = Crc32(p.Content.data(), p.Content.size());
    const auto packed = static_cast<uint32_t>(data.size());
    const auto size = static_cast<uint32_t>(p.Content.size());
    const uint32_t packedTold[4] = {packed, packed - 1, packed + 1, 0x7FFFFFF0};
    const uint32_t sizeTold[4] = {size, size - 1, size + 1, 0};
    const uint16_t flags = static_cast<uint16_t>((p.Encrypted ? FlagEncrypted : 0) | (p.Descriptor ? FlagDataDescriptor : 0));
    auto fields = [&](std::string& s) {
        PutLe16(s, flags);
        PutLe16(s, zmStored);
        PutLe32(s, DosDateTime);
        PutLe32(s, crc);
        PutLe32(s, packedTold[p.PackedTold]);
        PutLe32(s, sizeTold[p.SizeTold]);
        PutLe16(s, static_cast<uint32_t>(EntryName.size()));
        PutLe16(s, 0);
    };
    std::string zip;
    PutLe32(zip, LocalFileHeaderSig);
    PutLe16(zip, 20);
    fields(zip);
    zip += EntryName + data;
    if (p.Descriptor) {
        PutLe32(zip, DataDescriptorSig);
        PutLe32(zip, crc);
        PutLe32(zip, packed);
        PutLe32(zip, size);
    }
    const auto central = static_cast<uint32_t>(zip.size());
    PutLe32(zip, CentralFileHeaderSig);
    PutLe16(zip, 20);
    PutLe16(zip, 20);
    fields(zip);
    PutLe16(zip, 0);  // comment
    PutLe16(zip, 0);  // disk
    PutLe16(zip, 0);  // internal attributes
    PutLe32(zip, 0x20);
    PutLe32(zip, 0);  // local header offset
    zip += EntryName;
    endRecord = static_cast<uint32_t>(zip.size());
    PutLe32(zip, EndCentralDirSig);
    PutLe16(zip, 0);
    PutLe16(zip, 0);
    PutLe16(zip, 1);
    PutLe16(zip, 1);
    PutLe32(zip, endRecord - central);
    PutLe32(zip, central);
    PutLe16(zip, 0);
    return zip;
}

// The archive cut before the end record at the planned points; the end record then names the
// last volume and the volume and offset where the central directory starts.
std::vector<std::string> Volumes(const std::string& zip, uint32_t endRecord, const TPlan& p) {
    std::vector<uint32_t> cuts;
    for (uint8_t c : {p.Cut1, p.Cut2}) {
        const auto at = static_cast<uint32_t>(static_cast<uint64_t>(endRecord) * c / 256);
        if (c == 0 || at == 0 || (!cuts.empty() && at <= cuts.back())) break;
        cuts.push_back(at);
    }
    if (cuts.empty()) return {zip};
    std::vector<std::string> volumes;
    uint32_t from = 0;
    for (uint32_t at : cuts) {
        volumes.push_back(zip.substr(from, at - from));
        from = at;
    }
    volumes.push_back(zip.substr(from));
    // The central directory's start, as a volume and an offset within it.
    const uint32_t central = GetLe32(zip, endRecord + EndField::CentralStart);
    uint32_t disk = 0, start = 0;
    for (uint32_t at : cuts)
        if (central >= at) ++disk, start = at;
    std::string& last = volumes.back();
    const size_t end = last.size() - EndCentralSize;
    std::string record;
    PutLe32(record, EndCentralDirSig);
    PutLe16(record, static_cast<uint32_t>(cuts.size()));
    PutLe16(record, disk);
    PutLe16(record, 1);
    PutLe16(record, 1);
    PutLe32(record, endRecord - central);
    PutLe32(record, central - start);
    PutLe16(record, 0);
    last.replace(end, EndCentralSize, record);
    return volumes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size < 3) return 0;
    TPlan p;
    p.Encrypted = bytes[0] & 1;
    p.Descriptor = bytes[0] & 2;
    p.WrongFirst = bytes[0] & 4;
    p.Handler = bytes[0] & 8;
    p.PackedTold = (bytes[0] >> 4) & 3;
    p.SizeTold = (bytes[0] >> 6) & 3;
    p.Cut1 = bytes[1];
    p.Cut2 = bytes[2];
    const std::string_view rest(reinterpret_cast<const char*>(bytes) + 3, size - 3);
    p.Header = std::string(rest.substr(0, 11));
    p.Header.resize(11, '\0');
    p.Content = std::string(rest.substr(std::min<size_t>(11, rest.size())));

    uint32_t endRecord = 0;
    const std::string zip = Archive(p, endRecord);
    const std::vector<std::string> volumes = Volumes(zip, endRecord, p);
    MemoryFiles::Reset(zip.size() + FuzzExtract::OutputAllowance);
    const AnsiString setName = FuzzExtract::InDir + "\\set.zip";
    for (size_t i = 0; i + 1 < volumes.size(); ++i)
        MemoryFiles::PutFile(FuzzExtract::InDir + Format("\\set.%3.3d", static_cast<int>(i + 1)), volumes[i]);
    MemoryFiles::PutFile(setName, volumes.back());

    FuzzExtract::TDialogs* dialogs = nullptr;
    FuzzExtract::TDialogScope scope(dialogs);
    FuzzExtract::TRecord record;
    {
        TUnZipper zip;
        FuzzExtract::Attach(zip, record);
        zip.SetZipName(setName);
        zip.SetDestDir(FuzzExtract::OutDir);
        zip.DoAll = true;
        zip.OverwriteMode = Always;
        zip.Password = p.WrongFirst ? AnsiString("wrong") : RightPassword;
        if (p.Handler)
            zip.OnBadPassword = [](TUnZipper*, int, AnsiString& password) { password = RightPassword; };
        int result = 0;
        const bool completed = FuzzExtract::Guarded([&] { result = zip.UnZip(); });
        FuzzExtract::CheckTable(record, completed, result);
        // A directory rebuilt from the local headers takes a streamed entry's sizes from its
        // data descriptor, which this archive writes with the true sizes whatever the headers
        // tell: the sizes told there are then not the entry's.
        const bool sizesFromDescriptor = p.Descriptor && zip.RebuiltDirectory();
        // With the compressed size told wrong, other bytes than the content are read, and they
        // may well pass (FF FF FF FF followed by zeros has the CRC-32 of FF FF FF FF): the
        // archive then describes them, not the content; so may a size told short or 0 with
        // a CRC-32 that fits. With the compressed size told right, a size one over never
        // passes (the data holds a byte less), and the size told right passes only with the
        // content.
        const AnsiString out = MemoryFiles::Normalise(FuzzExtract::OutDir + "\\" + EntryName);
        if (p.PackedTold == 0 && !sizesFromDescriptor && record.Done.count(out)) {
            if (p.SizeTold == 2) FuzzExtract::Fault("a stored entry one byte short of its size reported complete");
            if (p.SizeTold == 0 && MemoryFiles::Find(out)->Data != p.Content)
                FuzzExtract::Fault("a stored entry reported complete that is not its content");
        }
    }
    FuzzExtract::CheckClosed();
    return 0;
}
