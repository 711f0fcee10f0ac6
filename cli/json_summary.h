// The --json document: one JSON object on one line, the only thing on stdout.
//
//   {"version": 1, "command": "dump-all", "verdict": "success"|"failure", "files": [...],
//    "reason": why it failed (after a failure only),
//    "left": what a failed change left and how to put it back (when it left something), ...}
//
// The commands add their own members: "files" (every file saved or kept, each with its
// "kind"), "flashed" (what flash wrote), "drives" (devices).
#pragma once

#include <QJsonObject>
#include <QString>

#include <cstdio>

// Every document carries it as "version" (docs/json.md): a script can tell a document it was
// written for from one of a later format, whose members may have changed meaning.
constexpr int JSON_FORMAT_VERSION = 1;

// The members every document has: command, verdict and, after a failure, reason (and left).
QJsonObject json_verdict(const QString &command, bool success, const QString &reason,
                         const QString &left = QString());

// Prints `document` with its "version".
void print_json_document(FILE *out, QJsonObject document);
