// The log view: every line the user reads, one paragraph each, light on black.
#pragma once

#include <QTextEdit>

class QMenu;

class Console : public QTextEdit {
public:
    explicit Console(QWidget *parent);

    // A line of plain text, shown as it is: a '<' or '&' in it is a character, never markup.
    void log_msg(const QString &text); // white
    void log_ok(const QString &text);  // green
    void log_err(const QString &text); // red
    // The window's own markup (the rule after a verdict), never a line from the worker.
    void log_html(const QString &html);

    // The right-click menu: the view's own (copy, select all) and the log's "Save Log As..."
    // and "Clear Log". The caller owns it.
    QMenu *make_context_menu();
    // Asks for a file and saves the log into it; false when cancelled or not saved.
    bool save_log_as();
    // The log as plain text, one line per line shown, saved whole or not at all. A failure is
    // logged in red.
    bool save_log(const QString &path);

private:
    void log_line(const QString &text, const char *colour);
};
