// The console on Linux: UTF-8 on every stream, the temporary folder from TMPDIR.
#include "platform/os/Console.h"

#include "platform/os/posix/PathMap.h"
#include "platform/os/posix/PosixFiles.h"
#include "platform/rtl/CodePage.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Console {

// Each argument after the program name is converted from UTF-8 to CP1251. At the first one that
// cannot be converted, the function stops and reports its index among the returned arguments
// through `bad`, so argv[3] gives 2. `args` then holds only the arguments converted before it.
bool Arguments(int argc, char** argv, std::vector<AnsiString>& args, int* bad) {
    args.clear();
    for (int i = 1; i < argc; ++i) {
        AnsiString text;
        if (!TryUtf8ToCp1251(argv[i], text)) {
            if (bad) *bad = i - 1;
            return false;
        }
        args.push_back(text);
    }
    return true;
}

void WriteOut(const AnsiString& text) {
    const std::string utf8 = Cp1251ToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

void WriteErr(const AnsiString& text) {
    // stdout is flushed first so that an error text appears after everything written to stdout
    // before it. It must not overtake output still in the buffer. stderr is flushed after the
    // write for the same reason.
    std::fflush(stdout);
    const std::string utf8 = Cp1251ToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
}

bool ReadLine(AnsiString& line) {
    std::string utf8;
    if (!std::getline(std::cin, utf8)) return false;
    // A line ending in CR LF loses its CR, so input typed on or piped from Windows reads the same
    // as a Linux line.
    if (!utf8.empty() && utf8.back() == '\r') utf8.pop_back();
    if (!TryUtf8ToCp1251(utf8, line)) {
        line.clear();
        // When the line is not convertible, ASCII bytes are kept and every byte that is not a
        // UTF-8 continuation byte (0x80 to 0xBF) becomes one '?'. A two-byte "é" therefore yields
        // a single '?'.
        for (unsigned char c : utf8)
            if (c < 0x80) line += static_cast<char>(c);
            else if ((c & 0xC0) != 0x80) line += '?';
    }
    return true;
}

AnsiString TempDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string host = tmp && *tmp ? tmp : "/tmp";
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    AnsiString path;
    // When TMPDIR names a folder the path map cannot express, /tmp is used instead. Trailing
    // slashes were already removed, so "/tmp/" maps as "/tmp" while "/" stays "/".
    if (!PathMap::FromHost(host, path)) PathMap::FromHost("/tmp", path);
    return path;
}

unsigned ProcessId() { return static_cast<unsigned>(::getpid()); }

int RunAndWait(const std::vector<AnsiString>& arguments) {
    if (arguments.empty()) return -1;
    std::vector<std::string> utf8;
    for (const AnsiString& a : arguments) utf8.push_back(Cp1251ToUtf8(a));
    std::vector<char*> argv;
    for (std::string& a : utf8) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH for argv[0] and passes this process's environment. It returns its
    // failure rather than setting errno, which is why `error` goes straight to SetError.
    const int error = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        PosixFiles::SetError(error);
        return -1;
    }
    int status = 0;
    // A wait interrupted by a signal is retried. Any other failure gives -1 without touching the
    // kept error.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // A normal exit gives its own status. Death by a signal gives 128 plus the signal number, so
    // SIGKILL (9) gives 137. Any other state gives 128.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace Console
