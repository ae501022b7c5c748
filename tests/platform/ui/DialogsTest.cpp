// Message boxes (captions, buttons, their window) and the folder chooser, through the driver.
#include "platform/os/FileSystem.h"
#include "platform/ui/FolderDialog.h"
#include "platform/ui/MessageForm.h"
#include "tests/common/TestPaths.h"
#include "tests/platform/ui/UiTestFixture.h"

#include <algorithm>

TEST_F(UiTest, MessageBoxesHaveTheCaptionsOfTheirTypeAndRussianButtons) {
    EXPECT_EQ(MessageCaption(mtError), "Ошибка");
    EXPECT_EQ(MessageCaption(mtWarning), "Предупреждение");
    EXPECT_EQ(MessageCaption(mtInformation), "Информация");
    EXPECT_EQ(MessageCaption(mtConfirmation), "Подтверждение");
    std::vector<AnsiString> captions;
    // Captions come back in a fixed button order, whatever order the flags are given in.
    for (const TDialogButton& b : DialogButtons(mbYes | mbNo | mbOK | mbCancel | mbRetry | mbIgnore))
        captions.push_back(b.Caption);
    EXPECT_EQ(captions, (std::vector<AnsiString>{"Да", "Нет", "OK", "Отмена", "Повтор", "Далее"}));

    // AnswerBoxes queues answers, and each box shown takes the next one in turn.
    Driver->AnswerBoxes({mrNo});
    EXPECT_EQ(MessageDlg("Выйти?", mtConfirmation, mbYes | mbNo), mrNo);
    // The queue is empty now, so the driver answers this Retry/Ignore box with mrIgnore itself.
    EXPECT_EQ(MessageDlg("Файл занят", mtError, mbRetry | mbIgnore), mrIgnore);  // nothing queued
    // The driver records every box it shows, including one answered without a queued answer.
    ASSERT_EQ(Driver->Boxes.size(), 2u);
    EXPECT_EQ(Driver->Boxes[0].Caption, "Подтверждение");
    EXPECT_EQ(Driver->Boxes[1].Caption, "Ошибка");
}

TEST_F(UiTest, MessageWindowOffersItsButtonsAndClosingGivesTheDefaultAnswer) {
    TMessageBoxRequest request{"Ошибка", "Не удалось заменить файл", mtError, mbRetry | mbIgnore};
    {
        // Building the form makes one button for each flag in the request, in the same order as
        // MessageDlg's captions.
        TMessageForm box(request);
        ASSERT_EQ(box.Buttons.size(), 2u);
        EXPECT_EQ(box.Buttons[0]->Caption(), "Повтор");
        EXPECT_EQ(box.Buttons[1]->Caption(), "Далее");
        EXPECT_EQ(box.Image->Icon, TIconKind::Error);
        EXPECT_EQ(box.Position, poScreenCenter);
        EXPECT_EQ(box.Caption(), "Ошибка");
        // OnModal queues a step that the driver runs while the form's modal loop is running.
        Driver->OnModal([](TForm& f) { TTestDriver::CloseBox(f); });
        // Closing the window with its close box gives the answer that lets the program go on,
        // which is Ignore for a Retry/Ignore box.
        EXPECT_EQ(box.Execute(), mrIgnore);
    }
    {
        TMessageBoxRequest question{"Подтверждение", "Выйти?", mtConfirmation, mbYes | mbNo};
        TMessageForm box(question);
        // Enter presses the default button, Yes, and Esc presses the cancel button, No, so the two
        // keys below give mrYes and mrNo.
        EXPECT_TRUE(box.Buttons[0]->Default());  // Yes
        EXPECT_TRUE(box.Buttons[1]->Cancel);     // No
        Driver->OnModal([](TForm& f) { TTestDriver::PressKey(f, vkEscape); });
        EXPECT_EQ(box.Execute(), mrNo);
        Driver->OnModal([](TForm& f) { TTestDriver::PressKey(f, vkReturn); });
        EXPECT_EQ(box.Execute(), mrYes);
    }
    {
        TMessageForm box(request);
        // The lambda captures box by reference because it has to reach the button that the form
        // made.
        Driver->OnModal([&](TForm&) { TTestDriver::Click(*box.Buttons[0]); });
        EXPECT_EQ(box.Execute(), mrRetry);
        // The text stands right of the icon and the buttons below both.
        EXPECT_GT(box.Message->Left(), box.Image->Left() + TIcon::Size);
        EXPECT_GE(box.Buttons[0]->Top(), box.Image->Top() + TIcon::Size);
    }
}

TEST_F(UiTest, FolderChooserConfirmsAFolderThatDoesNotExistAndCreatesNothing) {
    TScratchDir dir;
    ForceDirectories(dir / "a");
    AnsiString folder = dir.Path();
    const AnsiString missing = dir / "new\\deep";
    // The first question, the one about the missing folder, is answered No and the second Yes.
    // With false as the second argument, the Yes only confirms the choice and creates nothing.
    Driver->AnswerBoxes({mrNo, mrYes});
    Driver->OnModal(TTestDriver::ChooseFolder(missing));
    // Each queued step runs in turn in the same modal loop. After the No this second step finds
    // the chooser still open and presses OK again.
    Driver->OnModal([](TForm& f) {
        EXPECT_TRUE(f.Visible());  // No kept it open
        TTestDriver::Click(*dynamic_cast<TFolderDialog&>(f).OkButton);
    });
    ASSERT_TRUE(SelectDirectory(folder, false));
    EXPECT_EQ(folder, missing);
    EXPECT_FALSE(DirectoryExists(dir / "new"));
    ASSERT_EQ(Driver->Boxes.size(), 2u);
    EXPECT_EQ(Driver->Boxes[0].Text, "Указанный каталог не существует. Создать его?");
    EXPECT_EQ(Driver->Boxes[0].Type, mtConfirmation);
    EXPECT_EQ(Driver->Boxes[0].Buttons, mbYes | mbNo);
    // The chooser was opened just once, and it started at the folder passed in.
    EXPECT_EQ(Driver->FolderDialogStarts, std::vector<AnsiString>{dir.Path()});

    // The archive reader's chooser creates the folder after the same question.
    AnsiString created = dir.Path();
    Driver->AnswerBoxes({mrYes});
    // A relative name is taken against the folder the chooser started in, which gives dir\made.
    Driver->OnModal(TTestDriver::ChooseFolder("made"));
    // With true as the second argument, a Yes to the same question creates the folder.
    ASSERT_TRUE(SelectDirectory(created, true));
    EXPECT_EQ(created, dir / "made");
    EXPECT_TRUE(DirectoryExists(dir / "made"));
}

TEST_F(UiTest, FolderChooserListsNamesInTheOrderOfAnsiCompareText) {
    // Created in a scrambled order, in several lengths of list (the merging passes of 1, 2,
    // 3 and more widths, an odd count), with letters of both cases and Russian ones.
    const std::vector<AnsiString> base = {"Ёлка", "zeta", "Alpha", "beta", "Яблоко", "10", "2", "ALPHA2", "_x",
                                          "дом",  "Дым",  "b",     "a",    "Z",      "c", "ab", "Ab1", "ёж"};
    // Each count up to 18 picks distinct names, because 7 and 18 share no factor. With 3, for
    // example, i*7 mod 18 gives 0, 7 and 14, so the names are "Ёлка", "ALPHA2" and "c".
    for (size_t count : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{9}, base.size()}) {
        SCOPED_TRACE(count);
        TScratchDir dir;
        std::vector<AnsiString> files;
        for (size_t i = 0; i < count; ++i) {
            const AnsiString& name = base[(i * 7) % base.size()];
            WriteFileBytes(dir / (name + ".txt"), "x");
            ForceDirectories(dir / name);
            files.push_back(name + ".txt");
        }
        std::vector<AnsiString> folders(files.size());
        // Each folder takes the same name as its file, less the four characters of ".txt".
        for (size_t i = 0; i < files.size(); ++i) folders[i] = files[i].substr(0, files[i].size() - 4);
        auto byText = [](const AnsiString& a, const AnsiString& b) { return AnsiCompareText(a, b) < 0; };
        std::sort(files.begin(), files.end(), byText);
        std::sort(folders.begin(), folders.end(), byText);
        // The folder list always starts with "..", even when the folder is empty (count 0).
        folders.insert(folders.begin(), "..");
        TFolderDialog dialog;
        Driver->OnModal([&](TForm&) {
            EXPECT_EQ(dialog.FolderList->Items(), folders);
            EXPECT_EQ(dialog.FileList->Items(), files);
            TTestDriver::Click(*dialog.CancelButton);
        });
        AnsiString folder = dir.Path();
        // Cancel makes Execute return false.
        EXPECT_FALSE(dialog.Execute(folder, false));
    }
}

TEST_F(UiTest, FolderChooserNavigatesAndCanBeCancelled) {
    TScratchDir dir;
    ForceDirectories(dir / "b\\inner");
    ForceDirectories(dir / "a");
    WriteFileBytes(dir / "file.txt", "x");
    TFolderDialog dialog;
    Driver->OnModal([&](TForm&) {
        EXPECT_EQ(dialog.CurrentFolder(), dir.Path());
        EXPECT_EQ(dialog.FolderList->Items(), (std::vector<AnsiString>{"..", "a", "b"}));
        EXPECT_EQ(dialog.FileList->Items(), std::vector<AnsiString>{"file.txt"});
        EXPECT_EQ(dialog.Caption(), "Выбор каталога");
        EXPECT_EQ(dialog.Label1->Caption(), "Имя каталога:");
        EXPECT_EQ(dialog.Label2->Caption(), "Каталоги:");
        EXPECT_EQ(dialog.Label3->Caption(), "Файлы: (*.*)");
        EXPECT_EQ(dialog.Label4->Caption(), "Диски:");
        // Index 2 is "b", because ".." and "a" come before it.
        dialog.FolderList->UserOpen(2);
    });
    Driver->OnModal([&](TForm&) {
        // Opening a folder in the list makes it the current one, and the edit box shows its full
        // path.
        EXPECT_EQ(dialog.Edit1->Text(), dir / "b");
        dialog.FolderList->UserOpen(1);  // inner
        // After "inner" is opened, index 0 is its "..", so the dialog goes back up to b, and that
        // is the folder OK returns.
        dialog.FolderList->UserOpen(0);  // .. again
        TTestDriver::Click(*dialog.OkButton);
    });
    AnsiString folder = dir / "nowhere\\x";  // starts at the nearest existing folder
    ASSERT_TRUE(dialog.Execute(folder, false));
    EXPECT_EQ(folder, dir / "b");

    AnsiString unchanged = dir.Path();
    Driver->OnModal(TTestDriver::CancelDialog());
    // A cancelled chooser returns false and leaves the folder variable as it was.
    EXPECT_FALSE(SelectDirectory(unchanged, false));
    EXPECT_EQ(unchanged, dir.Path());
    EXPECT_EQ(ParentFolder("C:\\A"), "C:\\");
    // The parent of a root is the root itself, for a drive and for "\" alike.
    EXPECT_EQ(ParentFolder("C:\\"), "C:\\");
    EXPECT_EQ(ParentFolder("\\home"), "\\");
}

TEST(DialogsWithoutBackend, TakeTheAnswerThatLetsTheProgramGoOn) {
    // With no backend, nothing can ask the user, so each call picks its answer at once: No,
    // Ignore, and for the chooser false.
    SetDialogBackend(nullptr);
    EXPECT_EQ(MessageDlg("?", mtConfirmation, mbYes | mbNo), mrNo);
    EXPECT_EQ(MessageDlg("?", mtError, mbRetry | mbIgnore), mrIgnore);
    AnsiString folder = "C:\\";
    EXPECT_FALSE(SelectDirectory(folder, false));
}
