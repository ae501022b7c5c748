// Forms and the application object: the rules of showing, closing and modal loops, key
// routing and the general error report; the backend only waits and renders.
#include "platform/ui/Forms.h"

#include "platform/ui/UiBackend.h"

#include <algorithm>

namespace {
// The single application object; Application is a constant pointer to it.
TApplication gApplication;
}

TApplication* const Application = &gApplication;

// ---- TForm ------------------------------------------------------------------------------

TForm::TForm() {
    // A new form starts hidden because Show returns early for a visible window, and without this
    // the first Show would skip placement, OnShow and the backend's notice.
    SetVisible(false);
    TFont font;
    font.SetSize(8);
    SetFont(font);
}

TForm::~TForm() {
    if (OnDestroy) DispatchEvent([&] { OnDestroy(this); });
    // OnDestroy runs first, while the form and its controls are still whole; only after it does
    // the backend hear of the form, then of each control in AllControls order.
    UiBackend().FormDestroyed(*this);
    for (TControl* c : AllControls()) UiBackend().ControlDestroyed(*c);
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
    FBorderStyle = style;
    Changed(TChange::Style);
}

void TForm::SetBorderIcons(int icons) {
    FBorderIcons = icons;
    Changed(TChange::Style);
}

int TForm::OuterWidth() const { return Width() + UiBackend().FrameExtent(FBorderStyle, FBorderIcons).Width; }
int TForm::OuterHeight() const { return Height() + UiBackend().FrameExtent(FBorderStyle, FBorderIcons).Height; }

// The frame the backend draws is subtracted: with a frame of 16 by 39, an outer size of 500 by 300
// leaves a client area of 484 by 261.
void TForm::SetOuterSize(int width, int height) {
    const TSize frame = UiBackend().FrameExtent(FBorderStyle, FBorderIcons);
    SetClientSize(width - frame.Width, height - frame.Height);
}

void TForm::SetScreenPos(int left, int top) {
    FScreenLeft = left;
    FScreenTop = top;
    FPlaced = true;
    Changed(TChange::Bounds);
}

void TForm::SetWindowState(TWindowState state) {
    // Setting the same state again sends no change.
    if (state == FWindowState) return;
    FWindowState = state;
    Changed(TChange::State);
}

void TForm::SetActiveControl(TControl* control) {
    FActiveControl = control;
    // Unlike RememberActiveControl, this asks the backend to move the focus as well.
    UiBackend().FocusChanged(*this);
}

void TForm::TextChanged() {}

void TForm::PlaceOnScreen() {
    if (Position == poDesigned) return;
    const TRect area = UiBackend().ScreenArea(Position);
    // Centres in the area the backend gives for Position, using integer division: an area at 0,0
    // of 1920 by 1040 and an outer size of 516 by 309 give 702 and 365. A window larger than the
    // area gets a position before the area's start.
    FScreenLeft = area.Left + (area.Width() - OuterWidth()) / 2;
    FScreenTop = area.Top + (area.Height() - OuterHeight()) / 2;
    Changed(TChange::Bounds);
}

void TForm::Show() {
    if (Visible()) return;
    PlaceOnScreen();
    // OnShow runs before the window becomes visible, so during it Visible() is still false.
    if (OnShow) DispatchEvent([&] { OnShow(this); });
    SetVisible(true);
    UiBackend().FormShown(*this);
}

void TForm::Hide() {
    if (!Visible()) return;
    SetVisible(false);
    UiBackend().FormHidden(*this);
    // OnHide runs after the backend has hidden the window.
    if (OnHide) DispatchEvent([&] { OnHide(this); });
}

void TForm::Activate() {
    if (OnActivate) DispatchEvent([&] { OnActivate(this); });
}

int TForm::ShowModal() {
    // A second request while the window is up (an event that came during its modal loop) is
    // no error the user could do anything about.
    if (FModal) return mrCancel;
    if (Visible()) throw EInvalidOperation("Окно уже показано и не может стать модальным");
    // The result is cleared first so that a value left from an earlier showing does not end the
    // loop at once.
    ModalResult = mrNone;
    FModal = true;
    UiBackend().ModalBegin(*this);
    Show();
    for (;;) {
        if (Application->Terminated()) {
            ModalResult = mrCancel;
            break;
        }
        // A result set by a button or by Close goes through CloseModal, which can reset it to
        // mrNone, and the loop then waits for the next message.
        if (ModalResult != mrNone) {
            CloseModal();
            if (ModalResult != mrNone) break;
        }
        UiBackend().HandleMessage(this);
    }
    const int result = ModalResult;
    // The other windows are enabled before this one hides, so that the window under it
    // becomes the active one again (a disabled window cannot) and gets its focus back.
    FModal = false;
    UiBackend().ModalEnd(*this);
    Hide();
    return result;
}

TControl* TForm::ControlToFocus() const {
    const std::vector<TControl*> tabs = TabOrderList();
    // The remembered control is used only while it is in the tab list, which requires it and every
    // container above it to be visible and enabled.
    if (FActiveControl && std::find(tabs.begin(), tabs.end(), FActiveControl) != tabs.end()) return FActiveControl;
    return tabs.empty() ? nullptr : tabs.front();
}

bool TForm::CloseQuery() {
    bool canClose = true;
    // When dispatching the handler fails, the window stays open.
    if (OnCloseQuery && !DispatchEvent([&] { OnCloseQuery(this, canClose); })) return false;
    return canClose;
}

void TForm::DoClose(TCloseAction& action) {
    if (OnClose) DispatchEvent([&] { OnClose(this, action); });
}

void TForm::CloseModal() {
    // The action stays caNone when the query refuses, and OnClose can also set it back to caNone;
    // either way the result is cleared and the modal loop goes on. caFree and caMinimize still end
    // it.
    TCloseAction action = caNone;
    if (CloseQuery()) {
        action = caHide;
        DoClose(action);
    }
    if (action == caNone) ModalResult = mrNone;
}

void TForm::Close() {
    // A modal window only gets mrCancel here; its loop then runs the close query through
    // CloseModal.
    if (FModal) {
        ModalResult = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone) return;
    // Closing the main window ends the program whatever non-None action OnClose chose; for other
    // windows caFree hides just as caHide does.
    if (Application->MainForm() == this)
        Application->Terminate();
    else if (action == caMinimize)
        SetWindowState(wsMinimized);
    else
        Hide();
}

void TForm::CloseWithoutQuery() {
    // The action OnClose leaves is not consulted.
    TCloseAction action = caHide;
    DoClose(action);
    if (Application->MainForm() == this)
        Application->Terminate();
    else if (FModal)
        ModalResult = mrCancel;
    else
        Hide();
}

bool TForm::KeyDown(uint16_t key, TShiftState shift) {
    if (KeyPreview && OnKeyDown) {
        DispatchEvent([&] { OnKeyDown(this, key, shift); });
        // A preview handler consumes the key by setting it to 0, and the form's own Enter and Esc
        // handling is then skipped.
        if (key == 0) return true;
    }
    if (key == vkReturn) {
        if (auto* memo = dynamic_cast<TMemo*>(FActiveControl); memo && memo->WantReturns) return false;
        TButton* button = dynamic_cast<TButton*>(FActiveControl);
        // Enter clicks the focused button when it is shown and enabled, otherwise the default
        // button; a multi-line memo that wants returns keeps Enter for itself.
        if (!button || !button->Showing() || !button->Enabled()) button = DefaultButton();
        if (button) {
            DispatchEvent([&] { button->Click(); });
            return true;
        }
    } else if (key == vkEscape) {
        if (TButton* button = CancelButton()) {
            DispatchEvent([&] { button->Click(); });
            return true;
        }
    }
    return false;
}

bool TForm::KeyPress(char key) {
    if (KeyPreview && OnKeyPress) {
        DispatchEvent([&] { OnKeyPress(this, key); });
        if (key == 0) return true;
    }
    return false;
}

TButton* TForm::DefaultButton() const {
    for (TControl* c : AllControls())
        if (auto* b = dynamic_cast<TButton*>(c); b && b->Default() && b->Showing() && b->Enabled()) return b;
    return nullptr;
}

TButton* TForm::CancelButton() const {
    for (TControl* c : AllControls())
        if (auto* b = dynamic_cast<TButton*>(c); b && b->Cancel && b->Showing() && b->Enabled()) return b;
    return nullptr;
}

namespace {

void Collect(const TWinControl& parent, std::vector<TControl*>& out) {
    // Depth first: each control comes before its children, and siblings keep their order in
    // Controls().
    for (TControl* c : parent.Controls()) {
        out.push_back(c);
        if (auto* wc = dynamic_cast<TWinControl*>(c)) Collect(*wc, out);
    }
}

bool TakesFocus(const TControl& c) {
    switch (c.Kind()) {
        case TControlKind::Edit:
        case TControlKind::Button:
        case TControlKind::Memo:
        case TControlKind::CheckListBox:
        case TControlKind::ListBox:
        case TControlKind::ComboBox: return true;
        default: return false;
    }
}

void CollectTabs(const TWinControl& parent, std::vector<TControl*>& out) {
    std::vector<TControl*> children = parent.Controls();
    // By tab order, those without one last, each order's controls in their creation order: a
    // stable insertion sort (a parent has a few dozen controls at most, and std::stable_sort
    // brought some 2 KB of merging code into every program).
    auto order = [](const TControl* c) { return c->TabOrder < 0 ? 1 << 20 : c->TabOrder; };
    for (size_t i = 1; i < children.size(); ++i) {
        TControl* c = children[i];
        size_t j = i;
        // Because the shift uses strict >, a control never passes an earlier one with the same
        // order.
        for (; j > 0 && order(children[j - 1]) > order(c); --j) children[j] = children[j - 1];
        children[j] = c;
    }
    for (TControl* c : children) {
        // A hidden or disabled container drops all of its children; a visible container is never
        // listed itself, and its focusable children take its place.
        if (!c->Visible() || !c->Enabled()) continue;
        if (auto* wc = dynamic_cast<TWinControl*>(c))
            CollectTabs(*wc, out);
        else if (TakesFocus(*c))
            out.push_back(c);
    }
}

}  // namespace

std::vector<TControl*> TForm::AllControls() const {
    std::vector<TControl*> out;
    Collect(*this, out);
    return out;
}

std::vector<TControl*> TForm::TabOrderList() const {
    std::vector<TControl*> out;
    CollectTabs(*this, out);
    return out;
}

// ---- TApplication -----------------------------------------------------------------------

void TApplication::AddForm(std::unique_ptr<TForm> form) {
    TForm* raw = form.get();
    FForms.push_back(std::move(form));
    // The first form added becomes the main form; OnCreate runs once the form is already in
    // Forms().
    if (!FMainForm) FMainForm = raw;
    if (raw->OnCreate) DispatchEvent([&] { raw->OnCreate(raw); });
}

void TApplication::Run() {
    if (FMainForm && !FTerminated) FMainForm->Show();
    while (!FTerminated) HandleMessage();
}

// Null means no modal window, unlike ShowModal's loop, which passes its own form.
void TApplication::HandleMessage() { UiBackend().HandleMessage(nullptr); }

void TApplication::ProcessMessages() { ::ProcessMessages(); }

void TApplication::Terminate() {
    FTerminated = true;
    UiBackend().TerminateRequested();
}

AnsiString TApplication::ErrorReportText(const AnsiString& message) {
    // The last byte is compared as unsigned against the full stop: "Disk full" becomes "Disk
    // full.", while "Done.", "Error!" and an empty message stay as they are.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        return message + ".";
    return message;
}

void TApplication::ShowException(const std::exception& error) {
    MessageBoxDlg(ErrorReportText(error.what()), Title(), mtError, mbOK);
}

void TApplication::DestroyForms() {
    // The other windows first, the newest first, and the main window last.
    while (!FForms.empty()) {
        auto it = FForms.end() - 1;
        // The main window is passed over while others remain: forms Main, A and B are destroyed as
        // B, A, then Main.
        if (it->get() == FMainForm && FForms.size() > 1) --it;
        // The form is taken out of FForms before it is destroyed, and FMainForm is cleared first
        // when the form is the main one, so handlers running in its destructor no longer see it in
        // Forms() or as MainForm().
        std::unique_ptr<TForm> doomed = std::move(*it);
        FForms.erase(it);
        if (doomed.get() == FMainForm) FMainForm = nullptr;
        doomed.reset();
    }
    FMainForm = nullptr;
    // Clearing the terminate request lets a later Run start over.
    FTerminated = false;
}
