// Turns the worker's signals, plain text each, into lines on a terminal or a pipe. Safe to call
// from several threads: each line (and the progress bar it clears) goes out whole.
#pragma once

#include "frontend/progress_meter.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <cstdio>
#include <mutex>

class ConsolePrinter : public QObject {
    Q_OBJECT
public:
    // `progress_stream` null: no progress bar.
    ConsolePrinter(FILE *out, bool colour, FILE *progress_stream);

    // Every line (never the bar) also goes to `log`, without colours; null: none.
    void set_log(FILE *log);
    // The bar shows a rate and the time left for the transfers of a run of `op`.
    void show_rate_for(int op);
    // Only red lines and the verdict reach `out` (the log still gets every line); no bar.
    void set_quiet(bool quiet);

    // A wait with no terminal bar (an erase, or a transfer) prints a line only this often, so
    // that a script's log shows the run is alive without filling up.
    static constexpr int QUIET_BUSY_SECONDS = 5;

    // progress() at `now_ms` on the printer's clock: a transfer without a bar says how far it
    // is once it has lasted QUIET_BUSY_SECONDS, and again every QUIET_BUSY_SECONDS.
    void progress_at(qint64 now_ms, int done, int total);

public slots:
    void print_msg(const QString &text);
    void print_ok(const QString &text);
    void print_err(const QString &text);
    void progress(int done, int total);
    void busy(const QString &what, int seconds);
    // Draws the bar again with the time now, so that a transfer that has stopped says so.
    void refresh();
    void print_verdict(int verdict);
    // print_err, unless another thread is in the middle of a print (held by an output nobody
    // reads): then nothing, at once. For a program about to end that must not wait for it.
    void print_err_if_free(const QString &text);

private:
    void line(const QString &text, const char *colour_code, bool always = false);
    void line_held(const QString &text, const char *colour_code, bool always); // `lock` held
    // With `lock` held: `stream` (out or log) null from now on when its last write failed.
    void give_up_if_failed(FILE *&stream);
    void draw_bar();       // with `lock` held
    void clear_progress(); // with `lock` held

    std::mutex lock;
    FILE *out;
    bool colour;
    FILE *progress_stream;
    FILE *log = nullptr;
    bool progress_shown = false;
    int op = 0;
    QElapsedTimer clock;
    ProgressMeter meter;
    int done = 0, total = 0;
    bool transfer_shown = false;
    int busy_printed = -1;       // seconds of the last plain busy line in this wait
    qint64 transfer_said_ms = 0; // when a transfer without a bar began, or last said how far
    bool quiet = false;
};
