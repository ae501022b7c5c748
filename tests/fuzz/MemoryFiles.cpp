// The memory file table and the platform's file functions over it (see MemoryFiles.h).
#include "tests/fuzz/MemoryFiles.h"

#include "platform/os/FileStream.h"
#include "platform/os/FileSystem.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// One open stream: the normalised key of its entry, its position and whether writes are allowed.
// The position may lie past the end of the data. Read then returns 0, and Write fills the gap with
// zeros.
struct TOpenFile {
    AnsiString Key;
    int64_t Position = 0;
    bool Writable = false;
};

// The whole simulated file system. Folders are entries with Folder set, while drive roots are not
// entries at all. Handles come from NextHandle and are never reused, since Reset leaves NextHandle
// alone. Capacity limits only how far Write may grow the data. Removable is the upper-case letter
// of the one removable drive, or 0 when there is none.
struct TState {
    std::map<AnsiString, MemoryFiles::TEntry> Files;
    std::map<intptr_t, TOpenFile> Open;
    intptr_t NextHandle = 1;
    size_t Capacity = 0;
    size_t Used = 0;
    char Removable = 0;
    AnsiString Label;
    // Reset does not touch Clock, so times keep rising from one run to the next.
    TDateTime Clock = 40000;  // the last-write time of every change, one second after the last
    // Set by Fail, read by LastErrorMessage and cleared only by Reset. A later success leaves it
    // as it was.
    AnsiString LastError;
};

// Built on first use and shared by every function in this file.
TState& State() {
    static TState state;
    return state;
}

void Fail(const char* reason) { State().LastError = reason; }

// A linear scan over open streams. A stream opened only for reading also counts.
bool IsOpen(const AnsiString& key) {
    for (const auto& [handle, open] : State().Open)
        if (open.Key == key) return true;
    return false;
}

// The key up to its last backslash, with roots keeping their backslash. For example, "\a\b" gives
// "\a", "\a" gives "\", "C:\a" gives "C:\", and a key with no backslash gives an empty string.
AnsiString Parent(const AnsiString& key) {
    const size_t cut = key.find_last_of('\\');
    if (cut == AnsiString::npos) return AnsiString();
    if (cut == 0 || (cut == 2 && key[1] == ':')) return key.substr(0, cut + 1);
    return key.substr(0, cut);
}

// "X:\" on a drive that is not there, or a relative path: nothing can be there.
bool OnKnownDrive(const AnsiString& key) {
    // A key starting with a backslash is on the root drive, which is always there.
    if (!key.empty() && key[0] == '\\') return true;
    const TState& s = State();
    // A lettered path is only reachable on the removable drive, in either case of its letter (+32
    // is the lower case), and only while a medium with a non-empty label is in.
    return key.size() >= 3 && key[1] == ':' && key[2] == '\\' && s.Removable &&
           (key[0] == s.Removable || key[0] == s.Removable + 32) && !s.Label.empty();
}

// Normalises the path itself, so callers pass raw paths. It does not check the drive.
MemoryFiles::TEntry* Lookup(const AnsiString& path) {
    auto& files = State().Files;
    const auto it = files.find(MemoryFiles::Normalise(path));
    return it == files.end() ? nullptr : &it->second;
}

// Takes a key that is already normalised. Roots count as folders exactly when their drive is
// known.
bool FolderAt(const AnsiString& key) {
    if (key == "\\" || (key.size() == 3 && key[1] == ':' && key[2] == '\\')) return OnKnownDrive(key);
    const auto it = State().Files.find(key);
    return it != State().Files.end() && it->second.Folder;
}

// Each change moves the clock on by one second (1/86400 of a day), so every change gets a later
// time than the one before.
void Touch(MemoryFiles::TEntry& e) {
    State().Clock += 1.0 / 86400;
    e.Written = State().Clock;
}

// Takes the entry's bytes off Used, clamped so Used cannot fall below zero. The data itself is
// left in place.
void Release(MemoryFiles::TEntry& e) { State().Used -= std::min(e.Data.size(), State().Used); }

}  // namespace

namespace MemoryFiles {

// Forward slashes are not separators, and the drive letter keeps its case. For example,
// "C:a\.\b\..\c\" loses "C:" into the prefix "C:\". The parts become a, then b, which ".." pops,
// then c, and the trailing empty part is dropped, giving "C:\a\c". ".." never climbs above the
// root.
AnsiString Normalise(const AnsiString& path) {
    AnsiString prefix;
    std::string_view rest(path);
    if (rest.size() >= 2 && rest[1] == ':') {
        prefix = AnsiString(rest.substr(0, 2)) + "\\";
        rest.remove_prefix(2);
    } else if (!rest.empty() && rest[0] == '\\') {
        prefix = "\\";
    } else {
        return path;  // relative: kept as it is, found on no drive
    }
    std::vector<std::string_view> parts;
    while (!rest.empty()) {
        const size_t cut = rest.find('\\');
        const std::string_view part = rest.substr(0, cut);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    AnsiString key = prefix;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) key += '\\';
        key += parts[i];
    }
    return key;
}

// Clears files, streams, the removable drive, its label and the last error, and sets the capacity.
void Reset(size_t capacity) {
    TState& s = State();
    s.Files.clear();
    s.Open.clear();
    s.Capacity = capacity;
    s.Used = 0;
    s.Removable = 0;
    s.Label.clear();
    s.LastError.clear();
}

// Goes through ForceDirectories, so the same drive rules apply.
bool MakeFolders(const AnsiString& path) { return ForceDirectories(path); }

// Replacing an entry releases its old bytes and resets it, which drops its attributes, folder flag
// and DOS time. Used grows here without any capacity check.
void PutFile(const AnsiString& path, const std::string& data) {
    const AnsiString key = Normalise(path);
    MakeFolders(Parent(key));
    TEntry& e = State().Files[key];
    Release(e);
    e = TEntry{};
    e.Data = data;
    State().Used += data.size();
    Touch(e);
}

const std::map<AnsiString, TEntry>& Table() { return State().Files; }

const TEntry* Find(const AnsiString& path) { return Lookup(path); }

// Clearing bit 5 upper-cases the letter, matching the comparisons in OnKnownDrive and
// GetDriveType.
void SetRemovableDrive(char letter) { State().Removable = static_cast<char>(letter & ~32); }

// Every entry under the removable root is removed and its bytes released, while open streams are
// left alone. The label is set before the files are put because PutFile makes their folders
// through ForceDirectories, which needs the drive known, and an empty label leaves it unknown.
void InsertMedium(const AnsiString& label, const std::map<AnsiString, std::string>& files) {
    TState& s = State();
    const AnsiString root = AnsiString(1, s.Removable) + ":\\";
    for (auto it = s.Files.begin(); it != s.Files.end();) {
        if (it->first.compare(0, root.size(), root) == 0) {
            Release(it->second);
            it = s.Files.erase(it);
        } else {
            ++it;
        }
    }
    s.Label = label;
    for (const auto& [path, data] : files) PutFile(path, data);
}

// The number of streams not yet closed or destroyed.
int OpenStreams() { return static_cast<int>(State().Open.size()); }

}  // namespace MemoryFiles

using MemoryFiles::Normalise;

// ---- TFileStream ----------------------------------------------------------------------------

TFileStream::TFileStream(const AnsiString& fileName, uint16_t mode) : FFileName(fileName), FHandle(-1) {
    // Create mode empties an existing file or makes a new one. It needs the parent folder, and it
    // refuses read-only files and files already open. Open mode takes its access from the low two
    // bits of mode, and a read-only file opens only for reading. Any failure records the reason
    // and throws EFCreateError or EFOpenError.
    TState& s = State();
    const AnsiString key = Normalise(fileName);
    const bool create = IsCreateMode(mode);
    auto fail = [&](const char* reason) {
        Fail(reason);
        const AnsiString text =
            (create ? "Cannot create file \"" : "Cannot open file \"") + fileName + "\". " + reason;
        if (create) throw EFCreateError(text);
        throw EFOpenError(text);
    };
    if (!OnKnownDrive(key)) fail("No such file or directory");
    auto it = s.Files.find(key);
    if (it != s.Files.end() && it->second.Folder) fail("Is a directory");
    const int access = create ? fmOpenReadWrite : (mode & 3);
    if (create) {
        if (!FolderAt(Parent(key))) fail("No such file or directory");
        if (it != s.Files.end() && (it->second.Attr & faReadOnly)) fail("Permission denied");
        if (IsOpen(key)) fail("The file is in use");  // Windows refuses; the reader never asks
        MemoryFiles::TEntry& e = s.Files[key];
        Release(e);
        e.Data.clear();
        Touch(e);
    } else {
        if (it == s.Files.end()) fail("No such file or directory");
        if (access != fmOpenRead && (it->second.Attr & faReadOnly)) fail("Permission denied");
    }
    FHandle = s.NextHandle++;
    s.Open[FHandle] = TOpenFile{key, 0, access != fmOpenRead};
}

// After Close, FHandle is -1, which is never a handle because handles start at 1, so this erase
// does nothing.
TFileStream::~TFileStream() { State().Open.erase(FHandle); }

void TFileStream::Close() {
    State().Open.erase(FHandle);
    FHandle = -1;
}

// Writes go straight into the table, so there is nothing to flush.
void TFileStream::FlushToDisk() {}

// Copies at most up to the end of the data. It returns 0 when count is not positive, the stream is
// closed, the entry has gone, or the position is at or past the end.
int32_t TFileStream::Read(void* buffer, int32_t count) {
    TState& s = State();
    const auto open = s.Open.find(FHandle);
    if (count <= 0 || open == s.Open.end()) return 0;
    const auto file = s.Files.find(open->second.Key);
    if (file == s.Files.end()) return 0;
    const std::string& data = file->second.Data;
    const int64_t at = open->second.Position;
    if (at >= static_cast<int64_t>(data.size())) return 0;
    const auto n = static_cast<int32_t>(std::min<int64_t>(count, static_cast<int64_t>(data.size()) - at));
    std::memcpy(buffer, data.data() + at, static_cast<size_t>(n));
    open->second.Position += n;
    return n;
}

// Only growth counts against the capacity. For example, 10 bytes written at position 8 with count
// 5 end at 13 and grow by 3. A write that would not fit changes nothing and returns 0, never a
// partial count.
int32_t TFileStream::Write(const void* buffer, int32_t count) {
    TState& s = State();
    const auto open = s.Open.find(FHandle);
    if (count <= 0 || open == s.Open.end() || !open->second.Writable) return 0;
    const auto file = s.Files.find(open->second.Key);
    if (file == s.Files.end()) return 0;
    std::string& data = file->second.Data;
    const auto at = static_cast<size_t>(open->second.Position);
    const size_t end = at + static_cast<size_t>(count);
    const size_t grows = end > data.size() ? end - data.size() : 0;
    if (s.Used + grows > s.Capacity) {
        Fail("No space left on device");
        return 0;
    }
    if (end > data.size()) data.resize(end, '\0');
    std::memcpy(data.data() + at, buffer, static_cast<size_t>(count));
    s.Used += grows;
    open->second.Position = static_cast<int64_t>(end);
    Touch(file->second);
    return count;
}

// Origins 0, 1 and 2 count from the beginning, the current position or the end. A position past
// the end is allowed. A negative target fails with -1 and leaves the position as it was.
int64_t TFileStream::Seek(int64_t offset, int origin) {
    if (origin < 0 || origin > 2) throw EStreamError(Format("Invalid seek origin (%d)", origin));
    TState& s = State();
    const auto open = s.Open.find(FHandle);
    if (open == s.Open.end()) return -1;
    const auto file = s.Files.find(open->second.Key);
    const int64_t size = file == s.Files.end() ? 0 : static_cast<int64_t>(file->second.Data.size());
    const int64_t base = origin == soFromBeginning ? 0 : origin == soFromCurrent ? open->second.Position : size;
    const int64_t target = base + offset;
    if (target < 0) {
        Fail("Invalid argument");
        return -1;
    }
    open->second.Position = target;
    return target;
}

// Returns 0 for a closed stream or an entry that has gone.
TDateTime TFileStream::LastWriteTime() const {
    const auto open = State().Open.find(FHandle);
    if (open == State().Open.end()) return 0;
    const auto file = State().Files.find(open->second.Key);
    return file == State().Files.end() ? 0 : file->second.Written;
}

// Goes through FileSetDate, which also moves Written on.
bool TFileStream::SetDate(int32_t dosDateTime) {
    const auto open = State().Open.find(FHandle);
    return open != State().Open.end() && FileSetDate(open->second.Key, dosDateTime);
}

// The target must be on a known drive, its parent folder must exist, and nothing may be there yet.
// The entry's node moves with its data and attributes and no new time. FFileName takes the target
// as written, not normalised.
bool TFileStream::RenameTo(const AnsiString& target) {
    TState& s = State();
    const auto open = s.Open.find(FHandle);
    const AnsiString key = Normalise(target);
    if (open == s.Open.end() || !OnKnownDrive(key) || !FolderAt(Parent(key)) || s.Files.count(key)) {
        Fail("Cannot rename");
        return false;
    }
    auto node = s.Files.extract(open->second.Key);
    if (node.empty()) return false;
    node.key() = key;
    s.Files.insert(std::move(node));
    open->second.Key = key;
    FFileName = target;
    return true;
}

// ---- Files and folders ----------------------------------------------------------------------

bool FileExists(const AnsiString& path) {
    // The drive check matters because Lookup alone would find a lettered key whatever the drive's
    // state.
    const MemoryFiles::TEntry* e = Lookup(path);
    return e && !e->Folder && OnKnownDrive(Normalise(path));
}

bool DirectoryExists(const AnsiString& path) { return FolderAt(Normalise(path)); }

// Known roots and folders report faDirectory. Files report faArchive plus their read-only bit, and
// a missing path gives -1.
int FileGetAttr(const AnsiString& path) {
    const AnsiString key = Normalise(path);
    if (FolderAt(key)) return faDirectory;
    const MemoryFiles::TEntry* e = Lookup(path);
    if (!e) return -1;
    return faArchive | (e->Attr & faReadOnly);
}

// Only the read-only bit is kept, and every other attribute is dropped.
bool FileSetAttr(const AnsiString& path, int attributes) {
    MemoryFiles::TEntry* e = Lookup(path);
    if (!e) {
        Fail("No such file or directory");
        return false;
    }
    e->Attr = attributes & faReadOnly;
    return true;
}

// Recurses up to the nearest existing folder, then makes each missing level on the way back down,
// touching each one. For example, "\a\b" on an empty table makes "\a" and then "\a\b". It fails on
// an unknown drive or where a file stands at some level.
bool ForceDirectories(const AnsiString& path) {
    const AnsiString key = Normalise(path);
    if (!OnKnownDrive(key)) {
        Fail("No such file or directory");
        return false;
    }
    if (FolderAt(key)) return true;
    const AnsiString parent = Parent(key);
    if (parent.empty() || parent == key || !ForceDirectories(parent)) return false;
    auto& files = State().Files;
    const auto it = files.find(key);
    if (it != files.end()) {
        Fail("Not a directory");
        return false;
    }
    files[key].Folder = true;
    Touch(files[key]);
    return true;
}

// Deletes files only, and refuses read-only or open ones.
bool DeleteFile(const AnsiString& path) {
    const AnsiString key = Normalise(path);
    auto& files = State().Files;
    const auto it = files.find(key);
    if (it == files.end() || it->second.Folder) {
        Fail("No such file or directory");
        return false;
    }
    if ((it->second.Attr & faReadOnly) || IsOpen(key)) {
        Fail("Permission denied");
        return false;
    }
    Release(it->second);
    files.erase(it);
    return true;
}

bool FileSetDate(const AnsiString& path, int32_t dosDateTime) {
    MemoryFiles::TEntry* e = Lookup(path);
    if (!e || e->Folder) {
        Fail("No such file or directory");
        return false;
    }
    e->DosTime = dosDateTime;
    Touch(*e);
    return true;
}

namespace {

// "*" any run, "?" one character; "*.*" matches every name, as Windows has it.
bool Matches(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*") return true;
    if (pattern.empty()) return name.empty();
    if (pattern[0] == '*') {
        for (size_t i = 0; i <= name.size(); ++i)
            if (Matches(pattern.substr(1), name.substr(i))) return true;
        return false;
    }
    return !name.empty() && (pattern[0] == '?' || pattern[0] == name[0]) && Matches(pattern.substr(1), name.substr(1));
}

}  // namespace

// Lists the direct children of the pattern's folder in the map's key order, folders included.
// Names with a further backslash are deeper down and are skipped. Folders report size 0.
std::vector<TSearchRec> FindFiles(const AnsiString& pattern) {
    const AnsiString folder = Normalise(ExtractFilePath(pattern));
    const AnsiString mask = ExtractFileName(pattern);
    const AnsiString prefix = folder.back() == '\\' ? folder : folder + "\\";
    std::vector<TSearchRec> found;
    for (const auto& [key, entry] : State().Files) {
        if (key.size() <= prefix.size() || key.compare(0, prefix.size(), prefix) != 0) continue;
        const AnsiString name = key.substr(prefix.size());
        if (name.find('\\') != AnsiString::npos || !Matches(mask, name)) continue;
        TSearchRec rec;
        rec.Name = name;
        rec.Attr = entry.Folder ? faDirectory : faArchive | (entry.Attr & faReadOnly);
        rec.Size = static_cast<int64_t>(entry.Data.size());
        rec.Time = entry.DosTime;
        found.push_back(rec);
    }
    return found;
}

// Normalise does not resolve relative paths against this.
AnsiString GetCurrentDir() { return "\\"; }

AnsiString LastErrorMessage() { return State().LastError; }

// Only the removable letter is recognised, in either case and whether or not a medium is in. Every
// other root, "\" included, reports DRIVE_NO_ROOT.
int GetDriveType(const AnsiString& root) {
    const TState& s = State();
    if (root.size() >= 2 && root[1] == ':' && s.Removable && (root[0] & ~32) == s.Removable) return DRIVE_REMOVABLE_TYPE;
    return DRIVE_NO_ROOT;
}

// Empty for any drive but the removable one, and empty too while no medium is in.
AnsiString GetVolumeLabel(const AnsiString& root) {
    return GetDriveType(root) == DRIVE_REMOVABLE_TYPE ? State().Label : AnsiString();
}
