// Painting: labels, bevels and icons have no window of their own (a title over its shadow
// needs transparent, overlapping labels), so their parent paints them; the check list's
// items are drawn by their list's owner.
#include "platform/ui/win32/Win32ControlKinds.h"

#include <algorithm>

using namespace Win32Ui;

// This handles WM_PAINT for a form or panel. The bevel is drawn first, then the windowless
// children in Controls() order, so a later control paints over an earlier one.
void TWin32Backend::TImpl::Paint(TWinControl& owner, HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    const UINT dpi = WindowDpi(hwnd);
    RECT client;
    GetClientRect(hwnd, &client);
    if (auto* panel = dynamic_cast<TPanel*>(&owner); panel && panel->BevelOuter != bvNone) {
        RECT r = client;
        // At least one ring is drawn, even when BevelWidth is 0. Each pass draws a one-pixel edge
        // and shrinks r by a pixel, so width 2 gives two nested rings.
        for (int i = 0; i < std::max(1, panel->BevelWidth); ++i) {
            DrawEdge(dc, &r, panel->BevelOuter == bvRaised ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
            InflateRect(&r, -1, -1);
        }
    }
    // Transparent mode lets the text of labels without a fill show whatever was painted beneath
    // it.
    SetBkMode(dc, TRANSPARENT);
    for (TControl* c : owner.Controls()) {
        // Windowed controls paint themselves, and hidden ones are skipped. Left and Top are
        // relative to this window's client area, so only scaling is needed.
        if (c->Windowed() || !c->Visible()) continue;
        const RECT r{Scale(c->Left(), dpi), Scale(c->Top(), dpi), Scale(c->Left() + c->Width(), dpi),
                     Scale(c->Top() + c->Height(), dpi)};
        PaintControl(dc, r, *c, dpi);
    }
    EndPaint(hwnd, &ps);
}

void TWin32Backend::TImpl::PaintControl(HDC dc, const RECT& r, TControl& c, UINT dpi) {
    // Kinds whose row has no Paint function draw nothing here.
    if (const auto paint = KindTraits(c.Kind()).Paint) paint(*this, dc, r, c, dpi);
}

void PaintLabel(TWin32Backend::TImpl& impl, HDC dc, const RECT& bounds, TControl& c, UINT dpi) {
    auto& label = static_cast<TLabel&>(c);
    RECT r = bounds;
    // An opaque label fills its whole rectangle with its colour before the text is drawn. The
    // brush is created and freed on each paint.
    if (!label.Transparent) {
        HBRUSH brush = CreateSolidBrush(ColorRef(label.Color()));
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
    // The font belongs to the backend's cache, so only the previous font is selected back in at
    // the end; nothing is deleted.
    HGDIOBJ old = SelectObject(dc, impl.Font(label.Font(), dpi));
    // A disabled label is drawn in the system's gray text colour instead of its font colour.
    SetTextColor(dc, label.Enabled() ? ColorRef(label.Font().Color) : GetSysColor(COLOR_GRAYTEXT));
    UINT flags = LabelFlags(label);
    // A label sized to its text may measure a pixel short in some fonts.
    if (label.AutoSize() && !label.WordWrap()) flags |= DT_NOCLIP;
    const std::wstring text = W(label.Caption());
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
    SelectObject(dc, old);
}

void PaintBevel(TWin32Backend::TImpl&, HDC dc, const RECT& r, TControl& c, UINT) {
    auto& bevel = static_cast<TBevel&>(c);
    RECT line = r;
    // A line shape draws a two-pixel band at the bottom or top edge. EDGE_ETCHED with BF_TOP draws
    // the etched line along that band's top.
    if (bevel.Shape == bsBottomLine) {
        line.top = r.bottom - 2;
        DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
    } else if (bevel.Shape == bsTopLine) {
        line.bottom = r.top + 2;
        DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
    } else {
        // Any other shape outlines the whole rectangle: etched for bsFrame, sunken for the rest.
        DrawEdge(dc, &line, bevel.Shape == bsFrame ? EDGE_ETCHED : BDR_SUNKENOUTER, BF_RECT);
    }
}

void PaintIcon(TWin32Backend::TImpl&, HDC dc, const RECT& r, TControl& c, UINT) {
    const wchar_t* id = nullptr;
    switch (static_cast<TIcon&>(c).Icon) {
        case TIconKind::Warning: id = IDI_WARNING; break;
        case TIconKind::Error: id = IDI_ERROR; break;
        case TIconKind::Information: id = IDI_INFORMATION; break;
        case TIconKind::Question: id = IDI_QUESTION; break;
        default: break;
    }
    // The system's shared stock icon is stretched to the control's rectangle. An unknown icon kind
    // draws nothing.
    if (id) DrawIconEx(dc, r.left, r.top, LoadIconW(nullptr, id), r.right - r.left, r.bottom - r.top, 0, nullptr, DI_NORMAL);
}

// This is called for WM_DRAWITEM from the list's parent, and the check list is found through its
// own window's user data.
void TWin32Backend::TImpl::DrawCheckListItem(HWND hwnd, const DRAWITEMSTRUCT& dis) {
    auto* list = reinterpret_cast<TCheckListBox*>(GetWindowLongPtrW(dis.hwndItem, GWLP_USERDATA));
    // An itemID of -1 comes with an empty list, and then nothing is drawn.
    if (!list || dis.itemID == static_cast<UINT>(-1)) return;
    const int item = static_cast<int>(dis.itemID);
    const UINT dpi = WindowDpi(hwnd);
    const bool selected = dis.itemState & ODS_SELECTED;
    FillRect(dis.hDC, &dis.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const int box = Scale(CheckBoxSize, dpi);
    // The box is centred vertically, one pixel in from the left. For a 20-pixel item and a
    // 13-pixel box, its top is (20 - 13) / 2 = 3 below the item's top.
    RECT check{dis.rcItem.left + 1, dis.rcItem.top + (dis.rcItem.bottom - dis.rcItem.top - box) / 2, 0, 0};
    check.right = check.left + box;
    check.bottom = check.top + box;
    DrawFrameControl(dis.hDC, &check, DFC_BUTTON,
                     DFCS_BUTTONCHECK | DFCS_FLAT | (item < list->Count() && list->Checked(item) ? DFCS_CHECKED : 0));
    RECT text = dis.rcItem;
    // The text starts CheckBoxGap to the right of the box. Describe computes item rectangles with
    // the same offset.
    text.left = check.right + Scale(CheckBoxGap, dpi);
    SetBkMode(dis.hDC, TRANSPARENT);
    SetTextColor(dis.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    HGDIOBJ old = SelectObject(dis.hDC, Font(list->Font(), dpi));
    if (item < list->Count()) {
        const std::wstring caption = W(list->Item(item));
        DrawTextW(dis.hDC, caption.c_str(), static_cast<int>(caption.size()), &text,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    SelectObject(dis.hDC, old);
    // The focus rectangle is drawn last, over the item's fill and text.
    if (dis.itemState & ODS_FOCUS) DrawFocusRect(dis.hDC, &dis.rcItem);
}
