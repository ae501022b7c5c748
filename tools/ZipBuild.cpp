// zipvol build and zipvol describe. build checks everything before it writes: the
// description (every mistake named), the documents, the stub; it writes the new program
// beside its final name, packs the volumes through pack (its checks, set mark and read-back),
// reads the new program's description back, and only then puts the program in place.
#include "tools/ZipBuild.h"

#include "platform/os/Console.h"
#include "platform/os/FileStream.h"
#include "platform/os/FileSystem.h"
#include "platform/rtl/SysUtils.h"
#include "setup/PackageAppendix.h"
#include "setup/PackageFile.h"
#include "setup/ProgramFile.h"
#include "tools/ZipPack.h"
#include "tools/ZipVolCommand.h"
#include "unzip/decode/Crc32.h"

#include <memory>

namespace {

// Where the PE optional header's security directory entry is, from the file's start, for
// the stub whose certificate table is dropped (it would sign what it no longer is).
constexpr size_t PeOffsetField = 0x3C, PeFileHeaderSize = 24, Pe32SecurityEntry = 96 + 4 * 8,
                 Pe32PlusSecurityEntry = 112 + 4 * 8;
// The length in decimal digits of the password made when the description has none.
constexpr int PasswordDigits = 32;

// An empty Stub means the setup program beside zipvol itself. An empty Method passes no --method
// to pack. Windows is the platform unless --platform says linux.
struct TBuildArgs {
    AnsiString Description, Folder, OutDir, Stub;
    bool Windows = true;
    bool SingleFile = false;
    AnsiString Method;
    AnsiString Certificate, PasswordFile, Timestamp;  // --sign
};

// Returns an empty text when the arguments are usable, otherwise the one message to show. Options
// and the three places may come in any order. A lone "-" counts as a place, because only longer
// words starting with "-" are taken as options.
AnsiString Parse(const std::vector<AnsiString>& args, TBuildArgs& a) {
    std::vector<AnsiString> places;
    for (size_t i = 0; i < args.size(); ++i) {
        const AnsiString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--platform") {
            if (!hasValue || (args[i + 1] != "windows" && args[i + 1] != "linux"))
                return "--platform needs windows or linux";
            // `++i` consumes the option's value, so the loop does not see that value again as a
            // place.
            a.Windows = args[++i] == "windows";
        } else if (arg == "--single-file") {
            a.SingleFile = true;
        } else if (arg == "--sign") {
            if (!hasValue) return "--sign needs the PKCS#12 file of the certificate and its key";
            a.Certificate = SystemSeparators(args[++i]);
        } else if (arg == "--password-file") {
            if (!hasValue) return "--password-file needs the file whose first line is the PKCS#12 password";
            a.PasswordFile = SystemSeparators(args[++i]);
        } else if (arg == "--timestamp") {
            if (!hasValue) return "--timestamp needs the URL of an RFC 3161 time-stamp server";
            a.Timestamp = args[++i];
        } else if (arg == "--stub") {
            if (!hasValue) return "--stub needs the setup program to build from";
            a.Stub = SystemSeparators(args[++i]);
        } else if (arg == "--method") {
            if (!hasValue) return "--method needs deflate or store";
            a.Method = args[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "build does not know " + arg;
        } else {
            places.push_back(SystemSeparators(arg));
        }
    }
    // The combination checks run only after every argument has been read, so their outcome does
    // not depend on the order in which the options were given.
    if (places.size() != 3) return "build needs a DESCRIPTION, a FOLDER and an OUTDIR (zipvol --help)";
    if (a.Certificate.empty() && (!a.PasswordFile.empty() || !a.Timestamp.empty()))
        return "--password-file and --timestamp go with --sign";
    if (!a.Certificate.empty() && !a.Windows) return "--sign signs Windows programs only (Authenticode)";
    a.Description = places[0];
    // Trailing backslashes are removed here so that later joins such as OutDir + "\\" + name put
    // exactly one separator between the parts.
    a.Folder = ExcludeTrailingBackslash(places[1]);
    a.OutDir = ExcludeTrailingBackslash(places[2]);
    return AnsiString();
}

// The whole file is read into memory. For an empty file ReadBuffer is skipped, and the result is
// an empty string.
std::string ReadWhole(const AnsiString& path) {
    TFileStream file(path, fmOpenRead | fmShareDenyWrite);
    std::string bytes(static_cast<size_t>(file.GetSize()), '\0');
    if (!bytes.empty()) file.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
}

// The reader holds `bytes` by reference, so the string must outlive every call to it. The offset
// is checked before the subtraction, so the check cannot wrap: with 100 bytes, offset 90 and count
// 20, the 20 is more than the 10 bytes left, and the call raises EReadError.
TReadAt MemoryReader(const std::string& bytes) {
    return [&bytes](int64_t offset, void* buffer, size_t count) {
        if (offset < 0 || static_cast<uint64_t>(offset) > bytes.size() || count > bytes.size() - static_cast<size_t>(offset))
            throw EReadError("Stream read error");
        std::copy_n(bytes.data() + offset, count, static_cast<char*>(buffer));
    };
}

// A name relative to the description's folder, unless it is absolute.
AnsiString BesideDescription(const AnsiString& description, const AnsiString& name) {
    // After the conversion, a leading "\" or a drive letter ("C:...") marks an absolute name.
    // Otherwise the name is joined to the description's folder, so description "pkg\desc.ini" and
    // "docs\readme.txt" give "pkg\docs\readme.txt".
    const AnsiString path = SystemSeparators(name);
    const bool absolute = (!path.empty() && path[0] == '\\') || (path.size() > 1 && path[1] == ':');
    if (absolute) return path;
    const AnsiString folder = ExtractFilePath(description);
    return folder.empty() ? path : IncludeTrailingBackslash(folder) + path;
}

// Each NewSetId value gives up to 16 decimal digits, lowest first. Once the value is used up, the
// remaining positions get '0'. So x = 123 gives "3210000000000000", and two values fill the 32
// digits.
AnsiString RandomPassword() {
    AnsiString digits;
    while (static_cast<int>(digits.size()) < PasswordDigits) {
        uint64_t x = NewSetId();
        for (int i = 0; i < 16 && static_cast<int>(digits.size()) < PasswordDigits; ++i, x /= 10)
            digits += static_cast<char>('0' + x % 10);
    }
    return digits;
}

// The stub's image: everything before its end, without a certificate table or an earlier
// appendix (a built program may serve as the stub of another build).
std::string StubImage(const std::string& stub, bool windows, AnsiString& problem) {
    // imageEnd starts at -1, and the test below treats a negative value as "not a program".
    int64_t imageEnd = -1, contentEnd = 0;
    try {
        ProgramBounds(MemoryReader(stub), static_cast<int64_t>(stub.size()), imageEnd, contentEnd);
    } catch (const EAppendixError& e) {
        problem = "is not a whole program: " + e.Message;
        return std::string();
    }
    // The "MZ" mark decides the kind. A PE stub for --platform linux is refused, and so is a
    // non-PE stub for windows.
    const bool pe = stub.size() > 2 && stub[0] == 'M' && stub[1] == 'Z';
    if (imageEnd < 0 || pe != windows) {
        problem = windows ? "is not a Windows program (PE)" : "is not a Linux program (ELF)";
        return std::string();
    }
    std::string image = stub.substr(0, static_cast<size_t>(imageEnd));
    if (pe) {
        // The PE header's offset is taken from the three bytes at 0x3C, little-endian. The
        // optional header starts 24 bytes later, past the 4-byte signature and the 20-byte file
        // header. A second magic byte of 0x02 marks PE32+, which has a different directory offset.
        const size_t peAt = static_cast<unsigned char>(image[PeOffsetField]) |
                            static_cast<size_t>(static_cast<unsigned char>(image[PeOffsetField + 1])) << 8 |
                            static_cast<size_t>(static_cast<unsigned char>(image[PeOffsetField + 2])) << 16;
        const size_t optional = peAt + PeFileHeaderSize;
        const bool plus = static_cast<unsigned char>(image[optional + 1]) == 0x02;
        const size_t entry = optional + (plus ? Pe32PlusSecurityEntry : Pe32SecurityEntry);
        // The security directory entry is 8 bytes: the table's file offset and its size. Zeroing
        // it means the image declares no certificate table. This is done only when the entry lies
        // inside the image.
        if (entry + 8 <= image.size()) std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(entry), 8, '\0');
    }
    return image;
}

// One item of the appendix: bytes in memory, or a file copied in.
struct TItemSource {
    // The item's name in the appendix.
    std::string Name;
    // The bytes written when File is empty.
    std::string Bytes;
    // When File is not empty, it is copied in chunks and Bytes is ignored.
    AnsiString File;
};

// Appends the items to `out` after the image, with their CRCs, and the tail.
void WriteItems(TFileStream& out, const std::string& image, const std::vector<TItemSource>& sources) {
    // Files are copied 1 MiB at a time through one buffer allocated once for all items.
    constexpr int32_t Chunk = 1 << 20;
    std::vector<TAppendixItem> items;
    // Offsets count from the first item, starting at 0. The image's size goes to AppendixTail
    // separately.
    int64_t offset = 0;
    std::unique_ptr<char[]> buffer(new char[Chunk]);
    out.WriteBuffer(image.data(), static_cast<int32_t>(image.size()));
    for (const TItemSource& source : sources) {
        uint32_t crc = CrcInitial;
        int64_t size = 0;
        if (source.File.empty()) {
            out.WriteBuffer(source.Bytes.data(), static_cast<int32_t>(source.Bytes.size()));
            crc = UpdateCrc32(crc, source.Bytes.data(), source.Bytes.size());
            size = static_cast<int64_t>(source.Bytes.size());
        } else {
            TFileStream in(source.File, fmOpenRead | fmShareDenyWrite);
            // The copy stops at the first read that returns 0. Size and CRC cover exactly the
            // bytes written, whatever the file's listed size.
            for (int32_t got; (got = in.Read(buffer.get(), Chunk)) > 0; size += got) {
                out.WriteBuffer(buffer.get(), got);
                crc = UpdateCrc32(crc, buffer.get(), static_cast<size_t>(got));
            }
        }
        // The CRC-32 is finished (inverted) here, and the next item starts where this one ends.
        items.push_back({source.Name, offset, size, ~crc});
        offset += size;
    }
    // The tail follows the last item; it carries the item table and the image's end.
    const std::string tail = AppendixTail(items, static_cast<int64_t>(image.size()), offset);
    out.WriteBuffer(tail.data(), static_cast<int32_t>(tail.size()));
}

// Signs `file` into `signedFile` with osslsigncode (Authenticode, SHA-256), which must be on
// PATH; the password reaches it through its file, never on the command line. Empty, or what
// went wrong.
AnsiString Sign(const TBuildArgs& a, const AnsiString& file, const AnsiString& signedFile) {
    // Builds the argument list in osslsigncode's order: the PKCS#12 file, SHA-256, then the
    // optional -readpass and -ts, then the input and output files.
    std::vector<AnsiString> command = {"osslsigncode", "sign", "-pkcs12", HostSeparators(a.Certificate), "-h", "sha256"};
    if (!a.PasswordFile.empty()) command.insert(command.end(), {"-readpass", HostSeparators(a.PasswordFile)});
    if (!a.Timestamp.empty()) command.insert(command.end(), {"-ts", a.Timestamp});
    command.insert(command.end(), {"-in", HostSeparators(file), "-out", HostSeparators(signedFile)});
    const int status = Console::RunAndWait(command);
    // A negative status means the process did not start at all. Any other nonzero value is the
    // program's own exit status.
    if (status < 0) return "osslsigncode cannot be started: " + LastErrorMessage() + " (is it on PATH?)";
    if (status != 0) return "osslsigncode ended with exit status " + IntToStr(status);
    return AnsiString();
}

// Every refusal prints one "zipvol: build:" line and ends the build with ZipVolUnreadable.
int Refuse(TZipVolConsole& console, const AnsiString& text) {
    console.Err("zipvol: build: " + HostSeparators(text) + "\n");
    return ZipVolUnreadable;
}

}  // namespace

// The steps go in this order: arguments, description, documents, signing files, stub. Only then
// does anything get written: the new program as ".new", signed, then read back; then the volumes;
// then the replacement. Any failure before the replacement leaves the old program in place.
int ZipVolBuild(const std::vector<AnsiString>& args, TZipVolConsole& console) {
    TBuildArgs a;
    const AnsiString wrong = Parse(args, a);
    if (!wrong.empty()) return Refuse(console, wrong);

    // The description: every mistake, and nothing built.
    TPackageFile description;
    try {
        // EPackageFileError's message already lists each mistake, so it is printed whole before
        // the one-line refusal.
        description = ReadPackageFile(ReadWhole(a.Description), HostSeparators(a.Description));
    } catch (const EPackageFileError& e) {
        console.Err(e.Message);
        return Refuse(console, "nothing built: " + a.Description + " has mistakes (each named above)");
    } catch (const Exception& e) {
        return Refuse(console, a.Description + ": " + e.Message);
    }
    struct TDocument {
        AnsiString From, Name;
    };
    std::vector<TDocument> documents;
    // The readme and the license are optional. Each is resolved beside the description and must
    // exist before anything is written.
    for (const auto& [given, name] : {std::pair{description.Readme, "readme.txt"}, {description.License, "license.txt"}}) {
        if (given.empty()) continue;
        const AnsiString from = BesideDescription(a.Description, given);
        if (!FileExists(from)) return Refuse(console, "nothing built: " + from + " (" + name + " of the description) is not there");
        documents.push_back({from, name});
    }

    if (!a.Certificate.empty() && !FileExists(a.Certificate))
        return Refuse(console, "nothing built: " + a.Certificate + " (--sign) is not there");
    if (!a.PasswordFile.empty() && !FileExists(a.PasswordFile))
        return Refuse(console, "nothing built: " + a.PasswordFile + " (--password-file) is not there");
    // By default the stub is "setup.exe" or "setup" in zipvol's own folder.
    if (a.Stub.empty()) a.Stub = ExtractFilePath(GetModuleFileName()) + (a.Windows ? "setup.exe" : "setup");
    std::string stub;
    try {
        stub = ReadWhole(a.Stub);
    } catch (const Exception& e) {
        return Refuse(console, "nothing built: the setup program to build from: " + e.Message + " (--stub names another)");
    }
    AnsiString problem;
    const std::string image = StubImage(stub, a.Windows, problem);
    if (image.empty()) return Refuse(console, "nothing built: " + a.Stub + " " + problem);
    // Only the image is needed from here on, so the full stub's memory is released.
    stub.clear();

    // A made-up password goes into the carried record, so the program and its volumes share it;
    // the summary then says it was made at random.
    const bool madePassword = description.Password.empty();
    if (madePassword) description.Password = RandomPassword();
    // The record the program carries (PackageRecord.h), read by its start.
    const std::string embedded = PackPackage(description);

    if (!ForceDirectories(a.OutDir)) return Refuse(console, a.OutDir + ": cannot be created: " + LastErrorMessage());
    const AnsiString program = a.OutDir + "\\" + (a.Windows ? "setup.exe" : "setup");
    // The new program is written under this name and moves onto `program` only after it reads back
    // whole.
    const AnsiString fresh = program + ".new";
    // A single file's volumes are packed into a scratch folder of OUTDIR and carried from there.
    const AnsiString volumes =
        a.SingleFile ? a.OutDir + "\\zipvol-build-" + IntToStr(static_cast<int64_t>(Console::ProcessId())) : a.OutDir;
    // On every return this deletes the unfinished ".new" and the scratch folder. Fresh is cleared
    // once the program is in place, so the destructor leaves it alone.
    struct TCleanup {
        AnsiString Fresh, Scratch;
        ~TCleanup() {
            if (!Fresh.empty()) DeleteFile(Fresh);
            if (!Scratch.empty()) RemoveTree(Scratch);
        }
    } cleanup{fresh, a.SingleFile ? volumes : AnsiString()};

    // The volumes, as pack makes them, with this package's count, log and password.
    TPackTarget target{description.Values.ProductName, description.Values.VolumeCount, description.Values.LogFileName,
                       description.Password};
    std::vector<AnsiString> packArgs = {a.Folder, volumes};
    if (!a.Method.empty()) packArgs.insert(packArgs.end(), {"--method", a.Method});
    // Beside the program they are written last (pack puts them in place only when whole);
    // carried, first.
    auto pack = [&] {
        // A failed pack returns its own exit code after a line saying that the program was not
        // written.
        const int packed = ZipVolPack(packArgs, target, console);
        if (packed != ZipVolPassed) console.Err("zipvol: build: " + HostSeparators(program) + " not written, since the volumes were not\n");
        return packed;
    };
    // The description record is always the first item, with its bytes in memory.
    std::vector<TItemSource> sources = {{DescriptionItem, embedded, AnsiString()}};
    if (a.SingleFile) {
        // Carried volumes must exist before the program is written. They are then the files
        // setup.dat, setup.dat2, setup.dat3 and so on, up to VolumeCount.
        if (const int packed = pack(); packed != ZipVolPassed) return packed;
        for (int n = 1; n <= description.Values.VolumeCount; ++n)
            sources.push_back({VolumeItemName(n), std::string(),
                               volumes + "\\setup.dat" + (n == 1 ? AnsiString() : IntToStr(n))});
        for (const TDocument& d : documents) sources.push_back({std::string(d.Name), std::string(), d.From});
    }
    try {
        {
            // The inner scope closes the stream before signing and reading back, both of which
            // open the file again.
            TFileStream out(fresh, fmCreate);
            WriteItems(out, image, sources);
            out.FlushToDisk();
            out.Close();
        }
        if (!a.Certificate.empty()) {
            // Signed, the certificate table follows everything carried: the signature covers
            // the description, the volumes and the documents.
            const AnsiString unsignedFile = fresh + ".unsigned";
            // A leftover ".unsigned" from an earlier run is removed so that the rename can
            // succeed.
            DeleteFile(unsignedFile);
            if (!MoveFile(fresh, unsignedFile)) return Refuse(console, "nothing replaced: cannot rename " + fresh);
            const AnsiString problem = Sign(a, unsignedFile, fresh);
            DeleteFile(unsignedFile);
            if (!problem.empty()) return Refuse(console, "nothing replaced: " + program + " not signed: " + problem);
        }
        // Read back as the setup program's start reads it, and every carried item's CRC-32.
        const TAppendix back = ReadAppendixOfFile(fresh);
        const TAppendixItem* item = back.Present ? back.Find(DescriptionItem) : nullptr;
        // The read-back counts as whole only when: the description item is found; the item count
        // matches what was written; and the carried record, unpacked and packed again, gives the
        // same bytes. Each item is then read in full, which checks its CRC-32; a bad CRC raises
        // the exception caught below.
        bool whole = item && back.Items.size() == sources.size() &&
                     PackPackage(UnpackPackage(ReadAppendixItemOfFile(fresh, *item, MaxDescriptionSize))) == embedded;
        for (const TAppendixItem& i : back.Items) {
            if (!whole) break;
            ReadAppendixItemOfFile(fresh, i, i.Size);
        }
        if (!whole) return Refuse(console, "nothing replaced: " + fresh + " does not read back as written");
    } catch (const EWriteError& e) {
        return Refuse(console, "nothing replaced: cannot write " + fresh + ": " + e.Message + " (" + LastErrorMessage() + ")");
    } catch (const Exception& e) {
        return Refuse(console, "nothing replaced: " + fresh + ": " + e.Message);
    }
    // Volumes beside the program are packed only after the new program has read back whole, so an
    // earlier failure leaves the old volumes untouched.
    if (!a.SingleFile)
        if (const int packed = pack(); packed != ZipVolPassed) return packed;

    // Once the volumes beside the program are new, a failed replacement leaves them not matching
    // the old program, hence the advice to build again.
    if (!ReplaceFile(fresh, program))
        return Refuse(console, program + ": cannot be replaced: " + LastErrorMessage() +
                                   (a.SingleFile ? AnsiString() : AnsiString("; the volumes are new and do not fit the old program: build again")));
    cleanup.Fresh.clear();
    // A Linux program must be made executable after it is in place.
    if (!a.Windows && !FileMakeExecutable(program)) return Refuse(console, program + ": cannot be made runnable");
    // Documents that are not carried are copied beside the program, overwriting any older copy.
    if (!a.SingleFile)
        for (const TDocument& d : documents)
            if (!CopyFile(d.From, a.OutDir + "\\" + d.Name, false))
                return Refuse(console, d.From + ": cannot be copied to " + a.OutDir + ": " + LastErrorMessage());

    // The summary reports the program's size on disk, which includes any signature, along with the
    // sizes of the image and of the record.
    const int64_t programSize = FileSizeOf(program);
    console.Out(Format("%-12s %12s bytes  the program (%s bytes), its package description (%s bytes)%s\n",
                       ExtractFileName(program), IntToStr(programSize), IntToStr(static_cast<int64_t>(image.size())),
                       IntToStr(static_cast<int64_t>(embedded.size())),
                       a.SingleFile ? AnsiString(", its volumes and documents") : AnsiString()));
    for (const TDocument& d : documents)
        console.Out(Format("%-12s from %s%s\n", AnsiString(d.Name), HostSeparators(d.From), a.SingleFile ? AnsiString(", carried") : AnsiString()));
    console.Out("Built " + description.Values.ProductName + " in " + HostSeparators(a.OutDir) + " for " +
                (a.Windows ? "Windows" : "Linux") + (a.SingleFile ? ", as one file" : "") +
                (a.Certificate.empty() ? "" : ", signed with " + HostSeparators(a.Certificate)) +
                (madePassword ? "; the volumes' password was made at random.\n" : ".\n"));
    return ZipVolPassed;
}

// Returns ZipVolSomeFailed when the program carries nothing or an item is damaged,
// ZipVolUnreadable when the file cannot be read or parsed, and ZipVolPassed after printing the
// description.
int ZipVolDescribe(const std::vector<AnsiString>& args, TZipVolConsole& console) {
    if (args.size() != 1) {
        console.Err("zipvol: describe needs the setup program (zipvol --help)\n");
        return ZipVolUnreadable;
    }
    const AnsiString program = SystemSeparators(args[0]);
    try {
        const TAppendix a = ReadAppendixOfFile(program);
        if (!a.Present) {
            console.Out(HostSeparators(program) + " carries no package description: it installs the package compiled into it.\n");
            return ZipVolSomeFailed;
        }
        int damaged = 0;
        AnsiString items;
        // Each item is checked on its own, and a CRC failure only marks it as DAMAGED, so one run
        // lists every damaged item.
        for (const TAppendixItem& item : a.Items) {
            AnsiString state = "CRC-32 right";
            try {
                ReadAppendixItemOfFile(program, item, item.Size);
            } catch (const EAppendixError&) {
                state = "DAMAGED";
                ++damaged;
            }
            items += Format("; %-12s %12s bytes at %s, %s\n", AnsiString(item.Name), IntToStr(item.Size),
                            IntToStr(item.Offset), state);
        }
        console.Out("; " + HostSeparators(program) + ": the package description it carries after its image (" +
                    IntToStr(a.ImageEnd) + " bytes)\n" + items + "\n");
        if (damaged) {
            console.Err("zipvol: describe: " + HostSeparators(program) + ": " + IntToStr(damaged) + " damaged item(s)\n");
            return ZipVolSomeFailed;
        }
        const std::string text = ReadAppendixItemOfFile(program, *a.Find(DescriptionItem), MaxDescriptionSize);
        // The description is printed only when every item's CRC-32 is right.
        console.Out(WritePackageFile(UnpackPackage(text), false));
        return ZipVolPassed;
    } catch (const EAppendixError& e) {
        // The record's errors too (EPackageRecordError).
        console.Err("zipvol: describe: " + HostSeparators(program) + " is damaged or cut off: " + e.Message + "\n");

    } catch (const Exception& e) {
        console.Err("zipvol: describe: " + HostSeparators(program) + ": " + e.Message + "\n");
    }
    return ZipVolUnreadable;
}
