#include "cli/json_files.h"

#include "ops/dump_thread.h"
#include "ops/host_path.h"

namespace {

// A file saved again under the same name (two menu entries of one content in Dump All) is one
// file, as it is now; a device node or a pipe the run wrote to is no saved file.
void keep(QJsonArray &list, const QJsonObject &file) {
    const QString path = file.value(QStringLiteral("path")).toString();
    if (!HostFileInfo(path).isFile())
        return;
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].toObject().value(QStringLiteral("path")).toString() == path) {
            list[i] = file;
            return;
        }
    }
    list.append(file);
}

} // namespace

void JsonFiles::listen(DumpThread &worker) {
    const auto direct = Qt::DirectConnection;
    // Flash describes the image it loaded, not a file it saved.
    QObject::connect(
        &worker, &DumpThread::described, &worker,
        [this, &worker](const QJsonObject &file) {
            const std::lock_guard<std::mutex> hold(lock);
            if (worker.inputs.op == OP_FLASH)
                flashed.append(file);
            else
                keep(files, file);
        },
        direct);
    QObject::connect(
        &worker, &DumpThread::saved_file, &worker,
        [this](const QJsonObject &file) {
            const std::lock_guard<std::mutex> hold(lock);
            keep(files, file);
        },
        direct);
    QObject::connect(
        &worker, &DumpThread::replacing, &worker,
        [this](const QJsonObject &what) {
            const std::lock_guard<std::mutex> hold(lock);
            replaces = what;
        },
        direct);
}

void JsonFiles::add_to(QJsonObject &document, int op, bool cassette_changed) const {
    const std::lock_guard<std::mutex> hold(lock);
    document.insert(QStringLiteral("files"), files);
    if (op == OP_FLASH) {
        document.insert(QStringLiteral("flashed"), cassette_changed ? flashed : QJsonArray());
        if (!replaces.isEmpty())
            document.insert(QStringLiteral("replaces"), replaces);
    }
}
