// A date and time put in the DOS layout, in a unit of its own (DateUtils.cpp): the Linux file
// functions and the tests make it so; the Windows programs have the system do it
// (FileTimeToDosDateTime) and link none of this.
#include "platform/rtl/DateUtils.h"

int32_t PartsToDosDateTime(const TDateParts& p) {
    int year = p.Year, month = p.Month, day = p.Day, hour = p.Hour, minute = p.Minute, second = p.Second;
    if (year < 1980) year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    if (year > 2107) year = 2107, month = 12, day = 31, hour = 23, minute = 59, second = 58;
    const uint32_t time = static_cast<uint32_t>(second / 2) | static_cast<uint32_t>(minute) << 5 |
                          static_cast<uint32_t>(hour) << 11;
    const uint32_t date = static_cast<uint32_t>(day) | static_cast<uint32_t>(month) << 5 |
                          static_cast<uint32_t>(year - 1980) << 9;
    return static_cast<int32_t>(date << 16 | time);
}

int32_t DateTimeToDosDateTime(TDateTime value) { return PartsToDosDateTime(DecodeDateTime(value)); }
