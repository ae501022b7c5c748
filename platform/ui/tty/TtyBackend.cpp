// The terminal's text forms of windows and boxes, and its command lines.
#include "platform/ui/tty/TtyBackend.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <iostream>
#include <istream>
#include <ostream>
#include <thread>

// GCC 12 reports a false overlap in "literal" + temporary string concatenations at -O3
// (its bug 105329); the texts built here are many such concatenations.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace {

constexpr int ProgressBarCells = 40;
// Labels this close with the same text are a title and its shadow: shown once.
constexpr int ShadowDistance = 3;

// "[n] ", built by appending (GCC 12 warns falsely about a literal + a temporary here).
AnsiString Tag(int64_t number) {
    // Built by appending rather than by one concatenation; for 12 the result is "[12] ".
    AnsiString tag = "[";
    tag += IntToStr(number);
    tag += "] ";
    return tag;
}

// Printed under a window only when it has a numbered action or a default button (see Render's
// end).
const char* const Help =
    "Ввод: номер кнопки или пункта; номер поля, пробел и новый текст; пустая строка - "
    "кнопка по умолчанию; esc, f1, close - клавиши Esc, F1 и закрытие окна.";

// Edits and buttons take one number each in Render; list items are numbered one by one in their
// own cases, and other kinds take none.
bool TakesNumber(const TControl& c) {
    switch (c.Kind()) {
        case TControlKind::Edit:
        case TControlKind::Button: return true;
        default: return false;
    }
}

}  // namespace

// The streams are held by reference, so they must outlive the backend.
TTtyBackend::TTtyBackend(std::istream& in, std::ostream& out) : FIn(in), FOut(out) {}

void TTtyBackend::Write(const AnsiString& text) {
    FOut << Cp1251ToUtf8(text);
    // Flushed at once so that a prompt such as "> " is visible before the read that follows
    // blocks.
    FOut.flush();
}

bool TTtyBackend::ReadLine(AnsiString& line) {
    for (;;) {
        // Once the end is reached it stays reached: later calls return false without touching the
        // stream, and the notice below is written only once.
        if (FEndOfInput) return false;
        std::string raw;
        if (!std::getline(FIn, raw)) {
            FEndOfInput = true;
            Write("\n(конец ввода)\n");
            return false;
        }
        // A CRLF line end leaves a trailing '\r' that would spoil number parsing and caption
        // comparison.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (TryUtf8ToCp1251(raw, line)) return true;
        // The program's texts and file names are in code page 1251: a line it cannot hold
        // is asked for again rather than taken with a character changed or lost.
        Write("В строке есть символы, которых нет в кодовой странице 1251; введите её снова.\n> ");
    }
}

// Carriage returns are dropped so CRLF texts print as plain lines; errors go to std::cerr instead
// of the backend's output, and the third argument is ignored.
void TTtyBackend::ShowUsage(const AnsiString& text, bool error, bool) {
    AnsiString lines;
    for (char c : text)
        if (c != '\r') lines += c;
    if (error)
        std::cerr << Cp1251ToUtf8(lines) << std::endl;
    else
        Write(lines + "\n");
}

int TTtyBackend::MessageBox(const TMessageBoxRequest& request) {
    const std::vector<TDialogButton> buttons = DialogButtons(request.Buttons);
    AnsiString text = "\n+-- " + request.Caption + " --\n";
    AnsiString body = request.Text;
    // Each CRLF becomes a single '\n'; the search resumes at the '\n' just written, which matches
    // no "\r\n".
    for (size_t i = 0; (i = body.find("\r\n", i)) != AnsiString::npos;) body.replace(i, 2, 1, '\n');
    // Every line of the body gets a "| " prefix; an empty body still yields one "| " line.
    size_t start = 0;
    for (;;) {
        const size_t end = body.find('\n', start);
        text += "| " + body.substr(start, end == AnsiString::npos ? AnsiString::npos : end - start) + "\n";
        if (end == AnsiString::npos) break;
        start = end + 1;
    }
    text += "|";
    const int defaultResult = DefaultButtonResult(request.Buttons);
    // Buttons are numbered from 1 and the default is starred: OK, then Cancel as default, gives "|
    // [1] OK [2] Cancel*".
    for (size_t i = 0; i < buttons.size(); ++i)
        text += " " + Tag(static_cast<int64_t>(i + 1)) + buttons[i].Caption +
                (buttons[i].Result == defaultResult ? "*" : "");
    Write(text + "\n");
    for (;;) {
        Write("> ");
        AnsiString line;
        // At the end of input the answer is DefaultAnswer, not the default button of an empty
        // line; its caption is echoed so the transcript shows what was chosen.
        if (!ReadLine(line)) {
            const int answer = DefaultAnswer(request.Buttons);
            for (const TDialogButton& b : buttons)
                if (b.Result == answer) Write("(" + b.Caption + ")\n");
            return answer;
        }
        const AnsiString answer = Trim(line);
        if (answer.empty()) return defaultResult;
        int32_t number = 0;
        // A number outside 1..count, such as 0 or 3 with two buttons, falls through to the
        // case-insensitive caption match and then to the retry prompt.
        if (TryStrToInt(answer, number) && number >= 1 && number <= static_cast<int32_t>(buttons.size()))
            return buttons[static_cast<size_t>(number - 1)].Result;
        for (const TDialogButton& b : buttons)
            if (AnsiSameText(answer, b.Caption)) return b.Result;
        Write("Ответьте номером кнопки или её названием.\n");
    }
}

bool TTtyBackend::SelectDirectory(AnsiString& folder, bool createIfMissing) {
    // Calls the base chooser explicitly so the headless override, which always refuses, is
    // bypassed.
    return TUiBackend::SelectDirectory(folder, createIfMissing);
}

bool TTtyBackend::OpenFile(const AnsiString& title, const AnsiString&, const AnsiString& initialDir,
                           AnsiString& fileName) {
    Write("\n+-- " + title + " --\n| Имя файла (в каталоге " + initialDir + "), пустая строка - отмена\n> ");
    AnsiString line;
    // The filter argument is unused; an empty line or the end of input cancels.
    if (!ReadLine(line) || Trim(line).empty()) return false;
    fileName = Trim(line);
    // A name starting with a backslash or with ':' as its second character is kept; others are
    // joined to the folder: "data.txt" in "C:\in" gives "C:\in\data.txt".
    if (!(fileName.size() > 1 && (fileName[0] == '\\' || fileName[1] == ':')))
        fileName = IncludeTrailingBackslash(initialDir) + fileName;
    return true;
}

void TTtyBackend::FormShown(TForm& form) {
    // Removing before appending keeps one entry per form and puts the latest shown last, where
    // ActiveForm looks first.
    FShown.erase(std::remove(FShown.begin(), FShown.end(), &form), FShown.end());
    FShown.push_back(&form);
    FDirty = true;
    // The window appears as it is shown, so that windows that work without waiting (the run
    // window) are seen too.
    std::vector<TAction> actions;
    Write(Render(form, actions));
    FLastRendered = &form;
    // The numbers the user types next now refer to this rendering.
    FActions = std::move(actions);
    FDirty = false;
    form.Activate();
}

void TTtyBackend::FormHidden(TForm& form) {
    FShown.erase(std::remove(FShown.begin(), FShown.end(), &form), FShown.end());
    FDirty = true;
}

void TTtyBackend::FormDestroyed(TForm& form) {
    FShown.erase(std::remove(FShown.begin(), FShown.end(), &form), FShown.end());
    if (FLastRendered == &form) FLastRendered = nullptr;
    // Cleared because the stored actions may point at controls of the destroyed form.
    FActions.clear();
}

// Any change only marks the screen stale; HandleMessage renders again before its next prompt.
void TTtyBackend::ControlChanged(TControl&, TChange) { FDirty = true; }

void TTtyBackend::TimerChanged(TTimer& timer) {
    if (timer.Enabled())
        FDue[&timer] = std::chrono::steady_clock::now() + std::chrono::milliseconds(timer.Interval());
    else
        FDue.erase(&timer);
}

void TTtyBackend::TimerDestroyed(TTimer& timer) { FDue.erase(&timer); }

TForm* TTtyBackend::ActiveForm(TForm* modal) const {
    // The modal window wins; otherwise the most recently shown visible form; otherwise the main
    // form, which may be null and then ends the loop in HandleMessage.
    if (modal) return modal;
    for (auto it = FShown.rbegin(); it != FShown.rend(); ++it)
        if ((*it)->Visible()) return *it;
    return Application->MainForm();
}

AnsiString TTtyBackend::Render(TForm& form, std::vector<TAction>& actions) const {
    actions.clear();
    AnsiString out = "\n=== " + form.Caption() + " ===\n";
    std::vector<TControl*> controls;
    for (TControl* c : form.AllControls())
        if (c->Showing() && !dynamic_cast<TPanel*>(c)) controls.push_back(c);
    // A stable sort keeps the form's own order for controls the comparison treats as equal.
    std::stable_sort(controls.begin(), controls.end(), [](const TControl* a, const TControl* b) {
        const TRect ra = a->FormRect(), rb = b->FormRect();
        // Controls on one row (their tops within a few pixels) are read left to right.
        if (std::abs(ra.Top - rb.Top) > 6) return ra.Top < rb.Top;
        return ra.Left < rb.Left;
    });
    std::vector<const TLabel*> printed;
    AnsiString row;
    // Buttons collect on one row; every other printed kind writes that row out first so the row
    // keeps its place.
    auto flushRow = [&] {
        if (!row.empty()) out += " " + row + "\n";
        row.clear();
    };
    for (TControl* c : controls) {
        // Taken before any push, so an edit's or button's tag equals its index in actions plus
        // one; for other kinds the tag goes unused.
        const int number = static_cast<int>(actions.size()) + 1;
        if (TakesNumber(*c)) actions.push_back({c, -1});
        const AnsiString tag = Tag(number);
        switch (c->Kind()) {
            case TControlKind::Button: {
                auto* b = static_cast<TButton*>(c);
                row += (row.empty() ? "" : "  ") + tag + b->Caption() + (b->Default() ? "*" : "") +
                       (b->Enabled() ? "" : " (недоступна)");
                break;
            }
            case TControlKind::Label: {
                flushRow();
                auto* l = static_cast<TLabel*>(c);
                if (l->Caption().empty()) break;
                const TRect r = l->FormRect();
                // A label with the same caption as an earlier one within 3 pixels on both axes,
                // such as (12,12) after (10,10), is skipped but still recorded.
                const bool shadow = std::any_of(printed.begin(), printed.end(), [&](const TLabel* p) {
                    const TRect pr = p->FormRect();
                    return p->Caption() == l->Caption() && std::abs(pr.Left - r.Left) <= ShadowDistance &&
                           std::abs(pr.Top - r.Top) <= ShadowDistance;
                });
                if (!shadow) out += l->Caption() + "\n";
                printed.push_back(l);
                break;
            }
            case TControlKind::Bevel:
                flushRow();
                out += AnsiString(60, '-') + "\n";
                break;
            case TControlKind::Edit:
                flushRow();
                out += " " + tag + "поле: " + static_cast<TEdit*>(c)->Text() + "\n";
                break;
            case TControlKind::Memo:
                flushRow();
                for (const AnsiString& line : static_cast<TMemo*>(c)->Lines()) out += "  " + line + "\n";
                out += AnsiString(60, '.') + "\n";
                break;
            case TControlKind::CheckListBox: {
                flushRow();
                auto* list = static_cast<TCheckListBox*>(c);
                for (int i = 0; i < list->Count(); ++i) {
                    actions.push_back({c, i});
                    out += " " + Tag(static_cast<int64_t>(actions.size())) + "[" +
                           (list->Checked(i) ? "x" : " ") + "] " + list->Item(i) + "\n";
                }
                break;
            }
            case TControlKind::ListBox:
            case TControlKind::ComboBox: {
                flushRow();
                auto* list = static_cast<TListBox*>(c);
                // A disabled list prints its items as one comma-separated line without numbers, so
                // none can be chosen.
                if (!list->Enabled()) {
                    AnsiString names;
                    for (const AnsiString& name : list->Items()) names += (names.empty() ? "" : ", ") + name;
                    if (!names.empty()) out += "  (" + names + ")\n";
                    break;
                }
                for (size_t i = 0; i < list->Items().size(); ++i) {
                    actions.push_back({c, static_cast<int>(i)});
                    out += " " + Tag(static_cast<int64_t>(actions.size())) +
                           (static_cast<int>(i) == list->ItemIndex() ? "> " : "  ") + list->Items()[i] + "\n";
                }
                break;
            }
            case TControlKind::ProgressBar: {
                flushRow();
                auto* bar = static_cast<TProgressBar*>(c);
                // At least 1, so Max equal to Min cannot divide by zero; Min 0, Max 200, Position
                // 50 gives 10 '#' cells and 25%.
                const int span = std::max(1, bar->Max() - bar->Min());
                const int filled = (bar->Position() - bar->Min()) * ProgressBarCells / span;
                out += " [" + AnsiString(static_cast<size_t>(filled), '#') +
                       AnsiString(static_cast<size_t>(ProgressBarCells - filled), '.') + "] " +
                       IntToStr((bar->Position() - bar->Min()) * 100 / span) + "%\n";
                break;
            }
            default: break;
        }
    }
    flushRow();
    // Help appears when something can be typed: a numbered action, or a default button reached by
    // an empty line.
    if (!actions.empty() || form.DefaultButton()) out += AnsiString(Help) + "\n";
    return out;
}

void TTtyBackend::Command(TForm& form, const AnsiString& line) {
    const AnsiString command = Trim(line);
    const AnsiString lower = AnsiLowerCase(command);
    if (command.empty()) {
        // The key goes to KeyDown first; only when KeyDown returns false does the KeyPress follow,
        // so a key is never handled twice.
        if (!form.KeyDown(vkReturn, 0)) form.KeyPress('\r');
        return;
    }
    if (lower == "esc") {
        if (!form.KeyDown(vkEscape, 0)) form.KeyPress(static_cast<char>(vkEscape));
        return;
    }
    if (lower == "f1") {
        form.KeyDown(vkF1, 0);
        return;
    }
    if (lower == "close") {
        DispatchEvent([&] { form.Close(); });
        return;
    }
    // The number is the text before the first space and the field text is everything after it: "3
    // hello world" gives 3 and "hello world".
    const size_t space = command.find(' ');
    int32_t number = 0;
    if (TryStrToInt(command.substr(0, space), number) && number >= 1 &&
        number <= static_cast<int32_t>(FActions.size())) {
        const TAction action = FActions[static_cast<size_t>(number - 1)];
        TControl* c = action.Control;
        // The control may have been hidden or disabled since it was numbered.
        if (!c->Showing() || !c->Enabled()) {
            Write("Недоступно.\n");
            return;
        }
        switch (c->Kind()) {
            case TControlKind::Button:
                DispatchEvent([&] { static_cast<TButton*>(c)->Click(); });
                return;
            case TControlKind::Edit: {
                AnsiString text = space == AnsiString::npos ? AnsiString() : command.substr(space + 1);
                // A bare number asks for the text on its own line; at the end of input the field
                // is left unchanged.
                if (space == AnsiString::npos) {
                    Write("Новый текст поля: ");
                    if (!ReadLine(text)) return;
                }
                // The field becomes the active control before its text is set.
                form.SetActiveControl(c);
                static_cast<TEdit*>(c)->UserSetText(text);
                return;
            }
            case TControlKind::CheckListBox: static_cast<TCheckListBox*>(c)->UserToggle(action.Item); return;
            case TControlKind::ComboBox: static_cast<TListBox*>(c)->UserSelect(action.Item); return;
            case TControlKind::ListBox: static_cast<TListBox*>(c)->UserOpen(action.Item); return;
            default: return;
        }
    }
    // Also reached by a number out of range or text that is no command at all.
    Write("Неизвестная команда: " + command + "\n");
}

void TTtyBackend::HandleMessage(TForm* modal) {
    // A pending timer fires first: the user is still waiting when it comes due.
    if (!FDue.empty()) {
        auto next = std::min_element(FDue.begin(), FDue.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
        TTimer* timer = next->first;
        // While any timer is enabled, each call sleeps to the earliest one, fires it and returns
        // without reading input.
        std::this_thread::sleep_until(next->second);
        // Rescheduled before Fire, so a handler that disables or changes the timer through
        // TimerChanged has the last word.
        FDue[timer] = std::chrono::steady_clock::now() + std::chrono::milliseconds(timer->Interval());
        timer->Fire();
        return;
    }
    TForm* form = ActiveForm(modal);
    if (!form) {
        Application->Terminate();
        return;
    }
    // Rendered again only when something changed or another window became active; otherwise only
    // the prompt is repeated.
    if (FDirty || FLastRendered != form) {
        std::vector<TAction> actions;
        Write(Render(*form, actions));
        FActions = std::move(actions);
        FLastRendered = form;
        FDirty = false;
    }
    Write("> ");
    AnsiString line;
    if (!ReadLine(line)) {
        // At the end of input the wait is handed to the headless backend's HandleMessage.
        THeadlessBackend::HandleMessage(modal);
        return;
    }
    Command(*form, line);
}
