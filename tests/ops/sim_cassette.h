// What the operation tests share: a simulated device that the worker's drive scan finds, a
// cassette ROM built by the test (so every expected byte is known), and small file helpers.
#pragma once

#include "tests/support/run_recorder.h"
#include "tests/support/sim_mount.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// Readable QString values in test failure messages.
inline void PrintTo(const QString &text, std::ostream *os) {
    *os << '"' << text.toStdString() << '"';
}

constexpr uint32_t ROM_SIZE = 4 * 1024 * 1024;
constexpr uint32_t MENU_SIGNATURE_AT = 0x7FC0;
constexpr uint32_t DIRECTORY_AT = 0x60000;
constexpr uint32_t SLOT_STRIDE = 0x2000;

// One directory slot as the menu program stores it.
struct Slot {
    uint8_t index, start_slot, size_units, save_code;
};
constexpr Slot UNUSED_SLOT = {0xFF, 0xFF, 0xFF, 0xFF};

// 4 MB of bytes that differ from position to position and from seed to seed, so a dump that
// reads the wrong place or keeps stale bytes cannot match by chance.
inline std::vector<uint8_t> patterned_rom(uint32_t seed) {
    std::vector<uint8_t> rom(ROM_SIZE);
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t &b : rom) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x >> 24);
    }
    return rom;
}

inline void put_menu(std::vector<uint8_t> &rom, const std::array<Slot, 7> &directory) {
    const char signature[] = "MENU PROGRAM";
    std::copy(signature, signature + 12, rom.begin() + MENU_SIGNATURE_AT);
    for (size_t k = 0; k < directory.size(); ++k) {
        uint8_t *slot = &rom[DIRECTORY_AT + k * SLOT_STRIDE];
        slot[0] = directory[k].index;
        slot[1] = directory[k].start_slot;
        slot[3] = directory[k].size_units;
        slot[5] = directory[k].save_code;
    }
}

inline bool write_bytes(const QString &path, const std::vector<uint8_t> &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(reinterpret_cast<const char *>(bytes.data()),
                                                   qint64(bytes.size())) == qint64(bytes.size());
}

inline std::vector<uint8_t> read_bytes(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    return std::vector<uint8_t>(all.begin(), all.end());
}

// zlib's CRC-32, independent of the client's own.
inline uint32_t zlib_crc(const uint8_t *data, size_t length) {
    return static_cast<uint32_t>(::crc32(0L, data, static_cast<uInt>(length)));
}

inline QString crc_hex(uint32_t crc) {
    return QString::number(crc, 16).rightJustified(8, QLatin1Char('0'));
}

// The files of a directory, by name.
inline QStringList files_in(const QString &dir) {
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

// Trace lines that contain `needle`.
inline int count_trace(const SimMount &sim, const std::string &needle) {
    int n = 0;
    for (const std::string &line : sim.trace_lines())
        n += line.find(needle) != std::string::npos;
    return n;
}

// The sectors the device takes up to and including the first request whose trace line holds
// `needle`; -1 if none does. Given to --unplug-after, the device takes that request and is
// gone before its reply can be read.
inline int sectors_through(const SimMount &sim, const std::string &needle) {
    int sectors = 0;
    for (const std::string &line : sim.trace_lines()) {
        sectors += line.rfind("cmd ", 0) == 0 || line.rfind("bad ", 0) == 0;
        if (line.find(needle) != std::string::npos)
            return sectors;
    }
    return -1;
}

// A simulated device with a state directory, found by the worker's scan as drive D.
class SimCassette {
public:
    SimCassette() : sim(/*with_state=*/true) {}
    ~SimCassette() { use_drives({}); }

    // Puts the cassette's ROM (and, if given, its map areas) in place before start().
    bool set_rom(const std::vector<uint8_t> &rom) {
        return write_bytes(QString::fromStdString(sim.state_dir()) + QStringLiteral("/rom.bin"),
                           rom);
    }
    bool set_map(const std::vector<uint8_t> &map) {
        return write_bytes(QString::fromStdString(sim.state_dir()) + QStringLiteral("/map.bin"),
                           map);
    }
    bool start(const std::vector<std::string> &options = {}) {
        if (!sim.start(options))
            return false;
        use_drives({sim.mountpoint()});
        return true;
    }

    RunLog run(int op, const QString &file = QString(), const QString &map = QString(),
               int timeout_ms = 60000) {
        DumpThread worker;
        worker.op = op;
        worker.file_name = file;
        worker.map_file_name = map;
        return run_operation(worker, timeout_ms);
    }

    SimMount sim;
};

// The lines every successful run on the simulator's default device starts with.
inline QStringList init_lines(const char *id0 = "c2f3", const char *id1 = "c2f3") {
    return {QStringLiteral("msg:Device: SFC_KVB05_FW307"),
            QStringLiteral("msg: Initial menu, please wait..."),
            QStringLiteral("ok:Flash0 id:") + id0, QStringLiteral("ok:Flash1 id:") + id1,
            QStringLiteral("ok:Initial menu success.")};
}
