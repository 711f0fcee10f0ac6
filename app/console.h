// The log view: every line the user reads, one paragraph each, light on black.
#pragma once

#include <QTextEdit>

class Console : public QTextEdit {
public:
    explicit Console(QWidget *parent);

    // Messages are appended as markup, unescaped: a tag in a message takes effect.
    void log_msg(QString text);  // white
    void log_ok(QString text);   // green
    void log_err(QString text);  // red
    void log_html(QString html); // as the markup says
};
