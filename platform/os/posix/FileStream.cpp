// The file stream on Linux: a file descriptor, with Windows rules for read-only files.
#include "platform/os/FileStream.h"

#include "platform/os/FileSystem.h"
#include "platform/os/posix/Faults.h"
#include "platform/os/posix/PosixFiles.h"
#include "platform/rtl/SysUtils.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The errno is kept so that LastErrorMessage can describe it inside the text. The create or open
// exception is then thrown, so no caller returns from here.
[[noreturn]] void OpenFailed(const AnsiString& fileName, uint16_t mode, int error) {
    PosixFiles::SetError(error);
    const AnsiString text = (IsCreateMode(mode) ? "Cannot create file \"" : "Cannot open file \"") + fileName +
                            "\". " + LastErrorMessage();
    if (IsCreateMode(mode)) throw EFCreateError(text);
    throw EFOpenError(text);
}

}  // namespace

TFileStream::TFileStream(const AnsiString& fileName, uint16_t mode) : FFileName(fileName), FHandle(-1) {
    std::string host;
    // A name the path map cannot translate is reported as a missing file (ENOENT).
    if (!PosixFiles::Host(fileName, host)) OpenFailed(fileName, mode, ENOENT);
    const bool create = IsCreateMode(mode);
    if (const int injected = Faults::FailsWith(create ? TFaultOp::Create : TFaultOp::Open, fileName))
        OpenFailed(fileName, mode, injected);
    int flags = O_CLOEXEC;
    // Create mode always opens for reading and writing. Otherwise the two low bits of `mode`
    // choose read, write or both.
    const int access = create ? fmOpenReadWrite : (mode & 3);
    flags |= access == fmOpenWrite ? O_WRONLY : access == fmOpenReadWrite ? O_RDWR : O_RDONLY;
    if (create) {
        // A link where the file is to be made is replaced, never written through: what it
        // points at (a file elsewhere, a folder, nothing yet) stays as it is. O_NOFOLLOW
        // refuses a link that appears in between rather than follow it.
        struct stat own;
        // lstat finds a link without following it, and unlink removes only the link. If the unlink
        // fails, opening ends with that errno.
        if (::lstat(host.c_str(), &own) == 0 && S_ISLNK(own.st_mode) && ::unlink(host.c_str()) != 0)
            OpenFailed(fileName, mode, errno);
        flags |= O_CREAT | O_TRUNC | O_NOFOLLOW;
    }
    if (access != fmOpenRead) {
        // Windows refuses to write to a read-only file, also for an administrator.
        struct stat st;
        // Only the owner's write bit decides read-only here, as in the attribute code. A file that
        // does not exist yet passes because stat fails. A folder is let through so that the fstat
        // below reports it as EISDIR.
        if (::stat(host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
            OpenFailed(fileName, mode, EACCES);
    }
    // The 0666 mode of a new file is reduced by the process umask.
    const int fd = ::open(host.c_str(), flags, 0666);
    if (fd < 0) OpenFailed(fileName, mode, errno);
    struct stat st;
    // Linux opens a folder read-only without complaint, so fstat is what rejects it. The
    // descriptor is closed before the throw.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        OpenFailed(fileName, mode, EISDIR);
    }
    // Released with the descriptor, also when the process is killed.
    if (!create && (mode & 0xF0) == fmShareExclusive && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // The lock is taken without waiting. When another descriptor already holds it, EWOULDBLOCK
        // is reported as EBUSY. errno is read into `error` before close can change it.
        const int error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        OpenFailed(fileName, mode, error);
    }
    // FHandle is set only after every check has passed. A constructor that throws does not run the
    // destructor, so each failure above closes its own descriptor.
    FHandle = fd;
}

TFileStream::~TFileStream() {
    if (FHandle >= 0) ::close(static_cast<int>(FHandle));
}

void TFileStream::Close() {
    if (FHandle < 0) return;
    const int fd = static_cast<int>(FHandle);
    // The handle is cleared before close. A failing close throws, and the destructor must not
    // close a descriptor number that is already released.
    FHandle = -1;
    if (::close(fd) != 0) {
        PosixFiles::SetError(errno);
        throw EWriteError("Cannot close file \"" + FFileName + "\". " + LastErrorMessage());
    }
}

void TFileStream::FlushToDisk() {
    if (FHandle < 0) return;
    // An injected write fault is reported as a full disk (ENOSPC). With flushes turned off, only
    // an injected fault can make this throw.
    const bool injected = Faults::Fails(TFaultOp::Write, FFileName);
    if (injected || (Faults::Flushes() && ::fsync(static_cast<int>(FHandle)) != 0)) {
        PosixFiles::SetError(injected ? ENOSPC : errno);
        throw EWriteError("Cannot write file \"" + FFileName + "\". " + LastErrorMessage());
    }
}

int32_t TFileStream::Read(void* buffer, int32_t count) {
    if (count <= 0 || FHandle < 0) return 0;
    int32_t done = 0;
    // The loop repeats until `count` bytes are read, so a short read from the system does not end
    // it early. End of file, or an error (which is kept), returns what was read so far.
    while (done < count) {
        const ssize_t n = ::read(static_cast<int>(FHandle), static_cast<char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0) PosixFiles::SetError(errno);
            break;
        }
        done += static_cast<int32_t>(n);
    }
    // A negative FPosition means the position is unknown after a failed seek. It stays unknown
    // until the next successful seek.
    if (FPosition >= 0) FPosition += done;
    return done;
}

int32_t TFileStream::Write(const void* buffer, int32_t count) {
    if (count <= 0 || FHandle < 0) return 0;
    // An injected fault writes no byte at all, like a disk without room, and returns 0.
    if (Faults::Fails(TFaultOp::Write, FFileName)) {
        PosixFiles::SetError(ENOSPC);
        return 0;
    }
    int32_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(static_cast<int>(FHandle), static_cast<const char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes zero bytes is treated as a full disk.
            PosixFiles::SetError(n < 0 ? errno : ENOSPC);
            break;
        }
        done += static_cast<int32_t>(n);
    }
    if (FPosition >= 0) FPosition += done;
    return done;
}

int64_t TFileStream::Seek(int64_t offset, int origin) {
    const int whence = origin == soFromBeginning ? SEEK_SET : origin == soFromCurrent ? SEEK_CUR : SEEK_END;
    if (origin < 0 || origin > 2) throw EStreamError(Format("Invalid seek origin (%d)", origin));
    // A non-negative answer from Known is returned without calling lseek. FPosition is then left
    // as it is.
    if (const int64_t known = Known(offset, origin); known >= 0) return known;
    const off_t result = ::lseek(static_cast<int>(FHandle), static_cast<off_t>(offset), whence);
    if (result < 0) {
        PosixFiles::SetError(errno);
        // After a failed seek the position is marked unknown, so Read and Write stop adding to it.
        FPosition = -1;
        return -1;
    }
    FPosition = result;
    return result;
}

bool TFileStream::RenameTo(const AnsiString& target) {
    // An open descriptor stays with its file whatever the name: the rename by name is the
    // same thing here.
    if (FHandle < 0) {
        PosixFiles::SetError(EBADF);
        return false;
    }
    // RenameFile refuses an existing target and applies injected Move faults. The stream keeps its
    // old name unless the rename succeeds.
    if (!RenameFile(FFileName, target)) return false;
    FFileName = target;
    return true;
}

bool TFileStream::SetDate(int32_t dosDateTime) {
    if (const int injected = Faults::FailsWith(TFaultOp::SetDate, FFileName)) {
        PosixFiles::SetError(injected);
        return false;
    }
    timespec times[2];
    // DosToFileTimes marks the access time UTIME_OMIT, so only the modification time is changed.
    if (FHandle < 0 || !PosixFiles::DosToFileTimes(dosDateTime, times)) return false;
    if (::futimens(static_cast<int>(FHandle), times) != 0) {
        PosixFiles::SetError(errno);
        return false;
    }
    return true;
}

TDateTime TFileStream::LastWriteTime() const {
    struct stat st;
    // A closed stream, or a failed fstat, yields 0.
    if (FHandle < 0 || ::fstat(static_cast<int>(FHandle), &st) != 0) return 0;
    return PosixFiles::TimespecToDateTime(st.st_mtim);
}
