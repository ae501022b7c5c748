// What the units of the Windows file functions share (FileSystem.cpp, FileSystemList.cpp).
#pragma once

#include "platform/os/win32/WinApi.h"
#include "platform/rtl/Types.h"

#include <cstdint>
#include <string>

namespace Win32Files {
// Keeps the system's last error (or `error`) for LastErrorMessage; false.
bool Fail();
bool Fail(DWORD error);
// The local DOS date and time of a file time; -1 when it has none.
int32_t FileTimeToDos(const FILETIME& utc);
// A full path: on a drive (C:\...) or in the \\?\ form.
bool IsFullPath(const std::wstring& path);
// Renames the file of the open handle (opened with DELETE access) to the full path `to`,
// never replacing; false with the system's error kept.
bool RenameHandle(HANDLE h, const std::wstring& to);
// A name for messages: CP1251 where it can be, "_" for every other character.
AnsiString ShownName(const std::wstring& name);
}  // namespace Win32Files
