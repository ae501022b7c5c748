// The package a built setup program carries in its own file (zipvol build): found at the
// start, before anything uses the package, in place of the one compiled in.
#pragma once

#include "setup/PackageAppendix.h"
#include "setup/PackageRecord.h"


struct TEmbeddedPackage {
    AnsiString ProgramFile;  // the setup program's own file
    TAppendix Appendix;
    TPackageFile File;
    TPackage Package;  // reads File
};

// Reads the program's own file (StartupServices().ModuleFileName(), its bounds from
// StartupServices().ProgramBounds). True with the embedded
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

// Where data volume n is read from: the file beside the program (VolumeFileName), or the
// part of the program's own file that holds it.
struct TVolumeSource {
    AnsiString File;
    int64_t Start = 0;
    int64_t Size = -1;  // -1: the whole file
};
// True when the program carries its data volumes (a single file to download). It then takes
// neither volumes nor documents from beside it, and reads a settings file beside it only when
// its description says so (SettingsBeside).
bool CarriesVolumes();
TVolumeSource VolumeSource(int n);
bool VolumeAvailable(int n);
// The documents, "readme.txt" and "license.txt": carried by the program, or beside it.
bool DocumentAvailable(const AnsiString& name);
// Its bytes; raises when it cannot be read (a carried one whose CRC-32 is wrong too).
std::string ReadDocument(const AnsiString& name);
// Whether the settings file beside the program is read.
bool SettingsBesideAllowed();
