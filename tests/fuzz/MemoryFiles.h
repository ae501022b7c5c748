// The file part of the platform layer over a table in memory, for the fuzz targets: linked in
// place of platform/os/posix/FileStream.cpp and FileSystem.cpp, so that the archive reader
// opens its volumes and writes the extracted files through its own code, unchanged, thousands
// of times a second, and nothing reaches the disk. It implements what the reader and the
// dialogs linked with it call (TFileStream, FileExists, ForceDirectories, ...); the link says
// when a target needs more.
//
// Paths are the system's Windows paths. Keys are compared as given (letter case counts, as on
// Linux); runs of "\" count as one, "." components are dropped and ".." goes up, as the file
// system would take them, so that a name the reader lets through lands where it would land on
// disk. Windows' rules that the posix backend keeps hold here too: a read-only file is neither
// written nor deleted, a file needs its folder, a file and a folder never share a name.
#pragma once

#include "platform/rtl/Types.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace MemoryFiles {

struct TEntry {
    bool Folder = false;
    std::string Data;
    int Attr = 0;          // faReadOnly only; the rest follows from the kind
    int32_t DosTime = 0;   // as FileSetDate left it
    TDateTime Written = 0; // last-write time: moved on by every change
};

// Empties the table (the root "\" stays) and sets how many bytes the files may hold together;
// a write beyond that takes no byte, as on a full disk.
void Reset(size_t capacity);
// A file with its content, its folders made as needed.
void PutFile(const AnsiString& path, const std::string& data);
bool MakeFolders(const AnsiString& path);

// The table, keyed by normalised path (see the file header).
const std::map<AnsiString, TEntry>& Table();
const TEntry* Find(const AnsiString& path);
// The key a path is stored under.
AnsiString Normalise(const AnsiString& path);

// A removable drive ("A"): GetDriveType reports it removable and GetVolumeLabel gives the
// label of the medium in it. Changing the medium replaces every file on the drive.
void SetRemovableDrive(char letter);
void InsertMedium(const AnsiString& label, const std::map<AnsiString, std::string>& files);

// Streams open now (a target checks that the reader closed what it opened).
int OpenStreams();

}  // namespace MemoryFiles
