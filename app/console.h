// The log view: every line the user reads, one paragraph each, light on black.
#pragma once

#include <QTextEdit>

class QMenu;

class Console : public QTextEdit {
public:
    explicit Console(QWidget *parent);

    // Messages are appended as markup, unescaped: a tag in a message takes effect.
    void log_msg(QString text);  // white
    void log_ok(QString text);   // green
    void log_err(QString text);  // red
    void log_html(QString html); // as the markup says

    // The right-click menu: the view's own (copy, select all) and the log's "Save Log As..."
    // and "Clear Log". The caller owns it.
    QMenu *make_context_menu();
    // Asks for a file and saves the log into it; false when cancelled or not saved.
    bool save_log_as();
    // The log as plain text, one line per line shown, saved whole or not at all. A failure is
    // logged in red.
    bool save_log(const QString &path);
};
