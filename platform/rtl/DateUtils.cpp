// Calendar arithmetic for TDateTime and the DOS date-time layout.
#include "platform/rtl/DateUtils.h"

#include "platform/rtl/SysUtils.h"

#include <cmath>

namespace {

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1..12, since it indexes the table at m - 1.
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Days from 0001-01-01 to the given date.
int64_t DayNumber(int y, int m, int d) {
    int64_t n = 0;
    const int64_t py = y - 1;
    // Days in the whole years before y, with their leap days: for y = 1, py is 0 and the sum is 0.
    n = py * 365 + py / 4 - py / 100 + py / 400;
    for (int i = 1; i < m; ++i) n += DaysInMonth(y, i);
    // 0001-01-01 gives 0 + 1 - 1 = 0.
    return n + d - 1;
}

// Day number of 1899-12-30, so TDateTime 0 is that date, and 1.5 is noon on 1899-12-31.
const int64_t kEpoch = DayNumber(1899, 12, 30);

}  // namespace

bool IsValidDateParts(const TDateParts& p) {
    return p.Year >= 1 && p.Year <= 9999 && p.Month >= 1 && p.Month <= 12 && p.Day >= 1 &&
           p.Day <= DaysInMonth(p.Year, p.Month) && p.Hour >= 0 && p.Hour < 24 && p.Minute >= 0 &&
           p.Minute < 60 && p.Second >= 0 && p.Second < 60 && p.Millisecond >= 0 && p.Millisecond < 1000;
}

bool TryEncodeDateTime(const TDateParts& p, TDateTime& value) {
    if (!IsValidDateParts(p)) return false;
    const double days = static_cast<double>(DayNumber(p.Year, p.Month, p.Day) - kEpoch);
    // The time of day as a fraction of 86,400,000 ms: 06:00 gives 0.25.
    const double time = (p.Hour * 3600000.0 + p.Minute * 60000.0 + p.Second * 1000.0 + p.Millisecond) / 86400000.0;
    // Before the epoch the fraction counts forwards from the day's number, as in the
    // original date type.
    value = days >= 0 ? days + time : days - time;
    return true;
}

TDateParts DecodeDateTime(TDateTime value) {
    TDateParts p;
    // For a negative value the day is rounded towards zero and the fraction is measured back from
    // it, matching the encoder: -1.25 gives day -1 and 06:00, that is 1899-12-29 06:00.
    double day = std::floor(value);
    double frac = value - day;
    if (value < 0) {
        day = std::ceil(value);
        frac = day - value;
    }
    int64_t ms = std::llround(frac * 86400000.0);
    // Rounding that reaches a full day moves one day away from zero, with the time at 00:00.
    if (ms >= 86400000) {
        ms -= 86400000;
        day += value < 0 ? -1 : 1;
    }
    int64_t n = static_cast<int64_t>(day) + kEpoch;
    // n / 366 + 1 is a first guess near the year, and the two loops move it up or down to the year
    // holding day n.
    int y = static_cast<int>(n / 366) + 1;
    while (DayNumber(y + 1, 1, 1) <= n) ++y;
    while (DayNumber(y, 1, 1) > n) --y;
    int m = 1;
    while (m < 12 && DayNumber(y, m + 1, 1) <= n) ++m;
    p.Year = y;
    p.Month = m;
    p.Day = static_cast<int>(n - DayNumber(y, m, 1)) + 1;
    p.Hour = static_cast<int>(ms / 3600000);
    p.Minute = static_cast<int>(ms / 60000 % 60);
    p.Second = static_cast<int>(ms / 1000 % 60);
    p.Millisecond = static_cast<int>(ms % 1000);
    return p;
}

TDateParts DosDateTimeToParts(int32_t dos) {
    const auto v = static_cast<uint32_t>(dos);
    TDateParts p;
    // Seconds are stored halved in five bits, so only even seconds come out.
    p.Second = static_cast<int>(v & 0x1F) * 2;
    p.Minute = static_cast<int>((v >> 5) & 0x3F);
    p.Hour = static_cast<int>((v >> 11) & 0x1F);
    p.Day = static_cast<int>((v >> 16) & 0x1F);
    p.Month = static_cast<int>((v >> 21) & 0x0F);
    // The top seven bits count years from 1980, giving 1980..2107.
    p.Year = static_cast<int>(v >> 25) + 1980;
    p.Millisecond = 0;
    return p;
}

bool TryDosDateTimeToDateTime(int32_t dos, TDateTime& value) {
    // A zero day or month, or a month past 12, fails validation, so such a value gives false.
    return TryEncodeDateTime(DosDateTimeToParts(dos), value);
}

AnsiString FormatDateDdMmYyyy(TDateTime value) {
    const TDateParts p = DecodeDateTime(value);
    // Zero-padded day and month, and a four-digit year: 5 March 2024 gives "05.03.2024".
    return Format("%2.2d.%2.2d.%4.4d", p.Day, p.Month, p.Year);
}
