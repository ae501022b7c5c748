// Arbitrary bytes as a built setup program's file: its bounds, its appendix and the package
// description in it, read as the setup program's start reads them. Fails on a crash or a
// sanitizer report, and when a description that was read does not read back the same from
// the writer's text.
#include "setup/PackageAppendix.h"
#include "setup/PackageFile.h"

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
        const TAppendix a = ReadAppendix(read, static_cast<int64_t>(file.size()));
        if (!a.Present) return 0;
        const std::string text = ReadAppendixItem(read, *a.Find(DescriptionItem), MaxDescriptionSize);
        const TPackageFile description = ReadPackageFile(text, "fuzz");
        const AnsiString written = WritePackageFile(description, true);
        if (WritePackageFile(ReadPackageFile(written, "again"), true) != written) std::abort();
        TPackageDescription record;
        const TPackage package = MakePackage(std::make_shared<const TPackageFile>(description));
        package.SetVolumeCount(record);
        package.SetVersion(record);
        package.SetValues(record);
    } catch (const Exception&) {
        // EAppendixError, EPackageFileError: the input's fault, reported.
    }
    return 0;
}
