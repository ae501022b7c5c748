// zipvol's commands. Packing is ZipPack's; listing reads the directory only; testing
// extracts into a scratch folder that is removed afterwards; extracting recreates the
// entries' folders. Failures are collected from the component's events and named one per
// line on the error stream.
#include "tools/ZipVolCommand.h"

#include "tools/ZipBuild.h"

#include "platform/os/Console.h"
#include "platform/os/FileSystem.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "unzip/UnZipper.h"
#include "unzip/Wildcard.h"
#include "unzip/ZipFormat.h"
#include "unzip/ZipExceptions.h"
#include "unzip/decode/SafeNames.h"

#include <map>
#include <memory>

namespace {

#ifdef ZIPVOL_HAVE_ZLIB
// With zlib the help's usage lines offer both methods; the literal is spliced into Help by
// string-literal adjacency, so changing it changes the printed usage.
#define ZIPVOL_METHODS "deflate|store"
#define ZIPVOL_METHOD_HELP                                                                        \
    "--method deflate     entries deflated through zlib (the default); a file that deflating\n" \
    "                     would not make smaller is stored\n"                                    \
    "--method store       entries stored as they are\n"
#else
// Without zlib only store is offered, in both the usage lines and the method help.
#define ZIPVOL_METHODS "store"
#define ZIPVOL_METHOD_HELP \
    "--method store       entries stored as they are: this zipvol was built without zlib\n"
#endif

// Printed whole by --help; ZipVolMain then adds a line naming the package this build packs for, or
// saying pack is unavailable.
const char* const Help =
    "zipvol - packs, lists, tests and extracts the data volumes of a package with the setup\n"
    "program's own archive reader.\n"
    "\n"
    "usage:\n"
    "  zipvol pack FOLDER OUTDIR [--volumes N | --volume-size SIZE] [--method " ZIPVOL_METHODS "]\n"
    "  zipvol list ARCHIVE [PATTERN...]\n"
    "  zipvol test ARCHIVE [-p PASSWORD] [PATTERN...]\n"
    "  zipvol extract ARCHIVE -d DIR [-p PASSWORD] [--overwrite always|never|prompt] [PATTERN...]\n"
    "  zipvol build DESCRIPTION FOLDER OUTDIR [--single-file] [--platform windows|linux]\n"
    "               [--sign CERT.pfx [--password-file FILE] [--timestamp URL]]\n"
    "               [--stub SETUP] [--method " ZIPVOL_METHODS "]\n"
    "  zipvol describe SETUP\n"
    "  zipvol --help\n"
    "\n"
    "pack     writes the data volumes of the package this zipvol was built with (named below)\n"
    "         from the files under FOLDER: OUTDIR/setup.dat, setup.dat2, ... as complete ZIP\n"
    "         archives, every file encrypted with the setup program's password, folders,\n"
    "         times and attributes kept; then reads every volume back with the setup\n"
    "         program's reader, and only then replaces the old volumes. It refuses what the\n"
    "         setup program could not install: names it would not write, names equal but for\n"
    "         letter case, a file of 2 GiB or more, more than 65,520 entries in a volume, a\n"
    "         volume count other than the package's.\n"
    "--volumes N          the package's number of volumes (the default); the files are split\n"
    "                     in runs of about equal size\n"
    "--volume-size SIZE   fill each volume up to SIZE bytes (K, M, G: KiB, MiB, GiB); the\n"
    "                     volumes that result must be as many as the package has\n"
    ZIPVOL_METHOD_HELP
    "\n"
    "build    makes a setup program from a package description file (see README.txt), with no\n"
    "         compiler: OUTDIR/setup.exe (--platform linux: OUTDIR/setup) is the prebuilt\n"
    "         setup program beside zipvol (or --stub SETUP) with the description appended,\n"
    "         the volumes are packed from FOLDER as pack packs them (for the description's\n"
    "         product, volume count and password; without Password one is made at random),\n"
    "         and the documents of its [Documents] are copied as readme.txt and license.txt.\n"
    "         A description with mistakes is refused, each mistake named; nothing is built.\n"
    "--single-file        the volumes and the documents go inside the program, after its\n"
    "                     image: one file to download (it then reads no setup.ini beside\n"
    "                     it, unless the description says SettingsBeside=1)\n"
    "--sign CERT.pfx      signs setup.exe with Authenticode (SHA-256) through osslsigncode,\n"
    "                     which must be on PATH; the PKCS#12 password is the first line of\n"
    "                     --password-file; --timestamp has an RFC 3161 server countersign\n"
    "describe prints the package description a built setup program carries, and checks\n"
    "         the CRC-32 of everything appended to it\n"
    "\n"
    "list     size, packed size, method, date, CRC-32, encryption (E) and full name of every\n"
    "         entry, then the totals; a name marked ! holds a character that code page 1251\n"
    "         cannot hold (it is shown as _ and never extracted)\n"
    "test     extracts the entries into a scratch folder, checks every CRC-32, removes the folder\n"
    "extract  extracts the entries under DIR, recreating their folders\n"
    "\n"
    "-p PASSWORD          password of encrypted entries (taken as code page 1251 text)\n"
    "--overwrite MODE     an existing file: always replaced, never replaced, or asked for\n"
    "                     (prompt, the default; the end of input answers no)\n"
    "PATTERN              selects entries by their full name: * any run of characters, ? one\n"
    "                     character, <a-z> a set; letters match either case; / or \\ separate\n"
    "                     folders. Without patterns every entry is selected.\n"
    "\n"
    "A numbered set is named by its last volume (set.zip); the others are set.001, set.002, ...\n"
    "in the same folder.\n"
    "\n"
    "exit status: 0 every selected entry passed (pack: the volumes are in place), 1 some entry\n"
    "failed (each is named on the error stream with its reason: bad CRC, bad password,\n"
    "skipped, unsafe name, unknown compression method, damaged) or the directory had to be\n"
    "rebuilt from the local headers (pack: a volume did not read back), 2 the archive could\n"
    "not be read (pack: refused, or the volumes could not be written; nothing was replaced).\n";

// Every name it returns is at most seven characters, the width List pads the Method column to. The
// four Reduce factors are numbered from zmReduced1: zmReduced1 + 2 gives "Reduce3". Any method
// without a name shows its number: method 99 gives "M99".
AnsiString MethodName(uint16_t method) {
    if (method >= zmReduced1 && method <= zmReduced4) return "Reduce" + IntToStr(method - zmReduced1 + 1);
    switch (method) {
        case zmStored: return "Stored";
        case zmShrunk: return "Shrunk";
        case zmImploded: return "Implode";
        case zmDeflated: return "Deflate";
        default: return "M" + IntToStr(method);
    }
}

// What a method without a decoder is, for the reason of its refusal, where writers of today
// use it.
AnsiString MethodKind(uint16_t method) {
    // The suffix begins with a space, so the skip reason reads as one phrase, such as "unknown
    // compression method N (BZip2)". Other methods get an empty suffix and the reason ends at the
    // number.
    switch (method) {
        case zmDeflate64: return " (Deflate64)";
        case zmBZip2: return " (BZip2)";
        case zmLzma: return " (LZMA)";
        case zmAes: return " (AES encryption)";
        default: return AnsiString();
    }
}

// A name or text from the archive as one line of output: control characters in caret
// notation (^A for 0x01, ^? for 0x7F), as Info-ZIP shows them, so that a name can neither
// break the one-line-per-entry output nor move the terminal's cursor.
AnsiString Shown(const AnsiString& text) {
    AnsiString out;
    // The result is never shorter than the input, since each control byte becomes two characters.
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // The unsigned cast keeps bytes 0x80 and above, such as code page 1251 letters, out of
        // this test. With a signed char they would be negative and would be turned into carets.
        if (b < 0x20 || b == 0x7F) {
            out += '^';
            out += static_cast<char>(b ^ 0x40);
        } else {
            out += c;
        }
    }
    return out;
}

// The result is always 16 characters, "YYYY-MM-DD HH:MM", with the seconds dropped. List's header
// reserves 16 dashes for it.
AnsiString DateText(uint32_t dos) {
    const TDateParts p = DosDateTimeToParts(static_cast<int32_t>(dos));
    return Format("%4.4d-%2.2d-%2.2d %2.2d:%2.2d", p.Year, p.Month, p.Day, p.Hour, p.Minute);
}

// Text longer than the width is returned whole, not cut. A total of more than ten digits pushes
// the rest of its line to the right.
AnsiString PadLeft(const AnsiString& text, size_t width) {
    return text.size() >= width ? text : AnsiString(width - text.size(), ' ') + text;
}

AnsiString PadRight(const AnsiString& text, size_t width) {
    return text.size() >= width ? text : text + AnsiString(width - text.size(), ' ');
}

// The answers zipvol gives to the archive reader's message boxes: the overwrite question is
// asked on the terminal when the user chose prompting; every other box takes the answer
// that lets the work go on (the entry's failure is named with its reason at the end).
class TZipVolDialogs : public TDialogBackend {
public:
    // askOverwrite is true only for extract with --overwrite prompt. test never asks, because it
    // always overwrites inside its own scratch folder.
    TZipVolDialogs(TZipVolConsole& console, bool askOverwrite) : FConsole(console), FAsk(askOverwrite) {}
    int MessageBox(const TMessageBoxRequest& request) override {
        // Only a yes/no box with this caption is the overwrite question; every other box goes to
        // DefaultAnswer.
        if (FAsk && request.Buttons == (mbYes | mbNo) && request.Caption == "File Exists Alert") {
            for (;;) {
                // The question goes to the error stream, so standard output keeps only the listing
                // or the summary.
                FConsole.Err(request.Text + " [y/n] ");
                AnsiString answer;
                // At the end of input the answer is no. The newline ends the unanswered question
                // line so that later messages start on a fresh line.
                if (!FConsole.ReadLine(answer)) {
                    FConsole.Err("\n");
                    return mrNo;
                }
                // The answer is trimmed and lowercased. The Russian forms of yes and no are
                // accepted beside the English ones.
                const AnsiString a = AnsiLowerCase(Trim(answer));
                if (a == "y" || a == "yes" || a == "д" || a == "да") return mrYes;
                // An empty line counts as no. Any other answer repeats the question until one of
                // these words or the end of input.
                if (a == "n" || a == "no" || a == "н" || a == "нет" || a.empty()) return mrNo;
            }
        }
        return DefaultAnswer(request.Buttons);
    }

private:
    TZipVolConsole& FConsole;
    bool FAsk;
};

// Installs a backend for the lifetime of one command.
struct TBackendScope {
    // The destructor clears the backend even when the command throws, so dialogs holding a
    // reference to the console do not outlast the command.
    explicit TBackendScope(std::unique_ptr<TDialogBackend> backend) { SetDialogBackend(std::move(backend)); }
    ~TBackendScope() { SetDialogBackend(nullptr); }
};

struct TCommandLine {
    AnsiString Command;
    AnsiString Archive;
    AnsiString DestDir;
    AnsiString Password;
    // Prompt is the default, as the help says. Only extract's --overwrite changes it.
    TUZOverwriteMode Overwrite = Prompt;
    TStringList Patterns;
};

// Parses the arguments; an empty text, or the text of what is wrong.
AnsiString Parse(const std::vector<AnsiString>& args, TCommandLine& line) {
    // pack, build and describe are dispatched before parsing, so only list, test and extract reach
    // this point.
    if (args.empty()) return "no command (zipvol --help tells them)";
    line.Command = args[0];
    if (line.Command != "list" && line.Command != "test" && line.Command != "extract")
        return "unknown command " + line.Command;
    for (size_t i = 1; i < args.size(); ++i) {
        const AnsiString& a = args[i];
        // Moves i onto the value so that the value is not taken as the archive or a pattern.
        // Returns false when the option is the last argument.
        auto value = [&](AnsiString& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        // An option that does not belong to the command falls through to the archive or pattern
        // branches. With list, "-p" becomes the archive name or a pattern.
        if (a == "-p" && line.Command != "list") {
            if (!value(line.Password)) return "-p needs a password";
        } else if (a == "-d" && line.Command == "extract") {
            if (!value(line.DestDir)) return "-d needs a folder";
        } else if (a == "--overwrite" && line.Command == "extract") {
            AnsiString mode;
            if (!value(mode)) return "--overwrite needs always, never or prompt";
            if (mode == "always") line.Overwrite = Always;
            else if (mode == "never") line.Overwrite = Never;
            else if (mode == "prompt") line.Overwrite = Prompt;
            else return "--overwrite needs always, never or prompt, not " + mode;
        } else if (line.Archive.empty()) {
            line.Archive = SystemSeparators(a);
        } else {
            line.Patterns.Add(SystemSeparators(a));
        }
    }
    if (line.Archive.empty()) return "no archive named";
    if (line.Command == "extract" && line.DestDir.empty()) return "extract needs -d DIR";
    return AnsiString();
}

// No pattern selects every entry. Otherwise pattern and name are both lowercased so letters match
// either case, and one matching pattern is enough.
bool Selected(const TStringList& patterns, const AnsiString& fullName) {
    if (patterns.Count() == 0) return true;
    const AnsiString name = LowerCase(fullName);
    for (const AnsiString& p : patterns.Lines)
        if (IsMatch(LowerCase(p), name)) return true;
    return false;
}

// A directory rebuilt from the local headers is named as a failure of the archive: entries
// may be missing, and the listing and counts come from the local headers. True when it was.
bool ReportRebuilt(const TUnZipper& zip, const TCommandLine& line, TZipVolConsole& console) {
    // Nothing is printed for a directory that was read normally.
    if (!zip.RebuiltDirectory()) return false;
    const int found = zip.Count(), declared = zip.DeclaredEntries();
    AnsiString text = "zipvol: " + HostSeparators(line.Archive) +
                      ": its central directory could not be read; rebuilt from the local headers: " +
                      IntToStr(found) + (found == 1 ? " entry" : " entries") + " found";
    // A negative declared count leaves the end record's number out of the message.
    if (declared >= 0) text += ", " + IntToStr(declared) + " named by its end record";
    console.Err(text + "\n");
    return true;
}

int List(TUnZipper& zip, const TCommandLine& line, TZipVolConsole& console) {
    // Opening and closing reads the directory only. Count and Entry still serve the entries
    // afterwards, and no entry data is read.
    zip.OpenZip();
    zip.CloseZip();
    console.Out(PadLeft("Length", 10) + "  " + PadLeft("Packed", 10) + "  " + PadRight("Method", 7) + "  " +
                PadRight("Date", 11) + PadRight("Time", 6) + PadRight("CRC-32", 8) + "  E  Name\n");
    console.Out(AnsiString(10, '-') + "  " + AnsiString(10, '-') + "  " + AnsiString(7, '-') + "  " + AnsiString(16, '-') +
                " " + AnsiString(8, '-') + "  -  ----\n");
    int64_t size = 0, packed = 0;
    int files = 0;
    AnsiString text;
    for (int i = 0; i < zip.Count(); ++i) {
        const TZipHeaderInfo& e = zip.Entry(i);
        if (!Selected(line.Patterns, e.FullName())) continue;
        ++files;
        // Each size is taken as unsigned 32 bits and summed into 64-bit totals, so many large
        // entries cannot overflow the totals.
        size += static_cast<uint32_t>(e.UnpackedSize);
        packed += static_cast<uint32_t>(e.PackedSize);
        text += PadLeft(IntToStr(static_cast<uint32_t>(e.UnpackedSize)), 10) + "  " +
                PadLeft(IntToStr(static_cast<uint32_t>(e.PackedSize)), 10) + "  " + PadRight(MethodName(e.Method), 7) +
                "  " + DateText(e.DosDateTime) + " " + Format("%8.8x", e.Crc) + "  " + (e.IsEncrypted() ? "E" : "-") +
                "  " + (e.NameNotRepresentable ? "!" : "") + Shown(HostSeparators(e.FullName())) + "\n";
        // Lines are sent in batches of about 60,000 characters, so a large directory is not held
        // as one string.
        if (text.size() > 60000) {
            console.Out(text);
            text.clear();
        }
    }
    console.Out(text);
    // The gap spans the Method, Date, CRC-32 and E columns with their separators, 41 spaces, so
    // the entry count lands under the Name column.
    const AnsiString gap(2 + 7 + 2 + 16 + 1 + 8 + 2 + 1 + 2, ' ');
    console.Out(AnsiString(10, '-') + "  " + AnsiString(10, '-') + gap + "----\n");
    console.Out(PadLeft(IntToStr(size), 10) + "  " + PadLeft(IntToStr(packed), 10) + gap + IntToStr(files) +
                (files == 1 ? " entry\n" : " entries\n"));
    // A listing from a rebuilt directory exits with 1 even though every line was printed.
    return ReportRebuilt(zip, line, console) ? ZipVolSomeFailed : ZipVolPassed;
}

int Extract(TUnZipper& zip, const TCommandLine& line, TZipVolConsole& console, AnsiString& missingVolume) {
    const bool test = line.Command == "test";
    // The backend is installed before UnZip, which is when the reader raises its message boxes.
    TBackendScope scope(std::make_unique<TZipVolDialogs>(console, !test && line.Overwrite == Prompt));

    AnsiString scratch;
    if (test) {
        // The scratch folder is named after the process id. If that folder exists, -1, -2 and so
        // on are appended until a free name is found: with zipvol-test-4242 present, the next try
        // is zipvol-test-4242-1.
        scratch = Console::TempDir() + "\\zipvol-test-" + IntToStr(Console::ProcessId());
        for (int n = 1; DirectoryExists(scratch); ++n)
            scratch = Console::TempDir() + "\\zipvol-test-" + IntToStr(Console::ProcessId()) + "-" + IntToStr(n);
    }
    zip.SetDestDir(test ? scratch : SystemSeparators(line.DestDir));
    zip.RecreateDirs = true;
    // test always overwrites, since nothing outside the new scratch folder is written.
    zip.OverwriteMode = test ? Always : line.Overwrite;
    zip.Password = line.Password;
    // Without patterns every entry is extracted; otherwise the reader selects by the same patterns
    // the command line gave.
    zip.DoAll = line.Patterns.Count() == 0;
    zip.SetFilesList(line.Patterns);
    zip.DoProcessMessages = false;

    // Keyed by entry index, so an entry named by several events is reported once, with its last
    // reason, and the report comes out in directory order.
    std::map<int, AnsiString> failures;
    int selected = 0, passed = 0;
    // The reader's own count of selected entries; the final check compares UnZip's result with it.
    zip.OnStartUnZipInfo = [&](TUnZipper*, int n, int64_t, bool&) { selected = n; };
    zip.OnEndUnZip = [&](TUnZipper*, int i, const AnsiString&) {
        ++passed;
        // An entry that ends extracted is not reported, even if an earlier event named a failure
        // for it.
        failures.erase(i);
    };
    zip.OnBadCRC = [&](TUnZipper*, int, int, int i) { failures[i] = "bad CRC"; };
    zip.OnSkippingFile = [&](TUnZipper* z, TSkipReason reason, const AnsiString&, int i) {
        const TZipHeaderInfo& e = z->Entry(i);
        switch (reason) {
            case srBadPassword: failures[i] = "bad password"; break;
            case srNoOverwrite: failures[i] = "skipped: the file exists"; break;
            case srUnknownMethod:
                failures[i] = "unknown compression method " + IntToStr(e.Method) + MethodKind(e.Method);
                break;
            // The reader's damage text may hold archive paths, so its separators are converted for
            // the user.
            case srDamagedEntry: failures[i] = "damaged: " + HostSeparators(z->DamageText()); break;
            case srFileOpenError:
                // The reason is worked out again from the name: a name that code page 1251 cannot
                // hold, or what CheckEntryName finds wrong with its folder and file name.
                failures[i] = AnsiString("unsafe name: ") +
                              UnsafeNameText(e.NameNotRepresentable ? unNotRepresentable
                                                                    : CheckEntryName(e.Directory, e.Filename));
                break;
        }
    };
    // A volume that is not there ends the work; its name is kept for the message.
    zip.OnGetNextDisk = [&missingVolume](TUnZipper* z, int n, AnsiString& name) {
        // The reader's default picks the next volume's name. A name that does not exist is cleared
        // and remembered, so Reason can name the missing volume when the reader gives up with
        // EUserCanceled.
        z->DefaultGetNextDisk(z, n, name);
        if (!name.empty() && !FileExists(name)) {
            missingVolume = name;
            name.clear();
        }
    };

    int result = 0;
    // The scratch folder is removed on both paths. The exception is rethrown so that ZipVolMain
    // reports the archive as unreadable.
    try {
        result = zip.UnZip();
    } catch (...) {
        if (test) RemoveTree(scratch);
        throw;
    }
    if (test) RemoveTree(scratch);
    // Each failure goes on one line, name and reason passed through Shown so that neither can
    // break the line.
    for (const auto& [index, reason] : failures)
        console.Err("zipvol: " + Shown(HostSeparators(zip.FullName(index))) + ": " + Shown(reason) + "\n");
    const int failed = static_cast<int>(failures.size());
    const bool rebuilt = ReportRebuilt(zip, line, console);
    auto count = [](int n, const char* one, const char* many) { return IntToStr(n) + " " + (n == 1 ? one : many); };
    if (test)
        console.Out(failed == 0 ? "No errors detected: " + count(passed, "file", "files") + " checked.\n"
                                : count(passed, "file", "files") + " checked, " + count(failed, "entry", "entries") +
                                      " failed.\n");
    else
        console.Out(count(passed, "file", "files") + " extracted" +
                    (failed ? ", " + count(failed, "entry", "entries") + " failed.\n" : AnsiString(".\n")));
    // Passing needs no named failure, as many entries done as were selected, and an intact
    // directory. With 10 selected and 9 done but nothing named, the exit status is still 1.
    return failed == 0 && result == selected && !rebuilt ? ZipVolPassed : ZipVolSomeFailed;
}

// The reader's refusal of an archive in words a user can act on; its own message where that
// already says it.
AnsiString Reason(const Exception& e, const AnsiString& missingVolume) {
    // The reader's list errors are reworded. ListIndexError means too many entries, and a
    // duplicate index means two directory records share one local header.
    if (dynamic_cast<const EListError*>(&e)) {
        if (e.Message == "ListIndexError")
            return "its directory holds more entries than the reader can hold (" + IntToStr(MaxVolumeEntries) +
                   " at the most)";
        if (e.Message == "Duplicate Object index")
            return "two entries of its directory point at the same local header (the directory is damaged)";
    }
    // A cancel counts as a missing volume only when OnGetNextDisk recorded one; any other cancel
    // keeps the reader's message.
    if (dynamic_cast<const EUserCanceled*>(&e) && !missingVolume.empty())
        return "the volume " + HostSeparators(missingVolume) + " is missing";
    return e.Message;
}

}  // namespace

AnsiString HostSeparators(AnsiString name) {
#ifndef _WIN32
    for (char& c : name)
        if (c == '\\') c = '/';
#endif
    return name;
}

AnsiString SystemSeparators(AnsiString path) {
    // Converts on every system, since the archive reader's names and patterns use backslashes.
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

const char* ZipVolHelp() { return Help; }

int ZipVolMain(const std::vector<AnsiString>& args, TZipVolConsole& console, const TPackTarget& target) {
    // Help is checked before any command, so "zipvol --help" and "zipvol -h" print it and exit 0.
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        console.Out(Help);
        // A VolumeCount of 0 marks a build without a package, and pack is not offered.
        console.Out(target.VolumeCount > 0
                        ? "\nThis zipvol packs for " + target.ProductName + ": " + IntToStr(target.VolumeCount) +
                              (target.VolumeCount == 1 ? " volume.\n" : " volumes.\n")
                        : AnsiString("\nThis zipvol was built without a package: pack is not available.\n"));
        return ZipVolPassed;
    }
    // pack, build and describe get the arguments after the command and parse them themselves.
    if (!args.empty() && args[0] == "pack") return ZipVolPack({args.begin() + 1, args.end()}, target, console);
    if (!args.empty() && args[0] == "build") return ZipVolBuild({args.begin() + 1, args.end()}, console);
    if (!args.empty() && args[0] == "describe") return ZipVolDescribe({args.begin() + 1, args.end()}, console);
    TCommandLine line;
    const AnsiString wrong = Parse(args, line);
    if (!wrong.empty()) {
        console.Err("zipvol: " + wrong + "\n");
        // A command line that cannot be parsed exits with 2, as an unreadable archive does.
        return ZipVolUnreadable;
    }
    TUnZipper zip;
    AnsiString missingVolume;
    try {
        // Inside the try block, so a failure while opening the archive is reported like any other
        // read failure.
        zip.SetZipName(line.Archive);
        return line.Command == "list" ? List(zip, line, console) : Extract(zip, line, console, missingVolume);
    } catch (const Exception& e) {
        // The reason goes through Shown because it can hold text from the archive. Both exception
        // kinds exit with 2.
        console.Err("zipvol: " + HostSeparators(line.Archive) + ": " + Shown(Reason(e, missingVolume)) + "\n");
        return ZipVolUnreadable;
    } catch (const std::exception& e) {
        console.Err("zipvol: " + HostSeparators(line.Archive) + ": " + e.what() + "\n");
        return ZipVolUnreadable;
    }
}
