// Small helpers for tests that put known contents into the simulated cassette, run an
// operation against it and look at what the cassette and the request trace show afterwards.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace cassette_files {

// Deterministic bytes with every bit value in play and no run that looks blank; `seed`
// tells two contents apart.
inline QByteArray pattern(int size, uint32_t seed) {
    QByteArray out(size, '\0');
    uint32_t x = seed * 2654435761u + 12345u;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        out[i] = char(x >> 16);
    }
    return out;
}

inline QByteArray read_file(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
inline QByteArray read_file(const std::string &path) {
    return read_file(QString::fromStdString(path));
}

inline bool write_file(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
inline bool write_file(const std::string &path, const QByteArray &bytes) {
    return write_file(QString::fromStdString(path), bytes);
}

// Trace lines that start with `prefix`.
inline std::vector<std::string> starting_with(const std::vector<std::string> &lines,
                                              const std::string &prefix) {
    std::vector<std::string> out;
    for (const std::string &line : lines) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            out.push_back(line);
    }
    return out;
}

inline bool contains(const std::vector<std::string> &lines, const std::string &line) {
    for (const std::string &l : lines) {
        if (l == line)
            return true;
    }
    return false;
}

// The value of `key=` in a trace line, as written there (hex or decimal text).
inline std::string field(const std::string &line, const std::string &key) {
    const size_t at = line.find(" " + key + "=");
    if (at == std::string::npos)
        return std::string();
    const size_t from = at + key.size() + 2;
    return line.substr(from, line.find(' ', from) - from);
}

// Sectors the device took before the first line that starts with `prefix` (all of them when
// there is none): what --unplug-after needs to vanish right there.
inline long sectors_before(const std::vector<std::string> &lines, const std::string &prefix) {
    long sectors = 0;
    for (const std::string &line : lines) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            break;
        if (line.compare(0, 4, "cmd ") == 0 || line.compare(0, 4, "bad ") == 0)
            ++sectors;
    }
    return sectors;
}

} // namespace cassette_files
