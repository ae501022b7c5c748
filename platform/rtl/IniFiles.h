// Reading of settings (INI) files, with the same rules on every platform: section and key
// names match whatever their letter case; a value is the text after the first "=" of its
// line with surrounding blanks removed and one pair of matching quotes taken off; values are
// read up to 2,047 characters; a file that is missing or unreadable has no values.
#pragma once

#include "platform/rtl/Types.h"

#include <cstdint>
#include <string_view>
#include <vector>

class TIniFile {
public:
    static constexpr size_t MaxValueLength = 2047;

    explicit TIniFile(const AnsiString& fileName);

    // The value, or `defaultValue` when the section or key is missing.
    AnsiString ReadString(std::string_view section, std::string_view key, const AnsiString& defaultValue) const;
    // An integer as TryStrToInt reads it; anything else gives the default.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const;
    // 0 is false, any other integer true; a value that is no integer gives the default.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    bool SectionExists(std::string_view section) const;

    // Parses text as a settings file would be read (used by the constructor and by tests).
    void Parse(std::string_view text);

    // What Parse found, in the file's order, with the line (from 1) each came from, for a
    // reader that names the line of a mistake (the package description file).
    struct TEntry {
        AnsiString Section, Key, Value;
        int Line = 0;
        bool Cut = false;  // the value was longer than MaxValueLength
    };
    struct TSection {
        AnsiString Name;
        int Line = 0;
    };
    // Lines that are neither blank, nor a section, nor a key with "=" inside a section.
    struct TStrayLine {
        AnsiString Text;
        int Line = 0;
    };
    const std::vector<TEntry>& Entries() const { return FEntries; }
    const std::vector<TSection>& Sections() const { return FSections; }
    const std::vector<TStrayLine>& StrayLines() const { return FStrayLines; }

private:
    std::vector<TEntry> FEntries;
    std::vector<TSection> FSections;
    std::vector<TStrayLine> FStrayLines;
};
