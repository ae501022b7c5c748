// HOME, the XDG base folders and the desktop folder of xdg-user-dirs.
#include "platform/os/posix/UserDirs.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <sys/stat.h>

namespace UserDirs {
namespace {

// Both tails start with "/" because Below appends a tail without adding a separator; RegistryFile
// joins them below the config home.
const char* const kRegistrySubdir = "/vornsetup";
const char* const kRegistryName = "/registry.reg";
// The "=" is part of the key, so a line such as XDG_DESKTOP_DIRX=... does not match.
const char* const kDesktopKey = "XDG_DESKTOP_DIR=";

// Keeps a lone "/", so "/home/u//" becomes "/home/u" while "/" stays "/".
std::string StripSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// A folder below `base`; the root contributes no slash of its own.
std::string Below(const std::string& base, std::string_view tail) {
    std::string out;
    // Example: Below("/", "/Desktop") gives "/Desktop" rather than "//Desktop".
    if (base != "/") out.append(base);
    out.append(tail);
    return out;
}

bool AbsoluteVariable(const char* name, std::string& path) {
    const char* value = std::getenv(name);
    // An unset, empty or relative value counts as absent, so the caller falls back to the default
    // below HOME.
    if (!value || value[0] != '/') return false;
    path = StripSlashes(value);
    return true;
}

bool UnderHome(const char* tail, std::string& path) {
    std::string home;
    // Without an absolute HOME there is no default either, and the lookup fails.
    if (!Home(home)) return false;
    path = Below(home, tail);
    return true;
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The value of one XDG_DESKTOP_DIR line of user-dirs.dirs, a shell assignment: "$HOME/..."
// or an absolute path, in double quotes with backslash escapes. False for anything else.
bool DesktopLine(std::string_view line, const std::string& home, std::string& path) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (!line.starts_with(kDesktopKey)) return false;
    line.remove_prefix(std::string_view(kDesktopKey).size());
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    std::string value;
    if (!line.empty() && line.front() == '"') {
        // A backslash takes the next character literally, so \" does not end the value; the loop
        // stops at the first unescaped quote.
        size_t i = 1;
        for (; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) ++i;
            value += line[i];
        }
        if (i + 1 != line.size()) return false;  // no closing quote, or text after it
    } else {
        // An unquoted value is taken as it stands, without escape processing.
        value = std::string(line);
    }
    const std::string_view homeMark = "$HOME";
    // $HOME counts only as a whole word: "$HOMEX/a" is not expanded and then fails the
    // absolute-path test.
    if (value.compare(0, homeMark.size(), homeMark) == 0 &&
        (value.size() == homeMark.size() || value[homeMark.size()] == '/')) {
        if (home.empty()) return false;
        std::string resolved = Below(home, std::string_view(value).substr(homeMark.size()));
        // With HOME "/" and value "$HOME", Below gives an empty string, which stands for the root.
        if (resolved.empty()) resolved.push_back('/');
        value.swap(resolved);
    }
    if (value.empty() || value[0] != '/') return false;
    path = StripSlashes(value);
    return true;
}

}  // namespace

bool Home(std::string& path) { return AbsoluteVariable("HOME", path); }

bool ConfigHome(std::string& path) { return AbsoluteVariable("XDG_CONFIG_HOME", path) || UnderHome("/.config", path); }

bool DataHome(std::string& path) { return AbsoluteVariable("XDG_DATA_HOME", path) || UnderHome("/.local/share", path); }

bool Desktop(std::string& path) {
    std::string home, config, found;
    // When HOME is missing, home stays empty, and the later tests read that as "no home folder".
    Home(home);
    bool configured = false;
    if (ConfigHome(config)) {
        // A missing user-dirs.dirs simply yields no lines, which leads to the ~/Desktop default.
        std::ifstream dirs(config + "/user-dirs.dirs");
        std::string line;
        // The file is sourced by a shell: the last assignment counts.
        while (std::getline(dirs, line))
            if (DesktopLine(line, home, found)) configured = true;
    }
    if (!configured) {
        if (home.empty()) return false;
        found = Below(home, "/Desktop");
    }
    // xdg-user-dirs disables a folder by pointing it at the home folder.
    if (!home.empty() && found == home) return false;
    // stat follows links, so a link to a folder counts as the desktop.
    if (!IsFolder(found)) return false;
    path = found;
    return true;
}

bool Programs(std::string& path) {
    std::string data;
    if (!DataHome(data)) return false;
    const std::string folder = Below(data, "/applications");
    // The folder is made on every call; if it cannot be made, Programs fails.
    if (!MakeFolders(folder)) return false;
    path = folder;
    return true;
}

bool State(std::string& path) { return AbsoluteVariable("XDG_STATE_HOME", path) || UnderHome("/.local/state", path); }

bool ProgramFiles(std::string& path) { return UnderHome("/.local/opt", path); }

bool SystemFolder(std::string& path) { return UnderHome("/.local/lib", path); }

bool RegistryFile(std::string& path) {
    std::string config;
    if (!ConfigHome(config)) return false;
    // Example: config "/home/u/.config" gives "/home/u/.config/vornsetup/registry.reg"; neither
    // the folder nor the file is created here.
    path = Below(config, std::string(kRegistrySubdir) + kRegistryName);
    return true;
}

bool MakeFolders(const std::string& path) {
    if (path.empty()) return false;
    if (IsFolder(path)) return true;
    const size_t slash = path.find_last_of('/');
    // Parents are made first by recursion, which stops at the root (slash at index 0) or at a name
    // with no slash.
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) return false;
    // EEXIST covers another process creating the folder in the meantime; a file of that name still
    // fails the folder check.
    return (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) && IsFolder(path);
}

}  // namespace UserDirs
