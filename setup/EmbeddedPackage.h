// The package a built setup program carries in its own file (zipvol build): found at the
// start, before anything uses the package, in place of the one compiled in.
#pragma once

#include "setup/PackageAppendix.h"
#include "setup/PackageFile.h"

#include <memory>

struct TEmbeddedPackage {
    AnsiString ProgramFile;  // the setup program's own file
    TAppendix Appendix;
    std::shared_ptr<const TPackageFile> File;
    TPackage Package;
};

// Reads the program's own file (StartupServices().ModuleFileName()). True with the embedded
// package in place, or with none when the program carries none (or cannot name or open its
// own file: the compiled-in package then, as before); false with the message for the user
// when it carries one that is damaged or truncated.
bool LoadEmbeddedPackage(AnsiString& error);
// The package loaded by the last LoadEmbeddedPackage, or null.
const TEmbeddedPackage* EmbeddedPackage();
// Forgets it (tests).
void ResetEmbeddedPackage();

// The password of the volumes: the embedded description's, else the compiled-in one.
AnsiString CurrentArchivePassword();
