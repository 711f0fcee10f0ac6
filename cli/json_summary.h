// The --json summary: one document on one line, {"verdict": "success"|"failure", "files": [...]},
// printed after everything else, so that a script finds it on the last line.
#pragma once

#include <QJsonArray>

#include <cstdio>

void print_json_summary(FILE *out, bool success, const QJsonArray &files);
