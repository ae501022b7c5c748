// The folder's lock on Linux: flock on /tmp/<name>.lock. The holder removes the file before it
// lets go, so nothing stays behind; a taker that locked a file which was removed meanwhile
// (it had opened it just before) finds another file under the name, or none, and tries again,
// so that two runs never hold two files of one name. A run that is killed leaves its file,
// which the next run of that folder takes and removes.
#include "platform/os/RunLock.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MaxTries = 20;

}  // namespace

TFolderRunLock::~TFolderRunLock() { Release(); }

bool TFolderRunLock::Acquire(const AnsiString& folder) {
    Release();
    const std::string path = "/tmp/" + NameFor(folder) + ".lock";
    for (int attempt = 0; attempt < MaxTries; ++attempt) {
        // Never through a link another user put there; readable and writable by every user,
        // so that another user's run can take the same lock.
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            struct stat st;
            if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid()) ::fchmod(fd, 0666);
        } else if (errno == EACCES) {
            fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd < 0) return true;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            return error != EWOULDBLOCK;
        }
        struct stat held, named;
        if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            FHandle = fd;
            FLockFile = path;
            return true;
        }
        ::close(fd);
    }
    return true;
}

void TFolderRunLock::Release() {
    if (!Held()) return;
    // Removed while still locked: whoever opens the name afterwards gets a new file.
    ::unlink(FLockFile.c_str());
    ::close(static_cast<int>(FHandle));
    FHandle = NoHandle;
}
