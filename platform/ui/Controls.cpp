// Controls: state changes reported to the backend, alignment and anchors, auto-sizing.
#include "platform/ui/Controls.h"

#include "platform/rtl/SysUtils.h"
#include "platform/ui/Forms.h"
#include "platform/ui/UiBackend.h"

#include <algorithm>

// Only exceptions derived from std::exception are caught and passed to Application->ShowException;
// anything else leaves this function. The user-input entry points below (UserSetText, UserToggle,
// UserSelect, UserOpen, Fire) call their handlers through it, so such an error is reported there
// and does not reach the caller that delivered the input.
bool DispatchEvent(const TCallback<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const std::exception& error) {
        Application->ShowException(error);
    }
    return false;
}

// ---- TComponent -------------------------------------------------------------------------

TComponent::~TComponent() {
    // Children go in reverse order of creation, so that a control outlives the controls
    // placed on it only where the creation order says so.
    while (!FComponents.empty()) FComponents.pop_back();
}

// ---- TControl ---------------------------------------------------------------------------

TControl::~TControl() {
    // Taking the control out of its parent's list keeps FControls free of a pointer to a destroyed
    // control. A parent destroyed first has already cleared FParent (see ~TWinControl), so this
    // step is then skipped.
    if (FParent) FParent->Remove(this);
}

// Only a control owned directly by a form takes the form's font and is placed on it. The font goes
// straight into the field, so no change is reported for it; SetParent then reports the control
// once it is under the form.
void TControl::Created() {
    if (auto* form = dynamic_cast<TForm*>(Owner())) {
        FFont = form->Font();
        SetParent(form);
    }
}

// The new parent is realigned so that an aligned control gets its strip at once. Changed(Bounds)
// follows even when the bounds are unchanged, since the control's place in the form now depends on
// a different chain of parents (FormRect).
void TControl::SetParent(TWinControl* parent) {
    if (parent == FParent) return;
    if (FParent) FParent->Remove(this);
    FParent = parent;
    if (FParent) {
        FParent->Insert(this);
        FParent->Realign();
    }
    Changed(TChange::Bounds);
}

// The walk starts at the control itself, so a form returns itself. A control with no form among
// its parents gets null, and Changed then reports nothing.
TForm* TControl::Form() const {
    for (const TControl* c = this; c; c = c->FParent)
        if (auto* form = dynamic_cast<const TForm*>(c)) return const_cast<TForm*>(form);
    return nullptr;
}

// The early return skips realigning and reporting when nothing moved. The gaps to the parent's
// right and bottom edges are taken from the new bounds, and Realign keeps them when the parent is
// later resized: for example, client width 400, left 300 and width 80 give FRightGap 20.
void TControl::SetBounds(int left, int top, int width, int height) {
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
    FLeft = left;
    FTop = top;
    FWidth = std::max(0, width);
    FHeight = std::max(0, height);
    if (FParent) {
        FRightGap = FParent->ClientWidth() - (FLeft + FWidth);
        FBottomGap = FParent->ClientHeight() - (FTop + FHeight);
        // An aligned control's own width or height feeds the layout (an alTop control keeps its
        // height), so the parent lays out again.
        if (FAlign != alNone) FParent->Realign();
    }
    // A container's own children follow its new size.
    if (auto* self = dynamic_cast<TWinControl*>(this)) self->Realign();
    Changed(TChange::Bounds);
}

void TControl::SetCaption(const AnsiString& text) {
    if (text == FCaption) return;
    FCaption = text;
    // TextChanged runs first, so an auto-sized label has its new size (reported as Bounds) before
    // the text change is reported.
    TextChanged();
    Changed(TChange::Text);
}

void TControl::SetVisible(bool visible) {
    if (visible == FVisible) return;
    FVisible = visible;
    // Realign skips invisible aligned controls, so hiding or showing one changes the space left to
    // the others. Anchored controls need no layout here.
    if (FParent && FAlign != alNone) FParent->Realign();
    Changed(TChange::Visible);
}

// Unlike Visible, this is false when any parent up the chain is hidden.
bool TControl::Showing() const {
    for (const TControl* c = this; c; c = c->FParent)
        if (!c->FVisible) return false;
    return true;
}

void TControl::SetEnabled(bool enabled) {
    if (enabled == FEnabled) return;
    FEnabled = enabled;
    Changed(TChange::Enabled);
}

void TControl::SetFont(const TFont& font) {
    FFont = font;
    // Text measurement depends on the font, so an auto-sized label refits.
    TextChanged();
    Changed(TChange::Font);
}

void TControl::SetColor(TColor color) {
    FColor = color;
    // A colour change is reported as TChange::Font, since there is no change kind of its own for
    // colour.
    Changed(TChange::Font);
}

void TControl::SetAlign(TAlign align) {
    FAlign = align;
    // Setting alNone leaves the control where the last layout put it.
    if (FParent) FParent->Realign();
}

void TControl::SetAnchors(int anchors) {
    FAnchors = anchors;
    if (FParent) {
        // The gaps are taken from the bounds at this moment, so an anchor keeps the distance the
        // control has when the anchors are set.
        FRightGap = FParent->ClientWidth() - (FLeft + FWidth);
        FBottomGap = FParent->ClientHeight() - (FTop + FHeight);
    }
}

void TControl::Changed(TChange what) {
    // Until the control is under a form, changes are only stored; the backend hears of them once
    // Form() finds one.
    if (Form()) UiBackend().ControlChanged(*this, what);
}

// ---- TWinControl ------------------------------------------------------------------------

TWinControl::~TWinControl() {
    // Clearing each child's FParent keeps ~TControl from calling Remove on a parent that is
    // already gone.
    for (TControl* c : FControls) c->FParent = nullptr;
}

// Appending means the order of parenting decides the order within each alignment pass of Realign.
void TWinControl::Insert(TControl* control) { FControls.push_back(control); }

void TWinControl::Remove(TControl* control) {
    FControls.erase(std::remove(FControls.begin(), FControls.end(), control), FControls.end());
}

void TWinControl::Realign() {
    const int width = ClientWidth(), height = ClientHeight();
    // FLaidWidth starts at -1, so the first layout never counts as a resize. Anchors act only when
    // the client size later differs from the size last laid out.
    const bool resized = FLaidWidth >= 0 && (width != FLaidWidth || height != FLaidHeight);
    FLaidWidth = width;
    FLaidHeight = height;
    // Anchors first: a control anchored right or bottom keeps its distance to that edge.
    if (resized) {
        // Fields are written directly rather than through SetBounds, so FRightGap and FBottomGap
        // stay as they were and keep the same distance on every later resize. Example: width goes
        // from 400 to 500, with left 10 and gap 20. With akLeft|akRight the width becomes 470;
        // with akRight alone, left becomes 480 minus the width.
        for (TControl* c : FControls) {
            if (c->FAlign != alNone) continue;
            int left = c->FLeft, top = c->FTop, w = c->FWidth, h = c->FHeight;
            if (c->FAnchors & akRight) {
                if (c->FAnchors & akLeft)
                    w = width - c->FRightGap - left;
                else
                    left = width - c->FRightGap - w;
            }
            if (c->FAnchors & akBottom) {
                if (c->FAnchors & akTop)
                    h = height - c->FBottomGap - top;
                else
                    top = height - c->FBottomGap - h;
            }
            if (left != c->FLeft || top != c->FTop || w != c->FWidth || h != c->FHeight) {
                c->FLeft = left;
                c->FTop = top;
                c->FWidth = std::max(0, w);
                c->FHeight = std::max(0, h);
                if (auto* wc = dynamic_cast<TWinControl*>(c)) wc->Realign();
                c->Changed(TChange::Bounds);
            }
        }
    }
    // Then alignment, in the order top, bottom, left, right, client, as the class library does.
    TRect rest{0, 0, width, height};
    // place sets the bounds like SetBounds but leaves the gaps untouched. A check list with
    // IntegralHeight is cut to whole items: a height of 100 with ItemHeight 13 gives 91.
    auto place = [](TControl* c, int left, int top, int w, int h) {
        if (auto* list = dynamic_cast<TCheckListBox*>(c); list && list->IntegralHeight && list->ItemHeight > 0)
            h = h / list->ItemHeight * list->ItemHeight;
        if (left == c->FLeft && top == c->FTop && w == c->FWidth && h == c->FHeight) return;
        c->FLeft = left;
        c->FTop = top;
        c->FWidth = std::max(0, w);
        c->FHeight = std::max(0, h);
        if (auto* wc = dynamic_cast<TWinControl*>(c)) wc->Realign();
        c->Changed(TChange::Bounds);
    };
    // rest is the space not yet taken, and each top, bottom, left or right control takes a strip
    // from it. Example: client 400 by 300, with an alTop control of height 30 and an alBottom
    // control of height 40, leaves rest from 0,30 to 400,260; an alClient control then fills it as
    // 400 by 230.
    for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TControl* c : FControls) {
            // Hidden aligned controls take no space.
            if (c->FAlign != pass || !c->FVisible) continue;
            switch (pass) {
                case alTop:
                    place(c, rest.Left, rest.Top, rest.Width(), c->FHeight);
                    // This reads FHeight after place, so a check list trimmed to whole items gives
                    // up only the height it kept.
                    rest.Top += c->FHeight;
                    break;
                case alBottom:
                    place(c, rest.Left, rest.Bottom - c->FHeight, rest.Width(), c->FHeight);
                    rest.Bottom -= c->FHeight;
                    break;
                case alLeft:
                    place(c, rest.Left, rest.Top, c->FWidth, rest.Height());
                    rest.Left += c->FWidth;
                    break;
                case alRight:
                    place(c, rest.Right - c->FWidth, rest.Top, c->FWidth, rest.Height());
                    rest.Right -= c->FWidth;
                    break;
                default:
                    // alClient does not shrink rest, so several client controls share the same
                    // rectangle.
                    place(c, rest.Left, rest.Top, rest.Width(), rest.Height());
                    break;
            }
        }
    }
}

// The walk includes the control itself: every control up to the top must be visible and enabled.
bool TWinControl::CanFocus() const {
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

void TWinControl::SetFocus() {
    // Without a form there is no active control to set, and nothing happens.
    if (TForm* form = Form()) form->SetActiveControl(this);
}

// ---- TLabel -----------------------------------------------------------------------------

void TLabel::SetAutoSize(bool on) {
    FAutoSize = on;
    // Turning auto-size on refits at once; turning it off keeps the current size.
    AdjustSize();
}

void TLabel::SetAlignment(TAlignment a) {
    FAlignment = a;
    Changed(TChange::Style);
}

void TLabel::SetWordWrap(bool on) {
    FWordWrap = on;
    AdjustSize();
}

void TLabel::AdjustSize() {
    // Both branches resize through SetBounds, so an aligned label's parent lays out again. Wrapped
    // text keeps its width and takes the height measured at that width; single-line text gets both
    // sizes measured with 0 passed as the width.
    if (!FAutoSize) return;
    if (FWordWrap) {
        const TSize size = UiBackend().MeasureText(Font(), Caption(), Width());
        SetHeight(size.Height);
    } else {
        const TSize size = UiBackend().MeasureText(Font(), Caption(), 0);
        SetBounds(Left(), Top(), size.Width, size.Height);
    }
}

// ---- TEdit, TButton ---------------------------------------------------------------------

void TEdit::UserSetText(const AnsiString& text) {
    // Only a real change of text fires OnChange, and the program's own SetText never fires it.
    if (text == Text()) return;
    SetText(text);
    if (OnChange) DispatchEvent([&] { OnChange(this); });
}

void TButton::SetDefault(bool on) {
    FDefault = on;
    Changed(TChange::Style);
}

// The form's ModalResult is set before OnClick runs, so the handler can read or overwrite it.
// OnClick is called directly, not through DispatchEvent, so its exceptions reach the caller.
void TButton::Click() {
    if (ModalResult != 0)
        if (TForm* form = Form()) form->ModalResult = ModalResult;
    if (OnClick) OnClick(this);
}

// ---- TMemo ------------------------------------------------------------------------------

void TMemo::Clear() {
    FLines.clear();
    // With the lines gone, the selection start goes back to 0.
    FSelStart = 0;
    Changed(TChange::Text);
}

void TMemo::Add(const AnsiString& line) {
    FLines.push_back(line);
    Changed(TChange::Text);
}

void TMemo::SetSelStart(int position) {
    // Only negative positions are clamped, to 0.
    FSelStart = std::max(0, position);
    Changed(TChange::State);
}

// ---- TCheckListBox ----------------------------------------------------------------------

const AnsiString& TCheckListBox::Item(int index) const {
    // Item, Checked and SetChecked throw EListError on a bad index; UserToggle checks the index
    // itself instead.
    if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", index));
    return FItems[static_cast<size_t>(index)].Caption;
}

void TCheckListBox::AddItem(const AnsiString& caption) {
    FItems.push_back({caption, false});
    Changed(TChange::Items);
}

bool TCheckListBox::Checked(int index) const {
    if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", index));
    return FItems[static_cast<size_t>(index)].Checked;
}

// This reports State only and leaves OnClickCheck to UserToggle, so changes made by the program
// fire no event.
void TCheckListBox::SetChecked(int index, bool checked) {
    if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", index));
    FItems[static_cast<size_t>(index)].Checked = checked;
    Changed(TChange::State);
}

void TCheckListBox::UserToggle(int index) {
    // Input on a disabled list, or for an index outside the items, is ignored rather than thrown.
    if (!Enabled() || index < 0 || index >= Count()) return;
    SetChecked(index, !Checked(index));
    if (OnClickCheck) DispatchEvent([&] { OnClickCheck(this); });
}

// ---- TProgressBar -----------------------------------------------------------------------

void TProgressBar::SetRange(int min, int max) {
    FMin = min;
    // A max below min collapses the range: SetRange(10, 5) gives 10 to 10 and moves the position
    // to 10. This also keeps std::clamp's low bound no higher than its high bound.
    FMax = std::max(min, max);
    FPosition = std::clamp(FPosition, FMin, FMax);
    Changed(TChange::State);
}

void TProgressBar::SetPosition(int position) {
    // The position stays within the range: 150 with a range of 0 to 100 becomes 100.
    FPosition = std::clamp(position, FMin, FMax);
    Changed(TChange::State);
}

// ---- TListBox ---------------------------------------------------------------------------

void TListBox::SetItems(std::vector<AnsiString> items) {
    FItems = std::move(items);
    // New items drop the selection, since an old index could point at a different text or past the
    // end.
    FItemIndex = -1;
    Changed(TChange::Items);
}

void TListBox::SetItemIndex(int index) {
    // Any index outside the items, not only -1, clears the selection.
    FItemIndex = (index >= 0 && index < static_cast<int>(FItems.size())) ? index : -1;
    Changed(TChange::State);
}

void TListBox::UserSelect(int index) {
    if (!Enabled()) return;
    SetItemIndex(index);
    // OnClick fires even when the index has cleared the selection.
    if (OnClick) DispatchEvent([&] { OnClick(this); });
}

void TListBox::UserOpen(int index) {
    if (!Enabled()) return;
    SetItemIndex(index);
    // A double click on no item (the index cleared) fires nothing.
    if (FItemIndex >= 0 && OnDblClick) DispatchEvent([&] { OnDblClick(this); });
}

// ---- TTimer -----------------------------------------------------------------------------

TTimer::~TTimer() { UiBackend().TimerDestroyed(*this); }

// The backend learns of the timer only once it has its owner and name.
void TTimer::Created() { UiBackend().TimerChanged(*this); }

void TTimer::SetEnabled(bool enabled) {
    if (enabled == FEnabled) return;
    FEnabled = enabled;
    UiBackend().TimerChanged(*this);
}

void TTimer::SetInterval(int milliseconds) {
    // Negative intervals become 0.
    FInterval = std::max(0, milliseconds);
    UiBackend().TimerChanged(*this);
}

void TTimer::Fire() {
    // A firing that arrives while the timer is disabled, or has no handler, does nothing.
    if (FEnabled && OnTimer) DispatchEvent([&] { OnTimer(this); });
}
