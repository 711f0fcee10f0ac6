/*
 * Writes whole lines to out and log and keeps one redrawn progress line on progress_stream. The
 * print slots go through line(), which takes the lock, to line_held(), which erases the progress
 * line before writing. progress_at() and busy() either redraw that line or, without a progress
 * stream, pass an occasional plain line on to line(). The mutex is not recursive, so code that
 * holds it must call line_held(), draw_bar() or clear_progress() directly, and never line().
 */
#include "cli/console_printer.h"

#include "frontend/process.h"

ConsolePrinter::ConsolePrinter(FILE *out, bool colour, FILE *progress_stream)
    : out(out), colour(colour), progress_stream(progress_stream) {
    clock.start();
}

void ConsolePrinter::set_log(FILE *file) {
    const std::lock_guard<std::mutex> hold(lock);
    log = file;
}

void ConsolePrinter::show_rate_for(int operation) {
    const std::lock_guard<std::mutex> hold(lock);
    op = operation;
}

void ConsolePrinter::set_quiet(bool quiet_) {
    const std::lock_guard<std::mutex> hold(lock);
    quiet = quiet_;
    // Quiet drops the bar for good: a later set_quiet(false) does not bring the stream back.
    if (quiet)
        progress_stream = nullptr;
}

void ConsolePrinter::print_msg(const QString &text) {
    line(text, nullptr);
}
void ConsolePrinter::print_ok(const QString &text) {
    line(text, "32");
}
void ConsolePrinter::print_err(const QString &text) {
    line(text, "31", true);
}

void ConsolePrinter::print_verdict(int verdict) {
    if (verdict == 1)
        line(QStringLiteral(">Success!"), "32", true);
    else if (verdict == 0)
        line(QStringLiteral(">Failure!"), "31", true);
    // line() has released the lock by now. For a verdict other than 0 or 1 nothing was printed,
    // and this call is what takes the bar off the screen.
    const std::lock_guard<std::mutex> hold(lock);
    clear_progress();
}

void ConsolePrinter::progress(int new_done, int new_total) {
    progress_at(clock.elapsed(), new_done, new_total);
}

void ConsolePrinter::progress_at(qint64 now_ms, int new_done, int new_total) {
    QString said;
    {
        const std::lock_guard<std::mutex> hold(lock);
        // A progress report ends any wait, so the next busy() counts its lines afresh.
        busy_printed = -1;
        // Turning away a total of zero or less here keeps the percentage below and the sums in
        // draw_bar() from dividing by zero.
        if (new_total <= 0 || (quiet && !progress_stream))
            return;
        if (!progress_stream) {
            // A new transfer (each starts from 0 of 1) counts from its own start.
            if (new_total != total || new_done < done)
                transfer_said_ms = now_ms;
            done = new_done;
            total = new_total;
            // A transfer first reported at 1000 ms stays silent at 4000 and speaks at 6000, when
            // 5000 ms have passed; at 50 of 200 it then says 25%.
            if (now_ms - transfer_said_ms < QUIET_BUSY_SECONDS * 1000)
                return;
            transfer_said_ms = now_ms;
            const int percent = static_cast<int>(static_cast<long long>(done) * 100 / total);
            said =
                progress_counts_bytes(op, total)
                    ? QStringLiteral("%1 of %2 bytes done (%3%)").arg(done).arg(total).arg(percent)
                    : QStringLiteral("%1 of %2 done (%3%)").arg(done).arg(total).arg(percent);
        } else {
            done = new_done;
            total = new_total;
            transfer_shown = true;
            draw_bar();
            return;
        }
    }
    line(said, nullptr);
}

void ConsolePrinter::refresh() {
    const std::lock_guard<std::mutex> hold(lock);
    // Both flags are needed: busy() clears transfer_shown, so the text of a wait is not
    // overwritten by an old bar.
    if (transfer_shown && progress_shown)
        draw_bar();
}

void ConsolePrinter::draw_bar() {
    constexpr int width = 40;
    // Widened before multiplying, since 64 MiB times 40 overflows a 32-bit int. For 50 of 200 this
    // gives 10 of the 40 marks, and 25 percent.
    const long long filled = static_cast<long long>(done) * width / total;
    const int percent = static_cast<int>(static_cast<long long>(done) * 100 / total);
    const QString text = progress_counts_bytes(op, total)
                             ? meter.update(clock.elapsed(), done, total)
                             : QStringLiteral("%1%").arg(qBound(0, percent, 100), 3);
    const QString bar = QString(static_cast<int>(qBound(0LL, filled, 40LL)), QLatin1Char('#'));
    // Goes back to the start of the line and erases whatever a longer earlier text left on the
    // right.
    process::write_text(
        progress_stream,
        QStringLiteral("\r[%1] %2\033[K").arg(bar, -width, QLatin1Char(' ')).arg(text));
    std::fflush(progress_stream);
    progress_shown = true;
}

void ConsolePrinter::busy(const QString &what, int seconds) {
    if (progress_stream) {
        const std::lock_guard<std::mutex> hold(lock);
        transfer_shown = false;
        meter.reset();
        process::write_text(progress_stream,
                            QStringLiteral("\r%1 · %2 s\033[K").arg(what).arg(seconds));
        std::fflush(progress_stream);
        progress_shown = true;
        return;
    }
    {
        const std::lock_guard<std::mutex> hold(lock);
        if (seconds == 0)
            busy_printed = -1; // a new wait
        // With a report every second the lines come at 5, 10 and 15 s; if the first one comes at 7
        // s, the next waits until 12 s.
        if (seconds < QUIET_BUSY_SECONDS ||
            (busy_printed >= 0 && seconds - busy_printed < QUIET_BUSY_SECONDS))
            return;
        busy_printed = seconds;
    }
    line(QStringLiteral("%1 (%2 s)").arg(what).arg(seconds), nullptr);
}

void ConsolePrinter::clear_progress() {
    if (progress_stream && progress_shown) {
        std::fputs("\r\033[K", progress_stream);
        std::fflush(progress_stream);
        progress_shown = false;
    }
    transfer_shown = false;
}

void ConsolePrinter::print_err_if_free(const QString &text) {
    const std::unique_lock<std::mutex> hold(lock, std::try_to_lock);
    if (hold.owns_lock())
        line_held(text, "31", true);
}

void ConsolePrinter::line(const QString &text, const char *colour_code, bool always) {
    const std::lock_guard<std::mutex> hold(lock);
    line_held(text, colour_code, always);
}

void ConsolePrinter::line_held(const QString &text, const char *colour_code, bool always) {
    clear_progress();
    if ((!quiet || always) && out) {
        if (colour && colour_code)
            process::write_text(
                out, QStringLiteral("\033[%1m%2\033[0m\n").arg(QLatin1String(colour_code), text));
        else
            process::write_text(out, text + QLatin1Char('\n'));
        give_up_if_failed(out);
    }
    if (log) {
        process::write_text(log, text + QLatin1Char('\n'));
        give_up_if_failed(log);
    }
}

void ConsolePrinter::give_up_if_failed(FILE *&stream) {
    // A write that failed (the reader is gone, or a stop request interrupted a write nobody
    // reads: a FIFO whose reader stopped) is not tried again: every later line would block in
    // the same place, and the run could not end.
    if (std::fflush(stream) == 0 && !std::ferror(stream))
        return;
    // out and progress_stream can be the same FILE (stderr under --json), so one failure has to
    // silence both. The comparison must come before stream is cleared.
    if (stream == progress_stream)
        progress_stream = nullptr;
    stream = nullptr;
}
