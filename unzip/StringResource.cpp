// The message tables.
#include "unzip/StringResource.h"

#include "platform/rtl/SysUtils.h"

#include <iterator>

namespace {

// Message scans these entries in order, so the numbers need not be sorted, and with a duplicate
// number the first entry wins.
const TS_StringResource::TText kStreamMessages[] = {
    {1, "Seek error"},
    {2, "Invalid seek origin (%d)"},
    {3, "Putback overflow"},
    {4, "Cannot find resource"},
    {5, "Cannot access resource"},
    {6, "Seek past end of resource stream"},
    {7, "Cannot write to a resource stream"},
};

}  // namespace

// Only "S_Stream" is accepted. Any other name raises before FTexts is set, so a constructed object
// always points at a table.
TS_StringResource::TS_StringResource(std::string_view tableName) {
    // Resource names compare without regard to case.
    if (!SameText(tableName, "S_Stream"))
        throw Exception(Format("No such string resource: %s", AnsiString(tableName)));
    // FTexts points straight at the static array, and the array lives as long as the program.
    FTexts = kStreamMessages;
    FCount = std::size(kStreamMessages);
}

AnsiString TS_StringResource::Message(int number) const {
    for (size_t i = 0; i < FCount; ++i)
        if (FTexts[i].Number == number) return FTexts[i].Text;
    // An unknown number gives an empty text rather than an error: Message(8) on "S_Stream" returns
    // "".
    return AnsiString();
}

// A temporary object is built on each call, so an unknown table raises here too.
AnsiString LoadMessage(std::string_view tableName, int number) { return TS_StringResource(tableName).Message(number); }
