// The set mark: zipvol pack writes it as the archive comment of every data volume, and the
// run reads it back before it extracts anything, so that a volume of another pack (a copy of
// volume 1 given as the last one, a volume of an older build) is refused instead of being
// installed with files missing or versions mixed. Volumes without a mark (a package made by
// Info-ZIP zip) are taken as they are. The mark is plain text, readable with unzip -z:
//   zipvol set 5F1C09A2B3D4E6F7 volume 2 of 3
// Relies on the file streams of platform/os to read a volume's end.
#pragma once

#include "platform/rtl/Types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TSetMark {
    uint64_t SetId = 0;  // one random number per pack
    int Volume = 0;      // 1-based place in the set
    int Count = 0;       // volumes in the set
    bool operator==(const TSetMark&) const = default;
};

// The mark's fixed parts around its set number (16 hexadecimal digits) and its two numbers.
inline constexpr std::string_view SetMarkPrefix = "zipvol set ";
inline constexpr std::string_view SetMarkVolume = " volume ";
inline constexpr std::string_view SetMarkOf = " of ";
inline constexpr size_t SetMarkIdDigits = 16;

// The comment text of a mark (VolumeSetMark.cpp: zipvol's alone), and the mark of a comment
// (nothing for any other text).
std::string ComposeSetMark(const TSetMark& mark);
std::optional<TSetMark> ParseSetMark(std::string_view comment);

// The archive comment of the volume file, read from its end record; nothing when the file
// cannot be read or has no end record there (the extraction then reports it as ever). With
// size 0 or more the volume is the part of the file from start on (carried by the program).
std::optional<std::string> ReadArchiveComment(const AnsiString& path, int64_t start = 0, int64_t size = -1);

// What the run knows of one volume before extracting it: whether its end could be read, and
// its mark if its comment is one.
struct TVolumeMark {
    bool Read = false;
    std::optional<TSetMark> Mark;
};
TVolumeMark ReadVolumeMark(const AnsiString& path, int64_t start = 0, int64_t size = -1);

// Which of the set's volumes (marks[0] is volume 1) does not belong to the others: 0 when all
// do, or when no volume has a mark. The first volume with a mark is the reference: a volume
// without a mark, with another set number or another count is foreign (copyOf 0); one of the
// same set in another place is a copy of the volume its mark names (copyOf that number). A
// volume whose end could not be read is left to the extraction, which names it as damaged or
// missing. `count` is the package's volume count.
int ForeignVolume(const std::vector<TVolumeMark>& marks, int count, int& copyOf);
