// Symbolic links through the host's own calls.
#include "tests/common/TestLinks.h"

#include "platform/os/FileSystem.h"
#include "tests/common/HostTools.h"

#ifdef _WIN32
#include <windows.h>

#include <cstring>
#else
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace {

#ifdef _WIN32
std::wstring Wide(const AnsiString& path) {
    const int n = MultiByteToWideChar(1251, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(1251, 0, path.data(), static_cast<int>(path.size()), out.data(), n);
    return out;
}
#endif

}  // namespace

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
