// The temporary folder and the process number of Console.h, in a unit of their own: the
// setup program names its run log with them and links none of the console's streams.
#include "platform/os/Console.h"

#include "platform/os/win32/WinApi.h"

#include <string>

namespace Console {

AnsiString TempDir() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, buffer);
    AnsiString path;
    if (n == 0 || n > MAX_PATH || !WinText::TryNarrow(std::wstring(buffer, n), path)) return "C:\\Windows\\Temp";
    while (path.size() > 3 && path.back() == '\\') path.pop_back();
    return path;
}

unsigned ProcessId() { return static_cast<unsigned>(::GetCurrentProcessId()); }

}  // namespace Console
