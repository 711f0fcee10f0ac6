/*
 * Collects the file objects the worker's signals carry and later puts them into the JSON document.
 */
#include "cli/json_files.h"

#include "ops/dump_thread.h"

void JsonFiles::listen(DumpThread &worker) {
    // Direct calls need no event loop, and the program runs none. The lambdas hold `this`, so this
    // object must outlive the worker's last signal.
    const auto direct = Qt::DirectConnection;
    // Flash describes the image it loaded, not a file it saved.
    QObject::connect(
        &worker, &DumpThread::described, &worker,
        [this, &worker](const QJsonObject &file) {
            (worker.op == OP_FLASH ? flashed : files).append(file);
        },
        direct);
    QObject::connect(
        &worker, &DumpThread::saved_file, &worker,
        [this](const QJsonObject &file) { files.append(file); }, direct);
}

void JsonFiles::add_to(QJsonObject &document, int op) const {
    document.insert(QStringLiteral("files"), files);
    if (op == OP_FLASH)
        document.insert(QStringLiteral("flashed"), flashed);
}
