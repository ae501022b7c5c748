// What the targets that run the whole component share (fuzz_stored, fuzz_archive): the volumes
// put into the memory file table, the dialogs answered without a user, the component's events
// recorded and checked as they come, and the verdict on what the extraction left in the table.
//
// The checks, beyond the sanitizers':
//   - only the reader's own exceptions (the system's Exception classes) leave it;
//   - a file reported complete (OnEndUnZip) holds exactly its entry's size, and its CRC-32 is
//     the entry's: what reached the file is what the checks covered;
//   - the extraction writes nothing outside its destination folder, and no name there that
//     Windows would take for another (a device, a trailing dot or space, a forbidden
//     character), whatever the archive's names say;
//   - after an extraction that ended normally, every file in the destination is one reported
//     complete, and the count returned is the entries selected less those reported skipped or
//     failed;
//   - every stream the component opened is closed once it is gone.
#pragma once

#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "tests/fuzz/MemoryFiles.h"
#include "unzip/UnZipper.h"
#include "unzip/decode/Crc32.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace FuzzExtract {

inline const AnsiString InDir = "\\fz\\in";
inline const AnsiString OutDir = "\\fz\\out";
// Bytes the extracted files may take; beyond it writes fail as on a full disk. Inflate reads
// padding past the end of a damaged entry's data up to its declared size, so an entry that
// declares megabytes costs that much decoding: 128 KiB lets the 32 KiB windows wrap and keeps
// every run short.
constexpr size_t OutputAllowance = size_t{128} << 10;

[[noreturn]] inline void Fault(const std::string& what) {
    std::fprintf(stderr, "extraction fault: %s\n", what.c_str());
    std::abort();
}

// FUZZ_VERBOSE=1 in the environment: what each run did, on standard error (for replaying one
// input by hand: build/fuzz/tests/fuzz/fuzz_archive FILE).
inline bool Verbose() {
    static const bool verbose = std::getenv("FUZZ_VERBOSE") != nullptr;
    return verbose;
}

// Runs f; an exception of the system is an answer (false), anything else a fault.
template <typename F>
bool Guarded(F&& f) {
    try {
        f();
        return true;
    } catch (const Exception& e) {
        if (Verbose()) std::fprintf(stderr, "  %s: %s\n", e.ClassName(), e.Message.c_str());
        return false;
    } catch (const std::exception& e) {
        Fault(std::string("a foreign exception left the reader: ") + e.what());
    }
}

// Removable media: each volume on a medium of its own, under one name, labelled as PKZIP
// labels its disks; the prompt "Please insert disk N ..." puts medium N in the drive.
struct TMedia {
    std::vector<std::string> Volumes;
    AnsiString Name;                // "A:\SET.ZIP"
    bool WrongFirst = false;        // the first prompt gets another medium (asked again)
    int Prompts = 0;
    static constexpr int MaxPrompts = 32;  // then the user cancels

    void Insert(size_t n) {  // 1-based
        MemoryFiles::InsertMedium(Format("PKBACK# %3.3d", static_cast<int>(n)), {{Name, Volumes[n - 1]}});
    }
};

// The message boxes of the reader, answered as a user might: overwrite Yes or No, a medium
// put in when asked, OK to the rest.
class TDialogs : public TDialogBackend {
public:
    bool Overwrite = false;
    TMedia* Media = nullptr;

    int MessageBox(const TMessageBoxRequest& request) override {
        if (request.Text.rfind("Replace existing file ", 0) == 0) return Overwrite ? mrYes : mrNo;
        int disk = 0;
        if (Media && std::sscanf(request.Text.c_str(), "Please insert disk %d of", &disk) == 1) {
            if (++Media->Prompts > TMedia::MaxPrompts || disk < 1 || static_cast<size_t>(disk) > Media->Volumes.size())
                return mrCancel;
            const bool wrong = Media->WrongFirst && Media->Prompts == 1 && Media->Volumes.size() > 1;
            Media->Insert(wrong ? (static_cast<size_t>(disk) % Media->Volumes.size()) + 1 : static_cast<size_t>(disk));
            return mrOk;
        }
        return DefaultAnswer(request.Buttons);
    }
};

// Installs the dialogs for one run of a target.
class TDialogScope {
public:
    explicit TDialogScope(TDialogs*& dialogs) {
        auto owned = std::make_unique<TDialogs>();
        dialogs = owned.get();
        SetDialogBackend(std::move(owned));
    }
    ~TDialogScope() { SetDialogBackend(nullptr); }
};

// The component's events during a run, checked as they come.
struct TRecord {
    std::set<AnsiString> Done;  // files reported complete, over every UnZip of the run
    // Files an UnZip ended by an exception left (a partial file stays, by design); a later
    // UnZip that does not touch them leaves them too.
    std::set<AnsiString> LeftByException;
    int Selected = -1;          // from OnStartUnZipInfo
    int Uncounted = 0;          // entries reported skipped or failed
};

inline void Attach(TUnZipper& zip, TRecord& record) {
    zip.OnStartUnZipInfo = [&record](TUnZipper*, int files, int64_t, bool&) {
        record.Selected = files;
        record.Uncounted = 0;
    };
    zip.OnEndUnZip = [&record](TUnZipper* z, int index, const AnsiString& path) {
        const TZipHeaderInfo& entry = z->Entry(index);
        const MemoryFiles::TEntry* file = MemoryFiles::Find(path);
        if (!file || file->Folder) Fault("a file reported complete is not there: " + path);
        if (file->Data.size() != static_cast<uint32_t>(entry.UnpackedSize))
            Fault(Format("%s holds %d bytes, its entry %u", path, static_cast<int>(file->Data.size()),
                         static_cast<uint32_t>(entry.UnpackedSize)));
        if (Crc32(file->Data.data(), file->Data.size()) != entry.Crc)
            Fault("the bytes of " + path + " are not those whose CRC-32 was checked");
        record.Done.insert(MemoryFiles::Normalise(path));
        if (Verbose()) std::fprintf(stderr, "  complete: %s\n", path.c_str());
    };
    zip.OnSkippingFile = [&record](TUnZipper*, TSkipReason reason, const AnsiString& name, int) {
        ++record.Uncounted;
        if (Verbose()) std::fprintf(stderr, "  skipped (%d): %s\n", static_cast<int>(reason), name.c_str());
    };
    zip.OnBadCRC = [&record](TUnZipper* z, int, int, int index) {
        ++record.Uncounted;
        if (Verbose()) std::fprintf(stderr, "  bad CRC: %s\n", z->FullName(index).c_str());
    };
}

inline bool IsDevice(std::string_view c) {
    std::string base(c.substr(0, c.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    base = UpperCase(base);
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$")
        return true;
    return base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) && base[3] >= '0' &&
           base[3] <= '9';
}

// A name under the destination that Windows would create elsewhere or under another name.
inline bool UnsafeForWindows(std::string_view relative) {
    size_t start = 0;
    while (start <= relative.size()) {
        const size_t cut = std::min(relative.find('\\', start), relative.size());
        const std::string_view c = relative.substr(start, cut - start);
        if (!c.empty() && (c.back() == '.' || c.back() == ' ' || IsDevice(c))) return true;
        for (char ch : c)
            if (static_cast<unsigned char>(ch) < 0x20 || std::string_view("<>:\"|?*").find(ch) != std::string_view::npos)
                return true;
        start = cut + 1;
    }
    return false;
}

// What the extraction left in the table. `completed`: the last UnZip ended normally and
// returned `result`.
inline void CheckTable(TRecord& record, bool completed, int result) {
    const AnsiString in = InDir + "\\";
    const AnsiString out = OutDir + "\\";
    for (const auto& [key, entry] : MemoryFiles::Table()) {
        if (key == "\\" || key == "\\fz" || key == InDir || key == OutDir || key.rfind(in, 0) == 0) continue;
        if (key.size() > 1 && key[1] == ':') continue;  // the removable drive of the volumes
        if (key.rfind(out, 0) != 0) Fault("written outside the destination: " + key);
        if (UnsafeForWindows(std::string_view(key).substr(out.size())))
            Fault("a name Windows would take for another: " + key);
        if (entry.Folder || record.Done.count(key) || record.LeftByException.count(key)) continue;
        if (!completed)
            record.LeftByException.insert(key);
        else
            Fault("a file left behind that was not reported complete: " + key);
    }
    if (Verbose() && completed) std::fprintf(stderr, "  UnZip: %d of %d\n", result, record.Selected);
    if (completed && record.Selected >= 0 && result != record.Selected - record.Uncounted)
        Fault(Format("UnZip returned %d for %d entries selected and %d reported skipped or failed", result,
                     record.Selected, record.Uncounted));
}

// The end of a run: every stream closed, and the table emptied, so that every allocation of
// the run is released in it (libFuzzer takes a run that keeps memory for a leak and runs it
// again under the leak checker).
inline void CheckClosed() {
    if (MemoryFiles::OpenStreams() != 0) Fault("a stream the component opened is still open");
    MemoryFiles::Reset(0);
}

}  // namespace FuzzExtract
