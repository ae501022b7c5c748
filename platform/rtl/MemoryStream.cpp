// A stream over a string in memory.
#include "platform/rtl/Classes.h"

#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cstring>

int32_t TMemoryStream::Read(void* buffer, int32_t count) {
    // Seek may leave Position past the end; reading there, or with a count of zero or less,
    // returns 0.
    if (count <= 0 || Position >= static_cast<int64_t>(Data.size())) return 0;
    const auto n = static_cast<int32_t>(std::min<int64_t>(count, static_cast<int64_t>(Data.size()) - Position));
    std::memcpy(buffer, Data.data() + Position, n);
    Position += n;
    return n;
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
    if (count <= 0) return 0;
    // Writing past the end grows Data; resize fills any gap left by an earlier Seek past the end
    // with zero bytes.
    if (Position + count > static_cast<int64_t>(Data.size())) Data.resize(Position + count);
    std::memcpy(Data.data() + Position, buffer, count);
    Position += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, int origin) {
    switch (origin) {
        case soFromBeginning: Position = offset; break;
        case soFromCurrent: Position += offset; break;
        case soFromEnd: Position = static_cast<int64_t>(Data.size()) + offset; break;
        default: throw EStreamError(Format("Invalid seek origin (%d)", origin));
    }
    // A position below zero is clamped to 0; one past the end is kept, for Write to fill.
    if (Position < 0) Position = 0;
    return Position;
}
