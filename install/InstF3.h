// The run window TInstF3: the whole installation run, from its first activation to the end
// of the program: extraction of every data volume into staging, placement of each verified
// file, associations, shortcuts, the log, the final report, the follow-up program, and the
// rollback when the run fails. Relies on the package description (setup/), the unzip
// component (unzip/) and the installation's own units beside it.
#pragma once

#include "install/ArchivePassword.h"
#include "install/FinalReport.h"
#include "install/RunJournal.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/StringIndex.h"
#include "platform/ui/Forms.h"
#include "unzip/UnZipper.h"

#include <memory>

// The program's exit status, as the run leaves it.
constexpr int ExitInstalled = 0;              // installed without problems
constexpr int ExitNotInstalled = 1;           // the run never started (left before it, volume missing)
constexpr int ExitRolledBack = 2;             // the run failed and undid what it had done
constexpr int ExitInstalledWithProblems = 3;  // installed; the report lists what failed
int InstallExitStatus();
void ResetInstallExitStatus();

// An entry of a data volume that failed its check, or that could not be extracted.
SETUP_EXCEPTION_CLASS(EDamagedEntry, Exception);
// A file that another program held for as long as an unattended run waits for it: the run
// cannot end as the package wants it, and is undone. Its message is the one the run shows.
SETUP_EXCEPTION_CLASS(EHeldFile, Exception);

class TInstF3 : public TForm {
public:
    TInstF3();
    ~TInstF3() override;

    TPanel* Panel1 = nullptr;
    TLabel* Label1 = nullptr;
    TProgressBar* ProgressBar1 = nullptr;
    TUnZipper* UnZipper1 = nullptr;

    // The lines of the installation log, from the start of the run until the log is written
    // or the run is undone.
    std::unique_ptr<TStringList> InstallLog;
    AnsiString FailedUpdates;
    AnsiString FailedCreates;
    AnsiString FailedShortcuts;
    AnsiString GroupError;
    // The registry could not be read for the associations (RegistryErrorText).
    AnsiString RegistryError;
    bool Finished = false;

    // The whole run, on the first activation only.
    void FormShow(TObject* Sender);
    // The whole run without showing the window (/VERYSILENT).
    void RunWithoutWindow() { FormShow(this); }
    void UnZipper1TotalPercentDone(TUnZipper* Sender, int Percent);
    void UnZipper1BeforeCreate(TUnZipper* Sender, int FileIndex, const AnsiString& FName, bool& Skip);
    void UnZipper1EndUnZip(TUnZipper* Sender, int FileIndex, const AnsiString& FName);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    // An entry skipped or failing its CRC check: the volume is damaged, and the run must not
    // end as a success without that file.
    void UnZipper1SkippingFile(TUnZipper* Sender, TSkipReason Reason, const AnsiString& FName, int FileIndex);
    void UnZipper1BadCRC(TUnZipper* Sender, int CalcCRC, int StoredCRC, int FileIndex);

    // Moves one extracted file from staging to its place (E: its path in the archive).
    void PlaceFile(const AnsiString& E) { PlaceFile(E, true); }
    // The run's staging folder (TEMP, or TEMP2, ... when the target folder had a TEMP).
    const AnsiString& StagingFolder() const { return FStaging; }
    // The run's journal (from the start of the run on).
    TRunJournal* Journal() const { return FJournal.get(); }
    void FinishInstallation();
    // The error routine: tells the user, undoes the run, ends the program. An empty text is
    // the data read message naming the current volume.
    void AbortInstallation(const AnsiString& message = AnsiString());
    // Deletes a folder with everything in it; failures are ignored.
    void DeleteTree(const AnsiString& folder);

    bool IsExcludedFolder(const AnsiString& D) const;
    bool IsKeepFile(const AnsiString& E) const;

    // The failure texts as the final report takes them.
    TRunFailures Failures() const {
        return {FailedUpdates, FailedCreates, FailedShortcuts, GroupError, RegistryError};
    }
    // The text of the final report as the finishing steps compose it.
    AnsiString FinalReport() const;

    static constexpr int FormClientWidth = 632, FormClientHeight = 65;
    // Progress units of one volume and of one shortcut record.
    static constexpr int VolumeProgress = 100, ShortcutProgress = 5;
    // How often an unattended run tries a held file again.
    static constexpr unsigned HeldRetryMilliseconds = 500;

private:
    void ExpandMacros();
    // Empty, or the message naming a volume that zipvol's set mark shows to be of another
    // pack (VolumeSet.h): the run refuses it before it extracts anything.
    AnsiString ForeignVolumeMessage() const;
    bool PrepareTargetFolder();
    void StartInstallLog();
    void ReportFailure(AnsiString& list, const AnsiString& path);
    // Creates a folder with its missing parents, and records the ones it created.
    bool CreateFolders(const AnsiString& folder);
    // Moves the file at T into the backup folder, asking to retry while it is held.
    bool MoveAsideWithRetry(const AnsiString& T);
    // The same with nobody to ask: tries again for the time the switches give, then gives the
    // file up (/SKIPHELD) or raises EHeldFile.
    bool MoveAsideUnattended(const AnsiString& T);
    // Where entry E goes; false when it goes nowhere (an unsafe name, an excluded folder).
    bool TargetFor(const AnsiString& E, AnsiString& T) const;
    // A folder between `root` and the file `target` (the root itself not counted) is a link:
    // the file would land in another folder than the one it names.
    bool ThroughLink(const AnsiString& root, const AnsiString& target);
    // Whether a file may be at `target` already: the listing of its folder, read once per
    // folder, has its name. A listing that has gone stale only makes the run do more (a name
    // it lacks is extracted and placed as new, and the placement looks at the name itself).
    bool MayBeThere(const AnsiString& target);
    // The path is the run's staging or backup folder, or inside one.
    bool InRunFolder(const AnsiString& path) const;
    // `useKnown`: what the journal's pass found missing and the folders the link test has
    // seen answer the looks at the names (false: every name is looked at).
    void PlaceFile(const AnsiString& E, bool useKnown);
    // True once for a target the journal's pass found nothing at (the first placement there
    // takes it; a later entry of the same name looks for itself).
    bool TakeKnownAbsent(const AnsiString& target);
    // Moves the staged file S to T, never replacing: through the reader's open handle when S
    // is the file it holds open (one lookup of the name less), else by its name.
    bool MoveStaged(const AnsiString& S, const AnsiString& T);
    // Closes the staged file the reader holds open, before anything else is done with it.
    void ReleaseStaged();
    // Tells the journal about every file of the volume being read, before its first one is
    // placed, and forces it to the disk once.
    void JournalVolume();
    void RegisterAssociations();
    void CreateGroupFolder();
    void CreateShortcuts();
    void WriteLog();
    AnsiString AbortMessageFor(const std::exception& error) const;
    // Names the files whose old version could not be put back, and where their copies are.
    void ReportHeldCopies(const std::vector<TRunJournal::THeldCopy>& held);

    bool FStarted = false;
    std::unique_ptr<TUnZipper> FUnZipper;
    AnsiString FStaging;
    std::unique_ptr<TRunJournal> FJournal;
    int FJournaledVolume = 0;
    TStringIndex FLinkFree;  // folders seen there, and no link
    TStringIndex FListedFolders, FListedNames;  // for MayBeThere, in upper case
    // In upper case: the targets the journal's pass found nothing at (1 until taken).
    TStringIndex FKnownAbsent;
    // The staged file the reader holds open while its entry's OnEndUnZip runs (empty: none);
    // MoveStaged moves it through that handle, ReleaseStaged closes it.
    AnsiString FStagedOpen;
};

extern TInstF3* InstF3;
