// The rules by which the installation run decides where an extracted file goes and whether
// it goes at all: excluded top-level folders, system entries, keep-files, entry names that
// are safe to place. Pure text rules, apart from ClearReadOnly (platform/os).
#pragma once

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

// Entries under this folder go to the system folder.
inline constexpr std::string_view SystemEntryPrefix = "SYSTEM\\";
// At most this many characters of a system entry's path below SYSTEM\ are used.
constexpr size_t MaxSystemEntryRest = 200;

// True when E, upper-cased in ASCII, begins with "SYSTEM\".
bool IsSystemEntry(const AnsiString& E);

// True when the top-level folder of the folder part D (its part before the first
// backslash), upper-cased by the CP1251 rules and trimmed, is one of `excludedNames`.
bool IsExcludedFolder(const AnsiString& D, const TStringList* excludedNames);

// True when E equals one of the first `count` entries of `keepFiles`, both upper-cased by
// the CP1251 rules (the whole relative path, folders included).
template <typename TList>
bool IsKeepFile(const AnsiString& E, const TList& keepFiles) {
    const AnsiString upper = AnsiUpperCase(E);
    for (int i = 0; i < keepFiles.Count; ++i)
        if (AnsiUpperCase(keepFiles[i]) == upper) return true;
    return false;
}

// True for an entry made on Unix whose mode lets it be run (a program or script that
// zipvol pack or Info-ZIP zip stored with its execute permission): the run gives the
// extracted file that permission back.
bool IsUnixProgram(uint16_t versionMadeBy, uint32_t externalAttr);

// True when the file `installed` is the file `staged` again: a plain file (no link) of the
// same size, last-write time (at the two-second resolution of DOS), read-only bit, execute
// permission and bytes. Placing `staged` there would change nothing.
bool SameFileAs(const AnsiString& staged, const AnsiString& installed);
// The installed file is an entry's already, without extracting it: its size, time (DOS),
// read-only bit, execute permission and CRC-32 are the ones the entry's file would have.
bool HoldsEntry(const AnsiString& installed, int64_t size, uint32_t dosTime, bool readOnly, bool executable,
                uint32_t crc);

// Clears the read-only attribute of a file when it is set; failures are ignored.
void ClearReadOnly(const AnsiString& P);

// True when the entry path E names a file below its root and nowhere else: not empty, not
// absolute, no drive or stream colon, and no folder part that is empty, "." or "..", or
// that Windows would make one of them (a part of dots and blanks only). The archive reader
// refuses such names too; the run checks again, since it writes outside the staging folder.
bool IsSafeEntryPath(const AnsiString& E);

// The folder part of a path (before its last backslash; empty when there is none).
AnsiString FolderPart(const AnsiString& path);
