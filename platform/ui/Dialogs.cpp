// Message boxes and dialogs through the installed backend; the default backend is the
// headless one of UiBackend.h, which answers as the file header of Dialogs.h says.
#include "platform/ui/Dialogs.h"

#include "platform/ui/UiBackend.h"

namespace {

// As a function-local static, the headless default exists on first use whatever the order of
// static initialisation. It is replaced only through SetDialogBackend.
std::unique_ptr<TDialogBackend>& Backend() {
    static std::unique_ptr<TDialogBackend> backend = std::make_unique<THeadlessBackend>();
    return backend;
}

// The title is empty until SetApplicationTitle runs, and mtCustom boxes get that empty caption
// until then.
AnsiString& Title() {
    static AnsiString title;
    return title;
}

// The answerer starts as an empty std::function, which MessageBoxDlg treats as no answerer.
TMessageBoxAnswerer& Answerer() {
    static TMessageBoxAnswerer answerer;
    return answerer;
}

}  // namespace

void SetDialogBackend(std::unique_ptr<TDialogBackend> backend) {
    // Null puts the headless backend back, so Backend() never holds null and DialogBackend and the
    // wrappers below can dereference it.
    Backend() = backend ? std::move(backend) : std::make_unique<THeadlessBackend>();
}

TDialogBackend& DialogBackend() { return *Backend(); }

AnsiString MessageCaption(TMsgDlgType type) {
    switch (type) {
        case mtWarning: return "Предупреждение";
        case mtError: return "Ошибка";
        case mtInformation: return "Информация";
        case mtConfirmation: return "Подтверждение";
        // mtCustom, and any value not listed, takes the application title.
        default: return Title();
    }
}

int MessageDlg(const AnsiString& text, TMsgDlgType type, TMsgDlgButtons buttons) {
    return MessageBoxDlg(text, MessageCaption(type), type, buttons);
}

int MessageBoxDlg(const AnsiString& text, const AnsiString& caption, TMsgDlgType type, TMsgDlgButtons buttons) {
    TMessageBoxRequest request;
    request.Caption = caption;
    request.Text = text;
    request.Type = type;
    request.Buttons = buttons;
    // A set answerer takes every box, and the backend is not asked.
    if (Answerer()) return Answerer()(request);
    return Backend()->MessageBox(request);
}

void SetMessageBoxAnswerer(TMessageBoxAnswerer answerer) { Answerer() = std::move(answerer); }

void TDialogBackend::ShowUsage(const AnsiString& text, bool error, bool mayWait) {
    // Without mayWait the default shows nothing, since a message box waits for the user.
    if (!mayWait) return;
    TMessageBoxRequest request;
    request.Type = error ? mtError : mtInformation;
    request.Caption = MessageCaption(request.Type);
    request.Text = text;
    request.Buttons = mbOK;
    MessageBox(request);
}

void ShowUsage(const AnsiString& text, bool error, bool mayWait) { Backend()->ShowUsage(text, error, mayWait); }

// The order of the tests sets the priority: mbAbort|mbRetry|mbIgnore gives mrIgnore, mbYes|mbNo
// gives mrNo, mbOK|mbCancel gives mrCancel, and an empty set gives mrCancel.
int DefaultAnswer(TMsgDlgButtons buttons) {
    if (buttons & mbIgnore) return mrIgnore;
    if (buttons & mbCancel) return mrCancel;
    if (buttons & mbNo) return mrNo;
    if (buttons & mbOK) return mrOk;
    if (buttons & mbAbort) return mrAbort;
    if (buttons & mbYes) return mrYes;
    if (buttons & mbRetry) return mrRetry;
    return mrCancel;
}

std::vector<TDialogButton> DialogButtons(TMsgDlgButtons buttons) {
    static const TDialogButton all[] = {
        {mbYes, "Да", mrYes},           {mbNo, "Нет", mrNo},         {mbOK, "OK", mrOk},
        {mbCancel, "Отмена", mrCancel}, {mbAbort, "Прервать", mrAbort}, {mbRetry, "Повтор", mrRetry},
        {mbIgnore, "Далее", mrIgnore},
    };
    // The result follows the table's order, not the order of the bits.
    std::vector<TDialogButton> out;
    for (const TDialogButton& b : all)
        if (buttons & b.Button) out.push_back(b);
    if (out.empty()) out.push_back(all[2]);  // a box always has a way out
    return out;
}

// After OK and Yes, the first button in table order wins: mbAbort|mbRetry gives mrAbort. An empty
// set gets the OK that DialogButtons adds, so mrOk.
int DefaultButtonResult(TMsgDlgButtons buttons) {
    if (buttons & mbOK) return mrOk;
    if (buttons & mbYes) return mrYes;
    return DialogButtons(buttons).front().Result;
}

// These calls pass straight to the installed backend.
void ProcessMessages() { Backend()->ProcessMessages(); }
void SetBusyCursor(bool busy) { Backend()->SetBusyCursor(busy); }

bool SelectDirectory(AnsiString& folder, bool createIfMissing) {
    return Backend()->SelectDirectory(folder, createIfMissing);
}

bool OpenFileDialog(const AnsiString& title, const AnsiString& filter, const AnsiString& initialDir,
                    AnsiString& fileName) {
    return Backend()->OpenFile(title, filter, initialDir, fileName);
}

const AnsiString& ApplicationTitle() { return Title(); }
void SetApplicationTitle(const AnsiString& title) { Title() = title; }
