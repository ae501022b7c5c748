// zipvol build and zipvol describe: a setup program from a package description file and a
// folder, with no compiler: the prebuilt program (the stub) with the description appended
// (PackageAppendix.h), the data volumes packed as zipvol pack packs them, and the documents
// the description names; and the description a built program carries, printed.
#pragma once

#include "platform/rtl/Types.h"

#include <vector>

class TZipVolConsole;

// args are those after "build" and after "describe".
int ZipVolBuild(const std::vector<AnsiString>& args, TZipVolConsole& console);
int ZipVolDescribe(const std::vector<AnsiString>& args, TZipVolConsole& console);
