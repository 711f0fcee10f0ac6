// What the run says about the images it saves or is about to write: header, checksum, hashes
// and DAT match, as insight/describe.cpp words them.
#include "insight/describe.h"
#include "insight/hashes.h"
#include "ops/dump_thread.h"

#include <QMetaMethod>

void DumpThread::report_image(const QString &path, const uint8_t *data, uint32_t length,
                              const insight::Hashes *known) {
    const insight::Description description = insight::describe_image(
        path, data, length, inputs.dat_files.empty() ? nullptr : &inputs.dat_files, known);
    for (const insight::Line &line : description.lines) {
        switch (line.kind) {
        case insight::Line::Msg:
            emit msg(line.text);
            break;
        case insight::Line::Ok:
            emit ok(line.text);
            break;
        case insight::Line::Err:
            emit err(line.text);
            break;
        }
    }
    emit described(description.json);
}

void DumpThread::report_saved(const QString &path, const QString &kind, const uint8_t *data,
                              uint32_t length) {
    // Only vantle-cli --json listens, and the hashes of a 4 MB backup take tens of
    // milliseconds.
    if (!isSignalConnected(QMetaMethod::fromSignal(&DumpThread::saved_file)))
        return;
    const insight::Hashes h = insight::hash_image(data, length);
    QJsonObject file;
    file.insert(QStringLiteral("path"), path);
    file.insert(QStringLiteral("kind"), kind);
    file.insert(QStringLiteral("size"), qint64(length));
    file.insert(QStringLiteral("crc32"), QString::fromLatin1(h.crc32_hex()));
    file.insert(QStringLiteral("md5"), QString::fromLatin1(h.md5));
    file.insert(QStringLiteral("sha1"), QString::fromLatin1(h.sha1));
    file.insert(QStringLiteral("sha256"), QString::fromLatin1(h.sha256));
    emit saved_file(file);
}
