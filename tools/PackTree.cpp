// The walk of the package folder. Folder entries come first so that the last entry of the
// last volume is always a file: the setup program takes the event of that entry as the sign
// that the whole package has been extracted.
#include "tools/PackTree.h"

#include "platform/os/FileSystem.h"
#include "platform/rtl/SysUtils.h"
#include "unzip/decode/SafeNames.h"

#include <algorithm>
#include <map>

namespace {

// Turns the listing's reason into the words that follow the entry's name in a problem line. The
// return after the switch handles a value outside the three listed reasons.
const char* UnusableText(TUnusableReason reason) {
    switch (reason) {
        case urNameNotRepresentable: return "a name that code page 1251 cannot hold (shown with _)";
        case urCannotExamine: return "cannot be examined (a link to nothing?)";
        case urNotFileOrFolder: return "neither a file nor a folder";
    }
    return "unusable";
}

// Folders and files are kept in separate lists so that ReadPackTree can put every folder before
// every file. Problems refers to the caller's list, so each problem found during the walk goes
// straight into it.
struct TWalk {
    std::vector<TPackItem> Folders;
    std::vector<TPackItem> Files;
    std::vector<AnsiString>& Problems;

    // `prefix` is the entry name of `path` ("" for the package folder itself).
    void Folder(const AnsiString& path, const AnsiString& prefix) {
        std::vector<TSearchRec> entries;
        std::vector<TUnusableEntry> unusable;
        // A folder that cannot be listed adds one problem and no entries, and the walk continues
        // with its siblings. The package folder's prefix is empty, so it is named in words
        // instead.
        if (!ListFolder(path, entries, unusable)) {
            Problems.push_back((prefix.empty() ? AnsiString("the package folder") : prefix) +
                               ": cannot be read: " + LastErrorMessage());
            return;
        }
        for (const TUnusableEntry& u : unusable) Problems.push_back(prefix + u.Name + ": " + UnusableText(u.Reason));
        // Case-insensitive order comes first, with byte order as the tiebreak. "A.txt" and "a.txt"
        // therefore always come out in the same order, and the letter-case check in ReadPackTree
        // reports them the same way on every run.
        std::sort(entries.begin(), entries.end(), [](const TSearchRec& a, const TSearchRec& b) {
            const int c = AnsiCompareText(a.Name, b.Name);
            return c != 0 ? c < 0 : a.Name < b.Name;
        });
        // Subfolders are entered only after the loop, so a folder's own files come before its
        // subfolders' files. The pointers stay valid because `entries` does not change until this
        // call returns.
        std::vector<const TSearchRec*> subfolders;
        for (const TSearchRec& e : entries) {
            TPackItem item;
            item.IsFolder = (e.Attr & faDirectory) != 0;
            item.Name = prefix + e.Name + (item.IsFolder ? "\\" : "");
            item.Source = path + "\\" + e.Name;
            item.Size = e.Size;
            item.DosTime = e.Time;
            // Only the DOS attribute bits the volume keeps are copied; any other bit from the
            // listing is dropped.
            item.Attr = e.Attr & (faReadOnly | faHidden | faSysFile | faDirectory | faArchive);
            item.Executable = e.Executable;
            const AnsiString problem = PackNameProblem(item.Name);
            // A refused folder never reaches `subfolders`, so nothing under it is walked or
            // reported.
            if (!problem.empty()) {
                Problems.push_back(item.Name + ": " + problem);
                continue;
            }
            // MaxPackFileSize is 2147483635, so a file of 2147483636 bytes is refused here.
            // Folders are not size-checked.
            if (!item.IsFolder && item.Size > MaxPackFileSize) {
                Problems.push_back(item.Name + ": " + IntToStr(item.Size) +
                                   " bytes; an entry holds less than 2 GiB (at most " + IntToStr(MaxPackFileSize) +
                                   " bytes)");
                continue;
            }
            if (item.IsFolder) {
                Folders.push_back(item);
                subfolders.push_back(&e);
            } else {
                Files.push_back(item);
            }
        }
        // Each level extends the prefix by one name, for example "" to "docs\" to "docs\img\",
        // which gives entry names relative to the package folder.
        for (const TSearchRec* sub : subfolders) Folder(path + "\\" + sub->Name, prefix + sub->Name + "\\");
    }
};

}  // namespace

// The colon is checked before anything else. The name is then split into its directory (ending
// with "\") and its last part. For example, "docs\img\" gives bare "docs\img", cut 4, directory
// "docs\" and last part "img". A name with no "\" has an empty directory.
AnsiString PackNameProblem(const AnsiString& name) {
    if (name.find(':') != AnsiString::npos) return "unsafe name: " + AnsiString(UnsafeNameText(unForbiddenCharacter));
    const bool folder = !name.empty() && name.back() == '\\';
    const AnsiString bare = folder ? name.substr(0, name.size() - 1) : name;
    const size_t cut = bare.rfind('\\');
    const AnsiString directory = cut == AnsiString::npos ? AnsiString() : bare.substr(0, cut + 1);
    const TUnsafeName reason = CheckEntryName(directory, bare.substr(directory.size()));
    return reason == unSafe ? AnsiString() : "unsafe name: " + AnsiString(UnsafeNameText(reason));
}

// `before` counts the problems already in the list, so the result and the "no file" test look only
// at problems this call adds.
bool ReadPackTree(const AnsiString& folder, std::vector<TPackItem>& items, std::vector<AnsiString>& problems) {
    items.clear();
    const size_t before = problems.size();
    if (!DirectoryExists(folder)) {
        problems.push_back("the package folder does not exist");
        return false;
    }
    // The trailing backslash is removed so that each Source is joined with exactly one "\".
    TWalk walk{{}, {}, problems};
    walk.Folder(ExcludeTrailingBackslash(folder), AnsiString());

    // Windows would make one file (or folder) of two names that differ only in letter case.
    std::map<AnsiString, const TPackItem*> seen;
    // emplace keeps the first name seen for each upper-case key, so the problem line names the
    // earlier entry first and the later one second.
    for (const auto* list : {&walk.Folders, &walk.Files})
        for (const TPackItem& item : *list) {
            const auto [at, fresh] = seen.emplace(AnsiUpperCase(item.Name), &item);
            if (!fresh) problems.push_back(at->second->Name + " and " + item.Name + ": names that differ only in letter case");
        }
    // "no file" is reported only when nothing else went wrong, so a folder that could not be read
    // does not also produce this line.
    if (walk.Files.empty() && problems.size() == before) problems.push_back("the package folder holds no file");

    // The items are filled (folders, then files) even when there are problems.
    items = std::move(walk.Folders);
    items.insert(items.end(), walk.Files.begin(), walk.Files.end());
    return problems.size() == before;
}

// `top` is the first name component in upper case. `topLevel` is true for "TEMP" and "TEMP\" but
// not for "TEMP\x". The log check runs before the top-level test because the log lies below
// UNINST. With logFileName "install.log", both "uninst\install.log" and "UNINST\INSTALL.LOG.NEW"
// are refused.
AnsiString OwnNameProblem(const AnsiString& name, const AnsiString& logFileName) {
    const size_t slash = name.find('\\');
    const AnsiString top = AnsiUpperCase(name.substr(0, slash));
    const bool topLevel = slash == AnsiString::npos || slash + 1 == name.size();
    const AnsiString upper = AnsiUpperCase(name);
    const AnsiString log = AnsiUpperCase("UNINST\\" + logFileName);
    if (!logFileName.empty() && (upper == log || upper == log + ".NEW"))
        return "the installation log, the uninstaller's list of what to delete: the setup program writes it";
    if (!topLevel) return AnsiString();
    if (top == "TEMP") return "the setup program's staging folder, deleted with what it holds after each run";
    if (top == "UNINST") return "the setup program's folder of the installation log and the uninstaller's shortcut";
    if (top == "$$TFILE$.TMP") return "the file the setup program makes and deletes to test the target folder";
    // "$$BACKUP$" followed only by digits matches, as in "$$BACKUP$" or "$$BACKUP$12". The search
    // starts after the nine-character prefix, so an empty remainder also gives npos. "$$BACKUP$X"
    // does not match.
    if (top.starts_with("$$BACKUP$") &&
        top.find_first_not_of("0123456789", std::string_view("$$BACKUP$").size()) == AnsiString::npos)
        return "the setup program's folder of copies of the files a run replaces";
    return AnsiString();
}
