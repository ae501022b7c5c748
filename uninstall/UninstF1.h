// The uninstaller: its window TUninstF1 and the program around it. Started with the path of
// an installation log as its only argument (the package's uninstall shortcuts pass it), it
// asks the log's question, deletes every file and shortcut the log lists (asking to retry a
// file that another program holds), then the log, removes the folders that were left empty,
// and names whatever remains. Relies on the log's rules (UninstallLog.h), the file and shell
// services of platform/os and the forms of platform/ui.
#pragma once

#include "platform/os/Shell.h"
#include "platform/ui/Forms.h"
#include "uninstall/UninstallLog.h"

#include <functional>
#include <vector>

// The uninstaller's exit status, for scripts.
constexpr int UninstallRemoved = 0;        // everything the log lists is gone, the log too
constexpr int UninstallDeclined = 1;       // the user answered No: nothing was deleted
constexpr int UninstallLogUnreadable = 2;  // no log, or not a log: nothing was deleted
constexpr int UninstallPartlyRemoved = 3;  // some files remain; the last message names them

// The final message names at most this many remaining files, then their number.
constexpr size_t MaxListedRemainingFiles = 30;

// What the uninstaller asks of the machine besides its files; tests replace it.
struct TUninstallServices {
    std::function<bool(TSpecialFolder folder, AnsiString& path)> SpecialFolder;
};
TUninstallServices& UninstallServices();
void ResetUninstallServices();

class TUninstF1 : public TForm {
public:
    TUninstF1();

    TPanel* Panel1 = nullptr;
    TLabel* Label1 = nullptr;
    TProgressBar* ProgressBar1 = nullptr;

    // The log, set before the window is shown.
    TUninstallLog Log;
    // After the run: the files that remain, in the order of the log, and the exit status.
    std::vector<AnsiString> Remaining;
    int ExitStatus = UninstallDeclined;

    // The whole run, on the first activation: the question, the deletions, the last message.
    void FormShow(TObject* Sender);
    // The window cannot be closed while it works; it goes when the run ends.
    void FormCloseQuery(TObject* Sender, bool& CanClose);

    // Deletes one file (a read-only one too; a link as a link), asking to retry while it
    // cannot be deleted and is still there. True when it is gone.
    bool DeleteWithRetry(const AnsiString& path);
    // The last message: the log's done message, or its partial message and the files left.
    AnsiString FinalMessage() const;

    static constexpr int FormClientWidth = 420, FormClientHeight = 65;

private:
    struct TEmptiedFolder {
        AnsiString Base;    // removed up to here, this one not included
        AnsiString Folder;  // the folder of a deleted file
    };
    void RemoveEmptiedFolders(const std::vector<TEmptiedFolder>& folders);
    void AddRemaining(const AnsiString& path);

    bool FStarted = false;
};

extern TUninstF1* UninstF1;

// The program: its arguments (`representable` false when one held a character that CP1251
// cannot hold), the log, the window. Returns the exit status.
int RunUninstaller(const std::vector<AnsiString>& args, bool representable);
