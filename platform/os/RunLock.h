// One setup program at a time per target folder: a run takes the folder's lock before it
// touches anything, and a second program started on the same folder meanwhile learns that
// it is taken. Windows: a named mutex in the machine's global namespace, so that a run as
// SYSTEM (a deployment) and one of a logged-on user see each other. Linux: flock on a file
// of the system's temporary folder (/tmp, whatever TMPDIR says, for the same reason), which
// its holder removes when it lets go. The
// name comes from the folder's path as the system writes it, upper-cased on Windows, where
// names are compared that way. The lock goes with the process, however it ends.
#pragma once

#include "platform/rtl/Types.h"

#include <cstdint>
#include <string>

class TFolderRunLock {
public:
    TFolderRunLock() = default;
    ~TFolderRunLock();
    TFolderRunLock(const TFolderRunLock&) = delete;
    TFolderRunLock& operator=(const TFolderRunLock&) = delete;

    // Takes the lock of `folder` (the target folder as the system names it, no trailing
    // backslash), giving up one held before. False when another run holds it. When the
    // system offers no lock at all (no temporary folder), the run goes on: true, unlocked.
    bool Acquire(const AnsiString& folder);
    void Release();
    bool Held() const { return FHandle != NoHandle; }

    // The name of the lock of a folder (the mutex's name, or the lock file's name).
    static AnsiString NameFor(const AnsiString& folder);

private:
    static constexpr intptr_t NoHandle = -1;
    intptr_t FHandle = NoHandle;  // a HANDLE on Windows, a descriptor on Linux
    std::string FLockFile;        // Linux: the file locked, removed when the lock goes
};
