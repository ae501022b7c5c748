// The fields of a described package in the fixed order of its carried record
// (PackageRecord.h): one walk for the writer (zipvol) and the reader (the setup program).
#pragma once

#include "setup/PackageRecord.h"

#include <cstdint>

namespace PackageFields {

using D = TPackageDescription;

// Every field, in order. V has Text(AnsiString&), Number(int32_t&, min, max), Flag(bool&),
// Count(int&, capacity).
template <typename V>
void Visit(TPackageFile& f, V& v) {
    // The texts come first, in one fixed list, and the password is last among them. The writer and
    // the reader both walk this same order, so inserting, removing or moving an entry here changes
    // the carried record for both sides at once.
    TPackagePresentation& w = f.Presentation;
    D& d = f.Values;
    for (AnsiString* text : {&w.ApplicationTitle, &w.WindowCaption, &w.TitleLine, &w.DescriptionLine, &w.AuthorLine,
                             &w.FolderPrompt, &w.DefaultFolderTail, &d.ProductName, &d.Version, &d.ProductNoun,
                             &d.ProductNounGenitive, &d.LogFileName, &d.GroupSubdir, &d.PreviousVersionDir,
                             &d.PreviousVersionMessage, &d.MissingBaseMessage, &d.FinishProgram, &d.FinishParams,
                             &d.FinishWorkDir, &d.FinishProgramMessage, &d.SelfCopyName, &d.UninstallTitle,
                             &d.UninstallQuestion, &d.UninstallDoneMessage, &d.UninstallPartialMessage,
                             &d.SelectionCaption, &d.SelectionText, &f.Password})
        v.Text(*text);
    // Each number carries its bounds, so the visitor can check a read value against the same
    // ranges the package file reader applies.
    v.Number(d.VolumeCount, MinVolumeCount, MaxVolumeCount);
    v.Number(d.SelectionExtraHeight, 0, MaxSelectionExtraHeight);
    v.Flag(d.AllowEmptySelection);
    v.Flag(d.SelectionFromDisk);
    v.Flag(f.SettingsBeside);
    // Each plain list is its count, which Count checks against the list's capacity, followed by
    // that many texts. On a read, Count sets l.Count before the loop fills the entries.
    auto list = [&v](auto& l) {
        v.Count(l.Count, l.Capacity);
        for (int i = 0; i < l.Count; ++i) v.Text(l[i]);
    };
    list(d.RequiredFiles);
    list(d.KeepFiles);
    list(d.CreateDirs);
    list(d.UninstallExtraLines);
    v.Count(d.Shortcuts.Count, MaxShortcuts);
    for (int i = 0; i < d.Shortcuts.Count; ++i) {
        TLink& l = d.Shortcuts[i];
        for (AnsiString* text : {&l.Target, &l.Arguments, &l.WorkDir, &l.Folder, &l.Caption}) v.Text(*text);
    }
    v.Count(d.Associations.Count, MaxAssociations);
    for (int i = 0; i < d.Associations.Count; ++i) {
        TFileExt& a = d.Associations[i];
        for (AnsiString* text : {&a.Extension, &a.ProgramDir, &a.ProgramFile, &a.Description}) v.Text(*text);
        v.Number(a.IconIndex, INT32_MIN, INT32_MAX);
    }
    v.Count(d.Components.Count, MaxComponents);
    // The visitor sets only Components.Count, so both parallel lists are given the same count
    // here. This keeps their Count in step with the component count after a read.
    d.Components.Captions.Count = d.Components.Folders.Count = d.Components.Count;
    for (int i = 0; i < d.Components.Count; ++i) {
        v.Text(d.Components.Captions[i]);
        v.Text(d.Components.Folders[i]);
    }
}


constexpr char RecordMark[4] = {'V', 'S', 'P', 'D'};
constexpr uint32_t RecordFormat = 1;

}  // namespace PackageFields
