// Loading Windows' own DLLs from the system folder alone (SystemLibrary.h). The calls newer
// than Windows 7 without updates are looked up, never imported, so the program starts anywhere.
#include "platform/os/win32/SystemLibrary.h"

#include <string>

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

namespace {

using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
using SetDllDirectoryWFn = BOOL(WINAPI*)(LPCWSTR);

FARPROC Kernel32Function(const char* name) {
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");  // always loaded: no search
    return kernel32 ? GetProcAddress(kernel32, name) : nullptr;
}

// True where LoadLibraryExW knows the LOAD_LIBRARY_SEARCH_* flags: they came with
// SetDefaultDllDirectories, in the same update.
bool HasSearchFlags() {
    static const bool has = Kernel32Function("SetDefaultDllDirectories") != nullptr;
    return has;
}

bool RedirectedByManifest(const wchar_t* name) {
    ACTCTX_SECTION_KEYED_DATA data{};
    data.cbSize = sizeof(data);
    return FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, name, &data) != FALSE;
}

}  // namespace

void RestrictDllSearch() {
    static bool done = false;
    if (done) return;
    done = true;
    if (auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(
            reinterpret_cast<void*>(Kernel32Function("SetDefaultDllDirectories"))))
        setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (auto setDirectory =
            reinterpret_cast<SetDllDirectoryWFn>(reinterpret_cast<void*>(Kernel32Function("SetDllDirectoryW"))))
        setDirectory(L"");
}

HMODULE LoadSystemLibrary(const wchar_t* name) {
    if (RedirectedByManifest(name)) return LoadLibraryW(name);
    if (HasSearchFlags()) return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    const std::wstring path = std::wstring(folder, length) + L"\\" + name;
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
