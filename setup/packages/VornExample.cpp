// The example package "VORN Example": every optional feature of a package description in use,
// for package makers to copy from (scripts/dist/README.txt walks through it). Its files are
// demo/example/package with the program demo/example/VornEx.cpp built into BIN\vornex.exe and
// the uninstaller as SYSTEM\zubrem.exe; ./run --example installs it. Each value is a plain
// text, number or list entry in the order of the package description's fields, so that it
// reads the same as a description file would.
#include "setup/Package.h"

// Two data volumes, unless a build ships it in another count.
#ifndef SETUP_VOLUME_COUNT
#define SETUP_VOLUME_COUNT 2
#endif

namespace {

void SetVolumeCount(TPackageDescription& p) {
    p.VolumeCount = SETUP_VOLUME_COUNT;
    p.Associations.Count = 0;
}

void SetVersion(TPackageDescription& p) { p.Version = "2.1"; }

void SetValues(TPackageDescription& p) {
    p.ProductName = "VORN Example";
    p.ProductNoun = "пример";
    p.ProductNounGenitive = "примера";
    p.LogFileName = "vornexample.log";
    p.GroupSubdir = "\\VORN Example";
    // The follow-up program: started after a faultless installation (unless setup.ini says
    // Run=0), in the target folder, with these parameters (or those of setup.ini's Params).
    p.FinishProgram = "%InstallDir%\\BIN\\vornex.exe";
    p.FinishParams = "--first-run \"%InstallDir%\" --lang ru";
    p.FinishWorkDir = "%InstallDir%";
    p.FinishProgramMessage = "\r\nСейчас будет выполнена начальная настройка VORN Example.";
    p.SelfCopyName = "";
    p.PreviousVersionDir = "";
    p.PreviousVersionMessage = "";

    p.UninstallTitle = "Удаление VORN Example";
    p.UninstallQuestion = "Удалить пример VORN Example и все его компоненты?";
    p.UninstallDoneMessage = "Пример VORN Example полностью удален.";
    p.UninstallPartialMessage = "Пример VORN Example удален, за исключением следующих файлов:";
    // A standalone product: nothing must be in the target folder before.
    p.RequiredFiles = {};
    p.MissingBaseMessage = "";
    // The user's settings: installed once, never replaced by a later installation.
    p.KeepFiles = {};
    p.KeepFiles.Add("CONFIG\\vornex.ini");
    p.CreateDirs = {};
    // Files the program makes after the installation, which the uninstaller removes too.
    p.UninstallExtraLines = {};
    p.UninstallExtraLines.Add("%InstallDir%\\firstrun.txt");
    p.UninstallExtraLines.Add("%InstallDir%\\CONFIG\\history.txt");

    const AnsiString group = p.ProgramsDir + p.GroupSubdir;
    const AnsiString program = "%InstallDir%\\BIN\\vornex.exe";
    const AnsiString uninstaller = p.SystemDir + "\\zubrem.exe";
    const AnsiString logArgument = "\"%InstallDir%\\UNINST\\" + p.LogFileName + "\"";
    p.Shortcuts = {};
    p.Shortcuts.Add({program, "", "%InstallDir%", group, "VORN Example"});
    p.Shortcuts.Add({"%InstallDir%\\readme.txt", "", "%InstallDir%", group, "VORN Example Readme"});
    p.Shortcuts.Add({uninstaller, logArgument, p.SystemDir, group, "VORN Example Uninstall"});
    p.Shortcuts.Add({uninstaller, logArgument, p.SystemDir, "%InstallDir%\\UNINST", "VORN Example Uninstall"});
    p.Shortcuts.Add({program, "", "%InstallDir%", p.DesktopDir, "VORN Example"});

    // Two file types opened by the program (its first icon for both).
    p.Associations = {};
    p.Associations.Add({"vrx", "%InstallDir%\\BIN", "vornex.exe", "Задание VORN Example", 0});
    p.Associations.Add({"vrxs", "%InstallDir%\\BIN", "vornex.exe", "Решение VORN Example", 0});

    // Optional top-level folders of the volumes, offered in the selection dialog; BIN, CONFIG
    // and the files at the top are always installed.
    p.Components = {};
    p.Components.Add("Руководство пользователя", "DOCS");
    p.Components.Add("Примеры заданий с решениями", "SAMPLES");
    p.Components.Add("Дополнительные задания повышенной сложности", "EXTRAS");
    p.SelectionCaption = "Выбор компонентов VORN Example";
    p.SelectionText = "Отметьте компоненты, которые следует установить. Программа работает и без них; "
                      "недостающие компоненты можно установить позже, запустив установку еще раз.";
    p.SelectionExtraHeight = 96;
    p.AllowEmptySelection = true;
    p.SelectionFromDisk = false;
}

const TPackage Package = {
    {
        "VORN Example Install",
        "VORN Example Install - Программа установки",
        "VORN Example",
        "Пример пакета со всеми возможностями установки",
        "Автор: Д. Морват, 2012",
        "Пример будет установлен в следующем каталоге:",
        "\\Morvath.NET\\VORN Example",
    },
    SetVolumeCount,
    SetVersion,
    SetValues,
};

}  // namespace

const TPackage& CompiledPackage() { return Package; }
