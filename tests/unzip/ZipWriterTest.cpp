// The fixture writer against Info-ZIP unzip, the peer that reads everything: what the writer
// produces must be what it claims to be, or every test built on it proves nothing.
#include "platform/rtl/SysUtils.h"
#include "tests/common/HostTools.h"
#include "tests/common/TestPaths.h"
#include "tests/common/ZipWriter.h"

#include <gtest/gtest.h>

using namespace ZipFixture;

namespace {

// Runs `unzip <args> <quoted archive path> <member>` through RunHost and returns everything it
// printed. The exit code goes to *status only when a pointer is given, so callers that check only
// the text pass nullptr.
std::string Unzip(const std::string& args, const AnsiString& archive, int* status = nullptr,
                  const std::string& member = "") {
    std::string out;
    const int rc = RunHost("unzip " + args + " " + ShellQuote(HostPath(archive)) + " " + member, &out);
    if (status) *status = rc;
    return out;
}

}  // namespace

TEST(ZipWriter, InfoZipAcceptsStoredEncryptedAndDescriptorEntries) {
    if (!HostToolAvailable("unzip")) GTEST_SKIP() << "Info-ZIP unzip is not installed";
    TScratchDir dir;
    TFixtureArchive zip;
    zip.Comment = "archive comment";
    // A trailing slash and the MS-DOS directory attribute bit 0x10 together mark this entry as a
    // directory with no data.
    zip.Entries.push_back({.Name = "docs/", .ExternalAttr = 0x10});
    zip.Entries.push_back({.Name = "docs/a.txt", .Data = "hello, world\n", .Comment = "first"});
    zip.Entries.push_back({.Name = "b.bin", .Data = std::string(40000, 'b'), .Password = "secret"});
    // With LocalSizesZero the local header carries zero sizes, so the reader must take the real
    // sizes from the signed data descriptor that follows the encrypted data.
    zip.Entries.push_back(
        {.Name = "c.txt", .Data = "descriptor", .Password = "secret", .Descriptor = dsSigned, .LocalSizesZero = true});
    zip.Entries.push_back({.Name = "d.txt", .Data = "plain descriptor", .Descriptor = dsUnsigned});
    const AnsiString path = dir / "t.zip";
    WriteFileBytes(path, BuildZip(zip).Bytes);

    int rc = 0;
    // -t tests every entry, decrypting the two with passwords. So a zero exit code shows that
    // CRCs, sizes and descriptors all agree with the bytes.
    const std::string out = Unzip("-t -P secret", path, &rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("No errors detected"), std::string::npos) << out;
    EXPECT_NE(Unzip("-z", path).find("archive comment"), std::string::npos);
    // -p writes the member's decrypted bytes to standard output, which must equal the 40000 bytes
    // given.
    EXPECT_TRUE(Unzip("-p -P secret", path, nullptr, "b.bin") == std::string(40000, 'b'));
}

TEST(ZipWriter, WrongCheckByteAndWrongCrcAreWhatInfoZipSees) {
    if (!HostToolAvailable("unzip")) GTEST_SKIP() << "Info-ZIP unzip is not installed";
    TScratchDir dir;
    TFixtureArchive zip;
    // An explicit Crc is stored in place of the data's real CRC, so a reader that checks it must
    // report a mismatch.
    zip.Entries.push_back({.Name = "bad.crc", .Data = "data", .Crc = 0x12345678});
    const AnsiString path = dir / "crc.zip";
    WriteFileBytes(path, BuildZip(zip).Bytes);
    int rc = 0;
    const std::string out = Unzip("-t", path, &rc);
    EXPECT_NE(rc, 0);
    EXPECT_NE(out.find("bad CRC"), std::string::npos) << out;

    TFixtureArchive enc;
    enc.Entries.push_back({.Name = "e.txt", .Data = "data", .Password = "right"});
    const AnsiString encPath = dir / "enc.zip";
    WriteFileBytes(encPath, BuildZip(enc).Bytes);
    // The entry is encrypted with "right" and tested with "wrong"; unzip reports the mismatch as
    // an incorrect password.
    EXPECT_NE(Unzip("-t -P wrong", encPath).find("incorrect password"), std::string::npos);
}

TEST(ZipWriter, StubOffsetsAndLayout) {
    TFixtureArchive zip;
    zip.Stub = std::string(100, 'S');
    zip.Entries.push_back({.Name = "a", .Data = "xyz"});
    TFixtureLayout layout = BuildZip(zip);
    // Worked layout: 100 stub bytes, then the local header, the one-byte name "a", the three data
    // bytes, one central header with its one-byte name, and the end record.
    EXPECT_EQ(layout.LocalOffsets[0], 100u);
    EXPECT_EQ(layout.DataOffsets[0], 100u + LocalHeaderSize + 1);
    EXPECT_EQ(layout.CentralStart, layout.DataOffsets[0] + 3);
    EXPECT_EQ(layout.EndRecordPos, layout.CentralStart + CentralHeaderSize + 1);
    EXPECT_EQ(layout.Bytes.size(), layout.EndRecordPos + EndCentralSize);
    // Offsets as the central header and end record state them.
    EXPECT_EQ(GetLe32(layout.Bytes, layout.CentralStart + CentralField::LocalOffset), 100u);
    EXPECT_EQ(GetLe32(layout.Bytes, layout.EndRecordPos + EndField::CentralStart), layout.CentralStart);
    // Without the stub in offsets, stored positions count from the first local header, so each is
    // 100 less than its position in the file.
    zip.StubInOffsets = false;
    layout = BuildZip(zip);
    EXPECT_EQ(GetLe32(layout.Bytes, layout.CentralStart + CentralField::LocalOffset), 0u);
    EXPECT_EQ(GetLe32(layout.Bytes, layout.EndRecordPos + EndField::CentralStart), layout.CentralStart - 100);
}

TEST(ZipWriter, SplitSetNumbersVolumesAndOffsets) {
    TFixtureArchive zip;
    zip.SpanSignature = true;
    zip.Entries.push_back({.Name = "one", .Data = std::string(100, '1')});
    zip.Entries.push_back({.Name = "two", .Data = std::string(100, '2')});
    const TFixtureLayout whole = BuildZip(zip);
    // Cut inside the first entry's data and just before the central directory.
    const std::vector<std::string> volumes = BuildSplitZip(zip, {80, whole.CentralStart});
    ASSERT_EQ(volumes.size(), 3u);
    EXPECT_EQ(volumes[0].size(), 80u);
    const std::string& last = volumes[2];
    const size_t end = last.size() - EndCentralSize;
    // Volumes are numbered from 0, so the third volume holding the end record is disk 2.
    EXPECT_EQ(GetLe16(last, end + EndField::DiskNumber), 2u);
    EXPECT_EQ(GetLe16(last, end + EndField::CentralDisk), 2u);
    EXPECT_EQ(GetLe32(last, end + EndField::CentralStart), 0u);  // at the start of the last volume
    EXPECT_EQ(GetLe16(last, 0 + CentralField::DiskStart), 0u);  // "one" starts on volume 0 at offset 4
    EXPECT_EQ(GetLe32(last, 0 + CentralField::LocalOffset), 4u);
    // Assumes "one" has no extra field or comment, so the second central header begins after the
    // fixed header and the three name bytes.
    const size_t second = CentralHeaderSize + 3;
    EXPECT_EQ(GetLe16(last, second + CentralField::DiskStart), 1u);  // "two" on volume 1
    // Local offsets count from the start of their own volume, and volume 1 begins at byte 80 of
    // the whole archive.
    EXPECT_EQ(GetLe32(last, second + CentralField::LocalOffset), whole.LocalOffsets[1] - 80);
}
