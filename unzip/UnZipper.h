// TUnZipper, the unzip component: a host names an archive in ZipName, sets where and how to
// extract, and calls UnZip; progress and every finished entry arrive through events. The
// component also opens archives and reads their directory (single files, numbered sets,
// removable-media sets, damaged archives rebuilt from their local headers).
// Relies on the buffered streams (BufferStream.h), the entry lists (SortedZip.h), the
// extraction pipeline (decode/ExtractEntry.h) and the dialogs of platform/ui. Its units:
// UnZipper.cpp (properties, reads), UnZipperOpen.cpp, UnZipperExtract.cpp.
#pragma once

#include "platform/rtl/Callback.h"
#include "platform/rtl/Classes.h"
#include "unzip/SortedZip.h"
#include "unzip/ZipRecords.h"
#include "unzip/decode/ExtractContext.h"
#include "unzip/decode/ZipCrypt.h"

#include <cstdint>
#include <functional>
#include <memory>

class TDecryptAhead;
class TLFNFileStream;

enum TUZOverwriteMode { Prompt, Always, Never };
enum TIncompleteZipMode { izAssumeMulti, izAssumeBad };
// srFileOpenError: an entry whose name cannot be created safely (see ExtractEntry).
// srUnknownMethod: an entry whose compression method has no decoder, refused before its
//   password is checked; nothing of it is written.
// srDamagedEntry: what the archive says of the entry does not hold: its local header names
//   another entry, where its data ends is unknown, or its data decodes to another size than
//   its directory record declares. TUnZipper::DamageText says which; its file is removed.
enum TSkipReason { srBadPassword, srNoOverwrite, srFileOpenError, srUnknownMethod, srDamagedEntry };
enum TVolumeMode : uint8_t { vmSingle = 0, vmRemovable = 1, vmNumbered = 2 };

class TUnZipper;

// What the component keeps of the entry being extracted, for the pipeline that extracts it:
// the working copy of its directory record (whose compressed size counts down as its data is
// read; the record in the directory never changes), its local header as read, the running
// CRC-32 of the output and the decryption keys.
struct TWorkingEntry {
    TZipHeaderInfo Entry;
    uint8_t LocalHeader[LocalHeaderSize] = {};
    uint32_t Crc = CrcInitial;
    TZipKeys Keys;
    TLFNFileStream* EndingFile = nullptr;  // the output file, open through OnEndUnZip (KeepOutputOpen)
};

// Event types; each handler is fired only when assigned (OnGetNextDisk always has one).
using TStartUnzipInfo = TCallback<void(TUnZipper* Sender, int NumFiles, int64_t TotalBytes, bool& StopNow)>;
using TFilePercentDone = TCallback<void(TUnZipper* Sender, int Percent)>;
using TTotalPercentDone = TCallback<void(TUnZipper* Sender, int Percent)>;
using TStartUnZipEvent = TCallback<void(TUnZipper* Sender, int FileIndex, const AnsiString& FName, bool& Skip)>;
using TEndUnZipEvent = TCallback<void(TUnZipper* Sender, int FileIndex, const AnsiString& FName)>;
using TBeforeCreateEvent = TCallback<void(TUnZipper* Sender, int FileIndex, const AnsiString& FName, bool& Skip)>;
using TPromptForOverwrite =
    TCallback<void(TUnZipper* Sender, bool& OverWriteIt, int FileIndex, AnsiString& FName)>;
using TSkippingFile =
    TCallback<void(TUnZipper* Sender, TSkipReason Reason, const AnsiString& FName, int FileIndex)>;
using TBadPassword = TCallback<void(TUnZipper* Sender, int FileIndex, AnsiString& NewPassword)>;
using TBadCRC = TCallback<void(TUnZipper* Sender, int CalcCRC, int StoredCRC, int FileIndex)>;
using TIncompleteZip = TCallback<void(TUnZipper* Sender, TIncompleteZipMode& IncompleteMode)>;
using TGetNextDisk = TCallback<void(TUnZipper* Sender, int NextDisk, AnsiString& FName)>;

class TUnZipper : public TExtractHost {
public:
    static constexpr int Version = 217;
    static constexpr uint32_t RebuildScanStart = 14000;      // a self-extractor's program ends before this
    static constexpr uint32_t RebuildMessageInterval = 10240;
    // During extraction the host's messages are processed at most this often (in ms) rather
    // than at every input buffer: a window stays answerable, and small files do not each pay
    // a round to the window system (under Wine, a call to its server).
    static constexpr uint32_t ExtractMessageIntervalMs = 20;

    TUnZipper();
    ~TUnZipper() override;
    TUnZipper(const TUnZipper&) = delete;
    TUnZipper& operator=(const TUnZipper&) = delete;

    // After the properties were set from a window's description.
    void Loaded();

    // ---- Properties ---------------------------------------------------------------------
    int ThisVersion() const { return Version; }
    void SetThisVersion(int) {}  // stays 217
    const AnsiString& ZipName() const { return FZipName; }
    // A name equal to the current one ignoring case keeps the directory; one ending in "?"
    // asks for the file (EUserCanceled when cancelled); any other drops the directory.
    virtual void SetZipName(const AnsiString& value);
    // Reads the archive from the part of ZipName's file that starts at `start` and holds
    // `size` bytes (an archive carried inside a setup program); size -1: the whole file.
    // A change drops the directory read before. Such an archive must be a single volume.
    void SetZipWindow(int64_t start, int64_t size);
    const AnsiString& DestDir() const { return FDestDir; }
    // "?" asks for the folder; a trailing backslash is removed.
    void SetDestDir(const AnsiString& value);
    const AnsiString& RootDir() const { return FRootDir; }
    void SetRootDir(const AnsiString& value);  // empty, or ending with a backslash
    TStringList& FilesList() { return FFilesList; }
    void SetFilesList(const TStringList& list) { FFilesList = list; }

    TZipSortMode SortMode = ByNone;  // takes effect at the next directory read
    bool RecreateDirs = false;
    TUZOverwriteMode OverwriteMode = Prompt;
    bool DoAll = false;
    TIncompleteZipMode IncompleteZipMode = izAssumeMulti;
    bool KeepZipOpen = false;
    bool DoProcessMessages = true;
    bool RetainAttributes = true;
    // Not among the original properties: set, OnEndUnZip is fired with the entry's output file
    // still open (all of it written, its date set), the host may move it then through
    // MoveOutputFile, and it is closed after the event otherwise. Under Windows a file moved
    // through its open handle is not looked up by its name once more. Unset, the file is
    // closed before OnEndUnZip as always.
    bool KeepOutputOpen = false;

    TStartUnzipInfo OnStartUnZipInfo;
    TFilePercentDone OnFilePercentDone;
    TTotalPercentDone OnTotalPercentDone;
    TStartUnZipEvent OnStartUnZip;
    TEndUnZipEvent OnEndUnZip;
    TPromptForOverwrite OnPromptForOverwrite;
    // Not among the original events: fired for a file entry after its password check, before
    // the existing-file check and before its output file is made, with the output path. A
    // handler that sets Skip ends the entry there: no file is made or touched, no event
    // follows, ExtractedCount is unchanged (as a Skip at OnStartUnZip leaves it). A host that
    // keeps a file it already has thus costs the system nothing for it; unassigned, nothing
    // changes.
    TBeforeCreateEvent OnBeforeCreate;
    TSkippingFile OnSkippingFile;
    TBadPassword OnBadPassword;
    TBadCRC OnBadCRC;
    TIncompleteZip OnInCompleteZip;
    TGetNextDisk OnGetNextDisk;  // the component's own DefaultGetNextDisk unless replaced

    AnsiString Password;

    // ---- Operations ---------------------------------------------------------------------
    // Extracts the selected entries (DoAll, or the patterns of FilesList) under DestDir;
    // returns how many were selected less those skipped or failed.
    int UnZip();
    // During OnEndUnZip with KeepOutputOpen: moves the entry's output file, open as it is, to
    // `target` (a full path on the same volume), never replacing, and closes it; true when it
    // moved. False when no output file is open, or when it could not move (the reason is then
    // the last error): it is closed under its own name. Raises EWriteError if the close fails.
    bool MoveOutputFile(const AnsiString& target);
    // During OnEndUnZip with KeepOutputOpen: closes the entry's output file now (for a host
    // that goes on to work with it by its name). Raises EWriteError if the close fails.
    void CloseOutputFile();
    // Entries of the directory read last (0 before any); never opens the archive.
    int Count() const;
    AnsiString Filename(int Index) const;
    AnsiString FullName(int Index) const;
    AnsiString FileComment(int Index);
    AnsiString ArchiveComment();
    void BuildSortedList(TZipSortMode mode);
    // The entry at Index of the sorted list, for hosts that list the directory.
    const TZipHeaderInfo& Entry(int Index) const;

    // ---- Opening (also for hosts that only list an archive) ----------------------------
    // Opens ZipName and reads its directory unless the one read before is still current
    // (the file's last-write time is unchanged).
    void OpenZip();
    void CloseZip();  // unless KeepZipOpen
    void ClearZip();  // forgets the archive, ZipName included
    void ReadZipDirectory();
    bool RebuildDirectory();
    // Closes the open volume and opens volume N (1-based), found through OnGetNextDisk.
    TLFNFileStream* LoadDisk(int N);
    void ContinueOnNextDisk(TZipHeaderInfo& record, TStream*& stream);
    void DefaultGetNextDisk(TUnZipper* Sender, int NextDisk, AnsiString& FName);

    virtual bool CheckVolumeLabels() const { return FCheckVolumeLabels; }
    virtual void SetCheckVolumeLabels(bool value) { FCheckVolumeLabels = value; }
    virtual TVolumeMode VolumeMode() const { return FVolumeMode; }
    virtual void SetVolumeMode(TVolumeMode value) { FVolumeMode = value; }

    // ---- State, for hosts and tests -----------------------------------------------------
    bool RebuiltDirectory() const { return FRebuiltDirectory; }
    int CurrentDisk() const { return FCurrentDisk; }
    bool IsOpen() const { return FZipStream != nullptr; }
    TDateTime ZipFileDate() const { return FZipFileDate; }
    const TEndCentral& EndCentralRecord() const { return FEndCentral; }
    TSortedZip* MasterList() const { return FMasterList.get(); }
    TSortedZip* SortedList() const { return FSortedList; }
    // The CRC-32 of the last entry's output, once its check is done.
    uint32_t LastCrc() const { return FWorking.Crc; }
    // Why the entry last skipped with srDamagedEntry is damaged, in words ("its local header
    // names ...", "it decodes to 0 of the 588895 bytes declared").
    const AnsiString& DamageText() const { return FDamageText; }
    // The entries the end record names, as found, also when the directory had to be rebuilt
    // from the local headers; -1 when there was no end record.
    int DeclaredEntries() const { return FDeclaredEntries; }

    // ---- The extraction pipeline's view (ExtractEntry, TExtractHost) --------------------
    TWorkingEntry& Working() { return FWorking; }
    void SetDamageText(const AnsiString& text) { FDamageText = text; }
    // Reads n bytes of the archive at ctx.ArchiveStream, going on at the start of the
    // following volumes where the set allows (ctx.ArchiveStream then changes); the count read.
    int32_t ReadArchive(TExtractContext& ctx, uint8_t* buffer, int32_t n);
    // Skips n bytes of the archive the same way.
    void SkipArchive(TExtractContext& ctx, int64_t n);
    void FillInput(TExtractContext& ctx) override;
    void OutputWritten(TExtractContext& ctx, const uint8_t* data, uint32_t count) override;

protected:
    // The label of the drive whose root is given (the platform's query; tests may answer).
    virtual AnsiString QueryVolumeLabel(const AnsiString& root);
    // The platform's drive type of a root ("A:\").
    virtual int QueryDriveType(const AnsiString& root);

private:
    // The component's own volume request, recognisable among the handlers a host may set.
    struct TDefaultNextDisk {
        TUnZipper* Self;
        void operator()(TUnZipper* sender, int nextDisk, AnsiString& fileName) const {
            Self->DefaultGetNextDisk(sender, nextDisk, fileName);
        }
    };

    void ReleaseDirectory();
    void ReadZipDirectoryNow();
    bool FindDataDescriptor(TStream& zip, int64_t dataStart, bool zip64, TZipHeaderInfo& entry);
    bool UnsignedDescriptorBefore(TStream& zip, int64_t dataStart, int64_t end, bool zip64, TZipHeaderInfo& entry);
    static bool TakeDescriptor(const uint8_t* d, int64_t packed, bool zip64, TZipHeaderInfo& entry);
    bool LabelMatches(int N);
    bool IsDefaultNextDisk() const;
    void CheckIndex(int Index) const;
    AnsiString ReadCommentAt(const TZipHeaderInfo& entry);
    AnsiString ReadArchiveCommentNow();
    void RunExtraction(TExtractContext& ctx);
    // The entry's data may go on in the following volume.
    bool DataGoesOn() const;
    // ReadArchive after `got` of the n bytes came from the current volume.
    int32_t ContinueArchive(TExtractContext& ctx, uint8_t* buffer, int32_t n, int32_t got);
    // The next input buffer of an encrypted entry read now and decrypted on the worker.
    void StartDecryptAhead(TExtractContext& ctx);
    // The piece read ahead for the entry, if any, forgotten (its bytes count again as the
    // entry's), once the worker is done with it.
    void DropDecryptAhead();

    AnsiString FZipName;
    int64_t FWindowStart = 0, FWindowSize = -1;
    AnsiString FDestDir;
    AnsiString FRootDir;
    TStringList FFilesList;
    bool FCheckVolumeLabels = true;
    TVolumeMode FVolumeMode = vmSingle;
    TWorkingEntry FWorking;
    std::unique_ptr<TSortedZip> FMasterList;
    std::unique_ptr<TSortedZip> FOwnSortedList;  // the SortedList when it is a list of its own
    TSortedZip* FSortedList = nullptr;
    TDateTime FZipFileDate = 0;
    bool FRebuiltDirectory = false;
    int FDeclaredEntries = -1;
    AnsiString FDamageText;
    int FCurrentDisk = 0;
    std::unique_ptr<TLFNFileStream> FZipStream;
    TEndCentral FEndCentral;
    int64_t FTotalBytes = 0;
    int64_t FBytesDone = 0;
    // While UnZip runs, the archive stays open and its directory in place, whatever a
    // handler reads (a comment read would otherwise close the stream the entries come from).
    bool FExtracting = false;
    // When the host's messages were last processed during extraction (TickCountMilliseconds).
    uint32_t FMessagesAt = 0;
    // During UnZip, from the first entry of more than one encrypted buffer on.
    std::unique_ptr<TDecryptAhead> FDecryptAhead;
    // The name of the set's last volume (the name its directory was read from): with the
    // numbered naming the last volume is not numbered.
    AnsiString FSetName;
};
