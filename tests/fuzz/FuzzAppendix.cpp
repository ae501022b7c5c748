// Arbitrary bytes as a built setup program's file: its bounds, its appendix and the package
// record in it, read as zipvol and the setup program's start read them; and the same bytes as
// a description file's text. Fails on a crash or a sanitizer report, when a record that was
// read does not write back to the same bytes, and when a description that was read does not
// read back the same from the writer's text.
#include "platform/rtl/CodePage.h"
#include "setup/PackageFile.h"
#include "setup/ProgramFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file(reinterpret_cast<const char*>(data), size);
    const TReadAt read = [&file](int64_t offset, void* buffer, size_t count) {
        // The reader must never ask outside the file: that is a fault, not an input error.
        if (offset < 0 || static_cast<uint64_t>(offset) > file.size() || count > file.size() - static_cast<size_t>(offset))
            std::abort();
        std::memcpy(buffer, file.data() + offset, count);
    };
    try {
        const TAppendix a = ReadAppendixOfData(read, static_cast<int64_t>(file.size()));
        if (a.Present) {
            const std::string record = ReadAppendixItem(read, *a.Find(DescriptionItem), MaxDescriptionSize);
            const TPackageFile description = UnpackPackage(record);
            if (PackPackage(description) != record) std::abort();
            TPackageDescription values;
            const TPackage package = MakePackage(&description);
            package.SetVolumeCount(values);
            package.SetVersion(values);
            package.SetValues(values);
        }
    } catch (const Exception&) {
        // EAppendixError, EPackageRecordError: the input's fault, reported.
    }
    try {
        const TPackageFile description = ReadPackageFile(file, "fuzz");
        // Written as a package maker saves it: UTF-8 with its mark, so that no CP1251 text is
        // taken for UTF-8 (a CP1251 file that happens to be well-formed UTF-8 is read as UTF-8).
        const AnsiString written = WritePackageFile(description, true);
        if (WritePackageFile(ReadPackageFile("\xEF\xBB\xBF" + Cp1251ToUtf8(written), "again"), true) != written)
            std::abort();
        if (PackPackage(UnpackPackage(PackPackage(description))) != PackPackage(description)) std::abort();
    } catch (const EPackageFileError&) {
    }
    return 0;
}
