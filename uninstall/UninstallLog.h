// The installation log as the uninstaller reads it, and the rules that decide which of its
// lines it may delete. The log is the whole interface between the installation and the
// uninstaller: its first line holds the uninstaller's four texts, each followed by "|", every
// later line the full path of a file or shortcut the installation made. Relies on the file
// services of platform/os.
#pragma once

#include "platform/rtl/Types.h"

#include <vector>

// The log lies in this folder of the installation's target folder.
inline constexpr const char* UninstallLogFolder = "UNINST";

struct TUninstallLog {
    AnsiString Path;       // the log file itself
    AnsiString TargetDir;  // the folder whose UNINST holds the log: the installation's target
    AnsiString Title;      // the window's caption
    AnsiString Question;   // asked before anything is deleted
    AnsiString DoneMessage;
    AnsiString PartialMessage;  // followed by the files that remain
    // Lines 2 on, in the system's form of a path (SystemPath), blank ones left out.
    std::vector<AnsiString> Lines;
};

// Reads the log named by the uninstaller's argument. False, with the message to show (it
// ends by saying that nothing was deleted), when the file cannot be read, or is not a log: a
// first line without the four texts, a file that does not lie in a folder UNINST, or an UNINST
// folder right in the root of a drive or of the file system (its "target" would be the
// whole drive).
bool ReadUninstallLog(const AnsiString& path, TUninstallLog& log, AnsiString& error);

// The folders in which the uninstaller deletes: every file the log lists inside the target
// folder, and shortcut files (".lnk") in the Start menu's Programs folder or on the desktop,
// where the installation makes them. Empty folders are never a scope.
struct TRemovalScope {
    AnsiString TargetDir;
    AnsiString ProgramsDir;
    AnsiString DesktopDir;
};

// The folder of `scope` below which `line` may be deleted; below it, and never it, the folders
// that the deletion leaves empty are removed. Empty when the line is not to be deleted: not
// a clean absolute path (a part that is empty, "." or "..", or dots and blanks only, a
// wildcard, a colon after the drive, a control character), outside the scope, or reached
// through a link (a folder between the scope's folder and the file that is a symbolic link
// or a junction). The file itself may be a link: deleting a link deletes only the link.
AnsiString RemovalBase(const TRemovalScope& scope, const AnsiString& line);

// True when `path` is an absolute path whose every part can only name itself.
bool IsCleanAbsolutePath(const AnsiString& path);

// True when `path` lies below `folder` (strictly), names compared as the host compares them.
bool IsInsideFolder(const AnsiString& folder, const AnsiString& path);
