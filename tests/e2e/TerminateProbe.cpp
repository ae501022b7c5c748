// A program linked as the Windows programs are, whose exception nobody catches: a substr past
// the end of a string. tests/e2e/release checks what the run-time then writes to the standard
// error stream (platform/os/win32/CxxRuntime.cpp) and that the program ends abnormally.
#include <cstddef>
#include <string>

int main(int argc, char**) {
    const std::string text("abc");
    return static_cast<int>(text.substr(static_cast<size_t>(argc) + 4).size());
}
