// A canary for the planted-DLL check (tests/e2e/canary): built under the names of Windows'
// own DLLs and put beside the program under test. Loaded, it leaves an empty mark file named
// after itself with ".loaded" appended, beside itself, and refuses to stay loaded. It links
// no run-time library and imports kernel32 alone, so that it can be loaded at any moment.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t path[MAX_PATH + 8];
    const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        lstrcatW(path, L".loaded");
        HANDLE mark = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (mark != INVALID_HANDLE_VALUE) CloseHandle(mark);
    }
    return FALSE;
}
