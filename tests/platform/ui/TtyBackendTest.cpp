// The terminal backend driven through its input, as a script would drive it.
#ifndef _WIN32
#include "platform/rtl/CodePage.h"
#include "platform/ui/tty/TtyBackend.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

class TtyTest : public ::testing::Test {
protected:
    // The terminal reads `input` (UTF-8, as typed).
    void Start(const std::string& input) {
        In.str(input);
        auto backend = std::make_unique<TTtyBackend>(In, Out);
        Tty = backend.get();
        SetUiBackend(std::move(backend));
    }
    void TearDown() override {
        Form.reset();
        Application->DestroyForms();
        SetUiBackend(nullptr);
    }
    std::istringstream In;
    std::ostringstream Out;
    TTtyBackend* Tty = nullptr;
    std::unique_ptr<TForm> Form;
};

TEST_F(TtyTest, ALineWithCharactersOutsideCp1251IsRefusedAndLosesNothing) {
    // "ü" and "中" have no place in code page 1251.
    Start("1\nC:\\M\xC3\xBCller\n" + Cp1251ToUtf8("C:\\Мой\n") + "1 C:\\\xE4\xB8\xAD\n");
    Form = std::make_unique<TForm>();
    TEdit* edit = Form->Create<TEdit>("Edit1");
    edit->SetText("C:\\Старый");
    Form->Show();
    // The field's number, then a text it cannot take, then one it can.
    Tty->HandleMessage(Form.get());
    EXPECT_EQ(edit->Text(), "C:\\Мой");
    // The same text typed after the field's number.
    Tty->HandleMessage(Form.get());
    EXPECT_EQ(edit->Text(), "C:\\Мой");
    const AnsiString out = Utf8ToCp1251(Out.str());
    EXPECT_NE(out.find("символы, которых нет в кодовой странице 1251"), AnsiString::npos) << Out.str();
    EXPECT_EQ(out.find("Неизвестная команда"), AnsiString::npos) << Out.str();
}

}  // namespace
#endif
