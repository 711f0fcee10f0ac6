// The files a run reports for the --json document: the images the worker described (the dumps,
// or what flash is about to write) and the other files it saved or kept (map file, save file,
// backups).
#pragma once

#include <QJsonArray>
#include <QJsonObject>

#include <mutex>

class DumpThread;

class JsonFiles {
public:
    // Collects the worker's described() and saved_file() on its own thread; add_to() may read
    // them meanwhile (a forced quit).
    void listen(DumpThread &worker);

    // "files": every file saved or kept, in the order the run saved them, each once and with
    // its "kind" (a dump: "cassette", "rom" or "other", as `info` would say; "map", "save",
    // "map-backup", "save-backup"); not a device node or a pipe written to. For flash, the
    // image goes to "flashed" instead, once the cassette was changed (`cassette_changed`); "replaces" says what the cassette held and what the flash
    // replaces.
    void add_to(QJsonObject &document, int op, bool cassette_changed) const;

private:
    mutable std::mutex lock;
    QJsonArray files;
    QJsonArray flashed;
    QJsonObject replaces;
};
