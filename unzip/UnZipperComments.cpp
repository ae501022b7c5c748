// The unzip component's comments: an entry's and the archive's, read when first asked for.
#include "unzip/UnZipper.h"

#include "unzip/BufferStream.h"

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
