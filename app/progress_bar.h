// The window's progress bar: a percentage, with the rate and the time left for a transfer,
// or a busy indicator with what the worker waits for and for how long.
#pragma once

#include "frontend/progress_meter.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>

class ProgressBar : public QProgressBar {
public:
    explicit ProgressBar(QWidget *parent);

    // After the range and the value are set: the text for `done` of `total`, with a rate when
    // the steps are bytes.
    void show_transfer(int done, int total, bool counts_bytes);
    // A wait with no byte count: range 0..0 (the busy indicator) and "WHAT · N s".
    void show_busy(const QString &what, int seconds);
    // Which pass of a run the next transfers belong to ("Backup", "Write", "Check"): shown
    // before their figures until the run ends; empty shows none.
    void set_pass(const QString &what);
    // Back to a bare percentage, with no transfer going on.
    void end_run();

    // A bar with range 0..0 has no text of its own; this one says what it waits for.
    QString text() const override;

private:
    void show_rate();
    QString with_pass(const QString &text) const;

    ProgressMeter meter;
    QElapsedTimer clock;
    // Draws the rate again while no progress comes, so that a stalled transfer says so.
    QTimer stall_timer;
    QString busy_text;
    QString pass;
    int done = 0;
    int total = 0;
};
