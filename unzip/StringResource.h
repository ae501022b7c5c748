// Numbered message tables of the archive reader, looked up by table name and number.
// The tables are built into the program as constants, and an object of a table refers to
// them (nothing is copied, so nothing needs a cache).
#pragma once

#include "platform/rtl/Types.h"

#include <cstddef>
#include <string_view>

class TS_StringResource {
public:
    // Raises Exception "No such string resource: <name>" for an unknown table.
    explicit TS_StringResource(std::string_view tableName);
    // The text of that number, or an empty text.
    AnsiString Message(int number) const;

    struct TText {
        int Number;
        const char* Text;
    };

private:
    const TText* FTexts = nullptr;  // the table's constants, looked through: a few entries
    size_t FCount = 0;
};

// The text of message `number` of table `tableName` ("S_Stream": 1 "Seek error",
// 2 "Invalid seek origin (%d)", ...).
AnsiString LoadMessage(std::string_view tableName, int number);
