// Streams and string lists (the memory stream is MemoryStream.cpp, and a list's insertion,
// deletion and saving are StringListEdit.cpp, units of their own: a program that uses none of
// them, such as the setup program, links none of their code).
#include "platform/rtl/Classes.h"

#include "platform/os/FileStream.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cstring>

// Measures the stream by seeking to its end and then back to the saved position, so the position
// is the same afterwards and the size is whatever Seek reports for the end.
int64_t TStream::GetSize() {
    const int64_t position = Seek(0, soFromCurrent);
    const int64_t size = Seek(0, soFromEnd);
    Seek(position, soFromBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, int32_t count) {
    // A zero count returns without calling Read; any shorter read of another count raises
    // EReadError rather than handing back part of the data.
    if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int32_t count) {
    if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

const AnsiString& TStringList::operator[](int index) const {
    // Both overloads check the bounds, so a negative index or one equal to Count() raises
    // EListError with the index in the message.
    if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", index));
    return Lines[index];
}

AnsiString& TStringList::operator[](int index) {
    if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", index));
    return Lines[index];
}

int TStringList::Add(const AnsiString& line) {
    Lines.push_back(line);
    // The new line is always last, so its index is Count() - 1.
    return Count() - 1;
}

int TStringList::IndexOf(std::string_view line) const {
    // The first line that AnsiSameText matches wins; -1 when none does.
    for (int i = 0; i < Count(); ++i)
        if (AnsiSameText(Lines[i], line)) return i;
    return -1;
}

AnsiString TStringList::GetText() const {
    AnsiString text;
    for (const auto& line : Lines) {
        text += line;
        // Each line, the last included, ends with CRLF: an empty list gives empty text, and the
        // list ["a"] gives "a\r\n", which SetText reads back as ["a"].
        text += "\r\n";
    }
    return text;
}

// Lines end at CR, LF or CRLF, and a break at the end of the text adds no empty line: "a\r\nb" and
// "a\r\nb\r\n" both give ["a", "b"], while "a\n\r" gives ["a", ""].
void TStringList::SetText(std::string_view text) {
    Lines.clear();
    size_t i = 0;
    while (i < text.size()) {
        size_t end = i;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        Lines.emplace_back(text.substr(i, end - i));
        if (end < text.size() && text[end] == '\r') {
            ++end;
            if (end < text.size() && text[end] == '\n') ++end;
        } else if (end < text.size()) {
            ++end;  // a lone LF
        }
        i = end;
    }
}

void TStringList::LoadFromFile(const AnsiString& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    const int64_t size = file.GetSize();
    std::string data(static_cast<size_t>(size), '\0');
    // The size is narrowed to int32_t for ReadBuffer, and an empty file skips the read.
    if (size > 0) file.ReadBuffer(data.data(), static_cast<int32_t>(size));
    SetText(data);
}
