/*
 * Builds the members common to the JSON documents and prints a finished document as one line.
 */
#include "cli/json_summary.h"

#include "frontend/process.h"

#include <QJsonDocument>

QJsonObject json_verdict(const QString &command, bool success, const QString &reason,
                         const QString &left) {
    QJsonObject document;
    document.insert(QStringLiteral("command"), command);
    document.insert(QStringLiteral("verdict"),
                    success ? QStringLiteral("success") : QStringLiteral("failure"));
    if (!success)
        document.insert(QStringLiteral("reason"), reason);
    // A text given with a success is dropped, and an empty one leaves the member out altogether.
    if (!success && !left.isEmpty())
        document.insert(QStringLiteral("left"), left);
    return document;
}

// Takes a copy, so the version is added without changing the caller's object.
void print_json_document(FILE *out, QJsonObject document) {
    document.insert(QStringLiteral("version"), JSON_FORMAT_VERSION);
    process::write_utf8(out, QJsonDocument(document).toJson(QJsonDocument::Compact) + '\n');
    std::fflush(out);
}
