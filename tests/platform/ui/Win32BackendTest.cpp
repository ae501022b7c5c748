// The native Windows backend with real windows: what the user's input does to the controls.
// Skipped where Windows (or Wine) has no display to create windows on, unless the harness
// promises one (SETUP_TEST_DISPLAY=1, as ./test does): then that is a failure.
#ifdef _WIN32
#include "platform/os/win32/WinApi.h"
#include "platform/ui/win32/Win32Backend.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

bool DisplayPromised() {
    const char* promised = std::getenv("SETUP_TEST_DISPLAY");
    return promised && AnsiString(promised) == "1";
}

#define SHOW_FIELD_OR_SKIP()                                                              \
    if (!ShowField()) {                                                                    \
        if (DisplayPromised()) FAIL() << "no window could be created on the promised display"; \
        GTEST_SKIP() << "no display to create windows on";                                 \
    }

class Win32BackendTest : public ::testing::Test {
protected:
    void SetUp() override { SetUiBackend(std::make_unique<TWin32Backend>(GetModuleHandleW(nullptr))); }
    void TearDown() override {
        Form.reset();
        SetUiBackend(nullptr);
    }
    // A shown window with one field; false when no window can be created here.
    bool ShowField() {
        Form = std::make_unique<TForm>();
        Form->SetClientSize(300, 60);
        Edit = Form->Create<TEdit>("Edit1");
        Edit->SetBounds(8, 8, 280, 21);
        try {
            Form->Show();
        } catch (const EOutOfResources&) {
            return false;
        }
        return Edit->Peer != nullptr;
    }
    std::unique_ptr<TForm> Form;
    TEdit* Edit = nullptr;
};

TEST_F(Win32BackendTest, TypedCharactersFollowEachOtherInTheField) {
    SHOW_FIELD_OR_SKIP();
    HWND field = static_cast<HWND>(Edit->Peer);
    for (const wchar_t ch : std::wstring(L"C:\\Папка 1")) SendMessageW(field, WM_CHAR, ch, 1);
    EXPECT_EQ(Edit->Text(), "C:\\Папка 1");
    // A text set by the program is shown and typing goes on after it.
    Edit->SetText("D:\\X");
    SendMessageW(field, EM_SETSEL, 4, 4);
    SendMessageW(field, WM_CHAR, L'y', 1);
    EXPECT_EQ(Edit->Text(), "D:\\Xy");
    // A character that code page 1251 lacks is refused, and typing goes on where it was.
    SendMessageW(field, WM_CHAR, 0x4E2D, 1);
    SendMessageW(field, WM_CHAR, L'z', 1);
    EXPECT_EQ(Edit->Text(), "D:\\Xyz");
}

TEST_F(Win32BackendTest, WrappedTextBreaksAWordLongerThanItsWidth) {
    // A message naming a deep folder: the path has no blank to wrap at.
    SHOW_FIELD_OR_SKIP();
    TFont font;
    const AnsiString path = "C:\\Program Files\\" + AnsiString(120, 'x');
    const TSize line = UiBackend().MeasureText(font, "x", 0);
    const TSize wrapped = UiBackend().MeasureText(font, "Каталог \"" + path + "\" закрыт на запись.", 200);
    EXPECT_LE(wrapped.Width, 200);
    EXPECT_GE(wrapped.Height, 4 * line.Height);
}

}  // namespace
#endif
