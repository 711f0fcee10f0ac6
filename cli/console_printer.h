// Turns the worker's signals into plain text lines on a terminal or a pipe. Safe to call from
// several threads: each line (and the progress bar it clears) goes out whole.
#pragma once

#include <QObject>
#include <QString>

#include <cstdio>
#include <mutex>

class ConsolePrinter : public QObject {
    Q_OBJECT
public:
    // `progress_stream` null: no progress bar.
    ConsolePrinter(FILE *out, bool colour, FILE *progress_stream);

    // The worker's lines are written for the window, which reads markup; a terminal gets
    // the text they stand for.
    static QString plain_text(const QString &markup);

public slots:
    void print_msg(const QString &text);
    void print_ok(const QString &text);
    void print_err(const QString &text);
    void progress(int done, int total);
    void print_verdict(int verdict);

private:
    void line(const QString &text, const char *colour_code);
    void clear_progress(); // with `lock` held

    std::mutex lock;
    FILE *out;
    bool colour;
    FILE *progress_stream;
    bool progress_shown = false;
};
