// Program entry of the uninstaller, called by the platform's entry (which has installed the
// user-interface backend): its one argument is the installation log's path.
#include "platform/os/CommandLine.h"
#include "platform/ui/ProgramEntry.h"
#include "uninstall/UninstF1.h"

int ProgramMain() {
    std::vector<AnsiString> args;
    const bool representable = ProgramArguments(args);
    return RunUninstaller(args, representable);
}
