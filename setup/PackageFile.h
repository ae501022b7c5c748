// A package described in a text file instead of a package file compiled in: the reader and
// writer of that description (INI-like, read by the settings file's own reader), and the
// package it makes. zipvol build reads it from the package maker's file; the setup program
// reads the copy embedded in its own file (PackageAppendix.h). Every key is in
// scripts/dist/README.txt.
#pragma once

#include "setup/Package.h"

#include <memory>
#include <string>

// A description file with mistakes; the message names each one, a line each:
// "FILE:LINE: [Section] Key: what was expected".
class EPackageFileError : public Exception {
public:
    using Exception::Exception;
};

struct TPackageFile {
    TPackagePresentation Presentation;
    // The fields a package sets (Version, VolumeCount and those of TPackage::SetValues); the
    // shortcuts keep their folder names (%Group%, %SystemDir%, ...) unresolved until the
    // startup has found those folders.
    TPackageDescription Values;
    // The volumes' password; empty in a package maker's file means that zipvol build makes one.
    AnsiString Password;
    // A program that carries its volumes reads a settings file beside it only when this is
    // set (a file that merely lies in a downloads folder is no administrator's choice).
    bool SettingsBeside = false;
    // The documents the builder ships as readme.txt and license.txt: files named relative to
    // the description's folder; empty, none. Not part of an embedded description.
    AnsiString Readme, License;
};

// Reads a description from the bytes of a file: UTF-8 (with or without its byte order mark)
// or CP1251. fileName names the file in messages. Raises EPackageFileError with every
// mistake: a key or section that does not exist, a required key missing, a list longer than
// the record holds, a value that is no number or flag, a text CP1251 cannot hold.
TPackageFile ReadPackageFile(const std::string& bytes, const AnsiString& fileName);

// The description in the form ReadPackageFile reads back to the same values: CP1251, CR LF,
// every key; withDocuments adds the [Documents] section.
AnsiString WritePackageFile(const TPackageFile& file, bool withDocuments);

// The package a description makes: its startup steps set the same fields in the same order
// as a compiled-in package file.
TPackage MakePackage(std::shared_ptr<const TPackageFile> file);

// The folder names a shortcut's Target, Arguments, WorkDir and Folder may hold, resolved
// against the folders the startup found: %Group% (ProgramsDir + GroupSubdir), %ProgramsDir%,
// %SystemDir%, %DesktopDir%, %LogFileName%. %InstallDir% is left to the run.
AnsiString ResolveShortcutNames(const AnsiString& text, const TPackageDescription& p);
