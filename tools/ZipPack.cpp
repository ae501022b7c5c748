// zipvol pack. The volumes are first written as "<name>.new" beside their final names and
// read back; a refusal, a full disk or a fault found on reading leaves the old volumes as
// they were and removes every file the run made.
#include "tools/ZipPack.h"

#include "install/ArchivePassword.h"
#include "install/VolumeSet.h"
#include "platform/os/Console.h"
#include "platform/os/FileSystem.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "tools/EntryEncoder.h"
#include "tools/ZipVolCommand.h"
#include "tools/ZipVolumeWriter.h"
#include "unzip/UnZipper.h"
#include "unzip/ZipRecords.h"

#include <chrono>
#include <memory>
#include <random>

namespace {

// The setup program's first volume is its own name with ".dat"; setup.exe reads setup.dat,
// setup.dat2, ...
const char* const DataFileName = "setup.dat";
// A file whose time the system could not read is stored as 1980-01-01 00:00.
constexpr uint32_t EarliestDosTime = (1u << 21) | (1u << 16);
// Sizes given with K, M or G are counted in powers of 1024.
constexpr int64_t KiB = 1024;

// Volume 1 takes the bare name and later volumes append their number, so VolumeName(3) gives
// "setup.dat3".
AnsiString VolumeName(int n) { return DataFileName + (n == 1 ? AnsiString() : IntToStr(n)); }

// Counts for messages: Plural(1, "file", "files") gives "1 file" and Plural(0, ...) gives "0
// files".
AnsiString Plural(int64_t n, const char* one, const char* many) {
    return IntToStr(n) + " " + (n == 1 ? one : many);
}

// Zero in Volumes or VolumeSize means the option was not given. Method falls back to store only
// when deflate is not built in.
struct TPackArgs {
    AnsiString Folder;
    AnsiString OutDir;
    int Volumes = 0;
    int64_t VolumeSize = 0;
    TPackMethod Method = PackDeflateAvailable() ? pmDeflate : pmStore;
};

// Returns an empty string when the arguments are good, otherwise the message to refuse with.
// Options that take a value consume the next argument, and a repeated option keeps its last value.
// Everything else is a place, and there must be exactly two: FOLDER, then OUTDIR.
AnsiString Parse(const std::vector<AnsiString>& args, TPackArgs& a) {
    std::vector<AnsiString> places;
    for (size_t i = 0; i < args.size(); ++i) {
        const AnsiString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--volumes") {
            if (!hasValue || !TryStrToInt(args[i + 1], a.Volumes) || a.Volumes < 1)
                return "--volumes needs a number of volumes";
            // Skips the value just read so it is not taken as a place.
            ++i;
        } else if (arg == "--volume-size") {
            if (!hasValue || !ParseVolumeSize(args[i + 1], a.VolumeSize))
                return "--volume-size needs a size (bytes, or a number with K, M or G)";
            ++i;
        } else if (arg == "--method") {
            if (!hasValue) return "--method needs deflate or store";
            const AnsiString& m = args[++i];
            if (m == "store") {
                a.Method = pmStore;
            } else if (m == "deflate") {
                if (!PackDeflateAvailable()) return "this zipvol was built without zlib: --method store only";
                a.Method = pmDeflate;
            } else {
                return "--method needs deflate or store, not " + m;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "pack does not know " + arg;
        } else {
            places.push_back(SystemSeparators(arg));
        }
    }
    if (places.size() != 2) return "pack needs a FOLDER and an OUTDIR (zipvol --help)";
    // Checked after the loop so the order of the options does not matter.
    if (a.Volumes && a.VolumeSize) return "--volumes and --volume-size exclude each other";
    // Trailing backslashes are stripped so joins with "\\" do not double them and AbsolutePath
    // compares like with like.
    a.Folder = ExcludeTrailingBackslash(places[0]);
    a.OutDir = ExcludeTrailingBackslash(places[1]);
    return AnsiString();
}

// The absolute form of a path with "." and ".." resolved, for comparing folders.
AnsiString AbsolutePath(const AnsiString& path) {
    // A leading backslash or a drive colon counts as absolute; anything else is taken from the
    // current directory.
    const bool absolute = (!path.empty() && path[0] == '\\') || (path.size() > 1 && path[1] == ':');
    const AnsiString full = absolute ? path : GetCurrentDir() + "\\" + path;
    std::vector<AnsiString> parts;
    size_t start = 0;
    for (;;) {
        const size_t cut = full.find('\\', start);
        const AnsiString part = full.substr(start, cut == AnsiString::npos ? AnsiString::npos : cut - start);
        // ".." never removes the first part (the drive or the empty root), so "C:\\.." stays "C:".
        if (part == "..") {
            if (parts.size() > 1) parts.pop_back();
        } else if (!(part.empty() && !parts.empty()) && part != ".") {
            parts.push_back(part);
        }
        if (cut == AnsiString::npos) break;
        start = cut + 1;
    }
    AnsiString result;
    for (size_t i = 0; i < parts.size(); ++i) result += (i ? "\\" : "") + parts[i];
    // Upper-cased so folders differing only in case compare equal. For example,
    // "C:\\a\\.\\b\\..\\c" gives parts C:, a, c and returns "C:\\A\\C".
    return AnsiUpperCase(result);
}

// Any message box raised while this backend is set returns the default answer for its buttons and
// shows nothing, so packing never waits on a user.
class TQuietDialogs : public TDialogBackend {
public:
    int MessageBox(const TMessageBoxRequest& request) override { return DefaultAnswer(request.Buttons); }
};

// Every return from ZipVolPack after the scope is declared restores the backend to nullptr,
// including the refusals in the catch blocks.
struct TBackendScope {
    TBackendScope() { SetDialogBackend(std::make_unique<TQuietDialogs>()); }
    ~TBackendScope() { SetDialogBackend(nullptr); }
};


// Temp is the ".new" file written; Final is the name it replaces. Mark is the archive comment the
// read-back must find. Names lists the items in write order. Files counts files without folders.
// Size is the writer's finished size.
struct TWrittenVolume {
    AnsiString Temp;
    AnsiString Final;
    std::string Mark;
    std::vector<AnsiString> Names;
    int Files = 0;
    int64_t Size = 0;
};

// Deletes the new volumes unless they were put in place.
struct TTempFiles {
    // Holds a reference to ZipVolPack's vector, so volumes opened after construction are deleted
    // too.
    std::vector<TWrittenVolume>& Volumes;
    // Set once the volumes are in place, or when the replace loop has deleted the remaining temps
    // itself.
    bool Keep = false;
    ~TTempFiles() {
        if (Keep) return;
        for (const TWrittenVolume& v : Volumes) DeleteFile(v.Temp);
    }
};

// Reads a new volume back with the setup program's reader, as the setup program does: every
// entry under its planned name, every file extracted with the right CRC-32. Empty, or what
// is wrong.
AnsiString ReadBack(const TWrittenVolume& volume, const AnsiString& password, const AnsiString& scratch) {
    // Extracts the whole volume into scratch with all entries, overwriting and recreating folders.
    // The scratch folder is removed on both the exception path and the normal path.
    TUnZipper zip;
    zip.SetZipName(volume.Temp);
    zip.Password = password;
    zip.SetDestDir(scratch);
    zip.RecreateDirs = true;
    zip.OverwriteMode = Always;
    zip.DoAll = true;
    zip.DoProcessMessages = false;
    int passed = 0;
    AnsiString failed;
    // Appends " name (why)" so every bad entry appears in one message instead of only the first.
    auto fault = [&](const AnsiString& name, const char* why) {
        failed += ' ';
        failed += name;
        failed += why;
    };
    // passed is later compared with Files, the volume's file count without folders.
    zip.OnEndUnZip = [&](TUnZipper*, int, const AnsiString&) { ++passed; };
    zip.OnBadCRC = [&](TUnZipper* z, int, int, int i) { fault(z->FullName(i), " (bad CRC)"); };
    zip.OnSkippingFile = [&](TUnZipper* z, TSkipReason, const AnsiString&, int i) { fault(z->FullName(i), " (skipped)"); };
    ForceDirectories(scratch);
    try {
        zip.UnZip();
    } catch (const Exception& e) {
        RemoveTree(scratch);
        return e.Message;
    }
    RemoveTree(scratch);
    // Failed entries are reported first, then the set mark, then the entry count, then each name
    // in order, then the extracted count.
    if (!failed.empty()) return "entries that failed:" + failed;
    if (zip.ArchiveComment() != volume.Mark) return "the set mark reads as \"" + zip.ArchiveComment() + "\"";
    if (zip.Count() != static_cast<int>(volume.Names.size()))
        return IntToStr(zip.Count()) + " entries read, " + IntToStr(volume.Names.size()) + " written";
    for (int i = 0; i < zip.Count(); ++i)
        if (zip.FullName(i) != volume.Names[static_cast<size_t>(i)])
            return "entry " + IntToStr(i + 1) + " reads as " + zip.FullName(i) + ", not " + volume.Names[static_cast<size_t>(i)];
    if (passed != volume.Files) return IntToStr(passed) + " of " + IntToStr(volume.Files) + " files extracted";
    return AnsiString();
}

// Every pack refusal carries the same prefix and exit code, with separators shown in the host's
// form.
int Refuse(TZipVolConsole& console, const AnsiString& text) {
    console.Err("zipvol: pack: " + HostSeparators(text) + "\n");
    return ZipVolUnreadable;
}

}  // namespace

uint64_t NewSetId() {
    std::random_device device;
    // Shift binds tighter than xor, so the first draw fills the high 32 bits and the second the
    // low 32.
    uint64_t x = static_cast<uint64_t>(device()) << 32 ^ device();
    x ^= static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    // The process id lands in the top 16 bits, where the clock's count changes least.
    x ^= static_cast<uint64_t>(Console::ProcessId()) << 48;
    // SplitMix64's finaliser spreads every input bit over the whole number.
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The last character, in either case, may pick the unit and is then dropped. What remains must be
// 1 to 12 decimal digits. For example, "1440K" gives 1440 × 1024 = 1474560. "1.5M", "K" and "-1"
// are refused.
bool ParseVolumeSize(const AnsiString& text, int64_t& size) {
    if (text.empty()) return false;
    int64_t unit = 1;
    AnsiString digits = text;
    switch (UpCaseAscii(text.back())) {
        case 'K': unit = KiB; break;
        case 'M': unit = KiB * KiB; break;
        case 'G': unit = KiB * KiB * KiB; break;
        default: break;
    }
    if (unit != 1) digits.pop_back();
    if (digits.empty() || digits.size() > 12) return false;
    int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    size = value * unit;
    // Zero is refused, so "0" and "0M" fail.
    return size > 0;
}

bool PlanVolumes(const std::vector<TPackItem>& items, int volumes, std::vector<std::vector<size_t>>& plan,
                 AnsiString& problem) {
    // Clears any earlier plan so each volume starts empty.
    plan.assign(static_cast<size_t>(volumes), {});
    std::vector<size_t> files;
    int64_t folderBytes = 0, fileBytes = 0;
    std::vector<int64_t> weight(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const TPackItem& item = items[i];
        // A file weighs its entry bytes for its size plus 12; a folder weighs its entry with no
        // data.
        weight[i] = TZipVolumeWriter::EntryBytes(StoreName(item.Name), item.IsFolder ? 0 : item.Size + 12);
        if (item.IsFolder) {
            // Folders go into volume 1 ahead of any file and count toward its bytes.
            plan[0].push_back(i);
            folderBytes += weight[i];
        } else {
            files.push_back(i);
            fileBytes += weight[i];
        }
    }
    // Every volume needs a file, so fewer files than volumes cannot be planned.
    if (files.size() < static_cast<size_t>(volumes)) {
        problem = Plural(volumes, "volume needs", "volumes need") + " at least as many files; the folder holds " +
                  Plural(static_cast<int64_t>(files.size()), "file", "files");
        return false;
    }
    size_t next = 0;
    int64_t left = fileBytes;
    for (int v = 0; v < volumes; ++v) {
        std::vector<size_t>& volume = plan[static_cast<size_t>(v)];
        int64_t bytes = v == 0 ? folderBytes : 0;
        // Each volume aims at an equal share of what is still unplaced. For example, three volumes
        // and files weighing 10, 10, 10, 10 and 20 give a first target of 60 / 3 = 20. Volume 1
        // takes 10, then 10 (10 + 5 ≤ 20), then stops at the third (20 + 5 > 20).
        const int64_t target = (left + bytes) / (volumes - v);
        // Leaves one file for each later volume. In the example, volume 2 aims at 40 / 2 = 20 and
        // takes 10 and 10. The 20 is held back for volume 3, which takes everything left.
        const size_t keepForLater = static_cast<size_t>(volumes - 1 - v);
        bool hasFile = false;
        while (next < files.size() - keepForLater) {
            const int64_t w = weight[files[next]];
            // A file goes into this volume when the volume has none yet, when it is the last
            // volume, or when it brings the volume nearer its share than leaving it out would.
            if (hasFile && v < volumes - 1 && bytes + w / 2 > target) break;
            volume.push_back(files[next]);
            bytes += w;
            left -= w;
            hasFile = true;
            ++next;
        }
    }
    // The cap counts folders too, so volume 1 can exceed it from folders alone.
    for (int v = 0; v < volumes; ++v)
        if (plan[static_cast<size_t>(v)].size() > static_cast<size_t>(MaxVolumeEntries)) {
            problem = VolumeName(v + 1) + " would hold " + IntToStr(plan[static_cast<size_t>(v)].size()) +
                      " entries; a volume holds at most " + IntToStr(MaxVolumeEntries) +
                      " (the package needs more volumes: VolumeCount in its package file)";
            return false;
        }
    return true;
}

// Steps run in order: check the arguments and target, refuse an OUTDIR inside FOLDER, and check
// every entry. The volumes are planned only when no --volume-size is given. Then the .new files
// are written and read back, and only then are the old volumes replaced.
int ZipVolPack(const std::vector<AnsiString>& args, const TPackTarget& target, TZipVolConsole& console) {
    TPackArgs a;
    const AnsiString wrong = Parse(args, a);
    if (!wrong.empty()) return Refuse(console, wrong);
    if (target.VolumeCount < 1) return Refuse(console, "this zipvol was built without a package to pack for");
    const AnsiString volumesOfPackage =
        target.ProductName + " has " + Plural(target.VolumeCount, "data volume", "data volumes");
    if (a.Volumes && a.Volumes != target.VolumeCount)
        return Refuse(console, volumesOfPackage + ", not " + IntToStr(a.Volumes) +
                                   " (VolumeCount in its package file; build zipvol and setup with the new count)");
    // --volume-size is refused above MaxVolumeSize; the message calls this 2 GiB.
    if (a.VolumeSize > MaxVolumeSize) return Refuse(console, "a volume holds less than 2 GiB");
    const AnsiString outAbs = AbsolutePath(a.OutDir), inAbs = AbsolutePath(a.Folder);
    // The added backslash keeps "C:\\PKG2" from counting as inside "C:\\PKG".
    if (outAbs == inAbs || outAbs.starts_with(inAbs + "\\"))
        return Refuse(console, "OUTDIR " + a.OutDir + " lies inside the package folder " + a.Folder);

    std::vector<TPackItem> items;
    std::vector<AnsiString> problems;
    const bool readable = ReadPackTree(a.Folder, items, problems);
    for (const TPackItem& item : items)
        if (const AnsiString own = OwnNameProblem(item.Name, target.LogFileName); !own.empty())
            problems.push_back(item.Name + ": " + own);
    // Every problem is printed before refusing, not just the first.
    if (!readable || !problems.empty()) {
        for (const AnsiString& p : problems) console.Err("zipvol: pack: " + HostSeparators(a.Folder + ": " + p) + "\n");
        console.Err("zipvol: pack: nothing written: the setup program could not install " +
                    Plural(static_cast<int64_t>(problems.size()), "entry", "entries") + " as they are\n");
        return ZipVolUnreadable;
    }
    // Stays 0 for every item with --volume-size, where volumes are opened by size instead.
    std::vector<size_t> volumeOf(items.size(), 0);
    if (!a.VolumeSize) {
        std::vector<std::vector<size_t>> plan;
        AnsiString problem;
        if (!PlanVolumes(items, target.VolumeCount, plan, problem)) return Refuse(console, problem);
        for (size_t v = 0; v < plan.size(); ++v)
            for (size_t i : plan[v]) volumeOf[i] = v;
    }
    if (!ForceDirectories(a.OutDir)) return Refuse(console, a.OutDir + ": cannot be created: " + LastErrorMessage());

    TBackendScope dialogs;
    const uint64_t setId = NewSetId();
    // An empty target password means the entries use the compiled-in ArchivePassword.
    const AnsiString password = target.Password.empty() ? AnsiString(ArchivePassword) : target.Password;
    std::vector<TWrittenVolume> written;
    TTempFiles temps{written};
    int files = 0, folders = 0;
    try {
        std::unique_ptr<TZipVolumeWriter> writer;
        // Does nothing when no writer is open, so open can call it first and the loop's end can
        // call it once more. Size is taken from the writer before Finish and reset.
        auto finish = [&] {
            if (!writer) return;
            written.back().Size = writer->FinishedSize();
            writer->Finish();
            writer.reset();
        };
        // Numbers volumes from 1. Going past VolumeCount can only happen with --volume-size, since
        // planned indices stay below VolumeCount.
        auto open = [&] {
            finish();
            const int n = static_cast<int>(written.size()) + 1;
            if (n > target.VolumeCount)
                throw Exception("more than " + Plural(target.VolumeCount, "volume", "volumes") + " of " +
                                IntToStr(a.VolumeSize) + " bytes would be needed; " + volumesOfPackage);
            const AnsiString final = a.OutDir + "\\" + VolumeName(n);
            const std::string mark = ComposeSetMark({setId, n, target.VolumeCount});
            written.push_back({final + ".new", final, mark, {}, 0, 0});
            writer = std::make_unique<TZipVolumeWriter>(written.back().Temp, mark);
        };
        const AnsiString spool = a.OutDir + "\\" + DataFileName + ".spool";
        TEntryEncoder encoder(spool, password);
        const int64_t volumeLimit = a.VolumeSize ? a.VolumeSize : MaxVolumeSize;
        open();
        for (size_t i = 0; i < items.size(); ++i) {
            const TPackItem& item = items[i];
            TVolumeEntry entry;
            entry.Name = StoreName(item.Name);
            // A DosTime of -1 marks a time the system could not read.
            entry.DosTime = item.DosTime == -1 ? EarliestDosTime : static_cast<uint32_t>(item.DosTime);
            entry.ExternalAttr = static_cast<uint32_t>(item.Attr);
            if (item.Executable) {
                // The DOS attributes stay in the low byte for the setup program's reader.
                entry.MadeBy = MadeByUnix20;
                // The Unix mode goes in the high 16 bits of the external attributes, chosen by the
                // read-only attribute.
                entry.ExternalAttr |= ((item.Attr & faReadOnly) ? UnixReadOnlyProgramMode : UnixProgramMode) << 16;
            }
            if (!item.IsFolder) {
                // Encoding comes before BeginEntry so the entry already carries its method, CRC
                // and sizes.
                const TEncodedEntry encoded = encoder.Encode(item, a.Method);
                entry.Flags = FlagEncrypted;
                entry.Method = encoded.Method;
                entry.Crc = encoded.Crc;
                entry.PackedSize = static_cast<uint32_t>(encoded.PackedSize);
                entry.Size = static_cast<uint32_t>(item.Size);
            }
            const int64_t bytes = TZipVolumeWriter::EntryBytes(entry.Name, entry.PackedSize);
            // With --volume-size, a new volume opens when adding this entry would pass the limit
            // or the entry cap. A volume with no entries still takes its first entry, so an
            // oversize one reaches the check below instead of opening volume after volume.
            if (a.VolumeSize) {
                if (writer->Count() > 0 &&
                    (writer->FinishedSize() + bytes > volumeLimit || writer->Count() >= MaxVolumeEntries))
                    open();
            } else {
                while (written.size() < volumeOf[i] + 1) open();
            }
            // Also applies to planned volumes, where the limit is MaxVolumeSize.
            if (writer->FinishedSize() + bytes > volumeLimit)
                throw Exception(item.Name + ": " + Plural(entry.PackedSize, "byte", "bytes") + " packed, more than " +
                                VolumeName(static_cast<int>(written.size())) + " can take (" +
                                (a.VolumeSize ? "--volume-size " + IntToStr(a.VolumeSize) : AnsiString("2 GiB")) +
                                ")");
            writer->BeginEntry(entry);
            // The encoded data follows BeginEntry, so each entry's header comes before its data.
            if (!item.IsFolder) encoder.CopyTo(*writer);
            // The item's own name is recorded, which is what ReadBack compares FullName against.
            written.back().Names.push_back(item.Name);
            if (item.IsFolder) {
                ++folders;
            } else {
                ++written.back().Files;
                ++files;
            }
        }
        finish();
        // Only --volume-size can give fewer volumes than the package has; a plan always opens
        // exactly VolumeCount.
        if (static_cast<int>(written.size()) != target.VolumeCount)
            throw Exception("volumes of " + IntToStr(a.VolumeSize) + " bytes give " +
                            Plural(static_cast<int64_t>(written.size()), "volume", "volumes") + "; " + volumesOfPackage);
    } catch (const EWriteError& e) {
        // "Stream write error" alone would not say which file, nor that the disk is full.
        return Refuse(console, "nothing replaced: cannot write in " + a.OutDir + ": " + e.Message + " (" +
                                   LastErrorMessage() + ")");
    } catch (const Exception& e) {
        // Returning here lets temps delete every .new file written so far and the dialog scope
        // restore the backend.
        return Refuse(console, "nothing replaced: " + e.Message);
    }

    // The process id keeps parallel runs from sharing one scratch folder.
    const AnsiString scratch = Console::TempDir() + "\\zipvol-pack-" + IntToStr(Console::ProcessId());
    for (const TWrittenVolume& v : written) {
        // The first volume that fails stops the run before any replace, so every old volume stays
        // and temps deletes all the new ones.
        const AnsiString fault = ReadBack(v, password, scratch);
        if (!fault.empty()) {
            console.Err("zipvol: pack: " + HostSeparators(v.Temp) + " does not read back: " + HostSeparators(fault) + "; nothing replaced\n");
            return ZipVolSomeFailed;
        }
    }
    // Replaces in volume order; after one fails, the volumes before it are already under their
    // final names.
    for (size_t k = 0; k < written.size(); ++k)
        if (!ReplaceFile(written[k].Temp, written[k].Final)) {
            const AnsiString reason = LastErrorMessage();
            // Keep stops temps from touching files already moved, and the loop below deletes only
            // the temps not yet placed.
            temps.Keep = true;
            for (size_t j = k; j < written.size(); ++j) DeleteFile(written[j].Temp);
            return Refuse(console, written[k].Final + ": cannot be replaced: " + reason +
                                       (k ? "; the volumes before it are new, the others old: pack again" : AnsiString()));
        }
    temps.Keep = true;

    // The volume number comes from v's position in written.
    for (const TWrittenVolume& v : written)
        console.Out(Format("%-12s %12s bytes  %s\n", VolumeName(static_cast<int>(&v - written.data()) + 1),
                           IntToStr(v.Size), Plural(static_cast<int64_t>(v.Names.size()), "entry", "entries")));
    console.Out(Plural(files, "file", "files") + " and " + Plural(folders, "folder", "folders") + " packed for " +
                target.ProductName + " into " + HostSeparators(a.OutDir) + " (" +
                (a.Method == pmDeflate ? "deflated" : "stored") +
                ", encrypted); read back with the setup program's reader: every CRC-32 is right.\n");
    // Only the volume numbered one past VolumeCount is checked. It is reported, not deleted.
    const AnsiString stale = a.OutDir + "\\" + VolumeName(target.VolumeCount + 1);
    if (FileExists(stale))
        console.Out("note: " + HostSeparators(stale) + " is left from an earlier pack; the setup program does not read it.\n");
    return ZipVolPassed;
}
