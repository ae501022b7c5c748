// Archives of the peers that package makers and their users have at hand: Info-ZIP zip,
// encrypting (-P), 7-Zip (Deflate, ZipCrypto stored and deflated, CP866 names, AES), Python's zipfile (streamed
// members with data descriptors, comments, a zip64 field), bsdtar (libarchive) and jar. Each
// is listed, tested and extracted by zipvol and the tree compared with the peer's own
// extraction and with the source; then damaged as archives are damaged in transit (the
// central directory's signature, one byte of a central name) and tested again. Linux only:
// the peers are run through the host's shell.
#include "platform/os/FileSystem.h"
#include "platform/rtl/SysUtils.h"
#include "tests/common/HostTools.h"
#include "tests/common/TestPaths.h"
#include "tests/tools/ZipVolTestTools.h"
#include "tools/ZipVolCommand.h"
#include "unzip/ZipFormat.h"

#include <gtest/gtest.h>

namespace {

// The source every peer packs: text, incompressible bytes, an empty file deep down, a
// Cyrillic name, an empty folder. Four files.
void MakeSource(const AnsiString& src) {
    ForceDirectories(src + "\\data\\deep");
    ForceDirectories(src + "\\empty");
    std::string text;
    for (int i = 1; i <= 400; ++i) text += "line " + std::to_string(i) + " of the readme, text that compresses\n";
    WriteFileBytes(src + "\\readme.txt", text);
    std::string noise(70000, '\0');
    uint32_t seed = 7;
    for (char& c : noise) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    WriteFileBytes(src + "\\data\\bin.dat", noise);
    WriteFileBytes(src + "\\data\\deep\\empty.txt", "");
    WriteFileBytes(src + "\\Отчёт.txt", "кириллица\n");
}

// Python's zipfile writing to a pipe, so that every member is streamed: flag bit 3, no sizes
// in the local header, a data descriptor behind the data; one member with a zip64 field
// (force_zip64), comments on every member and on the archive.
const char* const PythonWriter = R"(import os, sys, zipfile
src = sys.argv[1]
with zipfile.ZipFile(sys.stdout.buffer, "w", compression=zipfile.ZIP_DEFLATED) as zf:
    zf.comment = b"made by Python's zipfile, streamed"
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(dirs) + sorted(files):
            path = os.path.join(root, name)
            arc = os.path.relpath(path, src)
            info = zipfile.ZipInfo.from_file(path, arc)
            info.comment = ("comment of " + arc).encode()
            if info.is_dir():
                zf.writestr(info, b"")
                continue
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f, zf.open(info, "w", force_zip64=arc.endswith(".dat")) as w:
                w.write(f.read())
)";

struct TPeer {
    const char* Name;
    const char* Tool;
    // Shell commands run in the scratch folder: Make packs src/ into a.zip, Extract unpacks
    // a.zip into peer/ the peer's own way.
    std::string Make;
    std::string Extract;
    // AES: every file is refused by its method, and none is made.
    bool Aes = false;
};

void PrintTo(const TPeer& p, std::ostream* os) { *os << p.Name; }

// "Отчёт.txt" for the shell, in CP866 and in UTF-8 (the commands are CP1251 text).
const std::string CP866Name = "\"$(printf '\\216\\342\\347\\361\\342.txt')\"";
const std::string Utf8Name = "\"$(printf '\\320\\236\\321\\202\\321\\207\\321\\221\\321\\202.txt')\"";

const TPeer Peers[] = {
    {"InfoZip", "zip", "cd src && zip -q -r -9 ../a.zip .", "unzip -q a.zip -d peer"},
    {"SevenZipDeflate", "7z", "cd src && 7z a -tzip ../a.zip . >/dev/null", "7z x -y -opeer a.zip >/dev/null"},
    {"InfoZipEncrypted", "zip", "cd src && zip -q -r -P pw ../a.zip .", "unzip -q -P pw a.zip -d peer"},
    {"SevenZipStoredZipCrypto", "7z", "cd src && 7z a -tzip -mm=Copy -mem=ZipCrypto -ppw ../a.zip . >/dev/null",
     "7z x -y -ppw -opeer a.zip >/dev/null"},
    {"SevenZipDeflateZipCrypto", "7z", "cd src && 7z a -tzip -mem=ZipCrypto -ppw ../a.zip . >/dev/null",
     "7z x -y -ppw -opeer a.zip >/dev/null"},
    // The name stored in CP866 without flag bit 11, as 7-Zip stores it in the OEM code page;
    // the peer extracts the bytes as they are, which are then read as CP866.
    {"SevenZipCP866Names", "7z",
     "cp -r src s866 && mv s866/" + Utf8Name + " s866/" + CP866Name +
         " && cd s866 && LC_ALL=C 7z a -tzip -mcl=on ../a.zip . >/dev/null",
     "LC_ALL=C 7z x -y -opeer a.zip >/dev/null && mv peer/" + CP866Name + " peer/" + Utf8Name},
    {"SevenZipAes", "7z", "cd src && 7z a -tzip -mem=AES256 -ppw ../a.zip . >/dev/null",
     "7z x -y -ppw -opeer a.zip >/dev/null", true},
    {"PythonStreamed", "python3", "python3 writer.py src | cat > a.zip", "python3 -m zipfile -e a.zip peer"},
    {"Bsdtar", "bsdtar", "cd src && bsdtar --format zip -cf ../a.zip .", "mkdir peer && bsdtar -xf a.zip -C peer"},
    // Without its performance data the JVM leaves nothing in /tmp.
    {"Jar", "jar", "cd src && jar -J-XX:-UsePerfData cfM ../a.zip .",
     "mkdir peer && cd peer && jar -J-XX:-UsePerfData xf ../a.zip"},
};

// Damage as transit does it, to the archive's bytes.
enum TDamage { dmCentralSignature, dmCentralName };

std::string Damaged(std::string bytes, TDamage damage, std::string* damagedName) {
    const size_t end = bytes.rfind("PK\x05\x06");
    size_t at = GetLe32(bytes, end + EndField::CentralStart);
    if (damage == dmCentralSignature) {
        bytes[at + 1] = 'X';
        return bytes;
    }
    // The last byte of the central name of readme.txt.
    while (GetLe32(bytes, at) == CentralFileHeaderSig) {
        const size_t n = GetLe16(bytes, at + CentralField::NameLength);
        const std::string name = bytes.substr(at + CentralHeaderSize, n);
        if (name.size() >= 10 && name.compare(name.size() - 10, 10, "readme.txt") == 0) {
            bytes[at + CentralHeaderSize + n - 1] ^= 1;
            *damagedName = name.substr(0, name.size() - 1) + "u";
            return bytes;
        }
        at += CentralHeaderSize + n + GetLe16(bytes, at + CentralField::ExtraLength) +
              GetLe16(bytes, at + CentralField::CommentLength);
    }
    ADD_FAILURE() << "no central record of readme.txt";
    return bytes;
}

class ZipVolPeer : public ::testing::TestWithParam<TPeer> {};

}  // namespace

TEST_P(ZipVolPeer, ListTestAndExtractAsThePeerDoes) {
    const TPeer& peer = GetParam();
    if (!HostToolAvailable(peer.Tool))
        GTEST_SKIP() << peer.Tool << " is not installed (./test installs it: scripts/packages.sh)";
    TScratchDir dir;
    MakeSource(dir / "src");
    WriteFileBytes(dir / "writer.py", PythonWriter);
    const std::string in = "cd " + ShellQuote(HostPath(dir.Path())) + " && export LC_ALL=C.UTF-8 && ";
    std::string output;
    ASSERT_EQ(RunHost(in + "(" + peer.Make + ")", &output), 0) << output;
    ASSERT_EQ(RunHost(in + "(" + peer.Extract + ")", &output), 0) << output;
    const auto source = Tree(dir / "src");
    ASSERT_EQ(source.size(), 7u);  // four files, three folders
    EXPECT_EQ(Tree(dir / "peer"), source);
    const std::string archive = Arg(dir / "a.zip");

    TScriptedConsole list;
    EXPECT_EQ(ZipVolMain({"list", archive}, list), ZipVolPassed) << list.ErrText;
    EXPECT_NE(list.OutText.find("readme.txt\n"), std::string::npos) << list.OutText;
    EXPECT_NE(list.OutText.find("Отчёт.txt\n"), std::string::npos) << list.OutText;

    TScriptedConsole test;
    const int tested = ZipVolMain({"test", archive, "-p", "pw"}, test);
    TScriptedConsole extract;
    const int extracted = ZipVolMain({"extract", archive, "-d", Arg(dir / "ours"), "-p", "pw"}, extract);
    if (peer.Aes) {
        EXPECT_EQ(tested, ZipVolSomeFailed);
        for (const char* name : {"data/bin.dat", "data/deep/empty.txt", "readme.txt", "Отчёт.txt"})
            EXPECT_NE(test.ErrText.find(std::string(name) + ": unknown compression method 99 (AES encryption)\n"),
                      std::string::npos)
                << test.ErrText;
        EXPECT_EQ(extracted, ZipVolSomeFailed);
        for (const auto& [name, bytes] : Tree(dir / "ours")) EXPECT_EQ(name.back(), '/') << name << " was made";
        return;
    }
    EXPECT_EQ(tested, ZipVolPassed) << test.ErrText;
    EXPECT_EQ(test.OutText, "No errors detected: 4 files checked.\n");
    EXPECT_EQ(extracted, ZipVolPassed) << extract.ErrText;
    EXPECT_EQ(Tree(dir / "ours"), source);

    // Damaged in transit: a rebuilt directory finds every entry (streamed ones included) and
    // says so; a damaged name fails that entry alone.
    for (TDamage damage : {dmCentralSignature, dmCentralName}) {
        SCOPED_TRACE(damage == dmCentralSignature ? "central signature" : "central name");
        std::string damagedName;
        WriteFileBytes(dir / "d.zip", Damaged(ReadFileBytes(dir / "a.zip"), damage, &damagedName));
        const AnsiString ours = dir / (damage == dmCentralSignature ? "ours-signature" : "ours-name");
        TScriptedConsole c;
        EXPECT_EQ(ZipVolMain({"extract", Arg(dir / "d.zip"), "-d", Arg(ours), "-p", "pw"}, c), ZipVolSomeFailed);
        auto expected = source;
        if (damage == dmCentralSignature) {
            EXPECT_NE(c.ErrText.find(": its central directory could not be read; rebuilt from the local headers"),
                      std::string::npos)
                << c.ErrText;
            EXPECT_EQ(c.OutText, "4 files extracted.\n");
        } else {
            AnsiString shown = damagedName;
            EXPECT_EQ(c.ErrText, "zipvol: " + Arg(shown) + ": damaged: its local header names \"" +
                                     damagedName.substr(0, damagedName.size() - 1) + "t\"\n");
            EXPECT_EQ(c.OutText, "3 files extracted, 1 entry failed.\n");
            expected.erase("readme.txt");
        }
        EXPECT_EQ(Tree(ours), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Peers, ZipVolPeer, ::testing::ValuesIn(Peers),
                         [](const ::testing::TestParamInfo<TPeer>& info) { return std::string(info.param.Name); });
