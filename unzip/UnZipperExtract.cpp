// The component's side of extraction: the loop of UnZip (selection, the announcement, the
// entries in order) and the services that the per-entry pipeline (decode/ExtractEntry.cpp)
// asks of it: the archive's data across the volumes of a set, the refill of the input buffer
// (decryption, the next buffer decrypted ahead on a second thread, the premature end) and the
// accounting of output (CRC-32, progress events).
#include "platform/os/FileSystem.h"
#include "platform/os/Process.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "unzip/BufferStream.h"
#include "unzip/DecryptAhead.h"
#include "unzip/UnZipper.h"
#include "unzip/Wildcard.h"
#include "unzip/ZipExceptions.h"
#include "unzip/ZipUtils.h"
#include "unzip/decode/Crc32.h"
#include "unzip/decode/ExtractEntry.h"

#include <algorithm>
#include <utility>

int TUnZipper::UnZip() {
    OpenZip();
    TExtractContext ctx;
    ctx.Zip = this;
    ctx.Host = this;
    ctx.ArchiveStream = FZipStream.get();
    {
        TExtractBuffers buffers(ctx);
        // Extraction of a set runs in archive order, volume after volume; the host's order
        // comes back however the call ends.
        struct TOrderRestore {
            TUnZipper* Self;
            TZipSortMode Mode;
            bool Active;
            ~TOrderRestore() {
                if (Active) Self->BuildSortedList(Mode);
            }
        } restore{this, SortMode, FEndCentral.DiskNumber > 0 && SortMode != ByNone};
        if (restore.Active) BuildSortedList(ByNone);
        FExtracting = true;
        struct TExtractingScope {
            bool& Flag;
            ~TExtractingScope() { Flag = false; }
        } extracting{FExtracting};
        // The worker's thread ends with the call.
        struct TDecryptAheadEnd {
            std::unique_ptr<TDecryptAhead>& Ahead;
            ~TDecryptAheadEnd() { Ahead.reset(); }
        } decryptAheadEnd{FDecryptAhead};
        RunExtraction(ctx);
    }
    CloseZip();
    return ctx.ExtractedCount;
}

void TUnZipper::RunExtraction(TExtractContext& ctx) {
    if (!FDestDir.empty() && !DirectoryExists(FDestDir)) ForceDirectories(FDestDir);
    FTotalBytes = 0;
    FBytesDone = 0;
    FMessagesAt = TickCountMilliseconds() - ExtractMessageIntervalMs;  // the first buffer processes them

    const int count = Count();
    ctx.ExtractedCount = count;
    for (int i = 0; i < count; ++i) {
        TZipHeaderInfo& e = *FSortedList->Entry(i);
        e.Selected = DoAll;
        if (e.Filename.empty() && !RecreateDirs) {
            e.Selected = false;
            --ctx.ExtractedCount;
            continue;
        }
        if (!e.Selected && FFilesList.Count() > 0) {
            const AnsiString name = LowerCase(e.FullName());
            for (const AnsiString& pattern : FFilesList.Lines)
                if (IsMatch(LowerCase(pattern), name)) {
                    e.Selected = true;
                    break;
                }
        }
        if (e.Selected)
            FTotalBytes += e.UnpackedSize;
        else
            --ctx.ExtractedCount;
    }

    bool stopNow = false;
    if (OnStartUnZipInfo) OnStartUnZipInfo(this, ctx.ExtractedCount, FTotalBytes, stopNow);
    if (ctx.ExtractedCount <= 0 || stopNow) return;
    for (int i = 0; i < count; ++i) {
        if (!DoAll && !FSortedList->Entry(i)->Selected) continue;
        do {
            // However the entry ends (an exception, a decoder done before its data, a retry
            // with another password, a skip), the worker is done with the keys before the
            // next password check sets them.
            struct TDropAhead {
                TUnZipper* Self;
                ~TDropAhead() { Self->DropDecryptAhead(); }
            } dropAhead{this};
            ExtractEntry(ctx, i);
        } while (ctx.RetryEntry);
    }
}

bool TUnZipper::MoveOutputFile(const AnsiString& target) {
    TLFNFileStream* file = std::exchange(FWorking.EndingFile, nullptr);
    if (!file) return false;
    const bool moved = file->RenameTo(target);
    file->Close();
    return moved;
}

void TUnZipper::CloseOutputFile() {
    if (TLFNFileStream* file = std::exchange(FWorking.EndingFile, nullptr)) file->Close();
}

// Data goes on in the following volume only up to the last one, the volume with the end
// record: past it there is nothing to ask for, and the archive has simply ended early.
bool TUnZipper::DataGoesOn() const {
    return FEndCentral.DiskNumber != 0 && OnGetNextDisk && FCurrentDisk < FEndCentral.DiskNumber;
}

int32_t TUnZipper::ReadArchive(TExtractContext& ctx, uint8_t* buffer, int32_t n) {
    return ContinueArchive(ctx, buffer, n, ctx.ArchiveStream->Read(buffer, n));
}

int32_t TUnZipper::ContinueArchive(TExtractContext& ctx, uint8_t* buffer, int32_t n, int32_t got) {
    while (got < n && DataGoesOn()) {
        ctx.ArchiveStream = LoadDisk(FCurrentDisk + 2);
        got += ctx.ArchiveStream->Read(buffer + got, n - got);
    }
    return got;
}

void TUnZipper::SkipArchive(TExtractContext& ctx, int64_t n) {
    if (!DataGoesOn()) {
        ctx.ArchiveStream->Seek(n, soFromCurrent);
        return;
    }
    int64_t left = ctx.ArchiveStream->GetSize() - ctx.ArchiveStream->GetPosition();
    while (n > left) {
        n -= left;
        ctx.ArchiveStream = LoadDisk(FCurrentDisk + 2);
        left = ctx.ArchiveStream->GetSize();
    }
    ctx.ArchiveStream->Seek(n, soFromCurrent);
}

// An encrypted entry's buffers are decrypted one ahead, on the worker, while the decoder works
// on the one before (TDecryptAhead): each refill takes the piece read and decrypted ahead and
// reads the next one. The piece ahead is read from the current volume only; where that ends
// within it, the rest is read here, when the piece is taken: whatever a volume change asks of
// the host, or a premature end raises, comes exactly where it would come without reading
// ahead, and so do the window messages above, the events and the bytes written.
void TUnZipper::FillInput(TExtractContext& ctx) {
    if (DoProcessMessages) {
        const uint32_t now = TickCountMilliseconds();
        if (now - FMessagesAt >= ExtractMessageIntervalMs) {
            FMessagesAt = now;
            ProcessMessages();
        }
    }
    TZipHeaderInfo& entry = FWorking.Entry;
    int32_t got;
    if (FDecryptAhead && FDecryptAhead->Holds()) {
        const int32_t n = FDecryptAhead->Take(ctx.InBuf, got);  // counted off PackedSize when read
        if (got < n) {
            got = ContinueArchive(ctx, ctx.InBuf, n, got);
            if (got < n) throw EFatalUnzipError("Premature end of file reached");
            FWorking.Keys.Decrypt(ctx.InBuf, static_cast<size_t>(got));
        }
    } else {
        const int32_t n = std::min<int32_t>(entry.PackedSize, static_cast<int32_t>(IoBufferSize));
        if (n <= 0) throw EFatalUnzipError("Premature end of file reached");
        entry.PackedSize -= n;
        got = ReadArchive(ctx, ctx.InBuf, n);
        if (got < n) throw EFatalUnzipError("Premature end of file reached");
        if (entry.IsEncrypted()) FWorking.Keys.Decrypt(ctx.InBuf, static_cast<size_t>(got));
    }
    ctx.InCount = static_cast<uint16_t>(got);
    ctx.InPos = ctx.InBuf;
    // An entry of a single buffer has nothing to overlap.
    if (entry.IsEncrypted() && entry.PackedSize > 0) StartDecryptAhead(ctx);
}

void TUnZipper::StartDecryptAhead(TExtractContext& ctx) {
    if (!FDecryptAhead) FDecryptAhead = std::make_unique<TDecryptAhead>();
    const int32_t n = std::min<int32_t>(FWorking.Entry.PackedSize, static_cast<int32_t>(IoBufferSize));
    FWorking.Entry.PackedSize -= n;
    FDecryptAhead->Start(*ctx.ArchiveStream, n, FWorking.Keys);
}

void TUnZipper::DropDecryptAhead() {
    if (FDecryptAhead) FWorking.Entry.PackedSize += FDecryptAhead->Drop();
}

void TUnZipper::OutputWritten(TExtractContext& ctx, const uint8_t* data, uint32_t count) {
    FWorking.Crc = UpdateCrc32(FWorking.Crc, data, count);
    if (OnFilePercentDone) OnFilePercentDone(this, BigPercentOf(ctx.EntryWritten, ctx.UncompressedSize));
    if (OnTotalPercentDone) {
        FBytesDone += count;
        OnTotalPercentDone(this, BigPercentOf(FBytesDone, FTotalBytes));
    }
}
