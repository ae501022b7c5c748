// The description of a form for the end-to-end checks (WindowDescription.h).
#include "platform/ui/win32/Win32ControlKinds.h"

#include "platform/ui/win32/WindowDescription.h"

#include <cstdint>

using namespace Win32Ui;

namespace {

// The description is appended field by field to one string: it is part of setup.exe, whose
// size is limited, and a chain of string additions per line cost 2.5 KB of code. Numbers are
// written by hand, since std::to_wstring and swprintf bring MinGW's printf (with its
// floating-point conversions, 20 KB) along.
void AppendDigits(std::wstring& out, uintptr_t value, unsigned base) {
    wchar_t buffer[24];
    wchar_t* const end = buffer + 24;
    wchar_t* p = end;
    do {
        *--p = L"0123456789abcdef"[value % base];
        value /= base;
    } while (value != 0);
    out.append(p, end);
}

// Every number described is a LONG, an int or a UINT: 32 bits on every Windows target.
void AppendNumber(std::wstring& out, long value) {
    if (value < 0) out += L'-';
    AppendDigits(out, value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value), 10);
}

void AppendEscaped(std::wstring& out, const std::wstring& text) {
    for (wchar_t ch : text) {
        switch (ch) {
            case L'\\': out += L"\\\\"; break;
            case L'\t': out += L"\\t"; break;
            case L'\r': out += L"\\r"; break;
            case L'\n': out += L"\\n"; break;
            default: out += ch;
        }
    }
}

// The control's rectangle in the form's client area, in device pixels.
RECT RectInForm(HWND form, const TControl& c, UINT dpi) {
    if (HWND hwnd = TWin32Backend::TImpl::Hwnd(c)) {
        RECT r;
        GetWindowRect(hwnd, &r);
        MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    RECT r{Scale(c.Left(), dpi), Scale(c.Top(), dpi), Scale(c.Left() + c.Width(), dpi), Scale(c.Top() + c.Height(), dpi)};
    if (HWND parent = TWin32Backend::TImpl::ParentHwnd(c)) MapWindowPoints(parent, form, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// One line of the description (WindowDescription.h), "\n" included.
void AppendLine(std::wstring& out, const wchar_t* kind, const std::wstring& name, const void* hwnd, bool showing,
                const RECT& r, const TFont& font, UINT dpi, UINT flags, const std::wstring& text) {
    out += kind;
    out += L'\t';
    out += name;
    out += L'\t';
    AppendDigits(out, reinterpret_cast<uintptr_t>(hwnd), 16);
    const long numbers[] = {showing ? 1 : 0, r.left, r.top, r.right, r.bottom};
    for (long n : numbers) {
        out += L'\t';
        AppendNumber(out, n);
    }
    out += L'\t';
    out += W(font.Name);
    const long style[] = {Scale(font.Height, dpi), (font.Style & fsBold) ? 700 : 400, (font.Style & fsItalic) ? 1 : 0,
                          static_cast<long>(flags)};
    for (long n : style) {
        out += L'\t';
        AppendNumber(out, n);
    }
    out += L'\t';
    AppendEscaped(out, text);
    out += L'\n';
}

// The flags a control's text is drawn with, as far as this backend decides them.
UINT TextFlags(TControl& c) {
    switch (c.Kind()) {
        case TControlKind::Label: return LabelFlags(static_cast<TLabel&>(c));
        case TControlKind::Button: return DT_SINGLELINE | DT_CENTER | DT_VCENTER;
        default: return DT_SINGLELINE;
    }
}

}  // namespace

void TWin32Backend::TImpl::Describe(HWND hwnd, HWND requester) {
    auto it = Forms.find(hwnd);
    if (it == Forms.end() || !IsWindow(requester)) return;
    TForm& form = *it->second;
    const UINT dpi = WindowDpi(hwnd);
    RECT client;
    GetClientRect(hwnd, &client);
    std::wstring text;
    AppendLine(text, L"Form", W(form.Name), hwnd, IsWindowVisible(hwnd) != FALSE, client, form.Font(), dpi, 0,
               W(form.Caption()));
    for (TControl* c : form.AllControls()) {
        const TControlKindTraits& kind = KindTraits(c->Kind());
        const RECT r = RectInForm(hwnd, *c, dpi);
        const bool showing = c->Showing();
        const AnsiString caption = c->Kind() == TControlKind::Memo ? AnsiString() : c->Caption();
        AppendLine(text, kind.Name, W(c->Name), Hwnd(*c), showing, r, c->Font(), dpi, TextFlags(*c), W(caption));
        if (c->Kind() != TControlKind::CheckListBox || !Hwnd(*c)) continue;
        auto& list = static_cast<TCheckListBox&>(*c);
        for (int i = 0; i < list.Count(); ++i) {
            RECT item{};
            if (SendMessageW(Hwnd(*c), LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)) == LB_ERR)
                continue;
            // The text stands right of the check box, as DrawCheckListItem draws it.
            item.left += 1 + Scale(CheckBoxSize, dpi) + Scale(CheckBoxGap, dpi);
            MapWindowPoints(Hwnd(*c), hwnd, reinterpret_cast<POINT*>(&item), 2);
            std::wstring name = W(c->Name) + L"#";
            AppendNumber(name, i);
            AppendLine(text, L"Item", name, nullptr, showing, item, list.Font(), dpi, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
                       W(list.Item(i)));
        }
    }
    COPYDATASTRUCT data{};
    data.dwData = WindowDescription::DataTag;
    data.cbData = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    data.lpData = text.data();
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(requester, WM_COPYDATA, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&data),
                        SMTO_ABORTIFHUNG, 5000, &ignored);
}
