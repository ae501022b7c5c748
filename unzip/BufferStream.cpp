// The 8,192-byte read-or-write buffer and the file stream built on it.
#include "unzip/BufferStream.h"

#include "platform/os/FileSystem.h"
#include "platform/rtl/SysUtils.h"
#include "unzip/StringResource.h"

#include <algorithm>
#include <cstring>
#include <utility>

TS_BufferStream::TS_BufferStream(TStream* inner) : FInner(inner), FBuffer(new char[BufferSize]) {}

TS_BufferStream::~TS_BufferStream() {
    // Pending output is written here, but a failure goes unreported; callers that must know call
    // Flush first.
    if (FState == Writing) Flush();
}

bool TS_BufferStream::Fill() {
    const int32_t n = FInner->Read(FBuffer.get(), BufferSize);
    FCursor = 0;
    // FLimit becomes 0 when nothing came, so the next Read sees FCursor == FLimit and tries to
    // fill again.
    FLimit = n > 0 ? n : 0;
    FState = n > 0 ? Reading : Idle;
    return n > 0;
}

bool TS_BufferStream::Flush() {
    // FCursor may be -1 (absent), so it is clamped to 0 and nothing is written.
    const int32_t pending = FCursor > 0 ? FCursor : 0;
    const bool ok = pending == 0 || FInner->Write(FBuffer.get(), pending) == pending;
    FCursor = 0;
    FState = Idle;
    // FFlushFailed stays set once any flush has lost bytes; AllWritten depends on it.
    if (!ok) FFlushFailed = true;
    return ok;
}

int32_t TS_BufferStream::Read(void* buffer, int32_t count) {
    if (FState != Reading) {
        if (FState == Writing) Flush();
        // Setting FCursor to FLimit forces a Fill on the loop's first pass, after any pending
        // writes have been flushed.
        FCursor = FLimit;
    }
    auto* out = static_cast<char*>(buffer);
    int32_t done = 0;
    while (done < count) {
        if (FCursor == FLimit && !Fill()) break;
        const int32_t n = std::min(FLimit - FCursor, count - done);
        std::memcpy(out + done, FBuffer.get() + FCursor, n);
        FCursor += n;
        done += n;
    }
    return done;
}

int32_t TS_BufferStream::Write(const void* buffer, int32_t count) {
    if (FState != Writing) {
        // Bytes read ahead are given back to the inner stream first.
        if (FState == Reading) FInner->Seek(FCursor - FLimit, soFromCurrent);
        FCursor = 0;
        FLimit = BufferSize;
        FState = Idle;
    }
    const auto* in = static_cast<const char*>(buffer);
    int32_t taken = 0;
    while (taken < count) {
        const int32_t n = std::min(FLimit - FCursor, count - taken);
        std::memcpy(FBuffer.get() + FCursor, in + taken, n);
        FCursor += n;
        taken += n;
        // When the flush fails, the loop stops, but the bytes already copied count as taken.
        if (FCursor == FLimit && !Flush()) break;
    }
    // A write that ends exactly on a flush leaves the state Idle, with nothing pending.
    if (FCursor != 0) FState = Writing;
    return taken;
}

int64_t TS_BufferStream::Seek(int64_t offset, int origin) {
    int64_t pending = 0;
    if (FState == Reading) pending = FCursor - FLimit;
    else if (FState == Writing) pending = FCursor;
    // Read-ahead makes pending negative and unflushed writes make it positive. For example, inner
    // at 8,192 with cursor 100 while reading gives a logical position of 100.
    const int64_t logical = FInner->Seek(0, soFromCurrent) + pending;
    int64_t target;
    switch (origin) {
        case soFromBeginning: target = offset; break;
        case soFromCurrent: target = logical + offset; break;
        case soFromEnd: {
            const int64_t end = std::max(logical, FInner->GetSize());
            // The sign of the offset is ignored, so 5 and -5 both give end - 5.
            target = end - (offset < 0 ? -offset : offset);
            break;
        }
        default: throw Exception(Format(LoadMessage("S_Stream", 2), origin));
    }
    if (target == logical) return target;
    if (FState == Writing && !Flush()) throw EStreamError(LoadMessage("S_Stream", 1));
    FInner->Seek(target, soFromBeginning);
    // The buffer is emptied; the next Read or Write sets FCursor again.
    FCursor = -1;
    FState = Idle;
    return target;
}

int32_t TStreamWindow::Read(void* buffer, int32_t count) {
    if (count <= 0 || FPosition >= FSize) return 0;
    const int32_t wanted = static_cast<int32_t>(std::min<int64_t>(count, FSize - FPosition));
    // The inner stream is repositioned on every read, because only FPosition is trusted.
    if (FInner.Seek(FStart + FPosition, soFromBeginning) != FStart + FPosition) return 0;
    const int32_t got = FInner.Read(buffer, wanted);
    if (got > 0) FPosition += got;
    return got;
}

int32_t TStreamWindow::Write(const void*, int32_t) { throw EWriteError("Stream write error"); }

int64_t TStreamWindow::Seek(int64_t offset, int origin) {
    int64_t target = 0;
    switch (origin) {
        case soFromBeginning: target = offset; break;
        case soFromCurrent: target = FPosition + offset; break;
        // Unlike TS_BufferStream, this adds the offset as given.
        case soFromEnd: target = FSize + offset; break;
        default: throw EStreamError(Format("Invalid seek origin (%d)", origin));
    }
    if (target < 0) return -1;
    FPosition = target;
    return target;
}

TLFNFileStream::TLFNFileStream(const AnsiString& fileName, uint16_t mode, int64_t windowStart, int64_t windowSize)
    : TS_BufferStream(nullptr), FFileStream(std::make_unique<TFileStream>(fileName, mode)) {
    FInner = FFileStream.get();
    if (windowSize >= 0) {
        FWindow = std::make_unique<TStreamWindow>(*FFileStream, windowStart, windowSize);
        // The buffer then reads the window, and the window reads the file.
        FInner = FWindow.get();
    }
}

TLFNFileStream::~TLFNFileStream() {
    // This flushes here, while FFileStream still exists. The base destructor runs after the
    // members are destroyed, and after this the state is Idle.
    if (State() == Writing) Flush();
}

bool TLFNFileStream::AllWritten() { return (State() != Writing || Flush()) && !FlushFailed(); }

void TLFNFileStream::RaiseNotWritten() const {
    throw EWriteError("Cannot write file \"" + FFileStream->FileName() + "\". " + LastErrorMessage());
}

void TLFNFileStream::Close(std::optional<int32_t> dosDateTime) {
    // Takes the time that Finish could not set, and clears it.
    if (!dosDateTime) dosDateTime = std::exchange(FDateByName, std::nullopt);
    const bool flushed = AllWritten();
    const bool dated = !dosDateTime || (flushed && FFileStream->SetDate(*dosDateTime));
    // The file is closed before raising, so it is closed either way.
    FFileStream->Close();
    if (!flushed) RaiseNotWritten();
    if (!dated) FileSetDate(FFileStream->FileName(), *dosDateTime);
}

void TLFNFileStream::Finish(std::optional<int32_t> dosDateTime) {
    if (!AllWritten()) RaiseNotWritten();
    // Kept for Close, which sets it by name after closing.
    if (dosDateTime && !FFileStream->SetDate(*dosDateTime)) FDateByName = dosDateTime;
}
