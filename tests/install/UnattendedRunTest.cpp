// The run with nobody to answer (/SILENT, /VERYSILENT): a held file is tried again for a
// while and then fails the run (or is left as it was with /SKIPHELD), no box reaches the user;
// and the run log, which says what became of every file and reaches the disk line by line.
#include "install/RunLog.h"
#include "platform/os/HeldFile.h"
#include "platform/rtl/CodePage.h"
#include "setup/SetupStart.h"
#include "setup/SetupSwitches.h"
#include "tests/install/RunFixture.h"

#include <chrono>
#include <regex>
#include <sstream>

namespace {

class UnattendedRunTest : public RunTest {
protected:
    // SetUp opens the run log at Dir/run.log after the base fixture is set up, so every line the
    // run writes in a test goes to that file. A failed open stops the test and shows the error
    // text.
    void SetUp() override {
        RunTest::SetUp();
        AnsiString error;
        ASSERT_TRUE(RunLog().Open(LogFile(), error)) << error;
    }
    // The global switches and the message box answerer are reset before the log is closed. Without
    // this, a later test would start in an unattended mode with boxes still answered.
    void TearDown() override {
        SetupSwitches = TSetupSwitches();
        SetMessageBoxAnswerer(nullptr);
        RunLog().Close();
        RunTest::TearDown();
    }
    // The switches of an unattended run, its boxes answered as the program answers them.
    void Unattended(TSetupMode mode, int heldWait, bool skipHeld) {
        SetupSwitches.Mode = mode;
        SetupSwitches.HeldWaitSeconds = heldWait;
        SetupSwitches.SkipHeld = skipHeld;
        AnswerMessageBoxes(true);
    }
    // Only /VERYSILENT creates InstF3 and runs it without a window; every other mode goes through
    // the fixture's own Run. The windowless run must leave the application terminated, and its
    // result is the exit status the run recorded.
    int RunUnattended() {
        if (SetupSwitches.Mode != smVerySilent) return Run();
        Application->CreateForm(InstF3);
        InstF3->RunWithoutWindow();
        EXPECT_TRUE(Application->Terminated());
        return InstallExitStatus();
    }
    AnsiString LogFile() const { return Dir / "run.log"; }
    AnsiString LogText() const {
        AnsiString text;
        // The log is written in UTF-8, so it is converted to the program's code page before it is
        // compared with AnsiString texts.
        Utf8ToAnsi(ReadFileBytes(LogFile()), text);
        return text;
    }
    // Reads the whole file again on each call, so it sees whatever has reached the disk at that
    // moment.
    bool Logged(const AnsiString& text) const { return LogText().find(text) != AnsiString::npos; }
};

TEST_F(UnattendedRunTest, AHeldFileIsTriedAgainThenFailsTheRunOrIsLeftWithSkipHeld) {
    struct Case {
        TSetupMode mode;
        bool skipHeld;
        int status;
        const char* busy;  // what busy.dll holds afterwards
        const char* other;
        AnsiString logged;
    };
    const std::vector<Case> cases = {
        {smSilent, false, ExitRolledBack, "old busy", "old other",
         "занят другой программой и не освободился за 1 с. Продолжение установки невозможно."},
        {smVerySilent, false, ExitRolledBack, "old busy", "old other",
         "занят другой программой и не освободился за 1 с. Продолжение установки невозможно."},
        {smVerySilent, true, ExitInstalledWithProblems, "old busy", "new other",
         "оставлен прежним (ключ /SKIPHELD)"},
    };
    // CreateDirs is put back to this count before each case, so what one run added to the list
    // does not carry into the next.
    const int createDirs = PackageDescription.CreateDirs.Count;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.skipHeld ? " skip" : ""));
        // Clearing the exit status and the forms lets each case start as the first one did.
        ResetInstallExitStatus();
        Application->DestroyForms();
        PackageDescription.CreateDirs.Count = createDirs;
        WriteFileBytes(Target("busy.dll"), "old busy");
        WriteFileBytes(Target("other.dll"), "old other");
        // other.dll comes before busy.dll and z.txt after it. When the run fails at busy.dll, the
        // replaced other.dll must be restored (the log counts 1), and z.txt is never placed.
        WriteVolume(1, {Entry("other.dll", "new other"), Entry("busy.dll", "new busy"), Entry("z.txt", "z")});
        Unattended(c.mode, 1, c.skipHeld);
        Driver->Boxes.clear();
        // busy.dll is held open from here until Release, for the whole run.
        THeldFile busy(Target("busy.dll"));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(RunUnattended(), c.status);
        const auto waited = std::chrono::steady_clock::now() - start;
        busy.Release();
        // A wait of at least one second shows the run tried the file again for HeldWaitSeconds
        // before giving up.
        EXPECT_GE(waited, std::chrono::seconds(1)) << "the held file was not waited for";
        EXPECT_LT(waited, std::chrono::seconds(20));
        // The streamed Boxes[0] is evaluated only when the expectation fails, that is, only when a
        // box exists.
        EXPECT_TRUE(Driver->Boxes.empty()) << "a box reached the user: " << Driver->Boxes[0].Text;
        EXPECT_EQ(ReadFileBytes(Target("busy.dll")), c.busy);
        EXPECT_EQ(ReadFileBytes(Target("other.dll")), c.other);
        EXPECT_EQ(FileExists(Target("z.txt")), c.status != ExitRolledBack);
        EXPECT_TRUE(Logged("\"" + Target("busy.dll") + "\" занят другой программой")) << LogText();
        EXPECT_TRUE(Logged(c.logged)) << LogText();
        if (c.status == ExitRolledBack) {
            EXPECT_TRUE(Logged("Изменения отменены: восстановлено прежних файлов: 1,")) << LogText();
        }
        // z.txt and the log LogPath names are removed so the next case meets the same starting
        // files.
        DeleteFile(Target("z.txt"));
        DeleteFile(LogPath());
    }
}

#ifndef _WIN32
TEST_F(UnattendedRunTest, AFileReleasedWhileTheRunWaitsIsReplaced) {
    WriteFileBytes(Target("busy.dll"), "old");
    WriteVolume(1, {Entry("busy.dll", "new")});
    Unattended(smVerySilent, 30, false);
    // Held for the first three tries; the fourth goes through.
    int tries = 0;
    // A true result makes that move fail as if the file were held. Here that is true for the first
    // three moves onto busy.dll, and the 30-second wait leaves room for the fourth to succeed, so
    // tries ends at 4.
    Faults::Set([&](TFaultOp op, const AnsiString& path) {
        return op == TFaultOp::Move && path == Target("busy.dll") && ++tries <= 3;
    });
    EXPECT_EQ(RunUnattended(), ExitInstalled);
    Faults::Clear();
    EXPECT_EQ(tries, 4);
    EXPECT_EQ(ReadFileBytes(Target("busy.dll")), "new");
    EXPECT_TRUE(Logged("Файл \"" + Target("busy.dll") + "\" освободился")) << LogText();
    EXPECT_TRUE(Driver->Boxes.empty());
}

// A killed run leaves its log up to the step it was at: each line is in the file before the
// run goes on.
TEST_F(UnattendedRunTest, EachLogLineReachesTheFileBeforeTheRunGoesOn) {
    // The hook takes one snapshot of the log file when the staged TEMP\d.txt is first moved. By
    // then the volume reading, a.txt and b.txt must already be on disk, and d.txt not yet.
    WriteFileBytes(Target("b.txt"), "old b");
    WriteVolume(1, {Entry("a.txt", "a"), Entry("b.txt", "new b"), Entry("d.txt", "d")});
    Unattended(smVerySilent, 0, false);
    AnsiString seenAtD;
    Faults::Set([&](TFaultOp op, const AnsiString& path) {
        // The empty() check keeps the first snapshot. Returning false lets every operation go
        // through.
        if (op == TFaultOp::Move && path == Target("TEMP\\d.txt") && seenAtD.empty()) seenAtD = LogText();
        return false;
    });
    EXPECT_EQ(RunUnattended(), ExitInstalled);
    Faults::Clear();
    for (const AnsiString& line : {AnsiString("Чтение тома setup.dat"), "Установлен: " + Target("a.txt"), "Заменён: " + Target("b.txt")})
        EXPECT_NE(seenAtD.find(line), AnsiString::npos) << line << " is not in the file yet:\n" << seenAtD;
    EXPECT_EQ(seenAtD.find(Target("d.txt")), AnsiString::npos);
    EXPECT_TRUE(Logged("Установлен: " + Target("d.txt")));
    EXPECT_TRUE(Logged("Итог: Установка задачника VORN for Zat успешно завершена."));
}
#endif

TEST_F(UnattendedRunTest, TheLogSaysWhatBecameOfEveryFileWithTheTime) {
    TPackageDescription& p = PackageDescription;
    // keep.ini is in KeepFiles, so "mine" must stay. SAMPLES excludes the Samples folder despite
    // the different letter case, and the log writes that entry's name with a backslash.
    p.KeepFiles.Add("keep.ini");
    ExcludedNames->Add("SAMPLES");
    WriteFileBytes(Target("keep.ini"), "mine");
    WriteFileBytes(Target("b.txt"), "old b");
    WriteVolume(1, {Entry("keep.ini", "theirs"), Entry("b.txt", "new b"), Entry("Samples/s.txt", "s"), Entry("z.txt", "z")});
    Unattended(smVerySilent, 0, false);
    EXPECT_EQ(RunUnattended(), ExitInstalled);
    const AnsiString log = LogText();
    for (const AnsiString& line : {"Оставлен прежний (не заменяется): " + Target("keep.ini"), "Заменён: " + Target("b.txt"),
                                   AnsiString("Пропущен (каталог не устанавливается): Samples\\s.txt"),
                                   "Установлен: " + Target("z.txt"),
                                   "Журнал для программы удаления записан: " + LogPath(),
                                   AnsiString("Итог: Установка задачника VORN for Zat успешно завершена.")})
        EXPECT_NE(log.find(line), AnsiString::npos) << line << "\n" << log;
    // Every line starts with its date and time, to the millisecond.
    const std::string raw = ReadFileBytes(LogFile());
    // The file starts with the UTF-8 byte order mark, so the lines are parsed from offset 3.
    ASSERT_TRUE(raw.starts_with("\xEF\xBB\xBF"));
    size_t lines = 0;
    // Each line must end in CR LF, and each pass counts one line.
    for (size_t at = 3; at < raw.size(); ++lines) {
        const size_t end = raw.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "a line without its end";
        const std::string line = raw.substr(at, end - at);
        ASSERT_GE(line.size(), 24u);
        // The first 24 characters are "YYYY-MM-DD HH:MM:SS.mmm ". Digits sit at the listed
        // positions, and the separators at 4, 7, 10, 13, 16, 19 and 23 joined give "-- ::. ".
        for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 11u, 12u, 14u, 15u, 17u, 18u, 20u, 21u, 22u})
            EXPECT_TRUE(line[i] >= '0' && line[i] <= '9') << line;
        EXPECT_EQ(line.substr(4, 1) + line.substr(7, 1) + line.substr(10, 1) + line.substr(13, 1) + line.substr(16, 1) +
                      line.substr(19, 1) + line.substr(23, 1),
                  "-- ::. ")
            << line;
        at = end + 2;
    }
    EXPECT_GT(lines, 6u);
}

}  // namespace

namespace {

// Every line of the log starts with its local time to the millisecond; the default name has
// the time and the process in it.
TEST(RunLogFormat, LinesStartWithTheTimeAndTheDefaultNameHasTimeAndProcess) {
    TScratchDir dir;
    const AnsiString path = dir / "run.log";
    AnsiString error;
    ASSERT_TRUE(RunLog().Open(path, error)) << error;
    LogLine("первая");
    // A line break inside a message is written as a space, so the text stays on one log line.
    LogLine("вторая\r\nв две строки");
    RunLog().Close();
    const std::string bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    AnsiString text;
    Utf8ToAnsi(bytes.substr(3), text);
    // getline splits only at LF, so each line keeps its CR, which the pattern expects at the end.
    const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (.*)\r)");
    std::vector<AnsiString> rest;
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, line)) << l;
        rest.push_back(m[1]);
    }
    EXPECT_EQ(rest, (std::vector<AnsiString>{"первая", "вторая в две строки"}));
    // The name joins the folder, the program's name without ".exe", a date starting with 20, the
    // time and the process number, as in C:\TEMP\setup-YYYYMMDD-HHMMSS-4242.log.
    const AnsiString name = DefaultRunLogName("C:\\TEMP", "C:\\DIST\\setup.exe", 4242);
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(C:\\TEMP\\setup-20\d{6}-\d{6}-4242\.log)"))) << name;
    // A program name with no folder or extension is used as it stands.
    EXPECT_TRUE(std::regex_match(DefaultRunLogName("T", "P", 7), std::regex(R"(T\\P-\d{8}-\d{6}-7\.log)")));
}

}  // namespace
