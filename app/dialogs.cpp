/*
 * Puts the program's file dialogs and questions to the user, and works out the folder and file
 * types those dialogs use. Each asking function first looks for its hook and, when one is set,
 * returns the hook's answer without building a dialog. File requests go through ask_file_name,
 * while the question functions share one hook that sees just the title and text. The hooks are
 * globals, so one that is set stays in force for every later call until it is replaced.
 */
#include "app/dialogs.h"

#include "app/save_dialog.h"
#include "platform/host.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {
// Only the GUI thread shows dialogs, so the hooks need no lock.
FileDialogHook file_dialog_hook;
QuestionHook question_hook;
} // namespace

QString ask_file_name(QWidget *parent, FileDialogKind kind, const QString &caption,
                      const QString &dir, const QString &filter) {
    if (file_dialog_hook)
        return file_dialog_hook({kind, caption, dir, filter});
    if (kind == FileDialogKind::Save)
        return system_save_file_name(parent, caption, dir, filter);
    if (kind == FileDialogKind::Folder)
        return QFileDialog::getExistingDirectory(parent, caption, dir);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

// For "SFC ROM(*.sfc *.smc);;All files (*)" this returns the name "SFC ROM(*.sfc *.smc)" with
// "*.sfc;*.smc", then "All files" with "*". An entry without parentheses serves as both name and
// patterns, and one with empty parentheses is dropped.
std::vector<FileType> file_types(const QString &filter) {
    std::vector<FileType> types;
    for (const QString &entry : filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        const QString name = entry.trimmed();
        // The last pair of parentheses holds the patterns, so earlier ones stay part of the name.
        const int open = name.lastIndexOf(QLatin1Char('('));
        const int close = name.lastIndexOf(QLatin1Char(')'));
        const bool enclosed = open >= 0 && close > open;
        const QString patterns =
            (enclosed ? name.mid(open + 1, close - open - 1) : name)
                .split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts)
                .join(QLatin1Char(';'));
        if (patterns.isEmpty())
            continue;
        // "*.*" begins with "*." too, so "All files (*.*)" keeps its parentheses; a bare "*" loses
        // them.
        if (enclosed && !patterns.startsWith(QLatin1String("*.")))
            types.push_back({name.left(open).trimmed(), patterns});
        else
            types.push_back({name, patterns});
    }
    return types;
}

namespace {

bool yes_no(QMessageBox::Icon icon, QWidget *parent, const QString &title, const QString &text) {
    if (question_hook)
        return question_hook(title, text);
    // The question names the user's files: plain text, or a '<' in a name would be read as
    // markup.
    QMessageBox box(icon, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    // Closing the box without an answer counts as No, since anything but Yes gives false.
    return box.exec() == QMessageBox::Yes;
}

} // namespace

bool ask_yes_no(QWidget *parent, const QString &title, const QString &text) {
    return yes_no(QMessageBox::Question, parent, title, text);
}

bool ask_before_write(QWidget *parent, const QString &title, const QString &text) {
    return yes_no(QMessageBox::Warning, parent, title, text);
}

bool ask_choose_folder(QWidget *parent, const QString &title, const QString &text) {
    if (question_hook)
        return question_hook(title, text);
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Cancel, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton *choose = box.addButton(QCoreApplication::translate("Dialogs", "Choose Folder..."),
                                        QMessageBox::AcceptRole);
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    // The folder button is a custom one without a StandardButton value, so the clicked button is
    // compared instead of the result of exec().
    return box.clickedButton() == choose;
}

QString dialog_start_dir() {
    if (!platform::dialogs_start_in_known_folders())
        return QStringLiteral("./");
    return dialog_start_dir(QDir::currentPath(), QCoreApplication::applicationDirPath(),
                            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString dialog_start_dir(const QString &working, const QString &program, const QString &documents) {
    const auto folder = [](const QString &path) {
        // Windows' separators, whichever system this is built for.
        return QDir::cleanPath(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')));
    };
    // With working "C:\Tools\App\" and program "c:/tools/app", cleaning turns the backslashes and
    // drops the trailing one, and the case-blind comparison then matches, so documents is
    // returned. An empty documents path falls through to "./". The comparison is on text alone:
    // links are not resolved.
    if (!documents.isEmpty() && folder(working).compare(folder(program), Qt::CaseInsensitive) == 0)
        return documents;
    return QStringLiteral("./");
}

void set_file_dialog_hook(FileDialogHook hook) {
    file_dialog_hook = std::move(hook);
}

void set_question_hook(QuestionHook hook) {
    question_hook = std::move(hook);
}
