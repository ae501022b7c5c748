// A test package for the end-to-end checks of the windows: optional components (so that the
// selection dialog is shown), one shortcut (so that the final report names the group), a
// previous version folder (so that its warning can be shown) and no required files. Built
// only with the tests (setup_components); not an example for package makers.
#include "setup/Package.h"

namespace {

void SetVolumeCount(TPackageDescription& p) {
    p.VolumeCount = 1;
    p.Associations.Count = 0;
}

void SetVersion(TPackageDescription& p) { p.Version = "1.0"; }

void SetValues(TPackageDescription& p) {
    p.ProductName = "VORN Components";
    p.ProductNoun = "задачник";
    p.ProductNounGenitive = "задачника";
    p.LogFileName = "vorncomp.log";
    p.GroupSubdir = "\\VORN Components";
    p.FinishProgram = "";
    p.FinishParams = "";
    p.FinishWorkDir = "%InstallDir%";
    p.FinishProgramMessage = "";
    p.SelfCopyName = "";
    p.PreviousVersionDir = "C:\\VORN Components 0.9";
    p.PreviousVersionMessage = "Перед установкой данной версии задачника VORN Components удалите его предыдущую "
                               "версию из каталога \"C:\\VORN Components 0.9\".";

    p.UninstallTitle = "Удаление VORN Components";
    p.UninstallQuestion = "Удалить задачник VORN Components?";
    p.UninstallDoneMessage = "Задачник VORN Components полностью удален.";
    p.UninstallPartialMessage = "Задачник VORN Components удален, за исключением следующих файлов:";
    p.RequiredFiles = {};
    p.MissingBaseMessage = "";
    p.KeepFiles.Count = 0;
    p.CreateDirs = {};
    p.UninstallExtraLines.Count = 0;
    p.Shortcuts = {};
    p.Shortcuts.Add({"%InstallDir%\\BASE\\readme.txt", "", "%InstallDir%", p.ProgramsDir + p.GroupSubdir,
                     "VORN Components Readme"});

    p.Associations = {};
    p.Components = {};
    p.Components.Add("Основные файлы задачника", "BASE");
    p.Components.Add("Примеры решений задач с подробными комментариями", "SAMPLES");
    p.Components.Add("Справочник по языку программирования", "HELP");
    p.SelectionCaption = "Выбор компонентов";
    p.SelectionText = "Отметьте компоненты задачника, которые следует установить на компьютер. "
                      "Снятая отметка оставляет компонент неустановленным.";
    p.SelectionExtraHeight = 185;
    p.AllowEmptySelection = false;
    p.SelectionFromDisk = false;
}

const TPackage Package = {
    {
        "VORN Components Install",
        "VORN Components Install - Программа установки",
        "Druvel/Morvath for Zat",
        "Пакет для проверки окон программы установки",
        "Автор: Д. Морват, 2012",
        "Задачник будет установлен в следующем каталоге:",
        "\\Morvath.NET\\VORN Components",
    },
    SetVolumeCount,
    SetVersion,
    SetValues,
};

}  // namespace

const TPackage& CompiledPackage() { return Package; }
