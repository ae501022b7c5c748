// Forms and the application: modal results, the close query, key routing, the general error
// report, layout, centring and timers, through the test driver.
#include "platform/rtl/SysUtils.h"
#include "tests/platform/ui/UiTestFixture.h"

namespace {

// A small dialog: an edit, OK (default, result OK) and Cancel (Esc, result Cancel).
class TSampleForm : public TForm {
public:
    TSampleForm() {
        SetBorderStyle(bsDialog);
        Position = poScreenCenter;
        SetClientSize(300, 100);
        // Create builds a control of the given type under the given name, with this form as its
        // parent.
        Edit1 = Create<TEdit>("Edit1");
        Edit1->SetBounds(8, 8, 200, 21);
        Ok = Create<TButton>("Ok");
        Ok->SetBounds(100, 60, 75, 25);
        // The default button is the one Enter presses, and ModalResult is the value it ends a
        // modal loop with.
        Ok->SetDefault(true);
        Ok->ModalResult = mrOk;
        Cancel = Create<TButton>("Cancel");
        Cancel->SetBounds(190, 60, 75, 25);
        // Cancel marks the button that Esc presses.
        Cancel->Cancel = true;
        Cancel->ModalResult = mrCancel;
    }
    TEdit* Edit1;
    TButton* Ok;
    TButton* Cancel;
};

}  // namespace

// '.' sorts after '!', ')' and '-', so text ending in one of those is left alone. '?', digits,
// letters and the Cyrillic bytes above 127 sort after '.', so a full stop is added, as in "Why?."
// and "1,5.". An empty message stays empty.
TEST_F(UiTest, ErrorReportAddsAFullStopOnlyAfterCharactersSortingAfterIt) {
    struct Case {
        const char* message;
        const char* shown;
    } cases[] = {
        {"Disk full", "Disk full."},
        {"Done.", "Done."},
        {"Stop!", "Stop!"},
        {"(see log)", "(see log)"},
        {"Why?", "Why?."},
        {"Нет места", "Нет места."},
        {"1,5", "1,5."},
        {"a-", "a-"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(TApplication::ErrorReportText(c.message), c.shown) << c.message;
}

TEST_F(UiTest, ExceptionLeavingAHandlerIsReportedAndTheProgramGoesOn) {
    Application->SetTitle("VORNforZat Install");
    TSampleForm* form = nullptr;
    Application->CreateForm(form);
    // The exception leaves the OnClick handler, and the application catches it instead of letting
    // it end the program.
    form->Ok->OnClick = [](TObject*) { throw EInOutError("Не удается открыть файл"); };
    form->Show();
    // Click still reports that the button was pressed, even though its handler threw.
    EXPECT_TRUE(TTestDriver::Click(*form->Ok));
    ASSERT_EQ(Driver->Boxes.size(), 1u);
    // The error box takes the application's title as its caption and has only an OK button. Its
    // text is the exception message with a full stop added.
    EXPECT_EQ(Driver->Boxes[0].Caption, "VORNforZat Install");
    EXPECT_EQ(Driver->Boxes[0].Type, mtError);
    EXPECT_EQ(Driver->Boxes[0].Buttons, mbOK);
    EXPECT_EQ(Driver->Boxes[0].Text, "Не удается открыть файл.");
    EXPECT_FALSE(Application->Terminated());
}

TEST_F(UiTest, ShowModalReturnsTheResultOfTheButtonAndHidesTheWindow) {
    TSampleForm form;
    // The queued steps run in order inside one modal loop: typing first, then the click that ends
    // the loop.
    Driver->OnModal([&](TForm&) { TTestDriver::Type(*form.Edit1, "abc"); });
    Driver->OnModal([&](TForm&) { TTestDriver::Click(*form.Ok); });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(form.Edit1->Text(), "abc");
    // ModalForms records each modal showing once, however many steps ran inside it.
    ASSERT_EQ(Driver->ModalForms.size(), 1u);

    // Esc presses the Cancel button and Enter presses the default OK button, so each ends the loop
    // with that button's ModalResult.
    Driver->OnModal([](TForm& f) { TTestDriver::PressKey(f, vkEscape); });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    Driver->OnModal([](TForm& f) { TTestDriver::PressKey(f, vkReturn); });
    EXPECT_EQ(form.ShowModal(), mrOk);
}

TEST_F(UiTest, CloseQueryCanRefuseTheEndOfAModalLoop) {
    TSampleForm form;
    int asked = 0;
    // The first request to close is refused and every later one is allowed, so the OK click fails
    // and the close box succeeds.
    form.OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++asked > 1; };
    TCloseAction seen = caNone;
    form.OnClose = [&](TObject*, TCloseAction& action) { seen = action; };
    Driver->OnModal([&](TForm&) { TTestDriver::Click(*form.Ok); });
    Driver->OnModal([&](TForm& f) {
        EXPECT_TRUE(f.Visible());  // still open after the refusal
        TTestDriver::CloseBox(f);
    });
    // A close box that ends a modal loop gives mrCancel, and OnClose sees caHide, because a modal
    // form is hidden, not freed.
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(seen, caHide);
}

TEST_F(UiTest, ClosingTheMainWindowAsksAndEndsTheProgram) {
    TSampleForm* main = nullptr;
    Application->CreateForm(main);
    bool allow = false;
    int closed = 0;
    main->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = allow; };
    main->OnClose = [&](TObject*, TCloseAction&) { ++closed; };
    main->Show();
    // A refused close query leaves the program running, and OnClose is never called.
    TTestDriver::CloseBox(*main);
    EXPECT_FALSE(Application->Terminated());
    EXPECT_EQ(closed, 0);
    allow = true;
    TTestDriver::CloseBox(*main);
    // Closing the main window once the query allows it ends the program, and OnClose has run
    // exactly once.
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(closed, 1);
}

TEST_F(UiTest, KeyPreviewSeesKeysBeforeTheDefaultAndCancelButtons) {
    TSampleForm form;
    form.KeyPreview = true;
    std::vector<uint16_t> keys;
    std::vector<char> chars;
    form.OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) {
        keys.push_back(key);
        // Setting the key to 0 in OnKeyDown swallows it.
        if (key == vkF1) key = 0;
    };
    form.OnKeyPress = [&](TObject*, char& key) { chars.push_back(key); };
    int clicks = 0;
    form.Ok->OnClick = [&](TObject*) { ++clicks; };
    form.Show();
    TTestDriver::PressKey(form, vkF1, ssShift);
    TTestDriver::PressKey(form, vkReturn);
    EXPECT_EQ(keys, (std::vector<uint16_t>{vkF1, vkReturn}));
    EXPECT_EQ(clicks, 1);
    // The form's OnKeyDown saw Enter first, then the default button took it, so no character
    // reached OnKeyPress.
    EXPECT_TRUE(chars.empty());  // Enter went to the default button
    // Without key preview the form's handlers see nothing.
    form.KeyPreview = false;
    TTestDriver::PressKey(form, 'a');
    // With KeyPreview off, 'a' reached neither of the form's handlers.
    EXPECT_EQ(keys.size(), 2u);
    // A disabled default button takes no Enter; the character reaches the form then.
    form.KeyPreview = true;
    form.Ok->SetEnabled(false);
    TTestDriver::PressKey(form, vkReturn);
    EXPECT_EQ(clicks, 1);
    // The Enter below still reaches OnKeyDown, so keys grows to 3, and its '\r' reaches OnKeyPress
    // because the disabled button does not take it.
    EXPECT_EQ(chars, std::vector<char>{'\r'});
}

TEST_F(UiTest, WindowsAreCentredByTheirOuterSize) {
    TSampleForm form;
    form.Show();
    const TSize frame = Driver->FrameExtent(bsDialog, biSystemMenu);
    // OuterWidth is the client width plus the frame of a dialog border with a system menu.
    EXPECT_EQ(form.OuterWidth(), 300 + frame.Width);
    // The centre is worked out from the outer size, with integer division. Centring on the client
    // size alone would shift the window by half its frame.
    EXPECT_EQ(form.ScreenLeft(), (THeadlessBackend::ScreenWidth - form.OuterWidth()) / 2);
    EXPECT_EQ(form.ScreenTop(), (THeadlessBackend::ScreenHeight - form.OuterHeight()) / 2);
}

TEST_F(UiTest, AlignmentAnchorsAndWholeItemLists) {
    TForm form;
    form.SetClientSize(400, 300);
    TPanel* bottom = form.Create<TPanel>("Panel1");
    bottom->SetHeight(46);
    bottom->SetAlign(alBottom);
    TButton* ok = form.Create<TButton>("Button1");
    ok->SetParent(bottom);
    ok->SetBounds(300, 12, 75, 25);
    ok->SetAnchors(akRight | akTop);
    TLabel* text = form.Create<TLabel>("StaticText1");
    text->SetAutoSize(false);
    text->SetHeight(20);
    text->SetAlign(alTop);
    TCheckListBox* list = form.Create<TCheckListBox>("CheckListBox1");
    list->SetAlign(alClient);

    // The bottom panel takes the last 46 of the 300 pixels, so its top is at 254. The top label
    // takes 0 to 20, and the list fills the 234 pixels between them.
    EXPECT_EQ(bottom->Top(), 254);
    EXPECT_EQ(bottom->Width(), 400);
    EXPECT_EQ(text->Width(), 400);
    EXPECT_EQ(list->Top(), 20);
    // Its height is rounded down to whole items of 13 pixels. 234 is exactly 18 of them, so
    // nothing is cut here.
    EXPECT_EQ(list->Height(), 234 / 13 * 13);  // whole items: 18 of them
    form.SetClientSize(500, 300);
    EXPECT_EQ(bottom->Width(), 500);
    // The right anchor keeps the gap from the button's right edge to the panel's: 400 - 300 - 75 =
    // 25. At width 500 the left edge becomes 500 - 25 - 75 = 400.
    EXPECT_EQ(ok->Left(), 400);  // 25 pixels from the right edge, as before
    EXPECT_EQ(ok->Width(), 75);
}

TEST_F(UiTest, AutoSizedLabelsFollowTheirText) {
    TForm form;
    TLabel* label = form.Create<TLabel>("Label5");
    label->SetCaption("abcd");
    // The label's width must match what the driver measures for its font and text.
    const TSize expected = Driver->MeasureText(label->Font(), "abcd", 0);
    EXPECT_EQ(label->Width(), expected.Width);
    EXPECT_GT(label->Width(), 0);
    label->SetCaption("abcdefgh");
    EXPECT_EQ(label->Width(), 2 * expected.Width);
    TStaticText* wrapped = form.Create<TStaticText>("StaticText1");
    // With a fixed width of 60, the text wraps onto more lines, so the height grows beyond one
    // line while the width stays at 60.
    wrapped->SetWidth(60);
    wrapped->SetCaption("one two three four five six");
    EXPECT_GT(wrapped->Height(), expected.Height);
    EXPECT_EQ(wrapped->Width(), 60);
}

TEST_F(UiTest, OneShotTimerFiresOnceAndTheMainLoopEndsWhenNothingIsLeft) {
    TForm* main = nullptr;
    Application->CreateForm(main);
    TTimer* timer = main->Create<TTimer>("Timer1");
    // The timer stays off until OnShow turns it on, so its 200 ms count starts only when the
    // window is shown.
    timer->SetEnabled(false);
    timer->SetInterval(200);
    int fired = 0;
    timer->OnTimer = [&](TObject*) {
        // The handler turns the timer off, so it fires once, and 1000 more ms bring no second
        // firing.
        timer->SetEnabled(false);
        ++fired;
    };
    bool closed = false;
    main->OnClose = [&](TObject*, TCloseAction&) { closed = true; };
    main->OnShow = [&](TObject*) { timer->SetEnabled(true); };
    main->Show();
    // 199 ms is one short of the interval, and the 1 ms after it makes the timer fire.
    Driver->AdvanceTime(199);
    EXPECT_EQ(fired, 0);
    Driver->AdvanceTime(1);
    EXPECT_EQ(fired, 1);
    Driver->AdvanceTime(1000);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(Driver->TimerPending());
    Application->Run();  // nothing pending: the end of input closes the main window
    EXPECT_TRUE(closed);
    EXPECT_TRUE(Application->Terminated());
}

TEST_F(UiTest, ModalLoopEndsWhenTheProgramIsAskedToEnd) {
    TSampleForm form;
    // Terminate, called as soon as the window is activated, ends the modal loop, which returns
    // mrCancel and hides the window.
    form.OnActivate = [](TObject*) { Application->Terminate(); };
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_FALSE(form.Visible());
}

TEST_F(UiTest, TabOrderGoesByTheNumbersTheirTiesInCreationOrderThoseWithoutLastAndIntoPanels) {
    TForm form;
    // Created in this order, numbered out of it; a panel's controls take its place.
    struct Entry {
        const char* name;
        int tabOrder;
        bool inPanel;
    } entries[] = {
        {"None1", -1, false}, {"Three", 3, false}, {"OneA", 1, false}, {"InPanel2", 2, true},
        {"Zero", 0, false},   {"OneB", 1, false},  {"None2", -1, false}, {"InPanel1", 1, true},
    };
    // The panel's number, 2, places its two edits between OneB and Three. Inside it they go by
    // their own numbers: InPanel1 (1) before InPanel2 (2).
    auto* panel = form.Create<TPanel>("Panel");
    panel->TabOrder = 2;
    for (const Entry& e : entries) {
        // Edits with the same number keep the order they were created in (OneA before OneB), and
        // those numbered -1 come last, also in creation order.
        auto* edit = form.Create<TEdit>(e.name);
        edit->TabOrder = e.tabOrder;
        if (e.inPanel) edit->SetParent(panel);
    }
    std::vector<AnsiString> names;
    for (const TControl* c : form.TabOrderList()) names.push_back(c->Name);
    EXPECT_EQ(names, (std::vector<AnsiString>{"Zero", "OneA", "OneB", "InPanel1", "InPanel2", "Three", "None1",
                                              "None2"}));
}

TEST_F(UiTest, TheFocusGoesToTheActiveControlWhileItCanTakeItElseToTheFirstInTabOrder) {
    // What a window puts the focus on when it becomes active: Enter must press the button the
    // user sees focused, never one that had the focus before it was hidden or disabled.
    TSampleForm* form = nullptr;
    Application->CreateForm(form);
    form->Edit1->TabOrder = 0;
    form->Ok->TabOrder = 1;
    form->Cancel->TabOrder = 2;
    struct Case {
        const char* what;
        std::function<void(TSampleForm&)> change;
        const char* focused;
    } cases[] = {
        {"nothing chosen", [](TSampleForm&) {}, "Edit1"},
        {"the active control", [](TSampleForm& f) { f.SetActiveControl(f.Cancel); }, "Cancel"},
        {"the active control disabled",
         [](TSampleForm& f) {
             f.SetActiveControl(f.Cancel);
             f.Cancel->SetEnabled(false);
         },
         "Edit1"},
        {"the active control hidden",
         [](TSampleForm& f) {
             f.SetActiveControl(f.Ok);
             f.Ok->SetVisible(false);
         },
         "Edit1"},
        {"the first ones unable to take it",
         [](TSampleForm& f) {
             f.Edit1->SetEnabled(false);
             f.Ok->SetVisible(false);
         },
         "Cancel"},
        {"a control the backend saw taking it", [](TSampleForm& f) { f.RememberActiveControl(f.Ok); }, "Ok"},
    };
    for (const Case& c : cases) {
        // Every case first restores all three controls and clears the active control, so each case
        // starts from the same state.
        for (TControl* ctl : {static_cast<TControl*>(form->Edit1), static_cast<TControl*>(form->Ok),
                              static_cast<TControl*>(form->Cancel)}) {
            ctl->SetVisible(true);
            ctl->SetEnabled(true);
        }
        form->SetActiveControl(nullptr);
        c.change(*form);
        TControl* focused = form->ControlToFocus();
        ASSERT_NE(focused, nullptr) << c.what;
        EXPECT_EQ(focused->Name, c.focused) << c.what;
    }
    form->Edit1->SetEnabled(false);
    form->Ok->SetEnabled(false);
    form->Cancel->SetVisible(false);
    // Edit1 and Ok are disabled and Cancel is hidden, so no control is left to take the focus.
    EXPECT_EQ(form->ControlToFocus(), nullptr) << "no control can take the focus";
}

TEST_F(UiTest, AWindowAlreadyShownModallyIsNotShownAgainAndReportsNothing) {
    // An event that comes while the window's modal loop runs asks for it once more: the
    // window stays up as it is, the second request gets Cancel, and no box reaches the user.
    TSampleForm* form = nullptr;
    Application->CreateForm(form);
    int again = -1;
    Driver->OnModal([&](TForm& f) {
        // Showing the window modally while its own loop is running returns mrCancel at once. The
        // window stays up and still modal.
        again = f.ShowModal();
        EXPECT_TRUE(f.Visible());
        EXPECT_TRUE(f.Modal());
        // Setting ModalResult is what ends the outer loop, with mrOk.
        f.ModalResult = mrOk;
    });
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(again, mrCancel);
    // The refused second showing produced no box.
    EXPECT_TRUE(Driver->Boxes.empty());
    EXPECT_FALSE(form->Visible());
}
