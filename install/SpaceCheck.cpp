// The space the run needs: the volumes' directories and the sum.
#include "install/SpaceCheck.h"

#include "install/PlacementRules.h"
#include "setup/PackageDescription.h"
#include "unzip/UnZipper.h"

namespace {

// Rounds up to a whole 4096-byte cluster: 0 stays 0, 1 and 4096 both give 4096, and 4097 gives
// 8192.
int64_t Clusters(int64_t bytes) {
    return (bytes + TSpaceNeed::ClusterSize - 1) / TSpaceNeed::ClusterSize * TSpaceNeed::ClusterSize;
}

}  // namespace

// Volumes are opened from 1 to volumeCount; any exception empties `entries` before returning
// false, so a caller never sees a partial list. A count below 1 gives an empty list and true.
bool ReadPackageEntries(int volumeCount, std::vector<TPackageEntry>& entries) {
    entries.clear();
    for (int n = 1; n <= volumeCount; ++n) {
        TUnZipper zip;
        zip.DoProcessMessages = false;
        // A volume is a whole archive: one whose directory asks for another is damaged, and
        // the run says so; nobody is asked for a disk here.
        zip.OnGetNextDisk = [](TUnZipper*, int, AnsiString& name) { name.clear(); };
        try {
            zip.SetZipName(VolumeFileName(n));
            zip.OpenZip();
            zip.CloseZip();
            for (int i = 0; i < zip.Count(); ++i) {
                const TZipHeaderInfo& e = zip.Entry(i);
                const AnsiString name = e.FullName();
                // Folder entries, whose names end in a backslash, and empty names need no file
                // space.
                if (name.empty() || name.back() == '\\') continue;
                entries.push_back({name, static_cast<uint32_t>(e.UnpackedSize)});
            }
        } catch (const std::exception&) {
            entries.clear();
            return false;
        }
    }
    return true;
}

TSpaceNeed SpaceNeeded(const std::vector<TPackageEntry>& entries, const TStringList* excludedNames,
                       const std::function<int64_t(const AnsiString& rest)>& existingSystemFile) {
    TSpaceNeed need;
    for (const TPackageEntry& e : entries) {
        if (!IsSafeEntryPath(e.Name) || IsExcludedFolder(FolderPart(e.Name), excludedNames)) continue;
        need.Files += Clusters(e.Size);
        // Entries of 1000 and 10000 bytes give Files 16384 and Staging 12288; with the 262144-byte
        // Margin, Total is 290816.
        need.Staging = std::max(need.Staging, Clusters(e.Size));
        if (IsSystemEntry(e.Name)) {
            const int64_t old = existingSystemFile(e.Name.substr(SystemEntryPrefix.size(), MaxSystemEntryRest));
            // A result of -1 adds nothing, and an old file of 0 bytes also adds 0.
            if (old >= 0) need.Backups += Clusters(old);
        }
    }
    return need;
}

AnsiString SpaceText(int64_t bytes, bool roundUp) {
    constexpr int64_t KB = 1024, MB = 1024 * KB, GB = 1024 * MB;
    if (bytes < MB) return IntToStr((bytes + (roundUp ? KB - 1 : 0)) / KB) + " КБ";
    const int64_t unit = bytes < GB ? MB : GB;
    // The size is counted in tenths of the unit, rounded as asked: 1048577 bytes gives 11 tenths
    // rounded up, "1,1 МБ", and 10 rounded down, "1,0 МБ".
    const int64_t tenths = (bytes * 10 + (roundUp ? unit - 1 : 0)) / unit;
    return IntToStr(tenths / 10) + "," + IntToStr(tenths % 10) + (unit == MB ? " МБ" : " ГБ");
}
