// The embedded package: the appendix of the program's own file read and checked, its
// description read with the description file's reader.
#include "setup/EmbeddedPackage.h"

#include "install/ArchivePassword.h"
#include "platform/os/FileStream.h"
#include "platform/os/FileSystem.h"

namespace {
// One package a process long: the record is large, and the setup program holds one.
TEmbeddedPackage& Embedded() {
    static TEmbeddedPackage package;
    return package;
}
bool Loaded = false;

AnsiString DamagedMessage(const AnsiString& program) {
    return "Файл программы установки \"" + program +
           "\" поврежден или загружен не полностью: описание пакета в нем не читается.\r\n"
           "Загрузите программу установки заново.";
}
}  // namespace

namespace {
TReadAt FileReader(TFileStream& file) {
    return [&file](int64_t offset, void* buffer, size_t count) {
        file.Seek(offset, soFromBeginning);
        file.ReadBuffer(buffer, static_cast<int32_t>(count));
    };
}
}  // namespace

bool LoadEmbeddedPackage(AnsiString& error) {
    Loaded = false;
    const AnsiString program = StartupServices().ModuleFileName();
    int64_t imageEnd = -1, contentEnd = 0;
    // A program that cannot name or open its own file, or whose headers the system does not
    // give, runs as one without an appendix: the compiled-in package.
    if (program.empty() || !FileExists(program) || !StartupServices().ProgramBounds(imageEnd, contentEnd)) return true;
    TEmbeddedPackage& e = Embedded();
    e.ProgramFile = program;
    // UnpackPackage sets every field the package reads; nothing of an earlier record stays
    // in use (Loaded only after a whole one).
    try {
        TFileStream file(program, fmOpenRead | fmShareDenyWrite);
        e.Appendix = ReadAppendix(FileReader(file), file.GetSize(), imageEnd, contentEnd);
        if (!e.Appendix.Present) return true;
        UnpackPackage(ReadAppendixItem(FileReader(file), *e.Appendix.Find(DescriptionItem), MaxDescriptionSize), e.File);
    } catch (const EAppendixError&) {  // the record's errors too
        error = DamagedMessage(program);
        return false;
    } catch (const std::exception&) {
        return true;  // its own file unreadable: as a program without an appendix
    }
    e.Package = MakePackage(&e.File);
    Loaded = true;
    return true;
}

const TEmbeddedPackage* EmbeddedPackage() { return Loaded ? &Embedded() : nullptr; }
void ResetEmbeddedPackage() { Loaded = false; }

AnsiString CurrentArchivePassword() {
    const TEmbeddedPackage* e = EmbeddedPackage();
    return e && !e->File.Password.empty() ? e->File.Password : AnsiString(ArchivePassword);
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
            TFileStream file(e.ProgramFile, fmOpenRead | fmShareDenyWrite);
            return ReadAppendixItem(FileReader(file), *item, MaxDocumentSize);
        } catch (const EAppendixError&) {
            throw EReadError("Файл " + name + " в программе установки \"" + e.ProgramFile + "\" поврежден.");
        }
    }
    TFileStream file(PackageDescription.StartDir + "\\" + name, fmOpenRead | fmShareDenyWrite);
    std::string bytes(static_cast<size_t>(file.GetSize()), '\0');
    if (!bytes.empty()) file.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
}

bool SettingsBesideAllowed() { return !CarriesVolumes() || EmbeddedPackage()->File.SettingsBeside; }
