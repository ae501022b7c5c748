// A small Windows program for the end-to-end checks under Wine: it finds a top-level window
// by its caption and presses one of its buttons the way the button itself would be pressed
// (BM_CLICK), so the checks do not depend on keyboard focus or a window manager.
//   wintool wait CAPTION [SECONDS]           exit 0 once a visible window has that caption
//   wintool click CAPTION BUTTON [SECONDS]   press the button with that text in that window
//   wintool gone CAPTION [SECONDS]           exit 0 once no visible window has that caption
//   wintool text CAPTION CLASS [SECONDS]     print, in UTF-8, the text of the first visible
//                                            control of that class (Edit, Static...) in that window
//   wintool list CAPTION [SECONDS]           print, in UTF-8, a line "class<TAB>visible<TAB>text"
//                                            for each control of that window
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

struct TSearch {
    const wchar_t* Text;
    HWND Found = nullptr;
};

// WM_GETTEXT itself: GetWindowTextW gives a window of another process only the text it was
// created with, never what an edit control holds now.
std::wstring TextOf(HWND hwnd) {
    wchar_t buffer[1024] = {};
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, 1023, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 5000,
                             &length))
        return L"";
    return buffer;
}

BOOL CALLBACK FindTopLevel(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<TSearch*>(param);
    if (IsWindowVisible(hwnd) && TextOf(hwnd) == search->Text) {
        search->Found = hwnd;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindButton(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<TSearch*>(param);
    wchar_t cls[64] = {};
    GetClassNameW(hwnd, cls, 63);
    if (_wcsicmp(cls, L"Button") == 0 && IsWindowVisible(hwnd) && TextOf(hwnd) == search->Text) {
        search->Found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Here Text is the class name.
BOOL CALLBACK FindOfClass(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<TSearch*>(param);
    wchar_t cls[64] = {};
    GetClassNameW(hwnd, cls, 63);
    if (_wcsicmp(cls, search->Text) == 0 && IsWindowVisible(hwnd)) {
        search->Found = hwnd;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK ListControl(HWND hwnd, LPARAM param) {
    auto* lines = reinterpret_cast<std::wstring*>(param);
    wchar_t cls[64] = {};
    GetClassNameW(hwnd, cls, 63);
    *lines += std::wstring(cls) + L"\t" + (IsWindowVisible(hwnd) ? L"1" : L"0") + L"\t" + TextOf(hwnd) + L"\n";
    return TRUE;
}

// Raw UTF-8 bytes on standard output, whatever the console's code page.
void PrintUtf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

HWND WaitWindow(const wchar_t* caption, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
        TSearch search{caption};
        EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&search));
        if (search.Found) return search.Found;
        Sleep(100);
    }
    return nullptr;
}

int Seconds(int argc, wchar_t** argv, int index) { return argc > index ? _wtoi(argv[index]) : 20; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    const std::wstring command = argv[1];
    if (command == L"wait") return WaitWindow(argv[2], Seconds(argc, argv, 3)) ? 0 : 1;
    if (command == L"gone") {
        for (int i = 0; i < Seconds(argc, argv, 3) * 10; ++i) {
            TSearch search{argv[2]};
            EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&search));
            if (!search.Found) return 0;
            Sleep(100);
        }
        return 1;
    }
    if (command == L"click" && argc >= 4) {
        HWND window = WaitWindow(argv[2], Seconds(argc, argv, 4));
        if (!window) return 1;
        TSearch search{argv[3]};
        EnumChildWindows(window, FindButton, reinterpret_cast<LPARAM>(&search));
        if (!search.Found) return 3;
        PostMessageW(search.Found, BM_CLICK, 0, 0);
        return 0;
    }
    if (command == L"text" && argc >= 4) {
        HWND window = WaitWindow(argv[2], Seconds(argc, argv, 4));
        if (!window) return 1;
        TSearch search{argv[3]};
        EnumChildWindows(window, FindOfClass, reinterpret_cast<LPARAM>(&search));
        if (!search.Found) return 3;
        PrintUtf8(TextOf(search.Found) + L"\n");
        return 0;
    }
    if (command == L"list") {
        HWND window = WaitWindow(argv[2], Seconds(argc, argv, 3));
        if (!window) return 1;
        std::wstring lines;
        EnumChildWindows(window, ListControl, reinterpret_cast<LPARAM>(&lines));
        PrintUtf8(lines);
        return 0;
    }
    return 2;
}
