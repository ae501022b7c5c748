// The space an installation needs on the target folder's volume, checked before anything is
// written, so that a full disk is found at the start and not after most of the work. What is
// counted: every file entry the run will place (system entries too: the system folder is on
// the same volume more often than not), each rounded up to a whole cluster; the staging of the
// largest entry; the copies an upgrade makes of old system files (they go into the backup
// folder of the target); and a margin for the journal, the log and the folders. An old file
// that an upgrade replaces is moved into the backup folder, not deleted, until the run is
// complete: its space is not counted as freed, and a file already there as the package has
// it is counted as if it were new (telling them apart would mean reading every file).
#pragma once

#include "platform/rtl/Classes.h"
#include "platform/rtl/Types.h"

#include <cstdint>
#include <functional>
#include <vector>

struct TPackageEntry {
    AnsiString Name;  // the entry's full name in the volume
    int64_t Size = 0;
};

struct TSpaceNeed {
    int64_t Files = 0;    // the placed files, in whole clusters
    int64_t Staging = 0;  // the largest entry once more
    int64_t Backups = 0;  // copies of old system files
    int64_t Total() const { return Files + Staging + Backups + Margin; }

    static constexpr int64_t ClusterSize = 4096;
    static constexpr int64_t Margin = 256 * 1024;
};

// The file entries of data volumes 1 to volumeCount (VolumeFileName). False when a volume
// cannot be read: the run will name it, and the space is not checked.
bool ReadPackageEntries(int volumeCount, std::vector<TPackageEntry>& entries);

// The space the entries need: those under an excluded top-level folder and unsafe names are
// left out; `existingSystemFile` gives the size of the old file a system entry replaces
// (below SYSTEM\), or -1 when there is none.
TSpaceNeed SpaceNeeded(const std::vector<TPackageEntry>& entries, const TStringList* excludedNames,
                       const std::function<int64_t(const AnsiString& rest)>& existingSystemFile);

// A size as the messages give it: "640 КБ", "12,3 МБ", "1,5 ГБ"; rounded up for what is
// needed, down for what is free, so that a refusal never shows two equal figures.
AnsiString SpaceText(int64_t bytes, bool roundUp = true);
