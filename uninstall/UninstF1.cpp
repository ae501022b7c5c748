// The uninstaller's window and run: the question, the deletions with retry, the log, the
// folders left empty, the last message.
#include "uninstall/UninstF1.h"

#include "platform/os/FileSystem.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

#include <algorithm>

TUninstF1* UninstF1 = nullptr;

namespace {

const char* const kNothingDeleted = "Ничего не удалено.";

TUninstallServices PlatformServices() {
    TUninstallServices s;
    s.SpecialFolder = [](TSpecialFolder folder, AnsiString& path) { return GetSpecialFolder(folder, path); };
    return s;
}

AnsiString SpecialFolderOrEmpty(TSpecialFolder folder) {
    AnsiString path;
    return UninstallServices().SpecialFolder(folder, path) ? path : AnsiString();
}

AnsiString FolderOf(const AnsiString& path) {
    const size_t slash = path.rfind('\\');
    return slash == AnsiString::npos ? AnsiString() : path.substr(0, slash);
}

// Something is still there under the name: a file, a folder, or a link to either or to nothing.
bool Present(const AnsiString& path) { return FileExists(path) || DirectoryExists(path) || IsLink(path); }

}  // namespace

TUninstallServices& UninstallServices() {
    static TUninstallServices services = PlatformServices();
    return services;
}

void ResetUninstallServices() { UninstallServices() = PlatformServices(); }

TUninstF1::TUninstF1() {
    SetBorderStyle(bsDialog);
    SetBorderIcons(0);
    SetClientSize(FormClientWidth, FormClientHeight);
    Position = poScreenCenter;
    TFont font = Font();
    font.Charset = fcRussianCharset;
    SetFont(font);

    Panel1 = Create<TPanel>("Panel1");
    Panel1->SetParent(this);
    Panel1->SetAlign(alClient);
    Panel1->BevelWidth = 2;
    Label1 = Create<TLabel>("Label1");
    Label1->SetParent(Panel1);
    Label1->SetBounds(16, 13, 0, 0);
    Label1->SetCaption("Удаление файлов...");
    ProgressBar1 = Create<TProgressBar>("ProgressBar1");
    ProgressBar1->SetParent(Panel1);
    ProgressBar1->SetBounds(16, 37, FormClientWidth - 32, 16);
    ProgressBar1->SetRange(0, 100);

    OnActivate = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
}

void TUninstF1::FormCloseQuery(TObject*, bool& CanClose) { CanClose = false; }

bool TUninstF1::DeleteWithRetry(const AnsiString& path) {
    const bool link = IsLink(path);
    if (!link && !FileExists(path)) return !DirectoryExists(path);  // gone already; a folder is no file
    // A read-only file that the installation placed goes too; the attribute of a link would
    // be its target's on Linux, so a link is left as it is.
    const int attributes = link ? -1 : FileGetAttr(path);
    if (attributes != -1 && (attributes & faReadOnly)) FileSetAttr(path, attributes & ~faReadOnly);
    bool gone = DeleteFile(path) || !(IsLink(path) || FileExists(path));
    while (!gone) {
        const int answer = MessageDlg(
            "Ошибка при удалении файла \"" + path + "\". Возможно, файл используется в одном из работающих " +
                "приложений. Закройте все приложения, кроме программы удаления, и повторите попытку удаления, " +
                "нажав кнопку \"Повтор\".\r\nПри повторном возникновении ошибки нажмите кнопку \"Далее\".",
            mtWarning, mbRetry | mbIgnore);
        if (answer == mrIgnore) break;
        gone = DeleteFile(path) || !(IsLink(path) || FileExists(path));
    }
    // A file that stays keeps its attributes.
    if (!gone && attributes != -1 && (attributes & faReadOnly)) FileSetAttr(path, attributes);
    return gone;
}

void TUninstF1::AddRemaining(const AnsiString& path) {
    for (const AnsiString& listed : Remaining)
        if (SameFileName(listed, path)) return;
    Remaining.push_back(path);
}

void TUninstF1::RemoveEmptiedFolders(const std::vector<TEmptiedFolder>& folders) {
    // Every folder between a deleted file and its base, deepest first: a folder's parent is
    // always a shorter path, so removing in order of length empties parents before they
    // are tried. RemoveDir takes only an empty folder; a link is never removed (on Windows
    // removing a junction would not ask whether what it points at is empty).
    std::vector<AnsiString> chain;
    for (const TEmptiedFolder& f : folders)
        for (AnsiString folder = f.Folder; IsInsideFolder(f.Base, folder); folder = FolderOf(folder))
            chain.push_back(folder);
    std::stable_sort(chain.begin(), chain.end(), [](const AnsiString& a, const AnsiString& b) { return a.size() > b.size(); });
    std::vector<AnsiString> tried;
    for (const AnsiString& folder : chain) {
        if (std::any_of(tried.begin(), tried.end(), [&](const AnsiString& t) { return SameFileName(t, folder); }))
            continue;
        tried.push_back(folder);
        if (!IsLink(folder) && DirectoryExists(folder)) RemoveDir(folder);
    }
}

AnsiString TUninstF1::FinalMessage() const {
    if (Remaining.empty()) return Log.DoneMessage;
    AnsiString text = Log.PartialMessage;
    for (size_t i = 0; i < Remaining.size() && i < MaxListedRemainingFiles; ++i) text += "\r\n" + Remaining[i];
    if (Remaining.size() > MaxListedRemainingFiles)
        text += "\r\n...\r\nВсего не удалено файлов: " + IntToStr(static_cast<int64_t>(Remaining.size())) + ".";
    return text;
}

void TUninstF1::FormShow(TObject*) {
    // A message box closing activates the window again; the run starts once.
    if (FStarted) return;
    FStarted = true;
    Application->ProcessMessages();
    if (MessageDlg(Log.Question, mtConfirmation, mbYes | mbNo) != mrYes) {
        ExitStatus = UninstallDeclined;
        Application->Terminate();
        return;
    }
    const TRemovalScope scope{Log.TargetDir, SpecialFolderOrEmpty(TSpecialFolder::Programs),
                              SpecialFolderOrEmpty(TSpecialFolder::DesktopDirectory)};
    ProgressBar1->SetRange(0, static_cast<int>(Log.Lines.size()) + 1);
    ProgressBar1->SetPosition(0);
    std::vector<TEmptiedFolder> emptied;
    for (const AnsiString& line : Log.Lines) {
        const AnsiString base = RemovalBase(scope, line);
        if (base.empty()) {
            // Not the installation's to delete: named if it is there, never touched.
            if (Present(line)) AddRemaining(line);
        } else {
            if (!DeleteWithRetry(line)) AddRemaining(line);
            emptied.push_back({base, FolderOf(line)});
        }
        ProgressBar1->SetPosition(ProgressBar1->Position() + 1);
        Application->ProcessMessages();
    }
    if (!DeleteWithRetry(Log.Path)) AddRemaining(Log.Path);
    emptied.push_back({Log.TargetDir, FolderOf(Log.Path)});
    RemoveEmptiedFolders(emptied);
    // A folder named in the log is no file to delete, but it may have gone with the others.
    Remaining.erase(std::remove_if(Remaining.begin(), Remaining.end(), [](const AnsiString& p) { return !Present(p); }),
                    Remaining.end());
    ProgressBar1->SetPosition(ProgressBar1->Max());
    Hide();
    ExitStatus = Remaining.empty() ? UninstallRemoved : UninstallPartlyRemoved;
    MessageDlg(FinalMessage(), Remaining.empty() ? mtInformation : mtWarning, mbOK);
    Application->Terminate();
}

int RunUninstaller(const std::vector<AnsiString>& args, bool representable) {
    if (args.size() != 1) {
        MessageDlg("Программе удаления нужен один параметр: путь к журналу установки.\r\n" + AnsiString(kNothingDeleted),
                   mtError, mbOK);
        return UninstallLogUnreadable;
    }
    if (!representable) {
        MessageDlg("Не удалось прочитать журнал установки \"" + SystemPath(args[0]) +
                       "\" (в пути есть символы, которых нет в кодовой странице 1251).\r\n" + kNothingDeleted,
                   mtError, mbOK);
        return UninstallLogUnreadable;
    }
    TUninstallLog log;
    AnsiString error;
    if (!ReadUninstallLog(args[0], log, error)) {
        MessageDlg(error, mtError, mbOK);
        return UninstallLogUnreadable;
    }
    Application->SetTitle(log.Title);
    Application->CreateForm(UninstF1);
    UninstF1->SetCaption(log.Title);
    UninstF1->Log = std::move(log);
    Application->Run();
    const int status = UninstF1->ExitStatus;
    Application->DestroyForms();
    UninstF1 = nullptr;
    return status;
}
