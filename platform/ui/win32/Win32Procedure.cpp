// The window procedure shared by forms and panels, the check list's own procedure, and the
// message loop's dispatch with its key routing (the decisions are in platform/ui/KeyRouting).
#include "platform/ui/win32/Win32ControlKinds.h"

#include "platform/rtl/CodePage.h"
#include "platform/ui/KeyRouting.h"
#include "platform/ui/win32/WindowDescription.h"

#include <commctrl.h>

using namespace Win32Ui;

namespace Win32Ui {

// Until gImpl is set, and after it is cleared, messages get only the default handling.
LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (gImpl) return gImpl->Procedure(hwnd, msg, wParam, lParam);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The check list toggles a check on a click in its box and on the space bar.
LRESULT CALLBACK CheckListProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    // data is the subclass's reference data, read here as the list's TCheckListBox.
    auto* list = reinterpret_cast<TCheckListBox*>(data);
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) {
        // LB_ITEMFROMPOINT returns the item index in the low word and a nonzero high word when the
        // point lies outside the items.
        const LRESULT hit = SendMessageW(hwnd, LB_ITEMFROMPOINT, 0, lParam);
        const int item = LOWORD(hit);
        const UINT dpi = WindowDpi(hwnd);
        // A single click toggles only when it lands in the box-plus-gap strip, x < 17 at 96 dpi. A
        // double click toggles anywhere on an item.
        if (HIWORD(hit) == 0 && (static_cast<short>(LOWORD(lParam)) < Scale(CheckBoxSize + CheckBoxGap, dpi) || msg == WM_LBUTTONDBLCLK)) {
            // The default handling runs first, so the list selects the item before the toggle, and
            // the repaint then shows the new check.
            const LRESULT result = DefSubclassProc(hwnd, msg, wParam, lParam);
            list->UserToggle(item);
            InvalidateRect(hwnd, nullptr, FALSE);
            return result;
        }
    } else if (msg == WM_CHAR && wParam == L' ') {
        const LRESULT item = SendMessageW(hwnd, LB_GETCURSEL, 0, 0);
        // LB_ERR (-1) means no item is selected, so nothing is toggled.
        if (item >= 0) {
            list->UserToggle(static_cast<int>(item));
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    }
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}

}  // namespace Win32Ui

LRESULT TWin32Backend::TImpl::Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TForm* form = nullptr;
    if (auto it = Forms.find(hwnd); it != Forms.end()) form = it->second;
    TWinControl* owner = form;
    if (!owner) owner = dynamic_cast<TWinControl*>(ControlOf(hwnd));
    // The message is registered once. If registration fails, 0 is returned, which the next line
    // rules out before comparing.
    static const UINT describeMessage = RegisterWindowMessageW(WindowDescription::RequestName);
    if (msg == describeMessage && describeMessage && form) {
        // wParam carries the window of the tool asking for the description.
        Describe(hwnd, reinterpret_cast<HWND>(wParam));
        return WindowDescription::Answered;
    }
    switch (msg) {
        case WM_CLOSE:
            // Closing goes through the form, and returning 0 keeps DefWindowProcW from destroying
            // the window on its own.
            if (form) DispatchEvent([&] { form->Close(); });
            return 0;
        case WM_ACTIVATE:
            if (!form) break;
            if (LOWORD(wParam) == WA_INACTIVE) {
                // The focused control is recorded on deactivation so that FocusControl can put the
                // focus back when the form is activated again.
                RememberFocus(*form);
                break;
            }
            if (HIWORD(wParam)) break;  // activated while minimized: no focus
            // The focus goes on a control of the window; the default handling would put it back
            // on the window itself, and then Enter would press whatever button had it before.
            FocusControl(*form);
            form->Activate();
            // Returning 0 skips the default handling, which would move the focus onto the form
            // window itself.
            return 0;
        case WM_SETFOCUS:
            // The window itself got the focus (a click on its empty area, a restore): it goes on
            // to the control that should have it.
            if (form) {
                // A control without a window of its own cannot take the focus, so nothing is
                // focused then.
                if (TControl* c = form->ControlToFocus(); c && Hwnd(*c)) SetFocus(Hwnd(*c));
                return 0;
            }
            break;
        case WM_PAINT:
            // A window that is neither a known form nor a control with user data gets the default
            // painting.
            if (owner) {
                Paint(*owner, hwnd);
                return 0;
            }
            break;
        case WM_COMMAND: {
            // lParam is zero for menu and accelerator commands. Only notifications from controls,
            // with the code in HIWORD(wParam), are handled.
            if (!lParam) break;
            HWND child = reinterpret_cast<HWND>(lParam);
            TControl* c = ControlOf(child);
            if (!c) break;
            // A kind whose row has no Notify still ends with 0 here.
            if (const auto notify = KindTraits(c->Kind()).Notify) notify(child, *c, HIWORD(wParam));
            return 0;
        }
        case WM_MEASUREITEM: {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            // In the table, only the check list is owner-drawn, with LBS_OWNERDRAWFIXED, so every
            // item gets one scaled fixed height.
            mis->itemHeight = static_cast<UINT>(Scale(TCheckListBox::DefaultItemHeight, WindowDpi(hwnd)));
            return TRUE;
        }
        case WM_DRAWITEM:
            DrawCheckListItem(hwnd, *reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_CTLCOLORSTATIC:
        // A read-only edit sends WM_CTLCOLORSTATIC instead of WM_CTLCOLOREDIT, so both are
        // handled. The stock DC_BRUSH takes its colour from SetDCBrushColor, so no brush is
        // created or freed.
        case WM_CTLCOLOREDIT: {
            TControl* c = ControlOf(reinterpret_cast<HWND>(lParam));
            if (c && c->Kind() == TControlKind::Memo) {
                HDC dc = reinterpret_cast<HDC>(wParam);
                SetBkColor(dc, ColorRef(c->Color()));
                SetTextColor(dc, ColorRef(c->Font().Color));
                SetDCBrushColor(dc, ColorRef(c->Color()));
                return reinterpret_cast<LRESULT>(GetStockObject(DC_BRUSH));
            }
            break;
        }
        case WM_SIZE:
            // Applying is set while the backend moves windows itself, so its own moves are not
            // reported back to the form. A minimized form keeps its size.
            if (form && !Applying && wParam != SIZE_MINIMIZED) {
                const UINT dpi = WindowDpi(hwnd);
                Applying = true;
                // The client size goes to the form in design pixels: 600 device pixels at 144 dpi
                // become 400.
                form->SetClientSize(Unscale(LOWORD(lParam), dpi), Unscale(HIWORD(lParam), dpi));
                Applying = false;
                // The whole client area is erased and repainted so that windowless controls show
                // at their new places.
                InvalidateRect(hwnd, nullptr, TRUE);
            }
            break;
        case WM_MOVE:
            // The window's screen position, not its client origin, is converted to design pixels
            // and given to the form.
            if (form && !Applying && !IsIconic(hwnd)) {
                RECT r;
                GetWindowRect(hwnd, &r);
                const UINT dpi = WindowDpi(hwnd);
                Applying = true;
                form->SetScreenPos(Unscale(r.left, dpi), Unscale(r.top, dpi));
                Applying = false;
            }
            break;
        case WM_GETMINMAXINFO:
            // With both minimums 0, the default tracking size stays.
            if (form && (form->MinWidth || form->MinHeight)) {
                auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
                const UINT dpi = WindowDpi(hwnd);
                info->ptMinTrackSize.x = Scale(form->MinWidth, dpi);
                info->ptMinTrackSize.y = Scale(form->MinHeight, dpi);
                return 0;
            }
            break;
        case WM_DPICHANGED:
            if (form) {
                // lParam points to the window rectangle Windows suggests for the new DPI. It is
                // applied first, then the form is laid out again at that DPI.
                const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
                Applying = true;
                SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                             suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
                Applying = false;
                RelayoutForm(*form);
                return 0;
            }
            break;
        default: break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// ---- The message loop -------------------------------------------------------------------

bool TWin32Backend::TImpl::PreTranslate(MSG& msg) {
    // Only key-down and character messages are routed. Everything else is translated and
    // dispatched normally.
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN && msg.message != WM_CHAR) return false;
    TForm* form = FormOf(msg.hwnd);
    if (!form) return false;
    HWND top = GetAncestor(msg.hwnd, GA_ROOT);
    const TKeyMessage kind = msg.message == WM_CHAR ? TKeyMessage::Char : TKeyMessage::KeyDown;
    // The enabled state of the root window is passed to RouteKey, which decides the route.
    switch (RouteKey(kind, static_cast<uint32_t>(msg.wParam), {IsWindowEnabled(top) != FALSE})) {
        case TKeyRoute::Drop: return true;
        // IsDialogMessageW returning TRUE means it handled the key, so the message is not
        // dispatched again.
        case TKeyRoute::Navigate: return IsDialogMessageW(top, &msg) != FALSE;
        case TKeyRoute::OfferToForm: break;
    }
    // The focus is recorded before the form sees the key, so the form's active control is current.
    RememberFocus(*form);
    if (kind == TKeyMessage::Char) {
        // A character that CP1251 cannot hold converts to a negative value and never reaches
        // KeyPress.
        const int ch = UnicodeToCp1251(static_cast<char32_t>(msg.wParam));
        if (ch >= 0 && form->KeyPress(static_cast<char>(ch))) return true;
        const auto* memo = dynamic_cast<const TMemo*>(ControlOf(msg.hwnd));
        // Whether the character is dropped also depends on whether the focused control is a memo
        // that wants Enter.
        return DropUnhandledChar(static_cast<uint32_t>(msg.wParam), memo && memo->WantReturns);
    }
    // A key the form consumed is not translated: no character message follows it.
    return form->KeyDown(static_cast<uint16_t>(msg.wParam), CurrentShift());
}

// Thread timers, which have no window, go straight to their TTimer by id and are never dispatched.
// Messages of unknown timer ids are dropped.
void TWin32Backend::TImpl::Dispatch(MSG& msg) {
    if (msg.message == WM_TIMER && !msg.hwnd) {
        auto it = Timers.find(msg.wParam);
        if (it != Timers.end()) it->second->Fire();
        return;
    }
    // A key that PreTranslate consumed skips TranslateMessage, so no WM_CHAR is generated from it.
    if (!PreTranslate(msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}
