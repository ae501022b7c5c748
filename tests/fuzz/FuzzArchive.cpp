// Whole archives through the whole component: the directory read from the end record, the
// rebuild of a damaged directory from the local headers, the volumes of a set (numbered files
// or removable media asked for by prompts), the listing and the comments, and every entry
// extracted, once or twice, with the options the input chooses. The checks are those of
// FuzzExtract.h.
//   byte 0  bit 0 a missing end record means a damaged archive (izAssumeBad: the rebuild);
//           bit 1 RecreateDirs; bits 2-3 OverwriteMode (Prompt, Always, Never, Always);
//           bit 4 the volumes on removable media; bit 5 the set named .EXE (the rebuild
//           scans from 14,000); bit 6 a second UnZip; bit 7 selection by a pattern
//   byte 1  bits 0-2 SortMode (7: ByNone); bit 3 KeepZipOpen; bit 4 overwrite prompts
//           answered Yes; bit 5 an OnBadPassword handler (the second password);
//           bit 6 RetainAttributes; bit 7 CheckVolumeLabels
//   byte 2  bits 0-1 the password, 2-3 the second password (of "", "pw", "wrong", a
//           Cyrillic one); bits 4-6 the pattern; bit 7 a wrong medium first
//   byte 3  bits 0-1 RootDir (none, "docs\\", "DIR\\", "\\"); bit 2 an OnPromptForOverwrite
//           handler that answers as the box would, bit 3 it also renames the file to
//           name + "~"; bit 4 DoProcessMessages off
//   then    the volumes, first to last, each ended by the separator VolumeSeparator (the
//           last needs none; at most MaxVolumes, the rest stays in the last)
#include "tests/fuzz/FuzzExtract.h"

namespace {

constexpr std::string_view VolumeSeparator = "~~vol~~";
constexpr size_t MaxVolumes = 8;

const AnsiString Passwords[4] = {"", "pw", "wrong", "\xCF\xE0\xF0\xEE\xEB\xFC"};
const char* const Patterns[8] = {"*", "*.txt", "*\\*", "d*\\?*", "*<a-f>*", "<!a-m>*", "*.*", "data\\*.bin"};

std::vector<std::string> SplitVolumes(std::string_view rest) {
    std::vector<std::string> volumes;
    while (volumes.size() + 1 < MaxVolumes) {
        const size_t cut = rest.find(VolumeSeparator);
        if (cut == std::string_view::npos) break;
        volumes.emplace_back(rest.substr(0, cut));
        rest.remove_prefix(cut + VolumeSeparator.size());
    }
    volumes.emplace_back(rest);
    return volumes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size < 4) return 0;
    const uint8_t a = bytes[0], b = bytes[1], c = bytes[2], d = bytes[3];
    const std::vector<std::string> volumes =
        SplitVolumes(std::string_view(reinterpret_cast<const char*>(bytes) + 4, size - 4));
    const bool removable = a & 16;
    const AnsiString extension = (a & 32) ? ".EXE" : ".zip";

    size_t total = 0;
    for (const std::string& v : volumes) total += v.size();
    MemoryFiles::Reset(total + FuzzExtract::OutputAllowance);
    FuzzExtract::TDialogs* dialogs = nullptr;
    FuzzExtract::TDialogScope scope(dialogs);
    dialogs->Overwrite = b & 16;
    FuzzExtract::TMedia media;
    AnsiString setName;
    if (removable) {
        // The last disk is in the drive when the set is opened, as PKZIP asks it to be.
        MemoryFiles::SetRemovableDrive('A');
        media.Volumes = volumes;
        media.Name = "A:\\SET" + extension;
        media.WrongFirst = c & 128;
        media.Insert(volumes.size());
        dialogs->Media = &media;
        setName = media.Name;
    } else {
        setName = FuzzExtract::InDir + "\\set" + extension;
        for (size_t i = 0; i + 1 < volumes.size(); ++i)
            MemoryFiles::PutFile(FuzzExtract::InDir + Format("\\set.%3.3d", static_cast<int>(i + 1)), volumes[i]);
        MemoryFiles::PutFile(setName, volumes.back());
    }

    FuzzExtract::TRecord record;
    {
        TUnZipper zip;
        FuzzExtract::Attach(zip, record);
        zip.SetZipName(setName);
        zip.SetDestDir(FuzzExtract::OutDir);
        zip.IncompleteZipMode = (a & 1) ? izAssumeBad : izAssumeMulti;
        zip.RecreateDirs = a & 2;
        static constexpr TUZOverwriteMode Modes[4] = {Prompt, Always, Never, Always};
        zip.OverwriteMode = Modes[(a >> 2) & 3];
        zip.DoAll = !(a & 128);
        if (!zip.DoAll) zip.FilesList().Add(Patterns[(c >> 4) & 7]);
        zip.SortMode = static_cast<TZipSortMode>(b & 7);
        zip.KeepZipOpen = b & 8;
        zip.RetainAttributes = b & 64;
        zip.SetCheckVolumeLabels(b & 128);
        zip.Password = Passwords[c & 3];
        static const AnsiString RootDirs[4] = {"", "docs\\", "DIR\\", "\\"};
        zip.SetRootDir(RootDirs[d & 3]);
        if (d & 4) {
            const bool yes = b & 16, rename = d & 8;
            zip.OnPromptForOverwrite = [yes, rename](TUnZipper*, bool& overwrite, int, AnsiString& path) {
                overwrite = yes;
                if (rename) path += "~";
            };
        }
        zip.DoProcessMessages = !(d & 16);
        if (b & 32) {
            const AnsiString second = Passwords[(c >> 2) & 3];
            zip.OnBadPassword = [second](TUnZipper*, int, AnsiString& password) { password = second; };
        }

        // The directory as a host lists it, the comments read on demand.
        FuzzExtract::Guarded([&] {
            zip.OpenZip();
            for (int i = 0; i < zip.Count(); ++i) {
                zip.FullName(i);
                zip.FileComment(i);
            }
            zip.ArchiveComment();
            zip.CloseZip();
        });

        const int runs = (a & 64) ? 2 : 1;
        for (int run = 0; run < runs; ++run) {
            int result = 0;
            record.Selected = -1;
            media.Prompts = 0;
            const bool completed = FuzzExtract::Guarded([&] { result = zip.UnZip(); });
            FuzzExtract::CheckTable(record, completed, result);
        }
    }
    FuzzExtract::CheckClosed();
    return 0;
}
