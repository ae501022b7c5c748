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
//   wintool check CAPTION [SECONDS]          asks a window of the setup program to describe its
//                                            controls (platform/ui/win32/WindowDescription.h),
//                                            measures each text with the control's font as it is
//                                            drawn (DrawText DT_CALCRECT, and the overhang of the
//                                            last glyph) and prints "fits" or "CUT" for it, then
//                                            "focus NAME" for the control that has the keyboard
//                                            focus; exit 4 when a text is cut, 5 when no control
//                                            of the window has the focus
//   wintool settext CAPTION TEXT [SECONDS]   puts TEXT into the first visible field, as typing would
//   wintool firstline CAPTION [SECONDS]      the first visible line of the first multi-line field
//   wintool hold FILE SECONDS                keeps FILE open as a running program keeps its own
//                                            file (others may read it, not move, delete or write
//                                            it) for that long; exit 1 when it cannot be opened
// An empty CAPTION names the setup program's window without a caption (the run window).
#include "platform/ui/win32/WindowDescription.h"

#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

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

bool IsClass(HWND hwnd, const wchar_t* name) {
    wchar_t cls[64] = {};
    GetClassNameW(hwnd, cls, 63);
    return _wcsicmp(cls, name) == 0;
}

BOOL CALLBACK FindTopLevel(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<TSearch*>(param);
    if (IsWindowVisible(hwnd) && TextOf(hwnd) == search->Text &&
        (*search->Text || IsClass(hwnd, L"VornSetupForm"))) {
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

// ---- check: the description of a window, measured -----------------------------------------

std::wstring gDescription;

LRESULT CALLBACK ReceiverProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (data->dwData == WindowDescription::DataTag)
            gDescription.assign(static_cast<const wchar_t*>(data->lpData), data->cbData / sizeof(wchar_t));
        return TRUE;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos) return parts;
        start = end + 1;
    }
}

std::wstring Unescaped(const std::wstring& text) {
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const wchar_t next = text[++i];
        out += next == L't' ? L'\t' : next == L'r' ? L'\r' : next == L'n' ? L'\n' : next;
    }
    return out;
}

struct TItem {
    std::wstring Kind, Name, Text, Face;
    HWND Window = nullptr;
    bool Showing = false;
    RECT Rect{};
    int Height = 0, Weight = 400;
    bool Italic = false;
    UINT Flags = 0;
};

bool ReadDescription(HWND window, std::vector<TItem>& items) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ReceiverProcedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"WinToolReceiver";
    RegisterClassW(&wc);
    HWND receiver = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    if (!receiver) return false;
    const UINT request = RegisterWindowMessageW(WindowDescription::RequestName);
    DWORD_PTR answer = 0;
    const bool sent = SendMessageTimeoutW(window, request, reinterpret_cast<WPARAM>(receiver), 0, SMTO_ABORTIFHUNG,
                                          5000, &answer) != 0;
    DestroyWindow(receiver);
    if (!sent || answer != static_cast<DWORD_PTR>(WindowDescription::Answered) || gDescription.empty()) return false;
    for (const std::wstring& line : Split(gDescription, L'\n')) {
        const std::vector<std::wstring> f = Split(line, L'\t');
        if (f.size() < 14) continue;
        TItem item;
        item.Kind = f[0];
        item.Name = f[1];
        item.Window = reinterpret_cast<HWND>(static_cast<uintptr_t>(wcstoull(f[2].c_str(), nullptr, 16)));
        item.Showing = f[3] == L"1";
        item.Rect = {_wtoi(f[4].c_str()), _wtoi(f[5].c_str()), _wtoi(f[6].c_str()), _wtoi(f[7].c_str())};
        item.Face = f[8];
        item.Height = _wtoi(f[9].c_str());
        item.Weight = _wtoi(f[10].c_str());
        item.Italic = f[11] == L"1";
        item.Flags = static_cast<UINT>(wcstoul(f[12].c_str(), nullptr, 10));
        item.Text = Unescaped(f[13]);
        items.push_back(item);
    }
    return !items.empty();
}

// The room a text needs in the control's font: as DrawText lays it out, plus what the last
// glyph of each line reaches past its advance (an italic letter, the curve of a question mark).
SIZE Needed(HDC dc, const TItem& item, int width) {
    HFONT font = CreateFontW(-item.Height, 0, 0, 0, item.Weight, item.Italic, FALSE, FALSE, RUSSIAN_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                             item.Face.c_str());
    HGDIOBJ old = SelectObject(dc, font);
    const UINT layout = item.Flags & (DT_SINGLELINE | DT_WORDBREAK | DT_EDITCONTROL | DT_EXPANDTABS | DT_NOPREFIX);
    RECT r{0, 0, (item.Flags & DT_WORDBREAK) ? width : 0, 0};
    DrawTextW(dc, item.Text.c_str(), static_cast<int>(item.Text.size()), &r, DT_CALCRECT | layout);
    int overhang = 0;
    const wchar_t last = item.Text.empty() ? L' ' : item.Text.back();
    ABC abc{};
    if (GetCharABCWidthsW(dc, last, last, &abc) && abc.abcC < 0) overhang = -abc.abcC;
    SelectObject(dc, old);
    DeleteObject(font);
    return {static_cast<LONG>(r.right - r.left + overhang), static_cast<LONG>(r.bottom - r.top)};
}

int Check(HWND window) {
    std::vector<TItem> items;
    if (!ReadDescription(window, items)) {
        PrintUtf8(L"no description from the window\n");
        return 3;
    }
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    HDC dc = GetDC(nullptr);
    int cut = 0;
    std::wstring focused;
    std::wstring out;
    for (const TItem& item : items) {
        if (item.Window && item.Window == info.hwndFocus) focused = item.Name;
        if (!item.Showing || item.Text.empty()) continue;
        // What the control holds is what was described.
        if (item.Window && (item.Kind == L"Button" || item.Kind == L"Edit") && TextOf(item.Window) != item.Text) {
            out += L"CUT\t" + item.Kind + L"\t" + item.Name + L"\tshows another text: " + TextOf(item.Window) + L"\n";
            ++cut;
            continue;
        }
        const int width = item.Rect.right - item.Rect.left, height = item.Rect.bottom - item.Rect.top;
        int roomWidth = width, roomHeight = height;
        if (item.Kind == L"Button") {
            roomWidth -= 8;  // the button's frame and its focus rectangle
            roomHeight -= 4;
        } else if (item.Kind == L"Edit") {
            roomHeight -= 4;  // the sunken edge
        } else if (item.Kind != L"Label" && item.Kind != L"Item") {
            continue;  // scrolling lists and fields, bars, the form's caption
        }
        SIZE need = Needed(dc, item, roomWidth);
        // A field scrolls its text sideways: only its height must hold it.
        if (item.Kind == L"Edit") need.cx = 0;
        const bool fits = need.cx <= roomWidth && need.cy <= roomHeight;
        if (!fits) ++cut;
        out += std::wstring(fits ? L"fits" : L"CUT") + L"\t" + item.Kind + L"\t" + item.Name + L"\t" +
               std::to_wstring(need.cx) + L"x" + std::to_wstring(need.cy) + L" in " + std::to_wstring(roomWidth) + L"x" +
               std::to_wstring(roomHeight) + L"\t" + Split(item.Text, L'\n')[0] + L"\n";
    }
    ReleaseDC(nullptr, dc);
    out += L"focus\t" + (focused.empty() ? std::wstring(L"-") : focused) + L"\n";
    PrintUtf8(out);
    if (cut) return 4;
    return focused.empty() ? 5 : 0;
}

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
    if (command == L"check") {
        HWND window = WaitWindow(argv[2], Seconds(argc, argv, 3));
        if (!window) return 1;
        return Check(window);
    }
    if (command == L"settext" && argc >= 4) {
        HWND window = WaitWindow(argv[2], Seconds(argc, argv, 4));
        if (!window) return 1;
        TSearch search{L"Edit"};
        EnumChildWindows(window, FindOfClass, reinterpret_cast<LPARAM>(&search));
        if (!search.Found) return 3;
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(search.Found, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[3]), SMTO_ABORTIFHUNG, 5000,
                            &ignored);
        return 0;
    }
    if (command == L"hold" && argc >= 4) {
        HANDLE file = CreateFileW(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
        if (file == INVALID_HANDLE_VALUE) return 1;
        Sleep(static_cast<DWORD>(Seconds(argc, argv, 3)) * 1000);
        CloseHandle(file);
        return 0;
    }
    if (command == L"firstline") {
        HWND window = WaitWindow(argv[2], Seconds(argc, argv, 3));
        if (!window) return 1;
        TSearch search{L"Edit"};
        EnumChildWindows(window, FindOfClass, reinterpret_cast<LPARAM>(&search));
        if (!search.Found) return 3;
        DWORD_PTR line = 0;
        SendMessageTimeoutW(search.Found, EM_GETFIRSTVISIBLELINE, 0, 0, SMTO_ABORTIFHUNG, 5000, &line);
        PrintUtf8(std::to_wstring(line) + L"\n");
        return 0;
    }
    return 2;
}
