// vantle-client: the window. Every operation runs on the worker; the window only asks for
// files, shows the log and the progress, and lets the buttons go again after each verdict.
#include "app/gui.h"
#include "app/language.h"
#include "app/layout_report.h"
#include "app/stop_requests.h"
#include "frontend/dat_option.h"
#include "frontend/front_end.h"
#include "ops/dump_thread.h"
#include "platform/host.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Without a display the platform plugin aborts with a message few people can act on.
bool display_missing() {
    return platform::display_missing();
}

// --help and --version print text and need no window.
bool only_prints_text(int argc, char *argv[]) {
    for (int i = 1; i < argc; ++i) {
        for (const char *option : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], option) == 0)
                return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char *argv[]) {
    if (display_missing()) {
        if (!only_prints_text(argc, argv)) {
            std::fprintf(stderr,
                         "vantle-client: no display found (neither DISPLAY nor WAYLAND_DISPLAY "
                         "is set).\n"
                         "Run it on a desktop, or under a virtual X server, for example:\n"
                         "    xvfb-run vantle-client --drive DIR\n"
                         "Without a window, vantle-cli runs the same operations.\n");
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "minimal");
    }

    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("plastique"));
    QApplication::setApplicationName(QStringLiteral("vantle-client"));
    QApplication::setApplicationVersion(QStringLiteral(VANTLE_VERSION));
    install_translations(app, QLocale::system());

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The window for the Vantle cassette reader/writer."));
    add_front_end_options(parser);
    add_dat_option(parser);
    // For scripts that press the buttons as a user would.
    QCommandLineOption layout_report(QStringLiteral("layout-report"), QString(),
                                     QStringLiteral("file"));
    layout_report.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(layout_report);
    parser.process(app);
    const QString problem = front_end_option_problem(parser);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "vantle-client: %s\n", problem.toLocal8Bit().constData());
        return 2;
    }
    apply_front_end_options(parser);
    insight::DatFiles dat_files;
    QString dat_error;
    if (!load_dat_option(parser, dat_files, &dat_error)) {
        std::fprintf(stderr, "vantle-client: %s\n", dat_error.toLocal8Bit().constData());
        return 2;
    }

    Gui gui;
    gui.dump_thread->inputs.dat_files = dat_files;
    StopRequests stop_requests;
    QObject::connect(&stop_requests, &StopRequests::requested, &gui, &Gui::stop_requested);
    if (!stop_requests.start())
        std::fprintf(stderr, "vantle-client: Ctrl-C, SIGTERM and SIGHUP will end the window "
                             "at once, even during a write.\n");
    gui.show();
    if (parser.isSet(layout_report))
        start_layout_report(parser.value(layout_report), &gui);
    const int code = app.exec();

    // The user chose to quit in the middle of a run. The worker cannot be stopped and may
    // take minutes; leave now rather than tear down what it is still using.
    if (gui.dump_thread->isRunning()) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    gui.dump_thread->wait_until_gone();
    return code;
}
