#include "cli/console_printer.h"

ConsolePrinter::ConsolePrinter(FILE *out, bool colour, FILE *progress_stream)
    : out(out), colour(colour), progress_stream(progress_stream) {}

QString ConsolePrinter::plain_text(const QString &markup) {
    QString text = markup;
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

void ConsolePrinter::print_msg(const QString &text) {
    line(text, nullptr);
}
void ConsolePrinter::print_ok(const QString &text) {
    line(text, "32");
}
void ConsolePrinter::print_err(const QString &text) {
    line(text, "31");
}

void ConsolePrinter::print_verdict(int verdict) {
    if (verdict == 1)
        line(QStringLiteral(">Success!"), "32");
    else if (verdict == 0)
        line(QStringLiteral(">Failure!"), "31");
    const std::lock_guard<std::mutex> hold(lock);
    clear_progress();
}

void ConsolePrinter::progress(int done, int total) {
    if (!progress_stream || total <= 0)
        return;
    const std::lock_guard<std::mutex> hold(lock);
    constexpr int width = 40;
    const long long filled = static_cast<long long>(done) * width / total;
    const int percent = static_cast<int>(static_cast<long long>(done) * 100 / total);
    std::fprintf(progress_stream, "\r[%-*s] %3d%%", width,
                 QByteArray(static_cast<int>(qBound(0LL, filled, 40LL)), '#').constData(),
                 qBound(0, percent, 100));
    std::fflush(progress_stream);
    progress_shown = true;
}

void ConsolePrinter::clear_progress() {
    if (progress_stream && progress_shown) {
        std::fputs("\r\033[K", progress_stream);
        std::fflush(progress_stream);
        progress_shown = false;
    }
}

void ConsolePrinter::line(const QString &text, const char *colour_code) {
    const QByteArray bytes = plain_text(text).toLocal8Bit();
    const std::lock_guard<std::mutex> hold(lock);
    clear_progress();
    if (colour && colour_code)
        std::fprintf(out, "\033[%sm%s\033[0m\n", colour_code, bytes.constData());
    else
        std::fprintf(out, "%s\n", bytes.constData());
    std::fflush(out);
}
