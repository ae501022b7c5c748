// The raising conversion of a system text to CP1251, in a unit of its own (WinText.cpp): the
// setup program converts with TryNarrow only.
#include "platform/os/win32/WinApi.h"

#include "platform/rtl/CodePage.h"

namespace WinText {

AnsiString Narrow(const std::wstring& text) {
    return Utf16ToCp1251(std::u16string(text.begin(), text.end()));
}

}  // namespace WinText
