// make_package_record DESCRIPTION.ini OUT.inc: the carried record of a package description
// file (zipvol build's, PackPackage) as the elements of a C++ byte array, for a package file
// that compiles its package in as a record (setup/packages/VornForZat.cpp). The test
// PackageFile.CompiledRecordIsTheDescriptionFiles fails when a committed one is out of date.
#include "platform/os/Console.h"
#include "platform/os/FileStream.h"
#include "setup/PackageFile.h"
#include "tools/ZipVolCommand.h"

int main(int argc, char** argv) {
    std::vector<AnsiString> args;
    int bad = 0;
    if (!Console::Arguments(argc, argv, args, &bad) || args.size() != 2) {
        Console::WriteErr("usage: make_package_record DESCRIPTION.ini OUT.inc\n");
        return 2;
    }
    for (AnsiString& a : args) a = SystemSeparators(a);
    try {
        TFileStream in(args[0], fmOpenRead | fmShareDenyWrite);
        std::string text(static_cast<size_t>(in.GetSize()), '\0');
        if (!text.empty()) in.ReadBuffer(text.data(), static_cast<int32_t>(text.size()));
        const AnsiString name = ExtractFileName(args[0]);
        const std::string source = PackageRecordSource(PackPackage(ReadPackageFile(text, args[0])), name);
        TFileStream out(args[1], fmCreate);
        out.WriteBuffer(source.data(), static_cast<int32_t>(source.size()));
    } catch (const std::exception& e) {
        Console::WriteErr(AnsiString("make_package_record: ") + e.what() + "\n");
        return 1;
    }
    return 0;
}
