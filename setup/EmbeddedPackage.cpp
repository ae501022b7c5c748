// The embedded package: the appendix of the program's own file read and checked, its
// description read with the description file's reader.
#include "setup/EmbeddedPackage.h"

#include "install/ArchivePassword.h"
#include "platform/os/FileStream.h"
#include "platform/os/FileSystem.h"

namespace {
std::unique_ptr<TEmbeddedPackage>& Loaded() {
    static std::unique_ptr<TEmbeddedPackage> package;
    return package;
}

AnsiString DamagedMessage(const AnsiString& program) {
    return "Файл программы установки \"" + program +
           "\" поврежден или загружен не полностью: описание пакета в нем не читается.\r\n"
           "Загрузите программу установки заново.";
}
}  // namespace

bool LoadEmbeddedPackage(AnsiString& error) {
    Loaded().reset();
    const AnsiString program = StartupServices().ModuleFileName();
    if (program.empty() || !FileExists(program)) return true;
    auto embedded = std::make_unique<TEmbeddedPackage>();
    embedded->ProgramFile = program;
    try {
        embedded->Appendix = ReadAppendixOfFile(program);
    } catch (const EAppendixError&) {
        error = DamagedMessage(program);
        return false;
    } catch (const std::exception&) {
        return true;  // its own file unreadable: as a program without an appendix
    }
    if (!embedded->Appendix.Present) return true;
    try {
        const TAppendixItem& item = *embedded->Appendix.Find(DescriptionItem);
        const std::string text = ReadAppendixItemOfFile(program, item, MaxDescriptionSize);
        embedded->File = std::make_shared<const TPackageFile>(ReadPackageFile(text, program));
    } catch (const std::exception&) {
        error = DamagedMessage(program);
        return false;
    }
    embedded->Package = MakePackage(embedded->File);
    Loaded() = std::move(embedded);
    return true;
}

const TEmbeddedPackage* EmbeddedPackage() { return Loaded().get(); }
void ResetEmbeddedPackage() { Loaded().reset(); }

AnsiString CurrentArchivePassword() {
    const TEmbeddedPackage* e = EmbeddedPackage();
    return e && !e->File->Password.empty() ? e->File->Password : AnsiString(ArchivePassword);
}

namespace {
// A document larger than this is not one the viewer should load.
constexpr int64_t MaxDocumentSize = 16 << 20;
}  // namespace

bool CarriesVolumes() {
    const TEmbeddedPackage* e = EmbeddedPackage();
    return e && e->Appendix.Find(VolumeItemName(1));
}

TVolumeSource VolumeSource(int n) {
    if (CarriesVolumes()) {
        const TEmbeddedPackage& e = *EmbeddedPackage();
        if (const TAppendixItem* item = e.Appendix.Find(VolumeItemName(n))) return {e.ProgramFile, item->Offset, item->Size};
        return {e.ProgramFile, 0, 0};  // not carried: no volume
    }
    return {VolumeFileName(n), 0, -1};
}

bool VolumeAvailable(int n) {
    if (CarriesVolumes()) return EmbeddedPackage()->Appendix.Find(VolumeItemName(n)) != nullptr;
    return FileExists(VolumeFileName(n));
}

bool DocumentAvailable(const AnsiString& name) {
    if (CarriesVolumes()) return EmbeddedPackage()->Appendix.Find(name) != nullptr;
    return FileExists(PackageDescription.StartDir + "\\" + name);
}

std::string ReadDocument(const AnsiString& name) {
    if (CarriesVolumes()) {
        const TEmbeddedPackage& e = *EmbeddedPackage();
        const TAppendixItem* item = e.Appendix.Find(name);
        if (!item) throw EFOpenError("Cannot open file \"" + name + "\".");
        try {
            return ReadAppendixItemOfFile(e.ProgramFile, *item, MaxDocumentSize);
        } catch (const EAppendixError&) {
            throw EReadError("Файл " + name + " в программе установки \"" + e.ProgramFile + "\" поврежден.");
        }
    }
    TFileStream file(PackageDescription.StartDir + "\\" + name, fmOpenRead | fmShareDenyWrite);
    std::string bytes(static_cast<size_t>(file.GetSize()), '\0');
    if (!bytes.empty()) file.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
}

bool SettingsBesideAllowed() { return !CarriesVolumes() || EmbeddedPackage()->File->SettingsBeside; }
