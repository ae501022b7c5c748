// The conversions between CP1251 and UTF-8, from CP1251 to CP866, and the raising one from
// UTF-16, in a unit of their own: the setup program links none of them.
#include "platform/rtl/CodePage.h"

#include "platform/rtl/SysUtils.h"

namespace {

// The byte count follows the code point's range: U+0410 gives 0xC0 | 0x10 = D0 and 0x80 | 0x10 =
// 90.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view text) {
    std::string out;
    // A CP1251 character takes one to three UTF-8 bytes (U+20AC takes three), so two per byte is
    // only a starting capacity and the string grows past it as needed.
    out.reserve(text.size() * 2);
    for (char c : text) AppendUtf8(out, Cp1251ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

// Returns false at the first malformed sequence or character that CP1251 lacks, leaving the
// converted prefix in out.
bool TryUtf8ToCp1251(std::string_view utf8, AnsiString& out) {
    out.clear();
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp;
        if (!NextUtf8(utf8, i, cp)) return false;
        const int b = UnicodeToCp1251(cp);
        if (b < 0) return false;
        out += static_cast<char>(b);
    }
    return true;
}

AnsiString Utf8ToCp1251(std::string_view utf8) {
    AnsiString out;
    if (!TryUtf8ToCp1251(utf8, out))
        throw EConvertError("Text cannot be represented in code page 1251");
    return out;
}

// Goes byte by byte through the code point; a character that CP866 lacks becomes "_", sets the
// result to false, and the rest is still converted.
bool AnsiToOem(std::string_view ansi, std::string& out) {
    bool ok = true;
    out.clear();
    out.reserve(ansi.size());
    for (char c : ansi) {
        const int b = UnicodeToCp866(Cp1251ToUnicode(static_cast<unsigned char>(c)));
        if (b < 0) {
            ok = false;
            out += '_';
        } else {
            out += static_cast<char>(b);
        }
    }
    return ok;
}

// Raises EConvertError whenever the Try form fails, so a caller never receives a partial result.
AnsiString Utf16ToCp1251(std::u16string_view utf16) {
    AnsiString out;
    if (!TryUtf16ToCp1251(utf16, out))
        throw EConvertError("Text cannot be represented in code page 1251");
    return out;
}
