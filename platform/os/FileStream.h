// The operating system's file as a stream (unbuffered; the archive reader buffers it).
// Paths are the system's Windows paths; the backend maps them (FileSystem.h).
#pragma once

#include "platform/rtl/Classes.h"
#include "platform/rtl/Types.h"

#include <cstdint>

// Open modes, with the values the design uses.
constexpr uint16_t fmCreate = 0xFFFF;         // a new file, or an existing one emptied
// As fmCreate, for a file to be renamed while it is open (RenameTo): on Windows a file made
// where nothing was is opened with the right to rename it, so another program that opens it
// meanwhile must allow that (most programs that read a file do not: use it only for files
// nobody else reads while they are open).
constexpr uint16_t fmCreateMovable = 0xFFFE;
constexpr bool IsCreateMode(uint16_t mode) { return mode >= fmCreateMovable; }
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareExclusive = 0x0010; // no other process may open the file (Linux: an
                                              // advisory lock, which every opener with this
                                              // mode respects)
constexpr uint16_t fmShareDenyWrite = 0x0020; // other processes may read but not write
constexpr uint16_t fmShareDenyNone = 0x0040;

class TFileStream : public TStream {
public:
    // Raises EFOpenError 'Cannot open file "<path>". <reason>' or, for fmCreate (fmCreateMovable),
    // EFCreateError 'Cannot create file "<path>". <reason>'; nothing is left open then.
    TFileStream(const AnsiString& fileName, uint16_t mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, int origin) override;

    // Closes the file now; raises EWriteError when the system reports that data written
    // could not be stored. Closing twice does nothing.
    void Close();
    // Makes the data written so far durable (fsync, FlushFileBuffers), so that a file put in
    // place of another by a rename is never found empty after a crash; raises EWriteError.
    void FlushToDisk();
    // The platform's handle (a file descriptor on Linux, a HANDLE on Windows).
    intptr_t Handle() const { return FHandle; }
    // Sets the last-write time of the open file from a DOS date-time (local time), as
    // FileSetDate does by its name, without opening it again; nothing may be written after
    // it. True on success.
    bool SetDate(int32_t dosDateTime);
    // Last-write time of the open file, local time, full resolution.
    TDateTime LastWriteTime() const;
    // Gives the open file the name `target` (a full path on the same volume), never replacing
    // what is there, and keeps it open under that name: on Windows through this handle (a
    // file made with fmCreateMovable where nothing was), so that the system does not look the file
    // up by its name once more. False with the reason as the last error when the file keeps
    // its name (something is at `target`, another volume, a file not made with fmCreateMovable).
    bool RenameTo(const AnsiString& target);
    const AnsiString& FileName() const { return FFileName; }

private:
    // Where the next read or write goes, as this stream moved it (-1: not known). A seek that
    // asks where the file is, or to go where it is already, is answered from it without a
    // system call (under Wine each costs several).
    int64_t Known(int64_t offset, int origin) const;

    AnsiString FFileName;
    intptr_t FHandle;
    int64_t FPosition = 0;
};

inline int64_t TFileStream::Known(int64_t offset, int origin) const {
    if (FHandle < 0 || FPosition < 0) return -1;
    if (origin == soFromCurrent) return offset == 0 ? FPosition : -1;
    return origin == soFromBeginning && offset == FPosition ? FPosition : -1;
}
