// The settings file reader.
#include "platform/rtl/IniFiles.h"

#include "platform/os/FileStream.h"
#include "platform/os/FileSystem.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Stands in for each character that code page 1251 cannot hold.
constexpr char Unmappable = '?';

// The text of a settings file in code page 1251. A file that begins with a byte order mark
// is UTF-8 or UTF-16 LE, as Notepad saves them (and Windows reads the UTF-16 ones); a
// character that code page 1251 lacks becomes "?".
AnsiString SettingsText(const std::string& bytes) {
    // compare with a count past the end of a shorter string only compares what exists, so an empty
    // or short file never matches a mark and falls through.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        AnsiString text;
        // The false result is ignored: each failing character is already "?" in text.
        Utf8ToAnsi(std::string_view(bytes).substr(3), text, Unmappable);
        return text;
    }
    if (bytes.compare(0, 2, "\xFF\xFE") == 0) {
        AnsiString text;
        // Reads little-endian pairs after the mark; a lone last byte is dropped.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const auto u = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 static_cast<unsigned char>(bytes[i + 1]) << 8);
            if (u >= 0xD800 && u <= 0xDFFF) {
                // A surrogate pair is one character outside code page 1251.
                if (u < 0xDC00 && i + 3 < bytes.size() && (static_cast<unsigned char>(bytes[i + 3]) & 0xFC) == 0xDC)
                    i += 2;
                text += Unmappable;
                continue;
            }
            const int b = UnicodeToCp1251(u);
            text += b < 0 ? Unmappable : static_cast<char>(b);
        }
        return text;
    }
    // Without a byte order mark the bytes are taken as code page 1251 unchanged.
    return bytes;
}

}  // namespace

TIniFile::TIniFile(const AnsiString& fileName) {
    // A missing file leaves all three lists empty, so every read returns its default.
    if (!FileExists(fileName)) return;
    try {
        TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
        std::string bytes(static_cast<size_t>(file.GetSize()), '\0');
        if (!bytes.empty()) file.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
        Parse(SettingsText(bytes));
    } catch (const Exception&) {
        FEntries.clear();
        FSections.clear();
        FStrayLines.clear();
    }
}

// Appends to the lists without clearing them, so parsing twice accumulates both texts.
void TIniFile::Parse(std::string_view text) {
    TStringList lines;
    lines.SetText(text);
    AnsiString section;
    bool inSection = false;
    int number = 0;
    for (const AnsiString& raw : lines.Lines) {
        // Counted before blank lines are skipped, so numbers match the file's lines from 1.
        ++number;
        const AnsiString line = Trim(raw);
        if (line.empty()) continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            // The name lies between "[" and the first "]", trimmed; without "]" it runs to the
            // end, and text after "]" is dropped: "[ Main ] x" gives "Main".
            section = Trim(line.substr(1, close == AnsiString::npos ? AnsiString::npos : close - 1));
            inSection = true;
            FSections.push_back({section, number});
            continue;
        }
        const size_t eq = line.find('=');
        // A key line before any section, or a line without "=", is kept as a stray line.
        if (!inSection || eq == AnsiString::npos) {
            FStrayLines.push_back({line, number});
            continue;
        }
        TEntry entry;
        entry.Section = section;
        // The key ends at the first "=", so the value may contain more: "a=b=c" gives key "a" and
        // value "b=c".
        entry.Key = Trim(line.substr(0, eq));
        entry.Line = number;
        AnsiString value = Trim(line.substr(eq + 1));
        // One pair of matching quotes is removed, the rest kept: "'x'" gives x, while "\"x'" stays
        // as it is.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        entry.Cut = value.size() > MaxValueLength;
        // The value is cut to MaxValueLength characters, and Cut records that it was.
        if (entry.Cut) value.resize(MaxValueLength);
        entry.Value = value;
        // A line such as "=x", with an empty key, goes to the stray lines.
        if (!entry.Key.empty()) FEntries.push_back(std::move(entry));
        else FStrayLines.push_back({line, number});
    }
}

AnsiString TIniFile::ReadString(std::string_view section, std::string_view key, const AnsiString& defaultValue) const {
    for (const TEntry& e : FEntries)
        if (AnsiSameText(e.Section, section) && AnsiSameText(e.Key, key)) return e.Value;
    return defaultValue;
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const {
    // A missing key reads as an empty string and goes through the same StrToIntDef as a present
    // value.
    return StrToIntDef(ReadString(section, key, AnsiString()), defaultValue);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    // The default goes in as 1 or 0, so a missing key gives defaultValue back.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(std::string_view section) const {
    for (const TSection& s : FSections)
        if (AnsiSameText(s.Name, section)) return true;
    return false;
}
