// Opening an archive: the end record, the central directory (across the volumes of a set),
// the rebuild from local headers when the directory cannot be found, and obtaining volumes.
#include "platform/os/FileSystem.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "unzip/BufferStream.h"
#include "unzip/UnZipper.h"
#include "unzip/ZipExceptions.h"
#include "unzip/ZipUtils.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

void TUnZipper::OpenZip() {
    if (!FZipStream)
        FZipStream = std::make_unique<TLFNFileStream>(FZipName, fmOpenRead | fmShareDenyWrite, FWindowStart, FWindowSize);
    if (FMasterList && (FExtracting || FZipStream->LastWriteTime() == FZipFileDate)) return;
    ReadZipDirectory();
}

void TUnZipper::CloseZip() {
    if (!KeepZipOpen && !FExtracting) FZipStream.reset();
}

void TUnZipper::ReleaseDirectory() {
    FOwnSortedList.reset();
    FSortedList = nullptr;
    FMasterList.reset();
}

void TUnZipper::ClearZip() {
    FZipStream.reset();
    ReleaseDirectory();
    FEndCentral.Clear();
    FRebuiltDirectory = false;
    FZipFileDate = 0;
    SetVolumeMode(vmSingle);
    FZipName.clear();
    FSetName.clear();
}

void TUnZipper::ReadZipDirectory() {
    // A read that fails half way (a duplicate offset, a volume not supplied) must not leave a
    // directory that the next OpenZip takes as current because the file's time is unchanged:
    // the entries before the failure are forgotten, and so is the volume the read ended on,
    // so that the next operation reads the set again from the name it was given.
    const AnsiString setName = FZipName;
    try {
        ReadZipDirectoryNow();
    } catch (...) {
        ReleaseDirectory();
        FZipFileDate = 0;
        if (!FZipName.empty() && FZipName != setName) {
            FZipStream.reset();
            FZipName = setName;
        }
        throw;
    }
}

void TUnZipper::ReadZipDirectoryNow() {
    FZipFileDate = FZipStream->LastWriteTime();
    ReleaseDirectory();
    // Nothing of an archive read before may survive a read that finds no end record.
    FEndCentral.Clear();
    SetVolumeMode(vmSingle);
    FRebuiltDirectory = false;
    FDeclaredEntries = -1;
    FSetName = FZipName;

    auto rebuildOrFail = [this] {
        SetBusyCursor(true);
        bool rebuilt = false;
        try {
            rebuilt = RebuildDirectory();
        } catch (...) {
            SetBusyCursor(false);
            throw;
        }
        SetBusyCursor(false);
        if (!rebuilt) {
            ClearZip();
            throw EBadZipFile("Not a valid zip file!");
        }
    };

    if (FEndCentral.ReadEndCentral(*FZipStream)) {
        FDeclaredEntries = FEndCentral.TotalEntries;
        FCurrentDisk = FEndCentral.DiskNumber;
        if (FEndCentral.DiskNumber == 0) {
            SetVolumeMode(vmSingle);
        } else {
            const AnsiString root = UpperCase(FZipName.substr(0, 3));
            const bool removable = root.size() == 3 && root[1] == ':' && QueryDriveType(root) == DRIVE_REMOVABLE_TYPE;
            SetVolumeMode(removable ? vmRemovable : vmNumbered);
        }
        if (FEndCentral.TotalEntries > 0) {
            if (VolumeMode() != vmSingle && FEndCentral.CentralDisk != FCurrentDisk) LoadDisk(FEndCentral.CentralDisk + 1);
            FZipStream->SetPosition(FEndCentral.CentralStart);
            uint8_t sig[4] = {};
            const bool atCentral = FZipStream->Read(sig, 4) == 4 && GetLe32(sig) == CentralFileHeaderSig;
            if (atCentral)
                FZipStream->Seek(-4, soFromCurrent);
            else
                rebuildOrFail();
        }
    } else {
        if (OnInCompleteZip) OnInCompleteZip(this, IncompleteZipMode);
        if (IncompleteZipMode == izAssumeMulti) {
            ClearZip();
            throw EIncompleteZip("Incomplete Zip File");
        }
        rebuildOrFail();
    }

    if (!FRebuiltDirectory) {
        FMasterList = std::make_unique<TSortedZip>(dmError);
        FSortedList = FMasterList.get();
    }

    const bool multi = FEndCentral.DiskNumber > 0;
    TZipHeaderInfo::TContinuation continuation;
    if (VolumeMode() != vmSingle && !FRebuiltDirectory)
        continuation = [this](TZipHeaderInfo& record, TStream*& stream) { ContinueOnNextDisk(record, stream); };
    for (uint32_t i = 0; i < FEndCentral.TotalEntries; ++i) {
        auto entry = std::make_unique<TZipHeaderInfo>();
        TStream* stream = FZipStream.get();
        // In a set the comments are kept at once, while the volume holding them is open.
        const bool read = entry->ReadCentralRecord(stream, continuation, multi);
        if (!FRebuiltDirectory) {
            // A header that cannot be read ends the read: going on would produce entries with
            // default values that the list then reports as duplicates.
            if (!read) {
                ClearZip();
                throw EBadZipFile("Not a valid zip file!");
            }
            FMasterList->Add(entry.get());
            entry.release();
        } else {
            if (!read) break;
            const int32_t at = FMasterList->IndexOf(entry.get());
            if (at >= 0) {
                TZipHeaderInfo* found = FMasterList->Entry(at);
                const uint32_t offset = found->LocalOffset;
                found->Assign(*entry);
                found->LocalOffset = offset;
            }
        }
    }
    if (multi && FEndCentral.HasComment()) {
        if (FCurrentDisk != FEndCentral.DiskNumber) LoadDisk(FEndCentral.DiskNumber + 1);
        FEndCentral.Comment = ReadArchiveCommentNow();
    }
    // CurrentDisk always names the volume that is open (LoadDisk keeps it so), which after a
    // directory that ends on an earlier volume is not the last one.
    BuildSortedList(SortMode);
}

bool TUnZipper::RebuildDirectory() {
    FRebuiltDirectory = true;
    ReleaseDirectory();
    TLFNFileStream& zip = *FZipStream;
    // A self-extractor's program comes first; an archive read through a window starts at 0.
    zip.SetPosition(FWindowSize < 0 && ExtractFileExt(FZipName) == ".EXE" ? RebuildScanStart : 0);

    uint32_t window = 0;  // the last four bytes read, the newest in the high byte
    uint32_t passed = 0;
    uint8_t b = 0;
    for (;;) {
        if (zip.Read(&b, 1) != 1) return false;
        window = window >> 8 | static_cast<uint32_t>(b) << 24;
        if (window == LocalFileHeaderSig) break;
        if (DoProcessMessages && ++passed == RebuildMessageInterval) {
            passed = 0;
            ProcessMessages();
        }
    }
    zip.Seek(-4, soFromCurrent);
    FMasterList = std::make_unique<TSortedZip>(dmError);
    FSortedList = FMasterList.get();

    for (;;) {
        auto entry = std::make_unique<TZipHeaderInfo>();
        if (!entry->ReadLocalHeader(zip)) break;
        TZipHeaderInfo& e = *entry;
        FMasterList->Add(entry.release());
        // A streamed entry's local header has no sizes (0, or 0xFFFFFFFF with a zip64
        // field): they are in the data descriptor behind its data.
        if (e.HasDataDescriptor() && (e.PackedSize == 0 || e.PackedSize == -1)) {
            std::string extra(e.ExtraLength, '\0');
            zip.Read(extra.data(), e.ExtraLength);
            std::string_view zip64Field;
            const bool zip64 = FindExtraField(extra, Zip64ExtraId, zip64Field);
            // Without a descriptor the entry stays, refused by name when it is extracted,
            // and the scan goes on at the next record.
            if (!FindDataDescriptor(zip, zip.GetPosition(), zip64, e)) e.SizesUnknown = true;
            continue;
        }
        // Sizes are unsigned here: the scan only ever goes forward.
        int64_t skip = static_cast<int64_t>(static_cast<uint32_t>(e.PackedSize)) + e.ExtraLength;
        if (e.HasDataDescriptor()) skip += SignedDataDescriptorSize;
        zip.Seek(skip, soFromCurrent);
    }
    FEndCentral.DiskNumber = 0;
    FCurrentDisk = 0;
    FEndCentral.CentralStart = static_cast<uint32_t>(zip.GetPosition());
    FEndCentral.TotalEntries = static_cast<uint16_t>(FMasterList->Count());
    return true;
}

// The descriptor of a streamed entry whose data starts at dataStart: the first descriptor
// signature whose compressed size is the distance from the data's start, or, for a
// descriptor written without its signature, the first record signature (or the end of the
// archive) with such a descriptor right before it. Its sizes take 8 bytes when the local
// header has a zip64 field. The entry takes its CRC and sizes and the stream is left behind
// it; false when there is none (the stream is then at the first record signature after the
// data's start, if any, where the scan may go on).
bool TUnZipper::FindDataDescriptor(TStream& zip, int64_t dataStart, bool zip64, TZipHeaderInfo& entry) {
    constexpr int32_t Chunk = 65536;
    const int32_t size = zip64 ? SignedZip64DataDescriptorSize : SignedDataDescriptorSize;
    std::vector<uint8_t> buffer(Chunk + size);
    int64_t firstRecord = -1;
    for (int64_t base = dataStart;; base += Chunk) {
        // The window stays alive while a large entry is searched, as during the scan above.
        if (DoProcessMessages && base > dataStart) ProcessMessages();
        zip.SetPosition(base);
        const int32_t got = zip.Read(buffer.data(), Chunk + size);
        const uint8_t* b = buffer.data();
        for (int32_t i = 0; i < std::min(got, Chunk) && i + 4 <= got; ++i) {
            if (b[i] != 0x50 || b[i + 1] != 0x4B) continue;
            const uint32_t sig = GetLe32(b + i);
            const int64_t at = base + i;
            if (sig == DataDescriptorSig && i + size <= got && TakeDescriptor(b + i + 4, at - dataStart, zip64, entry)) {
                zip.SetPosition(at + size);
                return true;
            }
            if (sig != LocalFileHeaderSig && sig != CentralFileHeaderSig && sig != EndCentralDirSig) continue;
            if (firstRecord < 0) firstRecord = at;
            if (UnsignedDescriptorBefore(zip, dataStart, at, zip64, entry)) return true;
        }
        if (got < Chunk + size) {
            // The end of the archive is a record boundary too.
            if (UnsignedDescriptorBefore(zip, dataStart, base + std::max(got, 0), zip64, entry)) return true;
            break;
        }
    }
    zip.SetPosition(firstRecord >= 0 ? firstRecord : dataStart);
    return false;
}

// A descriptor without its signature right before `end`; the stream is left at `end`.
bool TUnZipper::UnsignedDescriptorBefore(TStream& zip, int64_t dataStart, int64_t end, bool zip64,
                                         TZipHeaderInfo& entry) {
    const int32_t size = zip64 ? Zip64DataDescriptorSize : DataDescriptorSize;
    const int64_t packed = end - size - dataStart;
    if (packed < 0) return false;
    uint8_t d[Zip64DataDescriptorSize];
    zip.SetPosition(end - size);
    if (zip.Read(d, size) != size || !TakeDescriptor(d, packed, zip64, entry)) return false;
    zip.SetPosition(end);
    return true;
}

// The descriptor's fields after its signature (CRC, then the two sizes) when its compressed
// size is `packed`.
bool TUnZipper::TakeDescriptor(const uint8_t* d, int64_t packed, bool zip64, TZipHeaderInfo& entry) {
    const uint64_t low = GetLe32(d + 4);
    const uint64_t stated = zip64 ? low | static_cast<uint64_t>(GetLe32(d + 8)) << 32 : low;
    if (stated != static_cast<uint64_t>(packed)) return false;
    entry.Crc = GetLe32(d);
    entry.PackedSize = static_cast<int32_t>(packed);
    entry.UnpackedSize = static_cast<int32_t>(GetLe32(d + (zip64 ? 12 : 8)));
    return true;
}

bool TUnZipper::IsDefaultNextDisk() const { return !OnGetNextDisk || OnGetNextDisk.target<TDefaultNextDisk>(); }

AnsiString TUnZipper::QueryVolumeLabel(const AnsiString& root) { return VolumeLabel(root); }

int TUnZipper::QueryDriveType(const AnsiString& root) { return GetDriveType(root); }

bool TUnZipper::LabelMatches(int N) {
    if (VolumeMode() != vmRemovable) return true;
    const AnsiString label = LeftChars(QueryVolumeLabel(UpperCase(FZipName.substr(0, 3))), 11);
    const AnsiString number = Format("%3.3d", N);
    return label.size() >= number.size() && label.compare(label.size() - number.size(), number.size(), number) == 0;
}

TLFNFileStream* TUnZipper::LoadDisk(int N) {
    // An archive inside another file has no other volumes to ask for.
    if (FWindowSize >= 0) throw EBadZipFile("Not a valid zip file!");
    FZipStream.reset();
    AnsiString fileName = FZipName;
    for (;;) {
        const bool byDefault = IsDefaultNextDisk();
        if (OnGetNextDisk)
            OnGetNextDisk(this, N, fileName);
        else
            DefaultGetNextDisk(this, N, fileName);
        if (CheckVolumeLabels() && !fileName.empty() && !LabelMatches(N)) continue;
        if (fileName.empty()) throw EUserCanceled("User canceled loading new disk.");
        if (FileExists(fileName)) break;
        // The numbered naming can only repeat its answer: a missing file ends the request.
        if (byDefault && VolumeMode() != vmRemovable) throw EUserCanceled("User canceled loading new disk.");
    }
    FZipStream = std::make_unique<TLFNFileStream>(fileName, fmOpenRead);
    FCurrentDisk = N - 1;
    FZipFileDate = FZipStream->LastWriteTime();
    FZipName = fileName;
    return FZipStream.get();
}

void TUnZipper::ContinueOnNextDisk(TZipHeaderInfo&, TStream*& stream) {
    // The volume with the end record is the set's last: a directory that runs past it is
    // damaged, and asking for a volume that no set has would only end as a cancelled request.
    if (FCurrentDisk >= FEndCentral.DiskNumber) {
        stream = nullptr;
        return;
    }
    stream = LoadDisk(FCurrentDisk + 2);
}

void TUnZipper::DefaultGetNextDisk(TUnZipper*, int NextDisk, AnsiString& FName) {
    if (VolumeMode() == vmRemovable) {
        SetBusyCursor(false);
        const int answer = MessageDlg("Please insert disk " + IntToStr(NextDisk) + " of the multi-disk set.",
                                      mtConfirmation, mbOK | mbCancel);
        if (answer != mrOk) FName.clear();
        SetBusyCursor(true);
    } else if (NextDisk == FEndCentral.DiskNumber + 1 && !FSetName.empty()) {
        // The last volume of a numbered set carries the archive's own name.
        FName = FSetName;
    } else {
        FName = ChangeFileExt(FName, Format(".%3.3d", NextDisk));
    }
}
