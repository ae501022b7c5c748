// The appendix of a built program: found after a PE or ELF image, before a certificate
// table; every truncation and every changed byte of what the start reads is an error, never
// a half-read package; the setup window starts with an embedded package, or says that its
// program is damaged.
#include "install/ArchivePassword.h"
#include "setup/EmbeddedPackage.h"
#include "setup/PackageFile.h"
#include "setup/ProgramFile.h"
#include "tests/common/ProgramImages.h"
#include "tests/setup/SetupFixture.h"
#include "unzip/decode/Crc32.h"

#include <cstring>

namespace {

using TItems = std::vector<std::pair<std::string, std::string>>;

// The image with the items and their directory appended, as zipvol build writes it.
std::string WithAppendix(const std::string& image, const TItems& items) {
    std::vector<TAppendixItem> directory;
    std::string data;
    for (const auto& [name, bytes] : items) {
        directory.push_back({name, static_cast<int64_t>(data.size()), static_cast<int64_t>(bytes.size()),
                             Crc32(bytes.data(), bytes.size())});
        data += bytes;
    }
    return image + data +
           AppendixTail(directory, static_cast<int64_t>(image.size()), static_cast<int64_t>(data.size()));
}

TAppendix Read(const std::string& file) {
    return ReadAppendixOfData(
        [&file](int64_t offset, void* buffer, size_t count) {
            if (offset < 0 || static_cast<size_t>(offset) + count > file.size()) throw EReadError("Stream read error");
            std::memcpy(buffer, file.data() + offset, count);
        },
        static_cast<int64_t>(file.size()));
}

std::string Item(const std::string& file, const TAppendix& a, const char* name) {
    return ReadAppendixItem(
        [&file](int64_t offset, void* buffer, size_t count) { std::memcpy(buffer, file.data() + offset, count); },
        *a.Find(name), MaxDescriptionSize);
}

const TItems Items = {
    {DescriptionItem, "[Package]\r\nProductName=P\r\n"},
    {VolumeItemName(1), std::string(300, 'V')},
    {ReadmeItem, "readme"},
};

}  // namespace

TEST(PackageAppendix, FoundAfterTheImageAndBeforeTheCertificateTable) {
    struct Case {
        const char* what;
        std::string file;
        bool present;
        int64_t imageEnd;
    } cases[] = {
        {"PE alone", MakePe(), false, 0x400},
        {"PE signed", Signed(MakePe()), false, 0x400},
        {"PE with appendix", WithAppendix(MakePe(), Items), true, 0x400},
        {"PE with appendix, signed", Signed(WithAppendix(MakePe(), Items)), true, 0x400},
        {"ELF alone", MakeElf(), false, 208},
        {"ELF with appendix", WithAppendix(MakeElf(), Items), true, 208},
        {"odd-sized ELF with appendix", WithAppendix(MakeElf() + "x", Items), false, -2},  // see below
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.imageEnd == -2) {
            // A byte after the image that is not the appendix's: the appendix must start
            // where the program ends, or it is not this program's.
            EXPECT_THROW(Read(c.file), EAppendixError);
            continue;
        }
        const TAppendix a = Read(c.file);
        EXPECT_EQ(a.Present, c.present);
        EXPECT_EQ(a.ImageEnd, c.imageEnd);
        if (!c.present) continue;
        EXPECT_EQ(a.Start, c.imageEnd);
        ASSERT_EQ(a.Items.size(), Items.size());
        for (const auto& [name, bytes] : Items) EXPECT_EQ(Item(c.file, a, name.c_str()), bytes) << name;
        EXPECT_EQ(a.Find(VolumeItemName(1))->Offset, c.imageEnd + static_cast<int64_t>(Items[0].second.size()));
    }
    // The builder pads so that signing needs no alignment of its own.
    EXPECT_EQ(WithAppendix(MakePe(), Items).size() % 8, 0u);
}

TEST(PackageAppendix, EveryTruncationAndEveryChangedByteOfWhatStartReadsIsAnError) {
    for (const bool sign : {false, true}) {
        SCOPED_TRACE(sign ? "signed" : "unsigned");
        const std::string whole = WithAppendix(MakePe(), Items);
        const std::string file = sign ? Signed(whole) : whole;
        const TAppendix good = Read(file);
        ASSERT_TRUE(good.Present);
        const TAppendixItem& description = *good.Find(DescriptionItem);
        const TAppendixItem& volume = *good.Find(VolumeItemName(1));
        const size_t directoryAt = whole.size() - AppendixTrailerSize - (4 + 3 * 21 + 11 + 7 + 10);
        // Cut anywhere after the image (signed: the certificate table is cut off too), or
        // into the image, whose sections then lie beyond the end.
        for (size_t size = 0x3F0; size < file.size(); ++size)
            if (size != 0x400 || sign) {
                EXPECT_THROW(Read(file.substr(0, size)), EAppendixError) << size;
            }
        for (size_t at = 0x400; at < whole.size(); ++at) {
            std::string changed = file;
            changed[at] = static_cast<char>(changed[at] ^ 0x20);
            const bool read = static_cast<int64_t>(at) >= description.Offset &&
                              static_cast<int64_t>(at) < description.Offset + description.Size;
            const bool paddingOrVolume = !read && at < directoryAt;
            try {
                const TAppendix a = Read(changed);
                ASSERT_TRUE(a.Present);
                const std::string text = Item(changed, a, DescriptionItem);
                // Only the volume's bytes and the padding are not read at start (the
                // volume's entries carry their own CRCs); its item CRC still tells.
                EXPECT_TRUE(paddingOrVolume) << "byte " << at << " changed without an error";
                EXPECT_EQ(text, Items[0].second);
                const bool inVolume =
                    static_cast<int64_t>(at) >= volume.Offset && static_cast<int64_t>(at) < volume.Offset + volume.Size;
                if (inVolume) {
                    EXPECT_THROW(Item(changed, a, VolumeItemName(1).c_str()), EAppendixError) << at;
                }
            } catch (const EAppendixError&) {
                EXPECT_FALSE(paddingOrVolume) << "byte " << at;
            }
        }
    }
}

TEST(PackageAppendix, DirectoryOutOfBoundsIsRefusedBeforeAnythingIsRead) {
    // Hand-made directories with a valid CRC, so that the checks behind the CRC show.
    auto withDirectory = [](const std::string& entries, uint32_t count, uint64_t itemsSize) {
        std::string dir(4, '\0');
        PutLe32(dir, 0, count);
        dir += entries;
        std::string trailer(AppendixTrailerSize, '\0');
        std::memcpy(&trailer[0], "VSETUPPK", 8);
        PutLe32(trailer, 8, AppendixFormat);
        PutLe32(trailer, 12, static_cast<uint32_t>(dir.size()));
        PutLe64(trailer, 16, itemsSize + dir.size() + AppendixTrailerSize);
        PutLe32(trailer, 24, Crc32(dir.data(), dir.size()));
        PutLe32(trailer, 28, Crc32(trailer.data(), 28));
        return MakePe() + std::string(itemsSize, 'd') + dir + trailer;
    };
    auto entry = [](const std::string& name, uint64_t offset, uint64_t size) {
        std::string e(1, static_cast<char>(name.size()));
        e += name;
        std::string numbers(20, '\0');
        PutLe64(numbers, 0, offset);
        PutLe64(numbers, 8, size);
        return e + numbers;
    };
    struct Case {
        const char* what;
        std::string file;
        const char* message;
    } cases[] = {
        {"beyond the items", withDirectory(entry("description", 4, 5), 1, 8), "an item lies outside the appendix"},
        {"offset overflow", withDirectory(entry("description", ~0ull - 1, 4), 1, 8), "lies outside the appendix"},
        {"named twice", withDirectory(entry("description", 0, 1) + entry("description", 1, 1), 2, 8), "named twice"},
        {"no description", withDirectory(entry("volume1", 0, 8), 1, 8), "no package description"},
        {"count beyond entries", withDirectory(entry("description", 0, 8), 2, 8), "the directory ends inside an item"},
        {"bytes after entries", withDirectory(entry("description", 0, 8) + "x", 1, 8), "bytes after its items"},
        {"empty name", withDirectory(entry("", 0, 8), 1, 8), "an item name of a wrong length"},
        {"name not ASCII", withDirectory(entry("descr\xE8ption", 0, 8), 1, 8), "not plain ASCII"},
        {"too many", withDirectory("", 65, 8), "too many items"},
    };
    for (const Case& c : cases) {
        try {
            Read(c.file);
            ADD_FAILURE() << c.what;
        } catch (const EAppendixError& e) {
            EXPECT_NE(e.Message.find(c.message), AnsiString::npos) << c.what << ": " << e.Message;
        }
    }
    // A size larger than the file.
    std::string huge = WithAppendix(MakePe(), Items);
    const size_t trailer = huge.size() - AppendixTrailerSize;
    PutLe64(huge, trailer + 16, 1ull << 40);
    PutLe32(huge, trailer + 28, Crc32(huge.data() + trailer, 28));
    EXPECT_THROW(Read(huge), EAppendixError);
}

// The setup program's start: the package in its own file, or a clear error.
class EmbeddedStartTest : public SetupTest {
protected:
    void TearDown() override {
        SetupTest::TearDown();
        ResetEmbeddedPackage();
    }
    // The record of the associations test package, as zipvol build gives it to the program.
    std::string Description(const std::string& more = "") const {
        return PackPackage(ReadPackageFile(ReadFileBytes(SourcePath("setup/packages/VornAssociations.ini")) + more,
                                           "VornAssociations.ini"));
    }
    // The setup window created and shown without a volume beside it.
    TInstF1& StartAndShowCarried() {
        TInstF1& f = StartSetup();
        f.Show();
        return f;
    }
};

TEST_F(EmbeddedStartTest, TheWindowShowsTheEmbeddedPackage) {
    WriteFileBytes(Module, WithAppendix(MakePe(), {{DescriptionItem, Description()}}));
    WriteVolume();
    TInstF1& f = StartSetup();
    EXPECT_TRUE(Driver->Boxes.empty());
    EXPECT_EQ(f.Caption(), "VORN Associations Install - Программа установки");
    EXPECT_EQ(PackageDescription.ProductName, "VORN Associations");
    EXPECT_EQ(PackageDescription.Associations.Count, 2);
    EXPECT_EQ(f.Edit1->Text(), Dir / "pf" + "\\Morvath.NET\\VORN Associations");
    EXPECT_EQ(CurrentArchivePassword(), ArchivePassword);
}

TEST_F(EmbeddedStartTest, APlainProgramKeepsTheCompiledPackage) {
    WriteFileBytes(Module, MakePe());
    WriteVolume();
    TInstF1& f = StartSetup();
    EXPECT_TRUE(Driver->Boxes.empty());
    EXPECT_EQ(f.Caption(), "VORNforZat Install - Программа установки");
    EXPECT_EQ(EmbeddedPackage(), nullptr);
}

TEST_F(EmbeddedStartTest, ADamagedProgramSaysSoAndEnds) {
    const std::string whole = WithAppendix(MakePe(), {{DescriptionItem, Description()}});
    std::string flipped = whole;
    flipped[0x410] ^= 1;
    // A record with a whole CRC that its reader refuses (a zipvol of another format, say).
    std::string badRecord = Description();
    badRecord[4] = 2;
    badRecord = WithAppendix(MakePe(), {{DescriptionItem, badRecord}});
    for (const std::string& file : {whole.substr(0, whole.size() - 100), flipped, badRecord}) {
        Driver->Boxes.clear();
        WriteFileBytes(Module, file);
        WriteVolume();
        StartSetup();
        ASSERT_EQ(Driver->Boxes.size(), 1u);
        EXPECT_EQ(Driver->Boxes[0].Text, "Файл программы установки \"" + Module +
                                             "\" поврежден или загружен не полностью: описание пакета в нем не "
                                             "читается.\r\nЗагрузите программу установки заново.");
        EXPECT_TRUE(Application->Terminated());
        EXPECT_EQ(InstF2, nullptr);  // nothing of the package was used
        Application->DestroyForms();
        InstF1 = nullptr;
    }
}

TEST_F(EmbeddedStartTest, AProgramThatCarriesItsVolumesReadsNothingBesideIt) {
    // Beside it, as a downloads folder may hold them: a settings file, documents, no volume.
    WriteSettings("[Main]\r\nInstallDir=C:\\Beside\r\n");
    WriteFileBytes(Dist() + "\\readme.txt", "beside\r\n");
    WriteFileBytes(Dist() + "\\license.txt", "beside\r\n");
    for (const bool settingsBeside : {false, true}) {
        SCOPED_TRACE(settingsBeside ? "SettingsBeside=1" : "SettingsBeside=0");
        const std::string description =
            Description(std::string("[Package]\r\nSettingsBeside=") + (settingsBeside ? "1" : "0") + "\r\n");
        WriteFileBytes(Module, WithAppendix(MakePe(), {{DescriptionItem, description},
                                                       {VolumeItemName(1), "PK-volume"},
                                                       {ReadmeItem, "carried\r\n"}}));
        TInstF1& f = StartAndShowCarried();
        EXPECT_TRUE(Driver->Boxes.empty());  // no setup.dat beside, and none missed
        EXPECT_TRUE(CarriesVolumes());
        EXPECT_EQ(VolumeSource(1).File, Module);
        EXPECT_EQ(VolumeSource(1).Start, 0x400 + static_cast<int64_t>(description.size()));
        EXPECT_EQ(VolumeSource(1).Size, 9);
        EXPECT_EQ(VolumeDisplayName(1), "setup.exe");
        EXPECT_EQ(f.Edit1->Text() == "C:\\Beside", settingsBeside);
        EXPECT_TRUE(f.Button2->Visible());
        EXPECT_FALSE(f.Button3->Visible());  // the licence beside is not its own
        Driver->OnModal([](TForm& viewer) { TTestDriver::PressKey(viewer, vkReturn); });
        TTestDriver::Click(*f.Button2);
        EXPECT_EQ(InstF2->Memo1->Lines(), std::vector<AnsiString>{"carried"});
        Application->DestroyForms();
        InstF1 = nullptr;
        InstF2 = nullptr;
        InstF3 = nullptr;
        InstF4 = nullptr;
    }
    // A program that carries only its description reads volumes, documents and settings
    // beside it, as every program did before.
    WriteFileBytes(Module, WithAppendix(MakePe(), {{DescriptionItem, Description()}}));
    TInstF1& f = StartAndShow();
    EXPECT_FALSE(CarriesVolumes());
    EXPECT_EQ(VolumeSource(1).File, Dist() + "\\setup.dat");
    EXPECT_EQ(VolumeSource(1).Size, -1);
    EXPECT_EQ(f.Edit1->Text(), "C:\\Beside");
    EXPECT_TRUE(f.Button3->Visible());
}
