// The final report's texts.
#include "install/FinalReport.h"

// Each failure entry ends with these two characters, which the list's last entry loses.
constexpr size_t EntrySeparatorLength = 2;

// An empty GroupSubdir yields an empty name. Otherwise the leading backslash is skipped and at
// most 100 characters are kept: "\Tools" becomes "Tools".
AnsiString GroupNameInText(const AnsiString& groupSubdir) {
    return groupSubdir.empty() ? AnsiString() : groupSubdir.substr(1, MaxGroupNameInText);
}

// An empty list yields an empty text, so its header disappears too. For example, "\"a\", \"b\", "
// becomes header + "\"a\", \"b\"" + ".\r\n".
AnsiString FailureList(const AnsiString& header, const AnsiString& entries) {
    if (entries.empty()) return entries;
    const size_t kept = entries.size() >= EntrySeparatorLength ? entries.size() - EntrySeparatorLength : 0;
    return header + entries.substr(0, kept) + ".\r\n";
}

AnsiString FinalReportText(const TRunFailures& failures, const TReportFacts& facts) {
    const AnsiString updates = FailureList("Не удалось обновить следующие файлы: \r\n", failures.FailedUpdates);
    const AnsiString creates = FailureList("Не удалось создать следующие файлы: \r\n", failures.FailedCreates);
    const AnsiString shortcuts = FailureList("Не удалось создать следующие ярлыки: \r\n", failures.FailedShortcuts);
    const AnsiString product = facts.ProductNounGenitive + " " + facts.ProductName;
    const bool groupSentence = facts.ShortcutCount > 0 && facts.StartMenu;
    const AnsiString group = "Ярлыки " + product + " помещены в группу \"" + GroupNameInText(facts.GroupSubdir) +
                             "\" раздела \"Программы\" меню \"Пуск\".";
    // The group sentence appears only when the package has shortcuts and the Start menu setting is
    // on. FinishProgramMessage is appended with no separator.
    if (!failures.Any()) {
        AnsiString m = "Установка " + product + " успешно завершена.";
        if (groupSentence) m += "\r\n" + group;
        if (facts.FinishProgramStarts) m += facts.FinishProgramMessage;
        return m;
    }
    AnsiString m = "Установка " + product + " завершена.\r\n";
    // When the group failed, its error takes the place of both the group sentence and the shortcut
    // list. The other lists keep the order updates, creates, registry.
    if (failures.GroupError.empty()) {
        if (groupSentence) m += group + "\r\n";
        m += updates + creates + failures.RegistryError + shortcuts;
    } else {
        m += updates + creates + failures.RegistryError + failures.GroupError;
    }
    // The closing advice follows every report that has failures.
    m += "Из-за указанных проблем " + facts.ProductNoun + " " + facts.ProductName +
         " может работать не вполне корректно.\r\n" + "Рекомендуется перезагрузить компьютер и повторно выполнить установку " +
         product + ".";
    return m;
}
