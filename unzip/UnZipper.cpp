// The unzip component: creation, the property setters, the indexed reads and comments and the
// sorted view of the directory. Opening is UnZipperOpen.cpp, extraction UnZipperExtract.cpp.
#include "unzip/UnZipper.h"

#include "platform/os/FileSystem.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "unzip/BufferStream.h"
#include "unzip/ZipExceptions.h"

TUnZipper::TUnZipper() { OnGetNextDisk = TDefaultNextDisk{this}; }

TUnZipper::~TUnZipper() { ClearZip(); }

void TUnZipper::Loaded() {
    if (!OnGetNextDisk) OnGetNextDisk = TDefaultNextDisk{this};
}

void TUnZipper::SetZipWindow(int64_t start, int64_t size) {
    if (start == FWindowStart && size == FWindowSize) return;
    FWindowStart = start;
    FWindowSize = size;
    ReleaseDirectory();
    FZipFileDate = 0;
    FEndCentral.Clear();
    FZipStream.reset();
    FRebuiltDirectory = false;
}

void TUnZipper::SetZipName(const AnsiString& value) {
    if (AnsiSameText(value, FZipName)) return;
    AnsiString name = value;
    if (!value.empty() && value.back() == '?') {
        const AnsiString folder = ExtractFilePath(value.substr(0, value.size() - 1));
        const AnsiString initial = !folder.empty() && DirectoryExists(folder) ? folder : AnsiString("C:\\");
        if (!DialogBackend().OpenFile("Open a Zip File",
                                      "Zip Files (*.ZIP)|*.zip|SFX Files (*.EXE)|*.exe|Jar Files (*.JAR)|*.jar|"
                                      "All Files (*.*)|*.*",
                                      initial, name))
            throw EUserCanceled("User canceled setting zip file name.");
    }
    FZipName = name;
    ReleaseDirectory();
    FZipFileDate = 0;
    FEndCentral.Clear();
    FZipStream.reset();
    FRebuiltDirectory = false;
}

void TUnZipper::SetDestDir(const AnsiString& value) {
    if (value == "?") {
        AnsiString folder = DirectoryExists(FDestDir + "\\") ? FDestDir : GetCurrentDir();
        if (!DialogBackend().SelectDirectory(folder, true)) throw EUserCanceled("User canceled Set Desination Directory");
        FDestDir = folder;
    } else {
        FDestDir = value;
    }
    if (!FDestDir.empty() && FDestDir.back() == '\\') FDestDir.pop_back();
}

void TUnZipper::SetRootDir(const AnsiString& value) {
    FRootDir = value;
    if (!FRootDir.empty() && FRootDir.back() != '\\') FRootDir += '\\';
}

int TUnZipper::Count() const { return FMasterList ? FMasterList->Count() : 0; }

void TUnZipper::CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count()) throw EListError(Format("Index %d is out of range", Index));
}

const TZipHeaderInfo& TUnZipper::Entry(int Index) const {
    CheckIndex(Index);
    return *FSortedList->Entry(Index);
}

AnsiString TUnZipper::Filename(int Index) const { return Entry(Index).Filename; }

AnsiString TUnZipper::FullName(int Index) const { return Entry(Index).FullName(); }

// The comment reads put the archive back where they found it: a handler may read a comment
// while UnZip is in the middle of an entry whose data comes from the same stream.
AnsiString TUnZipper::ReadCommentAt(const TZipHeaderInfo& entry) {
    TLFNFileStream& zip = *FZipStream;
    const int64_t resume = zip.GetPosition();
    zip.SetPosition(entry.CentralPos);
    uint8_t h[CentralHeaderSize];
    AnsiString text;
    if (zip.Read(h, CentralHeaderSize) == CentralHeaderSize) {
        zip.Seek(static_cast<int64_t>(GetLe16(h + CentralField::NameLength)) + GetLe16(h + CentralField::ExtraLength),
                 soFromCurrent);
        text.assign(entry.CommentLength, '\0');
        text.resize(static_cast<size_t>(zip.Read(text.data(), entry.CommentLength)));
    }
    zip.SetPosition(resume);
    return text;
}

AnsiString TUnZipper::FileComment(int Index) {
    CheckIndex(Index);
    const TZipHeaderInfo& known = *FSortedList->Entry(Index);
    if (known.CommentLength == 0) return AnsiString();
    if (known.FileComment) return *known.FileComment;
    AnsiString text;
    try {
        OpenZip();
        CheckIndex(Index);
        TZipHeaderInfo& entry = *FSortedList->Entry(Index);
        if (entry.FileComment) {
            text = *entry.FileComment;
        } else if (entry.CommentLength) {
            text = ReadCommentAt(entry);
            entry.SetFileComment(text);
        }
    } catch (...) {
        CloseZip();
        throw;
    }
    CloseZip();
    return text;
}

AnsiString TUnZipper::ReadArchiveCommentNow() {
    const int64_t resume = FZipStream->GetPosition();
    FZipStream->SetPosition(FEndCentral.CommentPos);
    AnsiString text(FEndCentral.CommentLength, '\0');
    text.resize(static_cast<size_t>(FZipStream->Read(text.data(), FEndCentral.CommentLength)));
    FZipStream->SetPosition(resume);
    return text;
}

AnsiString TUnZipper::ArchiveComment() {
    if (FEndCentral.CommentLength == 0) return AnsiString();
    if (FEndCentral.Comment) return *FEndCentral.Comment;
    AnsiString text;
    try {
        OpenZip();
        if (FEndCentral.Comment) {
            text = *FEndCentral.Comment;
        } else if (FEndCentral.CommentLength) {
            text = ReadArchiveCommentNow();
            FEndCentral.Comment = text;
        }
    } catch (...) {
        CloseZip();
        throw;
    }
    CloseZip();
    return text;
}

void TUnZipper::BuildSortedList(TZipSortMode mode) {
    FOwnSortedList.reset();
    FSortedList = FMasterList.get();
    if (mode != ByNone && FMasterList) {
        auto sorted = std::make_unique<TSortedZip>(dmAccept);
        sorted->OwnsItems = false;
        sorted->SortMode = mode;
        for (int32_t i = 0; i < FMasterList->Count(); ++i) sorted->Add(FMasterList->Get(i));
        FOwnSortedList = std::move(sorted);
        FSortedList = FOwnSortedList.get();
    }
    SortMode = mode;
}
