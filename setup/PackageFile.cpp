// The package description file: its keys in tables (one row a key, in the order the writer
// gives them), the reader that checks a file against them and names every mistake, the
// writer, and the package the values make.
#include "setup/PackageFile.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/IniFiles.h"

#include <map>
#include <optional>

namespace {

// A line break inside a text (the messages have them); the value of a key is one line.
const AnsiString LineBreakName = "%CRLF%";

// One key of a section of single values. Exactly one of the member pointers is set.
struct TKey {
    // Matched with SameText, so the key's case in a file does not matter. The writer always spells
    // it as written here.
    const char* Name;
    bool Required;
    // The reader and the writer test each member pointer in turn. Text, Number and Flag reach the
    // description, Window reaches the presentation, and Own and OwnFlag reach the package file
    // record.
    AnsiString TPackageDescription::*Text = nullptr;
    AnsiString TPackagePresentation::*Window = nullptr;
    AnsiString TPackageFile::*Own = nullptr;
    int32_t TPackageDescription::*Number = nullptr;
    bool TPackageDescription::*Flag = nullptr;
    // Used only by Number keys. A value outside Min..Max is reported with both bounds in the
    // message.
    int32_t Min = 0, Max = 0;  // of a number
    bool TPackageFile::*OwnFlag = nullptr;
};

using D = TPackageDescription;
using W = TPackagePresentation;

// One section of single values. The order of Keys is the order in which the writer emits them and
// in which names appear in "expected one of" messages.
struct TSectionKeys {
    const char* Name;
    std::vector<TKey> Keys;
    // WritePackageFile leaves such a section out when withDocuments is false. The reader accepts
    // it either way.
    bool Documents = false;  // the builder's alone, not embedded
};

// Built once on first use (a function-local static), so the reader and the writer share one table.
// The order of the sections here is the order in which they are written.
const std::vector<TSectionKeys>& ValueSections() {
    static const std::vector<TSectionKeys> sections = {
        {"Package",
         {
             {"ProductName", true, &D::ProductName},
             {"Version", true, &D::Version},
             {"ProductNoun", true, &D::ProductNoun},
             {"ProductNounGenitive", true, &D::ProductNounGenitive},
             {"LogFileName", true, &D::LogFileName},
             {"GroupSubdir", true, &D::GroupSubdir},
             {"VolumeCount", false, nullptr, nullptr, nullptr, &D::VolumeCount, nullptr, MinVolumeCount, MaxVolumeCount},
             {"Password", false, nullptr, nullptr, &TPackageFile::Password},
             {"SettingsBeside", false, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, &TPackageFile::SettingsBeside},
             {"PreviousVersionDir", false, &D::PreviousVersionDir},
             {"PreviousVersionMessage", false, &D::PreviousVersionMessage},
             {"MissingBaseMessage", false, &D::MissingBaseMessage},
             {"FinishProgram", false, &D::FinishProgram},
             {"FinishParams", false, &D::FinishParams},
             {"FinishWorkDir", false, &D::FinishWorkDir},
             {"FinishProgramMessage", false, &D::FinishProgramMessage},
             {"SelfCopyName", false, &D::SelfCopyName},
         }},
        {"Window",
         {
             {"ApplicationTitle", true, nullptr, &W::ApplicationTitle},
             {"WindowCaption", true, nullptr, &W::WindowCaption},
             {"TitleLine", false, nullptr, &W::TitleLine},
             {"DescriptionLine", false, nullptr, &W::DescriptionLine},
             {"AuthorLine", false, nullptr, &W::AuthorLine},
             {"FolderPrompt", false, nullptr, &W::FolderPrompt},
             {"DefaultFolderTail", true, nullptr, &W::DefaultFolderTail},
         }},
        {"Uninstall",
         {
             {"UninstallTitle", true, &D::UninstallTitle},
             {"UninstallQuestion", true, &D::UninstallQuestion},
             {"UninstallDoneMessage", true, &D::UninstallDoneMessage},
             {"UninstallPartialMessage", true, &D::UninstallPartialMessage},
         }},
        {"Selection",
         {
             {"SelectionCaption", false, &D::SelectionCaption},
             {"SelectionText", false, &D::SelectionText},
             {"SelectionExtraHeight", false, nullptr, nullptr, nullptr, &D::SelectionExtraHeight, nullptr, 0,
              MaxSelectionExtraHeight},
             {"AllowEmptySelection", false, nullptr, nullptr, nullptr, nullptr, &D::AllowEmptySelection},
             {"SelectionFromDisk", false, nullptr, nullptr, nullptr, nullptr, &D::SelectionFromDisk},
         }},
        {"Documents",
         {
             {"Readme", false, nullptr, nullptr, &TPackageFile::Readme},
             {"License", false, nullptr, nullptr, &TPackageFile::License},
         },
         true},
    };
    return sections;
}

// The values a missing key leaves (the ones VORN for Zat compiles in).
constexpr int32_t DefaultVolumeCount = 1;
// These are set on the record before any key is read, so a missing optional key leaves them in
// place.
constexpr int32_t DefaultSelectionExtraHeight = 185;
constexpr bool DefaultSelectionFromDisk = true;

// A list of texts: keys 1, 2, ... in a section of its own.
struct TTextList {
    // Add appends one text through TFixedList::Add, which throws past the list's capacity. Items
    // gives the texts in order for the writer.
    const char* Name;
    int Capacity;
    std::function<void(D&, const AnsiString&)> Add;
    std::function<std::vector<AnsiString>(const D&)> Items;
};

// Both closures capture the member pointer, so one row serves the reader and the writer. N comes
// from the list's own type, so the capacity the reader checks is always the array's.
template <int N>
TTextList MakeList(const char* name, TFixedList<AnsiString, N> D::*list) {
    return {name, N, [list](D& d, const AnsiString& v) { (d.*list).Add(v); },
            [list](const D& d) {
                std::vector<AnsiString> items;
                for (int i = 0; i < (d.*list).Count; ++i) items.push_back((d.*list)[i]);
                return items;
            }};
}

// Also built once. Its order is the order in which the writer emits the list sections.
const std::vector<TTextList>& TextLists() {
    static const std::vector<TTextList> lists = {
        MakeList("RequiredFiles", &D::RequiredFiles),
        MakeList("KeepFiles", &D::KeepFiles),
        MakeList("CreateDirs", &D::CreateDirs),
        MakeList("UninstallExtraLines", &D::UninstallExtraLines),
    };
    return lists;
}

// Numbered sections, [Shortcut1], [Shortcut2], ...: one record each.
struct TRecordField {
    const char* Name;
    bool Required;
    // Only the reader looks at this: it checks a number's text with StrictInteger. Add still
    // receives the number as text.
    bool Number;  // an integer (any), else a text
};
struct TRecordSection {
    const char* Name;
    int Capacity;
    std::vector<TRecordField> Fields;
    // Appends a record from its fields' values (in the order of Fields; a number as its text).
    std::function<void(D&, const std::vector<AnsiString>&)> Add;
    // The writer's view of the records: one vector per record, with its values in the order of
    // Fields.
    std::function<std::vector<std::vector<AnsiString>>(const D&)> Records;
};

// Each Add lambda takes its values by their position in Fields, so the order of a kind's Fields
// and the indices inside its Add must match.
const std::vector<TRecordSection>& RecordSections() {
    static const std::vector<TRecordSection> sections = {
        {"Shortcut",
         MaxShortcuts,
         {{"Target", true, false},
          {"Arguments", false, false},
          {"WorkDir", false, false},
          {"Folder", true, false},
          {"Caption", true, false}},
         [](D& d, const std::vector<AnsiString>& v) { d.Shortcuts.Add({v[0], v[1], v[2], v[3], v[4]}); },
         [](const D& d) {
             std::vector<std::vector<AnsiString>> r;
             for (int i = 0; i < d.Shortcuts.Count; ++i) {
                 const TLink& l = d.Shortcuts[i];
                 r.push_back({l.Target, l.Arguments, l.WorkDir, l.Folder, l.Caption});
             }
             return r;
         }},
        {"Association",
         MaxAssociations,
         {{"Extension", true, false},
          {"ProgramDir", true, false},
          {"ProgramFile", true, false},
          {"Description", true, false},
          {"IconIndex", false, true}},
         [](D& d, const std::vector<AnsiString>& v) {
             // IconIndex is optional and stays 0 when empty. The reader calls Add only after
             // StrictInteger has accepted a non-empty value.
             int32_t icon = 0;
             if (!v[4].empty()) TryStrToInt(v[4], icon);
             d.Associations.Add({v[0], v[1], v[2], v[3], icon});
         },
         [](const D& d) {
             std::vector<std::vector<AnsiString>> r;
             for (int i = 0; i < d.Associations.Count; ++i) {
                 const TFileExt& a = d.Associations[i];
                 // The writer always gives IconIndex, 0 included, so a written file holds every
                 // field of each association.
                 r.push_back({a.Extension, a.ProgramDir, a.ProgramFile, a.Description, IntToStr(a.IconIndex)});
             }
             return r;
         }},
        {"Component",
         MaxComponents,
         {{"Caption", true, false}, {"Folder", true, false}},
         [](D& d, const std::vector<AnsiString>& v) { d.Components.Add(v[0], v[1]); },
         [](const D& d) {
             std::vector<std::vector<AnsiString>> r;
             for (int i = 0; i < d.Components.Count; ++i)
                 r.push_back({d.Components.Captions[i], d.Components.Folders[i]});
             return r;
         }},
    };
    return sections;
}

// A whole decimal number, with an optional minus sign and nothing else.
bool StrictInteger(const AnsiString& text, int32_t& value) {
    // A lone "-" keeps i at 0, so the digit test rejects it. An empty text fails the check on the
    // next line.
    size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
    if (i >= text.size()) return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
        // The magnitude is checked after each digit, so v stays small and cannot overflow. The
        // accepted range is therefore -2147483647 to 2147483647. For example, "-12" gives 1, then
        // 12, then -12.
        if (v > 0x7FFFFFFFLL) return false;
    }
    value = static_cast<int32_t>(text[0] == '-' ? -v : v);
    return true;
}

// The number N of a section named Name + N (N from 1, no leading zero).
bool SectionNumber(const AnsiString& section, const char* name, int& number) {
    // For the name "Shortcut", "shortcut12" gives 12. "Shortcut", "Shortcut0", "Shortcut01",
    // "Shortcut-1" and "Shortcut1x" all fail. digits[0] exists because the section is longer than
    // the name.
    const size_t len = std::char_traits<char>::length(name);
    if (section.size() <= len || !SameText(section.substr(0, len), name)) return false;
    const AnsiString digits = section.substr(len);
    int32_t n = 0;
    if (digits[0] == '0' || digits[0] == '-' || !StrictInteger(digits, n)) return false;
    number = n;
    return true;
}

// Joins the names with ", " for the "expected one of" messages.
AnsiString Expected(const std::vector<const char*>& names) {
    AnsiString text;
    for (const char* n : names) text += (text.empty() ? "" : ", ") + AnsiString(n);
    return text;
}

// Collects every message instead of stopping at the first one. ReadPackageFile throws them all
// together at the end, so a single run names every mistake in the file.
class TReader {
public:
    explicit TReader(const AnsiString& fileName) : FFileName(fileName) {}

    // Each message is one line of the form "file:line: [Section] Key: what". A line of 0 or less
    // drops its part, as do an empty section or key.
    void Error(int line, const AnsiString& section, const AnsiString& key, const AnsiString& what) {
        AnsiString where = FFileName + ":";
        if (line > 0) where += IntToStr(line) + ":";
        where += " ";
        if (!section.empty()) where += "[" + section + "] ";
        if (!key.empty()) where += key + ": ";
        FErrors += where + what + "\n";
    }
    bool Failed() const { return !FErrors.empty(); }
    const AnsiString& Errors() const { return FErrors; }
    const AnsiString& FileName() const { return FFileName; }

private:
    AnsiString FFileName;
    AnsiString FErrors;
};

// The bytes as CP1251 text: UTF-8 when they begin with its byte order mark or are well-formed
// UTF-8 with a character of more than one byte, CP1251 otherwise. A line UTF-8 gives a
// character CP1251 does not have is a mistake of that line.
AnsiString DescriptionText(const std::string& bytes, TReader& reader) {
    // A file starting with a UTF-16 byte order mark gives no text at all. The parse then sees
    // nothing, and the final throw carries this message.
    if (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0) {
        reader.Error(1, "", "", "UTF-16 is not read: save the file as UTF-8 or as CP1251");
        return AnsiString();
    }
    std::string_view text(bytes);
    bool utf8 = false;
    // A UTF-8 byte order mark forces conversion. Without one, only well-formed UTF-8 holding a
    // multi-byte character is converted, since pure ASCII reads the same either way.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
        utf8 = true;
    } else {
        bool multiByte = false;
        utf8 = IsValidUtf8(text, &multiByte) && multiByte;
    }
    if (!utf8) return AnsiString(text);
    AnsiString out, section;
    int line = 0;
    size_t i = 0;
    // Converting line by line lets a failure name its line. Lines end at '\n', and each slice
    // keeps its '\n' so the converted text keeps the same breaks.
    while (i < text.size()) {
        ++line;
        size_t end = text.find('\n', i);
        end = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view raw = text.substr(i, end - i);
        AnsiString converted;
        if (TryUtf8ToCp1251(raw, converted)) {
            out += converted;
            const AnsiString trimmed = Trim(converted);
            // Tracks the current section from the header lines so that a later failing line can
            // name its section. For example, "[ Package ]" gives "Package".
            if (!trimmed.empty() && trimmed[0] == '[') section = Trim(trimmed.substr(1, trimmed.find(']') - 1));
        } else {
            AnsiString shown;
            // The failing line is shown with '?' in place of what CP1251 lacks, and it is split at
            // '=' so the message names its key and value.
            Utf8ToAnsi(raw, shown, '?');
            const size_t eq = shown.find('=');
            const bool keyed = eq != AnsiString::npos;
            reader.Error(line, keyed ? section : AnsiString(), keyed ? Trim(shown.substr(0, eq)) : AnsiString(),
                         "a text that code page 1251 cannot hold (" + Trim(keyed ? shown.substr(eq + 1) : shown) + ")");
            // The parser's line numbers stay aligned with the file, so later messages point at the
            // right line.
            out += "\n";  // the line still counts
        }
        i = end;
    }
    return out;
}

// Only a text whose first character is ';' or '#' counts as a comment.
bool IsComment(const AnsiString& text) { return !text.empty() && (text[0] == ';' || text[0] == '#'); }

AnsiString DecodeValue(const AnsiString& value) { return ReplaceTextAscii(value, LineBreakName, "\r\n"); }

// The value as the reader takes it back: line breaks named, and quoted when blanks at its
// ends or a pair of quotes around it would otherwise be lost.
AnsiString EncodeValue(const AnsiString& value) {
    // For example, "  a" becomes "\"  a\"", and "\"x\"" becomes "'\"x\"'". The outer quote is the
    // one the value's own ends do not use.
    AnsiString text = ReplaceTextAscii(value, "\r\n", LineBreakName);
    if (text.empty()) return text;
    const bool blankEnds = text.front() == ' ' || text.front() == '\t' || text.back() == ' ' || text.back() == '\t';
    const bool quoted = text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front();
    if (!blankEnds && !quoted) return text;
    const char quote = text.front() == '"' && text.back() == '"' ? '\'' : '"';
    return quote + text + quote;
}

// A value after DecodeValue, together with the line that gave it. That line is used by the "given
// twice" messages and by all later checks.
struct TSeen {
    AnsiString Value;
    int Line;
};

}  // namespace

// Decodes and parses the bytes, sorts every entry into its section, fills the record from the
// tables, then checks the lists and records. Any message collected along the way makes it throw
// EPackageFileError with all of them.
TPackageFile ReadPackageFile(const std::string& bytes, const AnsiString& fileName) {
    TReader reader(fileName);
    const AnsiString text = DescriptionText(bytes, reader);
    TIniFile ini(AnsiString{});
    ini.Parse(text);

    // A line that is neither a section header nor Key=Value is a mistake, unless it is a comment.
    for (const TIniFile::TStrayLine& stray : ini.StrayLines())
        if (!IsComment(stray.Text))
            reader.Error(stray.Line, "", "", "expected [Section] or Key=Value, found \"" + stray.Text + "\"");

    // Every entry sorted to its section: values by key, lists and records by number.
    std::map<AnsiString, std::map<AnsiString, TSeen>> values;            // section, upper-case key
    std::map<AnsiString, std::map<int, TSeen>> lists;                      // list name
    std::map<AnsiString, std::map<int, std::map<AnsiString, TSeen>>> records;  // record kind, number, key
    // Keyed by the upper-case section name and holding the first header line of that section.
    // Missing-key and numbering messages for a record use this line.
    std::map<AnsiString, int> recordLines;                                 // "Shortcut3": its first line

    // A name matches at most one of the three tables, since their names differ. For a record
    // section, number is its N.
    auto sectionOf = [](const AnsiString& name, const TSectionKeys*& plain, const TTextList*& list,
                        const TRecordSection*& record, int& number) {
        plain = nullptr;
        list = nullptr;
        record = nullptr;
        for (const TSectionKeys& s : ValueSections())
            if (SameText(name, s.Name)) plain = &s;
        for (const TTextList& l : TextLists())
            if (SameText(name, l.Name)) list = &l;
        for (const TRecordSection& r : RecordSections())
            if (SectionNumber(name, r.Name, number)) record = &r;
        return plain || list || record;
    };

    std::vector<const char*> sectionNames;
    for (const TSectionKeys& s : ValueSections()) sectionNames.push_back(s.Name);
    for (const TTextList& l : TextLists()) sectionNames.push_back(l.Name);
    for (const TRecordSection& r : RecordSections()) sectionNames.push_back(r.Name);
    const AnsiString expectedSections =
        Expected(sectionNames) + " (Shortcut, Association and Component numbered from 1, as [Shortcut1])";
    // Each unknown section is reported once, here. When a record section is repeated, only its
    // first header line is kept.
    for (const TIniFile::TSection& section : ini.Sections()) {
        const TSectionKeys* plain;
        const TTextList* list;
        const TRecordSection* record;
        int number = 0;
        if (!sectionOf(section.Name, plain, list, record, number))
            reader.Error(section.Line, section.Name, "", "unknown section; expected one of " + expectedSections);
        else if (record && !recordLines.count(AnsiUpperCase(section.Name)))
            recordLines[AnsiUpperCase(section.Name)] = section.Line;
    }

    for (const TIniFile::TEntry& e : ini.Entries()) {
        // A commented line the parser took as Key=Value, such as ";Version=2", is skipped.
        if (IsComment(e.Key)) continue;
        const TSectionKeys* plain;
        const TTextList* list;
        const TRecordSection* record;
        int number = 0;
        // Entries of an unknown section are skipped so that section gives one message, not one per
        // key.
        if (!sectionOf(e.Section, plain, list, record, number)) continue;  // named above
        // The parser marks a value longer than its limit. That value is reported and not stored.
        if (e.Cut) {
            reader.Error(e.Line, e.Section, e.Key,
                         "a value longer than " + IntToStr(static_cast<int>(TIniFile::MaxValueLength)) +
                             " characters");
            continue;
        }
        const TSeen seen{DecodeValue(e.Value), e.Line};
        // The first occurrence wins, and any later one is reported along with the first one's
        // line. Keys are stored in the table's spelling, so "version" and "VERSION" count as the
        // same key.
        auto once = [&](auto& map, const auto& key) {
            if (map.count(key)) {
                reader.Error(e.Line, e.Section, e.Key, "given twice (first on line " + IntToStr(map[key].Line) + ")");
                return;
            }
            map[key] = seen;
        };
        if (plain) {
            const TKey* key = nullptr;
            std::vector<const char*> names;
            for (const TKey& k : plain->Keys) {
                names.push_back(k.Name);
                if (SameText(e.Key, k.Name)) key = &k;
            }
            if (!key) {
                reader.Error(e.Line, e.Section, e.Key, "unknown key; expected one of " + Expected(names));
                continue;
            }
            once(values[plain->Name], AnsiString(key->Name));
        } else if (list) {
            int32_t n = 0;
            // List keys are 1, 2, 3, and so on. "0", "01", "-3" and "x" are rejected.
            if (e.Key[0] == '0' || !StrictInteger(e.Key, n) || n < 1) {
                reader.Error(e.Line, e.Section, e.Key, "unknown key; expected a number: 1, 2, 3, ...");
                continue;
            }
            once(lists[list->Name], static_cast<int>(n));
        } else {
            const TRecordField* field = nullptr;
            std::vector<const char*> names;
            for (const TRecordField& f : record->Fields) {
                names.push_back(f.Name);
                if (SameText(e.Key, f.Name)) field = &f;
            }
            if (!field) {
                reader.Error(e.Line, e.Section, e.Key, "unknown key; expected one of " + Expected(names));
                continue;
            }
            // Stored by kind, record number and the field's table spelling.
            once(records[record->Name][number], AnsiString(field->Name));
        }
    }

    TPackageFile file;
    D& d = file.Values;
    // The defaults go in before the values, so only a key that is present and valid replaces them.
    d.VolumeCount = DefaultVolumeCount;
    d.SelectionExtraHeight = DefaultSelectionExtraHeight;
    d.SelectionFromDisk = DefaultSelectionFromDisk;
    // Gives the section header's line, or 0 when the section is absent. A missing required key of
    // an absent section is then reported without a line.
    auto sectionLine = [&](const char* name) {
        for (const TIniFile::TSection& s : ini.Sections())
            if (SameText(s.Name, name)) return s.Line;
        return 0;
    };

    for (const TSectionKeys& section : ValueSections()) {
        auto& given = values[section.Name];
        for (const TKey& key : section.Keys) {
            const auto it = given.find(key.Name);
            // A required key that is missing or empty is reported, and a missing optional one is
            // skipped. An empty optional key still goes on to its check, so an empty number or
            // flag is reported.
            if (it == given.end() || (key.Required && it->second.Value.empty())) {
                if (key.Required)
                    reader.Error(it == given.end() ? sectionLine(section.Name) : it->second.Line, section.Name,
                                 key.Name, it == given.end() ? "missing; this key is required" : "empty; a text is required");
                continue;
            }
            const TSeen& v = it->second;
            if (key.Text) d.*key.Text = v.Value;
            if (key.Window) file.Presentation.*key.Window = v.Value;
            if (key.Own) file.*key.Own = v.Value;
            if (key.Number) {
                int32_t n = 0;
                // The range comes from the row. For example, SelectionExtraHeight accepts 0 to
                // MaxSelectionExtraHeight.
                if (!StrictInteger(v.Value, n) || n < key.Min || n > key.Max)
                    reader.Error(v.Line, section.Name, key.Name,
                                 "expected a whole number from " + IntToStr(key.Min) + " to " + IntToStr(key.Max) +
                                     ", found \"" + v.Value + "\"");
                else
                    d.*key.Number = n;
            }
            if (key.Flag || key.OwnFlag) {
                // Only "0" and "1" are accepted; "true", "yes" and " 1" are reported.
                if (v.Value != "0" && v.Value != "1")
                    reader.Error(v.Line, section.Name, key.Name, "expected 0 or 1, found \"" + v.Value + "\"");
                else if (key.Flag)
                    d.*key.Flag = v.Value == "1";
                else
                    file.*key.OwnFlag = v.Value == "1";
            }
        }
    }

    // A list's keys and a record's numbers run 1, 2, 3, ... up to the record's capacity;
    // numbers holds (number, line) in ascending order, section names the n-th.
    auto checkNumbers = [&](const std::vector<std::pair<int, int>>& numbers, int capacity, const AnsiString& what,
                            const std::function<void(int n, AnsiString& section, AnsiString& key)>& name) {
        // Only the first gap is reported. For example, with keys 1, 2 and 4, entry 4 is named at
        // its own line along with "3 is missing".
        for (size_t i = 0; i < numbers.size(); ++i) {
            const int expected = static_cast<int>(i) + 1;
            if (numbers[i].first != expected) {
                AnsiString section, key, missingSection, missingKey;
                name(numbers[i].first, section, key);
                name(expected, missingSection, missingKey);
                reader.Error(numbers[i].second, section, key,
                             "numbers must run 1, 2, 3, ... without a gap; " +
                                 (missingKey.empty() ? "[" + missingSection + "]" : missingKey) + " is missing");
                return false;
            }
        }
        // The numbers are now 1..size without gaps, so numbers[capacity] is the entry numbered
        // capacity + 1. For example, a 102nd RequiredFiles entry is named when the capacity is
        // 101.
        if (static_cast<int>(numbers.size()) > capacity) {
            AnsiString section, key;
            name(capacity + 1, section, key);
            reader.Error(numbers[capacity].second, section, key,
                         "a list longer than the package record holds: at most " + IntToStr(capacity) + " " + what);
            return false;
        }
        return true;
    };

    // A list with a gap or too many entries adds nothing. Its entries go in ascending number
    // order, since the map is ordered by number.
    for (const TTextList& list : TextLists()) {
        std::vector<std::pair<int, int>> numbers;
        for (const auto& [n, seen] : lists[list.Name]) numbers.push_back({n, seen.Line});
        if (!checkNumbers(numbers, list.Capacity, "entries", [&](int n, AnsiString& section, AnsiString& key) {
                section = list.Name;
                key = IntToStr(n);
            }))
            continue;
        for (const auto& [n, seen] : lists[list.Name]) {
            // An empty entry is reported but still added. The final throw keeps the record from
            // being returned anyway.
            if (seen.Value.empty()) reader.Error(seen.Line, list.Name, IntToStr(n), "empty; a text is required");
            list.Add(d, seen.Value);
        }
    }

    // A numbered section without any key is a record too (its required keys are missing).
    for (const auto& [upper, line] : recordLines) {
        (void)line;
        // SectionNumber compares with SameText, so the upper-case key still matches. Looking up
        // records[kind.Name][n] adds an empty record when the section had no keys.
        for (const TRecordSection& kind : RecordSections()) {
            int n = 0;
            if (SectionNumber(upper, kind.Name, n)) records[kind.Name][n];
        }
    }
    for (const TRecordSection& kind : RecordSections()) {
        auto sectionName = [&](int n) { return AnsiString(kind.Name) + IntToStr(n); };
        std::vector<std::pair<int, int>> numbers;
        for (const auto& [n, fields] : records[kind.Name]) {
            (void)fields;
            // Each record's number is paired with its header line, so numbering messages point at
            // "[Shortcut4]" itself.
            numbers.push_back({n, recordLines[AnsiUpperCase(sectionName(n))]});
        }
        // Gives "shortcuts", "associations" or "components" for the capacity message.
        const AnsiString what = AnsiLowerCase(AnsiString(kind.Name)) + "s";
        if (!checkNumbers(numbers, kind.Capacity, what,
                          [&](int n, AnsiString& section, AnsiString&) { section = sectionName(n); }))
            continue;
        // An incomplete record is left out while later ones are still added. Every problem is
        // reported before the throw.
        for (auto& [n, fields] : records[kind.Name]) {
            const AnsiString section = sectionName(n);
            std::vector<AnsiString> v;
            bool complete = true;
            for (const TRecordField& f : kind.Fields) {
                const auto it = fields.find(f.Name);
                const AnsiString value = it == fields.end() ? AnsiString() : it->second.Value;
                const int line = it == fields.end() ? recordLines[AnsiUpperCase(section)] : it->second.Line;
                if (f.Required && value.empty()) {
                    reader.Error(line, section, f.Name,
                                 it == fields.end() ? "missing; this key is required" : "empty; a text is required");
                    complete = false;
                }
                int32_t number = 0;
                if (f.Number && !value.empty() && !StrictInteger(value, number)) {
                    reader.Error(line, section, f.Name, "expected a whole number, found \"" + value + "\"");
                    complete = false;
                }
                v.push_back(value);
            }
            // Add receives every field in the order of Fields, with an empty text for a missing
            // optional one.
            if (complete) kind.Add(d, v);
        }
    }

    // Every message collected from the decoding onward is thrown together. Otherwise the record is
    // returned complete.
    if (reader.Failed()) throw EPackageFileError(reader.Errors());
    return file;
}

// Writes every key of each value section, defaults and empty texts included, in table order. It
// then writes the non-empty lists, then the records numbered from 1 in their stored order. Every
// line ends in CR LF.
AnsiString WritePackageFile(const TPackageFile& file, bool withDocuments) {
    const D& d = file.Values;
    AnsiString out;
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about "[" + name + "]".
    auto header = [&](const AnsiString& name) {
        out += '[';
        out += name;
        out += "]\r\n";
    };
    auto line = [&](const AnsiString& key, const AnsiString& value) { out += key + "=" + EncodeValue(value) + "\r\n"; };
    for (const TSectionKeys& section : ValueSections()) {
        // The Documents section is written only on request.
        if (section.Documents && !withDocuments) continue;
        header(section.Name);
        for (const TKey& key : section.Keys) {
            if (key.Text) line(key.Name, d.*key.Text);
            if (key.Window) line(key.Name, file.Presentation.*key.Window);
            if (key.Own) line(key.Name, file.*key.Own);
            if (key.Number) line(key.Name, IntToStr(d.*key.Number));
            if (key.Flag) line(key.Name, d.*key.Flag ? "1" : "0");
            if (key.OwnFlag) line(key.Name, file.*key.OwnFlag ? "1" : "0");
        }
        out += "\r\n";
    }
    for (const TTextList& list : TextLists()) {
        const std::vector<AnsiString> items = list.Items(d);
        // An empty list gets no section. The reader takes an absent list section as an empty list.
        if (items.empty()) continue;
        header(list.Name);
        // Keys are renumbered 1, 2, 3 from the list's order, which is the numbering the reader
        // requires.
        for (size_t i = 0; i < items.size(); ++i) line(IntToStr(static_cast<int>(i) + 1), items[i]);
        out += "\r\n";
    }
    for (const TRecordSection& kind : RecordSections()) {
        const auto records = kind.Records(d);
        for (size_t i = 0; i < records.size(); ++i) {
            // Records are numbered from 1 in their stored order, so the reader's gap check holds
            // for them.
            header(AnsiString(kind.Name) + IntToStr(static_cast<int>(i) + 1));
            for (size_t f = 0; f < kind.Fields.size(); ++f) line(kind.Fields[f].Name, records[i][f]);
            out += "\r\n";
        }
    }
    return out;
}

