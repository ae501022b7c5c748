// Reading the installation log, and the rules of what the uninstaller may delete. A log is
// a text file anybody can edit: a line naming C:\Windows\..., a path climbing out with "..",
// or a log copied into a drive's root must not make the uninstaller delete what the
// installation never made. So it deletes only inside the folders where the installation
// puts things (the target folder; shortcuts in the Start menu and on the desktop), never
// through a link, and names every other line that still exists as a file that remains.
#include "uninstall/UninstallLog.h"

#include "platform/os/FileSystem.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace {

const char* const kNothingDeleted = "Ничего не удалено.";
const char* const kShortcutExtension = ".lnk";
constexpr char kSeparator = '|';
constexpr size_t kTextsOfFirstLine = 4;

AnsiString NotALog(const AnsiString& path) {
    return "Файл \"" + path + "\" не является журналом установки.\r\n" + kNothingDeleted;
}

AnsiString FolderOf(const AnsiString& path) {
    const size_t slash = path.rfind('\\');
    return slash == AnsiString::npos ? AnsiString() : path.substr(0, slash);
}

// Where the parts of an absolute path begin ("C:\", "\\server\", "\"), or npos when the path
// is not absolute.
size_t PartsStart(const AnsiString& path) {
    if (path.size() >= 3 && path[1] == ':' && path[2] == '\\') {
        const char drive = UpCaseAscii(path[0]);
        return drive >= 'A' && drive <= 'Z' ? 3 : AnsiString::npos;
    }
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') return 2;
    if (!path.empty() && path[0] == '\\') return 1;
    return AnsiString::npos;
}

bool IsCleanPart(const AnsiString& part) {
    // Windows drops trailing dots and blanks, so "..." or ". ." would climb as ".." does.
    if (part.find_first_not_of(". ") == AnsiString::npos) return false;
    for (unsigned char c : part)
        if (c < 0x20 || AnsiString("*?\"<>|:/").find(static_cast<char>(c)) != AnsiString::npos) return false;
    return true;
}

// The parts of a clean absolute path, or none.
std::vector<AnsiString> CleanParts(const AnsiString& path) {
    const size_t start = PartsStart(path);
    if (start == AnsiString::npos || start >= path.size()) return {};
    std::vector<AnsiString> parts;
    for (size_t i = start;;) {
        const size_t end = path.find('\\', i);
        const AnsiString part = path.substr(i, end == AnsiString::npos ? AnsiString::npos : end - i);
        if (!IsCleanPart(part)) return {};
        parts.push_back(part);
        if (end == AnsiString::npos) return parts;
        i = end + 1;
    }
}

// A folder with at least one folder of its own below the root of its drive, of the file
// system or of a network share ("\\server\share" is a share's root).
bool IsBelowRoot(const AnsiString& folder) {
    const size_t parts = CleanParts(folder).size();
    const bool unc = folder.size() >= 2 && folder[0] == '\\' && folder[1] == '\\';
    return parts >= (unc ? 3u : 1u);
}

bool IsShortcut(const AnsiString& path) {
    const size_t n = std::string_view(kShortcutExtension).size();
    return path.size() > n && AnsiSameText(path.substr(path.size() - n), kShortcutExtension);
}

// A folder between `base` and the file that is a link would take the deletion elsewhere.
bool ReachedThroughLink(const AnsiString& base, const AnsiString& path) {
    for (AnsiString folder = FolderOf(path); folder.size() > base.size(); folder = FolderOf(folder))
        if (IsLink(folder)) return true;
    return false;
}

}  // namespace

bool IsCleanAbsolutePath(const AnsiString& path) { return !CleanParts(path).empty(); }

bool IsInsideFolder(const AnsiString& folder, const AnsiString& path) {
    if (folder.empty()) return false;
    const size_t n = folder.size();
    if (folder.back() == '\\') return path.size() > n && SameFileName(path.substr(0, n), folder);
    return path.size() > n + 1 && path[n] == '\\' && SameFileName(path.substr(0, n), folder);
}

AnsiString RemovalBase(const TRemovalScope& scope, const AnsiString& line) {
    if (!IsCleanAbsolutePath(line)) return AnsiString();
    AnsiString base;
    if (IsBelowRoot(scope.TargetDir) && IsInsideFolder(scope.TargetDir, line)) {
        base = scope.TargetDir;
    } else if (IsShortcut(line)) {
        for (const AnsiString* folder : {&scope.ProgramsDir, &scope.DesktopDir})
            if (IsBelowRoot(*folder) && IsInsideFolder(*folder, line)) {
                base = *folder;
                break;
            }
    }
    return base.empty() || ReachedThroughLink(base, line) ? AnsiString() : base;
}

bool ReadUninstallLog(const AnsiString& given, TUninstallLog& log, AnsiString& error) {
    log = TUninstallLog();
    const AnsiString path = SystemPath(given);
    log.Path = path;
    if (DirectoryExists(path)) {
        error = NotALog(path);
        return false;
    }
    TStringList lines;
    try {
        lines.LoadFromFile(path);
    } catch (const std::exception& e) {
        AnsiString reason = LastErrorMessage();
        if (reason.empty()) reason = e.what();
        error = "Не удалось прочитать журнал установки \"" + path + "\" (" + reason + ").\r\n" + kNothingDeleted;
        return false;
    }
    // The log lies in UNINST of the target folder: the folder the uninstaller works in.
    const AnsiString folder = FolderOf(path);
    const AnsiString target = FolderOf(folder);
    if (lines.Count() == 0 || !IsCleanAbsolutePath(path) || !AnsiSameText(ExtractFileName(folder), UninstallLogFolder) ||
        !IsBelowRoot(target)) {
        error = NotALog(path);
        return false;
    }
    std::vector<AnsiString> texts;
    const AnsiString& first = lines[0];
    for (size_t start = 0; texts.size() < kTextsOfFirstLine;) {
        const size_t bar = first.find(kSeparator, start);
        if (bar == AnsiString::npos) break;
        texts.push_back(first.substr(start, bar - start));
        start = bar + 1;
    }
    if (texts.size() < kTextsOfFirstLine) {
        error = NotALog(path);
        return false;
    }
    log.TargetDir = target;
    log.Title = texts[0];
    log.Question = texts[1];
    log.DoneMessage = texts[2];
    log.PartialMessage = texts[3];
    for (int i = 1; i < lines.Count(); ++i)
        if (!Trim(lines[i]).empty()) log.Lines.push_back(SystemPath(lines[i]));
    return true;
}
