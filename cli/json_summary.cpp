#include "cli/json_summary.h"

#include <QJsonDocument>
#include <QJsonObject>

void print_json_summary(FILE *out, bool success, const QJsonArray &files) {
    QJsonObject summary;
    summary.insert(QStringLiteral("verdict"),
                   success ? QStringLiteral("success") : QStringLiteral("failure"));
    summary.insert(QStringLiteral("files"), files);
    const QByteArray text = QJsonDocument(summary).toJson(QJsonDocument::Compact);
    std::fwrite(text.constData(), 1, size_t(text.size()), out);
    std::fputc('\n', out);
    std::fflush(out);
}
