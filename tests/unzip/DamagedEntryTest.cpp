// Entries that an archive describes wrongly: streamed entries (flag bit 3, no sizes in their
// local headers) in a directory rebuilt from the local headers, sizes that do not hold, and a
// directory whose name differs from the local header's. Each must fail by name, or be found
// whole; none may pass with less than it declares.
#include "platform/os/FileSystem.h"
#include "platform/rtl/SysUtils.h"
#include "tests/common/RecordingDialogs.h"
#include "tests/common/TestPaths.h"
#include "tests/common/ZipWriter.h"
#include "unzip/UnZipper.h"

#include <gtest/gtest.h>

using ZipFixture::BuildZip;
using ZipFixture::dsNone;
using ZipFixture::dsSigned;
using ZipFixture::dsUnsigned;
using ZipFixture::ReferenceCrc32;
using ZipFixture::TDescriptor;
using ZipFixture::TFixtureArchive;
using ZipFixture::TFixtureLayout;

namespace {

// The outcome of extracting every entry: one line per event that tells an entry's fate.
struct TOutcome {
    int Result = 0;
    std::vector<std::string> Lines;
};

TOutcome ExtractAll(TUnZipper& zip, const AnsiString& out, const AnsiString& password = "pw") {
    TOutcome o;
    zip.SetDestDir(out);
    zip.DoAll = true;
    zip.RecreateDirs = true;
    zip.OverwriteMode = Always;
    zip.Password = password;
    zip.OnEndUnZip = [&](TUnZipper* z, int i, const AnsiString&) { o.Lines.push_back("end " + z->FullName(i)); };
    zip.OnBadCRC = [&](TUnZipper* z, int, int, int i) { o.Lines.push_back("badcrc " + z->FullName(i)); };
    zip.OnBadPassword = [&](TUnZipper* z, int i, AnsiString&) { o.Lines.push_back("badpassword " + z->FullName(i)); };
    zip.OnSkippingFile = [&](TUnZipper* z, TSkipReason r, const AnsiString& name, int) {
        o.Lines.push_back(r == srDamagedEntry ? "damaged " + name + ": " + z->DamageText()
                                              : Format("skip %d ", static_cast<int>(r)) + name);
    };
    o.Result = zip.UnZip();
    return o;
}

// Entries as a streaming writer stores them: flag bit 3, CRC and sizes 0 in the local header,
// the truth in a data descriptor behind the data (or, for dsNone, nowhere).
TFixtureArchive Streamed(TDescriptor descriptor) {
    TFixtureArchive zip;
    for (auto e : {ZipFixture::TFixtureEntry{.Name = "docs/"},
                   ZipFixture::TFixtureEntry{.Name = "docs/a.txt", .Data = std::string(700, 'a') + "PK\x07\x08 inside"},
                   ZipFixture::TFixtureEntry{.Name = "empty.txt"},
                   ZipFixture::TFixtureEntry{.Name = "secret.bin", .Data = "encrypted and streamed", .Password = "pw"},
                   ZipFixture::TFixtureEntry{.Name = "last.txt", .Data = "the last one"}}) {
        e.Flags = FlagDataDescriptor;
        e.Descriptor = descriptor;
        e.LocalSizesZero = true;
        zip.Entries.push_back(e);
    }
    return zip;
}

// The central directory's first signature damaged: the end record still points at it.
std::string WithoutCentralSignature(TFixtureLayout layout) {
    layout.Bytes[layout.CentralStart + 1] = 'X';
    return layout.Bytes;
}

}  // namespace

// The rebuild takes a streamed entry's zero sizes as unknown and finds its end through its
// data descriptor, with or without the descriptor's signature, behind a damaged central
// directory or a missing end record; every entry is then found and extracted whole.
TEST(DamagedEntry, RebuildFindsTheEndOfStreamedEntries) {
    for (TDescriptor descriptor : {dsSigned, dsUnsigned}) {
        for (bool endRecord : {true, false}) {
            SCOPED_TRACE(Format("descriptor %d, end record %d", static_cast<int>(descriptor), endRecord));
            TFixtureArchive fixture = Streamed(descriptor);
            fixture.EndRecord = endRecord;
            const TFixtureLayout layout = BuildZip(fixture);
            TScratchDir dir;
            WriteFileBytes(dir / "s.zip", endRecord ? WithoutCentralSignature(layout)
                                                    : layout.Bytes.substr(0, layout.CentralStart));
            TUnZipper zip;
            zip.IncompleteZipMode = izAssumeBad;
            zip.SetZipName(dir / "s.zip");
            zip.OpenZip();
            EXPECT_TRUE(zip.RebuiltDirectory());
            EXPECT_EQ(zip.DeclaredEntries(), endRecord ? 5 : -1);
            ASSERT_EQ(zip.Count(), 5);
            for (int i = 0; i < 5; ++i) {
                const ZipFixture::TFixtureEntry& f = fixture.Entries[static_cast<size_t>(i)];
                const TZipHeaderInfo& e = zip.Entry(i);
                EXPECT_EQ(e.Crc, ReferenceCrc32(f.Data)) << i;
                EXPECT_EQ(e.UnpackedSize, static_cast<int32_t>(f.Data.size())) << i;
                EXPECT_EQ(e.PackedSize, static_cast<int32_t>(f.Data.size() + (f.Password ? 12 : 0))) << i;
            }
            const TOutcome o = ExtractAll(zip, dir / "out");
            EXPECT_EQ(o.Result, 5);
            EXPECT_EQ(o.Lines, (std::vector<std::string>{"end docs\\a.txt", "end empty.txt", "end secret.bin",
                                                         "end last.txt"}));
            for (const auto& f : fixture.Entries) {
                if (f.Name.back() == '/') continue;
                EXPECT_EQ(ReadFileBytes(dir / ("out\\" + AnsiString(f.Name))), f.Data);
            }
        }
    }
}

// A streamed entry whose descriptor cannot be found stays in the directory and is refused by
// name; the scan goes on at the next local header, so the entries behind it are not lost.
TEST(DamagedEntry, AStreamedEntryWithoutDescriptorIsRefusedByName) {
    TFixtureArchive fixture = Streamed(dsSigned);
    fixture.Entries[1].Descriptor = dsNone;  // docs/a.txt: bit 3, zero sizes, nothing behind
    TScratchDir dir;
    WriteFileBytes(dir / "s.zip", WithoutCentralSignature(BuildZip(fixture)));
    TUnZipper zip;
    zip.SetZipName(dir / "s.zip");
    const TOutcome o = ExtractAll(zip, dir / "out");
    ASSERT_EQ(zip.Count(), 5);
    EXPECT_TRUE(zip.Entry(1).SizesUnknown);
    EXPECT_EQ(o.Result, 4);
    EXPECT_EQ(o.Lines, (std::vector<std::string>{"damaged docs\\a.txt: where its data ends is unknown: its local header "
                                                 "gives no sizes and no data descriptor follows",
                                                 "end empty.txt", "end secret.bin", "end last.txt"}));
    EXPECT_FALSE(FileExists(dir / "out\\docs\\a.txt"));
}

// An entry passes only when what it decodes to is as long as it declares, not only when the
// CRC matches: a shorter output with the right CRC is a damaged entry, its file removed, and
// for an encrypted one no other password is asked for (the CRC proved this one right).
TEST(DamagedEntry, AnEntryPassesOnlyWithItsDeclaredLength) {
    const std::string data = "hello";
    // Deflate: one final stored block holding the data.
    std::string deflated = "\x01";
    PutLe16(deflated, static_cast<uint32_t>(data.size()));
    PutLe16(deflated, static_cast<uint32_t>(~data.size() & 0xFFFF));
    deflated += data;
    struct TCase {
        const char* Name;
        uint16_t Method;
        bool Encrypted;
    };
    for (const TCase& c : {TCase{"stored.txt", zmStored, false}, TCase{"deflated.txt", zmDeflated, false},
                           TCase{"secret.txt", zmStored, true}, TCase{"secret-deflated.txt", zmDeflated, true}}) {
        SCOPED_TRACE(c.Name);
        TFixtureArchive fixture;
        fixture.Entries.push_back({.Name = c.Name, .Data = data, .Method = c.Method, .UnpackedSize = 9});
        if (c.Method == zmDeflated) fixture.Entries.back().Packed = deflated;
        if (c.Encrypted) fixture.Entries.back().Password = "pw";
        fixture.Entries.push_back({.Name = "fine.txt", .Data = "fine"});
        TScratchDir dir;
        WriteFileBytes(dir / "t.zip", BuildZip(fixture).Bytes);
        TUnZipper zip;
        zip.SetZipName(dir / "t.zip");
        const TOutcome o = ExtractAll(zip, dir / "out");
        EXPECT_EQ(o.Result, 1);
        EXPECT_EQ(o.Lines, (std::vector<std::string>{"damaged " + std::string(c.Name) +
                                                         ": it decodes to 5 of the 9 bytes declared",
                                                     "end fine.txt"}));
        EXPECT_FALSE(FileExists(dir / ("out\\" + AnsiString(c.Name))));
    }
}

// A central name that differs from its local header's fails that entry before anything of
// it is read or written, and asks for no password; the entries around it are not touched.
TEST(DamagedEntry, ALocalHeaderNamingAnotherEntryFailsThatEntry) {
    struct TCase {
        const char* Central;
        const char* Local;
        bool Encrypted;
    };
    for (const TCase& c : {TCase{"b.txt", "a.txt", false}, TCase{"docs/b.txt", "docs/b.txx", true},
                           TCase{"b.txt", "b.txt.exe", false}}) {
        SCOPED_TRACE(c.Central);
        TFixtureArchive fixture;
        fixture.Entries.push_back({.Name = "first.txt", .Data = "1"});
        fixture.Entries.push_back({.Name = c.Central, .Data = "payload", .LocalName = std::string(c.Local)});
        if (c.Encrypted) fixture.Entries.back().Password = "pw";
        fixture.Entries.push_back({.Name = "third.txt", .Data = "3"});
        TScratchDir dir;
        WriteFileBytes(dir / "t.zip", BuildZip(fixture).Bytes);
        TUnZipper zip;
        zip.SetZipName(dir / "t.zip");
        const TOutcome o = ExtractAll(zip, dir / "out", "wrong");
        AnsiString central = c.Central, local = c.Local;
        for (AnsiString* name : {&central, &local})
            for (char& ch : *name)
                if (ch == '/') ch = '\\';
        EXPECT_EQ(o.Result, 2);
        EXPECT_EQ(o.Lines, (std::vector<std::string>{"end first.txt",
                                                     "damaged " + central + ": its local header names \"" + local + "\"",
                                                     "end third.txt"}));
        EXPECT_FALSE(FileExists(dir / ("out\\" + central)));
        EXPECT_FALSE(FileExists(dir / ("out\\" + local)));
    }
}
