// The startup steps of the package description, the settings reader, the folder macros and
// the volume names.
#include "setup/PackageDescription.h"

#include "platform/os/FileSystem.h"
#include "platform/os/Registry.h"
#include "platform/rtl/IniFiles.h"
#include "setup/EmbeddedPackage.h"
#include "setup/Package.h"
#include "setup/SetupSwitches.h"

TPackageDescription PackageDescription;
TSettings Settings;
AnsiString StartupRegistryError;
std::unique_ptr<TStringList> ExcludedNames;

namespace {

const AnsiString ProgramFilesKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const AnsiString ProgramFilesMacro = "%PROGRAMFILESDIR%";
const AnsiString InstallDirMacro = "%INSTALLDIR%";
const AnsiString StartDirMacro = "%STARTDIR%";

}  // namespace

TStartupServices PlatformStartupServices() {
    TStartupServices s;
    s.ModuleFileName = [] { return GetModuleFileName(); };
    s.ShownModuleFileName = [] { return ShownModuleFileName(); };
    s.ReadProgramFilesValue = [](AnsiString& value) {
        try {
            return RegKeyExists(TRegistryRoot::LocalMachine, ProgramFilesKey) &&
                   RegReadString(TRegistryRoot::LocalMachine, ProgramFilesKey, "ProgramFilesDir", value);
        } catch (const ERegistryUnreadable&) {
            throw;  // not one value: the registry itself, which the user must hear of
        } catch (const ERegistryException&) {
            return false;  // an unreadable value counts as a missing one
        }
    };
    s.SpecialFolder = [](TSpecialFolder folder, AnsiString& path) { return GetSpecialFolder(folder, path); };
    s.SystemDir = [] { return GetSystemDir(); };
    s.ProgramBounds = [](int64_t& imageEnd, int64_t& contentEnd) { return ProgramImageBounds(imageEnd, contentEnd); };
    s.DiskFreeSpace = [](const AnsiString& path, int64_t& freeBytes) { return DiskFreeSpace(path, freeBytes); };
    return s;
}

namespace {

// A text as a platform call with `room` characters gives it: up to its first NUL, and
// nothing when it does not fit (the call fails then).
AnsiString Fitted(const AnsiString& text, size_t room) {
    const AnsiString cut = text.substr(0, text.find('\0'));
    return cut.size() < room ? cut : AnsiString();
}

AnsiString SpecialFolderOrEmpty(TSpecialFolder folder) {
    AnsiString path;
    if (!StartupServices().SpecialFolder(folder, path)) return AnsiString();
    return Fitted(path, SpecialFolderRoom);
}

}  // namespace

TStartupServices& StartupServices() {
    static TStartupServices services = PlatformStartupServices();
    return services;
}

AnsiString FindProgramFilesDir() {
    AnsiString value;
    StartupRegistryError.clear();
    try {
        if (!StartupServices().ReadProgramFilesValue(value)) value.clear();
    } catch (const ERegistryUnreadable& e) {
        // The drives decide, as for a missing value; the setup window says why.
        StartupRegistryError = e.Message;
        value.clear();
    }
    if (value.empty()) {
        for (char drive = 'C'; drive <= 'Z'; ++drive) {
            const AnsiString folder = AnsiString(1, drive) + ":\\Program Files";
            if (DirectoryExists(folder)) return folder;
        }
        for (char drive = 'C'; drive <= 'Z'; ++drive)
            if (DirectoryExists(AnsiString(1, drive) + ":\\")) return AnsiString(1, drive) + ":";
    }
    return value;
}

void ReadSettings() {
    Settings = TSettings();
    // A program that cannot name its own file has no settings file (not ".ini" of the current folder).
    const AnsiString module = StartupServices().ModuleFileName();
    // /LOADINF= names a settings file of another place; the switches lie over either. The one
    // beside the program counts only where the package lets it (a program that carries its
    // package reads none unless told to).
    AnsiString fileName;
    if (!SetupSwitches.SettingsFile.empty())
        fileName = SystemPath(SetupSwitches.SettingsFile);
    else if (!module.empty() && SettingsBesideAllowed())
        fileName = ChangeFileExt(module, ".ini");
    ReadSettingsFile(fileName);
    ApplySwitchesToSettings(SetupSwitches, Settings);
}

void ReadSettingsFile(const AnsiString& fileName) {
    if (fileName.empty() || !FileExists(fileName)) return;
    try {
        const TIniFile ini(fileName);
        Settings.InstallDir = ini.ReadString("Main", "InstallDir", "");
        const size_t macro = AnsiUpperCase(Settings.InstallDir).find(ProgramFilesMacro);
        if (macro != AnsiString::npos)
            Settings.InstallDir.replace(macro, ProgramFilesMacro.size(), PackageDescription.ProgramFilesDir);
        Settings.AutoRun = ini.ReadBool("Main", "AutoRun", false);
        Settings.SelectDialog = ini.ReadBool("Main", "SelectDialog", true);
        Settings.FinalMessage = ini.ReadBool("Main", "FinalMessage", true);
        Settings.StartMenu = ini.ReadBool("Links", "StartMenu", true);
        Settings.Desktop = ini.ReadBool("Links", "Desktop", true);
        Settings.Run = ini.ReadBool("Setup", "Run", true);
        Settings.Params = ini.ReadString("Setup", "Params", "");
        for (int k = 1; k <= ExcludeDirKeys; ++k) {
            const AnsiString name = ini.ReadString("ExcludeDir", IntToStr(k), "");
            if (name.empty()) break;
            Settings.ExcludeDir.Add(name);
        }
    } catch (const std::exception&) {
        // A settings file that cannot be read leaves the values read so far and the defaults.
    }
}

void BuildFolders() {
    TPackageDescription& p = PackageDescription;
    p.StartDir = ExtractFilePath(StartupServices().ModuleFileName());
    if (!p.StartDir.empty() && p.StartDir.back() == '\\') p.StartDir.pop_back();
    p.ProgramFilesDir = FindProgramFilesDir();
    ReadSettings();
    p.SystemDir = Fitted(StartupServices().SystemDir(), SystemDirRoom);
    p.ProgramsDir = SpecialFolderOrEmpty(TSpecialFolder::Programs);
    p.DesktopDir = SpecialFolderOrEmpty(TSpecialFolder::DesktopDirectory);
}

void BuildVolumeCount() { CurrentPackage().SetVolumeCount(PackageDescription); }
void BuildVersion() { CurrentPackage().SetVersion(PackageDescription); }
void BuildPackageValues() { CurrentPackage().SetValues(PackageDescription); }

void BuildDataFileName() {
    PackageDescription.DataFileName = ChangeFileExt(ExtractFileName(StartupServices().ModuleFileName()), ".dat");
}

AnsiString VolumeSuffix(int n) {
    if (n < 1) throw EListError(Format("Volume number out of range (%d)", n));
    return n == 1 ? AnsiString() : IntToStr(n);
}

AnsiString ExpandInstallDir(const AnsiString& text) {
    return ReplaceTextAscii(text, InstallDirMacro, PackageDescription.InstallDir);
}

AnsiString ExpandStartDir(const AnsiString& text) {
    const AnsiString& start = PackageDescription.StartDir;
    const AnsiString upper = UpperCase(text);
    AnsiString out;
    size_t i = 0;
    for (;;) {
        const size_t hit = upper.find(StartDirMacro, i);
        if (hit == AnsiString::npos) break;
        out.append(text, i, hit - i);
        i = hit + StartDirMacro.size();
        out += start;
        // A bare drive gets its root backslash, unless the text brings one itself: E: and
        // "%STARTDIR%\x.txt" give E:\x.txt.
        if (start.size() == 2 && (i >= text.size() || text[i] != '\\')) out += '\\';
    }
    out.append(text, i, AnsiString::npos);
    return out;
}

AnsiString VolumeFileName(int n) {
    return PackageDescription.StartDir + "\\" + PackageDescription.DataFileName + VolumeSuffix(n);
}

AnsiString VolumeDisplayName(int n) {
    // A volume the program carries is a part of the program's own file: its name is the one
    // the user can find.
    if (CarriesVolumes()) return ExtractFileName(VolumeSource(n).File);
    return PackageDescription.DataFileName + VolumeSuffix(n);
}

namespace {
const TPackage*& PackageOverride() {
    static const TPackage* package = nullptr;
    return package;
}
}  // namespace

const TPackage& CurrentPackage() {
    if (PackageOverride()) return *PackageOverride();
    if (const TEmbeddedPackage* embedded = EmbeddedPackage()) return embedded->Package;
    return CompiledPackage();
}
void SetPackageForTests(const TPackage* package) { PackageOverride() = package; }
