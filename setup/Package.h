// The package this program installs: its presentation texts and the startup steps that set
// its own values. One package file (setup/packages/) defines it; the build chooses the file
// (SETUP_PACKAGE), and tests may put another package in its place.
#pragma once

#include "setup/PackageDescription.h"

struct TPackagePresentation {
    AnsiString ApplicationTitle;
    AnsiString WindowCaption;
    AnsiString TitleLine;
    AnsiString DescriptionLine;
    AnsiString AuthorLine;
    AnsiString FolderPrompt;
    AnsiString DefaultFolderTail;  // appended to ProgramFilesDir: the proposed target folder
};

struct TPackage {
    TPackagePresentation Presentation;
    TCallback<void(TPackageDescription&)> SetVolumeCount;  // VolumeCount, associations count 0
    TCallback<void(TPackageDescription&)> SetVersion;
    // The package's own values in their order: names, messages, lists, shortcuts (composed
    // from the folders found before), components and switches.
    TCallback<void(TPackageDescription&)> SetValues;
};

// The package compiled in (defined by the package file).
const TPackage& CompiledPackage();
// The package in use: the one embedded in the program's own file when LoadEmbeddedPackage
// found one (EmbeddedPackage.h), else the compiled one; a test may replace either (null
// puts it back).
const TPackage& CurrentPackage();
void SetPackageForTests(const TPackage* package);
