// A package described in a file, as a record: its values (TPackageFile), the compact form a
// built setup program carries them in (PackPackage / UnpackPackage, every field in a fixed
// order, checked against the record's capacities and ranges before use), and the package
// they make. The description file's text reader and writer are PackageFile.h (zipvol's).
#pragma once

#include "setup/Package.h"
#include "setup/PackageAppendix.h"

#include <memory>
#include <string>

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
    // the description's folder; empty, none. Not carried by a built program.
    AnsiString Readme, License;

    // Out of line (PackageValues.cpp), as TPackageDescription's.
    TPackageFile();
    ~TPackageFile();
    TPackageFile(const TPackageFile&) = default;
    TPackageFile& operator=(const TPackageFile&) = default;
};

// The ranges of the description's numbers.
constexpr int32_t MinVolumeCount = 1, MaxVolumeCount = 999;
constexpr int32_t MaxSelectionExtraHeight = 2000;

// The compact form: "VSPD", u32 format, then every field (a text as u32 length and its
// CP1251 bytes, a number as i32, a flag as one byte 0 or 1, a list as u32 count and its
// entries). The documents are not part of it.
std::string PackPackage(const TPackageFile& file);
// Fills `file` (a fresh one); raises EPackageRecordError for anything PackPackage would not
// have written: a wrong mark or format, a count beyond a list's capacity, a number out of its
// range, a flag other than 0 or 1, a text running past the end, bytes left over.
void UnpackPackage(const std::string& bytes, TPackageFile& file);
// A record as the C++ text of a byte array's elements, sixteen bytes a line, under a comment
// naming the description file it was made from: a package file compiled into the setup
// program holds its record that way (setup/packages/VornForZat.inc, made by
// tools/MakePackageRecord.cpp).
std::string PackageRecordSource(const std::string& record, const AnsiString& madeFrom);
inline TPackageFile UnpackPackage(const std::string& bytes) {
    TPackageFile file;
    UnpackPackage(bytes, file);
    return file;
}
class EPackageRecordError : public EAppendixError {
public:
    using EAppendixError::EAppendixError;
};

// The package a description makes: its startup steps set the same fields in the same order
// as a compiled-in package file. It reads `file`, which must outlive it.
TPackage MakePackage(const TPackageFile* file);

// The package of a record compiled into the program (a package file made from a description
// file, setup/packages/VornForZat.cpp): unpacked at the first call and kept for the process;
// a volumeCount above 0 replaces the record's (a build that ships it in more volumes). Raises
// EPackageRecordError for a damaged record.
const TPackage& CompiledRecordPackage(const unsigned char* record, size_t size, int volumeCount);

// The folder names a shortcut's Target, Arguments, WorkDir and Folder may hold, resolved
// against the folders the startup found: %Group% (ProgramsDir + GroupSubdir), %ProgramsDir%,
// %SystemDir%, %DesktopDir%, %LogFileName%. %InstallDir% is left to the run.
AnsiString ResolveShortcutNames(const AnsiString& text, const TPackageDescription& p);
