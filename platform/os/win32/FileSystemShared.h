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
// A name for messages: CP1251 where it can be, "_" for every other character.
AnsiString ShownName(const std::wstring& name);
}  // namespace Win32Files
