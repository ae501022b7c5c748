// A run killed at every step of a small upgrade: for k = 1, 2, ... the run is killed just
// before its k-th change to the machine (a file created, written, dated, moved, deleted, a
// folder made or removed, an attribute set), the next start undoes what it finds, and the
// machine is then exactly as before the run (every file's bytes, time and read-only bit,
// every folder, the registry, the shortcuts, no record left), or, once the run had
// completed, exactly the complete installation; a run after it then completes it. Linux,
// where the fault injector sees every change and a child process can be killed.
#ifndef _WIN32

#include "install/Recovery.h"
#include "tests/install/RunFixture.h"

#include "platform/rtl/SysUtils.h"

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const kRoots[] = {"XR4", "system", "programs", "desktop", "state"};

}  // namespace

class InterruptedRunTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        // What a killed process has written is in the system's cache, which outlives it; the
        // forcing to the disk that guards against a power loss is not what this tries, and
        // costs seconds over a few hundred runs.
        Faults::SetFlushes(false);
        TPackageDescription& p = PackageDescription;
        p.VolumeCount = 2;
        p.KeepFiles.Add("settings.ini");
        p.SelfCopyName = "setup.exe";
        AddShortcuts();
        p.Shortcuts.Add({"%InstallDir%\\docs\\readme.txt", "", "%InstallDir%", "%InstallDir%\\UNINST", "Uninstall"});
        p.Associations.Add({"vrz", "%InstallDir%\\bin", "tool.exe", "Задание VORN", 2});
        WriteFileBytes(p.StartDir + "\\setup.exe", "MZ setup");
        StartupServices().ModuleFileName = [this] { return PackageDescription.StartDir + "\\setup.exe"; };
        Package = p;
    }

    // The package description, settings and component list as the setup window leaves them
    // (the run expands its macros in place).
    void FreshDescription() {
        PackageDescription = Package;
        Settings = TSettings();
        Settings.FinalMessage = false;
        ExcludedNames = std::make_unique<TStringList>();
        ResetInstallExitStatus();
        Application->DestroyForms();
        Driver->Boxes.clear();
    }
    int RunFresh() {
        FreshDescription();
        return Run();
    }

    // Runs the installation in a child process that is killed (SIGKILL: nothing of its own
    // runs after) just before its k-th change to the machine. False when the run ended by
    // itself before that.
    bool RunKilledAt(int k) {
        FreshDescription();
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            int changes = 0;
            Faults::SetErrors([&](TFaultOp op, const AnsiString&) {
                if (op != TFaultOp::Open && ++changes == k) ::kill(::getpid(), SIGKILL);
                return 0;
            });
            Run();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    AnsiString RegistryFile() const { return Home / ".config\\vornsetup\\registry.reg"; }

    // Everything the run may change. `exact`: every file's bytes, time and read-only bit.
    // Otherwise as two complete installations compare: a shortcut by its size (it records
    // the times of its target) and the log without its time.
    std::vector<std::string> Snapshot(bool exact) const {
        std::vector<std::string> out;
        for (const char* root : kRoots) Walk(Dir / root, root, exact, out);
        out.push_back("registry " + (FileExists(RegistryFile()) ? ReadFileBytes(RegistryFile()) : "none"));
        std::sort(out.begin(), out.end());
        return out;
    }
    static void Walk(const AnsiString& folder, const AnsiString& name, bool exact, std::vector<std::string>& out) {
        out.push_back("d " + name);
        for (const TSearchRec& e : FindFiles(folder + "\\*")) {
            const AnsiString path = folder + "\\" + e.Name, shown = name + "\\" + e.Name;
            if (e.Attr & faDirectory) {
                Walk(path, shown, exact, out);
            } else if (!exact && e.Name.ends_with(".lnk")) {
                out.push_back("f " + shown + " link of " + std::to_string(FileSizeOf(path)));
            } else {
                const bool timed = exact || !e.Name.ends_with(".log");
                out.push_back("f " + shown + " " + ReadFileBytes(path) +
                              (timed ? " " + std::to_string(FileLastWriteTime(path)) : "") +
                              ((e.Attr & faReadOnly) ? " ro" : ""));
            }
        }
    }

    // The state before the upgrade, kept aside and put back for each case.
    void Keep() {
        for (const char* root : kRoots) CopyTree(Dir / root, Dir / ("kept\\" + AnsiString(root)));
        CopyFile(RegistryFile(), Dir / "kept\\registry.reg", false);
    }
    void PutBackKept() {
        for (const char* root : kRoots) {
            RemoveTree(Dir / root);
            CopyTree(Dir / ("kept\\" + AnsiString(root)), Dir / root);
        }
        DeleteFile(RegistryFile());
        CopyFile(Dir / "kept\\registry.reg", RegistryFile(), false);
    }
    static void CopyTree(const AnsiString& from, const AnsiString& to) {
        ForceDirectories(to);
        for (const TSearchRec& e : FindFiles(from + "\\*")) {
            if (e.Attr & faDirectory) {
                CopyTree(from + "\\" + e.Name, to + "\\" + e.Name);
            } else {
                ASSERT_TRUE(CopyFile(from + "\\" + e.Name, to + "\\" + e.Name, true));
                FileSetAttr(to + "\\" + e.Name, e.Attr);
            }
        }
    }

    void TearDown() override {
        Faults::SetFlushes(true);
        RunTest::TearDown();
    }

    TPackageDescription Package;
};

TEST_F(InterruptedRunTest, AnUpgradeKilledAtEveryStepIsUndoneByTheNextStart) {
    const TPackageDescription& p = PackageDescription;
    const auto entry = [](const char* name, const std::string& data, uint32_t time) {
        ZipFixture::TFixtureEntry e = Entry(name, data);
        e.DosDateTime = time;
        return e;
    };
    const uint32_t v1 = ZipFixture::DosTime(2011, 1, 2, 3, 4, 6), v2 = ZipFixture::DosTime(2012, 3, 5, 10, 20, 30);
    // The earlier installation, then the user's own touches: a read-only program, the
    // settings changed, a folder of the user's called TEMP.
    WriteVolume(1, {entry("docs/readme.txt", "readme 1", v1), entry("bin/tool.exe", "tool 1", v1),
                    entry("SYSTEM/zubrem.dll", "zubrem 1", v1), entry("settings.ini", "defaults 1", v1)});
    WriteVolume(2, {entry("lib/a.dat", "a 1", v1), entry("docs/more.txt", "more 1", v1)});
    ASSERT_EQ(RunFresh(), ExitInstalled);
    ASSERT_TRUE(FileSetAttr(Target("bin\\tool.exe"), FileGetAttr(Target("bin\\tool.exe")) | faReadOnly));
    WriteFileBytes(Target("settings.ini"), "the user's settings");
    ForceDirectories(Target("TEMP"));
    WriteFileBytes(Target("TEMP\\notes.txt"), "the user's notes");
    Keep();
    const std::vector<std::string> before = Snapshot(true), beforeLoosely = Snapshot(false);

    // The upgrade: changed files, a newer system file, the kept settings, new folders.
    WriteVolume(1, {entry("docs/readme.txt", "readme 2", v2), entry("bin/tool.exe", "tool 2", v2),
                    entry("SYSTEM/zubrem.dll", "zubrem 2", v2), entry("settings.ini", "defaults 2", v2),
                    entry("new/deep/x.txt", "x 2", v2)});
    WriteVolume(2, {entry("docs/more.txt", "more 2", v2), entry("z.txt", "z 2", v2)});
    ASSERT_EQ(RunFresh(), ExitInstalled);
    const std::vector<std::string> complete = Snapshot(false);
    ASSERT_NE(complete, beforeLoosely);

    int undone = 0, completed = 0, told = 0;
    int k = 1;
    for (;; ++k) {
        SCOPED_TRACE("killed before change " + std::to_string(k));
        PutBackKept();
        ASSERT_EQ(Snapshot(true), before);
        if (!RunKilledAt(k)) break;
        const TRecoveryReport report = RecoverInterruptedRuns(RunRecordFolder(), AnsiString());
        if (!report.Text.empty()) {
            ++told;
            EXPECT_TRUE(report.Text.starts_with("Предыдущая установка в каталог \"" + p.InstallDir +
                                                "\" была прервана. Сделанные ею изменения отменены.\r\n"
                                                "Восстановлено прежних файлов: "))
                << report.Text;
            EXPECT_FALSE(report.Incomplete);
        }
        if (Snapshot(true) == before) {
            // Once a run has completed, the next start completes its cleaning, never undoes it.
            EXPECT_EQ(completed, 0) << "undone after a later step had left it complete";
            ++undone;
            EXPECT_EQ(RunFresh(), ExitInstalled);
            EXPECT_EQ(Snapshot(false), complete) << "the run after the undone one";
        } else {
            EXPECT_EQ(Snapshot(false), complete);
            EXPECT_TRUE(report.Text.empty()) << "a completed run is cleaned without a word";
            ++completed;
        }
        if (HasFatalFailure() || HasFailure()) break;
    }
    const int steps = k - 1;
    std::printf("[ crashes  ] %d steps: %d undone (%d told), %d left complete\n", steps, undone, told, completed);
    EXPECT_GT(steps, 50);
    EXPECT_GT(undone, 0);
    EXPECT_GT(completed, 0);
    EXPECT_EQ(undone + completed, steps);
}

#endif
