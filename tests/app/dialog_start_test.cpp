// Where the file dialogs open: the working folder, unless that is the program's own folder.
#include "app/dialogs.h"

#include <gtest/gtest.h>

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

} // namespace
