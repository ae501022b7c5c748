// The command-line switches: parsing, the help text, and how they lie over the settings.
#include "setup/SetupSwitches.h"

#include "platform/rtl/SysUtils.h"

#include <cctype>
#include <cstring>

TSetupSwitches SetupSwitches;

namespace {

const char* const HelpHint = "\r\nСписок ключей выводит ключ /?.";

AnsiString Unknown(const AnsiString& arg) {
    return "Неизвестный ключ командной строки: \"" + arg + "\"." + HelpHint;
}
AnsiString BadValue(const AnsiString& name, const AnsiString& value) {
    return "Неверное значение ключа /" + name + ": \"" + value + "\"." + HelpHint;
}
AnsiString NeedsValue(const AnsiString& name) { return "Ключу /" + name + " нужно значение." + HelpHint; }
AnsiString TakesNoValue(const AnsiString& name) {
    return "Ключ /" + name + " не принимает значения." + HelpHint;
}

// A value may still carry the quotes of a shell that did not take them away.
AnsiString Unquoted(const AnsiString& value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
    return value;
}

bool AllDigits(const AnsiString& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// A folder a deployment can mean: a drive's folder (C:\...), a share (\\server\...), or
// a path from the root (\...; on Linux every path has that form once SystemPath made it).
bool IsAbsoluteFolder(const AnsiString& path) {
    if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
        (path[2] == '\\' || path[2] == '/'))
        return true;
    return !path.empty() && (path[0] == '\\' || path[0] == '/');
}

std::vector<AnsiString> SplitList(const AnsiString& value) {
    std::vector<AnsiString> items;
    size_t start = 0;
    while (start <= value.size()) {
        const size_t comma = value.find(',', start);
        const AnsiString item = Trim(value.substr(start, comma == AnsiString::npos ? AnsiString::npos : comma - start));
        if (!item.empty()) items.push_back(item);
        if (comma == AnsiString::npos) break;
        start = comma + 1;
    }
    return items;
}

// The switches by name, each with the letter of what it does.
struct TSwitchName {
    const char* Name;
    char Id;
};
const TSwitchName SwitchNames[] = {
    {"?", 'h'},         {"H", 'h'},        {"HELP", 'h'},       {"SILENT", 's'},    {"VERYSILENT", 'v'},
    {"S", 'v'},         {"DIR", 'd'},      {"D", 'D'},          {"COMPONENTS", 'c'}, {"NOICONS", 'i'},
    {"NODESKTOP", 'k'}, {"NORUN", 'r'},    {"LOG", 'l'},        {"LOADINF", 'f'},   {"SKIPHELD", 'p'},
    {"HELDWAIT", 'w'},  {"SUPPRESSMSGBOXES", 'x'}, {"NORESTART", 'x'},
};
// The ones that take no value, and the ones that need one (/LOG may have one or not).
const char Flags[] = "hsvikrpx";
const char NeedValue[] = "dDcfw";

}  // namespace

bool ParseSetupSwitches(const std::vector<AnsiString>& args, TSetupSwitches& out, AnsiString& error) {
    out = TSetupSwitches();
    error.clear();
    // The first refusal is the one told; the switches after it are still read, so that a
    // silent run with a bad switch keeps the log it asked for.
    const auto refuse = [&](const AnsiString& message) {
        if (error.empty()) error = message;
        return false;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const AnsiString& arg = args[i];
        AnsiString body;
        if (arg.starts_with("--"))
            body = arg.substr(2);
        else if (!arg.empty() && (arg[0] == '/' || arg[0] == '-'))
            body = arg.substr(1);
        else {
            refuse(Unknown(arg));
            continue;
        }
        const size_t eq = body.find('=');
        const AnsiString name = UpperCase(body.substr(0, eq));
        const bool hasValue = eq != AnsiString::npos;
        AnsiString raw = hasValue ? body.substr(eq + 1) : AnsiString();
        const AnsiString value = Unquoted(raw);

        char id = 0;
        for (const TSwitchName& n : SwitchNames)
            if (name == n.Name) {
                id = n.Id;
                break;
            }
        if (id == 'D') {
            // The other family's /D= is the last argument, unquoted, and takes everything
            // after it, blanks included (the command line's blanks come back as one each).
            for (size_t k = i + 1; k < args.size(); ++k) raw += " " + args[k];
            i = args.size();
        }
        if (id == 0) {
            refuse(Unknown(arg));
            continue;
        }
        if (hasValue && std::strchr(Flags, id)) {
            refuse(TakesNoValue(name));
            continue;
        }
        if (!hasValue && std::strchr(NeedValue, id)) {
            refuse(NeedsValue(name));
            continue;
        }
        switch (id) {
            case 'h': out.Help = true; break;
            // /VERYSILENT wins, whatever the order.
            case 's': if (out.Mode == smNormal) out.Mode = smSilent; break;
            case 'v': out.Mode = smVerySilent; break;
            case 'i': out.NoIcons = true; break;
            case 'k': out.NoDesktop = true; break;
            case 'r': out.NoRun = true; break;
            case 'p': out.SkipHeld = true; break;
            case 'd':
            case 'D': {
                const AnsiString& dir = id == 'D' ? raw : value;
                if (!IsAbsoluteFolder(dir)) {
                    refuse(BadValue(name, dir));
                    break;
                }
                out.HasDir = true;
                out.Dir = dir;
                break;
            }
            case 'c':
                out.HasComponents = true;
                out.Components = SplitList(value);
                break;
            case 'l':
                if (hasValue && value.empty()) {
                    refuse(BadValue(name, value));
                    break;
                }
                out.Log = true;
                out.LogFile = value;
                break;
            case 'f':
                if (value.empty()) {
                    refuse(BadValue(name, value));
                    break;
                }
                out.SettingsFile = value;
                break;
            case 'w': {
                int32_t seconds = -1;
                if (!AllDigits(value) || !TryStrToInt(value, seconds) || seconds > TSetupSwitches::MaxHeldWaitSeconds) {
                    refuse(BadValue(name, value));
                    break;
                }
                out.HeldWaitSeconds = seconds;
                break;
            }
            default:
                // 'x': deployment tools pass these to every installer of that family: an
                // unattended run here shows no box anyway, and the program never restarts
                // the machine.
                break;
        }
    }
    return error.empty();
}

AnsiString SetupSwitchesHelp() {
    // One literal: no code joins its lines.
    return "Ключи командной строки программы установки (в любом регистре букв; "
           "вместо \"/\" можно писать \"-\" или \"--\"):\r\n"
           "/SILENT - установка без вопросов; видно только окно хода установки\r\n"
           "/VERYSILENT или /S - установка без вопросов и без окон\r\n"
           "/DIR=\"каталог\" - каталог для установки\r\n"
           "/D=каталог - то же; только последним ключом, без кавычек, пробелы допустимы\r\n"
           "/COMPONENTS=\"имя,имя\" - устанавливаемые компоненты: имена или номера через запятую\r\n"
           "/NOICONS - не создавать программную группу в меню \"Пуск\"\r\n"
           "/NODESKTOP - не создавать ярлыки на рабочем столе\r\n"
           "/NORUN - не запускать программу после установки\r\n"
           "/LOG=\"файл\" - вести журнал хода установки в этом файле; /LOG без имени - "
           "во временном каталоге (так же без ключа /LOG при /SILENT и /VERYSILENT)\r\n"
           "/LOADINF=\"файл\" - файл настроек вместо setup.ini рядом с программой\r\n"
           "/SKIPHELD - файл, занятый другой программой, оставить прежним (без этого ключа "
           "установка без вопросов в таком случае отменяется)\r\n"
           "/HELDWAIT=N - сколько секунд ждать освобождения занятого файла (по умолчанию 30)\r\n"
           "/SUPPRESSMSGBOXES, /NORESTART - принимаются для совместимости и ничего не меняют\r\n"
           "/? или /HELP - этот список\r\n"
           "Коды завершения: 0 - установка выполнена; 1 - ничего не установлено; "
           "2 - установка не удалась, все изменения отменены; 3 - установка выполнена, но не все "
           "файлы или ярлыки удалось создать.";
}

void ApplySwitchesToSettings(const TSetupSwitches& switches, TSettings& settings) {
    if (switches.HasDir) settings.InstallDir = switches.Dir;
    if (switches.NoIcons) settings.StartMenu = false;
    if (switches.NoDesktop) settings.Desktop = false;
    if (switches.NoRun) settings.Run = false;
    if (switches.Unattended()) {
        // Nobody to choose components or to read a report: the choice comes from the disk,
        // the package or /COMPONENTS=, and the report goes to the run log.
        settings.SelectDialog = false;
        settings.FinalMessage = false;
        settings.AutoRun = false;
    }
}

bool ResolveComponentSwitch(const TSetupSwitches& switches, const TComponentList& components,
                            bool allowEmptySelection, std::vector<bool>& checked, AnsiString& error) {
    checked = std::vector<bool>(static_cast<size_t>(components.Count));
    if (components.Count == 0) {
        error = "В пакете нет компонентов для выбора; ключ /COMPONENTS неприменим." + AnsiString(HelpHint);
        return false;
    }
    for (const AnsiString& item : switches.Components) {
        int found = -1;
        if (AllDigits(item)) {
            int32_t n = 0;
            if (TryStrToInt(item, n) && n >= 1 && n <= components.Count) found = n - 1;
        } else {
            for (int i = 0; i < components.Count && found < 0; ++i)
                if (AnsiSameText(item, components.Folders[i]) || AnsiSameText(item, components.Captions[i])) found = i;
        }
        if (found < 0) {
            error = "Компонента \"" + item + "\" нет в пакете." + HelpHint;
            return false;
        }
        checked[static_cast<size_t>(found)] = true;
    }
    bool any = false;
    for (bool c : checked) any = any || c;
    if (!any && !allowEmptySelection) {
        error = "Не выбран ни один компонент." + AnsiString(HelpHint);
        return false;
    }
    return true;
}
