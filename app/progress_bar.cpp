#include "app/progress_bar.h"

#include <QCoreApplication>

namespace {
const QString plain_format = QStringLiteral("%p%");
constexpr int STALL_CHECK_MS = 1000;
} // namespace

ProgressBar::ProgressBar(QWidget *parent) : QProgressBar(parent) {
    setFormat(QString()); // idle: no "0%"
    clock.start();
    stall_timer.setInterval(STALL_CHECK_MS);
    QObject::connect(&stall_timer, &QTimer::timeout, this, [this] { show_rate(); });
}

void ProgressBar::show_transfer(int new_done, int new_total, bool counts_bytes) {
    busy_text.clear();
    if (!counts_bytes) {
        stall_timer.stop();
        meter.reset();
        setFormat(with_pass(plain_format));
        return;
    }
    done = new_done;
    total = new_total;
    show_rate();
    if (!stall_timer.isActive())
        stall_timer.start();
}

void ProgressBar::show_rate() {
    // The text is the format: a percent sign before a blank is no placeholder.
    setFormat(with_pass(meter.update(clock.elapsed(), done, total)));
}

void ProgressBar::set_pass(const QString &what) {
    pass = what;
}

QString ProgressBar::with_pass(const QString &text) const {
    return pass.isEmpty() ? text : pass + QStringLiteral(" · ") + text;
}

void ProgressBar::show_busy(const QString &what, int seconds) {
    stall_timer.stop();
    meter.reset();
    busy_text = QCoreApplication::translate("ProgressBar", "%1 · %2 s").arg(what).arg(seconds);
    setRange(0, 0);
    // The text changed while the range did not: nothing else repaints.
    update();
}

void ProgressBar::end_run() {
    stall_timer.stop();
    meter.reset();
    busy_text.clear();
    pass.clear();
    // Idle, the bar says nothing: "0%" would read as a run that has not moved.
    setFormat(QString());
}

QString ProgressBar::text() const {
    if (minimum() == 0 && maximum() == 0 && !busy_text.isEmpty())
        return busy_text;
    return QProgressBar::text();
}
