// Files and folders, as the system asks for them. Paths are Windows paths in CP1251
// (backslashes, "X:" drives). The win32 backend hands them to the W functions; the posix
// backend maps them to host paths (see PathMap in posix/).
#pragma once

#include "platform/rtl/Types.h"

#include <cstdint>
#include <vector>

// File attribute bits, with the values of Windows.
constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faVolumeID = 0x08;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faAnyFile = 0x3F;

// A file is never a folder and a folder never a file. Both look through a link at what it
// points to.
bool FileExists(const AnsiString& path);
bool DirectoryExists(const AnsiString& path);
// Something is at this name: a file, a folder, or a link (also one that points nowhere).
bool PathExists(const AnsiString& path);

// What is at a name, from one look that does not follow a link: where the name is missing,
// callers skip the further looks that would each ask the system again (under Wine a missing
// name costs a search of its whole folder). pkUnknown when the system cannot tell (a folder
// on the way that cannot be read): callers then look as they would without it.
enum TPathKind { pkNothing, pkFile, pkFolder, pkLink, pkUnknown };
TPathKind PathKind(const AnsiString& path);

// What one look at a name tells, not following a link: false when nothing is there (or the
// system cannot tell). For a link only `Link` is set; otherwise the values are those that
// FileGetAttr, FileSizeOf, FileAge and FileIsExecutable give for the name (-1 for a folder's
// size and time).
struct TFileFacts {
    bool Link = false;
    int Attr = -1;
    int64_t Size = -1;
    int32_t DosTime = -1;
    bool Executable = false;
};
bool FileFactsOf(const AnsiString& path, TFileFacts& facts);

// Attributes, or -1 when the path does not exist. On Linux, faReadOnly stands for a file
// without its owner's write permission, faDirectory for a folder, faArchive for a file.
int FileGetAttr(const AnsiString& path);
// True on success. On Linux only faReadOnly has an effect.
bool FileSetAttr(const AnsiString& path, int attributes);

bool CreateDir(const AnsiString& path);          // one level; false when it fails or exists
bool ForceDirectories(const AnsiString& path);   // with every missing parent; true when it exists afterwards
bool RemoveDir(const AnsiString& path);          // only an empty folder
// Deletes a file; a read-only file is refused on every platform, as Windows does.
bool DeleteFile(const AnsiString& path);
// Deletes files (or links, as links), read-only ones included; on Linux several at once, as
// freeing a file's blocks can keep one deletion waiting for the disk for milliseconds (the
// Windows programs start no thread: one after the other). Returns, in the order given, whether each is gone afterwards.
// Nothing but these deletions happens meanwhile: the call returns when all are done.
std::vector<bool> DeleteFiles(const std::vector<AnsiString>& paths);
// Whether a file can be made at `path`: it is created (replacing a file of that name) and
// removed again. A program killed meanwhile leaves nothing behind: on Windows the file goes
// with its last handle (delete on close), on Linux it never has a name where the file system
// allows (O_TMPFILE; elsewhere it is named for the moment between create and unlink).
bool ProbeCreateFile(const AnsiString& path);
// Copies a file with its time; with failIfExists an existing target is refused.
bool CopyFile(const AnsiString& from, const AnsiString& to, bool failIfExists);
// Moves (renames) a file or folder; never replaces an existing target. Across volumes a
// file is copied and the original deleted.
bool MoveFile(const AnsiString& from, const AnsiString& to);
// Renames a file, or a link as a link, within its volume: nothing is copied (across volumes
// it fails with ekCrossVolume) and an existing target is never replaced. Done or not done,
// never half: what a crash may interrupt stays whole.
bool RenameFile(const AnsiString& from, const AnsiString& to);
// Replaces `target` by `source` in one step where the system allows it (the source is gone
// afterwards); used to put a fully written file in place of an old one.
bool ReplaceFile(const AnsiString& source, const AnsiString& target);

struct TSearchRec {
    AnsiString Name;     // without folder
    int Attr = 0;
    int64_t Size = 0;
    int32_t Time = 0;    // last-write time as DOS date-time, local time
    // On Linux: a file its owner may run (a program or script); always false on Windows,
    // where the name says what runs.
    bool Executable = false;
};
// Entries of the folder part of `pattern` whose names match its last component ("*.*" or
// "*" for all; "?" and "*" as Windows matches them). "." and ".." are never listed. Names
// that CP1251 cannot hold are left out on Linux (they could not be named by the system).
std::vector<TSearchRec> FindFiles(const AnsiString& pattern);

// An entry of a folder that the system cannot use, and why; the name shows "_" for each
// character that CP1251 cannot hold.
enum TUnusableReason {
    urNameNotRepresentable,  // CP1251 cannot hold the name (the system could not name it)
    urCannotExamine,         // its type and size cannot be read (a link to nothing)
    urNotFileOrFolder,       // a device, pipe or socket
};
struct TUnusableEntry {
    AnsiString Name;
    TUnusableReason Reason = urNameNotRepresentable;
};
// Every entry of a folder, for tools that must not lose one silently (FindFiles leaves out
// what it cannot name): the usable ones in `entries`, the others in `unusable`. False, with
// LastErrorMessage(), when the folder cannot be read.
bool ListFolder(const AnsiString& folder, std::vector<TSearchRec>& entries, std::vector<TUnusableEntry>& unusable);

// Last-write time as a DOS date-time (local time), or -1 when the file does not exist.
int32_t FileAge(const AnsiString& path);
// Sets the last-write time from a DOS date-time (local time). True on success.
bool FileSetDate(const AnsiString& path, int32_t dosDateTime);
// Last-write time at full resolution (local time); 0 when the file does not exist.
TDateTime FileLastWriteTime(const AnsiString& path);
// Size in bytes, or -1.
int64_t FileSizeOf(const AnsiString& path);

AnsiString GetCurrentDir();
bool SetCurrentDir(const AnsiString& path);
// Full path of the running program's own file; empty when CP1251 cannot hold it.
AnsiString GetModuleFileName();
// The same path for a message when GetModuleFileName cannot give it: "_" for each character
// that CP1251 cannot hold.
AnsiString ShownModuleFileName();
// Where the running program's own file ends its image (headers, sections, and the symbols
// of an unstripped build), and where its content ends (the start of an Authenticode
// certificate table, else the file's size): what lies between is data appended to the
// program. Taken from the headers the system loaded the program by (Windows: the PE headers
// in memory; Linux: the ELF headers of /proc/self/exe). False when they cannot be read.
bool ProgramImageBounds(int64_t& imageEnd, int64_t& contentEnd);
// The text of the last failing call of this layer, for messages ("No such file or directory").
AnsiString LastErrorMessage();
// What the last failing call ran into, where callers must tell one case from another: a
// full disk (or quota) is not a file in use, and a rename across volumes can be done another
// way.
enum TFileErrorKind { ekOther, ekDiskFull, ekCrossVolume };
TFileErrorKind LastErrorKind();

// ---- Drives ----------------------------------------------------------------------------

constexpr int DRIVE_UNKNOWN_TYPE = 0;
constexpr int DRIVE_NO_ROOT = 1;
constexpr int DRIVE_REMOVABLE_TYPE = 2;
constexpr int DRIVE_FIXED_TYPE = 3;
// Type of the drive whose root is given ("A:\"), as Windows numbers it. On Linux every
// mapped drive is fixed and others have no root.
int GetDriveType(const AnsiString& root);
// Volume label of the drive whose root is given; empty when it has none or cannot be read
// (always empty on Linux).
AnsiString GetVolumeLabel(const AnsiString& root);

// The Windows system folder (on Linux: see the README's table of folders). A 32-bit program
// on 64-bit Windows gets the folder its system folder is redirected to, SysWOW64, by that
// name: a path into it names the same file to every program, 64-bit Explorer starting a
// shortcut included, where "System32" would name the 64-bit folder.
AnsiString GetSystemDir();

// The bytes this user may still write on the volume that holds `path` (its nearest folder
// that exists, so a target folder not made yet is asked about where it will be). False when
// no folder on the way exists or the system cannot tell.
bool DiskFreeSpace(const AnsiString& path, int64_t& freeBytes);

// Deletes a folder with everything in it, read-only files included. A link inside it (a
// symbolic link, a junction, any reparse point) is removed as a link and never followed, and
// so is `folder` itself when it is one: nothing outside the tree is ever deleted. Where the
// system cannot remove a link as a link (Wine opens what a folder link points to), the link
// stays. Failures are ignored; true when nothing is left at `folder` afterwards.
bool RemoveTree(const AnsiString& folder);

// True when the path itself is a symbolic link, a junction or another reparse point (it is
// not followed), whatever it points at, or when it points at nothing.
bool IsLink(const AnsiString& path);

// Lets a file be run as a program: on Linux the execute permission is added wherever the read
// permission is (a program whose permission was lost in an archive); on Windows, where the
// name says what runs, nothing changes. True when the file can be run afterwards.
bool FileMakeExecutable(const AnsiString& path);
// True when a file may be run as a program by its owner (Linux); always false on Windows.
bool FileIsExecutable(const AnsiString& path);

// True when two paths are the same name as the host's file system compares names: in any
// letter case (by the CP1251 rules) on Windows, byte for byte on Linux.
bool SameFileName(const AnsiString& a, const AnsiString& b);

// A path as a user or a file of this machine writes it, in the system's own form. On Linux
// "/" separates folders as "\" does (a Linux user writes /opt/xr4), a run of separators is
// one, "." parts go, and a relative path is taken from the current folder: one folder has one
// name, whichever way it was written. On Windows the path is left as it is.
AnsiString SystemPath(const AnsiString& path);
