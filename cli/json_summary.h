// The --json document: one JSON object on one line, the only thing on stdout.
//
//   {"command": "dump-all", "verdict": "success"|"failure", "files": [...],
//    "reason": "the last red line" (after a failure only), ...}
//
// The commands add their own members: "files" (every file saved or kept, each with its
// "kind"), "flashed" (what flash wrote), "drives" (devices).
#pragma once

#include <QJsonObject>
#include <QString>

#include <cstdio>

// The members every document has: command, verdict and, after a failure, reason.
QJsonObject json_verdict(const QString &command, bool success, const QString &reason);

void print_json_document(FILE *out, const QJsonObject &document);
