#include "app/console.h"

#include "app/dialogs.h"
#include "link/drive.h"
#include "link/system_error.h"
#include "ops/host_path.h"

#include <QApplication>
#include <QMenu>
#include <QPalette>
#include <QTextCursor>

Console::Console(QWidget *parent) : QTextEdit(parent) {
    setMinimumWidth(400);
    setReadOnly(true);
    QPalette palette = QApplication::palette();
    palette.setBrush(QPalette::All, QPalette::Base, QBrush(QColor(0, 0, 0, 255), Qt::SolidPattern));
    setPalette(palette);
    setFont(QFont(QStringLiteral("Courier"), 9, QFont::Normal, false));

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu *menu = make_context_menu();
        // popup() returns at once, so the menu has to delete itself on closing.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // A scroll area reports this position in viewport coordinates, so the viewport maps it.
        menu->popup(viewport()->mapToGlobal(at));
    });
}

QMenu *Console::make_context_menu() {
    QMenu *menu = createStandardContextMenu();
    menu->addSeparator();
    connect(menu->addAction(QCoreApplication::translate("Console", "Save Log As...")),
            &QAction::triggered, this, [this] { save_log_as(); });
    connect(menu->addAction(QCoreApplication::translate("Console", "Clear Log")),
            &QAction::triggered, this, [this] { clear(); });
    return menu;
}

bool Console::save_log_as() {
    const QString path = ask_file_name(
        this, FileDialogKind::Save, QCoreApplication::translate("Console", "Save Log As"),
        dialog_start_dir(),
        QCoreApplication::translate("Console", "Log files (*.log *.txt);;All files (*)"));
    if (path.isEmpty())
        return false;
    return save_log(path);
}

bool Console::save_log(const QString &path) {
    // toPlainText gives one line per paragraph, with the view's non-breaking spaces as blanks.
    const QByteArray text = (toPlainText() + QLatin1Char('\n')).toUtf8();
    // Saved as every other file is: whole or not at all, a link kept a link, a read-only file
    // kept.
    clear_system_error();
    if (write_host_file(host_path(path).constData(),
                        reinterpret_cast<const uint8_t *>(text.constData()),
                        uint32_t(text.size())) == uint32_t(text.size()))
        return true;
    log_err(QCoreApplication::translate("Console", "Cannot save the log to %1: %2")
                .arg(path, system_words(last_system_error())));
    return false;
}

// Every line arrives as plain text, from the worker or from the window; here, and only here,
// it becomes markup: escaped, so that a '<' in a file name or in the device's identity shows as
// typed, then coloured by its kind.
void Console::log_line(const QString &text, const char *colour) {
    log_html(QStringLiteral("<span style=\"color:%1;\">").arg(QLatin1String(colour)) +
             text.toHtmlEscaped() + QStringLiteral("</span></p>"));
}

void Console::log_msg(const QString &text) {
    log_line(text, "#ffffff");
}

void Console::log_ok(const QString &text) {
    log_line(text, "#00ff00");
}

void Console::log_err(const QString &text) {
    log_line(text, "#ff0000");
}

void Console::log_html(const QString &html) {
    append(html);
    // Follow the newest line even when the user has scrolled up to read older ones.
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End, QTextCursor::MoveAnchor);
    setTextCursor(cursor);
}
