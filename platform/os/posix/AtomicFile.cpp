// Whole-file replacement through a flushed temporary file and rename(2).
#include "platform/os/posix/AtomicFile.h"

#include "platform/os/posix/Faults.h"
#include "platform/os/posix/PosixFiles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {
namespace {

bool Fail(int error) {
    PosixFiles::SetError(error);
    return false;
}

// The folder entry itself must reach the disk too, or a crash right after the rename can
// bring the old name back on some file systems.
void FlushFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    if (Faults::Flushes()) ::fsync(fd);
    ::close(fd);
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Fail(n < 0 ? errno : ENOSPC);
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

std::string ScratchName(const std::string& name) { return "." + name + ".vornsetup-new"; }

bool Write(const std::string& hostPath, std::string_view bytes, mode_t mode, const AnsiString& systemPath) {
    std::string target = hostPath;
    struct stat st;
    if (::lstat(hostPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (!::realpath(hostPath.c_str(), resolved)) return Fail(errno);
        target = resolved;
    }
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (const int injected = Faults::FailsWith(TFaultOp::Create, systemPath)) return Fail(injected);
    // One name, so that what a killed writer left is replaced by the next write, and a caller
    // can know it; whatever is at that name is removed, never written through.
    const std::string temporary = folder + "/" + ScratchName(name);
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) return Fail(errno);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return Fail(errno);
    bool ok = ::fchmod(fd, mode) == 0 || Fail(errno);
    if (ok && Faults::Fails(TFaultOp::Write, systemPath)) ok = Fail(ENOSPC);
    ok = ok && WriteAll(fd, bytes);
    ok = ok && (!Faults::Flushes() || ::fsync(fd) == 0 || Fail(errno));
    if (::close(fd) != 0 && ok) ok = Fail(errno);
    if (ok) {
        if (const int injected = Faults::FailsWith(TFaultOp::Move, systemPath)) ok = Fail(injected);
    }
    ok = ok && (::rename(temporary.c_str(), target.c_str()) == 0 || Fail(errno));
    if (!ok) {
        const int error = PosixFiles::LastError();
        ::unlink(temporary.c_str());
        PosixFiles::SetError(error);
        return false;
    }
    FlushFolder(folder);
    return true;
}

}  // namespace AtomicFile
