// Creating and placing windows: a window per form and per windowed control, made from the
// table of control kinds, placed in design pixels scaled to the window's DPI, and kept in
// step with the control's text, items and state.
#include "platform/ui/win32/Win32ControlKinds.h"

#include <commctrl.h>

using namespace Win32Ui;

void TWin32Backend::TImpl::CreateFormWindow(TForm& form) {
    const bool main = Application->MainForm() == &form;
    HWND owner = nullptr;
    if (!main && Application->MainForm() && FormHwnd(*Application->MainForm()))
        owner = FormHwnd(*Application->MainForm());
    const DWORD style = FormStyle(form), ex = FormExStyle(form, main);
    // The window is first made at the system DPI because its monitor is known only once it exists;
    // the check below then places it again from the same design values when its own DPI differs.
    const UINT dpi = SystemDpi();
    // frame.right - frame.left and frame.bottom - frame.top are the frame's total width and
    // height, added to the scaled client size so that the client area, not the outer window,
    // matches the form's design size.
    const RECT frame = FrameFor(style, ex, dpi);
    HWND hwnd = CreateWindowExW(ex, FormClass, W(form.Caption()).c_str(), style, Scale(form.ScreenLeft(), dpi),
                                Scale(form.ScreenTop(), dpi),
                                Scale(form.ClientWidth(), dpi) + frame.right - frame.left,
                                Scale(form.ClientHeight(), dpi) + frame.bottom - frame.top, owner, nullptr, Instance,
                                nullptr);
    if (!hwnd) throw EOutOfResources("Не удалось создать окно: " + WinText::ErrorText(GetLastError()));
    // The handle is stored on the form and in Forms before the placement and the children below
    // run.
    form.FormPeer = hwnd;
    Forms[hwnd] = &form;
    if (Icon) {
        SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(Icon));
        SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(Icon));
    }
    // The monitor the window lies on decides its scale.
    if (WindowDpi(hwnd) != dpi) PlaceForm(form);
    CreateChildren(form);
}

// Depth first: a control's window is made before the recursion reaches its children, so they find
// a parent window. Controls that already have a Peer are skipped, so a second call only adds the
// missing ones. Painted containers are still walked.
void TWin32Backend::TImpl::CreateChildren(TWinControl& parent) {
    for (TControl* c : parent.Controls()) {
        if (c->Windowed() && !c->Peer) CreateControl(*c);
        if (auto* wc = dynamic_cast<TWinControl*>(c)) CreateChildren(*wc);
    }
}

void TWin32Backend::TImpl::CreateControl(TControl& c) {
    HWND parent = ParentHwnd(c);
    const TControlKindTraits& kind = KindTraits(c.Kind());
    // Returns without a window for kinds the table gives no window class, and when no parent
    // window exists yet.
    if (!parent || !kind.WindowClass) return;
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | kind.Style;
    if (kind.Options) style |= kind.Options(c);
    if (c.Visible()) style |= WS_VISIBLE;
    if (!c.Enabled()) style |= WS_DISABLED;
    // The window starts at zero size and is given its place by PlaceControl at the end. Kinds
    // whose caption is not their window text start empty and get their content from FillItems.
    HWND hwnd = CreateWindowExW(kind.ExStyle, kind.WindowClass, W(kind.CaptionIsText ? c.Caption() : AnsiString()).c_str(),
                                style, 0, 0, 0, 0, parent, nullptr, Instance, nullptr);
    if (!hwnd) throw EOutOfResources("Не удалось создать элемент окна: " + WinText::ErrorText(GetLastError()));
    c.Peer = hwnd;
    // The window's user data points back to its control.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&c));
    if (c.Kind() == TControlKind::CheckListBox)
        SetWindowSubclass(hwnd, CheckListProcedure, 1, reinterpret_cast<DWORD_PTR>(&c));
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(Font(c.Font(), Dpi(c))), FALSE);
    FillItems(c);
    // Order: items filled first, then the state shown over them, then placed.
    SyncControl(c, TChange::State);
    PlaceControl(c);
}

void TWin32Backend::TImpl::PlaceControl(TControl& c) {
    const UINT dpi = Dpi(c);
    // A painted control has no window to move; its parent is repainted so that it draws the
    // control at its new bounds.
    if (!c.Windowed()) {
        if (HWND parent = ParentHwnd(c)) InvalidateRect(parent, nullptr, TRUE);
        return;
    }
    HWND hwnd = Hwnd(c);
    if (!hwnd) return;
    int height = Scale(c.Height(), dpi);
    // A combo box's window height covers its drop-down list as well, so the drop height replaces
    // the control's own height.
    if (c.Kind() == TControlKind::ComboBox) height = Scale(ComboDropHeight, dpi);
    if (c.Kind() == TControlKind::CheckListBox)
        SendMessageW(hwnd, LB_SETITEMHEIGHT, 0, Scale(static_cast<TCheckListBox&>(c).ItemHeight, dpi));
    MoveWindow(hwnd, Scale(c.Left(), dpi), Scale(c.Top(), dpi), Scale(c.Width(), dpi), height, TRUE);
}

void TWin32Backend::TImpl::PlaceForm(TForm& form) {
    HWND hwnd = FormHwnd(form);
    if (!hwnd) return;
    const UINT dpi = WindowDpi(hwnd);
    // The style is read from the live window, not from the form, so the frame added matches the
    // window as it now is.
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
    const DWORD ex = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
    const RECT frame = FrameFor(style, ex, dpi);
    // Applying is raised only while SetWindowPos runs, which sends its move and size messages
    // before it returns.
    Applying = true;
    SetWindowPos(hwnd, nullptr, Scale(form.ScreenLeft(), dpi), Scale(form.ScreenTop(), dpi),
                 Scale(form.ClientWidth(), dpi) + frame.right - frame.left,
                 Scale(form.ClientHeight(), dpi) + frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
    Applying = false;
}

// Each control gets the font for its DPI again and is placed again; painted ones only invalidate.
// The fonts are set without redrawing because the whole form is invalidated at the end.
void TWin32Backend::TImpl::RelayoutForm(TForm& form) {
    for (TControl* c : form.AllControls()) {
        if (HWND hwnd = Hwnd(*c); hwnd && c->Windowed())
            SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(Font(c->Font(), Dpi(*c))), FALSE);
        PlaceControl(*c);
    }
    InvalidateRect(FormHwnd(form), nullptr, TRUE);
}

void TWin32Backend::TImpl::FillItems(TControl& c) {
    HWND hwnd = Hwnd(c);
    const TControlKindTraits& kind = KindTraits(c.Kind());
    if (hwnd && kind.Fill) kind.Fill(hwnd, c);
}

void TWin32Backend::TImpl::SyncControl(TControl& c, TChange what) {
    // A form handles only Text, Bounds and State; the other changes are ignored for it. Its window
    // state is applied only while it is visible.
    if (auto* form = dynamic_cast<TForm*>(&c)) {
        HWND hwnd = FormHwnd(*form);
        if (!hwnd) return;
        if (what == TChange::Text) SetWindowTextW(hwnd, W(form->Caption()).c_str());
        if (what == TChange::Bounds) PlaceForm(*form);
        if (what == TChange::State && form->Visible())
            ShowWindow(hwnd, form->WindowState() == wsMinimized   ? SW_MINIMIZE
                             : form->WindowState() == wsMaximized ? SW_MAXIMIZE
                                                                  : SW_RESTORE);
        return;
    }
    if (!c.Windowed()) {
        if (HWND parent = ParentHwnd(c)) InvalidateRect(parent, nullptr, TRUE);
        return;
    }
    HWND hwnd = Hwnd(c);
    if (!hwnd) {
        // A control whose window does not exist yet gets one on its first change once its form and
        // parent windows exist. CreateControl's own State sync finds the window set, so there is
        // no loop.
        if (TForm* form = c.Form(); form && FormHwnd(*form) && ParentHwnd(c)) CreateControl(c);
        return;
    }
    const TControlKindTraits& kind = KindTraits(c.Kind());
    switch (what) {
        case TChange::Bounds: PlaceControl(c); break;
        // SW_SHOWNA shows the control without activating it.
        case TChange::Visible: ShowWindow(hwnd, c.Visible() ? SW_SHOWNA : SW_HIDE); break;
        case TChange::Enabled: EnableWindow(hwnd, c.Enabled()); break;
        case TChange::Font:
            SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(Font(c.Font(), Dpi(c))), TRUE);
            break;
        case TChange::Text:
            if (kind.Fill) {
                kind.Fill(hwnd, c);
            } else if (kind.CaptionIsText) {
                // What the user typed comes back here through EN_CHANGE; setting the same text
                // again would put the caret back at the start of the field at every key.
                const std::wstring text = W(c.Caption());
                if (WindowText(hwnd) != text) SetWindowTextW(hwnd, text.c_str());
            }
            break;
        case TChange::Items: FillItems(c); break;
        case TChange::Style:
            // Only buttons take a style change, as a new BM_SETSTYLE value redrawn at once.
            if (kind.Options && c.Kind() == TControlKind::Button)
                SendMessageW(hwnd, BM_SETSTYLE, kind.Options(c), TRUE);
            break;
        case TChange::State:
            if (kind.ShowState) kind.ShowState(hwnd, c);
            break;
    }
}

void TWin32Backend::TImpl::FocusControl(TForm& form) {
    HWND hwnd = FormHwnd(form);
    // Focus is moved only while the form is the active window. SetFocus is skipped when the target
    // already has it, so repeated calls send no focus messages.
    if (!hwnd || GetActiveWindow() != hwnd) return;
    TControl* target = form.ControlToFocus();
    HWND focus = target ? Hwnd(*target) : nullptr;
    // A window without a control to focus keeps the focus itself, so that its keys reach it.
    if (!focus) focus = hwnd;
    if (GetFocus() != focus) SetFocus(focus);
}

void TWin32Backend::TImpl::RememberFocus(TForm& form) {
    HWND focus = GetFocus();
    HWND hwnd = FormHwnd(form);
    // Focus outside this form's window, or on no window, is ignored.
    if (!focus || !hwnd || !IsChild(hwnd, focus)) return;
    // Only a windowed control of this form is remembered, and only when it differs from the active
    // control.
    if (TControl* c = ControlOf(focus); c && c->Form() == &form && c->Windowed() && form.ActiveControl() != c)
        form.RememberActiveControl(c);
}
