// What Windows needs to know about each kind of control, in one table: the window class and
// styles it is created with, how its items or text and its state are shown in the window,
// what its notifications mean, or, for the kinds without a window, how its parent paints it.
// A new kind of control is one row here (and, when painted, one function in Win32Paint.cpp).
#pragma once

#include "platform/ui/win32/Win32Impl.h"

struct TControlKindTraits {
    TControlKind Kind;
    const wchar_t* Name;         // as the description for the tests names it
    const wchar_t* WindowClass;  // null: no window, its parent paints it
    DWORD Style, ExStyle;        // besides WS_CHILD | WS_CLIPSIBLINGS, visibility and enabling
    // Style bits that follow the control's settings (multi-line options, default button).
    DWORD (*Options)(const TControl& c);
    // The control's caption is its window text (a button, a field); else the window starts empty.
    bool CaptionIsText;
    // Puts the control's items (or lines) into its window.
    void (*Fill)(HWND hwnd, const TControl& c);
    // Shows the control's state (selection, position, checks, caret) in its window.
    void (*ShowState)(HWND hwnd, const TControl& c);
    // A WM_COMMAND notification of the window: what the user did, told to the control.
    void (*Notify)(HWND hwnd, TControl& c, UINT code);
    // Paints a control without a window into its rectangle of the parent's device context.
    void (*Paint)(TWin32Backend::TImpl& impl, HDC dc, const RECT& r, TControl& c, UINT dpi);
};

const TControlKindTraits& KindTraits(TControlKind kind);

// The painters of the kinds without a window (Win32Paint.cpp).
void PaintLabel(TWin32Backend::TImpl& impl, HDC dc, const RECT& r, TControl& c, UINT dpi);
void PaintBevel(TWin32Backend::TImpl& impl, HDC dc, const RECT& r, TControl& c, UINT dpi);
void PaintIcon(TWin32Backend::TImpl& impl, HDC dc, const RECT& r, TControl& c, UINT dpi);
