// Opens the real window on the current display, presses "Dump All" with the save dialog
// answered by --out, and prints "READY" once the progress bar shows the rate and the time left
// (with --while-running) or once the run's verdict is in the log, so that a script can take a
// screenshot of the window as a user would see it. Closes when stdin closes, after the run.
#include "app/dialogs.h"
#include "app/gui.h"
#include "app/language.h"
#include "frontend/front_end.h"
#include "ops/dump_thread.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QProgressBar>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("plastique"));
    // In the system's language, as vantle-client shows it.
    install_translations(app, QLocale::system());

    QCommandLineParser parser;
    add_front_end_options(parser);
    parser.addOption(
        {QStringLiteral("out"), QStringLiteral("Dump All's file name."), QStringLiteral("FILE")});
    const QCommandLineOption while_running(
        QStringLiteral("while-running"),
        QStringLiteral("READY as soon as the bar shows a rate, not after the verdict."));
    parser.addOption(while_running);
    parser.process(app);
    apply_front_end_options(parser);

    const QString out = parser.value(QStringLiteral("out"));
    set_file_dialog_hook([out](const FileDialogRequest &) { return out; });

    Gui gui;
    gui.show();
    bool ready = false;
    const auto say_ready = [&ready] {
        if (ready)
            return;
        ready = true;
        std::printf("READY\n");
        std::fflush(stdout);
    };
    if (parser.isSet(while_running)) {
        // Queued after the window's own slot: the bar already shows this step.
        QObject::connect(
            gui.dump_thread, &DumpThread::set_progress, &gui,
            [&] {
                if (gui.progress_bar->text().contains(QStringLiteral("left")))
                    say_ready();
            },
            Qt::QueuedConnection);
    }
    QObject::connect(gui.dump_thread, &DumpThread::error, &gui, [&] {
        // Let the verdict and the rule reach the screen first.
        QTimer::singleShot(500, say_ready);
    });
    QTimer::singleShot(500, gui.dumpall_button, &QPushButton::click);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) > 0)
            return;
        input.setEnabled(false);
        // A run is never torn down half-way: it ends first.
        if (gui.dump_thread->isRunning())
            QObject::connect(gui.dump_thread, &QThread::finished, &app, &QApplication::quit);
        else
            QApplication::quit();
    });
    return app.exec();
}
