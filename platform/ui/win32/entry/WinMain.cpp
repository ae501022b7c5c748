// The program's entry on Windows. The DLL search is restricted to the system folder before
// anything else runs, so that an elevated installer started from a downloads folder never
// loads a planted DLL from beside itself (the DLLs the program calls into are loaded on
// demand from the system folder: DelayedImports.cpp); then the native backend is installed,
// which starts the common controls when the program first needs them.
#include "platform/os/win32/SystemLibrary.h"
#include "platform/ui/ProgramEntry.h"
#include "platform/ui/win32/Win32Backend.h"

namespace {

// Static constructors of the program run before WinMain; this one runs first of them.
struct TDllSearchGuard {
    TDllSearchGuard() { RestrictDllSearch(); }
};
__attribute__((init_priority(101))) TDllSearchGuard gDllSearchGuard;

// DLLs that Windows' own DLLs load later by name, loaded here once from the system folder:
// a DLL already loaded is found in the list of loaded modules before any folder is searched.
// The restricted search does not reach every such load: Windows without
// SetDefaultDllDirectories searches beside the program first, and so does Wine for the
// imports its own DLLs load on demand (uxtheme's of msimg32), whatever the program set.
void PinLaterLoads() {
    for (const wchar_t* name : {L"msimg32.dll"}) LoadSystemLibrary(name);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    RestrictDllSearch();
    PinLaterLoads();
    SetUiBackend(std::make_unique<TWin32Backend>(instance));
    const int status = ProgramMain();
    SetUiBackend(nullptr);
    return status;
}
