// Runs that never ended (killed, crashed, a power loss): the setup program looks for their
// journals when it starts, through the per-user records, and again before a run into a target
// folder, in that folder's own backup folders (a record may be missing: another user's run,
// a lost profile). Each is undone as its journal says (RunJournal.h) and the user is told in
// one box. Relies on the journal, the startup services and the message boxes.
#pragma once

#include "install/RunJournal.h"
#include "platform/rtl/Types.h"

#include <vector>

// The folder of the per-user records: the user's local application data + "\vornsetup";
// empty when the platform gives no such folder.
AnsiString RunRecordFolder();

struct TRecoveryReport {
    AnsiString Text;       // the box's text; empty when nothing was found
    bool Incomplete = false;  // some old file could not go back (a warning, not information)
};

// Undoes every run found through the records in `recordFolder` and, when `installDir` is not
// empty, through the backup folders of that target folder. A journal that its run still holds
// open (a setup program running now) is left alone. The text tells what was done, run by run;
// a run that had completed and only left its backups behind is cleaned up without a word.
TRecoveryReport RecoverInterruptedRuns(const AnsiString& recordFolder, const AnsiString& installDir);

// RecoverInterruptedRuns with the user's record folder, and the box when there is a text.
void RecoverInterruptedRunsAndTell(const AnsiString& installDir);

// "Не удалось вернуть на место прежние версии следующих файлов: " and each file with its copy.
AnsiString HeldCopiesText(const std::vector<TRunJournal::THeldCopy>& held);
