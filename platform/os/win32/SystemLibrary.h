// Loading Windows' own DLLs from the system folder alone. setup.exe runs elevated, usually
// from a downloads folder where anyone can leave a DLL, so no DLL may ever come from beside
// the program or from the current folder.
#pragma once

#include "platform/os/win32/WinApi.h"

// Restricts the search of every DLL loaded later by name, ours and those Windows' own DLLs
// load, to the system folder (SetDefaultDllDirectories, Windows 8 and Windows 7 with
// KB2533623), and drops the current folder from the search everywhere (SetDllDirectoryW).
// Without SetDefaultDllDirectories a DLL that a Windows DLL loads by name is still searched
// beside the program first: LoadSystemLibrary protects only the loads it makes itself.
// Called once, before anything is loaded; calling it again does nothing more.
void RestrictDllSearch();

// A DLL of Windows, loaded from the system folder alone: through the activation context when
// the program's manifest redirects it (comctl32 version 6, from the side-by-side store), else
// with LOAD_LIBRARY_SEARCH_SYSTEM32 where Windows has it, else by its full path in the system
// folder with its own dependencies searched there first (LOAD_WITH_ALTERED_SEARCH_PATH).
// nullptr when it cannot be loaded (GetLastError says why).
HMODULE LoadSystemLibrary(const wchar_t* name);
