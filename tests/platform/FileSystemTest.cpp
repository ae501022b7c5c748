// The file system layer, on both backends.
#include "platform/os/FileStream.h"
#include "platform/os/FileSystem.h"
#include "platform/os/HeldFile.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "tests/common/HostTools.h"
#include "tests/common/TestLinks.h"
#include "tests/common/TestPaths.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

#ifndef _WIN32
#include "platform/os/posix/Faults.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

TEST(FileSystem, FilesAreNotFoldersAndFoldersAreNotFiles) {
    TScratchDir dir;
    WriteFileBytes(dir / "f.txt", "x");
    EXPECT_TRUE(FileExists(dir / "f.txt"));
    EXPECT_FALSE(DirectoryExists(dir / "f.txt"));
    EXPECT_TRUE(DirectoryExists(dir.Path()));
    EXPECT_FALSE(FileExists(dir.Path()));
    EXPECT_FALSE(FileExists(dir / "missing"));
    EXPECT_EQ(FileGetAttr(dir / "missing"), -1);
    EXPECT_TRUE(FileGetAttr(dir.Path()) & faDirectory);
}

TEST(FileSystem, FoldersWithParentsAndRemoval) {
    TScratchDir dir;
    EXPECT_TRUE(ForceDirectories(dir / "a\\b\\Каталог\\"));
    EXPECT_TRUE(DirectoryExists(dir / "a\\b\\Каталог"));
    EXPECT_FALSE(CreateDir(dir / "a"));  // exists
    EXPECT_FALSE(RemoveDir(dir / "a"));  // not empty
    EXPECT_TRUE(RemoveDir(dir / "a\\b\\Каталог"));
    WriteFileBytes(dir / "file", "");
    EXPECT_FALSE(ForceDirectories(dir / "file\\sub"));
}

TEST(FileSystem, ReadOnlyFilesAreNotDeletedOrOverwritten) {
    TScratchDir dir;
    const AnsiString f = dir / "ro.txt";
    WriteFileBytes(f, "old");
    ASSERT_TRUE(FileSetAttr(f, FileGetAttr(f) | faReadOnly));
    EXPECT_TRUE(FileGetAttr(f) & faReadOnly);
    EXPECT_FALSE(DeleteFile(f));
    EXPECT_THROW(TFileStream(f, fmCreate), EFCreateError);
    EXPECT_EQ(ReadFileBytes(f), "old");
    ASSERT_TRUE(FileSetAttr(f, FileGetAttr(f) & ~faReadOnly));
    EXPECT_TRUE(DeleteFile(f));
    EXPECT_FALSE(FileExists(f));
}

// What a running program's hold on its file keeps others from (Wine enforces the sharing
// mode across handles and processes as Windows does; on Linux the faults stand for it).
TEST(FileSystem, AFileHeldOpenIsReadButNotDeletedMovedOrReplacedUntilReleased) {
    TScratchDir dir;
    const AnsiString f = dir / "held.dll";
    WriteFileBytes(f, "old");
    WriteFileBytes(dir / "new.dll", "new");
    THeldFile held(f);
    EXPECT_FALSE(DeleteFile(f));
    EXPECT_FALSE(MoveFile(f, dir / "moved.dll"));
    EXPECT_FALSE(CopyFile(dir / "new.dll", f, false));
    EXPECT_THROW(TFileStream(f, fmCreate), EFCreateError);
    EXPECT_EQ(ReadFileBytes(f), "old");
    EXPECT_TRUE(CopyFile(f, dir / "copy.dll", false));
    EXPECT_TRUE(FileSetAttr(f, FileGetAttr(f) & ~faReadOnly));
    held.Release();
    EXPECT_FALSE(held.Held());
    EXPECT_TRUE(DeleteFile(f));
    EXPECT_EQ(ReadFileBytes(dir / "copy.dll"), "old");
    EXPECT_THROW(THeldFile(dir / "missing.dll"), EFOpenError);
}

TEST(FileSystem, MoveNeverReplacesCopyKeepsTime) {
    TScratchDir dir;
    WriteFileBytes(dir / "a", "A");
    WriteFileBytes(dir / "b", "B");
    EXPECT_FALSE(MoveFile(dir / "a", dir / "b"));
    EXPECT_EQ(ReadFileBytes(dir / "b"), "B");
    EXPECT_TRUE(MoveFile(dir / "a", dir / "c"));
    EXPECT_FALSE(FileExists(dir / "a"));
    const int32_t dos = static_cast<int32_t>((30u << 25 | 6u << 21 | 15u << 16) | (8u << 11 | 0u << 5 | 10u));
    ASSERT_TRUE(FileSetDate(dir / "c", dos));
    EXPECT_EQ(FileAge(dir / "c"), dos);
    EXPECT_FALSE(CopyFile(dir / "c", dir / "b", true));
    EXPECT_TRUE(CopyFile(dir / "c", dir / "b", false));
    EXPECT_EQ(ReadFileBytes(dir / "b"), "A");
    EXPECT_EQ(FileAge(dir / "b"), dos);
    EXPECT_EQ(FileSizeOf(dir / "b"), 1);
    EXPECT_TRUE(ReplaceFile(dir / "b", dir / "c"));
    EXPECT_FALSE(FileExists(dir / "b"));
}

TEST(FileSystem, EnumerationListsNamesWithAttributes) {
    TScratchDir dir;
    WriteFileBytes(dir / "один.txt", "1");
    WriteFileBytes(dir / "two.dat", "22");
    ForceDirectories(dir / "sub");
    auto all = FindFiles(dir / "*.*");
    std::vector<AnsiString> names;
    for (const auto& r : all) names.push_back(r.Name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<AnsiString>{"sub", "two.dat", "один.txt"}));
    for (const auto& r : all) {
        if (r.Name == "sub") { EXPECT_TRUE(r.Attr & faDirectory); }
        if (r.Name == "two.dat") { EXPECT_EQ(r.Size, 2); }
    }
    auto txt = FindFiles(dir / "*.txt");
    ASSERT_EQ(txt.size(), 1u);
    EXPECT_EQ(txt[0].Name, "один.txt");
}

// The full listing accounts for every entry: what FindFiles leaves out comes back as unusable,
// with its reason, and a folder that cannot be read is an error, not an empty folder.
TEST(FileSystem, FullListingNamesWhatCannotBeUsed) {
    TScratchDir dir;
    WriteFileBytes(dir / "один.txt", "1");
    ForceDirectories(dir / "sub");
    std::vector<TUnusableEntry> expected;
#ifndef _WIN32
    ASSERT_EQ(RunHost("cd " + ShellQuote(HostPath(dir.Path())) +
                      " && touch 'x\xE4\xB8\xADy' && mkfifo pipe && ln -s nowhere broken"),
              0);
    expected = {{"broken", urCannotExamine}, {"pipe", urNotFileOrFolder}, {"x_y", urNameNotRepresentable}};
#endif
    std::vector<TSearchRec> entries;
    std::vector<TUnusableEntry> unusable;
    ASSERT_TRUE(ListFolder(dir.Path(), entries, unusable));
    std::vector<AnsiString> names;
    for (const auto& r : entries) names.push_back(r.Name + ((r.Attr & faDirectory) ? "\\" : ""));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<AnsiString>{"sub\\", "один.txt"}));
    std::sort(unusable.begin(), unusable.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; });
    ASSERT_EQ(unusable.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(unusable[i].Name, expected[i].Name);
        EXPECT_EQ(unusable[i].Reason, expected[i].Reason) << expected[i].Name;
    }
    EXPECT_FALSE(ListFolder(dir / "missing", entries, unusable));
    EXPECT_FALSE(ListFolder(dir / "один.txt", entries, unusable));
}

TEST(FileStream, OpenErrorsNameThePath) {
    TScratchDir dir;
    try {
        TFileStream f(dir / "нет.zip", fmOpenRead | fmShareDenyWrite);
        FAIL() << "opened a missing file";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message.rfind("Cannot open file \"" + (dir / "нет.zip") + "\". ", 0), 0u) << e.Message;
        EXPECT_GT(e.Message.size(), ("Cannot open file \"" + (dir / "нет.zip") + "\". ").size());
    }
    EXPECT_THROW(TFileStream(dir / "no\\such\\folder.txt", fmCreate), EFCreateError);
}

TEST(FileStream, ReadWriteSeekAndTime) {
    TScratchDir dir;
    {
        TFileStream f(dir / "s.bin", fmCreate);
        EXPECT_EQ(f.Write("hello world", 11), 11);
        EXPECT_EQ(f.Seek(-5, soFromEnd), 6);
        char buf[5];
        EXPECT_EQ(f.Read(buf, 5), 5);
        EXPECT_EQ(std::string(buf, 5), "world");
        EXPECT_EQ(f.GetSize(), 11);
        EXPECT_GT(f.LastWriteTime(), 40000.0);  // some time after 2009
        f.Close();
    }
    EXPECT_NEAR(FileLastWriteTime(dir / "s.bin"), TFileStream(dir / "s.bin", fmOpenRead).LastWriteTime(), 1e-9);
}

// The stream answers "where am I" and a seek to where it is without asking the system; after
// every kind of step the answer and the next byte read are the system's.
TEST(FileStream, ThePositionItKnowsIsTheSystems) {
    TScratchDir dir;
    TFileStream f(dir / "p.bin", fmCreate);
    const auto next = [&f] {
        char c = 0;
        return f.Read(&c, 1) == 1 ? std::string(1, c) : std::string("(end)");
    };
    EXPECT_EQ(f.Seek(0, soFromCurrent), 0);
    EXPECT_EQ(f.Write("0123456789", 10), 10);
    EXPECT_EQ(f.Seek(0, soFromCurrent), 10);
    EXPECT_EQ(f.Seek(3, soFromBeginning), 3);
    EXPECT_EQ(f.Seek(3, soFromBeginning), 3) << "where it is already";
    EXPECT_EQ(next(), "3");
    EXPECT_EQ(f.GetSize(), 10);
    EXPECT_EQ(f.Seek(0, soFromCurrent), 4) << "the size asked for leaves the position";
    char rest[20];
    EXPECT_EQ(f.Read(rest, sizeof rest), 6) << "a read cut short by the end";
    EXPECT_EQ(f.Seek(0, soFromCurrent), 10);
    EXPECT_EQ(next(), "(end)");
    EXPECT_EQ(f.Seek(-2, soFromEnd), 8);
    EXPECT_EQ(next(), "8");
    EXPECT_EQ(f.Seek(-1, soFromBeginning), -1) << "before the start";
    EXPECT_EQ(f.Seek(0, soFromCurrent), 9);
    EXPECT_EQ(next(), "9");
    EXPECT_EQ(f.Seek(2, soFromCurrent), 12) << "past the end";
    EXPECT_EQ(f.Write("C", 1), 1);
    EXPECT_EQ(f.Seek(0, soFromCurrent), 13);
    EXPECT_EQ(f.Seek(10, soFromBeginning), 10);
    char tail[3];
    EXPECT_EQ(f.Read(tail, 3), 3);
    EXPECT_EQ(std::string(tail, 3), std::string("\0\0C", 3));
    f.Close();
    EXPECT_EQ(f.Seek(0, soFromCurrent), -1) << "a closed stream is nowhere";
}

// The archive reader keeps the time it read and compares a fresh reading with ==. Both sides
// of each comparison below are call results, as in the reader: on i686 one of them is kept
// in the x87 unit's 80 bits and the other stored as a double, so only a value that is exactly
// a double compares equal.
// A file made anew is renamed open, never over another file, and goes on being written under
// its new name.
TEST(FileStream, AFileMadeAnewIsRenamedOpenAndNeverReplaces) {
    TScratchDir dir;
    WriteFileBytes(dir / "taken", "T");
    TFileStream f(dir / "new", fmCreateMovable);
    EXPECT_EQ(f.Write("abc", 3), 3);
    EXPECT_FALSE(f.RenameTo(dir / "taken"));
    EXPECT_EQ(ReadFileBytes(dir / "taken"), "T");
    EXPECT_FALSE(f.RenameTo(dir / "nofolder\\x")) << "a folder that is not there";
    EXPECT_EQ(f.FileName(), dir / "new");
    ASSERT_TRUE(f.RenameTo(dir / "moved"));
    EXPECT_EQ(f.FileName(), dir / "moved");
    EXPECT_FALSE(PathExists(dir / "new"));
    EXPECT_EQ(f.Write("def", 3), 3);
    EXPECT_TRUE(f.SetDate(static_cast<int32_t>(0x3C650000)));  // 2010-03-05 00:00
    f.Close();
    EXPECT_EQ(ReadFileBytes(dir / "moved"), "abcdef");
    EXPECT_EQ(FileAge(dir / "moved"), static_cast<int32_t>(0x3C650000));
    EXPECT_FALSE(f.RenameTo(dir / "again")) << "closed";
    EXPECT_FALSE(PathExists(dir / "again"));
}

TEST(FileStream, TheSameTimeReadTwiceComparesEqual) {
    TScratchDir dir;
    const AnsiString path = dir / "t.bin";
    WriteFileBytes(path, "now");  // a time of now, with a fraction of a second
    {
        TFileStream f(path, fmOpenRead);
        EXPECT_TRUE(f.LastWriteTime() == f.LastWriteTime());
        EXPECT_TRUE(FileLastWriteTime(path) == f.LastWriteTime());
    }
    // 2009-07-01 12:34:56, a time no double holds exactly as a fraction of the day.
    ASSERT_TRUE(FileSetDate(path, PartsToDosDateTime({2009, 7, 1, 12, 34, 56})));
    EXPECT_TRUE(FileLastWriteTime(path) == FileLastWriteTime(path));
    EXPECT_EQ(DateTimeToDosDateTime(FileLastWriteTime(path)), PartsToDosDateTime({2009, 7, 1, 12, 34, 56}));
}

TEST(FileSystem, ProgramAndCurrentFolder) {
    const AnsiString self = GetModuleFileName();
    EXPECT_TRUE(FileExists(self)) << self;
    EXPECT_TRUE(DirectoryExists(GetCurrentDir()));
    EXPECT_FALSE(GetSystemDir().empty());
}

TEST(FileSystem, ProgramFileNameForMessages) {
    // Where CP1251 holds the path, the name for messages is the name itself.
    EXPECT_EQ(ShownModuleFileName(), GetModuleFileName());
}

TEST(FileSystem, NamesCompareAsTheHostComparesThem) {
#ifdef _WIN32
    EXPECT_TRUE(SameFileName("C:\\Program Files\\Каталог", "c:\\PROGRAM FILES\\КАТАЛОГ"));
    // The system's own form is the user's on Windows.
    EXPECT_EQ(SystemPath("C:/x//y"), "C:/x//y");
#else
    EXPECT_FALSE(SameFileName("\\opt\\XR4", "\\opt\\xr4"));
#endif
    EXPECT_TRUE(SameFileName("\\opt\\xr4", "\\opt\\xr4"));
    EXPECT_FALSE(SameFileName("\\opt\\xr4", "\\opt\\xr5"));
}

TEST(FileSystem, ProgramsCanBeMadeRunnable) {
    TScratchDir dir;
    WriteFileBytes(dir / "run.sh", "#!/bin/sh\n");
    EXPECT_TRUE(FileMakeExecutable(dir / "run.sh"));
    EXPECT_FALSE(FileMakeExecutable(dir / "absent.sh"));
    EXPECT_FALSE(IsLink(dir / "run.sh"));
    EXPECT_FALSE(IsLink(dir.Path()));
    EXPECT_FALSE(IsLink(dir / "absent.sh"));
#ifndef _WIN32
    // Execute where read is allowed; the listing says which files run.
    struct Case {
        mode_t before, after;
    } const cases[] = {{0644, 0755}, {0600, 0700}, {0640, 0750}, {0755, 0755}};
    for (const Case& c : cases) {
        ASSERT_EQ(::chmod(HostPath(dir / "run.sh").c_str(), c.before), 0);
        EXPECT_TRUE(FileMakeExecutable(dir / "run.sh"));
        struct stat st;
        ASSERT_EQ(::stat(HostPath(dir / "run.sh").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.after) << std::oct << c.before;
    }
    WriteFileBytes(dir / "data.txt", "x");
    ForceDirectories(dir / "folder");
    std::vector<TSearchRec> entries;
    std::vector<TUnusableEntry> unusable;
    ASSERT_TRUE(ListFolder(dir.Path(), entries, unusable));
    for (const std::vector<TSearchRec>& listing : {entries, FindFiles(dir / "*")}) {
        ASSERT_EQ(listing.size(), 3u);
        for (const TSearchRec& e : listing) EXPECT_EQ(e.Executable, e.Name == "run.sh") << e.Name;
    }
#endif
}

// ---- Links ---------------------------------------------------------------------------------

namespace {

// A folder outside the tree, with what a removal must never reach: a read-only file and a
// folder with a file in it. Its state, to compare after.
struct TOutside {
    explicit TOutside(const TScratchDir& dir) : Folder(dir / "outside") {
        ForceDirectories(Folder + "\\sub");
        WriteFileBytes(Folder + "\\precious.txt", "precious");
        FileSetAttr(Folder + "\\precious.txt", FileGetAttr(Folder + "\\precious.txt") | faReadOnly);
        WriteFileBytes(Folder + "\\sub\\deep.txt", "deep");
    }
    void ExpectUntouched() const {
        EXPECT_EQ(ReadFileBytes(Folder + "\\precious.txt"), "precious");
        EXPECT_NE(FileGetAttr(Folder + "\\precious.txt") & faReadOnly, 0) << "the attribute of a file behind a link";
        EXPECT_EQ(ReadFileBytes(Folder + "\\sub\\deep.txt"), "deep");
    }
    AnsiString Folder;
};

}  // namespace

// The test of whether a folder takes files: it leaves nothing, replaces a file of its name but
// never writes through a link of that name, and says no where no file can be made.
TEST(FileSystem, ProbeFileIsMadeAndLeavesNothing) {
    TScratchDir dir;
    TOutside outside(dir);
    const AnsiString folder = dir / "target", probe = folder + "\\probe.tmp";
    struct Case {
        const char* name;
        std::function<void()> before;
        bool made;
        std::vector<AnsiString> left;  // what the folder holds afterwards
    } const cases[] = {
        {"empty folder", [] {}, true, {}},
        {"a file of that name", [&] { WriteFileBytes(probe, "left by another"); }, true, {}},
        {"a read-only file of that name",
         [&] {
             WriteFileBytes(probe, "kept");
             FileSetAttr(probe, FileGetAttr(probe) | faReadOnly);
         },
         false, {"probe.tmp"}},
        {"a folder of that name", [&] { ForceDirectories(probe); }, false, {"probe.tmp"}},
#ifndef _WIN32
        {"a link to a file outside", [&] { MakeFileLink(probe, outside.Folder + "\\precious.txt"); }, true, {}},
        {"a link to nowhere", [&] { MakeFileLink(probe, outside.Folder + "\\new.txt"); }, true, {}},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForceDirectories(folder);
        c.before();
        EXPECT_EQ(ProbeCreateFile(probe), c.made);
        std::vector<AnsiString> left;
        for (const TSearchRec& e : FindFiles(folder + "\\*")) left.push_back(e.Name);
        EXPECT_EQ(left, c.left);
        if (FileExists(probe)) {
            EXPECT_EQ(ReadFileBytes(probe), "kept");
        }
        outside.ExpectUntouched();
        EXPECT_FALSE(PathExists(outside.Folder + "\\new.txt"));
        if (FileExists(probe)) FileSetAttr(probe, FileGetAttr(probe) & ~faReadOnly);
        RemoveTree(folder);
    }
    EXPECT_FALSE(ProbeCreateFile(dir / "no such folder\\probe.tmp"));
}

#ifndef _WIN32
// Killed while it probes, a program leaves no file: the probe never has a name where the file
// system can make unnamed files.
TEST(FileSystem, ProbeFileDoesNotOutliveAKilledProgram) {
    TScratchDir dir;
    const int fd = ::open(HostPath(dir.Path()).c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0) GTEST_SKIP() << "the scratch folder's file system makes no unnamed files: " << std::strerror(errno);
    ::close(fd);
    for (int round = 0; round < 20; ++round) {
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (;;) ProbeCreateFile(dir / "probe.tmp");
        }
        ::usleep(2000 + round * 500);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        EXPECT_TRUE(FindFiles(dir / "*").empty()) << "round " << round;
    }
}
#endif

TEST(FileSystem, LinksAreSeenAsLinks) {
    TScratchDir dir;
    TOutside outside(dir);
    WriteFileBytes(dir / "file", "f");
    ASSERT_TRUE(MakeFolderLink(dir / "folderlink", outside.Folder));
    ForceDirectories(dir / "folder");
    struct Case {
        const char* name;
        bool link, exists, file, folder;
        TPathKind kind;
    } cases[] = {
        {"file", false, true, true, false, pkFile},
        {"folder", false, true, false, true, pkFolder},
        {"folderlink", true, true, false, true, pkLink},
        {"missing", false, false, false, false, pkNothing},
        {"missing\\below", false, false, false, false, pkNothing},
#ifndef _WIN32
        {"filelink", true, true, true, false, pkLink},
        {"dangling", true, true, false, false, pkLink},
#endif
    };
#ifndef _WIN32
    ASSERT_TRUE(MakeFileLink(dir / "filelink", outside.Folder + "\\precious.txt"));
    ASSERT_TRUE(MakeFileLink(dir / "dangling", dir / "nowhere"));
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsLink(dir / c.name), c.link);
        EXPECT_EQ(PathExists(dir / c.name), c.exists);
        EXPECT_EQ(FileExists(dir / c.name), c.file);
        EXPECT_EQ(DirectoryExists(dir / c.name), c.folder);
        EXPECT_EQ(PathKind(dir / c.name), c.kind);
        // One look tells what the separate calls tell, and a link only as a link.
        TFileFacts facts;
        EXPECT_EQ(FileFactsOf(dir / c.name, facts), c.exists);
        EXPECT_EQ(facts.Link, c.link);
        if (c.exists && !c.link) {
            EXPECT_EQ(facts.Attr, FileGetAttr(dir / c.name));
            EXPECT_EQ(facts.Size, FileSizeOf(dir / c.name));
            EXPECT_EQ(facts.DosTime, FileAge(dir / c.name));
            EXPECT_EQ(facts.Executable, FileIsExecutable(dir / c.name));
        }
    }
    WriteFileBytes(dir / "ro.txt", "four");
    ASSERT_TRUE(FileSetAttr(dir / "ro.txt", FileGetAttr(dir / "ro.txt") | faReadOnly));
    TFileFacts ro;
    ASSERT_TRUE(FileFactsOf(dir / "ro.txt", ro));
    EXPECT_EQ(ro.Size, 4);
    EXPECT_NE(ro.Attr & faReadOnly, 0);
    EXPECT_EQ(ro.DosTime, FileAge(dir / "ro.txt"));
    FileSetAttr(dir / "ro.txt", FileGetAttr(dir / "ro.txt") & ~faReadOnly);
    DropFolderLink(dir / "folderlink");
}

// A tree holding links to what lies outside it: every link is removed as a link and nothing
// behind one is deleted or changed, read-only files included. Wine cannot remove a folder
// link as a link (it opens what the link points to), so there the link stays, and what is
// behind it all the same.
TEST(FileSystem, RemoveTreeRemovesLinksAsLinksAndNothingBehindThem) {
    TScratchDir dir;
    TOutside outside(dir);
    const AnsiString tree = dir / "tree";
    ForceDirectories(tree + "\\sub");
    WriteFileBytes(tree + "\\sub\\own.txt", "own");
    FileSetAttr(tree + "\\sub\\own.txt", FileGetAttr(tree + "\\sub\\own.txt") | faReadOnly);
    ASSERT_TRUE(MakeFolderLink(tree + "\\sub\\folderlink", outside.Folder));
#ifndef _WIN32
    ASSERT_TRUE(MakeFileLink(tree + "\\filelink", outside.Folder + "\\precious.txt"));
    ASSERT_TRUE(MakeFileLink(tree + "\\dangling", dir / "nowhere"));
#endif
    const bool removed = RemoveTree(tree);
    outside.ExpectUntouched();
    if (UnderWine()) {
        EXPECT_FALSE(removed);
        EXPECT_TRUE(IsLink(tree + "\\sub\\folderlink"));
        EXPECT_FALSE(FileExists(tree + "\\sub\\own.txt"));
    } else {
        EXPECT_TRUE(removed);
        EXPECT_FALSE(PathExists(tree));
    }

    // The folder to remove is itself a link: the link goes, not what it points to.
    ASSERT_TRUE(MakeFolderLink(dir / "link", outside.Folder));
    EXPECT_EQ(RemoveTree(dir / "link"), !UnderWine());
    EXPECT_EQ(PathExists(dir / "link"), UnderWine());
    outside.ExpectUntouched();
    EXPECT_TRUE(RemoveTree(dir / "missing")) << "nothing there is nothing left";
    if (UnderWine()) {
        DropFolderLink(tree + "\\sub\\folderlink");
        DropFolderLink(dir / "link");
    }
}

TEST(FileSystem, RenameFileNeverReplacesAndMovesALinkItself) {
    TScratchDir dir;
    WriteFileBytes(dir / "a", "A");
    WriteFileBytes(dir / "b", "B");
    EXPECT_FALSE(RenameFile(dir / "a", dir / "b"));
    EXPECT_EQ(ReadFileBytes(dir / "b"), "B");
    EXPECT_TRUE(RenameFile(dir / "a", dir / "c"));
    EXPECT_EQ(ReadFileBytes(dir / "c"), "A");
    EXPECT_FALSE(PathExists(dir / "a"));
#ifndef _WIN32
    ASSERT_TRUE(MakeFileLink(dir / "link", dir / "c"));
    EXPECT_TRUE(RenameFile(dir / "link", dir / "moved"));
    EXPECT_TRUE(IsLink(dir / "moved"));
    EXPECT_EQ(ReadFileBytes(dir / "c"), "A");
#endif
}

#ifndef _WIN32
TEST(FileSystem, LinksAreSeenAsLinksNotFollowed) {
    TScratchDir dir;
    WriteFileBytes(dir / "file.txt", "x");
    ForceDirectories(dir / "folder");
    for (const char* name : {"file.txt", "folder", "nothing"})
        ASSERT_EQ(::symlink(HostPath(dir / name).c_str(), HostPath(dir / ("to-" + AnsiString(name))).c_str()), 0);
    for (const char* name : {"to-file.txt", "to-folder", "to-nothing"}) EXPECT_TRUE(IsLink(dir / name)) << name;
    EXPECT_FALSE(IsLink(dir / "file.txt"));
    EXPECT_FALSE(IsLink(dir / "folder"));
}
#endif

// A file created where a symbolic link stands replaces the link: the file or folder it points
// at, elsewhere, stays as it was, and a link to nothing does not make its target.
TEST(FileStream, CreationReplacesALinkAndNeverWritesThroughIt) {
    TScratchDir dir, elsewhere;
    WriteFileBytes(elsewhere / "target.txt", "outside");
    ForceDirectories(elsewhere / "folder");
    struct TCase {
        const char* Link;
        AnsiString Target;
        bool Folder;
    };
    for (const TCase& c : {TCase{"to-file.txt", elsewhere / "target.txt", false},
                           TCase{"to-folder", elsewhere / "folder", true},
                           TCase{"dangling.txt", elsewhere / "not-there.txt", false}}) {
        SCOPED_TRACE(c.Link);
        const AnsiString link = dir / c.Link;
        std::string why;
        if (!MakeSymbolicLink(link, c.Target, c.Folder, &why)) GTEST_SKIP() << "no symbolic links here: " << why;
        WriteFileBytes(link, "new");
        EXPECT_FALSE(IsLink(link));
        EXPECT_EQ(ReadFileBytes(link), "new");
    }
    EXPECT_EQ(ReadFileBytes(elsewhere / "target.txt"), "outside");
    EXPECT_TRUE(FindFiles(elsewhere / "folder\\*").empty());
    EXPECT_FALSE(FileExists(elsewhere / "not-there.txt"));
}

#ifndef _WIN32
// The two failures a caller must tell from others, met for real: a rename to another file
// system (tmpfs under /dev/shm), and a write that finds no room (/dev/full).
TEST(FileSystem, LastErrorKindTellsACrossVolumeRenameAndAFullDisk) {
    if (!DirectoryExists("\\dev\\shm") || !FileExists("\\dev\\full")) GTEST_SKIP() << "no /dev/shm or /dev/full";
    TScratchDir dir;
    WriteFileBytes(dir / "a", "A");
    const AnsiString there = "\\dev\\shm\\setuptest-rename-" + IntToStr(static_cast<int64_t>(::getpid()));
    EXPECT_FALSE(RenameFile(dir / "a", there));
    EXPECT_EQ(LastErrorKind(), ekCrossVolume);
    EXPECT_FALSE(PathExists(there)) << "nothing is copied";
    EXPECT_TRUE(FileExists(dir / "a"));
    EXPECT_FALSE(RenameFile(dir / "missing", dir / "b"));
    EXPECT_EQ(LastErrorKind(), ekOther);
    TFileStream full("\\dev\\full", fmOpenWrite);
    EXPECT_EQ(full.Write("x", 1), 0);
    EXPECT_EQ(LastErrorKind(), ekDiskFull);
}
#endif

TEST(FileStream, AnExclusiveOpenKeepsEveryOtherExclusiveOpenOut) {
    TScratchDir dir;
    WriteFileBytes(dir / "journal", "j");
    {
        TFileStream first(dir / "journal", fmOpenReadWrite | fmShareExclusive);
        EXPECT_THROW(TFileStream(dir / "journal", fmOpenRead | fmShareExclusive), EFOpenError);
    }
    TFileStream again(dir / "journal", fmOpenRead | fmShareExclusive);
    EXPECT_EQ(again.GetSize(), 1);
}

// Many files at once (more than one deleter's share), read-only ones among them: each result
// in the order given, a folder and what a link points to never deleted, nothing else touched.
TEST(FileSystem, DeleteFilesDeletesManyAtOnceAndSaysWhichAreGone) {
    TScratchDir dir;
    ForceDirectories(dir / "folder");
    WriteFileBytes(dir / "kept.txt", "kept");
    std::vector<AnsiString> paths;
    std::vector<bool> expected;
    for (int i = 0; i < 100; ++i) {
        paths.push_back(dir / Format("f%d", i));
        WriteFileBytes(paths.back(), std::string(static_cast<size_t>(i) * 100, 'x'));
        if (i % 7 == 0) {
            ASSERT_TRUE(FileSetAttr(paths.back(), FileGetAttr(paths.back()) | faReadOnly));
        }
        expected.push_back(true);
    }
    paths.push_back(dir / "missing");
    expected.push_back(true);
    paths.push_back(dir / "folder");
    expected.push_back(false);
#ifndef _WIN32
    ASSERT_TRUE(MakeFileLink(dir / "link", dir / "kept.txt"));
    paths.push_back(dir / "link");
    expected.push_back(true);
    paths.push_back(dir / "refused");
    WriteFileBytes(paths.back(), "refused");
    expected.push_back(false);
    Faults::Set([&](TFaultOp op, const AnsiString& path) { return op == TFaultOp::Delete && path == dir / "refused"; });
#endif
    EXPECT_EQ(DeleteFiles(paths), expected);
#ifndef _WIN32
    Faults::Clear();
    EXPECT_TRUE(FileExists(dir / "refused"));
#endif
    std::vector<AnsiString> left;
    for (const TSearchRec& e : FindFiles(dir / "*")) left.push_back(e.Name);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<AnsiString>{"folder", "kept.txt"
#ifndef _WIN32
                                             ,
                                             "refused"
#endif
              }));
    EXPECT_EQ(ReadFileBytes(dir / "kept.txt"), "kept");
    EXPECT_TRUE(DeleteFiles({}).empty());
}
