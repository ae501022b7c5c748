// The file stream on Windows: a HANDLE from CreateFileW.
#include "platform/os/FileStream.h"

#include "platform/os/FileSystem.h"
#include "platform/os/win32/FileSystemShared.h"
#include "platform/os/win32/WinApi.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

TFileStream::TFileStream(const AnsiString& fileName, uint16_t mode) : FFileName(fileName), FHandle(-1) {
    const bool create = IsCreateMode(mode);
    DWORD access = GENERIC_READ, share = FILE_SHARE_READ | FILE_SHARE_WRITE, disposition = OPEN_EXISTING;
    if (create) {
        access = GENERIC_READ | GENERIC_WRITE;
        share = FILE_SHARE_READ;
        disposition = CREATE_ALWAYS;
    } else {
        switch (mode & 3) {
            case fmOpenWrite: access = GENERIC_WRITE; break;
            case fmOpenReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
            default: access = GENERIC_READ; break;
        }
        if ((mode & 0xF0) == fmShareDenyWrite) share = FILE_SHARE_READ;
        else if ((mode & 0xF0) == fmShareExclusive) share = 0;
    }
    const std::wstring wide = WinText::WidePath(fileName);
    if (create) {
        // Most files are made where nothing is yet: then a create that never opens what is
        // there (not a file, not a link) needs none of the checks below, which would each
        // look at the name once more (under Wine a search of the folder for a missing name).
        // A file to be renamed through this handle (RenameTo) takes the right to.
        const DWORD rename = mode == fmCreateMovable ? DELETE : 0;
        HANDLE h =
            CreateFileW(wide.c_str(), access | rename, share, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            FHandle = reinterpret_cast<intptr_t>(h);
            return;
        }
        // Something is there, or the create fails for another reason: the way below says which.
    }
    // One look at the name serves both checks.
    DWORD a = access & GENERIC_WRITE ? GetFileAttributesW(wide.c_str()) : INVALID_FILE_ATTRIBUTES;
    if (create && a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT)) {
        // A reparse point where the file is to be made (a symbolic link, a junction) is
        // replaced, never written through: what it points at stays as it is.
        if (!((a & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(wide.c_str()) : DeleteFileW(wide.c_str())))
            throw EFCreateError("Cannot create file \"" + fileName + "\". " + WinText::ErrorText(GetLastError()));
        a = INVALID_FILE_ATTRIBUTES;
    }
    // Windows refuses to write to a read-only file; Wine running as root would not.
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY) && !(a & FILE_ATTRIBUTE_DIRECTORY)) {
        const AnsiString reason = WinText::ErrorText(ERROR_ACCESS_DENIED);
        if (create) throw EFCreateError("Cannot create file \"" + fileName + "\". " + reason);
        throw EFOpenError("Cannot open file \"" + fileName + "\". " + reason);
    }
    HANDLE h = CreateFileW(wide.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const AnsiString reason = WinText::ErrorText(GetLastError());
        if (create) throw EFCreateError("Cannot create file \"" + fileName + "\". " + reason);
        throw EFOpenError("Cannot open file \"" + fileName + "\". " + reason);
    }
    FHandle = reinterpret_cast<intptr_t>(h);
}

TFileStream::~TFileStream() {
    if (FHandle != -1) CloseHandle(reinterpret_cast<HANDLE>(FHandle));
}

void TFileStream::Close() {
    if (FHandle == -1) return;
    HANDLE h = reinterpret_cast<HANDLE>(FHandle);
    FHandle = -1;
    if (!CloseHandle(h)) throw EWriteError("Cannot close file \"" + FFileName + "\". " + WinText::ErrorText(GetLastError()));
}

bool TFileStream::RenameTo(const AnsiString& target) {
    const std::wstring wide = WinText::WidePath(target);
    if (FHandle == -1) return Win32Files::Fail(ERROR_INVALID_HANDLE);
    if (!Win32Files::IsFullPath(wide)) return Win32Files::Fail(ERROR_INVALID_NAME);
    if (!Win32Files::RenameHandle(reinterpret_cast<HANDLE>(FHandle), wide)) return false;
    FFileName = target;
    return true;
}

bool TFileStream::SetDate(int32_t dosDateTime) {
    FILETIME local, utc;
    const auto v = static_cast<uint32_t>(dosDateTime);
    return FHandle != -1 && DosDateTimeToFileTime(static_cast<WORD>(v >> 16), static_cast<WORD>(v & 0xFFFF), &local) &&
           LocalFileTimeToFileTime(&local, &utc) && SetFileTime(reinterpret_cast<HANDLE>(FHandle), nullptr, nullptr, &utc);
}

void TFileStream::FlushToDisk() {
    if (FHandle == -1) return;
    if (!FlushFileBuffers(reinterpret_cast<HANDLE>(FHandle)))
        throw EWriteError("Cannot write file \"" + FFileName + "\". " + WinText::ErrorText(GetLastError()));
}

int32_t TFileStream::Read(void* buffer, int32_t count) {
    if (count <= 0 || FHandle == -1) return 0;
    DWORD got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(FHandle), buffer, static_cast<DWORD>(count), &got, nullptr)) {
        FPosition = -1;
        return 0;
    }
    if (FPosition >= 0) FPosition += got;
    return static_cast<int32_t>(got);
}

int32_t TFileStream::Write(const void* buffer, int32_t count) {
    if (count <= 0 || FHandle == -1) return 0;
    DWORD put = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(FHandle), buffer, static_cast<DWORD>(count), &put, nullptr)) {
        FPosition = -1;
        return 0;
    }
    if (FPosition >= 0) FPosition += put;
    return static_cast<int32_t>(put);
}

int64_t TFileStream::Seek(int64_t offset, int origin) {
    if (origin < 0 || origin > 2) throw EStreamError(Format("Invalid seek origin (%d)", origin));
    if (const int64_t known = Known(offset, origin); known >= 0) return known;
    LARGE_INTEGER distance, result;
    distance.QuadPart = offset;
    const DWORD method = origin == soFromBeginning ? FILE_BEGIN : origin == soFromCurrent ? FILE_CURRENT : FILE_END;
    if (!SetFilePointerEx(reinterpret_cast<HANDLE>(FHandle), distance, &result, method)) {
        FPosition = -1;
        return -1;
    }
    FPosition = result.QuadPart;
    return result.QuadPart;
}

TDateTime TFileStream::LastWriteTime() const {
    FILETIME write;
    if (FHandle == -1 || !GetFileTime(reinterpret_cast<HANDLE>(FHandle), nullptr, nullptr, &write)) return 0;
    return WinText::FileTimeToDateTime(write);
}
