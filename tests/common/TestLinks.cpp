// Links made the way each host (and Wine) allows, through its own calls.
#include "tests/common/TestLinks.h"

#include "platform/os/FileSystem.h"
#include "tests/common/HostTools.h"

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <string>
#else
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace {

#ifdef _WIN32
// Converts CP1251 bytes to UTF-16 in two calls, one to measure and one to fill; the length is
// explicit, so no terminator is counted, and an empty path gives an empty string.
std::wstring Wide(const AnsiString& path) {
    const int n = MultiByteToWideChar(1251, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(1251, 0, path.data(), static_cast<int>(path.size()), out.data(), n);
    return out;
}

// A junction through FSCTL_SET_REPARSE_POINT, as mklink /j makes one (no privilege needed).
bool MakeJunction(const std::wstring& link, const std::wstring& target) {
    // A junction must be an empty folder, so one is made first and removed again on each later
    // failure, leaving no plain folder behind.
    if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
    // The backup-semantics flag lets a folder be opened, and the reparse-point flag opens the
    // folder itself rather than anything it points at.
    HANDLE h = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        RemoveDirectoryW(link.c_str());
        return false;
    }
    // The substitute name is the NT form of the target, so `target` must be an absolute Windows
    // path.
    const std::wstring substitute = L"\\??\\" + target;
    struct {
        DWORD Tag;
        WORD Length, Reserved, SubstituteOffset, SubstituteLength, PrintOffset, PrintLength;
        WCHAR Buffer[2048];
    } data = {};
    const WORD substituteBytes = static_cast<WORD>(substitute.size() * sizeof(WCHAR));
    const WORD printBytes = static_cast<WORD>(target.size() * sizeof(WCHAR));
    data.Tag = IO_REPARSE_TAG_MOUNT_POINT;
    data.SubstituteLength = substituteBytes;
    // SubstituteOffset stays 0; the print name follows the substitute name and its terminator,
    // which the zeroed buffer already holds.
    data.PrintOffset = static_cast<WORD>(substituteBytes + sizeof(WCHAR));
    data.PrintLength = printBytes;
    std::memcpy(data.Buffer, substitute.c_str(), substituteBytes);
    std::memcpy(reinterpret_cast<char*>(data.Buffer) + data.PrintOffset, target.c_str(), printBytes);
    // Length counts the bytes after the 8-byte header: for target "C:\d", 8 + 16 + 2 + 8 + 2 = 36,
    // and DeviceIoControl gets 44.
    data.Length = static_cast<WORD>(8 + substituteBytes + sizeof(WCHAR) + printBytes + sizeof(WCHAR));
    DWORD got = 0;
    const BOOL ok = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, &data, 8 + data.Length, nullptr, 0, &got, nullptr);
    CloseHandle(h);
    if (!ok) RemoveDirectoryW(link.c_str());
    return ok != FALSE;
}

// The Unix name Wine gives a Windows path whose last part need not exist yet (UTF-8).
std::string UnixName(const std::wstring& path) {
    using TUnixName = char*(CDECL*)(const WCHAR*);
    // Through void*, as a FARPROC is no function of this type to the compiler.
    const auto unixName = reinterpret_cast<TUnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    // Only the parent folder is passed to Wine, as the last part may not exist yet; its name is
    // converted separately and appended after a slash.
    const size_t slash = path.find_last_of(L'\\');
    char* folder = unixName ? unixName(path.substr(0, slash).c_str()) : nullptr;
    if (!folder) return std::string();
    std::string out = std::string(folder) + "/";
    HeapFree(GetProcessHeap(), 0, folder);
    const std::wstring name = path.substr(slash + 1);
    const int n = WideCharToMultiByte(CP_UTF8, 0, name.c_str(), -1, nullptr, 0, nullptr, nullptr);
    // n counts the terminator, which the string's own terminating slot takes, so the result holds
    // n - 1 bytes.
    std::string utf8(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, name.c_str(), -1, utf8.data(), n, nullptr, nullptr);
    return out + utf8;
}

// Under Wine, a Unix program, which Wine starts for a Windows program; Wine splits its
// command line as Windows does (double quotes), gives no exit code of it and does not wait
// for its end: the caller waits for what it does.
void RunUnix(const wchar_t* program, const std::string& commandLine) {
    const int wide = MultiByteToWideChar(CP_UTF8, 0, commandLine.c_str(), -1, nullptr, 0);
    std::wstring command(static_cast<size_t>(wide), L'\0');
    // The size includes the terminator; CreateProcessW may write into its command line, hence the
    // writable buffer.
    MultiByteToWideChar(CP_UTF8, 0, commandLine.c_str(), -1, command.data(), wide);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
    // Waits at most 10 seconds; the handle does not follow the Unix program, so this returns
    // without knowing whether it ran.
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

// Under Wine: a Unix symbolic link, which Wine shows as a reparse point.
bool MakeUnixLink(const std::wstring& link, const std::wstring& target) {
    const std::string unixLink = UnixName(link), unixTarget = UnixName(target);
    if (unixLink.empty() || unixTarget.empty()) return false;
    // Each path is double-quoted so spaces survive Wine's splitting of the command line.
    RunUnix(L"Z:\\bin\\ln", "/bin/ln -s \"" + unixTarget + "\" \"" + unixLink + "\"");
    // Polls up to 500 times, 10 ms apart (about 5 seconds), until the link appears as a reparse
    // point; Sleep runs only after a failed check.
    for (int i = 0; i < 500; ++i, Sleep(10)) {
        const DWORD attributes = GetFileAttributesW(link.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
    }
    return false;
}
#endif

}  // namespace

// On Windows the result also needs IsLink to recognise the new entry; on Linux `folder` changes
// nothing, and the target need not exist.
bool MakeSymbolicLink(const AnsiString& link, const AnsiString& target, bool folder, std::string* why) {
#ifdef _WIN32
    constexpr DWORD AllowUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | AllowUnprivileged;
    if (CreateSymbolicLinkW(Wide(link).c_str(), Wide(target).c_str(), flags) && IsLink(link)) return true;
    if (why) *why = "CreateSymbolicLinkW failed with error " + std::to_string(GetLastError());
    return false;
#else
    (void)folder;
    if (::symlink(HostPath(target).c_str(), HostPath(link).c_str()) == 0) return true;
    if (why) *why = std::string("symlink: ") + std::strerror(errno);
    return false;
#endif
}

#ifdef _WIN32
bool MakeFolderLink(const AnsiString& link, const AnsiString& target) {
    // The junction is tried first; the Unix link route runs only when that fails, as under Wine.
    return MakeJunction(Wide(link), Wide(target)) || MakeUnixLink(Wide(link), Wide(target));
}

bool MakeFileLink(const AnsiString&, const AnsiString&) { return false; }

void DropFolderLink(const AnsiString& link) {
    const std::wstring wide = Wide(link);
    // Under Wine, rm -f removes the Unix link itself, then up to 500 polls of 10 ms wait for the
    // name to vanish; elsewhere RemoveDirectoryW removes the junction without touching its target.
    if (UnderWine()) {
        const std::string unixLink = UnixName(wide);
        if (!unixLink.empty()) RunUnix(L"Z:\\bin\\rm", "/bin/rm -f \"" + unixLink + "\"");
        for (int i = 0; i < 500 && GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES; ++i) Sleep(10);
    } else {
        RemoveDirectoryW(wide.c_str());
    }
}

// Wine is recognised by ntdll exporting wine_get_version.
bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll"), "wine_get_version") != nullptr; }
#else
bool MakeFolderLink(const AnsiString& link, const AnsiString& target) {
    return ::symlink(HostPath(target).c_str(), HostPath(link).c_str()) == 0;
}

bool MakeFileLink(const AnsiString& link, const AnsiString& target) {
    return ::symlink(HostPath(target).c_str(), HostPath(link).c_str()) == 0;
}

bool UnderWine() { return false; }

// unlink removes the link itself, never what it points at.
void DropFolderLink(const AnsiString& link) { ::unlink(HostPath(link).c_str()); }
#endif
