// The running program's arguments on Linux, from the kernel's record of its command line, so
// that a program whose entry point has no argv (the window programs) can read them too.
#include "platform/os/CommandLine.h"

#include "platform/rtl/CodePage.h"

#include <fstream>
#include <iterator>
#include <string>

bool ProgramArguments(std::vector<AnsiString>& args) {
    args.clear();
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    bool representable = true;
    size_t start = all.find('\0');  // the program's own name comes first
    while (start != std::string::npos && start + 1 < all.size()) {
        const size_t end = all.find('\0', start + 1);
        const std::string utf8 = all.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        AnsiString arg;
        if (!Utf8ToAnsi(utf8, arg)) representable = false;
        args.push_back(arg);
        start = end;
    }
    return representable;
}
