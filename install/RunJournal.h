// The installation run's journal: before each change the run makes to the machine, a record
// on the disk says what is about to change and where the old state is kept, so that a run
// that fails, or one that is killed or loses its power half way, can be undone to the last
// byte: by the run itself, or by the next start of the setup program when it finds the
// journal. Relies on the file and registry services of platform/os.
//
// The run's own folders. The run stages its files in a folder of its own and keeps the old
// files it replaces in a backup folder of its own, both in the target folder and both under a
// name that nothing had before the run (TEMP, TEMP2, ...; $$backup$, $$backup$2, ...): a
// folder of the user's that happens to be called so is never touched. The journal is the file
// "journal" in the backup folder. A small record in the user's local application data
// (vornsetup\run-XXXXXXXX) names the journal, so that the next start finds it whatever target
// the user chooses then; the next run into the same target finds it there too.
//
// Old files move, they are not copied. A file the run replaces is renamed into the backup
// folder under the number of its record ("17"), which costs nothing and keeps its bytes, time
// and attributes; across volumes (a system file, a shortcut on another drive) it is copied to
// "17.part", flushed, renamed to "17" and only then deleted in its place.
//
// The records (text, CP1251, one per line, fields separated by tabs, escaped):
//   header   the journal's first line, then T target folder, S staging folder, B backup folder,
//            R the per-user record (empty when there is none)
//   D folder a folder that was not there before the run (the run may create it)
//   F n e T  the run may put a file at T; e is 1 when something was at T when this record was
//            written, and that is then moved to backup number n before anything else is put there;
//            e is 2 when that something came to T after an earlier record of T found nothing
//            there, and before the run put anything there: it is not the run's
//   K r s key value   a registry key before the run sets its default value: s 0 not there,
//            1 there without a text default value, 2 there with the text `value`
//   C        the run completed; what is left is to delete the backups
// Undoing applies the records newest first and needs no other knowledge: for an F record,
// when backup n exists whatever is at T is the run's (T was emptied into n first) and n goes
// back; otherwise, when nothing was at T, whatever is there now is the run's and goes, unless
// a newer record of T (e 2) has just put back what came there from elsewhere; otherwise T was
// never touched. Each step can be repeated, so an undo that is itself
// interrupted is simply done again.
//
// When each record reaches the disk. Every record is handed to the system (one write, no
// buffer of the program's own) before the step it describes, so a run that is killed at any
// moment leaves a journal that describes everything done. Forcing a record to the disk costs
// a few milliseconds, so the records are gathered and forced once before the steps they
// cover: all the files of a volume before its first file is placed, the associations before
// the first key is set, the shortcuts before the first is made. Against a power loss this is
// the same order as forcing each one, since none of the steps runs before its records are
// forced.
#pragma once

#include "platform/os/FileStream.h"
#include "platform/os/FileSystem.h"
#include "platform/os/Registry.h"
#include "platform/rtl/StringIndex.h"
#include "platform/rtl/Types.h"

#include <memory>
#include <vector>

// A name under `base` (a path) that nothing has yet: `base` itself, then base + "2", "3", ...
AnsiString FreePathName(const AnsiString& base);

class TRunJournal {
public:
    static constexpr const char* StagingName = "TEMP";
    static constexpr const char* BackupName = "$$backup$";
    static constexpr const char* JournalName = "journal";

    // A journal for a run into `installDir`, staging in `stagingFolder`, keeping old files in
    // `backupFolder`, named by the per-user record `recordPath` (empty: none). Nothing is
    // written before Begin.
    TRunJournal(AnsiString installDir, AnsiString stagingFolder, AnsiString backupFolder, AnsiString recordPath);
    ~TRunJournal();
    TRunJournal(const TRunJournal&) = delete;
    TRunJournal& operator=(const TRunJournal&) = delete;

    // Writes the per-user record, creates the backup folder and the journal with its header,
    // on the disk. False, with nothing left behind, when the backup folder or the journal
    // cannot be made (a record that cannot be written is done without: the target folder
    // still holds the journal).
    bool Begin();
    bool Begun() const { return FFile != nullptr; }

    const AnsiString& InstallDir() const { return FInstallDir; }
    const AnsiString& StagingFolder() const { return FStaging; }
    const AnsiString& BackupFolder() const { return FBackup; }
    AnsiString JournalPath() const;

    // ---- Records, gathered and then forced together ---------------------------------------
    // The folders among `folder` and its parents that are not there now (deepest first in
    // the journal's order of undoing). True when `folder` itself is not there now.
    bool NoteFolder(const AnsiString& folder);
    // A file the run may put at `target`, with what is there now; `absent`: nothing is
    // known to be there (its folder is missing, as NoteFolder said with nothing made since,
    // or the caller has just looked), and the system is not asked. True when nothing is there.
    bool NoteFile(const AnsiString& target, bool absent = false);
    // A registry key whose default value the run may set, as it is now.
    void NoteKey(TRegistryRoot root, const AnsiString& key);
    // Makes every record so far durable. Raises EWriteError when the journal cannot be
    // written (a full disk): the run cannot go on without it.
    void Force();

    // ---- The steps of placing a file -------------------------------------------------------
    // Before the run puts a file at `target`: the journal knows what is there now and where
    // it will be kept (a record is added and forced when none fits). `absent`: the caller
    // has just found nothing there (the system is not asked again).
    void Prepare(const AnsiString& target, bool absent = false);
    // The run has put its own file at `target` (after Prepare, and MoveAside where something
    // was there): what a later Prepare finds there is the run's.
    void Filled(const AnsiString& target);
    // Moves what is at `target` into its backup (after Prepare). False when it cannot (held
    // by another program, or a full disk: LastFailure says which); `target` is then as it was.
    bool MoveAside(const AnsiString& target);
    // Puts the backup of `target` back in its place, when the new file could not take it.
    bool PutBack(const AnsiString& target);
    // What the last failing move ran into (LastErrorKind and LastErrorMessage at the moment
    // it failed).
    TFileErrorKind LastFailure() const { return FLastFailure; }
    const AnsiString& LastFailureText() const { return FLastFailureText; }

    // ---- The end ---------------------------------------------------------------------------
    // The run completed: a record says so, then the backups go, then the journal, the backup
    // folder and the per-user record. An old file whose new version never came and that
    // could not be put back keeps its backup, and the journal stays for the next start.
    void Commit();

    // What undoing did.
    struct THeldCopy {
        AnsiString Target;
        AnsiString Copy;
    };
    struct TUndoResult {
        int Restored = 0;  // old files put back
        int Removed = 0;   // files of the run deleted
        std::vector<THeldCopy> Held;  // old files still in the backup folder
        bool Committed = false;       // the run had completed: only its backups were deleted
    };
    // Undoes the run: applies the records newest first, removes the staging folder and the
    // folders the run made, and, when everything went back, the journal, the backup folder
    // and the per-user record. What could not go back stays recorded for the next start.
    TUndoResult Undo();

    // The old files now only in the backup folder (an old file deleted and not put back).
    std::vector<THeldCopy> HeldCopies() const;

    // ---- Recovery ----------------------------------------------------------------------------
    // Opens the journal `path` left by another run, for Undo. Null when it is not a journal
    // (or not a whole one), or when it is in use (the run that writes it is still alive):
    // `inUse` says which.
    static std::unique_ptr<TRunJournal> Open(const AnsiString& path, bool& inUse);
    // The journal of a run that was stopped before its first step (the header never reached
    // the disk whole, or the journal was never made): removes what is left of it, its backup
    // folder when empty. False when `path` is something else.
    static bool DiscardUnstarted(const AnsiString& path);
    // The per-user record of a journal, in the folder of such records.
    static AnsiString RecordPathFor(const AnsiString& recordFolder, const AnsiString& journalPath);
    const AnsiString& RecordPath() const { return FRecord; }
    bool WasCommitted() const { return FCommitted; }

private:
    struct TRecord {
        char Kind = 'F';
        AnsiString Path;     // F: the target; D: the folder; K: the key
        int Slot = 0;        // F: the backup's number
        bool Existed = false;
        bool CameAfter = false;  // F: what existed came after an earlier record of the target
                                 // found nothing, and before the run put its file there
        int KeyState = 0;    // K
        TRegistryRoot Root = TRegistryRoot::ClassesRoot;
        AnsiString Value;    // K
        bool Used = false;   // F: the backup holds the old file now (this process's knowledge)
        bool Filled = false; // F: the run has put its file at the target (this process's knowledge)
        bool Done = false;   // nothing is left to do for it
    };

    AnsiString SlotPath(int slot) const;
    TRecord* Latest(const AnsiString& target);
    TStringIndex FNotedFolders;
    TRecord& AddFile(const AnsiString& target, bool existed, bool cameAfter);
    AnsiString HeaderText() const;
    static AnsiString RecordLine(const TRecord& record);
    void Append(const TRecord& record);
    void WriteLine(const AnsiString& line);
    bool MoveInto(const AnsiString& from, const AnsiString& to, bool intoBackup);
    bool Fits(const TRecord* record, bool present) const;
    // `cameBack`: the targets to which a newer record has put back what came there from
    // elsewhere (which an older record that found nothing there leaves alone).
    bool UndoFile(TRecord& record, TUndoResult& result, TStringIndex& cameBack);
    void UndoKey(const TRecord& record);
    void DeleteBackups(TUndoResult& result);
    void Close(bool keep);
    void Rewrite();

    AnsiString FInstallDir, FStaging, FBackup, FRecord;
    std::unique_ptr<TFileStream> FFile;
    bool FUnforced = false;  // records handed to the system and not yet forced to the disk
    bool FCommitted = false;
    TFileErrorKind FLastFailure = ekOther;
    AnsiString FLastFailureText;
    int FNextSlot = 1;
    std::vector<TRecord> FRecords;
    TStringIndex FLatest;  // F records by target
};
