// Writing the installation log: merge, write beside, flush, rename over the old one.
#include "install/InstallLogFile.h"

#include "install/PlacementRules.h"
#include "platform/os/FileStream.h"
#include "platform/os/FileSystem.h"
#include "platform/rtl/SysUtils.h"

AnsiString InstallLogPendingName(const AnsiString& logPath) { return logPath + ".new"; }

TStringList MergeInstallLog(const TStringList* existing, const TStringList& installLog) {
    // An old log with no line at all (cut short by an earlier writer) has no first line to
    // keep; merging into it would leave the uninstaller without its texts.
    if (!existing || existing->Count() == 0) return installLog;
    TStringList merged = *existing;
    for (int i = 1; i < installLog.Count(); ++i)
        if (merged.IndexOf(installLog[i]) < 0) merged.Add(installLog[i]);
    return merged;
}

void WriteInstallLogBeside(const AnsiString& logPath, const TStringList& installLog) {
    TStringList old;
    const bool exists = FileExists(logPath);
    if (exists) old.LoadFromFile(logPath);
    const AnsiString text = MergeInstallLog(exists ? &old : nullptr, installLog).GetText();
    const AnsiString pending = InstallLogPendingName(logPath);
    ClearReadOnly(pending);
    try {
        TFileStream file(pending, fmCreate);
        file.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
        file.FlushToDisk();
        file.Close();
    } catch (...) {
        DeleteFile(pending);
        throw;
    }
}

void WriteInstallLog(const AnsiString& logPath, const TStringList& installLog) {
    // The old log may be read-only (an earlier installation's); it is replaced all the same.
    ClearReadOnly(logPath);
    WriteInstallLogBeside(logPath, installLog);
    const AnsiString pending = InstallLogPendingName(logPath);
    if (!ReplaceFile(pending, logPath)) {
        const AnsiString reason = LastErrorMessage();
        DeleteFile(pending);
        throw EWriteError("Cannot create file \"" + logPath + "\". " + reason);
    }
}
