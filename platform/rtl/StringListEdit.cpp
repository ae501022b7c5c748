// A string list's insertion, deletion and saving, in a unit of their own (Classes.cpp): the
// setup program uses none of them.
#include "platform/os/FileStream.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

void TStringList::Insert(int index, const AnsiString& line) {
    if (index < 0 || index > Count()) throw EListError(Format("List index out of bounds (%d)", index));
    Lines.insert(Lines.begin() + index, line);
}

void TStringList::Delete(int index) {
    if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", index));
    Lines.erase(Lines.begin() + index);
}

void TStringList::SaveToFile(const AnsiString& fileName) const {
    const AnsiString text = GetText();
    TFileStream file(fileName, fmCreate);
    file.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
    file.Close();
}
