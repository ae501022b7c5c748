// The table of control kinds (Win32ControlKinds.h) and the small functions its rows name.
#include "platform/ui/win32/Win32ControlKinds.h"

#include "platform/ui/KeyRouting.h"

#include <commctrl.h>

#include <algorithm>
#include <array>

using namespace Win32Ui;

namespace {

// ---- Options: style bits from the control's settings -------------------------------------

DWORD ButtonOptions(const TControl& c) {
    // A button marked Default gets BS_DEFPUSHBUTTON, which draws the heavier default frame. Every
    // other button is a plain push button.
    return static_cast<const TButton&>(c).Default() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

// These bits are added to the Memo row's fixed style, which is multi-line, auto vertical scroll
// and selection kept visible. Each setting adds its bits on its own: ReadOnly with WordWrap off
// gives ES_READONLY | ES_AUTOHSCROLL | WS_HSCROLL.
DWORD MemoOptions(const TControl& c) {
    const auto& memo = static_cast<const TMemo&>(c);
    DWORD style = 0;
    if (memo.ReadOnly) style |= ES_READONLY;
    if (memo.VerticalScrollBar) style |= WS_VSCROLL;
    // Without ES_AUTOHSCROLL a multi-line edit wraps its lines at the window's width. With it,
    // lines run on and the horizontal bar scrolls them.
    if (!memo.WordWrap) style |= ES_AUTOHSCROLL | WS_HSCROLL;
    // ES_WANTRETURN makes Enter insert a line break in the memo instead of being left to the
    // dialog.
    if (memo.WantReturns) style |= ES_WANTRETURN;
    return style;
}

// ---- Fill: items and lines ---------------------------------------------------------------

void FillMemo(HWND hwnd, const TControl& c) {
    // Lines are joined with CRLF, the break a Windows edit control shows. The lines "a" and "b"
    // become "a\r\nb" with no trailing break, and an empty list gives an empty window text.
    AnsiString text;
    const auto& lines = static_cast<const TMemo&>(c).Lines();
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
    // The whole text replaces the window's text in one call, so the memo's earlier content never
    // survives a refill.
    SetWindowTextW(hwnd, W(text).c_str());
}

void FillCheckList(HWND hwnd, const TControl& c) {
    const auto& list = static_cast<const TCheckListBox&>(c);
    // Resetting first keeps a refill from appending duplicates. The row has no LBS_SORT, so
    // LB_ADDSTRING appends in order and window index i stays item i, which DrawCheckListItem, the
    // toggle and Describe rely on.
    SendMessageW(hwnd, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < list.Count(); ++i)
        SendMessageW(hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(list.Item(i)).c_str()));
}

// The same reset-then-append order as the check list, so the window's index of each string equals
// its index in Items.
void FillList(HWND hwnd, const TControl& c) {
    SendMessageW(hwnd, LB_RESETCONTENT, 0, 0);
    for (const AnsiString& item : static_cast<const TListBox&>(c).Items())
        SendMessageW(hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(item).c_str()));
}

// The drop-down list has no CBS_SORT, so CB_ADDSTRING appends and the indices that CB_GETCURSEL
// reports match Items.
void FillCombo(HWND hwnd, const TControl& c) {
    SendMessageW(hwnd, CB_RESETCONTENT, 0, 0);
    for (const AnsiString& item : static_cast<const TListBox&>(c).Items())
        SendMessageW(hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(item).c_str()));
}

// ---- ShowState ---------------------------------------------------------------------------

void ShowProgress(HWND hwnd, const TControl& c) {
    // The range goes in before the position because the bar clamps a position into its current
    // range. Setting the position first could cut it to the old range.
    const auto& bar = static_cast<const TProgressBar&>(c);
    SendMessageW(hwnd, PBM_SETRANGE32, static_cast<WPARAM>(bar.Min()), bar.Max());
    SendMessageW(hwnd, PBM_SETPOS, static_cast<WPARAM>(bar.Position()), 0);
}

// Check marks are drawn from the control's Checked state by DrawCheckListItem, so showing a change
// only needs a repaint. There is no erase because each item fills its whole rectangle.
void ShowChecks(HWND hwnd, const TControl&) { InvalidateRect(hwnd, nullptr, FALSE); }

void ShowListSelection(HWND hwnd, const TControl& c) {
    // An ItemIndex of -1 becomes an all-ones WPARAM, which LB_SETCURSEL takes as "no selection".
    SendMessageW(hwnd, LB_SETCURSEL, static_cast<WPARAM>(static_cast<const TListBox&>(c).ItemIndex()), 0);
}

// As for the list box, -1 clears the combo box's selection.
void ShowComboSelection(HWND hwnd, const TControl& c) {
    SendMessageW(hwnd, CB_SETCURSEL, static_cast<WPARAM>(static_cast<const TListBox&>(c).ItemIndex()), 0);
}

// Start and end are both SelStart, so this places the caret at SelStart with an empty selection.
// EM_SCROLLCARET then scrolls it into view.
void ShowCaret(HWND hwnd, const TControl& c) {
    const int pos = static_cast<const TMemo&>(c).SelStart();
    SendMessageW(hwnd, EM_SETSEL, static_cast<WPARAM>(pos), pos);
    SendMessageW(hwnd, EM_SCROLLCARET, 0, 0);
}

// ---- Notify ------------------------------------------------------------------------------

void ButtonNotify(HWND, TControl& c, UINT code) {
    // Other button notifications are ignored. Only a click reaches the control, through
    // DispatchEvent.
    if (code != BN_CLICKED) return;
    auto& button = static_cast<TButton&>(c);
    DispatchEvent([&] { button.Click(); });
}

// The field's text as the user changed it. A character that CP1251 cannot hold is refused:
// the field keeps its text, and the caret goes back to where the refused text began.
void EditNotify(HWND hwnd, TControl& c, UINT code) {
    // EN_CHANGE arrives after the window's text has already changed, so the new text is read back
    // from the window.
    if (code != EN_CHANGE) return;
    const std::wstring text = WindowText(hwnd);
    AnsiString narrow;
    // When the whole text narrows, it becomes the control's text.
    if (WinText::TryNarrow(text, narrow)) {
        static_cast<TEdit&>(c).UserSetText(narrow);
        return;
    }
    // EM_GETSEL writes the selection's start through wParam. After typing or pasting, that is the
    // caret position just behind the inserted text.
    DWORD caret = 0;
    SendMessageW(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&caret), 0);
    // The text to restore is the control's caption, the last text it accepted, converted back to
    // wide characters.
    const std::wstring kept = W(c.Caption());
    SetWindowTextW(hwnd, kept.c_str());
    // The caret position is computed from the kept text, the refused text and the caret after the
    // edit.
    const auto at = static_cast<WPARAM>(CaretAfterRefusal(kept.c_str(), kept.size(), text.c_str(), text.size(), caret));
    // An empty selection at that position leaves just the caret there.
    SendMessageW(hwnd, EM_SETSEL, at, static_cast<LPARAM>(at));
}

// LB_GETCURSEL returns LB_ERR (-1) when nothing is selected, and that value is passed on as -1.
// For a double click it is the item the click has just selected.
void ListNotify(HWND hwnd, TControl& c, UINT code) {
    auto& list = static_cast<TListBox&>(c);
    if (code == LBN_SELCHANGE)
        list.UserSelect(static_cast<int>(SendMessageW(hwnd, LB_GETCURSEL, 0, 0)));
    else if (code == LBN_DBLCLK)
        list.UserOpen(static_cast<int>(SendMessageW(hwnd, LB_GETCURSEL, 0, 0)));
}

void ComboNotify(HWND hwnd, TControl& c, UINT code) {
    // A CBS_DROPDOWNLIST has no editable text, so a selection change is the only notification
    // handled.
    if (code == CBN_SELCHANGE) static_cast<TListBox&>(c).UserSelect(static_cast<int>(SendMessageW(hwnd, CB_GETCURSEL, 0, 0)));
}

// WS_TABSTOP lets IsDialogMessageW stop on the control when Tab is pressed. Rows without it, such
// as the panel and progress bar, are passed over.
constexpr DWORD Tab = WS_TABSTOP;

// One row per kind, in the order of TControlKind.
constexpr std::array<TControlKindTraits, 11> Table{{
    {TControlKind::Label, L"Label", nullptr, 0, 0, nullptr, false, nullptr, nullptr, nullptr, PaintLabel},
    {TControlKind::Bevel, L"Bevel", nullptr, 0, 0, nullptr, false, nullptr, nullptr, nullptr, PaintBevel},
    {TControlKind::Edit, L"Edit", L"EDIT", Tab | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, nullptr, true, nullptr, nullptr,
     EditNotify, nullptr},
    {TControlKind::Button, L"Button", L"BUTTON", Tab, 0, ButtonOptions, true, nullptr, nullptr, ButtonNotify, nullptr},
    {TControlKind::Panel, L"Panel", PanelClass, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, nullptr, false, nullptr, nullptr,
     nullptr, nullptr},
    {TControlKind::Memo, L"Memo", L"EDIT", Tab | ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL, WS_EX_CLIENTEDGE,
     MemoOptions, false, FillMemo, ShowCaret, nullptr, nullptr},
    {TControlKind::CheckListBox, L"CheckListBox", L"LISTBOX",
     Tab | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT, WS_EX_CLIENTEDGE,
     nullptr, false, FillCheckList, ShowChecks, nullptr, nullptr},
    {TControlKind::ProgressBar, L"ProgressBar", PROGRESS_CLASSW, 0, 0, nullptr, false, nullptr, ShowProgress, nullptr,
     nullptr},
    {TControlKind::ListBox, L"ListBox", L"LISTBOX", Tab | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
     WS_EX_CLIENTEDGE, nullptr, false, FillList, ShowListSelection, ListNotify, nullptr},
    {TControlKind::ComboBox, L"ComboBox", L"COMBOBOX", Tab | WS_VSCROLL | CBS_DROPDOWNLIST, 0, nullptr, false,
     FillCombo, ShowComboSelection, ComboNotify, nullptr},
    {TControlKind::Icon, L"Icon", nullptr, 0, 0, nullptr, false, nullptr, nullptr, nullptr, PaintIcon},
}};

// This is evaluated at compile time and checks that every row's Kind equals its index. KindTraits
// relies on this to look a kind up by indexing instead of searching, so a reordered row fails the
// build.
constexpr bool TableInKindOrder() {
    for (size_t i = 0; i < Table.size(); ++i)
        if (static_cast<size_t>(Table[i].Kind) != i) return false;
    return true;
}
static_assert(TableInKindOrder(), "one row per control kind, in the order of TControlKind");
// Icon is taken as the last kind, so the array must hold exactly one row for every kind up to and
// including it.
static_assert(Table.size() == static_cast<size_t>(TControlKind::Icon) + 1, "a row for every control kind");

}  // namespace

// There is no bounds check: kind must be one of the kinds the table covers. The static_asserts
// guarantee that each of them sits at its own index.
const TControlKindTraits& KindTraits(TControlKind kind) { return Table[static_cast<size_t>(kind)]; }
