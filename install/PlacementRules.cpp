// The placement rules: text tests on entry paths, and the one attribute change they need.
#include "install/PlacementRules.h"

#include "platform/os/FileStream.h"
#include "platform/os/FileSystem.h"
#include "unzip/decode/Crc32.h"

#include <cstring>
#include <vector>

// Both the prefix and the upper-cased path end in a backslash, so "system\x.dll" matches while
// "SYSTEMX\y.dll" does not.
bool IsSystemEntry(const AnsiString& E) { return UpperCase(E).starts_with(SystemEntryPrefix); }

bool IsExcludedFolder(const AnsiString& D, const TStringList* excludedNames) {
    AnsiString top = D;
    // Only the first folder counts: "Docs\Old" is tested as "Docs", and a D without a backslash is
    // tested whole.
    if (const size_t slash = top.find('\\'); slash != AnsiString::npos) top.resize(slash);
    top = Trim(AnsiUpperCase(top));
    // A null list excludes nothing.
    return excludedNames && excludedNames->IndexOf(top) >= 0;
}

bool IsUnixProgram(uint16_t versionMadeBy, uint32_t externalAttr) {
    constexpr uint16_t HostUnix = 3;
    constexpr uint32_t TypeBits = 0170000, Folder = 0040000, AnyExecute = 0111;
    // The high 16 bits of the external attributes carry the Unix mode.
    const uint32_t mode = externalAttr >> 16;
    // The host is the high byte of versionMadeBy. For example, mode 0100755 is a regular file with
    // execute bits and gives true, while 0040755 is a folder and gives false.
    return versionMadeBy >> 8 == HostUnix && (mode & TypeBits) != Folder && (mode & AnyExecute) != 0;
}

bool SameFileAs(const AnsiString& staged, const AnsiString& installed) {
    // One look at each name (a folder, a link or nothing at either is no match).
    TFileFacts s, i;
    // The cheap facts are compared first, so the bytes are read only when size, time, read-only
    // bit and execute permission all agree.
    if (!FileFactsOf(staged, s) || s.Link || s.Size < 0 || !FileFactsOf(installed, i) || i.Link ||
        i.Size != s.Size || i.DosTime != s.DosTime || ((i.Attr ^ s.Attr) & faReadOnly) || i.Executable != s.Executable)
        return false;
    const int64_t size = s.Size;
    try {
        TFileStream a(staged, fmOpenRead | fmShareDenyNone), b(installed, fmOpenRead | fmShareDenyNone);
        constexpr int32_t kChunk = 65536;
        std::vector<char> x(kChunk), y(kChunk);
        // Both files are read in chunks of at most 64 KiB: 150000 bytes are read as 65536, 65536
        // and 18928. A short read of either file ends in false.
        for (int64_t left = size; left > 0;) {
            const auto n = static_cast<int32_t>(left < kChunk ? left : kChunk);
            if (a.Read(x.data(), n) != n || b.Read(y.data(), n) != n || std::memcmp(x.data(), y.data(), n) != 0)
                return false;
            left -= n;
        }
        return true;
    } catch (const Exception&) {
        return false;
    }
}

bool HoldsEntry(const AnsiString& installed, int64_t size, uint32_t dosTime, bool readOnly, bool executable,
                uint32_t crc) {
    // One look at the name: a link, a folder or nothing there holds no entry.
    TFileFacts f;
    if (!FileFactsOf(installed, f) || f.Link || (f.Attr & faDirectory) || f.Size != size ||
        static_cast<uint32_t>(f.DosTime) != dosTime || ((f.Attr & faReadOnly) != 0) != readOnly ||
        f.Executable != executable)
        return false;
    try {
        TFileStream file(installed, fmOpenRead | fmShareDenyNone);
        constexpr int32_t kChunk = 65536;
        std::vector<char> buffer(kChunk);
        uint32_t running = CrcInitial;
        for (int64_t left = size; left > 0;) {
            const auto n = static_cast<int32_t>(left < kChunk ? left : kChunk);
            if (file.Read(buffer.data(), n) != n) return false;
            running = UpdateCrc32(running, buffer.data(), static_cast<size_t>(n));
            left -= n;
        }
        // The running CRC is inverted at the end, as CRC-32 requires, before it is compared with
        // the entry's.
        return ~running == crc;
    } catch (const Exception&) {
        return false;
    }
}

void ClearReadOnly(const AnsiString& P) {
    // A result of -1 means the attributes could not be read, so nothing is changed. Otherwise only
    // the read-only bit is cleared.
    const int attributes = FileGetAttr(P);
    if (attributes != -1 && (attributes & faReadOnly) != 0) FileSetAttr(P, attributes & ~faReadOnly);
}

bool IsSafeEntryPath(const AnsiString& E) {
    if (E.empty() || E.front() == '\\') return false;
    size_t start = 0;
    for (;;) {
        const size_t end = E.find('\\', start);
        // A trailing backslash or a doubled one gives an empty part, which the next test rejects.
        const AnsiString part = E.substr(start, end == AnsiString::npos ? AnsiString::npos : end - start);
        // Windows drops trailing dots and blanks, so ". ." or "..." would climb as ".." does.
        if (part.find_first_not_of(". ") == AnsiString::npos) return false;
        // A colon would name a drive or a stream, and a slash would act as a second separator.
        if (part.find(':') != AnsiString::npos || part.find('/') != AnsiString::npos) return false;
        if (end == AnsiString::npos) return true;
        start = end + 1;
    }
}

AnsiString FolderPart(const AnsiString& path) {
    const size_t slash = path.rfind('\\');
    // "a\b\c.txt" gives "a\b".
    return slash == AnsiString::npos ? AnsiString() : path.substr(0, slash);
}
