// Fixed CP1251 / CP866 tables and the UTF-8 / UTF-16 codecs.
#include "platform/rtl/CodePage.h"

#include "platform/rtl/SysUtils.h"

#include <array>

namespace {

// Code points of the bytes 0x80..0xFF.
constexpr char16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

constexpr char16_t kCp866High[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

// Bytes below 0x80 map to themselves; any other code point is found by a linear search of the 128
// entries, giving 0x80 plus its index (the first match), or -1 when it is absent.
int Reverse(const char16_t (&high)[128], char32_t cp) {
    if (cp < 0x80) return static_cast<int>(cp);
    for (int i = 0; i < 128; ++i)
        if (high[i] == cp) return 0x80 + i;
    return -1;
}

}  // namespace

bool NextUtf8(std::string_view text, size_t& i, char32_t& cp) {
    // The caller must keep i below text.size(); this byte is read without a check.
    const auto b0 = static_cast<unsigned char>(text[i]);
    int extra;
    char32_t min;
    if (b0 < 0x80) { cp = b0; ++i; return true; }
    // Lead bytes 0xC0 and 0xC1, the continuation bytes 0x80..0xBF and 0xF5..0xFF fall through to
    // the rejection below.
    if (b0 >= 0xC2 && b0 <= 0xDF) { extra = 1; cp = b0 & 0x1F; min = 0x80; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) { extra = 2; cp = b0 & 0x0F; min = 0x800; }
    else if (b0 >= 0xF0 && b0 <= 0xF4) { extra = 3; cp = b0 & 0x07; min = 0x10000; }
    else return false;
    // A sequence cut short by the end of the text is rejected before any of its missing bytes
    // would be read.
    if (i + extra >= text.size()) return false;
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return false;
        // Each continuation byte adds six bits: for D0 90, cp starts at 0x10 and becomes (0x10 <<
        // 6) | 0x10 = 0x410.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms (C0 80 would give 0, below min), values past U+10FFFF and surrogates;
    // i is advanced only after every check has passed.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
    return true;
}

// Bytes below 0x80 are their own code points, and the rest index the table at c - 0x80.
char32_t Cp1251ToUnicode(unsigned char c) { return c < 0x80 ? c : kCp1251High[c - 0x80]; }
int UnicodeToCp1251(char32_t cp) { return Reverse(kCp1251High, cp); }
char32_t Cp866ToUnicode(unsigned char c) { return c < 0x80 ? c : kCp866High[c - 0x80]; }
int UnicodeToCp866(char32_t cp) { return Reverse(kCp866High, cp); }

std::u16string Cp1251ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    // Every table entry is below 0x10000, so each byte becomes exactly one UTF-16 unit and the
    // output length equals the input length.
    for (char c : text) out += static_cast<char16_t>(Cp1251ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

// The whole text must decode; multiByte is written only when the text is valid.
bool IsValidUtf8(std::string_view text, bool* multiByte) {
    bool multi = false;
    for (size_t i = 0; i < text.size();) {
        char32_t cp;
        if (!NextUtf8(text, i, cp)) return false;
        if (cp >= 0x80) multi = true;
    }
    if (multiByte) *multiByte = multi;
    return true;
}

// Stops at the first unit without a CP1251 byte, leaving out holding the prefix converted so far.
bool TryUtf16ToCp1251(std::u16string_view utf16, AnsiString& out) {
    out.clear();
    out.reserve(utf16.size());
    for (char16_t u : utf16) {
        // A surrogate is never a CP1251 character.
        const int b = (u >= 0xD800 && u <= 0xDFFF) ? -1 : UnicodeToCp1251(u);
        if (b < 0) return false;
        out += static_cast<char>(b);
    }
    return true;
}

AnsiString Utf16ToCp1251(std::u16string_view utf16) {
    AnsiString out;
    if (!TryUtf16ToCp1251(utf16, out))
        throw EConvertError("Text cannot be represented in code page 1251");
    return out;
}

// Each byte goes through its code point; one without a CP1251 counterpart becomes "_", sets the
// result to false, and conversion carries on.
bool OemToAnsi(std::string_view oem, AnsiString& out) {
    bool ok = true;
    out.clear();
    out.reserve(oem.size());
    for (char c : oem) {
        const int b = UnicodeToCp1251(Cp866ToUnicode(static_cast<unsigned char>(c)));
        if (b < 0) {
            ok = false;
            out += '_';
        } else {
            out += static_cast<char>(b);
        }
    }
    return ok;
}

bool Utf8ToAnsi(std::string_view utf8, AnsiString& out, char replacement) {
    bool ok = true;
    out.clear();
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp;
        int b = -1;
        // A well-formed character outside CP1251 takes one replacement for its whole sequence.
        if (NextUtf8(utf8, i, cp)) b = UnicodeToCp1251(cp);
        else ++i;
        if (b < 0) {
            ok = false;
            out += replacement;
        } else {
            out += static_cast<char>(b);
        }
    }
    return ok;
}

