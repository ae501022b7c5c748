// String lists, settings files and dates.
#include "platform/os/FileSystem.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "tests/common/TestPaths.h"

#include <gtest/gtest.h>

TEST(StringList, LookupIgnoresCyrillicCase) {
    TStringList list{"C:\\Каталог\\a.txt", "b"};
    EXPECT_EQ(list.IndexOf("c:\\КАТАЛОГ\\A.TXT"), 0);
    EXPECT_EQ(list.IndexOf("B"), 1);
    EXPECT_EQ(list.IndexOf("c"), -1);
    // An index past the end throws EListError instead of returning an empty string.
    EXPECT_THROW(list[2], EListError);
}

TEST(StringList, SavesWithCrLfAndLoadsEveryLineEnd) {
    TScratchDir dir;
    // Cyrillic text, an empty line and bytes above 127 must all survive saving unchanged.
    TStringList list{"первая|", "", "\xFF\x98 bytes"};
    list.SaveToFile(dir / "log.txt");
    // Every line ends with CR LF, the last one too, and the empty line keeps its place.
    EXPECT_EQ(ReadFileBytes(dir / "log.txt"), "первая|\r\n\r\n\xFF\x98 bytes\r\n");
    WriteFileBytes(dir / "mixed.txt", "a\r\nb\nc\rd");
    TStringList loaded;
    loaded.LoadFromFile(dir / "mixed.txt");
    // LoadFromFile splits on CR LF, a lone LF and a lone CR alike, and keeps a last line that has
    // no line end ("d").
    EXPECT_EQ(loaded.Lines, (std::vector<AnsiString>{"a", "b", "c", "d"}));
    // Loading a file that is not there throws EFOpenError and does not give an empty list.
    EXPECT_THROW(loaded.LoadFromFile(dir / "missing.txt"), EFOpenError);
}

TEST(IniFile, RulesOfTheSettingsFile) {
    // With an empty file name nothing is read from disk, and Parse alone fills the sections.
    TIniFile ini("");
    ini.Parse(
        "[Main]\r\n"
        "  InstallDir = \"C:\\Program Files\\X\"  \r\n"
        "AutoRun=yes\r\n"
        "autorun=1\r\n"
        "SelectDialog= 0x1 \r\n"
        "FinalMessage=$A\r\n"
        "Quoted='single'\r\n"
        "Mixed=\"a'\r\n"
        "not a key line\r\n"
        "Empty=\r\n"
        "[links]\r\n"
        "StartMenu=-1\r\n"
        "Desktop=0\r\n");
    // Section and key names match whatever their case. Spaces around the key and the value are
    // trimmed, and a pair of double quotes around the value is removed.
    EXPECT_EQ(ini.ReadString("MAIN", "installdir", ""), "C:\\Program Files\\X");
    EXPECT_FALSE(ini.ReadBool("Main", "AutoRun", false));  // the first key wins: "yes"
    // ReadBool reads the value as a number: "0x1" and "$A" are hex forms of non-zero numbers, so
    // both are true.
    EXPECT_TRUE(ini.ReadBool("main", "SelectDialog", false));
    EXPECT_TRUE(ini.ReadBool("Main", "FinalMessage", false));
    EXPECT_EQ(ini.ReadString("Main", "Quoted", ""), "single");
    // Quotes that do not match ("a') are left in the value as they stand.
    EXPECT_EQ(ini.ReadString("Main", "Mixed", ""), "\"a'");
    // A key with an empty value gives "", not the default.
    EXPECT_EQ(ini.ReadString("Main", "Empty", "default"), "");
    EXPECT_EQ(ini.ReadString("Main", "Missing", "default"), "default");
    // "-1" counts as true and "0" as false, so a default of true is overridden.
    EXPECT_TRUE(ini.ReadBool("Links", "StartMenu", false));
    EXPECT_FALSE(ini.ReadBool("Links", "Desktop", true));
    // A section that is not in the text gives the default.
    EXPECT_TRUE(ini.ReadBool("Setup", "Run", true));
}

TEST(IniFile, LongValuesAreCutAndMissingFilesHaveNoValues) {
    TIniFile ini("");
    ini.Parse("[s]\nk=" + AnsiString(3000, 'x') + "\n");
    // A 3000-character value comes back cut to 2047 characters.
    EXPECT_EQ(ini.ReadString("s", "k", "").size(), 2047u);
    TScratchDir dir;
    // A missing file throws nothing, and every read gives its default.
    TIniFile missing(dir / "setup.ini");
    EXPECT_EQ(missing.ReadString("Main", "InstallDir", "d"), "d");
    WriteFileBytes(dir / "setup.ini", "[Main]\r\nAutoRun=1\r\n");
    // The file is read when the object is built, so the bytes have to be written first.
    EXPECT_TRUE(TIniFile(dir / "setup.ini").ReadBool("Main", "AutoRun", false));
}

TEST(IniFile, UnicodeFilesWithAByteOrderMarkAreRead) {
    // Notepad saves a settings file as UTF-8 or UTF-16 with a byte order mark. Windows reads
    // the UTF-16 ones, and neither kind may lose its first section to the mark.
    const AnsiString text = "[Main]\r\nInstallDir=C:\\Программы\\X\r\nAutoRun=1\r\n";
    // The UTF-16 LE bytes are built by hand: the mark FF FE first, then each code unit with its
    // low byte ahead of its high byte.
    std::string utf16 = "\xFF\xFE";
    for (const char16_t u : Cp1251ToUtf16(text)) {
        utf16 += static_cast<char>(u & 0xFF);
        utf16 += static_cast<char>(u >> 8);
    }
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"code page 1251", text},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + Cp1251ToUtf8(text)},
        {"UTF-16 LE with its mark", utf16},
    };
    TScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(dir / "setup.ini", c.bytes);
        const TIniFile ini(dir / "setup.ini");
        EXPECT_EQ(ini.ReadString("Main", "InstallDir", ""), "C:\\Программы\\X");
        EXPECT_TRUE(ini.ReadBool("Main", "AutoRun", false));
    }
    // A character that code page 1251 lacks becomes "?", which Windows allows in no folder
    // name, so such a folder is refused rather than created under another name.
    WriteFileBytes(dir / "setup.ini", "\xEF\xBB\xBF[Main]\r\nInstallDir=C:\\\xE4\xB8\xAD\r\n");
    // The three bytes after the mark form a single UTF-8 character.
    EXPECT_EQ(TIniFile(dir / "setup.ini").ReadString("Main", "InstallDir", ""), "C:\\?");
}

TEST(Dates, DosDateTimesAndDateValues) {
    // 2012-03-05 14:30:58
    const int32_t dos = static_cast<int32_t>((32u << 25 | 3u << 21 | 5u << 16) | (14u << 11 | 30u << 5 | 29u));
    TDateTime value;
    ASSERT_TRUE(TryDosDateTimeToDateTime(dos, value));
    EXPECT_EQ(FormatDateDdMmYyyy(value), "05.03.2012");
    const TDateParts p = DecodeDateTime(value);
    EXPECT_EQ(p.Hour, 14);
    EXPECT_EQ(p.Minute, 30);
    EXPECT_EQ(p.Second, 58);
    // The conversion back must give the very same word, so the halving of the seconds loses
    // nothing here.
    EXPECT_EQ(DateTimeToDosDateTime(value), dos);
    EXPECT_FALSE(TryDosDateTimeToDateTime(0, value));  // day 0 of month 0
    TDateParts epoch;
    // zero starts at 1 so that the check below proves TryEncodeDateTime wrote a value, and a
    // default TDateParts must encode to 0.0.
    TDateTime zero = 1;
    ASSERT_TRUE(TryEncodeDateTime(epoch, zero));
    EXPECT_EQ(zero, 0.0);
}
