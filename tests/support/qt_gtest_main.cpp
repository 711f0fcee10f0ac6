#include "skip_verdict.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gmock/gmock.h>

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Flash and Write SRAM keep backups in the user's data folder; a test run, and every
    // vantle-cli it starts, keeps them in a folder of its own that goes away with it.
    QTemporaryDir data_home;
    if (data_home.isValid())
        qputenv("XDG_DATA_HOME", QFile::encodeName(data_home.path()));
    QApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return test_support::exit_status(RUN_ALL_TESTS());
}
