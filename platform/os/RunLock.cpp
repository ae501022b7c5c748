// The lock's name, shared by both backends.
#include "platform/os/RunLock.h"

#include "platform/rtl/SysUtils.h"

#include <cstdio>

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
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return AnsiString("vornsetup-") + hex;
}
