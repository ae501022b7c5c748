// The console on Windows: the Unicode console functions when a stream is a console, UTF-8
// bytes when it is redirected.
#include "platform/os/Console.h"

#include "platform/os/win32/WinApi.h"
#include "platform/rtl/CodePage.h"

#include <shellapi.h>

#include <string>

namespace Console {

namespace {

// A console handle gets UTF-16 through WriteConsoleW, so the console's code page does not matter;
// a file or pipe gets UTF-8 bytes. A missing handle writes nothing, and write failures are
// ignored.
void Write(DWORD which, const AnsiString& text) {
    const HANDLE h = ::GetStdHandle(which);
    if (h == INVALID_HANDLE_VALUE || h == nullptr) return;
    DWORD mode = 0, done = 0;
    if (::GetConsoleMode(h, &mode)) {
        const std::u16string wide = Cp1251ToUtf16(text);
        ::WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr);
    } else {
        const std::string utf8 = Cp1251ToUtf8(text);
        ::WriteFile(h, utf8.data(), static_cast<DWORD>(utf8.size()), &done, nullptr);
    }
}

}  // namespace

// argc and argv are ignored; the wide command line is read so that text with no CP1251 form can be
// detected. Entry 0, the program, is skipped. On the first argument that fails, *bad gets its
// index in args, that argument is still appended, and the loop stops and returns false.
bool Arguments(int, char**, std::vector<AnsiString>& args, int* bad) {
    args.clear();
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide) return true;
    bool ok = true;
    for (int i = 1; i < count && ok; ++i) {
        AnsiString text;
        if (!WinText::TryNarrow(wide[i], text)) {
            if (bad) *bad = i - 1;
            ok = false;
        }
        args.push_back(text);
    }
    ::LocalFree(wide);
    return ok;
}

void WriteOut(const AnsiString& text) { Write(STD_OUTPUT_HANDLE, text); }
void WriteErr(const AnsiString& text) { Write(STD_ERROR_HANDLE, text); }

// Reads one character at a time so that nothing past the newline is consumed. CR is dropped, so
// CRLF and LF lines read alike. False only when the input ends before any character; an empty line
// ending in a newline returns true.
bool ReadLine(AnsiString& line) {
    const HANDLE h = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0, got = 0;
    std::wstring wide;
    if (::GetConsoleMode(h, &mode)) {
        wchar_t c;
        for (;;) {
            if (!::ReadConsoleW(h, &c, 1, &got, nullptr) || got == 0) {
                if (wide.empty()) return false;
                break;
            }
            if (c == L'\n') break;
            if (c != L'\r') wide += c;
        }
    } else {
        std::string utf8;
        char c;
        for (;;) {
            if (!::ReadFile(h, &c, 1, &got, nullptr) || got == 0) {
                if (utf8.empty()) return false;
                break;
            }
            if (c == '\n') break;
            if (c != '\r') utf8 += c;
        }
        AnsiString text;
        // If the whole line has no CP1251 form, ASCII bytes are kept and each other character
        // becomes one "?": its lead byte adds the "?" and its continuation bytes (10xxxxxx) add
        // nothing.
        if (TryUtf8ToCp1251(utf8, text)) {
            line = text;
            return true;
        }
        line.clear();
        for (unsigned char b : utf8)
            if (b < 0x80) line += static_cast<char>(b);
            else if ((b & 0xC0) != 0x80) line += '?';
        return true;
    }
    line.clear();
    for (wchar_t w : wide) {
        // A negative result means the unit has no CP1251 code.
        const int b = UnicodeToCp1251(static_cast<char32_t>(w));
        line += b < 0 ? '?' : static_cast<char>(b);
    }
    return true;
}


}  // namespace Console

namespace Console {

namespace {
// One argument as CommandLineToArgvW takes it back: quoted when it holds a blank or a quote
// or is empty, backslashes doubled only before a quote.
std::wstring QuotedArgument(const std::wstring& a) {
    // Example: the four characters a\"b become "a\\\"b", since a backslash run before a quote is
    // written 2n+1 times. An empty argument becomes "".
    if (!a.empty() && a.find_first_of(L" \t\"") == std::wstring::npos) return a;
    std::wstring out = L"\"";
    size_t slashes = 0;
    for (wchar_t c : a) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        out.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    out.append(2 * slashes, L'\\');
    return out + L"\"";
}
}  // namespace

// The program is taken from the first token of the joined line. CreateProcessW may write into its
// command-line buffer, so the writable line.data() is passed. Handles are not inherited and the
// wait has no limit. The result is -1 for no arguments, a failed start or an unreadable exit code.
int RunAndWait(const std::vector<AnsiString>& arguments) {
    if (arguments.empty()) return -1;
    std::wstring line;
    for (const AnsiString& a : arguments) {
        if (!line.empty()) line += L' ';
        line += QuotedArgument(WinText::Wide(a));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    ::CloseHandle(process.hThread);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    const bool got = ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hProcess);
    return got ? static_cast<int>(code) : -1;
}

}  // namespace Console
