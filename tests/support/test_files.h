// Whole-file reads and writes and known contents, for tests that put files in place and look
// at what a run left behind.
#pragma once

#include "tests/support/pattern.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// The file's bytes; empty when it cannot be read.
inline QByteArray read_file(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
inline QByteArray read_file(const std::string &path) {
    return read_file(QString::fromStdString(path));
}
inline std::vector<uint8_t> read_bytes(const QString &path) {
    const QByteArray all = read_file(path);
    return std::vector<uint8_t>(all.begin(), all.end());
}
inline std::vector<uint8_t> read_bytes(const std::string &path) {
    return read_bytes(QString::fromStdString(path));
}

// True when the file now holds exactly `bytes`.
inline bool write_file(const QString &path, const char *bytes, size_t length) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(bytes, qint64(length)) == qint64(length);
}
inline bool write_file(const QString &path, const QByteArray &bytes) {
    return write_file(path, bytes.constData(), size_t(bytes.size()));
}
inline bool write_file(const QString &path, const std::vector<uint8_t> &bytes) {
    return write_file(path, reinterpret_cast<const char *>(bytes.data()), bytes.size());
}
template <class Bytes> bool write_file(const std::string &path, const Bytes &bytes) {
    return write_file(QString::fromStdString(path), bytes);
}

// pattern_bytes() as a QByteArray.
inline QByteArray pattern(int size, uint32_t seed) {
    const std::vector<uint8_t> bytes = pattern_bytes(size_t(size), seed);
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), size);
}
