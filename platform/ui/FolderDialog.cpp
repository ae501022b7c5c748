// The folder chooser's navigation and its confirmation of a folder that does not exist.
#include "platform/ui/FolderDialog.h"

#include "platform/os/FileSystem.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UiBackend.h"

#include <algorithm>

namespace {

// Client-area layout of the dialog: the folder column on the left, the disabled file list beside
// it at FileColumnLeft, and the buttons in a column at ButtonLeft; both lists share ListTop and
// ListHeight so that they line up.
constexpr int DialogWidth = 500, DialogHeight = 270;
constexpr int ColumnWidth = 232, FileColumnLeft = 248, FileColumnWidth = 160;
constexpr int ButtonLeft = 416, ButtonWidth = 75, ButtonHeight = 25;
constexpr int ListTop = 86, ListHeight = 130;

// A root is either the bare "\" or a three-character drive root such as "C:\"; "C:" alone is not
// one until Normal adds its backslash.
bool IsRoot(const AnsiString& folder) {
    return folder == "\\" || (folder.size() == 3 && folder[1] == ':' && folder[2] == '\\');
}

AnsiString Join(const AnsiString& folder, const AnsiString& name) { return IncludeTrailingBackslash(folder) + name; }

// Normalises a folder: no trailing backslash except at a root, "X:" becomes "X:\".
AnsiString Normal(AnsiString folder) {
    // A bare drive gains its backslash, then trailing backslashes are removed one by one until a
    // root is left, so "C:\data\\" gives "C:\data", "C:\\\" gives "C:\", and "\" is kept because
    // the loop needs more than one character.
    if (folder.size() == 2 && folder[1] == ':') return folder + "\\";
    while (folder.size() > 1 && folder.back() == '\\' && !IsRoot(folder)) folder.pop_back();
    return folder;
}

// By AnsiCompareText: a bottom-up merge sort of its own (std::sort brought some 1.5 KB of
// code for this one use); names that compare equal keep their order.
std::vector<AnsiString> Sorted(std::vector<AnsiString> names) {
    // Each pass merges neighbouring runs of `width` names from `names` into `merged`, so widths go
    // 1, 2, 4 up to n; lists of zero or one name skip the loop and come back as they are.
    const size_t n = names.size();
    std::vector<AnsiString> merged(n);
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t low = 0; low < n; low += 2 * width) {
            const size_t middle = std::min(low + width, n), high = std::min(low + 2 * width, n);
            size_t i = low, j = middle, k = low;
            // The right-hand name is taken only when it compares strictly less, so of two equal
            // names the one from the left run goes first, which keeps equal names in their order.
            while (i < middle && j < high)
                merged[k++] = std::move(AnsiCompareText(names[j], names[i]) < 0 ? names[j++] : names[i++]);
            while (i < middle) merged[k++] = std::move(names[i++]);
            while (j < high) merged[k++] = std::move(names[j++]);
        }
        // Every slot of `merged` was written in this pass because `low` covers 0..n-1, so after
        // the swap `names` holds the whole pass and the moved-from strings become the next pass's
        // scratch space.
        names.swap(merged);
    }
    return names;
}

}  // namespace

// "C:\data\old" gives "C:\data", "C:\data" gives "C:\" (slash at 2 after a colon), "\home" gives
// "\", while a root or a name with no backslash is returned as it is, which is the fixed point
// that Execute's upward walk stops on.
AnsiString ParentFolder(const AnsiString& folder) {
    const AnsiString f = Normal(folder);
    if (IsRoot(f)) return f;
    const size_t slash = f.rfind('\\');
    if (slash == AnsiString::npos) return f;
    if (slash == 0) return "\\";
    if (slash == 2 && f[1] == ':') return f.substr(0, 3);
    return f.substr(0, slash);
}

// Each handler is a lambda that captures this, so events reach this dialog's members; CancelButton
// closes with mrCancel through its ModalResult and needs no handler of its own.
TFolderDialog::TFolderDialog() {
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    Position = poScreenCenter;
    SetCaption("Выбор каталога");
    TFont font = Font();
    font.Charset = fcRussianCharset;
    SetFont(font);
    SetClientSize(DialogWidth, DialogHeight);

    Label1 = Create<TLabel>("Label1");
    Label1->SetBounds(8, 8, 0, 0);
    Label1->SetCaption("Имя каталога:");
    Edit1 = Create<TEdit>("Edit1");
    Edit1->SetBounds(8, 24, ColumnWidth, 21);
    Edit1->TabOrder = 0;
    PathLabel = Create<TLabel>("PathLabel");
    PathLabel->SetAutoSize(false);
    PathLabel->SetBounds(8, 50, ColumnWidth, 16);
    Label2 = Create<TLabel>("Label2");
    Label2->SetBounds(8, 70, 0, 0);
    Label2->SetCaption("Каталоги:");
    FolderList = Create<TListBox>("FolderList");
    FolderList->SetBounds(8, ListTop, ColumnWidth, ListHeight);
    FolderList->TabOrder = 1;
    FolderList->OnDblClick = [this](TObject* s) { FolderListDblClick(s); };
    Label3 = Create<TLabel>("Label3");
    Label3->SetBounds(FileColumnLeft, 70, 0, 0);
    Label3->SetCaption("Файлы: (*.*)");
    FileList = Create<TListBox>("FileList");
    FileList->SetBounds(FileColumnLeft, ListTop, FileColumnWidth, ListHeight);
    FileList->SetEnabled(false);
    Label4 = Create<TLabel>("Label4");
    Label4->SetBounds(8, 222, 0, 0);
    Label4->SetCaption("Диски:");
    DriveList = Create<TComboBox>("DriveList");
    DriveList->SetBounds(8, 238, ColumnWidth, 21);
    DriveList->TabOrder = 2;
    DriveList->OnClick = [this](TObject* s) { DriveListClick(s); };

    OkButton = Create<TButton>("OkButton");
    OkButton->SetBounds(ButtonLeft, 24, ButtonWidth, ButtonHeight);
    OkButton->SetCaption("OK");
    OkButton->SetDefault(true);
    OkButton->TabOrder = 3;
    OkButton->OnClick = [this](TObject* s) { OkButtonClick(s); };
    CancelButton = Create<TButton>("CancelButton");
    CancelButton->SetBounds(ButtonLeft, 56, ButtonWidth, ButtonHeight);
    CancelButton->SetCaption("Отмена");
    CancelButton->Cancel = true;
    CancelButton->ModalResult = mrCancel;
    CancelButton->TabOrder = 4;
    NetworkButton = Create<TButton>("NetworkButton");
    NetworkButton->SetBounds(ButtonLeft, 236, ButtonWidth, ButtonHeight);
    NetworkButton->SetCaption("Сеть...");
    NetworkButton->TabOrder = 5;
    // The network button is shown only when the backend can connect a drive.
    NetworkButton->SetVisible(UiBackend().CanConnectNetworkDrive());
    NetworkButton->OnClick = [this](TObject* s) { NetworkButtonClick(s); };
}

// Rebuilds the drive combo from FCurrent, so it must run after FCurrent is set; OpenFolder and
// NetworkButtonClick both call it last.
void TFolderDialog::FillDrives() {
    std::vector<AnsiString> drives;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const AnsiString root = AnsiString(1, letter) + ":\\";
        const int type = GetDriveType(root);
        // Letters whose root has no drive or a drive of unknown type are left out; the rest are
        // listed as "X:" without the backslash.
        if (type != DRIVE_NO_ROOT && type != DRIVE_UNKNOWN_TYPE) drives.push_back(AnsiString(1, letter) + ":");
    }
    // Without a drive letter (Linux) the host's root stands for the drive.
    if (FCurrent.empty() || FCurrent[0] == '\\') drives.push_back("\\");
    DriveList->SetItems(drives);
    // At most one entry matches: "\" when FCurrent starts with a backslash, otherwise the drive
    // whose letter matches FCurrent's first two characters without regard to case; an empty
    // FCurrent adds "\" but selects nothing.
    for (size_t i = 0; i < drives.size(); ++i) {
        const AnsiString& d = drives[i];
        if (d == "\\" ? (!FCurrent.empty() && FCurrent[0] == '\\') : UpperCase(FCurrent.substr(0, 2)) == d)
            DriveList->SetItemIndex(static_cast<int>(i));
    }
}

void TFolderDialog::OpenFolder(const AnsiString& folder) {
    FCurrent = Normal(folder);
    std::vector<AnsiString> folders, files;
    for (const TSearchRec& rec : FindFiles(Join(FCurrent, "*.*"))) {
        if (rec.Attr & faDirectory)
            folders.push_back(rec.Name);
        else
            files.push_back(rec.Name);
    }
    folders = Sorted(folders);
    // The parent entry is put in after sorting so that it always heads the list, and it is left
    // out at a root, which has no parent.
    if (!IsRoot(FCurrent)) folders.insert(folders.begin(), ParentEntry);
    FolderList->SetItems(folders);
    FileList->SetItems(Sorted(files));
    PathLabel->SetCaption(FCurrent);
    // Resets the name field to the folder just opened, which drops anything typed there.
    Edit1->SetText(FCurrent);
    FillDrives();
}

// An empty field means the open folder. A name starting with "\" or with a colon as its second
// character counts as absolute; any other is taken as relative, so "new" under "C:\data" gives
// "C:\data\new", and "D:" gives "D:\".
AnsiString TFolderDialog::TypedFolder() const {
    const AnsiString typed = Trim(Edit1->Text());
    if (typed.empty()) return FCurrent;
    const bool absolute = typed[0] == '\\' || (typed.size() >= 2 && typed[1] == ':');
    return Normal(absolute ? typed : Join(FCurrent, typed));
}

void TFolderDialog::OkButtonClick(TObject*) {
    const AnsiString folder = TypedFolder();
    // A folder that is missing is accepted only after the user says yes; answering no leaves the
    // dialog open.
    if (!DirectoryExists(folder)) {
        if (MessageDlg("Указанный каталог не существует. Создать его?", mtConfirmation, mbYes | mbNo) != mrYes)
            return;
        // When creation was not asked for, the confirmed missing folder is returned without being
        // created; a failed creation reports the error and keeps the dialog open.
        if (FCreate && !ForceDirectories(folder)) {
            MessageDlg("Невозможно создать каталог \"" + folder + "\".", mtError, mbOK);
            return;
        }
    }
    FChosen = folder;
    // FChosen is set before ModalResult because a non-mrNone result makes ShowModal's loop close
    // the window, after which Execute reads FChosen.
    ModalResult = mrOk;
}

void TFolderDialog::FolderListDblClick(TObject*) {
    const int i = FolderList->ItemIndex();
    // A double click with nothing selected is ignored.
    if (i < 0) return;
    const AnsiString& name = FolderList->Items()[static_cast<size_t>(i)];
    OpenFolder(name == ParentEntry ? ParentFolder(FCurrent) : Join(FCurrent, name));
}

void TFolderDialog::DriveListClick(TObject*) {
    const int i = DriveList->ItemIndex();
    if (i < 0) return;
    const AnsiString& drive = DriveList->Items()[static_cast<size_t>(i)];
    // The "\" entry is already a root; letter entries get the backslash that OpenFolder's listing
    // needs.
    const AnsiString root = drive == "\\" ? drive : drive + "\\";
    // An existing root is checked first, so a drive with nothing readable reports an error and the
    // listing does not change.
    if (DirectoryExists(root))
        OpenFolder(root);
    else
        MessageDlg("Диск " + drive + " недоступен.", mtError, mbOK);
}

void TFolderDialog::NetworkButtonClick(TObject*) {
    UiBackend().ConnectNetworkDrive();
    // The drive list is refilled so that a newly connected drive appears.
    FillDrives();
}

bool TFolderDialog::Execute(AnsiString& folder, bool createIfMissing) {
    FCreate = createIfMissing;
    // The nearest existing folder at or above the one given.
    AnsiString start = Normal(folder.empty() ? GetCurrentDir() : folder);
    while (!DirectoryExists(start) && ParentFolder(start) != start) start = ParentFolder(start);
    // For "C:\a\b" where only "C:\" exists, the walk stops at "C:\"; a start with no backslash, or
    // one whose root is missing too, ends here at the current directory.
    if (!DirectoryExists(start)) start = GetCurrentDir();
    OpenFolder(start);
    // A folder that does not exist keeps its name in the field, so it can be confirmed.
    if (!folder.empty() && !DirectoryExists(folder)) Edit1->SetText(folder);
    // Called after OpenFolder, which fills the field, so the typed or remembered name is what has
    // the focus.
    SetActiveControl(Edit1);
    if (ShowModal() != mrOk) return false;
    // The caller's string is changed only on OK; any other result leaves it as it was passed in.
    folder = FChosen;
    return true;
}
