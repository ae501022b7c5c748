// The writer of a described package's carried record: zipvol's (the setup program only
// reads it, PackageRecord.cpp).
#include "setup/PackageFields.h"

namespace {

struct TWriter {
    std::string Out;
    void U32(uint32_t x) {
        for (int i = 0; i < 4; ++i) Out += static_cast<char>(x >> (8 * i) & 0xFF);
    }
    void Text(AnsiString& t) {
        U32(static_cast<uint32_t>(t.size()));
        Out += t;
    }
    void Number(int32_t& n, int32_t, int32_t) { U32(static_cast<uint32_t>(n)); }
    void Flag(bool& b) { Out += b ? '\1' : '\0'; }
    void Count(int& n, int) { U32(static_cast<uint32_t>(n)); }
};

}  // namespace

std::string PackPackage(const TPackageFile& file) {
    TPackageFile copy = file;
    TWriter w;
    w.Out.assign(PackageFields::RecordMark, sizeof PackageFields::RecordMark);
    w.U32(PackageFields::RecordFormat);
    PackageFields::Visit(copy, w);
    return w.Out;
}

std::string PackageRecordSource(const std::string& record, const AnsiString& madeFrom) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "// The record of " + madeFrom + " (made by tools/MakePackageRecord.cpp; do not edit).\n";
    for (size_t i = 0; i < record.size(); ++i) {
        const auto byte = static_cast<unsigned char>(record[i]);
        out += "0x";
        out += digits[byte >> 4];
        out += digits[byte & 15];
        out += (i % 16 == 15 || i + 1 == record.size()) ? ",\n" : ", ";
    }
    return out;
}
