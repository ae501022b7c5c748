// The registry on Windows through the W functions; texts cross as UTF-16.
#include "platform/os/Registry.h"

#include "platform/os/win32/WinApi.h"

#include <vector>

namespace {

// Any value other than ClassesRoot or CurrentUser falls through to HKEY_LOCAL_MACHINE, matching
// RootName.
HKEY RootKey(TRegistryRoot root) {
    switch (root) {
        case TRegistryRoot::ClassesRoot: return HKEY_CLASSES_ROOT;
        case TRegistryRoot::CurrentUser: return HKEY_CURRENT_USER;
        case TRegistryRoot::LocalMachine: break;
    }
    return HKEY_LOCAL_MACHINE;
}

const char* RootName(TRegistryRoot root) {
    switch (root) {
        case TRegistryRoot::ClassesRoot: return "HKEY_CLASSES_ROOT";
        case TRegistryRoot::CurrentUser: return "HKEY_CURRENT_USER";
        case TRegistryRoot::LocalMachine: break;
    }
    return "HKEY_LOCAL_MACHINE";
}

// The key below its root: the leading backslash that means "from the root" is dropped.
std::wstring SubKey(const AnsiString& key) {
    // Only one leading backslash is dropped: "\Software\X" becomes "Software\X".
    size_t begin = 0;
    if (!key.empty() && key[0] == '\\') begin = 1;
    return WinText::Wide(key.substr(begin));
}

AnsiString KeyName(TRegistryRoot root, const AnsiString& key) {
    // A backslash is inserted only when the key lacks one; for example, CurrentUser with
    // "Software" gives "HKEY_CURRENT_USER\Software", and with "\Software" gives the same.
    return AnsiString(RootName(root)) + (key.empty() || key[0] == '\\' ? "" : "\\") + key;
}

// TKey owns an opened key and closes it once on destruction; operator& hands out the slot that the
// Reg functions fill, so it must be passed before any key is held.
class TKey {
public:
    TKey() = default;
    ~TKey() {
        if (FKey) RegCloseKey(FKey);
    }
    TKey(const TKey&) = delete;
    TKey& operator=(const TKey&) = delete;
    HKEY* operator&() { return &FKey; }
    operator HKEY() const { return FKey; }

private:
    HKEY FKey = nullptr;
};

}  // namespace

bool RegKeyExists(TRegistryRoot root, const AnsiString& key) {
    TKey h;
    // An existing key that cannot be opened for reading also gives false.
    return RegOpenKeyExW(RootKey(root), SubKey(key).c_str(), 0, KEY_READ, &h) == ERROR_SUCCESS;
}

bool RegReadString(TRegistryRoot root, const AnsiString& key, const AnsiString& name, AnsiString& value) {
    TKey h;
    if (RegOpenKeyExW(RootKey(root), SubKey(key).c_str(), 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS) return false;
    const std::wstring wideName = WinText::Wide(name);
    // An empty name becomes nullptr, which addresses the key's default value.
    const wchar_t* valueName = name.empty() ? nullptr : wideName.c_str();
    for (;;) {
        DWORD type = 0, size = 0;
        // The first call asks only for the type and the size in bytes.
        if (RegQueryValueExW(h, valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
        if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
        // One unit more than asked, so that a text stored without its NUL still ends.
        std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
        // The extra unit stays outside the given size, so it remains a terminator; for example, a
        // size of 10 bytes gives 6 units with 10 bytes offered.
        DWORD got = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
        const LSTATUS status =
            RegQueryValueExW(h, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &got);
        if (status == ERROR_MORE_DATA) continue;  // it grew between the two calls
        if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
        const std::wstring text(buffer.data());  // up to the first NUL
        // Unconvertible text throws instead of returning false, so it is not mistaken for a
        // missing value.
        if (!WinText::TryNarrow(text, value))
            throw ERegistryException("The registry value \"" + name + "\" of \"" + KeyName(root, key) +
                                     "\" holds characters that code page 1251 cannot hold.");
        return true;
    }
}

void RegWriteDefaultValue(TRegistryRoot root, const AnsiString& key, const AnsiString& value) {
    // A value read back ends at its first NUL, so such text is refused before the key is touched.
    if (value.find('\0') != AnsiString::npos)
        throw ERegistryException("The default value of \"" + KeyName(root, key) + "\" holds a NUL.");
    TKey h;
    // An existing key is opened; missing keys along the path are created.
    LSTATUS status = RegCreateKeyExW(RootKey(root), SubKey(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_SET_VALUE, nullptr, &h, nullptr);
    if (status != ERROR_SUCCESS)
        throw ERegistryException("Cannot create the registry key \"" + KeyName(root, key) + "\". " +
                                 WinText::ErrorText(static_cast<DWORD>(status)));
    const std::wstring text = WinText::Wide(value);
    // The size counts the closing NUL; for example, "abc" is written as 8 bytes.
    status = RegSetValueExW(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    if (status != ERROR_SUCCESS)
        throw ERegistryException("Cannot set the default value of the registry key \"" + KeyName(root, key) + "\". " +
                                 WinText::ErrorText(static_cast<DWORD>(status)));
}

bool RegRemoveKey(TRegistryRoot root, const AnsiString& key) {
    // Windows refuses to delete a key that has subkeys (ERROR_ACCESS_DENIED).
    const LSTATUS status = RegDeleteKeyW(RootKey(root), SubKey(key).c_str());
    // A key that is already gone counts as removed.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

bool RegRemoveDefaultValue(TRegistryRoot root, const AnsiString& key) {
    TKey h;
    LSTATUS status = RegOpenKeyExW(RootKey(root), SubKey(key).c_str(), 0, KEY_SET_VALUE, &h);
    // A missing key has no default value, so there is nothing to remove.
    if (status == ERROR_FILE_NOT_FOUND) return true;
    if (status != ERROR_SUCCESS)
        throw ERegistryException("Cannot open the registry key \"" + KeyName(root, key) + "\". " +
                                 WinText::ErrorText(static_cast<DWORD>(status)));
    status = RegDeleteValueW(h, nullptr);
    // ERROR_FILE_NOT_FOUND here means the key had no default value set.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}
