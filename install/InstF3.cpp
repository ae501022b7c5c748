// The run window: the start of the run, the volume loop, placement with retry, the finishing
// steps and the error routine with its rollback.
#include "install/InstF3.h"

#include "install/InstallLogFile.h"
#include "install/PlacementRules.h"
#include "install/Recovery.h"
#include "install/RunLog.h"
#include "install/ShellSteps.h"
#include "install/VolumeSet.h"
#include "platform/os/FileSystem.h"
#include "platform/os/Process.h"
#include "platform/os/Shell.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "setup/EmbeddedPackage.h"
#include "setup/PackageDescription.h"
#include "setup/SetupSwitches.h"

#include <chrono>

TInstF3* InstF3 = nullptr;

namespace {

int gExitStatus = ExitNotInstalled;

const char* const kUninstFolder = "\\UNINST";

AnsiString Quoted(const AnsiString& path) { return "\"" + path + "\", "; }

// A step the disk had no room for: the run cannot end well, and it is undone.
[[noreturn]] void ThrowWriteError(const char* what, const AnsiString& path, const AnsiString& reason) {
    throw EWriteError(AnsiString(what) + " \"" + path + "\". " + reason);
}

// DOS date-times grow with the time they stand for once read as unsigned numbers (the year
// is in the top bits), at the two-second resolution of the format.
bool StrictlyLater(int32_t a, int32_t b) { return static_cast<uint32_t>(a) > static_cast<uint32_t>(b); }

}  // namespace

int InstallExitStatus() { return gExitStatus; }
void ResetInstallExitStatus() { gExitStatus = ExitNotInstalled; }

TInstF3::TInstF3() {
    SetBorderStyle(bsNone);
    SetBorderIcons(0);
    SetClientSize(FormClientWidth, FormClientHeight);
    Position = poDesigned;
    TFont font = Font();
    font.Charset = fcRussianCharset;
    SetFont(font);

    Panel1 = Create<TPanel>("Panel1");
    Panel1->SetParent(this);
    Panel1->SetAlign(alClient);
    Panel1->BevelWidth = 2;
    Label1 = Create<TLabel>("Label1");
    Label1->SetParent(Panel1);
    Label1->SetBounds(16, 13, 0, 0);
    Label1->SetCaption("Копирование файлов");
    ProgressBar1 = Create<TProgressBar>("ProgressBar1");
    ProgressBar1->SetParent(Panel1);
    ProgressBar1->SetBounds(2, 37, 628, 16);
    ProgressBar1->SetRange(0, 100);

    FUnZipper = std::make_unique<TUnZipper>();
    UnZipper1 = FUnZipper.get();
    UnZipper1->RecreateDirs = true;
    UnZipper1->OverwriteMode = Always;
    UnZipper1->DoAll = true;
    UnZipper1->KeepOutputOpen = true;  // each file is moved into place through its handle
    UnZipper1->OnTotalPercentDone = [this](TUnZipper* s, int percent) { UnZipper1TotalPercentDone(s, percent); };
    UnZipper1->OnBeforeCreate = [this](TUnZipper* s, int index, const AnsiString& name, bool& skip) {
        UnZipper1BeforeCreate(s, index, name, skip);
    };
    UnZipper1->OnEndUnZip = [this](TUnZipper* s, int index, const AnsiString& name) {
        UnZipper1EndUnZip(s, index, name);
    };
    UnZipper1->OnSkippingFile = [this](TUnZipper* s, TSkipReason reason, const AnsiString& name, int index) {
        UnZipper1SkippingFile(s, reason, name, index);
    };
    UnZipper1->OnBadCRC = [this](TUnZipper* s, int calc, int stored, int index) { UnZipper1BadCRC(s, calc, stored, index); };

    OnActivate = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
}

TInstF3::~TInstF3() = default;

void TInstF3::FormCloseQuery(TObject*, bool& CanClose) { CanClose = false; }

// ---- The start of the run ------------------------------------------------------------

void TInstF3::ExpandMacros() {
    TPackageDescription& p = PackageDescription;
    p.FinishProgram = ExpandInstallDir(p.FinishProgram);
    p.FinishWorkDir = ExpandInstallDir(p.FinishWorkDir);
    Settings.Params = Trim(ExpandStartDir(ExpandInstallDir(Settings.Params)));
    p.FinishParams = Settings.Params.empty() ? ExpandInstallDir(p.FinishParams) : Settings.Params;
    for (int i = 0; i < p.CreateDirs.Count; ++i) p.CreateDirs[i] = ExpandInstallDir(p.CreateDirs[i]);
    for (int i = 0; i < p.Shortcuts.Count; ++i) {
        TLink& link = p.Shortcuts[i];
        link.Target = ExpandInstallDir(link.Target);
        link.Arguments = ExpandInstallDir(link.Arguments);
        link.WorkDir = ExpandInstallDir(link.WorkDir);
        link.Folder = ExpandInstallDir(link.Folder);
    }
    for (int i = 0; i < p.Associations.Count; ++i)
        p.Associations[i].ProgramDir = ExpandInstallDir(p.Associations[i].ProgramDir);
}

bool TInstF3::CreateFolders(const AnsiString& folder) {
    if (DirectoryExists(folder)) return true;
    // The journal knows of every folder before it is made, so that undoing removes it.
    FJournal->NoteFolder(folder);
    FJournal->Force();
    if (ForceDirectories(folder)) return true;
    if (LastErrorKind() == ekDiskFull) ThrowWriteError("Cannot create folder", folder, LastErrorMessage());
    return false;
}

bool TInstF3::PrepareTargetFolder() {
    const TPackageDescription& p = PackageDescription;
    if (!FJournal->Begin()) {
        AbortInstallation("Невозможно создать каталог \"" + FJournal->BackupFolder() +
                          "\".\r\nПродолжение установки невозможно.");
        return false;
    }
    for (int i = 0; i < p.CreateDirs.Count; ++i) FJournal->NoteFolder(p.CreateDirs[i]);
    FJournal->Force();
    for (int i = 0; i < p.CreateDirs.Count; ++i) CreateFolders(p.CreateDirs[i]);
    // The run cannot go on without these two; the error routine names the folder. UNINST
    // stays after a failed run, as the uninstaller's folder; the staging folder is the run's
    // own (its name was free) and goes anyway.
    for (const AnsiString& folder : {p.InstallDir + kUninstFolder, FStaging}) {
        if (folder != FStaging && DirectoryExists(folder)) continue;
        if (!CreateDir(folder)) {
            AbortInstallation("Невозможно создать каталог \"" + folder + "\".\r\nПродолжение установки невозможно.");
            return false;
        }
    }
    if (!p.SelfCopyName.empty() && IsSafeEntryPath(p.SelfCopyName)) {
        const AnsiString copy = FStaging + "\\" + p.SelfCopyName;
        if (!CopyFile(StartupServices().ModuleFileName(), copy, false) && LastErrorKind() == ekDiskFull)
            ThrowWriteError("Cannot create file", copy, LastErrorMessage());
        ClearReadOnly(copy);
    }
    return true;
}

void TInstF3::StartInstallLog() {
    const TPackageDescription& p = PackageDescription;
    InstallLog = std::make_unique<TStringList>();
    InstallLog->Add(p.UninstallTitle + "|" + p.UninstallQuestion + "|" + p.UninstallDoneMessage + "|" +
                    p.UninstallPartialMessage + "|");
    for (int i = 0; i < p.UninstallExtraLines.Count; ++i) InstallLog->Add(ExpandInstallDir(p.UninstallExtraLines[i]));
}

void TInstF3::FormShow(TObject*) {
    // A message box closing activates the window again; the run starts once.
    if (FStarted) return;
    FStarted = true;
    TPackageDescription& p = PackageDescription;
    Application->ProcessMessages();
    ExpandMacros();
    // The run's own folders: names that nothing has in the target folder now, so that a
    // folder of the user's that happens to be called TEMP is left as it was.
    FStaging = FreePathName(p.InstallDir + "\\" + TRunJournal::StagingName);
    const AnsiString backup = FreePathName(p.InstallDir + "\\" + TRunJournal::BackupName);
    UnZipper1->Password = CurrentArchivePassword();
    UnZipper1->SetDestDir(FStaging);
    ProgressBar1->SetRange(0, p.VolumeCount * VolumeProgress + p.Shortcuts.Count * ShortcutProgress);
    ProgressBar1->SetPosition(0);
    FailedUpdates.clear();
    FailedCreates.clear();
    FailedShortcuts.clear();
    GroupError.clear();
    RegistryError.clear();
    FJournal = std::make_unique<TRunJournal>(
        p.InstallDir, FStaging, backup,
        TRunJournal::RecordPathFor(RunRecordFolder(), backup + "\\" + TRunJournal::JournalName));
    StartInstallLog();
    Finished = false;
    LogLine({"Начало установки в \"", p.InstallDir, "\"; промежуточный каталог \"", FStaging,
             "\", каталог прежних файлов \"", backup, "\""});
    if (const AnsiString foreign = ForeignVolumeMessage(); !foreign.empty()) {
        AbortInstallation(foreign);
        return;
    }
    try {
        if (!PrepareTargetFolder()) return;
    } catch (const std::exception& error) {
        AbortInstallation(AbortMessageFor(error));
        return;
    }


    AnsiString abortMessage;
    for (int n = 1; n <= p.VolumeCount; ++n) {
        try {
            const TVolumeSource volume = VolumeSource(n);
            UnZipper1->SetZipName(volume.File);
            UnZipper1->SetZipWindow(volume.Start, volume.Size);
            p.CurrentVolume = n;
            LogLine({"Чтение тома ", VolumeDisplayName(n)});
            UnZipper1->UnZip();
        } catch (const std::exception& error) {
            abortMessage = AbortMessageFor(error);
            break;
        } catch (...) {
            break;
        }
    }
    if (!Finished) AbortInstallation(abortMessage);
}

AnsiString TInstF3::ForeignVolumeMessage() const {
    const TPackageDescription& p = PackageDescription;
    std::vector<TVolumeMark> marks;
    for (int n = 1; n <= p.VolumeCount; ++n) {
        const TVolumeSource volume = VolumeSource(n);
        marks.push_back(ReadVolumeMark(volume.File, volume.Start, volume.Size));
    }
    int copyOf = 0;
    const int n = ForeignVolume(marks, p.VolumeCount, copyOf);
    if (n == 0) return AnsiString();
    const AnsiString what = copyOf ? " является копией файла " + VolumeDisplayName(copyOf)
                                   : AnsiString(" взят из другого комплекта файлов данных");
    return "Файл " + VolumeDisplayName(n) + what + ".\r\nПродолжение установки невозможно.";
}

void TInstF3::UnZipper1TotalPercentDone(TUnZipper*, int Percent) {
    ProgressBar1->SetPosition((PackageDescription.CurrentVolume - 1) * VolumeProgress + Percent);
}

// A file already in place as the package has it (an installation repeated, a file an
// upgrade did not change) needs none of its data: nothing of it is decrypted, decoded or
// written, and the installed file is left as it is. It is taken for the package's when its
// size, time, read-only bit, execute permission and CRC-32 are the entry's; a file that
// differs in any of them goes the usual way (staged, compared byte for byte, placed), and so
// do system files (placed by their time) and the last entry of the last volume (its end
// starts the finishing steps). A keep-file that is there is kept without its data too. The
// reader asks before it makes the entry's file in the staging folder, so a kept file costs
// no file there either.
void TInstF3::UnZipper1BeforeCreate(TUnZipper*, int FileIndex, const AnsiString&, bool& Skip) {
    const TPackageDescription& p = PackageDescription;
    if (FileIndex == UnZipper1->Count() - 1 && p.CurrentVolume == p.VolumeCount) return;
    const AnsiString E = UnZipper1->FullName(FileIndex);
    AnsiString T;
    if (!IsSafeEntryPath(E) || IsExcludedFolder(FolderPart(E)) || IsSystemEntry(E) || !TargetFor(E, T) ||
        ThroughLink(p.InstallDir, T) || InRunFolder(T) || !MayBeThere(T))
        return;
    const TZipHeaderInfo& entry = UnZipper1->Entry(FileIndex);
    const bool readOnly = UnZipper1->RetainAttributes && (entry.ExternalAttr & faReadOnly);
    const bool keep = IsKeepFile(E);
    // (HoldsEntry's one look at the name finds a folder or a link there itself.)
    if (keep ? DirectoryExists(T) || !PathExists(T)
             : !HoldsEntry(T, entry.UnpackedSize, entry.DosDateTime, readOnly,
                           IsUnixProgram(entry.VersionMadeBy, entry.ExternalAttr), entry.Crc))
        return;
    Skip = true;
    LogLine({keep ? "Оставлен прежний (не заменяется): " : "Оставлен (уже такой, как в пакете): ", T});
    InstallLog->Add(T);
}

void TInstF3::UnZipper1EndUnZip(TUnZipper*, int FileIndex, const AnsiString& FName) {
    const TPackageDescription& p = PackageDescription;
    Label1->SetCaption(p.RunCaption + ": копирование файлов...");
    if (FJournaledVolume != p.CurrentVolume) {
        JournalVolume();
        FJournaledVolume = p.CurrentVolume;
    }
    // A Linux program keeps its execute permission through the move that places it.
    const TZipHeaderInfo& entry = UnZipper1->Entry(FileIndex);
    if (IsUnixProgram(entry.VersionMadeBy, entry.ExternalAttr)) FileMakeExecutable(FName);
    FStagedOpen = FName;
    struct TStagedScope {
        TInstF3& Self;
        ~TStagedScope() { Self.FStagedOpen.clear(); }
    } staged{*this};
    PlaceFile(UnZipper1->FullName(FileIndex));
    ReleaseStaged();
    // The event of the last entry of the last volume is the only sign that all was read.
    if (FileIndex == UnZipper1->Count() - 1 && p.CurrentVolume == p.VolumeCount) FinishInstallation();
}

void TInstF3::UnZipper1SkippingFile(TUnZipper*, TSkipReason, const AnsiString& FName, int) {
    throw EDamagedEntry("Damaged entry " + FName);
}

void TInstF3::UnZipper1BadCRC(TUnZipper* Sender, int, int, int FileIndex) {
    throw EDamagedEntry("Damaged entry " + Sender->FullName(FileIndex));
}

// ---- Placement -----------------------------------------------------------------------

bool TInstF3::IsExcludedFolder(const AnsiString& D) const { return ::IsExcludedFolder(D, ExcludedNames.get()); }

bool TInstF3::IsKeepFile(const AnsiString& E) const { return ::IsKeepFile(E, PackageDescription.KeepFiles); }

void TInstF3::ReportFailure(AnsiString& list, const AnsiString& path) { list += Quoted(path); }

bool TInstF3::TargetFor(const AnsiString& E, AnsiString& T) const {
    const TPackageDescription& p = PackageDescription;
    if (!IsSafeEntryPath(E) || IsExcludedFolder(FolderPart(E))) return false;
    if (!IsSystemEntry(E)) {
        T = p.InstallDir + "\\" + E;
        return true;
    }
    const AnsiString rest = E.substr(SystemEntryPrefix.size(), MaxSystemEntryRest);
    if (!IsSafeEntryPath(rest)) return false;
    T = p.SystemDir + "\\" + rest;
    return true;
}

bool TInstF3::ThroughLink(const AnsiString& root, const AnsiString& target) {
    std::vector<AnsiString> folders;
    for (AnsiString f = FolderPart(target); f.size() > root.size(); f = FolderPart(f)) folders.push_back(f);
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        if (FLinkFree.Contains(*it)) continue;
        if (IsLink(*it)) return true;
        // A folder that is not there is made by the run, and is no link; nor the ones below.
        if (!PathExists(*it)) return false;
        FLinkFree.Add(*it, 0);
    }
    return false;
}

bool TInstF3::MayBeThere(const AnsiString& target) {
    const AnsiString folder = FolderPart(target);
    const AnsiString key = AnsiUpperCase(folder);
    if (FListedFolders.Add(key, 0))
        for (const TSearchRec& e : FindFiles(folder + "\\*")) FListedNames.Add(key + "\\" + AnsiUpperCase(e.Name), 0);
    return FListedNames.Contains(AnsiUpperCase(target));
}

bool TInstF3::InRunFolder(const AnsiString& path) const {
    for (const AnsiString& folder : {FStaging, FJournal->BackupFolder()})
        if (AnsiSameText(path, folder) || AnsiUpperCase(path).starts_with(AnsiUpperCase(folder + "\\"))) return true;
    return false;
}

void TInstF3::JournalVolume() {
    const TPackageDescription& p = PackageDescription;
    std::vector<AnsiString> entries;
    for (int i = 0; i < UnZipper1->Count(); ++i) entries.push_back(UnZipper1->FullName(i));
    // The setup program's copy comes last, from the staging folder, like an entry.
    if (p.CurrentVolume == p.VolumeCount && !p.SelfCopyName.empty()) entries.push_back(p.SelfCopyName);
    // Folders found missing in this pass stay missing through it (it makes none): the files
    // in them are not there either, and neither is asked about again.
    TStringIndex missing;
    for (const AnsiString& E : entries) {
        AnsiString T;
        if (E.empty() || E.back() == '\\' || !TargetFor(E, T)) continue;
        const AnsiString F = FolderPart(T);
        const bool folderMissing = missing.Contains(F) || (FJournal->NoteFolder(F) && missing.Add(F, 0));
        if (FJournal->NoteFile(T, folderMissing)) FKnownAbsent.Set(AnsiUpperCase(T), 1);
    }
    FJournal->Force();
}

bool TInstF3::MoveAsideWithRetry(const AnsiString& T) {
    const TPackageDescription& p = PackageDescription;
    bool ok = FJournal->MoveAside(T);
    if (!ok && SetupSwitches.Unattended() && FJournal->LastFailure() != ekDiskFull) return MoveAsideUnattended(T);
    while (!ok) {
        // A full disk (a move to another volume copies) is no file in use: asking again
        // would not help, and the run cannot end well.
        if (FJournal->LastFailure() == ekDiskFull) ThrowWriteError("Cannot move file", T, FJournal->LastFailureText());
        const int answer = MessageDlg(
            "Ошибка при обновлении файла \"" + T + "\". Возможно, прежняя версия файла используется " +
                "в одном из работающих приложений. Закройте все приложения, " + "кроме программы установки " +
                p.ProductName + ", и повторите попытку обновления, " +
                "нажав кнопку \"Повтор\".\r\nПри повторном возникновении ошибки нажмите кнопку \"Далее\".",
            mtWarning, mbRetry | mbIgnore);
        if (answer == mrIgnore) break;
        ok = FJournal->MoveAside(T);
    }
    return ok;
}

bool TInstF3::MoveAsideUnattended(const AnsiString& T) {
    const int seconds = SetupSwitches.HeldWaitSeconds;
    LogLine({"Файл \"", T, "\" занят другой программой (", FJournal->LastFailureText(), "); повтор в течение ",
             IntToStr(seconds), " с"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool ok = false;
    while (!ok && std::chrono::steady_clock::now() < deadline) {
        Application->ProcessMessages();
        SleepMilliseconds(HeldRetryMilliseconds);
        ok = FJournal->MoveAside(T);
        if (!ok && FJournal->LastFailure() == ekDiskFull)
            throw EWriteError("Cannot move file \"" + T + "\". " + FJournal->LastFailureText());
    }
    if (ok) {
        LogLine({"Файл \"", T, "\" освободился"});
        return true;
    }
    if (SetupSwitches.SkipHeld) {
        LogLine({"Файл \"", T, "\" оставлен прежним (ключ /SKIPHELD)"});
        return false;
    }
    throw EHeldFile("Файл \"" + T + "\" занят другой программой и не освободился за " + IntToStr(seconds) +
                    " с.\r\nПродолжение установки невозможно.");
}

bool TInstF3::MoveStaged(const AnsiString& S, const AnsiString& T) {
    if (!FStagedOpen.empty() && AnsiSameText(FStagedOpen, S)) {
        FStagedOpen.clear();
        // Should it not move so (another volume), the move by name below says why.
        if (UnZipper1->MoveOutputFile(T)) return true;
    }
    ReleaseStaged();
    return MoveFile(S, T);
}

void TInstF3::ReleaseStaged() {
    if (FStagedOpen.empty()) return;
    FStagedOpen.clear();
    UnZipper1->CloseOutputFile();
}

bool TInstF3::TakeKnownAbsent(const AnsiString& target) {
    const AnsiString key = AnsiUpperCase(target);
    if (FKnownAbsent.Find(key) != 1) return false;
    FKnownAbsent.Set(key, 0);
    return true;
}

void TInstF3::PlaceFile(const AnsiString& E, bool useKnown) {
    TPackageDescription& p = PackageDescription;
    // Nothing outside the target folder (or the system folder) is written or deleted, and
    // no staged file outside the staging folder is touched, whatever the name.
    if (!IsSafeEntryPath(E)) {
        ReportFailure(FailedUpdates, p.InstallDir + "\\" + E);
        LogLine({"Не установлен (недопустимое имя): ", E});
        return;
    }
    if (IsExcludedFolder(FolderPart(E))) {
        LogLine({"Пропущен (каталог не устанавливается): ", E});
        return;
    }
    const AnsiString S = FStaging + "\\" + E;
    const bool system = IsSystemEntry(E);
    AnsiString T;
    if (!TargetFor(E, T)) {
        ReportFailure(FailedUpdates, p.SystemDir + "\\" + E.substr(SystemEntryPrefix.size(), MaxSystemEntryRest));
        LogLine({"Не установлен (недопустимое имя): ", E});
        return;
    }
    if (system) ReleaseStaged();
    if (system && FileExists(T) && !StrictlyLater(FileAge(S), FileAge(T))) {
        LogLine({"Оставлен прежний (системный файл не старее): ", T});
        return;
    }
    const bool keep = IsKeepFile(E);
    // Never into another folder through a link on the way, never into the run's own folders,
    // never over a folder.
    const bool blocked = ThroughLink(system ? p.SystemDir : p.InstallDir, T) || InRunFolder(T);
    // Where the journal's pass found nothing (a fresh installation, a new file), the name is
    // not looked at again: should something have come there since, the move, which never
    // replaces, fails, and the placement starts over looking at every name. Elsewhere one
    // look at the name first answers the looks below, each of which would ask the system.
    const bool absent = useKnown && !blocked && !system && TakeKnownAbsent(T);
    const bool there = !blocked && !absent && PathKind(T) != pkNothing;
    // Below, only a file that goes where nothing was is moved through the reader's handle;
    // every other way looks at the staged file by its name.
    if (!absent) ReleaseStaged();
    if (blocked || (there && DirectoryExists(T))) {
        ReportFailure(keep ? FailedCreates : FailedUpdates, T);
        LogLine({"Не установлен (на пути ссылка, каталог программы установки или каталог с тем же именем): ", T});
        DeleteFile(S);
        return;
    }

    // A folder the link test has seen there (it looked at each on the way) is not asked
    // about again.
    const AnsiString F = FolderPart(T);
    if (!(useKnown && FLinkFree.Contains(F)) && !DirectoryExists(F) && CreateFolders(F)) {
        const AnsiString upper = UpperCase(F);
        bool known = false;
        for (int i = 0; i < p.CreateDirs.Count && !known; ++i) known = UpperCase(p.CreateDirs[i]) == upper;
        if (!known && p.CreateDirs.Count < p.CreateDirs.Capacity) p.CreateDirs.Add(upper);
    }

    if (keep && there && PathExists(T)) {
        DeleteFile(S);
        LogLine({"Оставлен прежний (не заменяется): ", T});
    } else if (there && SameFileAs(S, T)) {
        // The file is there already, as the package has it (a repeated installation, a file
        // the upgrade did not change): nothing is replaced, and there is nothing to undo.
        DeleteFile(S);
        LogLine({"Оставлен (уже такой, как в пакете): ", T});
    } else {
        // The old file moves into the backup folder and the new one into its place: two
        // renames, each recorded in the journal before it is made.
        FJournal->Prepare(T, !there);
        const bool existed = there && PathExists(T);
        const bool ok = !existed || MoveAsideWithRetry(T);
        if (!ok || !MoveStaged(S, T)) {
            const TFileErrorKind kind = ok ? LastErrorKind() : ekOther;
            const AnsiString reason = ok ? LastErrorMessage() : AnsiString();
            // What was known may have gone stale (something came to that name, the folder
            // went): then once more, looking at every name.
            if (useKnown && !existed && kind != ekDiskFull && (PathKind(T) != pkNothing || !DirectoryExists(F)))
                return PlaceFile(E, false);
            // The old file comes back rather than leaving nothing there.
            if (ok && existed) FJournal->PutBack(T);
            if (kind == ekDiskFull) ThrowWriteError("Cannot move file", S + "\" to \"" + T, reason);
            ReportFailure(keep ? FailedCreates : FailedUpdates, T);
            LogLine({"Не установлен: ", T, (reason.empty() ? AnsiString() : " (" + reason + ")")});
            DeleteFile(S);
            return;
        }
        FJournal->Filled(T);
        LogLine({(existed ? "Заменён: " : "Установлен: "), T});
    }
    if (!system) InstallLog->Add(T);
}

void TInstF3::DeleteTree(const AnsiString& folder) {
    // Only the run's own folders are deleted this way; a link inside is removed as a link.
    RemoveTree(folder);
}

// ---- The finishing steps -------------------------------------------------------------

void TInstF3::RegisterAssociations() {
    const TPackageDescription& p = PackageDescription;
    // Every key as it is now, on the disk, before the first is changed.
    for (int i = 0; i < p.Associations.Count; ++i)
        for (const AnsiString& key : AssociationKeys(p.Associations[i].Extension))
            FJournal->NoteKey(TRegistryRoot::ClassesRoot, key);
    FJournal->Force();
    for (int i = 0; i < p.Associations.Count; ++i) {
        const TFileExt& a = p.Associations[i];
        AnsiString unreadable;
        if (!RegisterAssociation(a.Extension, a.ProgramDir, a.ProgramFile, a.Description, a.IconIndex, &unreadable) &&
            unreadable.empty() && LastErrorKind() == ekDiskFull)
            ThrowWriteError("Cannot register the file association", a.Extension, LastErrorMessage());
        if (!unreadable.empty() && RegistryError.empty()) RegistryError = RegistryErrorText(unreadable);
    }
}

void TInstF3::CreateGroupFolder() {
    const TPackageDescription& p = PackageDescription;
    // Without a Programs folder the group would be a folder at the root of the drive or of
    // the file system: it is a group that could not be made.
    if (p.ProgramsDir.empty()) {
        GroupError = GroupErrorText(p.GroupSubdir);
        return;
    }
    const AnsiString group = p.ProgramsDir + p.GroupSubdir;
    if (DirectoryExists(group)) return;
    FJournal->NoteFolder(group);
    FJournal->Force();
    if (!CreateDir(group)) {
        if (LastErrorKind() == ekDiskFull) ThrowWriteError("Cannot create folder", group, LastErrorMessage());
        GroupError = GroupErrorText(p.GroupSubdir);
    }
}

void TInstF3::CreateShortcuts() {
    const TPackageDescription& p = PackageDescription;
    const AnsiString desktop = AnsiUpperCase(p.DesktopDir);
    const AnsiString programs = AnsiUpperCase(p.ProgramsDir);
    // Without a Programs folder the group's records name the group alone, a folder at the
    // root: they are the group's, and fail with it.
    const auto groupWithoutPrograms = [&](const TLink& link) {
        return programs.empty() && AnsiUpperCase(link.Folder) == AnsiUpperCase(p.GroupSubdir);
    };
    const auto leftOut = [&](const TLink& link) {
        const AnsiString folder = AnsiUpperCase(link.Folder);
        return (folder == desktop && !Settings.Desktop) ||
               ((groupWithoutPrograms(link) || (!programs.empty() && folder.find(programs) != AnsiString::npos)) &&
                !Settings.StartMenu);
    };
    const auto path = [](const TLink& link) { return link.Folder + "\\" + link.Caption + ".lnk"; };
    // Every shortcut file as it is now, on the disk, before the first is made, and the file
    // its saving writes first (which a killed run leaves).
    for (int i = 0; i < p.Shortcuts.Count; ++i)
        if (!leftOut(p.Shortcuts[i]) && !groupWithoutPrograms(p.Shortcuts[i]) && FileExists(p.Shortcuts[i].Target) &&
            DirectoryExists(p.Shortcuts[i].Folder)) {
            FJournal->NoteFile(path(p.Shortcuts[i]));
            const AnsiString scratch = TShellLink::ScratchFileFor(path(p.Shortcuts[i]));
            if (!scratch.empty()) FJournal->NoteFile(scratch);
        }
    FJournal->Force();
    for (int i = 0; i < p.Shortcuts.Count; ++i) {
        const TLink& link = p.Shortcuts[i];
        if (leftOut(link)) {
            LogLine({"Ярлык не создаётся (так заданы настройки): ", path(link)});
            continue;
        }
        if (!FileExists(link.Target)) LogLine({"Ярлык не создаётся (нет файла \"", link.Target, "\"): ", path(link)});
        if (FileExists(link.Target)) {
            const AnsiString L = path(link);
            const bool inTarget = AnsiUpperCase(L).starts_with(AnsiUpperCase(p.InstallDir + "\\"));
            bool made = false;
            if (!groupWithoutPrograms(link) && DirectoryExists(link.Folder) && !(inTarget && ThroughLink(p.InstallDir, L)) && !DirectoryExists(L)) {
                FJournal->Prepare(L);
                const bool existed = PathExists(L);
                if (!existed || FJournal->MoveAside(L)) {
                    made = CreateShortcut(link.Target, link.Arguments, link.WorkDir, L);
                    if (made) FJournal->Filled(L);
                    if (!made) {
                        const TFileErrorKind kind = LastErrorKind();
                        const AnsiString reason = LastErrorMessage();
                        // What a failed save left is the run's; the old file comes back.
                        if (PathExists(L)) DeleteFile(L);
                        if (existed) FJournal->PutBack(L);
                        if (kind == ekDiskFull) ThrowWriteError("Cannot create file", L, reason);
                    }
                } else if (FJournal->LastFailure() == ekDiskFull) {
                    ThrowWriteError("Cannot move file", L, FJournal->LastFailureText());
                }
            }
            if (made) {
                InstallLog->Add(L);
                LogLine({"Ярлык создан: ", L});
            } else {
                ReportFailure(FailedShortcuts, link.Folder + "\\" + link.Caption);
                LogLine({"Ярлык не создан: ", L});
            }
        }
        ProgressBar1->SetPosition(ProgressBar1->Position() + ShortcutProgress);
        Application->ProcessMessages();
    }
}

void TInstF3::WriteLog() {
    const TPackageDescription& p = PackageDescription;
    const AnsiString log = p.InstallDir + kUninstFolder + "\\" + p.LogFileName;
    const AnsiString pending = InstallLogPendingName(log);
    if (ThroughLink(p.InstallDir, log) || DirectoryExists(log))
        ThrowWriteError("Cannot create file", log, "The folder is a link to another folder.");
    FJournal->NoteFile(pending);
    FJournal->NoteFile(log);
    FJournal->Force();
    // A file of that name left by someone else is kept like any old file.
    if (PathExists(pending) && !FJournal->MoveAside(pending))
        ThrowWriteError("Cannot create file", pending, FJournal->LastFailureText());
    WriteInstallLogBeside(log, *InstallLog);
    FJournal->Prepare(log);
    if (PathExists(log) && !FJournal->MoveAside(log))
        ThrowWriteError("Cannot create file", log, FJournal->LastFailureText());
    if (!MoveFile(pending, log)) {
        const AnsiString reason = LastErrorMessage();
        FJournal->PutBack(log);
        ThrowWriteError("Cannot create file", log, reason);
    }
}

AnsiString TInstF3::FinalReport() const {
    const TPackageDescription& p = PackageDescription;
    TReportFacts facts;
    facts.ProductName = p.ProductName;
    facts.ProductNoun = p.ProductNoun;
    facts.ProductNounGenitive = p.ProductNounGenitive;
    facts.GroupSubdir = p.GroupSubdir;
    facts.ShortcutCount = p.Shortcuts.Count;
    facts.StartMenu = Settings.StartMenu;
    facts.FinishProgramStarts = !p.FinishProgram.empty() && FileExists(p.FinishProgram) && Settings.Run;
    facts.FinishProgramMessage = p.FinishProgramMessage;
    return FinalReportText(Failures(), facts);
}

void TInstF3::FinishInstallation() {
    const TPackageDescription& p = PackageDescription;
    if (!p.SelfCopyName.empty()) PlaceFile(p.SelfCopyName);
    DeleteTree(FStaging);
    LogLine("Все файлы пакета обработаны");
    Label1->SetCaption(p.RunCaption + ": создание ярлыков...");
    RegisterAssociations();
    if (p.Associations.Count > 0) LogLine({"Ассоциации файлов: ", IntToStr(p.Associations.Count)});
    if (Settings.StartMenu) CreateGroupFolder();
    if (!GroupError.empty()) LogLine(GroupError);
    CreateShortcuts();
    WriteLog();
    LogLine({"Журнал для программы удаления записан: ", p.InstallDir, kUninstFolder, "\\", p.LogFileName});
    InstallLog.reset();
    Finished = true;
    // From here on nothing is undone: the old files in the backup folder go.
    FJournal->Commit();
    LogLine("Установка закреплена; прежние файлы удалены");
    Label1->SetCaption(p.RunCaption);
    Hide();
    ReportHeldCopies(FJournal->HeldCopies());
    const bool problems = Failures().Any();
    gExitStatus = problems ? ExitInstalledWithProblems : ExitInstalled;
    LogLine({"Итог: ", FinalReport()});
    if (problems || Settings.FinalMessage) MessageDlg(FinalReport(), mtInformation, mbOK);
    if (!problems && !p.FinishProgram.empty() && FileExists(p.FinishProgram) && Settings.Run) {
        LogLine({"Запуск программы: ", p.FinishProgram, " ", p.FinishParams});
        StartProgram(p.FinishProgram, p.FinishParams, p.FinishWorkDir, 0);
    }
    Application->Terminate();
}

// ---- The error routine ---------------------------------------------------------------

AnsiString TInstF3::AbortMessageFor(const std::exception& error) const {
    if (dynamic_cast<const EHeldFile*>(&error)) return error.what();
    // A target that cannot be written (a full disk, a name that cannot be created) is not a
    // damaged volume, and the user must not be sent to look for another copy of one.
    if (dynamic_cast<const EWriteError*>(&error) || dynamic_cast<const EFCreateError*>(&error) ||
        dynamic_cast<const EInOutError*>(&error))
        return "Ошибка при записи файлов установки (" + AnsiString(error.what()) +
               ").\r\nПродолжение установки невозможно.";
    return AnsiString();
}

void TInstF3::ReportHeldCopies(const std::vector<TRunJournal::THeldCopy>& held) {
    if (!held.empty()) MessageDlg(HeldCopiesText(held), mtWarning, mbOK);
}

void TInstF3::AbortInstallation(const AnsiString& message) {
    TPackageDescription& p = PackageDescription;
    const int volume = p.CurrentVolume < 1 ? 1 : p.CurrentVolume;
    MessageDlg(message.empty() ? "Ошибка при чтении данных. Вероятно, испорчен файл " + VolumeDisplayName(volume) +
                                     ".\r\n" + "Продолжение установки невозможно."
                               : message,
               mtError, mbOK);
    // Every file the run made goes and every file it replaced comes back, newest first; then
    // the keys it changed, the staging folder and the folders it made (only those: a folder
    // of CreateDirs that was there before the run is not the run's to remove). Files it kept
    // and the files the log's extra lines name were never touched.
    TRunJournal::TUndoResult undone;
    if (FJournal) undone = FJournal->Undo();
    LogLine({"Изменения отменены: восстановлено прежних файлов: ", IntToStr(undone.Restored),
             ", удалено новых файлов: ", IntToStr(undone.Removed),
             (undone.Held.empty() ? AnsiString() : ", не удалось вернуть: " + IntToStr(static_cast<int64_t>(undone.Held.size())))});
    InstallLog.reset();
    RemoveDir(p.InstallDir);
    ReportHeldCopies(undone.Held);
    gExitStatus = ExitRolledBack;
    Application->Terminate();
}
