// A folder's listing with its unusable names and the current folder's change, in a unit of
// their own (FileSystem.cpp): the setup program uses neither.
#include "platform/os/FileSystem.h"
#include "platform/os/win32/FileSystemShared.h"
#include "platform/os/win32/WinApi.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

using WinText::WidePath;
using Win32Files::Fail;
using Win32Files::FileTimeToDos;
using Win32Files::ShownName;

// Both lists are emptied first, so a folder that cannot be opened leaves them empty, while a
// failure partway keeps the entries read so far.
bool ListFolder(const AnsiString& folder, std::vector<TSearchRec>& entries, std::vector<TUnusableEntry>& unusable) {
    entries.clear();
    unusable.clear();
    WIN32_FIND_DATAW data;
    // The trailing backslash plus "*" matches every entry of the folder itself.
    HANDLE h = FindFirstFileW(WidePath(IncludeTrailingBackslash(folder) + "*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return Fail();
    do {
        const std::wstring name = data.cFileName;
        // The "." and ".." entries are skipped, so they never reach either list.
        if (name == L"." || name == L"..") continue;
        TSearchRec rec;
        // A name with no CP1251 form is reported in the unusable list, not as an error, and the
        // listing goes on.
        if (!WinText::TryNarrow(name, rec.Name)) {
            unusable.push_back({ShownName(name), urNameNotRepresentable});
            continue;
        }
        rec.Attr = static_cast<int>(data.dwFileAttributes & faAnyFile);
        // The size joins the two halves; for example, a high part of 1 and a low part of 5 give
        // 4294967301.
        rec.Size = static_cast<int64_t>(static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow);
        if (rec.Attr & faDirectory) rec.Size = 0;
        rec.Time = FileTimeToDos(data.ftLastWriteTime);
        entries.push_back(rec);
    } while (FindNextFileW(h, &data));
    // The error is read before FindClose, which may replace it; only ERROR_NO_MORE_FILES means the
    // listing ended normally.
    const DWORD error = GetLastError();
    FindClose(h);
    return error == ERROR_NO_MORE_FILES ? true : Fail(error);
}


bool SetCurrentDir(const AnsiString& path) {
    return SetCurrentDirectoryW(WinText::Wide(path).c_str()) ? true : Fail();
}
