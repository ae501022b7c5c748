// Files and folders on Linux, with Windows semantics where the system relies on them:
// read-only files cannot be deleted or written, a move never replaces its target.
#include "platform/os/FileSystem.h"

#include "platform/os/posix/Faults.h"
#include "platform/os/posix/PathMap.h"
#include "platform/os/posix/PosixFiles.h"
#include "platform/os/posix/UserDirs.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <linux/limits.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <atomic>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#include <algorithm>
#include <vector>

namespace PosixFiles {
namespace {
// There is one kept error for the whole process, a plain global and not one per thread. Each
// failure overwrites it, and a success leaves it as it was.
int gLastError = 0;
}

// An empty name, or one the path map cannot translate, fails as ENOENT. Every caller therefore
// treats such a name as a missing file.
bool Host(const AnsiString& path, std::string& host) {
    if (path.empty() || !PathMap::ToHost(path, host)) {
        SetError(ENOENT);
        return false;
    }
    return true;
}

void SetError(int error) { gLastError = error; }
int LastError() { return gLastError; }

namespace {
// The local date and time of a file time, seconds kept below 60 (a leap second reads as 59).
TDateParts LocalParts(const timespec& ts) {
    tm local{};
    // localtime_r converts to the local time zone, so the parts are local time.
    localtime_r(&ts.tv_sec, &local);
    TDateParts p;
    p.Year = local.tm_year + 1900;
    p.Month = local.tm_mon + 1;
    p.Day = local.tm_mday;
    p.Hour = local.tm_hour;
    p.Minute = local.tm_min;
    // tm_sec can be 60 during a leap second, and a DOS time or TDateTime cannot hold that.
    p.Second = local.tm_sec > 59 ? 59 : local.tm_sec;
    return p;
}
}  // namespace

TDateTime TimespecToDateTime(const timespec& ts) {
    TDateTime value = 0;
    TryEncodeDateTime(LocalParts(ts), value);
    // Nanoseconds are added as a fraction of a day: 500000000 ns adds 0.5/86400. If encoding
    // fails, the value stays 0 plus that fraction.
    return value + ts.tv_nsec / 1e9 / 86400.0;
}

int32_t TimespecToDos(const timespec& ts) { return PartsToDosDateTime(LocalParts(ts)); }

}  // namespace PosixFiles

using PosixFiles::Host;
using PosixFiles::SetError;

namespace {

// stat follows links, so a link reports what it points at. A failure keeps its errno.
bool StatHost(const std::string& host, struct stat& st) {
    if (::stat(host.c_str(), &st) != 0) {
        SetError(errno);
        return false;
    }
    return true;
}

// A non-zero injected reason becomes the kept error, and the caller fails as if the system had
// refused the operation.
bool Injected(TFaultOp op, const AnsiString& path) {
    if (const int error = Faults::FailsWith(op, path)) {
        SetError(error);
        return true;
    }
    return false;
}

// Only the owner's write bit counts. The group and other bits are not looked at.
bool IsReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }
bool IsExecutableFile(const struct stat& st) { return S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR) != 0; }

// The Windows attributes of what `st` describes at `path`: a folder or a file (archive),
// read-only without its owner's write permission, hidden when its name starts with a dot.
int AttributesOf(const AnsiString& path, const struct stat& st) {
    int attr = S_ISDIR(st.st_mode) ? faDirectory : faArchive;
    if (IsReadOnly(st)) attr |= faReadOnly;
    // Trailing backslashes are removed first, so "C:\a\.cache\" still yields ".cache" and is
    // marked hidden.
    const AnsiString name = ExtractFileName(ExcludeTrailingBackslash(path));
    if (!name.empty() && name[0] == '.') attr |= faHidden;
    return attr;
}

// A matching that follows Windows: "*.*" and "*" match every name, "?" one character.
bool NameMatches(const std::string& pattern, const std::string& name) {
    if (pattern == "*" || pattern == "*.*") return true;
    // With FNM_PERIOD, a leading dot must be matched by a literal dot, so "*.txt" does not match
    // ".a.txt". "*" and "*.*" return early and do match dotted names.
    return fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) == 0;
}

}  // namespace

bool FileExists(const AnsiString& path) {
    std::string host;
    struct stat st;
    // This follows links, so a dangling link, or any stat error, counts as no file.
    return Host(path, host) && StatHost(host, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const AnsiString& path) {
    std::string host;
    struct stat st;
    return Host(path, host) && StatHost(host, st) && S_ISDIR(st.st_mode);
}

bool PathExists(const AnsiString& path) {
    const TPathKind kind = PathKind(path);
    return kind != pkNothing && kind != pkUnknown;
}

TPathKind PathKind(const AnsiString& path) {
    std::string host;
    struct stat st;
    if (!Host(path, host)) return pkUnknown;
    // lstat examines the entry itself, so a dangling link is pkLink. Errors other than ENOENT give
    // pkUnknown, which PathExists counts as not existing.
    if (::lstat(host.c_str(), &st) != 0) {
        SetError(errno);
        return errno == ENOENT ? pkNothing : pkUnknown;
    }
    return S_ISLNK(st.st_mode) ? pkLink : S_ISDIR(st.st_mode) ? pkFolder : pkFile;
}

bool FileFactsOf(const AnsiString& path, TFileFacts& facts) {
    facts = TFileFacts{};
    std::string host;
    struct stat st;
    if (!Host(path, host)) return false;
    if (::lstat(host.c_str(), &st) != 0) {
        SetError(errno);
        return false;
    }
    // A link's facts are Link alone. Its attributes, size and time stay zero from the reset above.
    if (S_ISLNK(st.st_mode)) {
        facts.Link = true;
        return true;
    }
    facts.Attr = AttributesOf(path, st);
    if (!S_ISDIR(st.st_mode)) {
        facts.Size = st.st_size;
        facts.DosTime = PosixFiles::TimespecToDos(st.st_mtim);
    }
    // Only a regular file with the owner's execute bit counts as executable.
    facts.Executable = IsExecutableFile(st);
    return true;
}

int FileGetAttr(const AnsiString& path) {
    std::string host;
    struct stat st;
    if (!Host(path, host) || !StatHost(host, st)) return -1;
    return AttributesOf(path, st);
}

bool FileSetAttr(const AnsiString& path, int attributes) {
    std::string host;
    struct stat st;
    if (!Host(path, host) || Injected(TFaultOp::SetAttr, path) || !StatHost(host, st)) return false;
    mode_t mode = st.st_mode & 07777;
    // Setting read-only clears the write bits of owner, group and others. Clearing it restores
    // only the owner's: 0664 becomes 0444, and clearing then gives 0644.
    if (attributes & faReadOnly)
        mode &= ~(S_IWUSR | S_IWGRP | S_IWOTH);
    else if (IsReadOnly(st))
        mode |= S_IWUSR;
    // chmod runs only when the mode actually changes, so a file that is already as requested needs
    // no permission to change.
    if (mode != (st.st_mode & 07777) && ::chmod(host.c_str(), mode) != 0) {
        SetError(errno);
        return false;
    }
    return true;
}

bool CreateDir(const AnsiString& path) {
    std::string host;
    if (!Host(path, host) || Injected(TFaultOp::CreateDir, path)) return false;
    // The 0777 mode is reduced by the process umask.
    if (::mkdir(host.c_str(), 0777) != 0) {
        SetError(errno);
        return false;
    }
    return true;
}

bool ForceDirectories(const AnsiString& path) {
    const AnsiString dir = ExcludeTrailingBackslash(path);
    // An empty path, or one that is only a separator, cannot be made.
    if (dir.empty()) return false;
    if (DirectoryExists(dir)) return true;
    const AnsiString parent = ExtractFileDir(dir);
    // A drive root or the file system's root ends the recursion.
    if (!parent.empty() && parent != dir && !DirectoryExists(parent) && !ForceDirectories(parent)) return false;
    if (CreateDir(dir)) return true;
    // Made meanwhile by another: fine. Otherwise the caller learns why it could not be made
    // (a full disk), not why the look that follows found nothing.
    const int error = PosixFiles::LastError();
    if (DirectoryExists(dir)) return true;
    SetError(error);
    return false;
}

bool RemoveDir(const AnsiString& path) {
    std::string host;
    if (!Host(path, host) || Injected(TFaultOp::RemoveDir, path)) return false;
    if (::rmdir(host.c_str()) != 0) {
        SetError(errno);
        return false;
    }
    return true;
}

bool DeleteFile(const AnsiString& path) {
    std::string host;
    struct stat st;
    if (!Host(path, host) || Injected(TFaultOp::Delete, path)) return false;
    // lstat is used so that a link is deleted itself, never the file it points at. A read-only
    // link target does not block the deletion.
    if (::lstat(host.c_str(), &st) != 0) {
        SetError(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        SetError(EISDIR);
        return false;
    }
    // Windows refuses to delete a read-only file; the system clears the attribute first
    // where it means to replace one, and relies on the refusal elsewhere.
    if (!S_ISLNK(st.st_mode) && IsReadOnly(st)) {
        SetError(EACCES);
        return false;
    }
    if (::unlink(host.c_str()) != 0) {
        SetError(errno);
        return false;
    }
    return true;
}

// This checks that a file could be made at `path`, leaving no file of that name behind. An
// existing file or link there is removed in the process.
bool ProbeCreateFile(const AnsiString& path) {
    std::string host;
    if (!Host(path, host) || Injected(TFaultOp::Create, path)) return false;
    struct stat st;
    if (::lstat(host.c_str(), &st) == 0) {
        // Something of that name already: a folder or a read-only file cannot be replaced (as
        // on Windows); a file or a link is, by removing it.
        if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && IsReadOnly(st))) {
            SetError(S_ISDIR(st.st_mode) ? EISDIR : EACCES);
            return false;
        }
        if (::unlink(host.c_str()) != 0) {
            SetError(errno);
            return false;
        }
    }
    const size_t slash = host.rfind('/');
    // A file in the root, as in "/name", has "/" as its folder.
    const std::string folder = slash == 0 ? "/" : host.substr(0, slash);
    // O_TMPFILE makes an unnamed file in the folder that disappears on close. It tests permission
    // and room without a name ever appearing.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // File systems without unnamed files say so in one of these ways; any other reason is the
    // answer.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        SetError(errno);
        return false;
    }
    // The fallback creates only a new file (O_EXCL) and never follows a link (O_NOFOLLOW). The
    // file is unlinked before it is closed.
    fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        SetError(errno);
        return false;
    }
    ::unlink(host.c_str());
    ::close(fd);
    return true;
}

// How many deletions of DeleteFiles wait for the disk at once.
constexpr size_t kDeletionsAtOnce = 4;
// Fewer files than this per worker are deleted by the calling thread alone.
constexpr size_t kFilesPerDeleter = 16;

// For each path, the result says whether it is gone afterwards: true when deleted or already
// missing. It is false for folders, untranslatable names, injected faults and other errors. The
// workers do not set the kept error and do not check read-only.
std::vector<bool> DeleteFiles(const std::vector<AnsiString>& paths) {
    // The injected faults see each path in order, on the calling thread, before any goes.
    std::vector<std::string> hosts(paths.size());
    std::vector<size_t> todo;
    for (size_t i = 0; i < paths.size(); ++i)
        if (Host(paths[i], hosts[i]) && !Injected(TFaultOp::Delete, paths[i])) todo.push_back(i);
    // vector<char> is used rather than vector<bool> because threads write different elements at
    // once. vector<bool> packs neighbours into one word, which would turn those writes into a
    // race.
    std::vector<char> gone(paths.size(), 0);
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t k; (k = next++) < todo.size();) {
            const size_t i = todo[k];
            struct stat st;
            if (::lstat(hosts[i].c_str(), &st) != 0)
                gone[i] = errno == ENOENT;
            else if (!S_ISDIR(st.st_mode))
                gone[i] = ::unlink(hosts[i].c_str()) == 0 || errno == ENOENT;
        }
    };
    std::vector<std::thread> deleters;
    try {
        // Threads are added while each would have 16 files. With 40 files, t=1 (16<40) and t=2
        // (32<40) start a thread and t=3 (48) does not, so two threads join the caller. At most
        // three are started.
        for (size_t t = 1; t < kDeletionsAtOnce && t * kFilesPerDeleter < todo.size(); ++t) deleters.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads: the ones there and this one do the rest.
    }
    // The calling thread works too. join waits for the rest before the results are read.
    work();
    for (std::thread& t : deleters) t.join();
    return std::vector<bool>(gone.begin(), gone.end());
}

namespace {

bool CopyHost(const std::string& from, const std::string& to, bool failIfExists) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        SetError(errno);
        return false;
    }
    struct stat st;
    if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        SetError(S_ISDIR(st.st_mode) ? EISDIR : errno);
        ::close(in);
        return false;
    }
    struct stat target;
    // An existing read-only target is refused when it would be overwritten. With failIfExists,
    // O_EXCL reports EEXIST for any existing target instead.
    if (::stat(to.c_str(), &target) == 0 && !S_ISDIR(target.st_mode) && IsReadOnly(target) && !failIfExists) {
        SetError(EACCES);
        ::close(in);
        return false;
    }
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
    // A new target takes the source's permission bits, reduced by umask. An existing target is
    // truncated and keeps its own mode.
    const int out = ::open(to.c_str(), flags, st.st_mode & 0777);
    if (out < 0) {
        SetError(errno);
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            SetError(errno);
            ok = false;
            break;
        }
        if (n == 0) break;
        // The inner loop writes the rest after a partial write. A write that takes nothing counts
        // as a full disk.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, n - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                SetError(w < 0 ? errno : ENOSPC);
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    // close can report a write failure that was delayed until then, so it decides `ok` as well.
    if (::close(out) != 0 && ok) {
        SetError(errno);
        ok = false;
    }
    ::close(in);
    // A finished copy takes the source's access and modification times, and a failure to set them
    // is ignored. A failed copy removes the target, which by then had been created or truncated.
    if (ok) {
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, to.c_str(), times, 0);
    } else {
        ::unlink(to.c_str());
    }
    return ok;
}

// Renames within a file system, never over something that is there: 0, or the errno.
int RenameHost(const std::string& from, const std::string& to) {
    struct stat st;
    // Any entry at the target, even a dangling link, gives EEXIST without trying the rename.
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

bool CopyFile(const AnsiString& from, const AnsiString& to, bool failIfExists) {
    std::string hostFrom, hostTo;
    // The injected Copy fault sees the target's name, which is where a held file would refuse the
    // copy.
    if (!Host(from, hostFrom) || !Host(to, hostTo) || Injected(TFaultOp::Copy, to)) return false;
    return CopyHost(hostFrom, hostTo, failIfExists);
}

bool MoveFile(const AnsiString& from, const AnsiString& to) {
    std::string hostFrom, hostTo;
    // The injected Move fault sees the source's name.
    if (!Host(from, hostFrom) || !Host(to, hostTo) || Injected(TFaultOp::Move, from)) return false;
    const int error = RenameHost(hostFrom, hostTo);
    if (error == 0) return true;
    if (error != EXDEV) {
        SetError(error);
        return false;
    }
    // Across file systems a file is copied and the original removed, as Windows does.
    if (!CopyHost(hostFrom, hostTo, true)) return false;
    // If the original cannot be removed, the copy is removed again, so the file exists only at its
    // old name. The error kept is the one from the first unlink.
    if (::unlink(hostFrom.c_str()) != 0) {
        SetError(errno);
        ::unlink(hostTo.c_str());
        return false;
    }
    return true;
}

// Unlike MoveFile, there is no copy across file systems: EXDEV is reported as the error.
bool RenameFile(const AnsiString& from, const AnsiString& to) {
    std::string hostFrom, hostTo;
    if (!Host(from, hostFrom) || !Host(to, hostTo) || Injected(TFaultOp::Move, from)) return false;
    const int error = RenameHost(hostFrom, hostTo);
    if (error != 0) SetError(error);
    return error == 0;
}

bool ReplaceFile(const AnsiString& source, const AnsiString& target) {
    std::string hostFrom, hostTo;
    if (!Host(source, hostFrom) || !Host(target, hostTo) || Injected(TFaultOp::Move, source)) return false;
    // A plain rename replaces an existing target, unlike RenameFile and MoveFile. The Move fault
    // sees the source.
    if (::rename(hostFrom.c_str(), hostTo.c_str()) != 0) {
        SetError(errno);
        return false;
    }
    return true;
}

std::vector<TSearchRec> FindFiles(const AnsiString& pattern) {
    std::vector<TSearchRec> result;
    const AnsiString folder = ExtractFilePath(pattern);
    const AnsiString mask = ExtractFileName(pattern);
    std::string hostFolder;
    // ExtractFilePath keeps the trailing separator. A pattern without a folder searches the
    // current folder ".".
    if (!Host(folder.empty() ? AnsiString(".") : folder, hostFolder)) return result;
    std::string hostMask;
    if (!PathMap::ToHost(mask, hostMask)) return result;
    DIR* dir = ::opendir(hostFolder.c_str());
    if (!dir) {
        SetError(errno);
        return result;
    }
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || !NameMatches(hostMask, name)) continue;
        AnsiString winName;
        // Names that CP1251 cannot hold, or that contain a backslash, are left out silently, since
        // they cannot be given as names in the system's form.
        if (!TryUtf8ToCp1251(name, winName) || winName.find('\\') != AnsiString::npos) continue;
        struct stat st;
        const std::string full = hostFolder + (hostFolder.empty() || hostFolder.back() == '/' ? "" : "/") + name;
        // stat follows links, and entries it cannot examine, such as dangling links, are left out
        // silently.
        if (::stat(full.c_str(), &st) != 0) continue;
        TSearchRec rec;
        rec.Name = winName;
        rec.Attr = S_ISDIR(st.st_mode) ? faDirectory : faArchive;
        if (IsReadOnly(st)) rec.Attr |= faReadOnly;
        if (name[0] == '.') rec.Attr |= faHidden;
        rec.Size = S_ISDIR(st.st_mode) ? 0 : st.st_size;
        rec.Time = PosixFiles::TimespecToDos(st.st_mtim);
        rec.Executable = IsExecutableFile(st);
        result.push_back(rec);
    }
    ::closedir(dir);
    return result;
}

namespace {

// A host name for messages: CP1251 where it can be, "_" for every other character (and for
// every byte that is not UTF-8).
AnsiString ShownName(const std::string& name) {
    AnsiString shown;
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    const auto* end = p + name.size();
    while (p < end) {
        // The lead byte gives the length of a UTF-8 sequence: 0xxxxxxx is 1, 110xxxxx is 2,
        // 1110xxxx is 3 and 11110xxx is 4. A continuation or invalid byte gives 0.
        const int length = *p < 0x80 ? 1 : (*p >> 5) == 0x6 ? 2 : (*p >> 4) == 0xE ? 3 : (*p >> 3) == 0x1E ? 4 : 0;
        AnsiString one;
        if (length > 0 && end - p >= length &&
            TryUtf8ToCp1251(std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(length)), one)) {
            shown += one;
            p += length;
        } else {
            shown += '_';
            // A complete sequence that CP1251 lacks becomes one '_' for all its bytes. An invalid
            // or cut-off byte becomes '_' and only that byte is skipped, so "\xC3" at the end
            // gives one '_'.
            p += length > 0 && end - p >= length ? length : 1;
        }
    }
    return shown;
}

}  // namespace

// Unlike FindFiles, entries that cannot be used are reported with a reason rather than dropped. A
// read error makes the whole listing fail.
bool ListFolder(const AnsiString& folder, std::vector<TSearchRec>& entries, std::vector<TUnusableEntry>& unusable) {
    entries.clear();
    unusable.clear();
    std::string hostFolder;
    if (!Host(folder, hostFolder) || Injected(TFaultOp::Open, folder)) return false;
    DIR* dir = ::opendir(hostFolder.c_str());
    if (!dir) {
        SetError(errno);
        return false;
    }
    for (;;) {
        // readdir returns null both at the end and on error, and only errno tells them apart. It
        // is reset each turn because the stat below may set it.
        errno = 0;
        dirent* e = ::readdir(dir);
        if (!e) break;
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        TSearchRec rec;
        if (!TryUtf8ToCp1251(name, rec.Name) || rec.Name.find('\\') != AnsiString::npos) {
            unusable.push_back({ShownName(name), urNameNotRepresentable});
            continue;
        }
        struct stat st;
        if (::stat((hostFolder + "/" + name).c_str(), &st) != 0) {
            unusable.push_back({rec.Name, urCannotExamine});
            continue;
        }
        // Because stat followed links, a link to a file or folder is listed as that. Devices,
        // pipes and sockets are reported as unusable.
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) {
            unusable.push_back({rec.Name, urNotFileOrFolder});
            continue;
        }
        rec.Attr = S_ISDIR(st.st_mode) ? faDirectory : faArchive;
        if (IsReadOnly(st)) rec.Attr |= faReadOnly;
        if (name[0] == '.') rec.Attr |= faHidden;
        rec.Size = S_ISDIR(st.st_mode) ? 0 : st.st_size;
        rec.Time = PosixFiles::TimespecToDos(st.st_mtim);
        rec.Executable = IsExecutableFile(st);
        entries.push_back(rec);
    }
    // errno is saved before closedir can change it.
    const int error = errno;
    ::closedir(dir);
    if (error != 0) {
        SetError(error);
        return false;
    }
    return true;
}

int32_t FileAge(const AnsiString& path) {
    std::string host;
    struct stat st;
    if (!Host(path, host) || !StatHost(host, st) || S_ISDIR(st.st_mode)) return -1;
    return PosixFiles::TimespecToDos(st.st_mtim);
}

bool PosixFiles::DosToFileTimes(int32_t dosDateTime, timespec times[2]) {
    const TDateParts p = DosDateTimeToParts(dosDateTime);
    tm local{};
    local.tm_year = p.Year - 1900;
    local.tm_mon = p.Month - 1;
    local.tm_mday = p.Day;
    local.tm_hour = p.Hour;
    local.tm_min = p.Minute;
    local.tm_sec = p.Second;
    // tm_isdst = -1 lets mktime decide whether daylight saving time applies on that date.
    local.tm_isdst = -1;
    const time_t t = ::mktime(&local);
    // -1 is also a valid result, one second before the epoch, so it counts as a failure only when
    // the parts themselves are invalid.
    if (t == static_cast<time_t>(-1) && !IsValidDateParts(p)) {
        SetError(EINVAL);
        return false;
    }
    // The access time is marked UTIME_OMIT and left unchanged. Only the modification time is set,
    // with whole seconds.
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = t;
    times[1].tv_nsec = 0;
    return true;
}

bool FileSetDate(const AnsiString& path, int32_t dosDateTime) {
    std::string host;
    timespec times[2];
    if (!Host(path, host) || Injected(TFaultOp::SetDate, path) || !PosixFiles::DosToFileTimes(dosDateTime, times))
        return false;
    if (::utimensat(AT_FDCWD, host.c_str(), times, 0) != 0) {
        SetError(errno);
        return false;
    }
    return true;
}

TDateTime FileLastWriteTime(const AnsiString& path) {
    std::string host;
    struct stat st;
    if (!Host(path, host) || !StatHost(host, st)) return 0;
    return PosixFiles::TimespecToDateTime(st.st_mtim);
}

int64_t FileSizeOf(const AnsiString& path) {
    std::string host;
    struct stat st;
    if (!Host(path, host) || !StatHost(host, st) || S_ISDIR(st.st_mode)) return -1;
    return st.st_size;
}

AnsiString GetCurrentDir() {
    char buffer[PATH_MAX];
    AnsiString path;
    // getcwd fails for a path longer than the buffer. An untranslatable folder also gives an empty
    // path.
    if (!::getcwd(buffer, sizeof buffer) || !PathMap::FromHost(buffer, path)) return AnsiString();
    return path;
}

bool SetCurrentDir(const AnsiString& path) {
    std::string host;
    if (!Host(path, host)) return false;
    if (::chdir(host.c_str()) != 0) {
        SetError(errno);
        return false;
    }
    return true;
}

AnsiString GetModuleFileName() {
    char buffer[PATH_MAX];
    // readlink does not add a terminating null, so one byte is left free for it.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return AnsiString();
    buffer[n] = '\0';
    AnsiString path;
    PathMap::FromHost(buffer, path);
    return path;
}

// The running program's ELF headers are read to find where the last byte they describe ends
// (imageEnd), and the file's size is returned as contentEnd. Anything between the two lies outside
// every header and section.
bool ProgramImageBounds(int64_t& imageEnd, int64_t& contentEnd) {
    const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    auto readAt = [fd](uint64_t offset, void* buffer, size_t count) {
        return ::pread(fd, buffer, count, static_cast<off_t>(offset)) == static_cast<ssize_t>(count);
    };
    // These helpers read 2, 4 and 8 bytes in little-endian order.
    auto u16 = [](const unsigned char* p) { return static_cast<uint64_t>(p[0] | p[1] << 8); };
    auto u32 = [](const unsigned char* p) {
        return static_cast<uint64_t>(p[0]) | static_cast<uint64_t>(p[1]) << 8 | static_cast<uint64_t>(p[2]) << 16 |
               static_cast<uint64_t>(p[3]) << 24;
    };
    auto u64 = [u32](const unsigned char* p) { return u32(p) | u32(p + 4) << 32; };
    struct stat st {};
    unsigned char h[64] = {};
    bool ok = ::fstat(fd, &st) == 0 && readAt(0, h, sizeof h) && std::memcmp(h, "\x7F" "ELF", 4) == 0;
    // Byte 4 of the header is the ELF class, where 2 means 64-bit. The header itself is 64 bytes
    // long in that layout and 52 in the 32-bit one.
    const bool wide = h[4] == 2;
    uint64_t end = wide ? 64 : 52;
    // The end of the program and section headers and of every section with bytes in the file.
    auto table = [&](uint64_t offset, uint64_t size, uint64_t count, bool sections) {
        std::vector<unsigned char> t(size * count);
        if (count == 0) return true;
        // An entry size smaller than the fields read here, or a table that cannot be read whole,
        // fails.
        if (size < (wide ? 0x28u : 0x14u) || !readAt(offset, t.data(), t.size())) return false;
        end = std::max(end, offset + t.size());
        for (uint64_t i = 0; i < count; ++i) {
            const unsigned char* e = t.data() + i * size;
            uint64_t at = 0, bytes = 0;
            if (sections) {
                if (u32(e + 4) == 8) continue;  // SHT_NOBITS: no bytes in the file
                at = wide ? u64(e + 0x18) : u32(e + 0x10);
                bytes = wide ? u64(e + 0x20) : u32(e + 0x14);
            } else {
                at = wide ? u64(e + 8) : u32(e + 4);
                bytes = wide ? u64(e + 0x20) : u32(e + 0x10);
            }
            end = std::max(end, at + bytes);
        }
        return true;
    };
    // The first call reads the program header table (offset, entry size, count) and the second the
    // section header table. Their header offsets differ between the 64- and 32-bit layouts.
    ok = ok && table(wide ? u64(h + 0x20) : u32(h + 0x1C), u16(h + (wide ? 0x36 : 0x2A)), u16(h + (wide ? 0x38 : 0x2C)), false) &&
         table(wide ? u64(h + 0x28) : u32(h + 0x20), u16(h + (wide ? 0x3A : 0x2E)), u16(h + (wide ? 0x3C : 0x30)), true);
    ::close(fd);
    // An end beyond the file's size means the headers do not fit the file, so nothing is returned.
    if (!ok || end > static_cast<uint64_t>(st.st_size)) return false;
    imageEnd = static_cast<int64_t>(end);
    contentEnd = st.st_size;
    return true;
}

AnsiString ShownModuleFileName() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return AnsiString();
    AnsiString shown = ShownName(std::string(buffer, static_cast<size_t>(n)));
    for (char& c : shown)
        if (c == '/') c = '\\';
    return shown;
}

AnsiString LastErrorMessage() {
    const int error = PosixFiles::LastError();
    if (error == 0) return AnsiString();
    AnsiString message;
    // strerror's text is converted from UTF-8. If it cannot be held in CP1251, the number is shown
    // instead, as in "Error 28".
    if (!TryUtf8ToCp1251(std::strerror(error), message)) message = Format("Error %d", error);
    return message;
}

TFileErrorKind LastErrorKind() {
    switch (PosixFiles::LastError()) {
        // An exceeded disk quota (EDQUOT) is treated as a full disk.
        case ENOSPC:
        case EDQUOT: return ekDiskFull;
        case EXDEV: return ekCrossVolume;
        default: return ekOther;
    }
}

namespace {

// The system's name of an entry below a folder, for the injected faults; a host name that
// CP1251 cannot hold gets a stand-in (no test names such a file).
AnsiString ChildName(const AnsiString& folder, const char* name) {
    AnsiString winName;
    AnsiString child = folder;
    child += '\\';
    // A name CP1251 cannot hold becomes "?", so faults see folder + "\?" for it.
    child += TryUtf8ToCp1251(name, winName) ? winName : AnsiString("?");
    return child;
}

// Removes everything in the open folder `dirfd` (the system's name `folder`), through
// descriptors: an entry is examined without following it, a folder is opened only as a
// folder that is not a link, and a link is unlinked. So nothing outside is reached, even if
// an entry is replaced by a link while this runs.
void ClearFolder(int dirfd, const AnsiString& folder) {
    // closedir also closes the descriptor given to fdopendir, and dirfd must stay open for the *at
    // calls below, hence the duplicate.
    const int listing = ::dup(dirfd);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    // All names are read first and removed afterwards, so the listing is never read while its
    // entries are being removed.
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        const AnsiString child = ChildName(folder, name.c_str());
        struct stat st;
        if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            // With O_NOFOLLOW, a folder replaced by a link after fstatat fails to open and is
            // skipped rather than followed.
            const int sub = ::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) continue;
            ClearFolder(sub, child);
            ::close(sub);
            // A failure is kept but the clearing goes on. Whatever is left shows up when the
            // folder above fails to be removed.
            if (!Injected(TFaultOp::RemoveDir, child) && ::unlinkat(dirfd, name.c_str(), AT_REMOVEDIR) != 0)
                SetError(errno);
        } else if (!Injected(TFaultOp::Delete, child) && ::unlinkat(dirfd, name.c_str(), 0) != 0) {
            SetError(errno);
        }
    }
}

}  // namespace

bool RemoveTree(const AnsiString& folder) {
    std::string host;
    if (!Host(folder, host)) return false;
    struct stat st;
    // A path that is already missing counts as removed. Other lstat errors give false.
    if (::lstat(host.c_str(), &st) != 0) return errno == ENOENT;
    if (S_ISLNK(st.st_mode)) {
        if (Injected(TFaultOp::Delete, folder)) return false;
        return ::unlink(host.c_str()) == 0 || errno == ENOENT;
    }
    // Something that is neither a link nor a folder is not removed, and no error is set.
    if (!S_ISDIR(st.st_mode)) return false;
    const int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    ClearFolder(fd, folder);
    ::close(fd);
    if (Injected(TFaultOp::RemoveDir, folder)) return false;
    // The result is whether the top folder is gone. rmdir fails if anything inside it remained.
    return ::rmdir(host.c_str()) == 0 || errno == ENOENT;
}

int GetDriveType(const AnsiString& root) {
    // Only a drive letter that the path map knows a folder for counts as a fixed drive.
    if (root.size() >= 2 && root[1] == ':' && !PathMap::DriveFolder(root[0]).empty()) return DRIVE_FIXED_TYPE;
    return DRIVE_NO_ROOT;
}

AnsiString GetVolumeLabel(const AnsiString&) { return AnsiString(); }

AnsiString GetSystemDir() {
    // ~/.local/lib: where the uninstaller and the package's shared files live for one user
    // (README, "Linux counterparts"); empty without a home folder.
    std::string host;
    AnsiString path;
    if (!UserDirs::SystemFolder(host) || !PathMap::FromHost(host, path)) return AnsiString();
    return path;
}

bool DiskFreeSpace(const AnsiString& path, int64_t& freeBytes) {
    std::string host;
    if (!Host(path, host)) return false;
    for (;;) {
        struct statvfs fs;
        if (::statvfs(host.c_str(), &fs) == 0) {
            // f_bavail is the number of blocks available to unprivileged users. Multiplied by the
            // fragment size, it gives bytes.
            freeBytes = static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
            return true;
        }
        // For a path that does not exist yet, its nearest existing folder is asked:
        // "/home/u/new/dir" uses "/home/u" when neither of the deeper folders exists.
        if (errno != ENOENT && errno != ENOTDIR) return false;
        const size_t slash = host.find_last_of('/');
        if (slash == std::string::npos || host == "/") return false;
        host = slash == 0 ? std::string("/") : host.substr(0, slash);
    }
}

bool IsLink(const AnsiString& path) {
    std::string host;
    struct stat st;
    return Host(path, host) && ::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool FileIsExecutable(const AnsiString& path) {
    std::string host;
    struct stat st;
    return Host(path, host) && StatHost(host, st) && IsExecutableFile(st);
}

bool FileMakeExecutable(const AnsiString& path) {
    std::string host;
    struct stat st;
    if (!Host(path, host) || Injected(TFaultOp::SetAttr, path) || !StatHost(host, st)) return false;
    if (!S_ISREG(st.st_mode)) {
        SetError(EISDIR);
        return false;
    }
    // Execute where read is allowed, as chmod +x gives it under the usual masks.
    const mode_t mode = (st.st_mode & 07777) | ((st.st_mode & (S_IRUSR | S_IRGRP | S_IROTH)) >> 2);
    if (mode != (st.st_mode & 07777) && ::chmod(host.c_str(), mode) != 0) {
        SetError(errno);
        return false;
    }
    return true;
}

AnsiString SystemPath(const AnsiString& path) {
    if (path.empty()) return path;
    AnsiString text = path;
    for (char& c : text)
        if (c == '/') c = '\\';
    const bool drive = text.size() >= 2 && text[1] == ':' && UpCaseAscii(text[0]) >= 'A' && UpCaseAscii(text[0]) <= 'Z';
    // A path without a drive letter or leading backslash is made relative to the current folder.
    // If that folder is unknown, it stays relative.
    if (!drive && text[0] != '\\') {
        const AnsiString current = GetCurrentDir();
        if (!current.empty()) text = current + "\\" + text;
    }
    const size_t start = text.size() >= 2 && text[1] == ':' ? 2 : 0;
    AnsiString result = text.substr(0, start);
    for (size_t i = start; i < text.size();) {
        size_t end = text.find('\\', i);
        if (end == AnsiString::npos) end = text.size();
        const AnsiString part = text.substr(i, end - i);
        // Empty parts and "." are dropped, while ".." is kept: "C:/a//./b" becomes "C:\a\b".
        if (!part.empty() && part != ".") result += "\\" + part;
        i = end + 1;
    }
    // A drive's root, or the file system's, keeps its one separator.
    if (result.size() == start) result += '\\';
    return result;
}

// Names compare byte for byte, so case matters, as on Linux.
bool SameFileName(const AnsiString& a, const AnsiString& b) { return a == b; }
