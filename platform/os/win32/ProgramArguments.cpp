// The running program's arguments on Windows: its command line split as Windows programs
// split it (a window program gets no argv of its own).
#include "platform/os/CommandLine.h"

#include "platform/os/win32/WinApi.h"
#include "platform/rtl/CodePage.h"

#include <shellapi.h>

namespace {

// CP1251 text of a UTF-16 argument; "_" for each character CP1251 cannot hold.
bool Narrowed(const wchar_t* wide, AnsiString& out) {
    bool whole = true;
    out.clear();
    for (const wchar_t* p = wide; *p; ++p) {
        const bool pair = *p >= 0xD800 && *p <= 0xDBFF && p[1] != 0;
        const int b = pair ? -1 : UnicodeToCp1251(static_cast<char32_t>(*p));
        if (b < 0) whole = false;
        out += b < 0 ? '_' : static_cast<char>(b);
        if (pair) ++p;
    }
    return whole;
}

}  // namespace

bool ProgramArguments(std::vector<AnsiString>& args) {
    args.clear();
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv) return true;
    bool representable = true;
    for (int i = 1; i < count; ++i) {
        AnsiString arg;
        if (!Narrowed(argv[i], arg)) representable = false;
        args.push_back(arg);
    }
    LocalFree(argv);
    return representable;
}
