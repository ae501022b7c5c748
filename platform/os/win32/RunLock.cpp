// The folder's lock on Windows: a named mutex, "Global\vornsetup-<hash>". The mutex exists
// while any process has it open; its owner is of no matter, only whether it was there.
#include "platform/os/RunLock.h"

#include "platform/os/win32/WinApi.h"

TFolderRunLock::~TFolderRunLock() { Release(); }

bool TFolderRunLock::Acquire(const AnsiString& folder) {
    Release();
    const std::wstring name = L"Global\\" + WinText::Wide(NameFor(folder));
    HANDLE h = ::CreateMutexW(nullptr, FALSE, name.c_str());
    const DWORD error = ::GetLastError();
    if (h && error == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(h);
        return false;
    }
    // A mutex of another user's run (SYSTEM's, say) that this one may not open is there all
    // the same.
    if (!h) return error != ERROR_ACCESS_DENIED;
    FHandle = reinterpret_cast<intptr_t>(h);
    return true;
}

void TFolderRunLock::Release() {
    if (!Held()) return;
    ::CloseHandle(reinterpret_cast<HANDLE>(FHandle));
    FHandle = NoHandle;
}
