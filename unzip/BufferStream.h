// Buffered streams of the archive reader: every archive is read and every extracted file
// written through an 8,192-byte buffer, so the reader's many small reads (records of 4, 30
// and 46 bytes, the byte-by-byte signature scan) cost one file read per 8 KiB.
#pragma once

#include "platform/os/FileStream.h"
#include "platform/rtl/Classes.h"

#include <memory>
#include <optional>

class TS_BufferStream : public TStream {
public:
    static constexpr int32_t BufferSize = 8192;
    enum TBufferState : uint8_t { Idle = 0, Reading = 1, Writing = 2 };

    explicit TS_BufferStream(TStream* inner);
    ~TS_BufferStream() override;  // flushes pending output (a failure is lost: use Flush first)
    TS_BufferStream(const TS_BufferStream&) = delete;
    TS_BufferStream& operator=(const TS_BufferStream&) = delete;

    int32_t Read(void* buffer, int32_t count) override;
    // Bytes of a buffer whose flush failed count as taken although they are lost; callers
    // that must know use Flush.
    int32_t Write(const void* buffer, int32_t count) override;
    // Origins 0, 1 and 2 (from the end: E - |offset|, E the larger of the logical position
    // and the inner size). A seek to the current position keeps the read-ahead.
    int64_t Seek(int64_t offset, int origin) override;

    // Reads up to BufferSize bytes from the inner stream; true when any came.
    bool Fill();
    // Writes the pending bytes; true when the inner stream took them all.
    bool Flush();

    TBufferState State() const { return FState; }
    // True once any flush has lost bytes; the write that lost them may have reported them
    // as taken.
    bool FlushFailed() const { return FFlushFailed; }

protected:
    TStream* FInner;

private:
    std::unique_ptr<char[]> FBuffer;
    int32_t FCursor = -1;  // -1: absent
    int32_t FLimit = BufferSize;
    TBufferState FState = Idle;
    bool FFlushFailed = false;
};

// A part of another stream seen as a whole one, for reading: position 0 is `start`, the end
// is start + size. An archive carried inside another file (a setup program that carries its
// volumes) is read through one, so that the archive's own offsets, which count from its own
// start, hold; no read or seek reaches outside the part.
class TStreamWindow : public TStream {
public:
    TStreamWindow(TStream& inner, int64_t start, int64_t size) : FInner(inner), FStart(start), FSize(size) {}
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;  // raises EWriteError
    // A position before the start gives -1, as the file's seek does; one beyond the end is
    // kept (reads there give nothing).
    int64_t Seek(int64_t offset, int origin) override;

private:
    TStream& FInner;
    int64_t FStart, FSize, FPosition = 0;
};

// A buffered stream over a file that it opens and owns.
class TLFNFileStream : public TS_BufferStream {
public:
    // Mode as for TFileStream: fmCreate (or fmCreateMovable) for output files, fmOpenRead |
    // fmShareDenyWrite for an archive opened by name, fmOpenRead for the other volumes of a
    // set. The file stream's error propagates and nothing is left open. With windowSize 0 or
    // more only that part of the file from windowStart on is read (TStreamWindow).
    TLFNFileStream(const AnsiString& fileName, uint16_t mode, int64_t windowStart = 0, int64_t windowSize = -1);
    ~TLFNFileStream() override;

    intptr_t Handle() const { return FFileStream->Handle(); }
    TDateTime LastWriteTime() const { return FFileStream->LastWriteTime(); }
    const AnsiString& FileName() const { return FFileStream->FileName(); }
    // Writes what is pending and closes the file; raises EWriteError naming the file when
    // the medium did not take every byte, now or at an earlier flush. The stream is closed
    // afterwards either way.
    // With `dosDateTime`, the file's last-write time (a DOS date-time, local time) is set on
    // the open file once all is written: no second open by name. Where the open file does not
    // take it, it is set by name after the close; a failure to set it is not reported.
    void Close(std::optional<int32_t> dosDateTime = std::nullopt);
    // What Close does before it closes, the file left open: the pending bytes written (raising
    // as Close does), the last-write time set on the open file. Close then only closes (and
    // sets the time by name where the open file did not take it). Nothing is written after it.
    void Finish(std::optional<int32_t> dosDateTime);
    // The open file renamed, never replacing (TFileStream::RenameTo); FileName follows.
    bool RenameTo(const AnsiString& target) { return FFileStream->RenameTo(target); }

private:
    // The pending bytes written, and none lost at an earlier flush.
    bool AllWritten();
    // EWriteError naming the file, with the system's reason.
    [[noreturn]] void RaiseNotWritten() const;

    std::unique_ptr<TFileStream> FFileStream;
    std::unique_ptr<TStreamWindow> FWindow;
    std::optional<int32_t> FDateByName;  // a time that Finish could not set on the open file
};
