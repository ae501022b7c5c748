// What the units of the win32 backend share: design pixels and DPI, fonts, text conversion,
// and the backend's state (TWin32Backend::TImpl) with the operations each unit defines:
//   Win32Windows.cpp     creating and placing windows, and showing a control's state in them
//   Win32Paint.cpp       painting what has no window of its own (labels, bevels, icons, check marks)
//   Win32Procedure.cpp   the window procedure and the message loop with its key routing
//   Win32Describe.cpp    the description of a window for the end-to-end checks
//   Win32ControlKinds.*  one table: what Windows needs to know about each kind of control
#pragma once

#include "platform/os/win32/WinApi.h"
#include "platform/rtl/SortedMap.h"
#include "platform/ui/win32/Win32Backend.h"

#include <string>
#include <tuple>
#include <vector>

namespace Win32Ui {

constexpr int DesignDpi = 96;
constexpr int CheckBoxSize = 13;
constexpr int CheckBoxGap = 4;
constexpr int ComboDropHeight = 200;
constexpr const wchar_t* FormClass = L"VornSetupForm";
constexpr const wchar_t* PanelClass = L"VornSetupPanel";

UINT SystemDpi();
UINT WindowDpi(HWND hwnd);
int Scale(int value, UINT dpi);
int Unscale(int value, UINT dpi);
// A device size in design pixels, rounded up: scaled back it holds the device size again.
int UnscaleUp(int value, UINT dpi);
COLORREF ColorRef(TColor color);
DWORD FormStyle(const TForm& form);
DWORD FormExStyle(const TForm& form, bool main);
RECT FrameFor(DWORD style, DWORD ex, UINT dpi);
TShiftState CurrentShift();
inline std::wstring W(const AnsiString& text) { return WinText::Wide(text); }
std::wstring WindowText(HWND hwnd);

// Wrapped text breaks a word longer than the line as an edit control does: a deep folder in
// a message has no blank to wrap at and would otherwise run past the box and be cut off.
constexpr UINT WrapFlags = DT_WORDBREAK | DT_EDITCONTROL;
// How a label's text is drawn: measuring and painting must use the same flags.
UINT LabelFlags(const TLabel& label);

}  // namespace Win32Ui

struct TWin32Backend::TImpl {
    HINSTANCE Instance;
    HICON Icon = nullptr;
    TSortedMap<HWND, TForm*> Forms;
    TSortedMap<std::tuple<std::string, int, int, int, UINT>, HFONT> Fonts;
    TSortedMap<UINT_PTR, TTimer*> Timers;
    std::vector<std::vector<HWND>> Disabled;  // per modal loop, the windows it disabled
    bool Applying = false;                    // the backend itself is moving a window

    explicit TImpl(HINSTANCE instance) : Instance(instance) {}
    ~TImpl();

    HFONT Font(const TFont& font, UINT dpi);

    static HWND Hwnd(const TControl& c) { return static_cast<HWND>(c.Peer); }
    static HWND FormHwnd(const TForm& f) { return static_cast<HWND>(f.FormPeer); }
    static HWND ParentHwnd(const TControl& c);
    static TControl* ControlOf(HWND hwnd) {
        return hwnd ? reinterpret_cast<TControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)) : nullptr;
    }
    UINT Dpi(const TControl& c) const;
    TForm* FormOf(HWND hwnd) const;

    // Win32Windows.cpp
    void CreateFormWindow(TForm& form);
    void CreateControl(TControl& c);
    void CreateChildren(TWinControl& parent);
    void PlaceControl(TControl& c);
    void PlaceForm(TForm& form);
    void SyncControl(TControl& c, TChange what);
    void FillItems(TControl& c);
    void RelayoutForm(TForm& form);
    // The focus on the form's control (TForm::ControlToFocus), when the form is the active window.
    void FocusControl(TForm& form);
    // The control of `form` that has the keyboard focus now becomes its active control.
    void RememberFocus(TForm& form);

    // Win32Paint.cpp
    void Paint(TWinControl& owner, HWND hwnd);
    void PaintControl(HDC dc, const RECT& r, TControl& c, UINT dpi);
    void DrawCheckListItem(HWND hwnd, const DRAWITEMSTRUCT& item);

    // Win32Procedure.cpp
    LRESULT Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    bool PreTranslate(MSG& msg);
    void Dispatch(MSG& msg);

    // Win32Describe.cpp: answers the describe request of a test tool (WM_COPYDATA to its window).
    void Describe(HWND hwnd, HWND requester);
};

namespace Win32Ui {
extern TWin32Backend::TImpl* gImpl;
LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CheckListProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data);
}  // namespace Win32Ui
