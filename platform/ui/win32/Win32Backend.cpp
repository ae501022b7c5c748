// The backend's interface to the layer (UiBackend.h): measuring, message boxes and dialogs,
// showing, hiding and modal disabling of forms, timers and the wait for the next message.
// How windows are made, painted and driven is in the units Win32Impl.h lists.
#include "platform/ui/win32/Win32Impl.h"

#include "platform/os/win32/SystemLibrary.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/MessageForm.h"

#include <commctrl.h>
#include <commdlg.h>
#include <winnetwk.h>

#include <algorithm>

using namespace Win32Ui;

namespace {
constexpr UINT_PTR NoTimer = 0;
}  // namespace

TWin32Backend::TWin32Backend(void* instance) : FImpl(std::make_unique<TImpl>(static_cast<HINSTANCE>(instance))) {
    gImpl = FImpl.get();
}

void TWin32Backend::Start() {
    if (FStarted) return;
    FStarted = true;
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    FImpl->Icon = static_cast<HICON>(LoadImageW(FImpl->Instance, MAKEINTRESOURCEW(1), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProcedure;
    wc.hInstance = FImpl->Instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.hIcon = FImpl->Icon;
    wc.lpszClassName = FormClass;
    RegisterClassExW(&wc);
    wc.hIcon = nullptr;
    wc.lpszClassName = PanelClass;
    RegisterClassExW(&wc);
}

TWin32Backend::~TWin32Backend() {
    // By position, each entry copied: a window's messages may change the list (it is no tree
    // whose other entries stay where they are).
    for (size_t i = 0; i < FImpl->Forms.size(); ++i) {
        const auto [hwnd, form] = *(FImpl->Forms.begin() + i);
        form->FormPeer = nullptr;
        DestroyWindow(hwnd);
    }
    gImpl = nullptr;
}

// The layout is made in design pixels, but a text is measured as it will be drawn: in the
// font of the screen's DPI, whose glyphs do not grow in proportion (at 144 dpi a line of an
// 8 pt font is 20 pixels, not 19.5). Measured at 96 dpi and scaled, a message box came out a
// line short and a word wider, and the last line was not drawn at all. So: wrapped at the
// narrowest width the scaled rectangle can have (rounding may take a pixel), and the size
// rounded up to whole design pixels, with a pixel for the glyph that overhangs its advance
// (the half question mark of "Создать его?").
TSize TWin32Backend::MeasureText(const TFont& font, const AnsiString& text, int wrapWidth) {
    if (Windowless()) return FHeadless.MeasureText(font, text, wrapWidth);
    Start();
    const UINT dpi = SystemDpi();
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FImpl->Font(font, dpi));
    const std::wstring wide = W(text.empty() ? AnsiString(" ") : text);
    RECT r{0, 0, wrapWidth > 0 ? std::max(1, Scale(wrapWidth, dpi) - 1) : 0, 0};
    // Without wrapping the lines of the text still break at its line ends.
    const UINT layout = wrapWidth > 0 ? WrapFlags : (text.find('\n') != AnsiString::npos ? DT_EDITCONTROL : DT_SINGLELINE);
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &r, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | layout);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    const int overhang = 1;
    return {text.empty() ? 0 : UnscaleUp(static_cast<int>(r.right - r.left) + overhang, dpi),
            UnscaleUp(static_cast<int>(r.bottom - r.top) + overhang, dpi)};
}

TSize TWin32Backend::FrameExtent(TFormBorderStyle style, int borderIcons) {
    if (Windowless()) return FHeadless.FrameExtent(style, borderIcons);
    Start();
    TForm probe;
    probe.SetBorderStyle(style);
    probe.SetBorderIcons(borderIcons);
    const RECT frame = FrameFor(FormStyle(probe), FormExStyle(probe, false), DesignDpi);
    return {static_cast<int>(frame.right - frame.left), static_cast<int>(frame.bottom - frame.top)};
}

TRect TWin32Backend::ScreenArea(TPosition position) {
    if (Windowless()) return FHeadless.ScreenArea(position);
    Start();
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (position == poScreenCenter) SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    const UINT dpi = SystemDpi();
    return {Unscale(area.left, dpi), Unscale(area.top, dpi), Unscale(area.right, dpi), Unscale(area.bottom, dpi)};
}

int TWin32Backend::MessageBox(const TMessageBoxRequest& request) {
    Start();
    switch (request.Type) {
        case mtError: MessageBeep(MB_ICONHAND); break;
        case mtWarning: MessageBeep(MB_ICONEXCLAMATION); break;
        case mtConfirmation: MessageBeep(MB_ICONQUESTION); break;
        case mtInformation: MessageBeep(MB_ICONASTERISK); break;
        default: break;
    }
    TMessageForm box(request);
    return box.Execute();
}

bool TWin32Backend::OpenFile(const AnsiString& title, const AnsiString& filter, const AnsiString& initialDir,
                             AnsiString& fileName) {
    Start();
    std::wstring wideFilter = W(filter);
    for (wchar_t& ch : wideFilter)
        if (ch == L'|') ch = L'\0';
    wideFilter.append(2, L'\0');
    std::wstring buffer(MAX_PATH * 4, L'\0');
    const std::wstring start = W(fileName);
    std::copy(start.begin(), start.begin() + static_cast<std::ptrdiff_t>(std::min(start.size(), buffer.size() - 1)),
              buffer.begin());
    const std::wstring wideTitle = W(title), wideDir = W(initialDir);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = GetActiveWindow();
    ofn.lpstrFilter = wideFilter.c_str();
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrTitle = wideTitle.c_str();
    ofn.lpstrInitialDir = wideDir.c_str();
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&ofn)) return false;
    buffer.resize(buffer.find(L'\0'));
    AnsiString narrow;
    if (!WinText::TryNarrow(buffer, narrow)) {
        ::MessageDlg("Имя файла содержит символы, которые программа не может обработать.", mtError, mbOK);
        return false;
    }
    fileName = narrow;
    return true;
}

void TWin32Backend::ProcessMessages() {
    // Without windows there is nothing of the program's to dispatch.
    if (Windowless()) return;
    Start();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            Application->Terminate();
            return;
        }
        FImpl->Dispatch(msg);
    }
}

void TWin32Backend::SetBusyCursor(bool busy) {
    if (Windowless()) return;
    SetCursor(LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
}

// mpr.dll is not among the DLLs Windows always takes from its system folder: imported at the
// start, it would be searched beside the program first. It is loaded here, when the button is
// pressed, from the system folder alone; without it the button does nothing.
void TWin32Backend::ConnectNetworkDrive() {
    Start();
    using WNetConnectionDialogFn = DWORD(WINAPI*)(HWND, DWORD);
    static HMODULE mpr = LoadSystemLibrary(L"mpr.dll");
    auto dialog = mpr ? reinterpret_cast<WNetConnectionDialogFn>(
                            reinterpret_cast<void*>(GetProcAddress(mpr, "WNetConnectionDialog")))
                      : nullptr;
    if (dialog) dialog(GetActiveWindow(), RESOURCETYPE_DISK);
}

void TWin32Backend::FormShown(TForm& form) {
    Start();
    if (!TImpl::FormHwnd(form)) FImpl->CreateFormWindow(form);
    else FImpl->PlaceForm(form);
    HWND hwnd = TImpl::FormHwnd(form);
    ShowWindow(hwnd, form.WindowState() == wsMinimized   ? SW_SHOWMINIMIZED
                     : form.WindowState() == wsMaximized ? SW_SHOWMAXIMIZED
                                                         : SW_SHOWNORMAL);
    SetForegroundWindow(hwnd);
    UpdateWindow(hwnd);
}

void TWin32Backend::FormHidden(TForm& form) {
    if (HWND hwnd = TImpl::FormHwnd(form)) ShowWindow(hwnd, SW_HIDE);
}

void TWin32Backend::FormDestroyed(TForm& form) {
    HWND hwnd = TImpl::FormHwnd(form);
    if (!hwnd) return;
    FImpl->Forms.erase(hwnd);
    form.FormPeer = nullptr;
    for (TControl* c : form.AllControls()) c->Peer = nullptr;
    DestroyWindow(hwnd);
}

void TWin32Backend::ControlChanged(TControl& control, TChange what) {
    if (FImpl->Applying && (what == TChange::Bounds)) {
        // The window itself reported its new size or place: only its children follow.
        if (!dynamic_cast<TForm*>(&control)) FImpl->PlaceControl(control);
        return;
    }
    FImpl->SyncControl(control, what);
}

void TWin32Backend::FocusChanged(TForm& form) { FImpl->FocusControl(form); }

void TWin32Backend::ModalBegin(TForm& form) {
    Start();
    std::vector<HWND> disabled;
    for (size_t i = 0; i < FImpl->Forms.size(); ++i)  // as in the destructor
        if (const auto [hwnd, other] = *(FImpl->Forms.begin() + i);
            other != &form && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) {
            // Disabling a window takes the focus from its control: it is noted first, so that
            // the window gives it back when it is active again.
            FImpl->RememberFocus(*other);
            EnableWindow(hwnd, FALSE);
            disabled.push_back(hwnd);
        }
    FImpl->Disabled.push_back(disabled);
}

void TWin32Backend::ModalEnd(TForm&) {
    if (FImpl->Disabled.empty()) return;
    const std::vector<HWND> disabled = FImpl->Disabled.back();
    FImpl->Disabled.pop_back();
    for (HWND hwnd : disabled)
        if (FImpl->Forms.count(hwnd)) EnableWindow(hwnd, TRUE);
    if (!disabled.empty() && FImpl->Forms.count(disabled.back())) SetActiveWindow(disabled.back());
}

void TWin32Backend::TimerChanged(TTimer& timer) {
    TimerDestroyed(timer);
    if (!timer.Enabled()) return;
    const UINT_PTR id = SetTimer(nullptr, NoTimer, static_cast<UINT>(std::max(1, timer.Interval())), nullptr);
    if (id == NoTimer) return;
    timer.Peer = reinterpret_cast<void*>(id);
    FImpl->Timers[id] = &timer;
}

void TWin32Backend::TimerDestroyed(TTimer& timer) {
    const auto id = reinterpret_cast<UINT_PTR>(timer.Peer);
    if (id == NoTimer) return;
    KillTimer(nullptr, id);
    FImpl->Timers.erase(id);
    timer.Peer = nullptr;
}

void TWin32Backend::HandleMessage(TForm*) {
    Start();
    if (Application->Terminated()) return;
    MSG msg;
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) {
        Application->Terminate();
        return;
    }
    FImpl->Dispatch(msg);
}

void TWin32Backend::TerminateRequested() { PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0); }
