// Reading and checking set marks.
#include "install/VolumeSet.h"

#include "platform/os/FileStream.h"
#include "unzip/ZipFormat.h"

#include <charconv>

namespace {

const std::string_view kPrefix = SetMarkPrefix;
const std::string_view kVolume = SetMarkVolume;
const std::string_view kOf = SetMarkOf;
constexpr size_t kIdDigits = SetMarkIdDigits;
// The largest value of the 16-bit comment length field, so an end record together with its comment
// lies within the last EndCentralSize + 65535 bytes.
constexpr size_t kMaxComment = 0xFFFF;

bool TakeNumber(std::string_view& s, int& value) {
    const char* end = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(s.data(), end, value);
    // Refuses a leading zero, zero itself, a minus sign (value < 1) and a number too large for
    // int: "2 of 3" takes 2, while "02" fails.
    if (ec != std::errc() || ptr == s.data() || s.front() == '0' || value < 1) return false;
    s.remove_prefix(static_cast<size_t>(ptr - s.data()));
    return true;
}

bool TakeText(std::string_view& s, std::string_view text) {
    if (!s.starts_with(text)) return false;
    s.remove_prefix(text.size());
    return true;
}

}  // namespace

std::optional<TSetMark> ParseSetMark(std::string_view s) {
    TSetMark mark;
    if (!TakeText(s, kPrefix) || s.size() < kIdDigits) return std::nullopt;
    for (size_t i = 0; i < kIdDigits; ++i) {
        const char c = s[i];
        // Only uppercase hexadecimal is accepted, the spelling ComposeSetMark writes, so "ff"
        // fails. Each digit shifts in 4 bits: "00000000000000FF" gives 255.
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return std::nullopt;
        mark.SetId = mark.SetId << 4 | static_cast<uint64_t>(digit);
    }
    s.remove_prefix(kIdDigits);
    // The rest must be exactly " volume N of M" with N ≤ M: "volume 3 of 2", or a trailing blank,
    // gives nothing.
    if (!TakeText(s, kVolume) || !TakeNumber(s, mark.Volume) || !TakeText(s, kOf) || !TakeNumber(s, mark.Count) ||
        !s.empty() || mark.Volume > mark.Count)
        return std::nullopt;
    return mark;
}

std::optional<std::string> ReadArchiveComment(const AnsiString& path, int64_t start, int64_t windowSize) {
    try {
        TFileStream file(path, fmOpenRead | fmShareDenyWrite);
        const int64_t fileSize = file.GetSize();
        // A window must lie inside the file; a negative windowSize takes the whole file.
        if (windowSize >= 0 && (start < 0 || start > fileSize || windowSize > fileSize - start)) return std::nullopt;
        const int64_t size = windowSize >= 0 ? windowSize : fileSize;
        const auto record = static_cast<size_t>(EndCentralSize);
        if (size < static_cast<int64_t>(record)) return std::nullopt;
        const int64_t tail = std::min<int64_t>(size, record + kMaxComment);
        std::string bytes(static_cast<size_t>(tail), '\0');
        file.Seek(start + size - tail, soFromBeginning);
        file.ReadBuffer(bytes.data(), static_cast<int32_t>(tail));
        // The end record whose comment reaches exactly to the end of the file, nearest the end.
        for (size_t at = bytes.size() - record + 1; at-- > 0;) {
            if (GetLe32(bytes, at) != EndCentralDirSig) continue;
            const size_t length = GetLe16(bytes, at + EndField::CommentLength);
            // A zero-length comment returns an empty string, not nothing.
            if (at + record + length == bytes.size()) return bytes.substr(at + record, length);
        }
    } catch (const std::exception&) {
        // Unreadable: the extraction says so, naming the volume.
    }
    return std::nullopt;
}

TVolumeMark ReadVolumeMark(const AnsiString& path, int64_t start, int64_t size) {
    TVolumeMark result;
    if (const std::optional<std::string> comment = ReadArchiveComment(path, start, size)) {
        // Read is true even when the comment is not a mark, so an unmarked volume with a readable
        // end counts as foreign once any other volume has a mark.
        result.Read = true;
        result.Mark = ParseSetMark(*comment);
    }
    return result;
}

int ForeignVolume(const std::vector<TVolumeMark>& marks, int count, int& copyOf) {
    copyOf = 0;
    const TSetMark* reference = nullptr;
    for (const TVolumeMark& m : marks)
        if (m.Mark) {
            reference = &*m.Mark;
            break;
        }
    if (!reference) return 0;
    for (size_t i = 0; i < marks.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        if (!marks[i].Read) continue;
        const std::optional<TSetMark>& mark = marks[i].Mark;
        // The mark is compared with `count`, not with the reference's count, so a reference whose
        // count differs from the package's is itself foreign. With count 3, a third volume marked
        // "volume 1 of 3" returns 3 with copyOf 1.
        if (!mark || mark->SetId != reference->SetId || mark->Count != count) return n;
        if (mark->Volume != n) {
            copyOf = mark->Volume;
            return n;
        }
    }
    return 0;
}
