// The start of the setup program: its switches, the run log, and who answers the message
// boxes (the user, or the unattended modes' own answers), around the setup window's life.
// Without arguments it is the program as it always was: the setup window and its loop.
#pragma once

#include "platform/rtl/Types.h"
#include "platform/ui/Dialogs.h"

#include <vector>

// The whole program after the platform's entry: `args` are the arguments after the program's
// name, `representable` false when one holds a character CP1251 cannot hold. Returns the
// exit status (InstF3.h): 1 also for a switch it cannot take, 0 after /?.
int RunSetupProgram(const std::vector<AnsiString>& args, bool representable);

// Tells of a switch that cannot be taken: into the run log, and to the user where that does
// not wait for anybody (a box only when the run is not unattended; standard error on Linux).
void RefuseSwitch(const AnsiString& message);

// The answer an unattended run gives a message box: the one that loses nothing and lets the
// program go on (Ignore rather than Retry, otherwise No, Cancel or OK). The questions that
// need another answer (a held file) are settled before any box is asked.
int UnattendedAnswer(const TMessageBoxRequest& request);

// Puts every message box through the run log (its text, then the answer): answered by
// UnattendedAnswer when `unattended`, by the user otherwise. SetMessageBoxAnswerer(nullptr)
// takes it away.
void AnswerMessageBoxes(bool unattended);
