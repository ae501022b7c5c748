// A Windows command line split into its arguments, by the rules Windows programs use
// (CommandLineToArgvW): blanks separate, double quotes group, backslashes escape only before
// a double quote. The Linux backend needs it to give a program its parameters without a shell.
// Also the running program's own arguments (a window program on Windows has no argv).
#pragma once

#include "platform/rtl/Types.h"

#include <vector>

// The arguments of `parameters`, the part of a command line after the program's name.
std::vector<AnsiString> SplitCommandLine(const AnsiString& parameters);

// The arguments the running program was started with, after its own name, as CP1251 text.
// False when one holds a character that CP1251 cannot hold; that argument is then given with
// "_" for each such character (for a message, never for a name).
bool ProgramArguments(std::vector<AnsiString>& args);
