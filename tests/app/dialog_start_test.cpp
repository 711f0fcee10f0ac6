// Where the file dialogs open (the working folder, unless that is the program's own folder),
// and the file types they list.
#include "app/dialogs.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

TEST(DialogStartDir, DocumentsOnlyWhereTheWorkingFolderIsTheProgramsOwn) {
    const QString documents = QStringLiteral("C:/Users/kaori/Documents");
    const struct {
        const char *working, *program;
        QString expected;
    } cases[] = {
        {"C:/Program Files/vantle-client", "C:/Program Files/vantle-client", documents},
        // The same folder as Windows spells it: other separators, letter case, a trailing slash.
        {"C:\\Program Files\\Vantle-Client\\", "c:/program files/vantle-client", documents},
        {"C:/Users/kaori/cassettes", "C:/Program Files/vantle-client", QStringLiteral("./")},
        // A folder inside the program's is the user's choice.
        {"C:/Program Files/vantle-client/dumps", "C:/Program Files/vantle-client",
         QStringLiteral("./")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(
            dialog_start_dir(QString::fromUtf8(c.working), QString::fromUtf8(c.program), documents),
            c.expected)
            << c.working;
    // No Documents folder known: the working folder after all.
    EXPECT_EQ(dialog_start_dir(QStringLiteral("C:/app"), QStringLiteral("C:/app"), QString()),
              QStringLiteral("./"));
}

// As Windows' save dialog takes them: patterns apart by ';' alone (a blank would be part of
// one), and a type naming no extension without the parentheses Windows adds itself.
TEST(FileTypes, AsWindowsDialogsListThem) {
    using Types = std::vector<std::pair<QString, QString>>;
    const struct {
        const char *filter;
        Types expected;
    } cases[] = {
        {"SFC ROM(*.sfc *.smc);;BIN files (*.bin);;All files (*.*)",
         {{"SFC ROM(*.sfc *.smc)", "*.sfc;*.smc"},
          {"BIN files (*.bin)", "*.bin"},
          {"All files (*.*)", "*.*"}}},
        {"ログファイル (*.log *.txt);;すべてのファイル (*)",
         {{"ログファイル (*.log *.txt)", "*.log;*.txt"}, {"すべてのファイル", "*"}}},
        // Patterns alone, apart by both separators.
        {"*.map;  *.MAP", {{"*.map;  *.MAP", "*.map;*.MAP"}}},
        {"", {}},
    };
    for (const auto &c : cases) {
        Types got;
        for (const FileType &type : file_types(QString::fromUtf8(c.filter)))
            got.emplace_back(type.name, type.patterns);
        EXPECT_EQ(got, c.expected) << c.filter;
    }
}

} // namespace
