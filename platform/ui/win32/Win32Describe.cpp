// The description of a form for the end-to-end checks (WindowDescription.h).
#include "platform/ui/win32/Win32ControlKinds.h"

#include "platform/ui/win32/WindowDescription.h"

#include <cwchar>

using namespace Win32Ui;

namespace {

std::wstring Escaped(const std::wstring& text) {
    std::wstring out;
    for (wchar_t ch : text) {
        switch (ch) {
            case L'\\': out += L"\\\\"; break;
            case L'\t': out += L"\\t"; break;
            case L'\r': out += L"\\r"; break;
            case L'\n': out += L"\\n"; break;
            default: out += ch;
        }
    }
    return out;
}

std::wstring Number(long long value) { return std::to_wstring(value); }

std::wstring Hex(const void* handle) {
    wchar_t buffer[32];
    std::swprintf(buffer, 32, L"%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle)));
    return buffer;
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

std::wstring Line(const wchar_t* kind, const std::wstring& name, const void* hwnd, bool showing, const RECT& r,
                  const TFont& font, UINT dpi, UINT flags, const std::wstring& text) {
    return std::wstring(kind) + L"\t" + name + L"\t" + Hex(hwnd) + L"\t" + (showing ? L"1" : L"0") + L"\t" +
           Number(r.left) + L"\t" + Number(r.top) + L"\t" + Number(r.right) + L"\t" + Number(r.bottom) + L"\t" +
           W(font.Name) + L"\t" + Number(Scale(font.Height, dpi)) + L"\t" +
           ((font.Style & fsBold) ? L"700" : L"400") + L"\t" + ((font.Style & fsItalic) ? L"1" : L"0") + L"\t" +
           Number(flags) + L"\t" + Escaped(text) + L"\n";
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
    std::wstring text = Line(L"Form", W(form.Name), hwnd, IsWindowVisible(hwnd) != FALSE, client, form.Font(), dpi, 0,
                             W(form.Caption()));
    for (TControl* c : form.AllControls()) {
        const TControlKindTraits& kind = KindTraits(c->Kind());
        const RECT r = RectInForm(hwnd, *c, dpi);
        const bool showing = c->Showing();
        const AnsiString caption = c->Kind() == TControlKind::Memo ? AnsiString() : c->Caption();
        text += Line(kind.Name, W(c->Name), Hwnd(*c), showing, r, c->Font(), dpi, TextFlags(*c), W(caption));
        if (c->Kind() != TControlKind::CheckListBox || !Hwnd(*c)) continue;
        auto& list = static_cast<TCheckListBox&>(*c);
        for (int i = 0; i < list.Count(); ++i) {
            RECT item{};
            if (SendMessageW(Hwnd(*c), LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)) == LB_ERR)
                continue;
            // The text stands right of the check box, as DrawCheckListItem draws it.
            item.left += 1 + Scale(CheckBoxSize, dpi) + Scale(CheckBoxGap, dpi);
            MapWindowPoints(Hwnd(*c), hwnd, reinterpret_cast<POINT*>(&item), 2);
            text += Line(L"Item", W(c->Name) + L"#" + Number(i), nullptr, showing, item, list.Font(), dpi,
                         DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, W(list.Item(i)));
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
