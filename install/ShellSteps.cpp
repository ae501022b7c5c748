// Associations, shortcut files and the follow-up program through the platform's services.
#include "install/ShellSteps.h"

#include "install/FinalReport.h"
#include "platform/os/Registry.h"
#include "platform/os/Shell.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

// Key i here pairs with values[i] in RegisterAssociation, so the two lists must keep the same
// order and length; for "txt" the first key is ".txt", whose default value names the class "txt"
// that the next five keys describe.
std::vector<AnsiString> AssociationKeys(const AnsiString& Extension) {
    return {"." + Extension,
            Extension,
            Extension + "\\DefaultIcon",
            Extension + "\\Shell",
            Extension + "\\Shell\\Open",
            Extension + "\\Shell\\Open\\command"};
}

bool RegisterAssociation(const AnsiString& Extension, const AnsiString& ProgramDir, const AnsiString& ProgramFile,
                         const AnsiString& Description, int32_t IconIndex, AnsiString* unreadableRegistry) {
    const AnsiString program = ProgramDir + "\\" + ProgramFile;
    // The icon value is "path,index", and the command quotes both the program and %1 so that paths
    // with blanks survive, e.g. "C:\App\x.exe" "%1".
    const AnsiString values[] = {
        Extension, Description, program + "," + IntToStr(IconIndex), "Open", "Open", "\"" + program + "\" \"%1\"",
    };
    const std::vector<AnsiString> keys = AssociationKeys(Extension);
    try {
        // Keys are written in order, and the loop stops at the first throw, so the keys after a
        // failing one are never attempted.
        for (size_t i = 0; i < keys.size(); ++i) RegWriteDefaultValue(TRegistryRoot::ClassesRoot, keys[i], values[i]);
    } catch (const ERegistryUnreadable& e) {
        // Not one key refused: nothing can be registered, and the user must hear why.
        if (unreadableRegistry) *unreadableRegistry = e.Message;
        return false;
    } catch (const Exception&) {
        // The record ends here; the others are still registered.
        return false;
    }
    return true;
}

bool CreateShortcut(const AnsiString& target, const AnsiString& arguments, const AnsiString& workDir,
                    const AnsiString& linkPath) {
    TShellLink::InitializeComLibrary();
    TShellLink link;
    if (!link.Create()) return false;
    // The || stops at the first setter that fails, and the remaining setters are not called.
    if (!link.SetPath(target) || !link.SetArguments(arguments) || !link.SetWorkingDirectory(workDir)) return false;
    std::u16string name = Cp1251ToUtf16(linkPath);
    // With ShortcutNameUnits 200, a name of 200 or more UTF-16 units is passed to Save as empty,
    // in line with the buffer limit the header states.
    if (name.size() > ShortcutNameUnits - 1) name.clear();
    return link.Save(name, true);
}

bool StartProgram(const AnsiString& program, const AnsiString& params, const AnsiString& workDir, int ShowMode) {
    return StartShellProgram(program, params, workDir, ShowModeOf(ShowMode));
}

AnsiString RegistryErrorText(const AnsiString& message) {
    // Russian text ending in CR LF, so the final report can append such entries one after another.
    return "Не удалось зарегистрировать типы файлов. Ошибка при чтении реестра: " + message + "\r\n";
}

AnsiString GroupErrorText(const AnsiString& groupSubdir) {
    return "Не удалось создать программную группу \"" + GroupNameInText(groupSubdir) + "\".\r\n";
}
