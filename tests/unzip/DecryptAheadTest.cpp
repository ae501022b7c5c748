// The encrypted entries' input decrypted ahead on a second thread: what the host sees and
// what is written must be what it is without reading ahead. The reference is the same
// archive without encryption (nothing is read ahead for it): the same data, methods and, in
// a set, the same cuts of every entry's data, so the same events in the same order (each
// progress event with the CRC-32 of what was written so far), volume requests, errors and
// files. Around every buffer boundary, with the volumes of a set ending at and around them,
// a set whose last entry runs past its last volume, a retry with another password after a
// wrong one got through the header check, and an exception from a progress event in the
// middle of an entry.
#include "platform/os/FileSystem.h"
#include "platform/rtl/SysUtils.h"
#include "tests/common/Raised.h"
#include "tests/common/TestPaths.h"
#include "tests/common/ZipWriter.h"
#include "tests/unzip/decode/DeflateWriter.h"
#include "unzip/UnZipper.h"
#include "unzip/ZipExceptions.h"
#include "unzip/ZipFormat.h"
#include "unzip/decode/ZipCrypt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>

using ZipFixture::BuildSplitZip;
using ZipFixture::BuildZip;
using ZipFixture::TFixtureArchive;
using ZipFixture::TFixtureEntry;
using ZipFixture::TFixtureLayout;
using ZipFixture::WriteNumberedSet;

namespace {

const char* const Password = "ahead";

std::string Random(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// A Deflate stream of exactly `size` bytes, and in `plain` what it decodes to: a fixed-code
// block of literals and matches, then a final stored block that makes up the size (2 bytes:
// the empty stream).
std::string DeflateOfSize(size_t size, uint32_t seed, std::string& plain) {
    TDeflateWriter w;
    plain.clear();
    if (size < 6) {
        w.Header(true, 1);
        w.FixedSymbol(256);
        return w.Data();
    }
    std::mt19937 rng(seed);
    w.Header(false, 1);
    // Room left for the longest symbol (31 bits), the end of the block, the stored block's
    // header and alignment, and its two length fields.
    while ((w.BitCount() + 31 + 7 + 3 + 7 + 7) / 8 + 4 <= size) {
        if (plain.empty() || rng() % 10 < 7) {
            const auto c = static_cast<unsigned char>(rng());
            w.FixedSymbol(c);
            plain += static_cast<char>(c);
        } else {
            const unsigned length = 3 + rng() % 60;
            const unsigned distance = 1 + rng() % std::min<size_t>(plain.size(), 32768);
            w.FixedMatch(length, distance);
            for (unsigned k = 0; k < length; ++k) plain += plain[plain.size() - distance];
        }
    }
    w.FixedSymbol(256);
    w.Header(true, 0);
    w.Align();
    const size_t stored = size - w.BitCount() / 8 - 4;
    w.Bits(static_cast<uint32_t>(stored), 16);
    w.Bits(static_cast<uint32_t>(~stored & 0xFFFF), 16);
    for (size_t k = 0; k < stored; ++k) {
        const auto c = static_cast<unsigned char>(rng());
        w.Bits(c, 8);
        plain += static_cast<char>(c);
    }
    return w.Data();
}

// The entries, each named by its method and the size of its data as stored: empty, one
// byte, and one byte less than, exactly and one byte more than one input buffer (16,000
// bytes), three buffers and 7, and many. Then a Deflate stream that ends 40,000 bytes before
// its entry's data (the buffers read ahead of it are not used) and an entry after it.
struct TEntryCase {
    AnsiString Name;
    std::string Data;
    std::optional<std::string> Packed;
    uint16_t Method;
};

std::vector<TEntryCase> EntryCases() {
    std::vector<TEntryCase> cases;
    uint32_t seed = 1;
    for (size_t size : {size_t(0), size_t(1), size_t(15999), size_t(16000), size_t(16001), size_t(48007), size_t(300017)})
        cases.push_back({"s-" + IntToStr(static_cast<int64_t>(size)) + ".bin", Random(size, seed++), std::nullopt, zmStored});
    for (size_t size : {size_t(2), size_t(6), size_t(15999), size_t(16000), size_t(16001), size_t(48007), size_t(300017)}) {
        std::string plain;
        std::string packed = DeflateOfSize(size, seed++, plain);
        EXPECT_EQ(packed.size(), size);
        cases.push_back({"d-" + IntToStr(static_cast<int64_t>(size)) + ".bin", plain, packed, zmDeflated});
    }
    std::string plain;
    std::string early = DeflateOfSize(20000, seed++, plain);
    early += Random(40000, seed++);
    cases.push_back({"d-early.bin", plain, early, zmDeflated});
    cases.push_back({"z-after.bin", Random(20000, seed++), std::nullopt, zmStored});
    return cases;
}

TFixtureArchive Archive(const std::vector<TEntryCase>& cases, bool encrypted) {
    TFixtureArchive fixture;
    for (const TEntryCase& c : cases) {
        fixture.Entries.push_back({.Name = c.Name, .Data = c.Data, .Packed = c.Packed, .Method = c.Method});
        if (encrypted) fixture.Entries.back().Password = Password;
    }
    return fixture;
}

// Every event as a line; the progress of the file with the CRC-32 of what was written so far.
struct TRecorder {
    std::vector<std::string> Lines;
    bool Crcs = true;
    std::function<void(int)> OnProgress;  // with the count of progress events so far

    void Attach(TUnZipper& zip) {
        zip.OnStartUnZipInfo = [this](TUnZipper*, int n, int64_t total, bool&) {
            Lines.push_back(Format("info %d %d", n, static_cast<int>(total)));
        };
        zip.OnStartUnZip = [this](TUnZipper*, int i, const AnsiString& name, bool&) {
            Lines.push_back(Format("start %d %s", i, ExtractFileName(name)));
        };
        zip.OnEndUnZip = [this](TUnZipper*, int i, const AnsiString&) { Lines.push_back(Format("end %d", i)); };
        zip.OnSkippingFile = [this](TUnZipper*, TSkipReason r, const AnsiString& name, int) {
            Lines.push_back(Format("skip %d %s", static_cast<int>(r), name));
        };
        zip.OnBadCRC = [this](TUnZipper*, int, int, int i) { Lines.push_back(Format("badcrc %d", i)); };
        zip.OnFilePercentDone = [this](TUnZipper* z, int percent) {
            Lines.push_back(Crcs ? Format("file %d %x", percent, z->LastCrc()) : Format("file %d", percent));
            if (OnProgress) OnProgress(static_cast<int>(Lines.size()));
        };
        zip.OnTotalPercentDone = [this](TUnZipper*, int percent) { Lines.push_back(Format("total %d", percent)); };
        zip.OnGetNextDisk = [this](TUnZipper* sender, int disk, AnsiString& name) {
            Lines.push_back(Format("disk %d", disk));
            sender->DefaultGetNextDisk(sender, disk, name);
        };
    }
};

struct TRun {
    std::vector<std::string> Lines;
    int Result = -1;
    std::string Error = "no error";
};

TRun Extract(const AnsiString& zipName, const AnsiString& out, bool encrypted, bool crcs = true) {
    TUnZipper zip;
    TRecorder recorder;
    recorder.Crcs = crcs;
    recorder.Attach(zip);
    zip.SetZipName(zipName);
    zip.SetDestDir(out);
    zip.DoAll = true;
    zip.OverwriteMode = Always;
    if (encrypted) zip.Password = Password;
    TRun run;
    run.Error = Raised<Exception>([&] { run.Result = zip.UnZip(); });
    run.Lines = recorder.Lines;
    return run;
}

// The cuts of a set: offsets within each entry's data where a volume ends (as many as the
// entry's index says), around the buffer boundaries and at the data's start.
std::vector<uint32_t> Cuts(const std::vector<TEntryCase>& cases, const TFixtureLayout& layout, bool encrypted,
                           const std::map<AnsiString, std::vector<uint32_t>>& within) {
    std::vector<uint32_t> cuts;
    for (size_t i = 0; i < cases.size(); ++i) {
        auto it = within.find(cases[i].Name);
        if (it == within.end()) continue;
        const uint32_t data = layout.DataOffsets[i] + (encrypted ? EncryptionHeaderSize : 0);
        for (uint32_t offset : it->second) cuts.push_back(data + offset);
    }
    return cuts;
}

const std::map<AnsiString, std::vector<uint32_t>> SetCuts = {
    // The data on a volume of its own; buffers that end exactly at a volume's end, one byte
    // before and after it; a volume of one byte.
    {"s-48007.bin", {15999, 32001}},
    {"s-300017.bin", {0, 100, 32000, 47999, 64001, 160000, 160001, 300000}},
    {"d-16001.bin", {16000}},
    {"d-48007.bin", {1, 16000, 32000}},
    {"d-300017.bin", {15999, 16001, 128000, 299999}},
    {"d-early.bin", {30000, 50000}},
};

void ExpectFiles(const AnsiString& out, const std::vector<TEntryCase>& cases) {
    for (const TEntryCase& c : cases) EXPECT_TRUE(ReadFileBytes(out + "\\" + c.Name) == c.Data) << c.Name;
}

}  // namespace

TEST(DecryptAhead, EventsAndFilesAreThoseOfTheSameArchiveWithoutEncryption) {
    const std::vector<TEntryCase> cases = EntryCases();
    for (bool set : {false, true}) {
        SCOPED_TRACE(set ? "a set" : "one volume");
        TScratchDir dir;
        std::vector<TRun> runs;
        for (bool encrypted : {false, true}) {
            const TFixtureArchive fixture = Archive(cases, encrypted);
            const AnsiString zipName = dir / (encrypted ? "enc.zip" : "plain.zip");
            if (set) {
                const std::vector<uint32_t> cuts = Cuts(cases, BuildZip(fixture), encrypted, SetCuts);
                WriteNumberedSet(zipName, BuildSplitZip(fixture, cuts));
            } else {
                WriteFileBytes(zipName, BuildZip(fixture).Bytes);
            }
            const AnsiString out = dir / (encrypted ? "enc" : "plain");
            runs.push_back(Extract(zipName, out, encrypted));
            EXPECT_EQ(runs.back().Error, "no error");
            EXPECT_EQ(runs.back().Result, static_cast<int>(cases.size()));
            ExpectFiles(out, cases);
        }
        EXPECT_EQ(runs[1].Lines, runs[0].Lines);
        const auto requests = std::count_if(runs[0].Lines.begin(), runs[0].Lines.end(),
                                            [](const std::string& l) { return l.rfind("disk ", 0) == 0; });
        EXPECT_EQ(requests > 20, set) << requests;
    }
}

// The last entry claims 30,000 bytes more than there are (past the directory and the end
// of the last volume): "Premature end of file reached" after the same events, with the
// output file as it is left without encryption.
TEST(DecryptAhead, DataRunningPastTheLastVolumeEndsWhereItEndsWithoutEncryption) {
    std::vector<TEntryCase> cases = EntryCases();
    cases.resize(7);  // the stored entries, s-300017.bin last
    const std::string& last = cases.back().Data;
    const auto claimed = static_cast<uint32_t>(last.size() + 30000);
    for (bool set : {false, true}) {
        SCOPED_TRACE(set ? "a set" : "one volume");
        TScratchDir dir;
        std::vector<TRun> runs;
        std::vector<std::string> left;
        for (bool encrypted : {false, true}) {
            TFixtureArchive fixture = Archive(cases, encrypted);
            fixture.Entries.back().PackedSize = claimed + (encrypted ? EncryptionHeaderSize : 0);
            fixture.Entries.back().UnpackedSize = claimed;
            const AnsiString zipName = dir / (encrypted ? "enc.zip" : "plain.zip");
            if (set) {
                const std::vector<uint32_t> cuts =
                    Cuts(cases, BuildZip(fixture), encrypted, {{"s-48007.bin", {20000}}, {"s-300017.bin", {50000, 290000}}});
                WriteNumberedSet(zipName, BuildSplitZip(fixture, cuts));
            } else {
                WriteFileBytes(zipName, BuildZip(fixture).Bytes);
            }
            const AnsiString out = dir / (encrypted ? "enc" : "plain");
            // Past the data the bytes differ (the directory as it is, or decrypted): no CRCs.
            runs.push_back(Extract(zipName, out, encrypted, false));
            EXPECT_EQ(runs.back().Error, "Premature end of file reached");
            const AnsiString file = out + "\\" + cases.back().Name;
            left.push_back(FileExists(file) ? ReadFileBytes(file) : "(none)");
        }
        EXPECT_EQ(runs[1].Lines, runs[0].Lines);
        ASSERT_EQ(left[1].size(), left[0].size());
        // What is left of the data itself is the same (the pieces of the data before the end).
        const size_t data = std::min(left[0].size(), last.size()) / 16000 * 16000;
        EXPECT_TRUE(left[1].substr(0, data) == left[0].substr(0, data));
        if (left[0] != "(none)") {
            EXPECT_TRUE(left[0].substr(0, data) == last.substr(0, data));
        }
    }
}

// A wrong password that passes the header check decrypts the data to something else, which
// the CRC refuses; the right one given at the verdict extracts the entry again from its start.
TEST(DecryptAhead, ARetryWithAnotherPasswordStartsTheEntryAfresh) {
    const std::string data = Random(200007, 91);
    TFixtureArchive fixture;
    fixture.Entries.push_back({.Name = "big.bin", .Data = data, .Password = std::string(Password)});
    const TFixtureLayout layout = BuildZip(fixture);
    const auto check = static_cast<uint8_t>(ZipFixture::ReferenceCrc32(data) >> 24);
    AnsiString wrong;
    for (int k = 0; wrong.empty(); ++k) {
        ASSERT_LT(k, 100000);
        const AnsiString candidate = "wrong" + IntToStr(static_cast<int64_t>(k));
        TZipKeys keys;
        keys.Init(candidate);
        uint8_t header[EncryptionHeaderSize];
        std::memcpy(header, layout.Bytes.data() + layout.DataOffsets[0], EncryptionHeaderSize);
        keys.Decrypt(header, EncryptionHeaderSize);
        if (header[EncryptionHeaderSize - 1] == check) wrong = candidate;
    }
    TScratchDir dir;
    WriteFileBytes(dir / "t.zip", layout.Bytes);
    TUnZipper zip;
    TRecorder recorder;
    recorder.Crcs = false;
    recorder.Attach(zip);
    std::vector<AnsiString> asked;
    zip.OnBadPassword = [&](TUnZipper*, int, AnsiString& password) {
        asked.push_back(password);
        recorder.Lines.push_back("badpassword");
        password = Password;
    };
    zip.SetZipName(dir / "t.zip");
    zip.SetDestDir(dir / "out");
    zip.DoAll = true;
    zip.Password = wrong;
    EXPECT_EQ(zip.UnZip(), 1);
    EXPECT_EQ(asked, std::vector<AnsiString>{wrong});
    EXPECT_TRUE(ReadFileBytes(dir / "out\\big.bin") == data);
    // Both attempts with the progress of the whole entry, piece by piece (the total goes on
    // counting: it is not followed here).
    const auto isFile = [](const std::string& l) { return l.rfind("file ", 0) == 0; };
    ASSERT_GE(recorder.Lines.size(), 4u);
    EXPECT_EQ(recorder.Lines[0], "info 1 200007");
    EXPECT_EQ(recorder.Lines[1], "start 0 big.bin");
    const auto retry = std::find(recorder.Lines.begin(), recorder.Lines.end(), "badpassword");
    ASSERT_NE(retry, recorder.Lines.end());
    ASSERT_LT(retry + 2, recorder.Lines.end());
    EXPECT_EQ(*(retry + 1), "start 0 big.bin");
    EXPECT_EQ(recorder.Lines.back(), "end 0");
    std::vector<std::string> first, second;
    std::copy_if(recorder.Lines.begin() + 2, retry, std::back_inserter(first), isFile);
    std::copy_if(retry + 2, recorder.Lines.end(), std::back_inserter(second), isFile);
    EXPECT_EQ(first.size(), 13u);  // 200,007 bytes in 16,000-byte pieces
    EXPECT_EQ(first, second);
}

// A handler that raises in the middle of an encrypted entry ends the call there, while the
// next buffer may be in the worker's hands; the component extracts everything afterwards.
TEST(DecryptAhead, AnExceptionFromAProgressEventLeavesTheComponentUsable) {
    const std::vector<TEntryCase> cases = EntryCases();
    TScratchDir dir;
    WriteFileBytes(dir / "t.zip", BuildZip(Archive(cases, true)).Bytes);
    for (const char* raiseIn : {"s-300017.bin", "d-300017.bin", "d-early.bin"}) {
        SCOPED_TRACE(raiseIn);
        TUnZipper zip;
        zip.SetZipName(dir / "t.zip");
        zip.SetDestDir(dir / "out");
        zip.DoAll = true;
        zip.OverwriteMode = Always;
        zip.Password = Password;
        AnsiString current;
        int inEntry = 0;
        zip.OnStartUnZip = [&](TUnZipper*, int, const AnsiString& name, bool&) {
            current = ExtractFileName(name);
            inEntry = 0;
        };
        zip.OnFilePercentDone = [&](TUnZipper*, int) {
            if (current == raiseIn && ++inEntry == 3) throw Exception("stopped by the host");
        };
        EXPECT_EQ(Raised<Exception>([&] { zip.UnZip(); }), "stopped by the host");
        zip.OnFilePercentDone = nullptr;
        EXPECT_EQ(zip.UnZip(), static_cast<int>(cases.size()));
        ExpectFiles(dir / "out", cases);
    }
}
