// The per-entry pipeline: one entry of the directory becomes a file, in named steps that run in
// this order: name safety, positioning at the data, output folder, password check with its
// retry, overwrite decision, decoding through the method's decoder, verdict. It works on the
// component's working entry and reads the archive through the component's services
// (UnZipperExtract.cpp); the decoders reach it through the context.
#include "unzip/decode/ExtractEntry.h"

#include "platform/os/FileSystem.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "unzip/BufferStream.h"
#include "unzip/UnZipper.h"
#include "unzip/ZipExceptions.h"
#include "unzip/ZipFormat.h"
#include "unzip/decode/Crc32.h"
#include "unzip/decode/Decoders.h"
#include "unzip/decode/SafeNames.h"

#include <optional>

namespace {

// Whatever happens while the output file is open, it is closed; an exception already on its
// way is not replaced by one from closing.
struct TOutFileGuard {
    TExtractContext& Ctx;
    std::unique_ptr<TLFNFileStream> File;
    ~TOutFileGuard() {
        if (!File) return;
        try {
            File->Close();
        } catch (...) {
        }
        Ctx.OutFile = nullptr;
    }
    void Close(std::optional<int32_t> dosDateTime = std::nullopt) {
        if (!File) return;
        std::unique_ptr<TLFNFileStream> file = std::move(File);
        Ctx.OutFile = nullptr;
        file->Close(dosDateTime);
    }
};

void DeleteBadFile(const AnsiString& path) {
    // A file left read-only by its own attributes could not be deleted otherwise.
    const int attr = FileGetAttr(path);
    if (attr >= 0 && (attr & faReadOnly)) FileSetAttr(path, attr & ~faReadOnly);
    DeleteFile(path);
}

using TDecoder = void (*)(TExtractContext&);

// The decoder of a compression method; null for a method that has none.
TDecoder DecoderOf(uint16_t method) {
    switch (method) {
        case zmStored: return CopyStored;
        case zmShrunk: return UnShrink;
        case zmReduced1: return [](TExtractContext& ctx) { UnReduce(ctx, 1); };
        case zmReduced1 + 1: return [](TExtractContext& ctx) { UnReduce(ctx, 2); };
        case zmReduced1 + 2: return [](TExtractContext& ctx) { UnReduce(ctx, 3); };
        case zmReduced4: return [](TExtractContext& ctx) { UnReduce(ctx, 4); };
        case zmImploded: return Explode;
        case zmDeflated: return Inflate;
        default: return nullptr;
    }
}

// One call of ExtractEntry: the entry's working copy, the paths worked out for it, and its
// steps. A step that ends the entry early returns false.
class TEntryExtraction {
public:
    TEntryExtraction(TExtractContext& ctx, int fileIndex)
        : Ctx(ctx), Zip(*ctx.Zip), Working(Zip.Working()), Work(Working.Entry), Index(fileIndex) {}

    void Run() {
        Ctx.RetryEntry = false;
        Work.Assign(Zip.Entry(Index));
        const bool isFolder = Work.Filename.empty();
        if ((!isFolder || Zip.RecreateDirs) && !NameIsSafe()) return Skip(srFileOpenError);
        if (!isFolder) {
            // An entry that cannot be decoded is refused before its password is checked:
            // no password is right for it, and nothing of it is written.
            if (!DecoderOf(Work.Method)) {
                MessageBoxDlg("Unknown Compression Method", "Zip Error", mtCustom, mbOK);
                return Skip(srUnknownMethod);
            }
            if (Work.SizesUnknown)
                return Damaged("where its data ends is unknown: its local header gives no sizes and no data "
                               "descriptor follows");
            if (!PositionAtData()) return;
        }
        MakeOutputFolder();
        if (isFolder) return AnnounceFolder();
        OutPath = OutDir + Work.Filename;
        if (Work.IsEncrypted() && !PasswordAccepted()) return Skip(srBadPassword);
        Ctx.CompressedLeft = Work.PackedSize;
        Ctx.UncompressedSize = Work.UnpackedSize;
        if (HostSkips()) return;
        if (!MayWrite()) return Skip(srNoOverwrite);
        if (!Decode()) return;
        Verdict();
    }

private:
    TExtractContext& Ctx;
    TUnZipper& Zip;
    TWorkingEntry& Working;
    TZipHeaderInfo& Work;
    const int Index;
    AnsiString OutDir;   // ends with a backslash
    AnsiString OutPath;
    bool FolderTakenAsKnown = false;  // OutDir is the folder of the entry before, not looked at
    TOutFileGuard Out{Ctx, nullptr};  // the output file while it is open

    // OnBeforeCreate: the host may end the entry before anything of it is written.
    bool HostSkips() {
        bool skip = false;
        if (Zip.OnBeforeCreate) Zip.OnBeforeCreate(&Zip, Index, OutPath, skip);
        return skip;
    }

    void Skip(TSkipReason reason) {
        if (Zip.OnSkippingFile) Zip.OnSkippingFile(&Zip, reason, Work.FullName(), Index);
        --Ctx.ExtractedCount;
    }
    void Damaged(const AnsiString& why) {
        Zip.SetDamageText(why);
        Skip(srDamagedEntry);
    }

    // Names that would leave the target folder or that Windows cannot create are never
    // written, nor is a name that the system's code page cannot hold (it would be another).
    bool NameIsSafe() const {
        return !Work.NameNotRepresentable && CheckEntryName(Work.Directory, Work.Filename) == unSafe;
    }

    // The archive at the entry's data (or its encryption header): its volume, its local
    // header, whose name must be the entry's (a damaged directory, or one made to mislead,
    // would otherwise put one entry's data under another's name), and whose extra field is
    // skipped. Within a set, a header may end on the next volume, as may the data (see
    // FillInput). False when the entry was refused.
    bool PositionAtData() {
        if (Zip.EndCentralRecord().DiskNumber != 0 && Work.DiskStart != Zip.CurrentDisk())
            Ctx.ArchiveStream = Zip.LoadDisk(Work.DiskStart + 1);
        Ctx.ArchiveStream->SetPosition(Work.LocalOffset);
        const uint8_t* h = Working.LocalHeader;
        if (Zip.ReadArchive(Ctx, Working.LocalHeader, LocalHeaderSize) < LocalHeaderSize)
            throw EFatalUnzipError("Premature end of file reached");
        std::string name(GetLe16(h + LocalField::NameLength), '\0');
        const auto nameLength = static_cast<int32_t>(name.size());
        if (Zip.ReadArchive(Ctx, reinterpret_cast<uint8_t*>(name.data()), nameLength) < nameLength)
            throw EFatalUnzipError("Premature end of file reached");
        if (Crc32(name.data(), name.size()) != Work.StoredNameCrc) {
            AnsiString shown;
            DecodeStoredName(name, GetLe16(h + LocalField::Flags), {}, shown);
            Damaged("its local header names \"" + shown + "\"");
            return false;
        }
        Zip.SkipArchive(Ctx, GetLe16(h + LocalField::ExtraLength));
        return true;
    }

    // The entry's folder under DestDir (less RootDir), made when missing; DestDir itself
    // without RecreateDirs or for an entry without folder.
    void MakeOutputFolder() {
        const AnsiString& destDir = Zip.DestDir();
        if (!Zip.RecreateDirs || Work.Directory.empty()) {
            OutDir = destDir + "\\";
            return;
        }
        AnsiString d = Work.Directory;
        const AnsiString& root = Zip.RootDir();
        if (!root.empty() && d.size() >= root.size() && AnsiSameText(d.substr(0, root.size()), root))
            d.erase(0, root.size());
        const bool absolute = !d.empty() && (d[0] == '\\' || (d.size() > 1 && d[1] == ':'));
        if (!absolute)
            OutDir = destDir + "\\" + d;
        else if (destDir.empty())
            OutDir = d;
        else if (d[0] == '\\')
            OutDir = destDir + d;
        else  // a drive: "D:\data\" and the drive-relative "D:data\" both stay under DestDir
            OutDir = destDir + (d.size() > 2 && d[2] == '\\' ? "" : "\\") + d.substr(2);
        // Entries come folder by folder: the folder of the entry before is not asked about
        // again (should it have gone since, the create below finds out and makes it).
        FolderTakenAsKnown = OutDir == Ctx.KnownDir;
        if (FolderTakenAsKnown) return;
        if (!DirectoryExists(OutDir)) ForceDirectories(OutDir);
        Ctx.KnownDir = OutDir;
    }

    // The output file made anew. Where its folder was taken as there, a create that fails
    // looks whether it still is, and makes it again where it has gone.
    std::unique_ptr<TLFNFileStream> CreateOutput() {
        const uint16_t mode = Zip.KeepOutputOpen ? fmCreateMovable : fmCreate;
        if (FolderTakenAsKnown) {
            try {
                return std::make_unique<TLFNFileStream>(OutPath, mode);
            } catch (const EFCreateError&) {
                if (DirectoryExists(OutDir)) throw;
            }
            ForceDirectories(OutDir);
        }
        return std::make_unique<TLFNFileStream>(OutPath, mode);
    }

    // A folder entry is made by MakeOutputFolder; the host only hears of it.
    void AnnounceFolder() {
        if (Zip.RecreateDirs && Zip.OnStartUnZip) {
            bool ignored = false;
            Zip.OnStartUnZip(&Zip, Index, OutDir, ignored);
        }
    }

    // The 12-byte encryption header checked against the password; OnBadPassword may supply
    // other passwords, each tried on the same header, until one passes or the host gives none
    // (false: the entry is skipped). The keys stay set for the data.
    bool PasswordAccepted() {
        const int headerDisk = Zip.CurrentDisk();
        const int64_t headerPos = Ctx.ArchiveStream->GetPosition();
        for (;;) {
            const auto check = Work.HasDataDescriptor() ? static_cast<uint8_t>((Work.DosDateTime & 0xFFFF) >> 8)
                                                        : static_cast<uint8_t>(Work.Crc >> 24);
            uint8_t header[EncryptionHeaderSize];
            if (Zip.ReadArchive(Ctx, header, EncryptionHeaderSize) < static_cast<int32_t>(EncryptionHeaderSize))
                throw EFatalUnzipError("Premature end of file reached");
            Work.PackedSize -= EncryptionHeaderSize;
            Working.Keys.Init(Zip.Password);
            Working.Keys.Decrypt(header, EncryptionHeaderSize);
            if (header[EncryptionHeaderSize - 1] == check) return true;
            AnsiString newPassword = Zip.Password;
            if (Zip.OnBadPassword) Zip.OnBadPassword(&Zip, Index, newPassword);
            if (!Zip.OnBadPassword || newPassword == Zip.Password) return false;
            Zip.Password = newPassword;
            if (Zip.CurrentDisk() != headerDisk) Ctx.ArchiveStream = Zip.LoadDisk(headerDisk + 1);
            Ctx.ArchiveStream->SetPosition(headerPos);
            Work.PackedSize += EncryptionHeaderSize;
        }
    }

    // An existing file by OverwriteMode: replaced (Always), kept (Never), or as the host or
    // the user answers (Prompt; the host may change the output path). False: it is kept.
    bool MayWrite() {
        if (Zip.OverwriteMode == Always || !FileExists(OutPath)) return true;
        if (Zip.OverwriteMode == Never) return false;
        bool overwrite = false;
        if (Zip.OnPromptForOverwrite)
            Zip.OnPromptForOverwrite(&Zip, overwrite, Index, OutPath);
        else
            overwrite = MessageBoxDlg("Replace existing file " + Work.Filename + "?", "File Exists Alert", mtCustom,
                                      mbYes | mbNo) == mrYes;
        return overwrite;
    }

    // The output file, created anew and closed whatever happens (with KeepOutputOpen by the
    // verdict); OnStartUnZip; the method's decoder; then the file's date and attributes. False
    // when the host skipped the entry at OnStartUnZip (its empty file stays).
    bool Decode() {
        Out.File = CreateOutput();
        Ctx.OutFile = Out.File.get();
        Ctx.OutName = OutPath;
        Ctx.BitCount = 0;
        Ctx.BitBuf = 0;
        Ctx.InputEnded = false;
        Ctx.LastByte = 0;
        Ctx.EntryWritten = 0;
        Ctx.InCount = 0;
        Ctx.OutCount = 0;
        Ctx.OutPos = Ctx.OutBuf;
        Ctx.EntryFlags = Work.Flags;
        Working.Crc = CrcInitial;

        bool skipEntry = false;
        if (Zip.OnStartUnZip) Zip.OnStartUnZip(&Zip, Index, OutPath, skipEntry);
        if (skipEntry) {
            Out.Close();
            return false;
        }
        try {
            DecoderOf(Work.Method)(Ctx);
        } catch (const EBiggerThanUncompressed&) {
            // The output stops at the entry's size; the verdict tells the rest.
        }
        // A host that keeps the file open through OnEndUnZip finds all of it written.
        if (Zip.KeepOutputOpen)
            Out.File->Finish(static_cast<int32_t>(Work.DosDateTime));
        else
            Out.Close(static_cast<int32_t>(Work.DosDateTime));
        // A file made anew has the archive attribute alone: where the entry asks for just
        // that, there is nothing to set (and the file is not opened once more for it).
        if (Zip.RetainAttributes && Work.ExternalAttr != static_cast<uint32_t>(faArchive))
            FileSetAttr(OutPath, static_cast<int>(Work.ExternalAttr));
        return true;
    }

    // The entry passes when all of it is right: the CRC-32 of what was written is the
    // entry's and so is its length (an entry rebuilt with wrong sizes, or whose size field
    // is damaged, may well match its CRC with less). Then OnEndUnZip (with KeepOutputOpen the
    // file is still open, and closed after it); otherwise the bad file is closed and deleted
    // after OnBadCRC, or after OnBadPassword, which may supply a password to try the entry
    // again with (RetryEntry), or, for a matching CRC, as a damaged entry.
    void Verdict() {
        Working.Crc = ~Working.Crc;
        if (Working.Crc == Work.Crc && Ctx.EntryWritten == Work.UnpackedSize) {
            if (Zip.OnEndUnZip) {
                // Open only with KeepOutputOpen; MoveOutputFile may take it during the event.
                Working.EndingFile = Out.File.get();
                struct TEnding {
                    TLFNFileStream*& File;
                    ~TEnding() { File = nullptr; }
                } ending{Working.EndingFile};
                Zip.OnEndUnZip(&Zip, Index, OutPath);
            }
            Out.Close();
            return;
        }
        // A file that fails is deleted, closed first.
        Out.Close();
        if (Working.Crc == Work.Crc) {
            DeleteBadFile(OutPath);
            Damaged("it decodes to " + IntToStr(static_cast<int64_t>(Ctx.EntryWritten)) + " of the " +
                    IntToStr(static_cast<int64_t>(static_cast<uint32_t>(Work.UnpackedSize))) + " bytes declared");
            return;
        }
        if (Work.IsEncrypted()) {
            if (Zip.OnBadPassword) {
                AnsiString newPassword = Zip.Password;
                Zip.OnBadPassword(&Zip, Index, newPassword);
                if (newPassword != Zip.Password) {
                    Zip.Password = newPassword;
                    Ctx.RetryEntry = true;
                }
            }
            if (!Ctx.RetryEntry && Zip.OnSkippingFile) Zip.OnSkippingFile(&Zip, srBadPassword, Work.FullName(), Index);
        } else if (Zip.OnBadCRC) {
            Zip.OnBadCRC(&Zip, static_cast<int>(Working.Crc), static_cast<int>(Work.Crc), Index);
        }
        DeleteBadFile(OutPath);
        if (!Ctx.RetryEntry) --Ctx.ExtractedCount;
    }
};

}  // namespace

void ExtractEntry(TExtractContext& ctx, int FileIndex) { TEntryExtraction(ctx, FileIndex).Run(); }
