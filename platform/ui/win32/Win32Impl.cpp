// The shared helpers of the win32 backend (Win32Impl.h): DPI, scaling, styles, fonts.
#include "platform/ui/win32/Win32Impl.h"

#include <algorithm>

namespace Win32Ui {

namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

// Functions of newer Windows versions, looked up in user32 (already loaded: no search).
struct TDpiApi {
    // Both pointers stay null when user32 lacks the function. Callers test them and fall back to
    // the system DPI and to AdjustWindowRectEx.
    GetDpiForWindowFn GetDpiForWindow = nullptr;
    AdjustForDpiFn AdjustWindowRectExForDpi = nullptr;
    TDpiApi() {
        HMODULE user32 = GetModuleHandleW(L"user32.dll");
        if (!user32) return;
        // Casting through void* avoids the compiler warning about casting between unrelated
        // function-pointer types such as FARPROC.
        GetDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
            reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")));
        AdjustWindowRectExForDpi = reinterpret_cast<AdjustForDpiFn>(
            reinterpret_cast<void*>(GetProcAddress(user32, "AdjustWindowRectExForDpi")));
    }
};

const TDpiApi& DpiApi() {
    // As a function-local static, the lookup happens once, on the first call, and its
    // initialisation is thread-safe.
    static TDpiApi api;
    return api;
}

}  // namespace

TWin32Backend::TImpl* gImpl = nullptr;

// LOGPIXELSY of the screen DC is the DPI the process sees for the whole system. A failed query (0
// or less) falls back to DesignDpi.
UINT SystemDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : DesignDpi;
}

// The window's own DPI is preferred because it follows its monitor. A null window, a missing
// function or a 0 result fall back to the system DPI.
UINT WindowDpi(HWND hwnd) {
    if (hwnd && DpiApi().GetDpiForWindow) {
        const UINT dpi = DpiApi().GetDpiForWindow(hwnd);
        if (dpi) return dpi;
    }
    return SystemDpi();
}

// MulDiv computes in 64 bits and rounds to the nearest value: at 144 dpi, 13 becomes 19.5, which
// rounds to 20.
int Scale(int value, UINT dpi) { return MulDiv(value, static_cast<int>(dpi), DesignDpi); }
// This is the inverse, also rounded: at 144 dpi, 20 becomes 13.33, which rounds to 13.
int Unscale(int value, UINT dpi) { return MulDiv(value, DesignDpi, static_cast<int>(dpi)); }
// At 240 dpi a device size of 6 unscales to 2, which scales back to only 5. UnscaleUp gives (576 +
// 239) / 240 = 3, which scales back to 8.
int UnscaleUp(int value, UINT dpi) {
    return (value * DesignDpi + static_cast<int>(dpi) - 1) / static_cast<int>(dpi);
}

COLORREF ColorRef(TColor color) {
    // With clSystemColor set, the low byte names a system colour, which is read at the time of the
    // call. Any other value is used as an RGB COLORREF as it stands.
    if (color & clSystemColor) return GetSysColor(static_cast<int>(color & 0xFF));
    return static_cast<COLORREF>(color);
}

DWORD FormStyle(const TForm& form) {
    // WS_CLIPCHILDREN keeps the form's own painting of windowless controls from drawing over its
    // child windows.
    DWORD style = WS_CLIPCHILDREN;
    switch (form.BorderStyle()) {
        case bsNone: style |= WS_POPUP; break;
        case bsSizeable: style |= WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME; break;
        // Any other border style is a captioned popup without a thick frame, so the user cannot
        // resize it.
        default: style |= WS_POPUP | WS_CAPTION; break;
    }
    // The system menu and the minimize and maximize boxes need a caption and biSystemMenu. Without
    // the system menu, the biMinimize and biMaximize flags have no effect.
    if (form.BorderStyle() != bsNone && (form.BorderIcons() & biSystemMenu)) {
        style |= WS_SYSMENU;
        if (form.BorderIcons() & biMinimize) style |= WS_MINIMIZEBOX;
        if (form.BorderIcons() & biMaximize) style |= WS_MAXIMIZEBOX;
    }
    return style;
}

DWORD FormExStyle(const TForm& form, bool main) {
    // WS_EX_CONTROLPARENT lets dialog navigation with Tab descend into child windows, and the
    // panel row carries it for the same reason.
    DWORD ex = WS_EX_CONTROLPARENT;
    if (form.BorderStyle() == bsDialog) ex |= WS_EX_DLGMODALFRAME;
    // WS_EX_APPWINDOW gives the main form a taskbar button even though it is a popup window.
    if (main) ex |= WS_EX_APPWINDOW;
    return ex;
}

// Starting from an empty client rectangle, the result holds the frame's thickness: left and top
// are negative, and right and bottom are positive. No menu bar is assumed.
RECT FrameFor(DWORD style, DWORD ex, UINT dpi) {
    RECT r{0, 0, 0, 0};
    if (DpiApi().AdjustWindowRectExForDpi)
        DpiApi().AdjustWindowRectExForDpi(&r, style, FALSE, ex, dpi);
    else
        AdjustWindowRectEx(&r, style, FALSE, ex);
    return r;
}

// A negative GetKeyState value means the key was down when the current message was generated, not
// necessarily at this moment.
TShiftState CurrentShift() {
    TShiftState shift = 0;
    if (GetKeyState(VK_SHIFT) < 0) shift |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0) shift |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
    return shift;
}

std::wstring WindowText(HWND hwnd) {
    const int length = GetWindowTextLengthW(hwnd);
    // One extra character makes room for the terminator. The string is then cut to the count
    // actually copied, so a failing call (0) gives an empty string.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(static_cast<size_t>(std::max(0, got)));
    return text;
}

UINT LabelFlags(const TLabel& label) {
    // DT_NOPREFIX shows "&" as itself instead of underlining the next letter, and DT_EXPANDTABS
    // expands tab characters.
    UINT flags = DT_NOPREFIX | DT_EXPANDTABS;
    flags |= label.WordWrap() ? WrapFlags : DT_SINGLELINE;
    if (label.Alignment() == taRightJustify) flags |= DT_RIGHT;
    if (label.Alignment() == taCenter) flags |= DT_CENTER;
    return flags;
}

}  // namespace Win32Ui

using namespace Win32Ui;

// The cache owns every font handle, so they are deleted here. Timers were set without a window, so
// each is killed by its id with a null window.
TWin32Backend::TImpl::~TImpl() {
    for (auto& [key, font] : Fonts) DeleteObject(font);
    for (auto& [id, timer] : Timers) KillTimer(nullptr, id);
}

// DPI is part of the cache key, so one font shown at two DPIs gets two handles. Each handle is
// created once and lives until the backend is destroyed.
HFONT TWin32Backend::TImpl::Font(const TFont& font, UINT dpi) {
    const auto key = std::make_tuple(font.Name, font.Height, font.Style, font.Charset, dpi);
    auto it = Fonts.find(key);
    if (it != Fonts.end()) return it->second;
    // A negative height asks for the character height, without internal leading, in device pixels:
    // Height 8 at 120 dpi requests -10.
    const HFONT created = CreateFontW(-Scale(font.Height, dpi), 0, 0, 0, (font.Style & fsBold) ? FW_BOLD : FW_NORMAL,
                                      (font.Style & fsItalic) ? TRUE : FALSE, FALSE, FALSE,
                                      static_cast<BYTE>(font.Charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                      DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, W(font.Name).c_str());
    Fonts[key] = created;
    return created;
}

// A control placed directly on a form has the form window as its parent. A nested control has its
// parent panel's window, and a control with no parent has none.
HWND TWin32Backend::TImpl::ParentHwnd(const TControl& c) {
    TWinControl* parent = c.Parent();
    if (!parent) return nullptr;
    if (auto* form = dynamic_cast<TForm*>(parent)) return FormHwnd(*form);
    return Hwnd(*parent);
}

// A form whose window is not created yet, or a control on no form, falls back to the system DPI.
UINT TWin32Backend::TImpl::Dpi(const TControl& c) const {
    TForm* form = c.Form();
    return form && FormHwnd(*form) ? WindowDpi(FormHwnd(*form)) : SystemDpi();
}

TForm* TWin32Backend::TImpl::FormOf(HWND hwnd) const {
    // Going up to the root window lets a message for any child resolve to its form. A window under
    // no known form gives null.
    auto it = Forms.find(GetAncestor(hwnd, GA_ROOT));
    return it == Forms.end() ? nullptr : it->second;
}
