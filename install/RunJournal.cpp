// The run's journal: its records on the disk, the moves of old files into the backup folder
// and back, the end of a completed run and the undoing of one that did not complete.
#include "install/RunJournal.h"

#include "install/PlacementRules.h"
#include "platform/os/FileSystem.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>

namespace {

const char* const kMagic = "VORN setup journal 1";
const char* const kPartSuffix = ".part";
const char* const kRecordPrefix = "run-";
constexpr char kSeparator = '\t';
// The header's lines after the first: target, staging and backup folder, per-user record.
const char kHeaderNames[] = "TSBR";

// Fields are escaped so that nothing in a path or a registry value can end a line or a field.
AnsiString Escaped(std::string_view text) {
    AnsiString out;
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default: out += c;
        }
    }
    return out;
}

bool Unescaped(const AnsiString& text, AnsiString& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) return false;
        switch (text[i]) {
            case '\\': out += '\\'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'n': out += '\n'; break;
            default: return false;
        }
    }
    return true;
}

AnsiString Line(std::initializer_list<std::string_view> fields) {
    AnsiString line;
    for (std::string_view f : fields) {
        if (!line.empty()) line += kSeparator;
        line += Escaped(f);
    }
    return line + "\r\n";
}

std::vector<AnsiString> Fields(const AnsiString& line) {
    std::vector<AnsiString> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find(kSeparator, start);
        fields.push_back(line.substr(start, tab == AnsiString::npos ? AnsiString::npos : tab - start));
        if (tab == AnsiString::npos) return fields;
        start = tab + 1;
    }
}

// Deletes a file (or a link) whatever its read-only attribute says.
bool ForceDelete(const AnsiString& path) {
    if (!IsLink(path)) ClearReadOnly(path);
    return DeleteFile(path);
}

// Writes a whole small file and forces it to the disk; false when it cannot.
bool WriteDurably(const AnsiString& path, const AnsiString& text) {
    try {
        TFileStream file(path, fmCreate);
        file.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
        file.FlushToDisk();
        file.Close();
        return true;
    } catch (const Exception&) {
        DeleteFile(path);
        return false;
    }
}

// A short stable name for a journal's per-user record (FNV-1a of its path in capitals).
AnsiString RecordName(const AnsiString& journalPath) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : AnsiUpperCase(journalPath)) hash = (hash ^ c) * 16777619u;
    static const char digits[] = "0123456789abcdef";
    AnsiString name = kRecordPrefix;
    for (int shift = 28; shift >= 0; shift -= 4) name += digits[(hash >> shift) & 0xF];
    return name;
}

}  // namespace

AnsiString FreePathName(const AnsiString& base) {
    AnsiString name = base;
    for (int n = 2; PathExists(name); ++n) name = base + IntToStr(n);
    return name;
}

TRunJournal::TRunJournal(AnsiString installDir, AnsiString stagingFolder, AnsiString backupFolder,
                         AnsiString recordPath)
    : FInstallDir(std::move(installDir)),
      FStaging(std::move(stagingFolder)),
      FBackup(std::move(backupFolder)),
      FRecord(std::move(recordPath)) {}

TRunJournal::~TRunJournal() = default;

AnsiString TRunJournal::JournalPath() const { return FBackup + "\\" + JournalName; }

AnsiString TRunJournal::SlotPath(int slot) const { return FBackup + "\\" + IntToStr(slot); }

AnsiString TRunJournal::RecordPathFor(const AnsiString& recordFolder, const AnsiString& journalPath) {
    return recordFolder.empty() ? AnsiString() : recordFolder + "\\" + RecordName(journalPath);
}

// ---- Writing ---------------------------------------------------------------------------

bool TRunJournal::Begin() {
    // The record first: whatever the run leaves after it, the next start knows where to look.
    if (!FRecord.empty() && !(ForceDirectories(ExtractFileDir(FRecord)) && WriteDurably(FRecord, JournalPath() + "\r\n")))
        FRecord.clear();
    if (!CreateDir(FBackup)) {
        if (!FRecord.empty()) DeleteFile(FRecord);
        return false;
    }
    try {
        // Created, then opened again so that no other process can open it while the run lives
        // (on Linux a lock that is released when the process ends, killed or not).
        { TFileStream created(JournalPath(), fmCreate); }
        FFile = std::make_unique<TFileStream>(JournalPath(), fmOpenReadWrite | fmShareExclusive);
        WriteLine(HeaderText());
        Force();
        return true;
    } catch (const Exception&) {
        FFile.reset();
        DeleteFile(JournalPath());
        RemoveDir(FBackup);
        if (!FRecord.empty()) DeleteFile(FRecord);
        return false;
    }
}

void TRunJournal::WriteLine(const AnsiString& line) {
    if (!FFile) return;
    // One write, no buffer of the program's own: a killed run loses none of it.
    if (FFile->Write(line.data(), static_cast<int32_t>(line.size())) != static_cast<int32_t>(line.size()))
        throw EWriteError("Cannot write file \"" + JournalPath() + "\". " + LastErrorMessage());
    FUnforced = true;
}

AnsiString TRunJournal::HeaderText() const {
    AnsiString text = kMagic;
    text += "\r\n";
    const AnsiString* values[] = {&FInstallDir, &FStaging, &FBackup, &FRecord};
    for (int i = 0; i < 4; ++i) text += Line({std::string_view(&kHeaderNames[i], 1), *values[i]});
    return text;
}

AnsiString TRunJournal::RecordLine(const TRecord& r) {
    switch (r.Kind) {
        case 'D': return Line({"D", r.Path});
        case 'F': return Line({"F", IntToStr(r.Slot), r.CameAfter ? "2" : r.Existed ? "1" : "0", r.Path});
        default: return Line({"K", IntToStr(static_cast<int>(r.Root)), IntToStr(r.KeyState), r.Path, r.Value});
    }
}

void TRunJournal::Append(const TRecord& r) { WriteLine(RecordLine(r)); }

void TRunJournal::Force() {
    if (!FFile || !FUnforced) return;
    FFile->FlushToDisk();
    FUnforced = false;
}

bool TRunJournal::NoteFolder(const AnsiString& folder) {
    std::vector<AnsiString> missing;
    const AnsiString start = ExcludeTrailingBackslash(folder);
    for (AnsiString f = start; !f.empty() && !PathExists(f); f = FolderPart(f)) {
        if (f == FolderPart(f)) break;
        missing.push_back(f);
    }
    // Parents first, so that undoing (newest first) meets the deepest folder first.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (!FNotedFolders.Add(*it, 0)) continue;
        TRecord record;
        record.Kind = 'D';
        record.Path = *it;
        Append(record);
        FRecords.push_back(std::move(record));
    }
    return !missing.empty() && missing.front() == start;
}

TRunJournal::TRecord& TRunJournal::AddFile(const AnsiString& target, bool existed, bool cameAfter) {
    TRecord record;
    record.Kind = 'F';
    record.Path = target;
    record.Slot = FNextSlot++;
    record.Existed = existed;
    record.CameAfter = existed && cameAfter;
    Append(record);
    FLatest.Set(target, static_cast<int64_t>(FRecords.size()));
    FRecords.push_back(std::move(record));
    return FRecords.back();
}

TRunJournal::TRecord* TRunJournal::Latest(const AnsiString& target) {
    const int64_t index = FLatest.Find(target);
    return index < 0 ? nullptr : &FRecords[static_cast<size_t>(index)];
}

// A record fits what is at the target now when its backup is free for that, or when its
// backup holds what was there before the run's own file that may now come.
bool TRunJournal::Fits(const TRecord* latest, bool present) const {
    if (!latest) return false;
    return present ? latest->Existed && !latest->Used : latest->Used || !latest->Existed;
}

bool TRunJournal::NoteFile(const AnsiString& target, bool absent) {
    const bool present = !absent && PathExists(target);
    const TRecord* latest = Latest(target);
    // Something there that the last record of the target did not find, and that the run did
    // not put there, came from elsewhere.
    if (!Fits(latest, present)) AddFile(target, present, latest && !latest->Existed && !latest->Filled);
    return !present;
}

void TRunJournal::NoteKey(TRegistryRoot root, const AnsiString& key) {
    for (const TRecord& r : FRecords)
        if (r.Kind == 'K' && r.Root == root && AnsiSameText(r.Path, key)) return;
    TRecord record;
    record.Kind = 'K';
    record.Root = root;
    record.Path = key;
    try {
        if (!RegKeyExists(root, key))
            record.KeyState = 0;
        else
            record.KeyState = RegReadString(root, key, "", record.Value) ? 2 : 1;
    } catch (const Exception&) {
        // A registry that cannot be read cannot be written either: nothing to keep.
        return;
    }
    Append(record);
    FRecords.push_back(std::move(record));
}

void TRunJournal::Prepare(const AnsiString& target, bool absent) {
    NoteFile(target, absent);
    Force();
}

// ---- Moving old files ------------------------------------------------------------------

// A rename where both are on one volume; otherwise a copy that is complete and on the disk
// under its final name before the original goes, so that a crash leaves one whole version
// at least, and the journal's rule finds it.
// Out of the backup folder a plain copy does: until the backup is deleted after it, the rule
// of the journal makes it again. Into the backup folder the copy is made whole beside it
// first, since the backup's name alone says that it holds the old file.
// The kind of the first failure is kept at once: every later call would overwrite it.
bool TRunJournal::MoveInto(const AnsiString& from, const AnsiString& to, bool intoBackup) {
    const auto failed = [this] {
        FLastFailure = LastErrorKind();
        FLastFailureText = LastErrorMessage();
        return false;
    };
    if (RenameFile(from, to)) return true;
    if (LastErrorKind() != ekCrossVolume) return failed();
    if (!intoBackup) {
        if (!CopyFile(from, to, true)) return failed();
        ForceDelete(from);
        return true;
    }
    const AnsiString part = to + kPartSuffix;
    if (!CopyFile(from, part, true)) {
        failed();
        ForceDelete(part);
        return false;
    }
    bool ok = false;
    const int attributes = FileGetAttr(part);
    ClearReadOnly(part);
    try {
        TFileStream file(part, fmOpenReadWrite);
        file.FlushToDisk();
        file.Close();
        ok = true;
    } catch (const Exception&) {
        failed();
    }
    if (ok && attributes != -1) FileSetAttr(part, attributes);
    if (ok && !RenameFile(part, to)) ok = failed();
    if (!ok) {
        ForceDelete(part);
        return false;
    }
    if (!ForceDelete(from)) {
        failed();
        ForceDelete(to);
        return false;
    }
    return true;
}

bool TRunJournal::MoveAside(const AnsiString& target) {
    TRecord* record = Latest(target);
    if (!record || record->Used) return false;
    if (!MoveInto(target, SlotPath(record->Slot), true)) return false;
    record->Used = true;
    return true;
}

void TRunJournal::Filled(const AnsiString& target) {
    if (TRecord* record = Latest(target)) record->Filled = true;
}

bool TRunJournal::PutBack(const AnsiString& target) {
    TRecord* record = Latest(target);
    if (!record || !record->Used || PathExists(target)) return false;
    if (!MoveInto(SlotPath(record->Slot), target, false)) return false;
    record->Used = false;
    return true;
}

std::vector<TRunJournal::THeldCopy> TRunJournal::HeldCopies() const {
    std::vector<THeldCopy> held;
    for (const TRecord& r : FRecords)
        if (r.Kind == 'F' && !r.Done && PathExists(SlotPath(r.Slot)) && !PathExists(r.Path))
            held.push_back({r.Path, SlotPath(r.Slot)});
    return held;
}

// ---- The end of a run ------------------------------------------------------------------

void TRunJournal::Close(bool keep) {
    FFile.reset();
    if (keep) return;
    DeleteFile(JournalPath());
    RemoveTree(FBackup);
    if (!FRecord.empty()) DeleteFile(FRecord);
}

// What is left to do, written anew for the next start: the records not done, nothing else.
void TRunJournal::Rewrite() {
    // (Undo and Commit leave no registry record undone.)
    AnsiString text = HeaderText();
    for (const TRecord& r : FRecords)
        if (!r.Done) text += RecordLine(r);
    if (FCommitted) text += Line({"C"});
    FFile.reset();
    const AnsiString fresh = JournalPath() + ".new";
    if (WriteDurably(fresh, text) && !ReplaceFile(fresh, JournalPath())) DeleteFile(fresh);
}

void TRunJournal::DeleteBackups(TUndoResult& result) {
    // The old files whose new ones are in place are not needed any more. They go together:
    // each deletion frees the blocks of a file that has long been on the disk, which keeps a
    // deletion waiting for the disk (a millisecond and more on some), and these waits overlap.
    // Which slots hold a file is read from one listing of the backup folder, not asked of each
    // slot's name: most records of a run never had a backup (a new file), and each look at a
    // missing name reads the folder anyway (under Wine). A folder that cannot be listed has
    // each slot looked at.
    std::vector<TSearchRec> listed;
    std::vector<TUnusableEntry> unusable;
    const bool canList = ListFolder(FBackup, listed, unusable);
    TStringIndex there;
    for (const TSearchRec& e : listed) there.Add(e.Name, 0);
    for (const TUnusableEntry& e : unusable) there.Add(e.Name, 0);
    const auto slotThere = [&](int slot) {
        return canList ? there.Contains(IntToStr(slot)) : PathExists(SlotPath(slot));
    };
    std::vector<TRecord*> obsolete;
    std::vector<AnsiString> slots;
    for (TRecord& r : FRecords) {
        if (r.Kind != 'F' || r.Done) continue;
        if (!slotThere(r.Slot)) {
            r.Done = true;
        } else if (PathExists(r.Path)) {
            obsolete.push_back(&r);
            slots.push_back(SlotPath(r.Slot));
        }
    }
    const std::vector<bool> gone = DeleteFiles(slots);
    for (size_t i = 0; i < obsolete.size(); ++i) obsolete[i]->Done = gone[i];
    for (TRecord& r : FRecords) {
        // What is left: old files whose place is empty (or one that would not go).
        if (r.Kind != 'F' || r.Done || PathExists(r.Path)) continue;
        const AnsiString slot = SlotPath(r.Slot);
        if (MoveInto(slot, r.Path, false)) {
            // Deleted, not replaced, and not put back when that failed: the backup is the file.
            r.Done = true;
            ++result.Restored;
        } else {
            result.Held.push_back({r.Path, slot});
        }
    }
    for (TRecord& r : FRecords)
        if (r.Kind != 'F') r.Done = true;
}

void TRunJournal::Commit() {
    if (!FFile) return;
    FCommitted = true;
    if (FFile) {
        WriteLine(Line({"C"}));
        Force();
    }
    TUndoResult result;
    DeleteBackups(result);
    const bool left = std::any_of(FRecords.begin(), FRecords.end(), [](const TRecord& r) { return !r.Done; });
    if (left)
        Rewrite();
    else
        Close(false);
}

// ---- Undoing ---------------------------------------------------------------------------

bool TRunJournal::UndoFile(TRecord& r, TUndoResult& result, TStringIndex& cameBack) {
    const AnsiString slot = SlotPath(r.Slot);
    if (PathExists(slot)) {
        // The target was emptied into the backup before anything else was put there.
        if (PathExists(r.Path)) {
            if (!ForceDelete(r.Path)) return false;
            ++result.Removed;
        }
        if (!MoveInto(slot, r.Path, false)) return false;
        ++result.Restored;
        if (r.CameAfter) cameBack.Set(r.Path, 0);
        return true;
    }
    if (r.CameAfter && PathExists(r.Path)) cameBack.Set(r.Path, 0);
    if (!r.Existed && !cameBack.Contains(r.Path) && PathExists(r.Path) && !DirectoryExists(r.Path)) {
        if (!ForceDelete(r.Path)) return false;
        ++result.Removed;
    }
    return true;
}

void TRunJournal::UndoKey(const TRecord& r) {
    try {
        switch (r.KeyState) {
            case 0: RegRemoveKey(r.Root, r.Path); break;
            case 1: RegRemoveDefaultValue(r.Root, r.Path); break;
            default: RegWriteDefaultValue(r.Root, r.Path, r.Value); break;
        }
    } catch (const Exception&) {
        // A registry that cannot be written now: the key stays as the run left it.
    }
}

TRunJournal::TUndoResult TRunJournal::Undo() {
    TUndoResult result;
    // Before Begin nothing was done, and the names are no one's yet.
    if (!FFile) return result;
    if (FCommitted) {
        result.Committed = true;
        DeleteBackups(result);
    } else {
        TStringIndex cameBack;
        for (auto it = FRecords.rbegin(); it != FRecords.rend(); ++it) {
            TRecord& r = *it;
            if (r.Done) continue;
            if (r.Kind == 'F') {
                r.Done = UndoFile(r, result, cameBack);
                if (!r.Done && PathExists(SlotPath(r.Slot))) result.Held.push_back({r.Path, SlotPath(r.Slot)});
            } else if (r.Kind == 'K') {
                UndoKey(r);
                r.Done = true;
            }
        }
        RemoveTree(FStaging);
        // A folder goes once it is empty; a chain of them goes deepest first, whatever the
        // order in which the run made them.
        for (bool progress = true; progress;) {
            progress = false;
            for (auto it = FRecords.rbegin(); it != FRecords.rend(); ++it)
                if (it->Kind == 'D' && !it->Done && (!PathExists(it->Path) || RemoveDir(it->Path))) {
                    it->Done = true;
                    progress = true;
                }
        }
        // A folder that holds something that is not the run's stays, and is no business of
        // the next start either.
        for (TRecord& r : FRecords)
            if (r.Kind == 'D') r.Done = true;
    }
    const bool left = std::any_of(FRecords.begin(), FRecords.end(), [](const TRecord& r) { return !r.Done; });
    if (left)
        Rewrite();
    else
        Close(false);
    return result;
}

// ---- Recovery --------------------------------------------------------------------------

std::unique_ptr<TRunJournal> TRunJournal::Open(const AnsiString& path, bool& inUse) {
    inUse = false;
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(path, fmOpenReadWrite | fmShareExclusive);
    } catch (const Exception&) {
        inUse = FileExists(path);
        return nullptr;
    }
    std::string text;
    const int64_t size = file->GetSize();
    if (size <= 0 || size > (int64_t{1} << 30)) return nullptr;
    text.resize(static_cast<size_t>(size));
    file->Seek(0, soFromBeginning);
    if (file->Read(text.data(), static_cast<int32_t>(size)) != size) return nullptr;

    // Lines end with CR LF; a line the crash cut short, and everything after the first line
    // that is not a record, was never forced before a step and so stands for nothing done.
    std::vector<AnsiString> lines;
    for (size_t start = 0;;) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (lines.size() < 5 || lines[0] != kMagic) return nullptr;
    AnsiString header[4];
    for (int i = 0; i < 4; ++i) {
        const std::vector<AnsiString> f = Fields(lines[1 + i]);
        if (f.size() != 2 || f[0] != std::string_view(&kHeaderNames[i], 1) || !Unescaped(f[1], header[i])) return nullptr;
    }
    // The run's own folders are in its target folder and the journal in its backup folder;
    // anything else is not a journal of this program's making and is not obeyed.
    if (header[0].empty() || ExtractFileDir(header[1]) != header[0] || ExtractFileDir(header[2]) != header[0] ||
        !AnsiSameText(header[2] + "\\" + JournalName, path))
        return nullptr;
    auto journal = std::make_unique<TRunJournal>(header[0], header[1], header[2], header[3]);
    for (size_t i = 5; i < lines.size(); ++i) {
        const std::vector<AnsiString> f = Fields(lines[i]);
        TRecord r;
        if (f[0] == "C" && f.size() == 1) {
            journal->FCommitted = true;
            continue;
        }
        if (f[0] == "D" && f.size() == 2 && Unescaped(f[1], r.Path)) {
            r.Kind = 'D';
        } else if (f[0] == "F" && f.size() == 4 && TryStrToInt(f[1], r.Slot) && r.Slot > 0 &&
                   (f[2] == "0" || f[2] == "1" || f[2] == "2") && Unescaped(f[3], r.Path)) {
            r.Kind = 'F';
            r.Existed = f[2] != "0";
            r.CameAfter = f[2] == "2";
            journal->FNextSlot = std::max(journal->FNextSlot, r.Slot + 1);
        } else if (f[0] == "K" && f.size() == 5 && (f[1] == "0" || f[1] == "1" || f[1] == "2") &&
                   (f[2] == "0" || f[2] == "1" || f[2] == "2") && Unescaped(f[3], r.Path) &&
                   Unescaped(f[4], r.Value)) {
            r.Kind = 'K';
            r.Root = static_cast<TRegistryRoot>(f[1][0] - '0');
            r.KeyState = f[2][0] - '0';
        } else {
            break;
        }
        if (r.Kind == 'F') journal->FLatest.Set(r.Path, static_cast<int64_t>(journal->FRecords.size()));
        journal->FRecords.push_back(std::move(r));
    }
    // Held while it is undone: a second setup program started meanwhile leaves it alone.
    journal->FFile = std::move(file);
    journal->FFile->Seek(0, soFromEnd);
    return journal;
}

bool TRunJournal::DiscardUnstarted(const AnsiString& path) {
    const AnsiString folder = ExtractFileDir(path);
    if (FileExists(path)) {
        std::string text;
        try {
            TFileStream file(path, fmOpenRead | fmShareExclusive);
            const int64_t size = file.GetSize();
            if (size > static_cast<int64_t>(std::string_view(kMagic).size()) + 2 + 4 * 1024) return false;
            text.resize(static_cast<size_t>(size));
            if (size && file.Read(text.data(), static_cast<int32_t>(size)) != size) return false;
        } catch (const Exception&) {
            return false;
        }
        // Whatever reached the disk of a header that never did whole: a part of its first line,
        // or its first lines without the end of the last.
        const std::string magic = std::string(kMagic) + "\r\n";
        const bool partOfMagic = text.size() <= magic.size() && magic.compare(0, text.size(), text) == 0;
        const bool headerOnly = text.compare(0, magic.size(), magic) == 0 && text.find("\r\nD\t") == std::string::npos &&
                                text.find("\r\nF\t") == std::string::npos && text.find("\r\nK\t") == std::string::npos;
        if (!partOfMagic && !headerOnly) return false;
        if (!DeleteFile(path)) return false;
    }
    if (DirectoryExists(folder)) RemoveDir(folder);
    return true;
}
