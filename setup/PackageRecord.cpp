// The reader of a described package's carried record, and the package it makes: the setup
// program carries only this unit of the description's code (the writer and the text reader
// are zipvol's). PackageFields.h walks the fields for both directions.
#include "setup/PackageFields.h"

namespace {

using D = TPackageDescription;

// Reads the fields in the order PackageFields::Visit asks for them and advances At. Every read
// first checks the bytes left, so a short or altered record raises EPackageRecordError instead of
// reading past In.
struct TReader {
    const std::string& In;
    size_t At = 0;
    [[noreturn]] static void Fail() { throw EPackageRecordError("the package description is damaged"); }
    // Little-endian, so the bytes 01 00 00 00 give 1. At never passes In.size(), so the
    // subtraction cannot wrap.
    uint32_t U32() {
        if (In.size() - At < 4) Fail();
        uint32_t x = 0;
        for (int i = 0; i < 4; ++i) x |= static_cast<uint32_t>(static_cast<unsigned char>(In[At + i])) << (8 * i);
        At += 4;
        return x;
    }
    void Text(AnsiString& t) {
        const uint32_t n = U32();
        if (In.size() - At < n) Fail();
        t.assign(In, At, n);
        At += n;
    }
    // The u32 is taken as signed, so FF FF FF FF reads as -1 and fails any range whose minimum is
    // 0 or above.
    void Number(int32_t& n, int32_t min, int32_t max) {
        n = static_cast<int32_t>(U32());
        if (n < min || n > max) Fail();
    }
    // Only 0 and 1 are accepted; a byte of 2 fails rather than counting as true.
    void Flag(bool& b) {
        if (At >= In.size() || static_cast<unsigned char>(In[At]) > 1) Fail();
        b = In[At++] == 1;
    }
    // The count is checked against the list's capacity before any of the entries that follow it
    // are read.
    void Count(int& n, int capacity) {
        const uint32_t c = U32();
        if (c > static_cast<uint32_t>(capacity)) Fail();
        n = static_cast<int>(c);
    }
};

}  // namespace

void UnpackPackage(const std::string& bytes, TPackageFile& file) {
    TReader r{bytes};
    // A record shorter than the mark compares unequal, so it fails here too.
    if (bytes.compare(0, sizeof PackageFields::RecordMark, PackageFields::RecordMark, sizeof PackageFields::RecordMark) != 0)
        TReader::Fail();
    r.At = sizeof PackageFields::RecordMark;
    if (r.U32() != PackageFields::RecordFormat) TReader::Fail();
    PackageFields::Visit(file, r);
    // Bytes left over after the last field mean a record that PackPackage did not write.
    if (r.At != bytes.size()) TReader::Fail();
}

AnsiString ResolveShortcutNames(const AnsiString& text, const TPackageDescription& p) {
    const std::pair<const char*, AnsiString> names[] = {
        {"%GROUP%", p.ProgramsDir + p.GroupSubdir}, {"%PROGRAMSDIR%", p.ProgramsDir},
        {"%SYSTEMDIR%", p.SystemDir},             {"%DESKTOPDIR%", p.DesktopDir},
        {"%LOGFILENAME%", p.LogFileName},
    };
    const AnsiString upper = UpperCase(text);
    AnsiString out;
    size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        if (text[i] == '%') {
            for (const auto& [name, value] : names) {
                // When fewer characters than the name remain, compare uses the shorter piece, so a
                // name cut off at the end of the text does not match.
                if (upper.compare(i, std::char_traits<char>::length(name), name) == 0) {
                    out += value;
                    i += std::char_traits<char>::length(name);
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

// Each step is a lambda that holds the pointer, so file is read when the startup runs the step,
// not when the package is made.
TPackage MakePackage(const TPackageFile* file) {
    TPackage package;
    package.Presentation = file->Presentation;
    package.SetVolumeCount = [file](D& p) {
        p.VolumeCount = file->Values.VolumeCount;
        // The associations are emptied here; the record's list is set only by SetValues.
        p.Associations.Count = 0;
    };
    package.SetVersion = [file](D& p) { p.Version = file->Values.Version; };
    package.SetValues = [file](D& p) {
        const D& v = file->Values;
        p.ProductName = v.ProductName;
        p.ProductNoun = v.ProductNoun;
        p.ProductNounGenitive = v.ProductNounGenitive;
        p.LogFileName = v.LogFileName;
        p.GroupSubdir = v.GroupSubdir;
        p.FinishProgram = v.FinishProgram;
        p.FinishParams = v.FinishParams;
        p.FinishWorkDir = v.FinishWorkDir;
        p.FinishProgramMessage = v.FinishProgramMessage;
        p.SelfCopyName = v.SelfCopyName;
        p.PreviousVersionDir = v.PreviousVersionDir;
        p.PreviousVersionMessage = v.PreviousVersionMessage;
        p.UninstallTitle = v.UninstallTitle;
        p.UninstallQuestion = v.UninstallQuestion;
        p.UninstallDoneMessage = v.UninstallDoneMessage;
        p.UninstallPartialMessage = v.UninstallPartialMessage;
        p.RequiredFiles = v.RequiredFiles;
        p.MissingBaseMessage = v.MissingBaseMessage;
        p.KeepFiles = v.KeepFiles;
        p.CreateDirs = v.CreateDirs;
        p.UninstallExtraLines = v.UninstallExtraLines;
        // The shortcuts are composed from the folders found before, as a package file does.
        p.Shortcuts = {};
        for (int i = 0; i < v.Shortcuts.Count; ++i) {
            const TLink& l = v.Shortcuts[i];
            p.Shortcuts.Add({ResolveShortcutNames(l.Target, p), ResolveShortcutNames(l.Arguments, p),
                             ResolveShortcutNames(l.WorkDir, p), ResolveShortcutNames(l.Folder, p), l.Caption});
        }
        p.Associations = v.Associations;
        p.Components = v.Components;
        p.SelectionCaption = v.SelectionCaption;
        p.SelectionText = v.SelectionText;
        p.SelectionExtraHeight = v.SelectionExtraHeight;
        p.AllowEmptySelection = v.AllowEmptySelection;
        p.SelectionFromDisk = v.SelectionFromDisk;
    };
    return package;
}

const TPackage& CompiledRecordPackage(const unsigned char* record, size_t size, int volumeCount) {
    // Never freed: the package is in use until the process ends.
    struct TCompiled {
        TPackageFile File;
        TPackage Package;
    };
    // File lives on the heap because the package's steps point into it and run later.
    auto* compiled = new TCompiled;
    UnpackPackage(std::string(reinterpret_cast<const char*>(record), size), compiled->File);
    // The record's count is replaced before MakePackage, so SetVolumeCount copies the override.
    if (volumeCount > 0) compiled->File.Values.VolumeCount = volumeCount;
    compiled->Package = MakePackage(&compiled->File);
    return compiled->Package;
}
