// Windows: the link's paths are UTF-8.
#include "ops/host_path.h"

#include "link/drive.h"
#include "link/system_error.h"

#include <windows.h>

#include <shellapi.h>

#include <QDir>
#include <QStandardPaths>

QByteArray host_path(const QString &path) {
    return path.toUtf8();
}

QString path_from_host(const QByteArray &bytes) {
    return QString::fromUtf8(bytes);
}

QString user_data_folder(QString *why) {
    const QString local = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (local.isEmpty())
        *why = QStringLiteral("the local application data folder is not known");
    return local;
}

QString absolute_host_path(const QString &path) {
    return QDir(path).absolutePath();
}

QStringList program_arguments(int argc, char *argv[]) {
    QStringList arguments;
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // Fallback when the split fails: argv is in the ANSI code page, hence fromLocal8Bit.
    if (!wide) {
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        return arguments;
    }
    for (int i = 0; i < count; ++i)
        arguments << QString::fromWCharArray(wide[i]);
    // The list and its strings are one block, so one LocalFree releases both; the QStrings hold
    // their own copies by now.
    LocalFree(wide);
    return arguments;
}

QStringList host_folder_files(const QString &folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

bool make_host_folder(const QString &path) {
    // mkpath also returns true when the folder already exists.
    return QDir().mkpath(path);
}

HostFileInfo::HostFileInfo(const QString &path) {
    const QFileInfo info(path);
    exists_ = info.exists();
    dir_ = info.isDir();
    file_ = info.isFile();
    size_ = info.size();
    // Links are resolved here, and a missing file gives an empty string.
    identity_ = info.canonicalFilePath().toUtf8();
}

bool read_whole_host_file(const QString &path, qint64 limit, QByteArray *bytes, int *error,
                          bool *too_large) {
    const HostFileInfo info(path);
    if (info.size() > limit) {
        *too_large = true;
        return false;
    }
    bytes->resize(int(info.size()));
    uint8_t none = 0; // an empty file is still opened, so that a missing one says so
    clear_system_error();
    const uint32_t got =
        read_host_file(host_path(path).constData(),
                       bytes->isEmpty() ? &none : reinterpret_cast<uint8_t *>(bytes->data()),
                       uint32_t(bytes->size()), 0);
    *error = last_system_error();
    if (got == 0 && (!bytes->isEmpty() || !info.exists() || *error != 0))
        return false;
    // A file that shrank since its size was asked is what it holds now.
    bytes->truncate(int(got));
    return true;
}
