// Finding the journals of runs that never ended, undoing them, and the text that tells the
// user.
#include "install/Recovery.h"

#include "install/RunJournal.h"
#include "platform/os/FileSystem.h"
#include "platform/os/Shell.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "setup/PackageDescription.h"

namespace {

const char* const kRecordSubfolder = "\\vornsetup";

struct TFound {
    AnsiString Journal;
    AnsiString Record;  // the per-user record that named it; empty when found in the target
};

// The journal a per-user record names, or empty.
AnsiString JournalNamedBy(const AnsiString& record) {
    try {
        TStringList lines;
        lines.LoadFromFile(record);
        return lines.Count() > 0 ? lines[0] : AnsiString();
    } catch (const Exception&) {
        return AnsiString();
    }
}

AnsiString Paragraph(const TRunJournal& journal, const TRunJournal::TUndoResult& result) {
    AnsiString text = "Предыдущая установка в каталог \"" + journal.InstallDir() + "\" была прервана. " +
                      (result.Held.empty() ? "Сделанные ею изменения отменены."
                                           : "Сделанные ею изменения отменены не полностью.") +
                      "\r\nВосстановлено прежних файлов: " + IntToStr(result.Restored) +
                      ", удалено новых файлов: " + IntToStr(result.Removed) + ".";
    if (!result.Held.empty())
        text += "\r\n" + HeldCopiesText(result.Held) + "\r\nПрограмма установки повторит попытку при следующем запуске.";
    return text;
}

}  // namespace

AnsiString HeldCopiesText(const std::vector<TRunJournal::THeldCopy>& held) {
    // The backups have numbers for names: without this list nobody could tell whose they are.
    AnsiString text = "Не удалось вернуть на место прежние версии следующих файлов: \r\n";
    for (size_t i = 0; i < held.size(); ++i)
        text += (i ? ",\r\n\"" : "\"") + held[i].Target + "\" (копия: \"" + held[i].Copy + "\")";
    return text + ".";
}

AnsiString RunRecordFolder() {
    AnsiString folder;
    if (!StartupServices().SpecialFolder(TSpecialFolder::LocalAppData, folder) || folder.empty()) return AnsiString();
    return ExcludeTrailingBackslash(folder) + kRecordSubfolder;
}

TRecoveryReport RecoverInterruptedRuns(const AnsiString& recordFolder, const AnsiString& installDir) {
    std::vector<TFound> found;
    const auto add = [&found](const AnsiString& journal, const AnsiString& record) {
        for (const TFound& f : found)
            if (AnsiSameText(f.Journal, journal)) return;
        found.push_back({journal, record});
    };
    if (!recordFolder.empty())
        for (const TSearchRec& rec : FindFiles(recordFolder + "\\run-*")) {
            if (rec.Attr & faDirectory) continue;
            const AnsiString record = recordFolder + "\\" + rec.Name;
            const AnsiString journal = JournalNamedBy(record);
            if (journal.empty())
                DeleteFile(record);  // cut short before it named anything: nothing was done after it
            else
                add(journal, record);
        }
    if (!installDir.empty())
        for (const TSearchRec& rec : FindFiles(installDir + "\\" + TRunJournal::BackupName + "*")) {
            const AnsiString journal = installDir + "\\" + rec.Name + "\\" + TRunJournal::JournalName;
            if ((rec.Attr & faDirectory) && !IsLink(installDir + "\\" + rec.Name) && FileExists(journal))
                add(journal, AnsiString());
        }

    TRecoveryReport report;
    for (const TFound& f : found) {
        bool inUse = false;
        std::unique_ptr<TRunJournal> journal = TRunJournal::Open(f.Journal, inUse);
        if (!journal) {
            // Still being written by a setup program running now; or, named by a record, the
            // journal of a run that stopped before its first step.
            if (!inUse && !f.Record.empty() && TRunJournal::DiscardUnstarted(f.Journal)) DeleteFile(f.Record);
            continue;
        }
        const bool committed = journal->WasCommitted();
        const TRunJournal::TUndoResult result = journal->Undo();
        if (!f.Record.empty() && !FileExists(f.Journal)) DeleteFile(f.Record);
        // A completed run only left its backups behind; the user was told about it then.
        if (committed) continue;
        if (!report.Text.empty()) report.Text += "\r\n\r\n";
        report.Text += Paragraph(*journal, result);
        report.Incomplete = report.Incomplete || !result.Held.empty();
    }
    return report;
}

void RecoverInterruptedRunsAndTell(const AnsiString& installDir) {
    const TRecoveryReport report = RecoverInterruptedRuns(RunRecordFolder(), installDir);
    if (!report.Text.empty()) MessageDlg(report.Text, report.Incomplete ? mtWarning : mtInformation, mbOK);
}
