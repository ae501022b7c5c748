// The final report's texts in the cases that shape them.
#include "install/FinalReport.h"

#include <gtest/gtest.h>

namespace {

// Every case starts from these facts and then overrides the shortcut count, the Start menu switch
// and the follow-up program fields, so nothing carries over from one case to the next.
TReportFacts Facts() {
    TReportFacts f;
    f.ProductName = "VORN for Zat";
    f.ProductNoun = "задачник";
    f.ProductNounGenitive = "задачника";
    f.GroupSubdir = "\\VORN for Zat";
    f.ShortcutCount = 4;
    return f;
}

const AnsiString kGroup = "Ярлыки задачника VORN for Zat помещены в группу \"VORN for Zat\" раздела \"Программы\" меню \"Пуск\".";
// Ends without a line break. The expected texts append it whenever any failure is present.
const AnsiString kClosing =
    "Из-за указанных проблем задачник VORN for Zat может работать не вполне корректно.\r\n"
    "Рекомендуется перезагрузить компьютер и повторно выполнить установку задачника VORN for Zat.";

}  // namespace

TEST(FinalReport, TextsOfTheCases) {
    struct Case {
        const char* name;
        TRunFailures failures;
        int shortcuts;
        bool startMenu;
        bool finishStarts;
        AnsiString expected;
    };
    const AnsiString ok = "Установка задачника VORN for Zat успешно завершена.";
    // Unlike ok, this ends in "\r\n", so the next sentence or list follows it directly.
    const AnsiString done = "Установка задачника VORN for Zat завершена.\r\n";
    // A registry that cannot be read comes after the files, before the group or the shortcuts.
    const AnsiString registry = "Не удалось зарегистрировать типы файлов. Ошибка при чтении реестра: line 3.\r\n";
    // The five failure strings are, in order: files not updated, files not created, shortcuts, the
    // group error, and the registry error. A list arrives with ", " after each path, and the
    // report ends it with "." instead. For example, "\"C:\\a\", \"C:\\b\", " becomes "\"C:\\a\",
    // \"C:\\b\".". The group sentence appears only with shortcuts, the Start menu on and no group
    // error. A group error hides the shortcut list.
    const Case cases[] = {
        {"success with shortcuts", {}, 4, true, false, ok + "\r\n" + kGroup},
        {"success without shortcuts", {}, 0, true, false, ok},
        {"success, Start menu off", {}, 4, false, false, ok},
        {"success, follow-up program", {}, 0, true, true, ok + " Запуск."},
        {"one file given up", {"\"C:\\XR4\\a.dll\", ", "", "", "", ""}, 4, true, true,
         done + kGroup + "\r\nНе удалось обновить следующие файлы: \r\n\"C:\\XR4\\a.dll\".\r\n" + kClosing},
        {"two lists", {"\"C:\\a\", \"C:\\b\", ", "\"C:\\k\", ", "", "", ""}, 0, true, false,
         done + "Не удалось обновить следующие файлы: \r\n\"C:\\a\", \"C:\\b\".\r\n" +
             "Не удалось создать следующие файлы: \r\n\"C:\\k\".\r\n" + kClosing},
        {"group failed with a desktop shortcut failing too",
         {"", "", "\"D:\\Desktop\\XR\", \"P:\\VORN for Zat\\Readme\", ",
          "Не удалось создать программную группу \"VORN for Zat\".\r\n", ""},
         4, true, false, done + "Не удалось создать программную группу \"VORN for Zat\".\r\n" + kClosing},
        {"registry unreadable", {"", "", "", "", registry}, 4, true, true, done + kGroup + "\r\n" + registry + kClosing},
        {"registry unreadable and a shortcut failing", {"\"C:\\a\", ", "", "\"D:\\Desktop\\XR\", ", "", registry}, 0, true,
         false,
         done + "Не удалось обновить следующие файлы: \r\n\"C:\\a\".\r\n" + registry +
             "Не удалось создать следующие ярлыки: \r\n\"D:\\Desktop\\XR\".\r\n" + kClosing},
        {"registry unreadable, group failed",
         {"", "", "", "Не удалось создать программную группу \"VORN for Zat\".\r\n", registry}, 4, true, false,
         done + registry + "Не удалось создать программную группу \"VORN for Zat\".\r\n" + kClosing},
    };
    // The follow-up message is set in every case. The expected texts add it only to the clean
    // success line, even where finishStarts is true.
    for (const Case& c : cases) {
        TReportFacts f = Facts();
        f.ShortcutCount = c.shortcuts;
        f.StartMenu = c.startMenu;
        f.FinishProgramStarts = c.finishStarts;
        f.FinishProgramMessage = " Запуск.";
        EXPECT_EQ(FinalReportText(c.failures, f), c.expected) << c.name;
    }
}

// The leading "\" is dropped and 150 characters are cut to the first 100.
TEST(FinalReport, GroupNameIsCutAtAHundredCharacters) {
    const AnsiString longName(150, 'G');
    EXPECT_EQ(GroupNameInText("\\" + longName), AnsiString(100, 'G'));
}
