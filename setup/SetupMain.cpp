// Program entry of the setup program, called by the platform's entry (which has installed
// the user-interface backend): the switches, then the setup window (SetupStart.h).
#include "platform/os/CommandLine.h"
#include "platform/ui/ProgramEntry.h"
#include "setup/SetupStart.h"

int ProgramMain() {
    std::vector<AnsiString> args;
    const bool representable = ProgramArguments(args);
    // 0 only after a completed installation, so that scripts can tell (InstF3.h).
    return RunSetupProgram(args, representable);
}
