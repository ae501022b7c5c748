// The folder's lock on Linux: flock on /tmp/<name>.lock, a file that stays (it is empty and
// its name is fixed; removing it would let a third run lock a new file while the second holds
// the old one).
#include "platform/os/RunLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

TFolderRunLock::~TFolderRunLock() { Release(); }

bool TFolderRunLock::Acquire(const AnsiString& folder) {
    Release();
    const std::string path = "/tmp/" + NameFor(folder) + ".lock";
    // Never through a link another user put there; readable and writable by every user, so
    // that another user's run can take the same lock.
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
        if (error == EWOULDBLOCK) return false;
        return true;
    }
    FHandle = fd;
    return true;
}

void TFolderRunLock::Release() {
    if (!Held()) return;
    ::close(static_cast<int>(FHandle));
    FHandle = NoHandle;
}
