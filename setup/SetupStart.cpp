// The program's start and end: switches, run log, the answers of the unattended modes.
#include "setup/SetupStart.h"

#include "install/InstF3.h"
#include "install/RunLog.h"
#include "platform/os/Console.h"
#include "platform/os/FileSystem.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UiBackend.h"
#include "setup/InstF1.h"
#include "setup/SetupSwitches.h"

#ifndef SETUP_PROGRAM_VERSION
#define SETUP_PROGRAM_VERSION "?"
#endif

namespace {

// Looks the result up among the standard buttons' captions, so that the log shows a caption. A
// result that matches none of them is logged as its number instead.
AnsiString ButtonCaption(int result) {
    for (const TDialogButton& b : DialogButtons(mbYes | mbNo | mbOK | mbCancel | mbAbort | mbRetry | mbIgnore))
        if (b.Result == result) return b.Caption;
    return IntToStr(result);
}

// Any status without its own case falls to the default, ExitNotInstalled among them.
AnsiString ExitStatusMeaning(int status) {
    switch (status) {
        case ExitInstalled: return "установка выполнена";
        case ExitRolledBack: return "установка не удалась, все изменения отменены";
        case ExitInstalledWithProblems: return "установка выполнена, но не все файлы или ярлыки удалось создать";
        default: return "ничего не установлено";
    }
}

// An empty LogFile (a bare /LOG, or an unattended run without /LOG) gets the default name from the
// temp folder, the program's path and the process id. On failure the caller ends the run with
// ExitNotInstalled.
bool OpenRunLog(const TSetupSwitches& s) {
    const AnsiString path = s.LogFile.empty()
                                ? DefaultRunLogName(Console::TempDir(), GetModuleFileName(), Console::ProcessId())
                                : SystemPath(s.LogFile);
    AnsiString reason;
    if (RunLog().Open(path, reason)) return true;
    RefuseSwitch("Не удалось создать журнал хода установки \"" + path + "\" (" + reason + ").");
    return false;
}

}  // namespace

// Reads the global SetupSwitches, so it relies on ParseSetupSwitches having filled the other
// switches even when parsing failed.
void RefuseSwitch(const AnsiString& message) {
    LogLine(message);
    ShowUsage(message, true, !SetupSwitches.Unattended());
}

int UnattendedAnswer(const TMessageBoxRequest& request) { return DefaultAnswer(request.Buttons); }

void AnswerMessageBoxes(bool unattended) {
    SetMessageBoxAnswerer([unattended](const TMessageBoxRequest& request) {
        LogLine({"Сообщение \"", request.Caption, "\": ", request.Text});
        // The lambda captures `unattended` by value, and it logs both the question and the answer,
        // whoever gives it.
        const int answer = unattended ? UnattendedAnswer(request) : DialogBackend().MessageBox(request);
        LogLine({"Ответ: ", ButtonCaption(answer), (unattended ? " (без вопроса)" : "")});
        return answer;
    });
}

// The order matters. The first error wins, and /? returns 0 before any log is opened. The log is
// opened before the settings-file check and the refusal, so a silent run with a bad switch still
// records why it stopped.
int RunSetupProgram(const std::vector<AnsiString>& args, bool representable) {
    TSetupSwitches& s = SetupSwitches;
    AnsiString error;
    bool ok = ParseSetupSwitches(args, s, error);
    if (ok && !representable) {
        ok = false;
        error = "Ключи командной строки содержат символы, которых нет в кодовой странице 1251.";
    }
    if (ok && s.Help) {
        ShowUsage(SetupSwitchesHelp(), false, true);
        return ExitInstalled;
    }
    if (s.KeepsLog() && !OpenRunLog(s)) return ExitNotInstalled;
    AnsiString commandLine;
    for (const AnsiString& a : args) commandLine += " " + a;
    LogLine({"Программа установки, версия " SETUP_PROGRAM_VERSION ", процесс ", IntToStr(Console::ProcessId()),
             "; ключи:", (commandLine.empty() ? AnsiString(" нет") : commandLine)});
    if (ok && !s.SettingsFile.empty() && !FileExists(SystemPath(s.SettingsFile))) {
        ok = false;
        error = "Не найден файл настроек \"" + SystemPath(s.SettingsFile) + "\".";
    }
    if (!ok) {
        RefuseSwitch(error);
        LogLine({"Код завершения: ", IntToStr(ExitNotInstalled), " (", ExitStatusMeaning(ExitNotInstalled), ")"});
        RunLog().Close();
        return ExitNotInstalled;
    }

    const bool unattended = s.Unattended();
    // With /LOG in the normal mode the user still answers each box, but every question and answer
    // goes into the log.
    if (unattended || RunLog().IsOpen()) AnswerMessageBoxes(unattended);

    ResetInstallExitStatus();
    // No window at all: the user interface is never started (every message is answered above).
    if (s.Mode == smVerySilent) UiBackend().WithoutWindows();
    Application->CreateForm(InstF1);
    if (unattended)
        InstF1->InstallUnattended();
    else
        Application->Run();
    Application->DestroyForms();
    const int status = InstallExitStatus();
    LogLine({"Код завершения: ", IntToStr(status), " (", ExitStatusMeaning(status), ")"});
    // The answerer is taken away before the log it writes to is closed.
    SetMessageBoxAnswerer(nullptr);
    RunLog().Close();
    return status;
}
