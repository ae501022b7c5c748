// The lock's name, shared by both backends.
#include "platform/os/RunLock.h"

#include "platform/rtl/SysUtils.h"


AnsiString TFolderRunLock::NameFor(const AnsiString& folder) {
    AnsiString key = folder;
    while (key.size() > 1 && key.back() == '\\') key.pop_back();
#ifdef _WIN32
    key = AnsiUpperCase(key);
#endif
    // FNV-1a, 64 bits: a name of fixed length whatever the folder's, and the same in every
    // process; two folders that meet in it would only wait for each other.
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : key) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // (Digits by hand: a printf would bring MinGW's own, some 27 KB of setup.exe.)
    AnsiString name = "vornsetup-";
    for (int shift = 60; shift >= 0; shift -= 4) name += "0123456789abcdef"[(hash >> shift) & 0xF];
    return name;
}
