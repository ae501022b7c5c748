// The package description file: the files of the demo, the associations test package and
// the example make the same record as their package files; every mistake is named with the
// file, the line, the key and what was expected; the writer's text reads back the same.
#include "install/ArchivePassword.h"
#include "platform/rtl/CodePage.h"
#include "setup/PackageFile.h"
#include "tests/common/TestPaths.h"

#include <gtest/gtest.h>

#include <functional>

// Checks the package description files against the packages compiled into the test program, and
// against the description's own writer and packer. ReadSource reads a description file from the
// source tree and MakePackage turns it into a package. Record then fills a TPackageDescription
// from that package for each of the two Machines, and ExpectSameRecord and ExpectSamePresentation
// compare the results field by field. Minimal, Numbered and ListOf build small description texts
// whose line numbers the error cases count. The packed record is walked byte by byte so that
// single fields can be changed in place and each change seen refused.
const TPackage& CompiledVornExample();
const TPackage& CompiledVornAssociations();

namespace {

// The folders the startup found, which shortcuts are composed from.
struct TFolders {
    const char* Programs;
    const char* System;
    const char* Desktop;
};

// Fills a fresh record from a package for one machine: the folders first, then the package's own
// setters for the volume count, the version and the values.
TPackageDescription Record(const TPackage& package, const TFolders& folders) {
    TPackageDescription p;
    // The folders go in before any setter runs, so a value the package composes from them, such as
    // a shortcut's folder, sees this machine's folders.
    p.ProgramsDir = folders.Programs;
    p.SystemDir = folders.System;
    p.DesktopDir = folders.Desktop;
    package.SetVolumeCount(p);
    package.SetVersion(p);
    package.SetValues(p);
    return p;
}

// Compares two fixed lists of the same element type and capacity: counts first, then each pair
// below Count with the caller's predicate, naming the list and the index on a mismatch.
template <typename T, int N, typename Same>
void ExpectSameList(const char* name, const TFixedList<T, N>& a, const TFixedList<T, N>& b, Same same) {
    // An ASSERT in a helper returns only from the helper, so a count mismatch skips this list's
    // elements while ExpectSameRecord goes on with its next field.
    ASSERT_EQ(a.Count, b.Count) << name;
    for (int i = 0; i < a.Count; ++i) EXPECT_TRUE(same(a[i], b[i])) << name << " " << i;
}

void ExpectSameRecord(const TPackageDescription& a, const TPackageDescription& b) {
    // One name and member pointer for each text field of the record; a text field not in this
    // table is left out of every record comparison.
    const std::pair<const char*, AnsiString TPackageDescription::*> texts[] = {
        {"StartDir", &TPackageDescription::StartDir},
        {"ProgramFilesDir", &TPackageDescription::ProgramFilesDir},
        {"InstallDir", &TPackageDescription::InstallDir},
        {"SystemDir", &TPackageDescription::SystemDir},
        {"Version", &TPackageDescription::Version},
        {"ProgramsDir", &TPackageDescription::ProgramsDir},
        {"DesktopDir", &TPackageDescription::DesktopDir},
        {"RunCaption", &TPackageDescription::RunCaption},
        {"GroupSubdir", &TPackageDescription::GroupSubdir},
        {"ProductName", &TPackageDescription::ProductName},
        {"PreviousVersionDir", &TPackageDescription::PreviousVersionDir},
        {"PreviousVersionMessage", &TPackageDescription::PreviousVersionMessage},
        {"ProductNoun", &TPackageDescription::ProductNoun},
        {"ProductNounGenitive", &TPackageDescription::ProductNounGenitive},
        {"FinishProgram", &TPackageDescription::FinishProgram},
        {"FinishParams", &TPackageDescription::FinishParams},
        {"FinishWorkDir", &TPackageDescription::FinishWorkDir},
        {"FinishProgramMessage", &TPackageDescription::FinishProgramMessage},
        {"MissingBaseMessage", &TPackageDescription::MissingBaseMessage},
        {"DataFileName", &TPackageDescription::DataFileName},
        {"LogFileName", &TPackageDescription::LogFileName},
        {"SelfCopyName", &TPackageDescription::SelfCopyName},
        {"UninstallTitle", &TPackageDescription::UninstallTitle},
        {"UninstallQuestion", &TPackageDescription::UninstallQuestion},
        {"UninstallDoneMessage", &TPackageDescription::UninstallDoneMessage},
        {"UninstallPartialMessage", &TPackageDescription::UninstallPartialMessage},
        {"SelectionCaption", &TPackageDescription::SelectionCaption},
        {"SelectionText", &TPackageDescription::SelectionText},
    };
    // a.*field reads the same member of each record through its pointer, and the name tags the one
    // that differed.
    for (const auto& [name, field] : texts) EXPECT_EQ(a.*field, b.*field) << name;
    // Plain equality serves the lists of texts; shortcuts and associations get predicates that
    // compare the members named in them.
    auto same = [](const auto& x, const auto& y) { return x == y; };
    ExpectSameList("KeepFiles", a.KeepFiles, b.KeepFiles, same);
    ExpectSameList("CreateDirs", a.CreateDirs, b.CreateDirs, same);
    ExpectSameList("RequiredFiles", a.RequiredFiles, b.RequiredFiles, same);
    ExpectSameList("UninstallExtraLines", a.UninstallExtraLines, b.UninstallExtraLines, same);
    ExpectSameList("Shortcuts", a.Shortcuts, b.Shortcuts, [](const TLink& x, const TLink& y) {
        return x.Target == y.Target && x.Arguments == y.Arguments && x.WorkDir == y.WorkDir && x.Folder == y.Folder &&
               x.Caption == y.Caption;
    });
    ExpectSameList("Associations", a.Associations, b.Associations, [](const TFileExt& x, const TFileExt& y) {
        return x.Extension == y.Extension && x.ProgramDir == y.ProgramDir && x.ProgramFile == y.ProgramFile &&
               x.Description == y.Description && x.IconIndex == y.IconIndex;
    });
    // Components keep captions and folders in two arrays indexed together, so both are checked at
    // each index below Count; a count mismatch returns from the function here and skips the four
    // scalar checks after the loop.
    ASSERT_EQ(a.Components.Count, b.Components.Count);
    for (int i = 0; i < a.Components.Count; ++i) {
        EXPECT_EQ(a.Components.Captions[i], b.Components.Captions[i]) << i;
        EXPECT_EQ(a.Components.Folders[i], b.Components.Folders[i]) << i;
    }
    EXPECT_EQ(a.AllowEmptySelection, b.AllowEmptySelection);
    EXPECT_EQ(a.SelectionExtraHeight, b.SelectionExtraHeight);
    EXPECT_EQ(a.VolumeCount, b.VolumeCount);
    EXPECT_EQ(a.SelectionFromDisk, b.SelectionFromDisk);
}

// These seven texts are all that this comparison looks at in a presentation.
void ExpectSamePresentation(const TPackagePresentation& a, const TPackagePresentation& b) {
    EXPECT_EQ(a.ApplicationTitle, b.ApplicationTitle);
    EXPECT_EQ(a.WindowCaption, b.WindowCaption);
    EXPECT_EQ(a.TitleLine, b.TitleLine);
    EXPECT_EQ(a.DescriptionLine, b.DescriptionLine);
    EXPECT_EQ(a.AuthorLine, b.AuthorLine);
    EXPECT_EQ(a.FolderPrompt, b.FolderPrompt);
    EXPECT_EQ(a.DefaultFolderTail, b.DefaultFolderTail);
}

// Passes the relative path as the file name, so error messages show the path as written in the
// test.
TPackageFile ReadSource(const char* relative) {
    return ReadPackageFile(ReadFileBytes(SourcePath(relative)), relative);
}

// Machines with every folder, and without the Start menu and desktop (shortcuts then begin
// with the group's name alone, as the package files compose them).
const TFolders Machines[] = {
    {"C:\\Users\\ann\\Start Menu\\Programs", "C:\\Windows\\SysWOW64", "C:\\Users\\ann\\Desktop"},
    {"", "\\home\\ann\\.local\\lib", ""},
};

}  // namespace

// Each description file must make the same presentation, and on every machine the same record, as
// the package compiled from its package file.
TEST(PackageFile, EachDescriptionFileMakesTheRecordOfItsPackageFile) {
    struct Case {
        const char* file;
        const TPackage& compiled;
    } cases[] = {
        {"setup/packages/VornForZat.ini", CompiledPackage()},
        {"setup/packages/VornAssociations.ini", CompiledVornAssociations()},
        {"setup/packages/VornExample.ini", CompiledVornExample()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // MakePackage takes the file by pointer; the shared pointer keeps that file alive for as
        // long as described is used in this iteration.
        const auto file = std::make_shared<const TPackageFile>(ReadSource(c.file));
        const TPackage described = MakePackage(file.get());
        ExpectSamePresentation(described.Presentation, c.compiled.Presentation);
        // Both machines are tried, so values built from the found folders are compared once with
        // every folder present and once with the Start menu and desktop empty.
        for (const TFolders& machine : Machines) {
            SCOPED_TRACE(machine.System);
            ExpectSameRecord(Record(described, machine), Record(c.compiled, machine));
        }
    }
    // The demo's password is the one its volumes have always had; the example leaves it to
    // the builder.
    EXPECT_EQ(ReadSource("setup/packages/VornForZat.ini").Password, ArchivePassword);
    EXPECT_EQ(ReadSource("setup/packages/VornExample.ini").Password, "");
    // The readme path comes back as written, relative, not joined to any folder.
    EXPECT_EQ(ReadSource("setup/packages/VornExample.ini").Readme, "../../demo/example/readme.txt");
}

// The demo is compiled in as its description file's record; the committed bytes must be what
// zipvol build would carry for the file now (the other checks read them through
// CompiledPackage(); this one sees every byte, the password's among them).
TEST(PackageFile, CompiledRecordIsTheDescriptionFiles) {
    // The committed .inc must equal, byte for byte, the source that PackageRecordSource makes now
    // from the packed record of the description file; the failure message names the tool that
    // makes it again.
    const TPackageFile file = ReadSource("setup/packages/VornForZat.ini");
    const std::string made = PackageRecordSource(PackPackage(file), "VornForZat.ini");
    EXPECT_EQ(ReadFileBytes(SourcePath("setup/packages/VornForZat.inc")), made)
        << "make it again: build/linux/tools/make_package_record setup/packages/VornForZat.ini "
           "setup/packages/VornForZat.inc";
}

// Reading what the writer wrote must give back every field, and writing that again must give the
// identical text, so a second round changes nothing.
TEST(PackageFile, WrittenTextReadsBackToTheSameRecord) {
    for (const char* name : {"setup/packages/VornForZat.ini", "setup/packages/VornExample.ini"}) {
        SCOPED_TRACE(name);
        const TPackageFile original = ReadSource(name);
        // With true the text keeps the documents, so the Readme path round-trips; with false,
        // below, it must have no [Documents] section.
        const AnsiString text = WritePackageFile(original, true);
        const TPackageFile again = ReadPackageFile(text, "again.ini");
        ExpectSamePresentation(again.Presentation, original.Presentation);
        ExpectSameRecord(again.Values, original.Values);
        EXPECT_EQ(again.Password, original.Password);
        EXPECT_EQ(again.Readme, original.Readme);
        EXPECT_EQ(WritePackageFile(again, true), text);
        // Embedded, the documents are the program's own business.
        EXPECT_EQ(WritePackageFile(original, false).find("[Documents]"), AnsiString::npos);
    }
    // Texts the line format would otherwise change: blanks at the ends, a pair of quotes
    // around the whole, a line break.
    TPackageFile file = ReadSource("setup/packages/VornAssociations.ini");
    const AnsiString tricky[] = {" lead", "trail ", "\"quoted\"", "'single'", "'\"mixed\"'", "a\r\nb", "%CRLF% x"};
    for (const AnsiString& value : tricky) {
        file.Values.FinishParams = value;
        const TPackageFile again = ReadPackageFile(WritePackageFile(file, false), "t.ini");
        // Only the marker case changes: the line format reads %CRLF% as a line break, so that
        // value comes back as CR LF followed by " x".
        const AnsiString expected = value == "%CRLF% x" ? AnsiString("\r\n x") : value;
        EXPECT_EQ(again.Values.FinishParams, expected) << value;
    }
}

TEST(PackageFile, ShortcutNamesTakeTheFoldersFoundAtStart) {
    TPackageDescription p;
    p.ProgramsDir = "C:\\P";
    p.GroupSubdir = "\\G";
    p.SystemDir = "C:\\S";
    p.DesktopDir = "C:\\D";
    p.LogFileName = "x.log";
    struct Case {
        const char* text;
        const char* resolved;
    } cases[] = {
        {"%Group%", "C:\\P\\G"},
        {"%group%\\sub", "C:\\P\\G\\sub"},
        {"%ProgramsDir%;%SYSTEMDIR%;%DesktopDir%", "C:\\P;C:\\S;C:\\D"},
        {"\"%InstallDir%\\UNINST\\%LogFileName%\"", "\"%InstallDir%\\UNINST\\x.log\""},
        {"%Unknown% 100%", "%Unknown% 100%"},
    };
    // Names match in any letter case, and %Group% is ProgramsDir plus GroupSubdir (C:\P and \G
    // give C:\P\G). %LogFileName% resolves too, while %InstallDir%, an unknown name and a lone
    // percent sign stay as written.
    for (const Case& c : cases) EXPECT_EQ(ResolveShortcutNames(c.text, p), c.resolved) << c.text;
    // A found folder holding a name is not resolved again.
    p.ProgramsDir = "C:\\%SystemDir%";
    // Substitution makes one pass: the %SystemDir% inside the found ProgramsDir is not expanded
    // again, giving C:\%SystemDir%\G.
    EXPECT_EQ(ResolveShortcutNames("%Group%", p), "C:\\%SystemDir%\\G");
}

TEST(PackageFile, EncodingsGiveTheSameTexts) {
    // The file is UTF-8 without a mark: the same with its mark, and as CP1251 bytes.
    const std::string utf8 = ReadFileBytes(SourcePath("setup/packages/VornForZat.ini"));
    const TPackageFile fromUtf8 = ReadPackageFile(utf8, "utf8.ini");
    const TPackageFile fromBom = ReadPackageFile("\xEF\xBB\xBF" + utf8, "bom.ini");
    // Utf8ToCp1251 gives the same file as single-byte code page 1251 with no mark, so the reader
    // has to tell it from UTF-8 by its bytes.
    const TPackageFile fromAnsi = ReadPackageFile(Utf8ToCp1251(utf8), "ansi.ini");
    // A Cyrillic text shows that the UTF-8 reading itself decoded before the other two readings
    // are compared with it.
    EXPECT_EQ(fromUtf8.Values.ProductNounGenitive, "задачника");
    for (const TPackageFile* f : {&fromBom, &fromAnsi}) {
        ExpectSameRecord(f->Values, fromUtf8.Values);
        ExpectSamePresentation(f->Presentation, fromUtf8.Presentation);
    }
}

namespace {

// The smallest complete description (9 lines before what a case adds).
const std::string Minimal =
    "[Package]\n"
    "ProductName=P\nVersion=1\nProductNoun=n\nProductNounGenitive=g\nLogFileName=p.log\nGroupSubdir=\\P\n"
    "[Window]\nApplicationTitle=A\nWindowCaption=W\nDefaultFolderTail=\\P\n"
    "[Uninstall]\nUninstallTitle=t\nUninstallQuestion=q\nUninstallDoneMessage=d\nUninstallPartialMessage=p\n";
constexpr int MinimalLines = 16;

// Builds count numbered sections, each with the same body; Numbered("Component", 2, "Caption=c\n")
// gives [Component1], Caption=c, [Component2], Caption=c, one per line.
std::string Numbered(const char* section, int count, const char* body) {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about "[" + name.
        text += '[';
        text += section;
        text += std::to_string(i);
        text += "]\n";
        text += body;
    }
    return text;
}

// Builds one list section numbered from 1; ListOf("KeepFiles", 2) gives [KeepFiles], 1=x1, 2=x2,
// one per line.
std::string ListOf(const char* section, int count) {
    std::string text = "[" + std::string(section) + "]\n";
    for (int i = 1; i <= count; ++i) text += std::to_string(i) + "=x" + std::to_string(i) + "\n";
    return text;
}

}  // namespace

TEST(PackageFile, EveryMistakeIsNamedWithFileLineKeyAndWhatWasExpected) {
    // after is 17. Each shortcut takes four lines, so the 52nd header sits at 17 + 4 × 51 = 221.
    // The 102nd KeepFiles entry sits at 17 + 101 + 1 = 119.
    const int after = MinimalLines + 1;  // the first line a case adds
    struct Case {
        const char* what;
        std::string text;
        std::string message;  // one line of the error
    } cases[] = {
        {"unknown key", Minimal + "[Package]\nProdutName=Q\n",
         "d.ini:" + std::to_string(after + 1) +
             ": [Package] ProdutName: unknown key; expected one of ProductName, Version, ProductNoun,"},
        {"missing key", "[Package]\nProductName=P\n[Window]\n",
         "d.ini:1: [Package] Version: missing; this key is required"},
        {"missing section", "[Package]\nProductName=P\n", "d.ini: [Window] ApplicationTitle: missing; this key is required"},
        {"required and empty", Minimal + "[Shortcut1]\nTarget=t\nFolder=f\nCaption=\n",
         "d.ini:" + std::to_string(after + 3) + ": [Shortcut1] Caption: empty; a text is required"},
        {"list too long", Minimal + ListOf("KeepFiles", MaxKeepFiles + 1),
         "d.ini:" + std::to_string(after + MaxKeepFiles + 1) +
             ": [KeepFiles] 102: a list longer than the package record holds: at most 101 entries"},
        {"too many shortcuts", Minimal + Numbered("Shortcut", MaxShortcuts + 1, "Target=t\nFolder=f\nCaption=c\n"),
         "d.ini:" + std::to_string(after + 4 * MaxShortcuts) +
             ": [Shortcut52] a list longer than the package record holds: at most 51 shortcuts"},
        {"too many components", Minimal + Numbered("Component", MaxComponents + 1, "Caption=c\nFolder=f\n"),
         "[Component22] a list longer than the package record holds: at most 21 components"},
        {"gap in a list", Minimal + "[CreateDirs]\n1=a\n3=c\n",
         "d.ini:" + std::to_string(after + 2) + ": [CreateDirs] 3: numbers must run 1, 2, 3, ... without a gap; 2 is missing"},
        {"gap in records", Minimal + "[Association2]\nExtension=e\n",
         "d.ini:" + std::to_string(after) + ": [Association2] numbers must run 1, 2, 3, ... without a gap; [Association1] is missing"},
        {"list key no number", Minimal + "[RequiredFiles]\nfirst=a\n",
         "[RequiredFiles] first: unknown key; expected a number: 1, 2, 3, ..."},
        {"text CP1251 cannot hold", Minimal + "[Selection]\nSelectionText=Zat \xE4\xB8\xAD \xD0\xB4\n",
         "d.ini:" + std::to_string(after + 1) + ": [Selection] SelectionText: a text that code page 1251 cannot hold (Zat ? д)"},
        {"number", Minimal + "[Package]\nVolumeCount=two\n",
         "[Package] VolumeCount: expected a whole number from 1 to 999, found \"two\""},
        {"number out of range", Minimal + "[Package]\nVolumeCount=0\n", "VolumeCount: expected a whole number from 1 to 999"},
        {"flag", Minimal + "[Selection]\nAllowEmptySelection=yes\n",
         "[Selection] AllowEmptySelection: expected 0 or 1, found \"yes\""},
        {"icon index", Minimal + "[Association1]\nExtension=e\nProgramDir=d\nProgramFile=f\nDescription=x\nIconIndex=$A\n",
         "[Association1] IconIndex: expected a whole number, found \"$A\""},
        {"unknown section", Minimal + "[Shortcuts]\nTarget=t\n",
         "d.ini:" + std::to_string(after) + ": [Shortcuts] unknown section; expected one of Package, Window,"},
        {"stray line", Minimal + "ProductName P\n",
         "d.ini:" + std::to_string(after) + ": expected [Section] or Key=Value, found \"ProductName P\""},
        {"key before any section", "Version=1\n" + Minimal, "d.ini:1: expected [Section] or Key=Value"},
        {"given twice", Minimal + "[package]\nversion=2\n",
         "d.ini:" + std::to_string(after + 1) + ": [package] version: given twice (first on line 3)"},
        {"too long", Minimal + "[Selection]\nSelectionText=" + std::string(2048, 'x') + "\n",
         "[Selection] SelectionText: a value longer than 2047 characters"},
        {"UTF-16", "\xFF\xFE[\0P\0]\0", "d.ini:1: UTF-16 is not read"},
    };
    // Each text must throw EPackageFileError; the expected line only has to occur somewhere in the
    // message, so longer key lists and further lines may follow it.
    for (const Case& c : cases) {
        try {
            ReadPackageFile(c.text, "d.ini");
            ADD_FAILURE() << c.what << ": read without a mistake";
        } catch (const EPackageFileError& e) {
            EXPECT_NE(e.Message.find(c.message), AnsiString::npos) << c.what << ":\n" << e.Message;
        }
    }
    // Comments, blank lines, any letter case and the longest lists read.
    const std::string good = "; a comment\n# another\n\n" + Minimal + "[keepfiles]\n; inside\n1=a\n" +
                             ListOf("CreateDirs", MaxCreateDirs) +
                             Numbered("Component", MaxComponents, "Caption=c\nFolder=f\n");
    const TPackageFile file = ReadPackageFile(good, "good.ini");
    EXPECT_EQ(file.Values.KeepFiles.Count, 1);
    EXPECT_EQ(file.Values.CreateDirs.Count, MaxCreateDirs);
    EXPECT_EQ(file.Values.CreateDirs[MaxCreateDirs - 1], "x101");
    EXPECT_EQ(file.Values.Components.Count, MaxComponents);
    // The good text sets none of these three keys, so the reader's defaults show: volume count 1,
    // extra height 185 and selection from disk on.
    EXPECT_EQ(file.Values.VolumeCount, 1);
    EXPECT_EQ(file.Values.SelectionExtraHeight, 185);
    EXPECT_TRUE(file.Values.SelectionFromDisk);
}

TEST(PackageRecord, TheCarriedRecordGivesBackEveryField) {
    for (const char* name : {"setup/packages/VornForZat.ini", "setup/packages/VornAssociations.ini",
                             "setup/packages/VornExample.ini"}) {
        SCOPED_TRACE(name);
        // The password and SettingsBeside are set to known values so that their carrying shows in
        // the unpacked file.
        TPackageFile original = ReadSource(name);
        original.Password = "pw";
        original.SettingsBeside = true;
        const std::string record = PackPackage(original);
        const TPackageFile back = UnpackPackage(record);
        ExpectSamePresentation(back.Presentation, original.Presentation);
        ExpectSameRecord(back.Values, original.Values);
        EXPECT_EQ(back.Password, "pw");
        EXPECT_TRUE(back.SettingsBeside);
        EXPECT_EQ(back.Readme, "");  // the documents are the builder's, not carried
        // Packing what was unpacked gives the same bytes, so the two directions agree exactly.
        EXPECT_EQ(PackPackage(back), record);
    }
}

TEST(PackageRecord, ARecordItsWriterWouldNotWriteIsRefused) {
    const TPackageFile good = ReadSource("setup/packages/VornExample.ini");
    const std::string record = PackPackage(good);
    // Cut anywhere: a text, count or number runs past the end.
    for (size_t size = 0; size < record.size(); ++size)
        EXPECT_THROW(UnpackPackage(record.substr(0, size)), EPackageRecordError) << size;
    // Values out of their ranges, written by a writer that does not check them.
    struct Case {
        const char* what;
        std::function<void(TPackageFile&)> change;
    } cases[] = {
        {"volume count 0", [](TPackageFile& f) { f.Values.VolumeCount = 0; }},
        {"volume count 1000", [](TPackageFile& f) { f.Values.VolumeCount = 1000; }},
        {"negative height", [](TPackageFile& f) { f.Values.SelectionExtraHeight = -1; }},
    };
    // Each out-of-range value is packed and then unpacked: the volume count must lie from 1 to
    // 999, and the height may not be negative.
    for (const Case& c : cases) {
        TPackageFile bad = good;
        c.change(bad);
        EXPECT_THROW(UnpackPackage(PackPackage(bad)), EPackageRecordError) << c.what;
    }
    struct Bytes {
        const char* what;
        size_t at;  // the byte changed, or the size for one more
        char value;
    } raw[] = {
        {"another mark", 0, 'X'},
        {"another format", 4, '\2'},
        {"a byte left over", record.size(), 'x'},
    };
    for (const Bytes& b : raw) {
        std::string bytes = record;
        // A position inside the record replaces that byte; the record's size as position appends
        // one byte after the end.
        if (b.at < bytes.size()) bytes[b.at] = b.value;
        else bytes.push_back(b.value);
        EXPECT_THROW(UnpackPackage(bytes), EPackageRecordError) << b.what;
    }
    // Fields changed in place, found by walking the layout: 28 texts, two numbers, three
    // flags, four lists of texts, then the shortcuts' count.
    auto u32 = [&record](size_t at) {
        uint32_t x = 0;
        for (int i = 0; i < 4; ++i) x |= static_cast<uint32_t>(static_cast<unsigned char>(record[at + i])) << (8 * i);
        return x;
    };
    // The first text's length stands at byte 8, after the bytes that the mark case (byte 0) and
    // the format case (byte 4) change.
    size_t at = 8;
    // Each text is a 32-bit length followed by that many bytes, so skipping one moves at forward
    // by 4 plus that length.
    auto skipTexts = [&](uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) at += 4 + u32(at);
    };
    skipTexts(28);
    // The two numbers take four bytes each; flags keeps the offset of the first of the three
    // one-byte flags.
    at += 8;
    const size_t flags = at;
    at += 3;
    // Each of the four lists is a 32-bit count followed by that many texts, skipped the same way.
    for (int list = 0; list < 4; ++list) {
        const uint32_t n = u32(at);
        at += 4;
        skipTexts(n);
    }
    ASSERT_EQ(u32(at), 5u);  // the example's five shortcuts
    struct Patch {
        const char* what;
        size_t at;
        uint32_t value;
        int bytes;
    } patches[] = {
        {"a flag of 2", flags, 2, 1},
        {"52 shortcuts", at, MaxShortcuts + 1, 4},
        {"a text longer than the rest", 8, 0x7FFFFFFF, 4},
    };
    // Each patch writes value little-endian into that many bytes of a fresh copy: a flag of 2, a
    // shortcut count one above MaxShortcuts, and a first text length far beyond what remains of
    // the record.
    for (const Patch& p : patches) {
        std::string bytes = record;
        for (int i = 0; i < p.bytes; ++i) bytes[p.at + static_cast<size_t>(i)] = static_cast<char>(p.value >> (8 * i) & 0xFF);
        EXPECT_THROW(UnpackPackage(bytes), EPackageRecordError) << p.what;
    }
}
