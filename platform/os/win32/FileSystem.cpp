// Files and folders on Windows, through the W functions.
#include "platform/os/FileSystem.h"

#include "platform/os/win32/FileSystemShared.h"
#include "platform/os/win32/WinApi.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <vector>

using WinText::WidePath;

namespace {

DWORD gLastError = 0;

DWORD Attributes(const AnsiString& path) {
    if (path.empty()) return INVALID_FILE_ATTRIBUTES;
    return GetFileAttributesW(WidePath(path).c_str());
}

}  // namespace

namespace Win32Files {

bool Fail() { return Fail(GetLastError()); }

bool Fail(DWORD error) {
    gLastError = error;
    return false;
}

int32_t FileTimeToDos(const FILETIME& utc) {
    FILETIME local;
    WORD date = 0, time = 0;
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToDosDateTime(&local, &date, &time)) return -1;
    return static_cast<int32_t>(static_cast<uint32_t>(date) << 16 | time);
}

AnsiString ShownName(const std::wstring& name) {
    AnsiString shown;
    for (size_t i = 0; i < name.size(); ++i) {
        const bool pair = name[i] >= 0xD800 && name[i] <= 0xDBFF && i + 1 < name.size();
        const int b = pair ? -1 : UnicodeToCp1251(name[i]);
        shown += b < 0 ? '_' : static_cast<char>(b);
        if (pair) ++i;
    }
    return shown;
}

}  // namespace Win32Files

using Win32Files::Fail;
using Win32Files::FileTimeToDos;
using Win32Files::ShownName;

bool FileExists(const AnsiString& path) {
    const DWORD a = Attributes(path);
    return a != INVALID_FILE_ATTRIBUTES ? (a & FILE_ATTRIBUTE_DIRECTORY) == 0 : Fail();
}

bool DirectoryExists(const AnsiString& path) {
    const DWORD a = Attributes(path);
    return a != INVALID_FILE_ATTRIBUTES ? (a & FILE_ATTRIBUTE_DIRECTORY) != 0 : Fail();
}

bool PathExists(const AnsiString& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES || Fail(); }

int FileGetAttr(const AnsiString& path) {
    const DWORD a = Attributes(path);
    if (a == INVALID_FILE_ATTRIBUTES) {
        Fail();
        return -1;
    }
    return static_cast<int>(a);
}

bool FileSetAttr(const AnsiString& path, int attributes) {
    return SetFileAttributesW(WidePath(path).c_str(), static_cast<DWORD>(attributes)) ? true : Fail();
}

bool CreateDir(const AnsiString& path) {
    return !path.empty() && CreateDirectoryW(WidePath(path).c_str(), nullptr) ? true : Fail();
}

bool ForceDirectories(const AnsiString& path) {
    const AnsiString dir = ExcludeTrailingBackslash(path);
    if (dir.empty()) return false;
    if (DirectoryExists(dir)) return true;
    if (dir.size() <= 2 && dir.size() >= 1 && dir.back() == ':') return false;  // a drive that is not there
    const AnsiString parent = ExtractFileDir(dir);
    if (!parent.empty() && parent != dir && !ForceDirectories(parent)) return false;
    if (CreateDir(dir)) return true;
    // Made meanwhile by another: fine. Otherwise the caller learns why it could not be made
    // (a full disk), not why the look that follows found nothing.
    const DWORD error = gLastError;
    if (DirectoryExists(dir)) return true;
    gLastError = error;
    return false;
}

bool RemoveDir(const AnsiString& path) { return RemoveDirectoryW(WidePath(path).c_str()) ? true : Fail(); }

bool DeleteFile(const AnsiString& path) { return DeleteFileW(WidePath(path).c_str()) ? true : Fail(); }

bool ProbeCreateFile(const AnsiString& path) {
    const std::wstring wide = WidePath(path);
    // A link to a file of that name is removed as a link: opened, its target would be emptied
    // and deleted. A folder or a folder link is not replaced (the create fails) and never
    // removed: Wine removes what such a link points to.
    // A read-only file is refused, as creating it anew is (Wine would delete it on close).
    const DWORD a = GetFileAttributesW(wide.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY)) {
        if (a & FILE_ATTRIBUTE_REPARSE_POINT) {
            if (!DeleteFileW(wide.c_str())) return Fail();
        } else if (a & FILE_ATTRIBUTE_READONLY) {
            return Fail(ERROR_ACCESS_DENIED);
        }
    }
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE) return Fail();
    CloseHandle(file);
    return true;
}

// One after the other: the Windows programs start no thread (their build's
// -fno-threadsafe-statics relies on it).
std::vector<bool> DeleteFiles(const std::vector<AnsiString>& paths) {
    std::vector<bool> gone(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::wstring path = WidePath(paths[i]);
        const DWORD a = GetFileAttributesW(path.c_str());
        if (a == INVALID_FILE_ATTRIBUTES) {
            const DWORD error = GetLastError();
            gone[i] = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
            continue;
        }
        if (!(a & FILE_ATTRIBUTE_DIRECTORY) && (a & FILE_ATTRIBUTE_READONLY))
            SetFileAttributesW(path.c_str(), a & ~FILE_ATTRIBUTE_READONLY);
        gone[i] = !(a & FILE_ATTRIBUTE_DIRECTORY) && DeleteFileW(path.c_str());
    }
    return gone;
}

bool CopyFile(const AnsiString& from, const AnsiString& to, bool failIfExists) {
    return CopyFileW(WidePath(from).c_str(), WidePath(to).c_str(), failIfExists ? TRUE : FALSE) ? true : Fail();
}

bool Win32Files::IsFullPath(const std::wstring& path) {
    return (path.size() > 2 && path[1] == L':' && path[2] == L'\\') || path.rfind(L"\\\\?\\", 0) == 0;
}

bool Win32Files::RenameHandle(HANDLE h, const std::wstring& to) {
    const size_t bytes = to.size() * sizeof(wchar_t);
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + bytes);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(bytes);
    std::copy(to.begin(), to.end(), info->FileName);
    return SetFileInformationByHandle(h, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) ? true : Fail();
}

namespace {

// A rename on one volume, never replacing, of the file or link at `from` itself, through one
// handle: MoveFileExW asks the system about the source once more before it renames (under
// Wine one more server request, for every file an installation places). False whenever it
// does not rename; the caller then takes MoveFileExW's way, which also sets the error.
bool RenameThroughHandle(const std::wstring& from, const std::wstring& to) {
    if (!Win32Files::IsFullPath(to)) return false;
    HANDLE h = CreateFileW(from.c_str(), DELETE | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool renamed = Win32Files::RenameHandle(h, to);
    CloseHandle(h);
    return renamed;
}

// The rename through one handle, else MoveFileExW with `flags` (never replacing).
bool Move(const AnsiString& from, const AnsiString& to, DWORD flags) {
    const std::wstring source = WidePath(from), target = WidePath(to);
    if (RenameThroughHandle(source, target)) return true;
    return MoveFileExW(source.c_str(), target.c_str(), flags) ? true : Fail();
}

}  // namespace

// MOVEFILE_COPY_ALLOWED lets a file move to another volume; without
// MOVEFILE_REPLACE_EXISTING an existing target makes the move fail.
bool MoveFile(const AnsiString& from, const AnsiString& to) { return Move(from, to, MOVEFILE_COPY_ALLOWED); }

// Without MOVEFILE_COPY_ALLOWED a move to another volume fails (ERROR_NOT_SAME_DEVICE)
// instead of copying; a link is renamed, not what it points to.
bool RenameFile(const AnsiString& from, const AnsiString& to) { return Move(from, to, 0); }

bool ReplaceFile(const AnsiString& source, const AnsiString& target) {
    return MoveFileExW(WidePath(source).c_str(), WidePath(target).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? true
               : Fail();
}

std::vector<TSearchRec> FindFiles(const AnsiString& pattern) {
    std::vector<TSearchRec> result;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(WidePath(pattern).c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) {
        Fail();
        return result;
    }
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        TSearchRec rec;
        // A name that CP1251 cannot hold could not be named again by the system.
        if (!WinText::TryNarrow(name, rec.Name)) continue;
        rec.Attr = static_cast<int>(data.dwFileAttributes & faAnyFile);
        rec.Size = static_cast<int64_t>(static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow);
        rec.Time = FileTimeToDos(data.ftLastWriteTime);
        result.push_back(rec);
    } while (FindNextFileW(h, &data));
    FindClose(h);
    return result;
}

bool FileFactsOf(const AnsiString& path, TFileFacts& facts) {
    facts = TFileFacts{};
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (path.empty() || !GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data)) return Fail();
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        facts.Link = true;
        return true;
    }
    facts.Attr = static_cast<int>(data.dwFileAttributes);
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        facts.Size = static_cast<int64_t>(static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow);
        facts.DosTime = FileTimeToDos(data.ftLastWriteTime);
    }
    return true;
}

int32_t FileAge(const AnsiString& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        Fail();
        return -1;
    }
    return FileTimeToDos(data.ftLastWriteTime);
}

bool FileSetDate(const AnsiString& path, int32_t dosDateTime) {
    FILETIME local, utc;
    const auto v = static_cast<uint32_t>(dosDateTime);
    if (!DosDateTimeToFileTime(static_cast<WORD>(v >> 16), static_cast<WORD>(v & 0xFFFF), &local) ||
        !LocalFileTimeToFileTime(&local, &utc))
        return Fail();
    HANDLE h = CreateFileW(WidePath(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Fail();
    const BOOL ok = SetFileTime(h, nullptr, nullptr, &utc);
    if (!ok) Fail();
    CloseHandle(h);
    return ok != FALSE;
}

TDateTime FileLastWriteTime(const AnsiString& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data)) {
        Fail();
        return 0;
    }
    return WinText::FileTimeToDateTime(data.ftLastWriteTime);
}

AnsiString GetCurrentDir() {
    const DWORD need = GetCurrentDirectoryW(0, nullptr);
    std::wstring buffer(need, L'\0');
    const DWORD got = GetCurrentDirectoryW(need, buffer.data());
    buffer.resize(got < need ? got : 0);
    AnsiString out;
    WinText::TryNarrow(buffer, out);
    return out;
}

AnsiString GetModuleFileName() {
    std::wstring buffer(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    buffer.resize(n);
    AnsiString out;
    WinText::TryNarrow(buffer, out);
    return out;
}

bool ProgramImageBounds(int64_t& imageEnd, int64_t& contentEnd) {
    // The loader has checked these headers: they are the file's own first bytes, mapped.
    const auto* base = reinterpret_cast<const BYTE*>(GetModuleHandleW(nullptr));
    if (!base) return false;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    int64_t end = nt->OptionalHeader.SizeOfHeaders;
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section)
        if (section->SizeOfRawData > 0)
            end = std::max<int64_t>(end, int64_t{section->PointerToRawData} + section->SizeOfRawData);
    const std::wstring path = [] {
        std::wstring buffer(32768, L'\0');
        buffer.resize(GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size())));
        return buffer;
    }();
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Fail();
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file, &size) != 0;
    if (ok && nt->FileHeader.PointerToSymbolTable != 0) {
        // An unstripped build: the COFF symbols and their string table (its size first) follow.
        int64_t strings = int64_t{nt->FileHeader.PointerToSymbolTable} + int64_t{nt->FileHeader.NumberOfSymbols} * 18;
        DWORD length = 0, got = 0;
        LARGE_INTEGER at{};
        at.QuadPart = strings;
        if (strings + 4 <= size.QuadPart && SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
            ReadFile(file, &length, 4, &got, nullptr) && got == 4)
            strings += length;
        end = std::max(end, strings);
    }
    CloseHandle(file);
    if (!ok) return false;
    imageEnd = end;
    contentEnd = size.QuadPart;
    const IMAGE_DATA_DIRECTORY& certificates = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_SECURITY];
    if (certificates.Size > 0 && certificates.VirtualAddress >= end &&
        int64_t{certificates.VirtualAddress} + certificates.Size <= contentEnd)
        contentEnd = certificates.VirtualAddress;
    return imageEnd <= contentEnd;
}

AnsiString ShownModuleFileName() {
    std::wstring buffer(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    buffer.resize(n);
    return ShownName(buffer);
}

AnsiString LastErrorMessage() { return gLastError ? WinText::ErrorText(gLastError) : AnsiString(); }

TFileErrorKind LastErrorKind() {
    switch (gLastError) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ekDiskFull;
        case ERROR_NOT_SAME_DEVICE: return ekCrossVolume;
        default: return ekOther;
    }
}

void WinFiles::SetLastError(DWORD error) { gLastError = error; }

namespace {

// Deletes the link `path` itself: only through a handle that is the link's own, which the
// reparse attribute of the opened handle proves. Windows opens a junction or symbolic link
// itself with FILE_FLAG_OPEN_REPARSE_POINT; Wine (8.0) opens what a Unix link points to and
// would delete that, or a folder's files, so there the link stays.
bool RemoveLink(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Fail();
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(h, &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        CloseHandle(h);
        gLastError = ERROR_ACCESS_DENIED;
        return false;
    }
    // Its one member is named through the DeleteFile macro that WinApi.h takes back.
    FILE_DISPOSITION_INFO disposition = {TRUE};
    const bool ok = SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) || Fail();
    CloseHandle(h);
    return ok;
}

// Removes everything in `folder` (a path for the W functions, without a trailing backslash).
void ClearFolder(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return;
    std::vector<WIN32_FIND_DATAW> entries;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") entries.push_back(data);
    } while (FindNextFileW(h, &data));
    FindClose(h);
    for (const WIN32_FIND_DATAW& e : entries) {
        const std::wstring path = folder + L"\\" + e.cFileName;
        if (e.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            RemoveLink(path);
        } else if (e.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            ClearFolder(path);
            if (!RemoveDirectoryW(path.c_str())) Fail();
        } else {
            if (e.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                SetFileAttributesW(path.c_str(), e.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
            if (!DeleteFileW(path.c_str())) Fail();
        }
    }
}

}  // namespace

bool RemoveTree(const AnsiString& folder) {
    const std::wstring path = WidePath(ExcludeTrailingBackslash(folder));
    const DWORD a = GetFileAttributesW(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
        Fail();
        return gLastError == ERROR_FILE_NOT_FOUND || gLastError == ERROR_PATH_NOT_FOUND;
    }
    if (a & FILE_ATTRIBUTE_REPARSE_POINT) return RemoveLink(path);
    if (!(a & FILE_ATTRIBUTE_DIRECTORY)) return false;
    ClearFolder(path);
    return RemoveDirectoryW(path.c_str()) ? true : Fail();
}

int GetDriveType(const AnsiString& root) { return static_cast<int>(GetDriveTypeW(WinText::Wide(root).c_str())); }

AnsiString GetVolumeLabel(const AnsiString& root) {
    wchar_t label[MAX_PATH + 1] = {};
    if (!GetVolumeInformationW(WinText::Wide(root).c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0))
        return AnsiString();
    AnsiString out;
    WinText::TryNarrow(label, out);
    return out;
}

namespace {

// True for a 32-bit program on 64-bit Windows. Looked up: Windows XP before SP2 lacks it.
bool RunsUnderWow64() {
#ifdef _WIN64
    return false;
#else
    using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    auto isWow64 = kernel32 ? reinterpret_cast<IsWow64ProcessFn>(
                                  reinterpret_cast<void*>(GetProcAddress(kernel32, "IsWow64Process")))
                            : nullptr;
    BOOL wow64 = FALSE;
    return isWow64 && isWow64(GetCurrentProcess(), &wow64) && wow64;
#endif
}

}  // namespace

AnsiString GetSystemDir() {
    wchar_t buffer[MAX_PATH + 1] = {};
    UINT n = RunsUnderWow64() ? GetSystemWow64DirectoryW(buffer, MAX_PATH + 1) : 0;
    if (n == 0 || n > MAX_PATH) n = GetSystemDirectoryW(buffer, MAX_PATH + 1);
    AnsiString out;
    if (n > 0 && n <= MAX_PATH) WinText::TryNarrow(std::wstring(buffer, n), out);
    return out;
}

bool DiskFreeSpace(const AnsiString& path, int64_t& freeBytes) {
    AnsiString folder = path;
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    for (;;) {
        if (folder.empty()) return false;
        const DWORD a = Attributes(folder);
        if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) break;
        const size_t slash = folder.find_last_of('\\');
        if (slash == AnsiString::npos) return false;
        folder.resize(slash);
    }
    // A drive's root is asked for with its backslash ("C:" alone is the current folder there).
    if (folder.size() == 2 && folder[1] == ':') folder += '\\';
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExW(WinText::WidePath(folder).c_str(), &available, nullptr, nullptr)) return false;
    freeBytes = static_cast<int64_t>(available.QuadPart);
    return true;
}

TPathKind PathKind(const AnsiString& path) {
    if (path.empty()) return pkUnknown;
    const DWORD a = GetFileAttributesW(WidePath(path).c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        Fail(error);
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? pkNothing : pkUnknown;
    }
    return (a & FILE_ATTRIBUTE_REPARSE_POINT) ? pkLink : (a & FILE_ATTRIBUTE_DIRECTORY) ? pkFolder : pkFile;
}

bool IsLink(const AnsiString& path) {
    const DWORD a = Attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool FileMakeExecutable(const AnsiString& path) { return FileExists(path); }

int64_t FileSizeOf(const AnsiString& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        Fail();
        return -1;
    }
    return static_cast<int64_t>(static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow);
}

bool FileIsExecutable(const AnsiString&) { return false; }

AnsiString SystemPath(const AnsiString& path) { return path; }

bool SameFileName(const AnsiString& a, const AnsiString& b) { return AnsiSameText(a, b); }
