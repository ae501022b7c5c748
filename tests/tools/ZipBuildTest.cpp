// zipvol build and describe: a program from a stub and a description file, the volumes
// packed with the description's password, the documents copied; every refusal leaves
// nothing behind; describe prints what a program carries and names a damaged one.
#include "platform/os/FileSystem.h"
#include "setup/PackageFile.h"
#include "setup/ProgramFile.h"
#include "tests/common/ProgramImages.h"
#include "tests/common/TestPaths.h"
#include "tools/ZipVolCommand.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Collects everything zipvol prints, so a test can search the text afterwards. ReadLine always
// reports that there is no input.
struct TConsole : TZipVolConsole {
    std::string OutText, ErrText;
    void Out(const AnsiString& text) override { OutText += text; }
    void Err(const AnsiString& text) override { ErrText += text; }
    bool ReadLine(AnsiString&) override { return false; }
};

// Test paths are built with backslashes. On hosts other than Windows they become forward slashes
// before zipvol gets them as arguments. On Windows they pass unchanged.
std::string Arg(const AnsiString& path) {
#ifdef _WIN32
    return path;
#else
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
#endif
}

// The description has 20 lines ending in a bare "\n". It asks for two volumes and the password
// "secret12". Its Readme under [Documents] points at docs/read.txt, which the build copies out as
// readme.txt.
const std::string Description =
    "[Package]\nProductName=Tiny\nVersion=1\nProductNoun=n\nProductNounGenitive=g\nLogFileName=tiny.log\n"
    "GroupSubdir=\\Tiny\nVolumeCount=2\nPassword=secret12\n"
    "[Window]\nApplicationTitle=A\nWindowCaption=W\nDefaultFolderTail=\\Tiny\n"
    "[Uninstall]\nUninstallTitle=t\nUninstallQuestion=q\nUninstallDoneMessage=d\nUninstallPartialMessage=p\n"
    "[Documents]\nReadme=docs/read.txt\n";

class ZipBuildTest : public ::testing::Test {
protected:
    // Each test starts with a package folder holding a nested 5-byte file and a 5000-byte file. It
    // also gets the document the description names, the description itself, a Windows stub
    // (stub.exe) and a Linux stub (stub).
    void SetUp() override {
        ForceDirectories(Dir / "pkg\\BIN");
        WriteFileBytes(Dir / "pkg\\BIN\\a.txt", "alpha");
        WriteFileBytes(Dir / "pkg\\b.txt", std::string(5000, 'b'));
        ForceDirectories(Dir / "docs");
        WriteFileBytes(Dir / "docs\\read.txt", "readme\r\n");
        WriteFileBytes(Dir / "tiny.ini", Description);
        WriteFileBytes(Dir / "stub.exe", MakePe());
        WriteFileBytes(Dir / "stub", MakeElf());
    }
    // A fresh console for every call means OutText and ErrText hold only this run's output. The
    // checks that search for a message after several runs rely on that.
    int Run(std::vector<std::string> args) {
        Console = TConsole();
        std::vector<AnsiString> a(args.begin(), args.end());
        return ZipVolMain(a, Console);
    }
    // Every build reads Dir\pkg and writes Dir\out, so a later build in the same test writes into
    // the same output folder as the earlier one. Extra options go after the stub.
    int Build(const AnsiString& description, const AnsiString& stub, std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"build", Arg(description), Arg(Dir / "pkg"), Arg(Dir / "out"), "--stub", Arg(stub)};
        args.insert(args.end(), more.begin(), more.end());
        return Run(args);
    }
    // The names are sorted so that comparing them with a literal list does not depend on the order
    // the file system lists them in.
    std::vector<AnsiString> OutFiles() const {
        std::vector<AnsiString> names;
        for (const TSearchRec& r : FindFiles(Dir / "out\\*")) names.push_back(r.Name);
        std::sort(names.begin(), names.end());
        return names;
    }
    TScratchDir Dir;
    TConsole Console;
};

}  // namespace

TEST_F(ZipBuildTest, ProgramVolumesAndDocumentsFromTheDescription) {
    // VolumeCount=2 gives setup.dat and setup.dat2. The [Documents] entry gives readme.txt beside
    // the program.
    ASSERT_EQ(Build(Dir / "tiny.ini", Dir / "stub.exe"), ZipVolPassed) << Console.ErrText;
    EXPECT_EQ(OutFiles(), (std::vector<AnsiString>{"readme.txt", "setup.dat", "setup.dat2", "setup.exe"}));
    EXPECT_EQ(ReadFileBytes(Dir / "out\\readme.txt"), "readme\r\n");
    const std::string program = ReadFileBytes(Dir / "out\\setup.exe");
    // The program begins with the stub byte for byte (MakePe is 0x400 bytes here), and its length
    // is a multiple of 8. The appendix carrying the description follows the stub.
    EXPECT_EQ(program.substr(0, 0x400), MakePe());
    EXPECT_EQ(program.size() % 8, 0u);
    const TAppendix a = ReadAppendixOfFile(Dir / "out\\setup.exe");
    ASSERT_TRUE(a.Present);
    const TPackageFile embedded =
        UnpackPackage(ReadAppendixItemOfFile(Dir / "out\\setup.exe", *a.Find(DescriptionItem), MaxDescriptionSize));
    EXPECT_EQ(embedded.Values.ProductName, "Tiny");
    EXPECT_EQ(embedded.Values.VolumeCount, 2);
    EXPECT_EQ(embedded.Readme, "");  // shipped beside, not carried
    // The volumes open with the description's password, and with no other.
    for (const char* volume : {"setup.dat", "setup.dat2"}) {
        EXPECT_EQ(Run({"test", Arg(Dir / (std::string("out\\") + volume)), "-p", "secret12"}), ZipVolPassed) << Console.ErrText;
        EXPECT_NE(Run({"test", Arg(Dir / (std::string("out\\") + volume)), "-p", "4817263950428173659042817365091847"}), ZipVolPassed);
    }
    // describe: the items and the description as a file would give it.
    ASSERT_EQ(Run({"describe", Arg(Dir / "out\\setup.exe")}), ZipVolPassed) << Console.ErrText;
    // describe heads each appendix item with "; name" and checks its CRC-32. It prints the
    // description's keys with CRLF line ends, the password included.
    EXPECT_NE(Console.OutText.find("; description"), std::string::npos);
    EXPECT_NE(Console.OutText.find("CRC-32 right"), std::string::npos);
    EXPECT_NE(Console.OutText.find("ProductName=Tiny\r\n"), std::string::npos);
    EXPECT_NE(Console.OutText.find("Password=secret12\r\n"), std::string::npos);
    // A bare stub has no appendix. describe then returns ZipVolSomeFailed, not ZipVolUnreadable.
    EXPECT_EQ(Run({"describe", Arg(Dir / "stub.exe")}), ZipVolSomeFailed);
    EXPECT_NE(Console.OutText.find("carries no package description"), std::string::npos);

    // A built (and signed) program serves as the stub of the next build: its old appendix
    // and certificate table are not carried over.
    WriteFileBytes(Dir / "signed.exe", Signed(program));
    ASSERT_EQ(Build(Dir / "tiny.ini", Dir / "signed.exe"), ZipVolPassed) << Console.ErrText;
    EXPECT_EQ(ReadFileBytes(Dir / "out\\setup.exe"), program);
    // Linux: the ELF stub, and the program made runnable.
    ASSERT_EQ(Build(Dir / "tiny.ini", Dir / "stub", {"--platform", "linux"}), ZipVolPassed) << Console.ErrText;
    EXPECT_EQ(ReadFileBytes(Dir / "out\\setup").substr(0, MakeElf().size()), MakeElf());
    EXPECT_TRUE(ReadAppendixOfFile(Dir / "out\\setup").Present);
}

TEST_F(ZipBuildTest, WithoutAPasswordEachBuildMakesItsOwn) {
    std::string noPassword = Description;
    // 18 is the length of "Password=secret12\n", so the whole line and its newline are removed.
    noPassword.erase(noPassword.find("Password=secret12\n"), 18);
    WriteFileBytes(Dir / "tiny.ini", noPassword);
    AnsiString passwords[2];
    for (AnsiString& password : passwords) {
        // Each build must say the password was made at random. It must be 32 characters and must
        // open setup.dat.
        ASSERT_EQ(Build(Dir / "tiny.ini", Dir / "stub.exe"), ZipVolPassed) << Console.ErrText;
        EXPECT_NE(Console.OutText.find("made at random"), std::string::npos);
        const TAppendix a = ReadAppendixOfFile(Dir / "out\\setup.exe");
        // The random password is read back out of the program's own description item, reading at
        // most 1 MiB (1 << 20 bytes).
        password = UnpackPackage(ReadAppendixItemOfFile(Dir / "out\\setup.exe", *a.Find(DescriptionItem), 1 << 20)).Password;
        EXPECT_EQ(password.size(), 32u);
        EXPECT_EQ(Run({"test", Arg(Dir / "out\\setup.dat"), "-p", password}), ZipVolPassed) << Console.ErrText;
    }
    // Two builds from the same input must not get the same password.
    EXPECT_NE(passwords[0], passwords[1]);
}

TEST_F(ZipBuildTest, EveryRefusalBuildsNothing) {
    WriteFileBytes(Dir / "bad.ini", Description + "[Package]\nVersoin=2\n");
    // License= lands in [Documents], the last section, and points at a file that is not there. The
    // message names it license.txt.
    WriteFileBytes(Dir / "nodoc.ini", Description + "License=docs/none.txt\n");
    // The file starts with "MZ" like a PE but is only 102 bytes, so it cannot be a whole program.
    WriteFileBytes(Dir / "garbage.exe", "MZ" + std::string(100, 'x'));
    struct Case {
        const char* what;
        AnsiString description;
        AnsiString stub;
        std::vector<std::string> more;
        const char* message;
    } cases[] = {
        {"a mistake", Dir / "bad.ini", Dir / "stub.exe", {}, "bad.ini:22: [Package] Versoin: unknown key"},
        {"no such document", Dir / "nodoc.ini", Dir / "stub.exe", {}, "(license.txt of the description) is not there"},
        {"no description", Dir / "none.ini", Dir / "stub.exe", {}, "none.ini: Cannot open file"},
        {"no stub", Dir / "tiny.ini", Dir / "none.exe", {}, "the setup program to build from"},
        {"stub of the other platform", Dir / "tiny.ini", Dir / "stub", {}, "is not a Windows program (PE)"},
        {"PE for Linux", Dir / "tiny.ini", Dir / "stub.exe", {"--platform", "linux"}, "is not a Linux program (ELF)"},
        {"a broken stub", Dir / "tiny.ini", Dir / "garbage.exe", {}, "is not a whole program"},
        {"unknown option", Dir / "tiny.ini", Dir / "stub.exe", {"--sign-with", "x"}, "build does not know --sign-with"},
    };
    // Each of these refusals must exit with ZipVolUnreadable and name its problem. It must also
    // leave no OUTDIR at all.
    for (const Case& c : cases) {
        EXPECT_EQ(Build(c.description, c.stub, c.more), ZipVolUnreadable) << c.what;
        EXPECT_NE(Console.ErrText.find(c.message), std::string::npos) << c.what << ": " << Console.ErrText;
        EXPECT_FALSE(DirectoryExists(Dir / "out")) << c.what;
    }
    // pack's own refusal (a name the setup program keeps for itself): neither the volumes
    // nor the program, and no half-written program left.
    ForceDirectories(Dir / "pkg\\TEMP");
    EXPECT_EQ(Build(Dir / "tiny.ini", Dir / "stub.exe"), ZipVolUnreadable);
    EXPECT_EQ(OutFiles(), std::vector<AnsiString>{});
}

TEST_F(ZipBuildTest, DescribeNamesADamagedProgram) {
    ASSERT_EQ(Build(Dir / "tiny.ini", Dir / "stub.exe"), ZipVolPassed) << Console.ErrText;
    const std::string program = ReadFileBytes(Dir / "out\\setup.exe");
    std::string flipped = program;
    // Flips the lowest bit of the sixth byte past the 0x400-byte stub, inside the description
    // item, so that item no longer matches its CRC-32.
    flipped[0x405] ^= 1;  // inside the description
    struct Case {
        const char* what;
        std::string file;
        int status;
        const char* message;
    } cases[] = {
        {"cut off", program.substr(0, program.size() - 10), ZipVolUnreadable, "is damaged or cut off: the data after"},
        {"changed description", flipped, ZipVolSomeFailed, "1 damaged item(s)"},
    };
    // Cutting 10 bytes off the end makes the appendix unreadable as a whole, giving
    // ZipVolUnreadable. A flipped bit is found item by item and counted, giving ZipVolSomeFailed.
    for (const Case& c : cases) {
        WriteFileBytes(Dir / "x.exe", c.file);
        EXPECT_EQ(Run({"describe", Arg(Dir / "x.exe")}), c.status) << c.what;
        EXPECT_NE(Console.ErrText.find(c.message), std::string::npos) << c.what << ": " << Console.ErrText;
    }
}

TEST_F(ZipBuildTest, ASingleFileCarriesItsVolumesAndDocuments) {
    // --single-file puts the volumes and the readme into the program's appendix instead of writing
    // them beside it.
    ASSERT_EQ(Build(Dir / "tiny.ini", Dir / "stub.exe", {"--single-file"}), ZipVolPassed) << Console.ErrText;
    // Nothing beside it, no scratch folder left.
    EXPECT_EQ(OutFiles(), std::vector<AnsiString>{"setup.exe"});
    const TAppendix a = ReadAppendixOfFile(Dir / "out\\setup.exe");
    ASSERT_TRUE(a.Present);
    std::vector<std::string> names;
    for (const TAppendixItem& item : a.Items) names.push_back(item.Name);
    // Item order: the description, then the volumes by number, then the documents.
    EXPECT_EQ(names, (std::vector<std::string>{"description", "volume1", "volume2", "readme.txt"}));
    EXPECT_EQ(ReadAppendixItemOfFile(Dir / "out\\setup.exe", *a.Find(ReadmeItem), 100), "readme\r\n");
    // Each carried volume is the archive pack writes: cut out, it tests with the password.
    for (int n = 1; n <= 2; ++n) {
        const TAppendixItem& volume = *a.Find(VolumeItemName(n));
        // Passing the item's own size as the limit reads it whole. Its bytes must start with the
        // ZIP signature "PK" and pass test with the description's password.
        const std::string bytes = ReadAppendixItemOfFile(Dir / "out\\setup.exe", volume, volume.Size);
        EXPECT_EQ(bytes.substr(0, 2), "PK");
        WriteFileBytes(Dir / "cut.zip", bytes);
        EXPECT_EQ(Run({"test", Arg(Dir / "cut.zip"), "-p", "secret12"}), ZipVolPassed) << Console.ErrText;
    }
    ASSERT_EQ(Run({"describe", Arg(Dir / "out\\setup.exe")}), ZipVolPassed);
    EXPECT_NE(Console.OutText.find("; volume2"), std::string::npos);
    // A pack that refuses leaves no scratch folder and no program.
    ForceDirectories(Dir / "pkg\\UNINST");
    WriteFileBytes(Dir / "pkg\\UNINST\\tiny.log", "x");
    DeleteFile(Dir / "out\\setup.exe");
    EXPECT_EQ(Build(Dir / "tiny.ini", Dir / "stub.exe", {"--single-file"}), ZipVolUnreadable);
    EXPECT_EQ(OutFiles(), std::vector<AnsiString>{});
}
