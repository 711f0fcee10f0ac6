// The lines a run logs about an image it saved or is about to write (ops/report.cpp), in the
// run log's "msg:text" form. Their wording belongs to the insight library and is tested there;
// the operation tests check that they come, whole, and where.
#pragma once

#include "insight/describe.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <vector>

inline QStringList report_lines(const uint8_t *data, size_t length) {
    QStringList lines;
    for (const insight::Line &line :
         insight::describe_image(QString(), data, length, nullptr).lines) {
        const char *kind = line.kind == insight::Line::Ok    ? "ok:"
                           : line.kind == insight::Line::Err ? "err:"
                                                             : "msg:";
        lines << QLatin1String(kind) + line.text;
    }
    return lines;
}

inline QStringList report_lines(const QByteArray &bytes) {
    return report_lines(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
}

inline QStringList report_lines(const std::vector<uint8_t> &bytes) {
    return report_lines(bytes.data(), bytes.size());
}
