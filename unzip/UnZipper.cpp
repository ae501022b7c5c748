// The unzip component: creation, the property setters, the indexed reads and the sorted view
// of the directory. Opening is UnZipperOpen.cpp, extraction UnZipperExtract.cpp, the comments
// UnZipperComments.cpp (a unit of their own: a program that never reads them, such as the
// setup program, links none of their code).
#include "unzip/UnZipper.h"

#include "platform/os/FileSystem.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "unzip/BufferStream.h"
#include "unzip/DecryptAhead.h"
#include "unzip/ZipExceptions.h"

// The handler wraps this object so that IsDefaultNextDisk can tell it apart from a host's handler
// through target<TDefaultNextDisk>.
TUnZipper::TUnZipper() { OnGetNextDisk = TDefaultNextDisk{this}; }

TUnZipper::~TUnZipper() { ClearZip(); }

void TUnZipper::Loaded() {
    // A description that cleared OnGetNextDisk gets the default back.
    if (!OnGetNextDisk) OnGetNextDisk = TDefaultNextDisk{this};
}

void TUnZipper::SetZipWindow(int64_t start, int64_t size) {
    // An unchanged window keeps the directory. A change drops the directory, the end record and
    // the stream. FZipFileDate 0 makes the next OpenZip read the archive again.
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
    // For "D:\Zips\?", the dialog starts in "D:\Zips\" when that folder exists, and otherwise in
    // "C:\". A cancel raises, and FZipName stays as it was.
    if (!value.empty() && value.back() == '?') {
        const AnsiString folder = ExtractFilePath(value.substr(0, value.size() - 1));
        const AnsiString initial = !folder.empty() && DirectoryExists(folder) ? folder : AnsiString("C:\\");
        if (!DialogBackend().OpenFile("Open a Zip File",
                                      "Zip Files (*.ZIP)|*.zip|SFX Files (*.EXE)|*.exe|Jar Files (*.JAR)|*.jar|"
                                      "All Files (*.*)|*.*",
                                      initial, name))
            throw EUserCanceled("User canceled setting zip file name.");
    }
    // The reset is the same one SetZipWindow does after a change.
    FZipName = name;
    ReleaseDirectory();
    FZipFileDate = 0;
    FEndCentral.Clear();
    FZipStream.reset();
    FRebuiltDirectory = false;
}

void TUnZipper::SetDestDir(const AnsiString& value) {
    if (value == "?") {
        // The folder dialog starts at the current DestDir if it exists, and otherwise at the
        // working directory.
        AnsiString folder = DirectoryExists(FDestDir + "\\") ? FDestDir : GetCurrentDir();
        if (!DialogBackend().SelectDirectory(folder, true)) throw EUserCanceled("User canceled Set Desination Directory");
        FDestDir = folder;
    } else {
        FDestDir = value;
    }
    // One trailing backslash is dropped: "C:\Out\" becomes "C:\Out".
    if (!FDestDir.empty() && FDestDir.back() == '\\') FDestDir.pop_back();
}

void TUnZipper::SetRootDir(const AnsiString& value) {
    FRootDir = value;
    if (!FRootDir.empty() && FRootDir.back() != '\\') FRootDir += '\\';
}

// The sorted list holds the same entries as the master list, so both give the same count.
int TUnZipper::Count() const { return FMasterList ? FMasterList->Count() : 0; }

void TUnZipper::CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count()) throw EListError(Format("Index %d is out of range", Index));
}

const TZipHeaderInfo& TUnZipper::Entry(int Index) const {
    CheckIndex(Index);
    // Entry indexes the sorted list, which is the master list itself under ByNone.
    return *FSortedList->Entry(Index);
}

AnsiString TUnZipper::Filename(int Index) const { return Entry(Index).Filename; }

AnsiString TUnZipper::FullName(int Index) const { return Entry(Index).FullName(); }

// This needs an open stream and an end record already read. A short read shortens the text, and
// the caller's position is restored afterwards.
AnsiString TUnZipper::ReadArchiveCommentNow() {
    const int64_t resume = FZipStream->GetPosition();
    FZipStream->SetPosition(FEndCentral.CommentPos);
    AnsiString text(FEndCentral.CommentLength, '\0');
    text.resize(static_cast<size_t>(FZipStream->Read(text.data(), FEndCentral.CommentLength)));
    FZipStream->SetPosition(resume);
    return text;
}

void TUnZipper::BuildSortedList(TZipSortMode mode) {
    FOwnSortedList.reset();
    FSortedList = FMasterList.get();
    if (mode != ByNone && FMasterList) {
        // This is a second view of the same entries. With OwnsItems false, only the master list
        // frees them, and this view uses dmAccept where the master list uses dmError.
        auto sorted = std::make_unique<TSortedZip>(dmAccept);
        sorted->OwnsItems = false;
        sorted->SortMode = mode;
        for (int32_t i = 0; i < FMasterList->Count(); ++i) sorted->Add(FMasterList->Get(i));
        FOwnSortedList = std::move(sorted);
        FSortedList = FOwnSortedList.get();
    }
    // SortMode is kept, so a later directory read sorts the same way.
    SortMode = mode;
}
