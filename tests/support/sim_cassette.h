// The simulator-backed cassette every operation test runs against: a vantle-devsim with a
// state directory, found by the worker's scan as drive D. A test puts the cassette's contents
// in place, starts it, runs operations on the worker, and reads back with finish() what the
// cassette then holds. Beside it: cassette ROMs built by the test (so every expected byte is
// known), and readers of the simulator's trace.
#pragma once

#include "link/cassette_layout.h"
#include "ops/backup.h"
#include "sim/trace.h"
#include "tests/support/run_recorder.h"
#include "tests/support/sim_mount.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Readable QString values in test failure messages.
inline void PrintTo(const QString &text, std::ostream *os) {
    *os << '"' << text.toStdString() << '"';
}

constexpr uint32_t MENU_SIGNATURE_AT = 0x7FC0;
constexpr uint32_t DIRECTORY_AT = 0x60000;
constexpr uint32_t SLOT_STRIDE = 0x2000;

// One directory slot as the menu program stores it.
struct Slot {
    uint8_t index, start_slot, size_units, save_code;
};
constexpr Slot UNUSED_SLOT = {0xFF, 0xFF, 0xFF, 0xFF};

// A whole cassette's worth of pattern_bytes().
inline std::vector<uint8_t> patterned_rom(uint32_t seed) {
    return pattern_bytes(ROM_SIZE, seed);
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

class SimCassette {
public:
    SimCassette() : sim(/*with_state=*/true) {}
    ~SimCassette() { use_drives({}); }

    // What the cassette holds, put in place before start(); whatever is not given keeps the
    // simulator's own generated contents.
    template <class Bytes> bool set_rom(const Bytes &rom) {
        return write_file(state("rom.bin"), rom);
    }
    template <class Bytes> bool set_map(const Bytes &map) {
        return write_file(state("map.bin"), map);
    }
    template <class Bytes> bool set_sram(const Bytes &sram) {
        return write_file(state("sram.bin"), sram);
    }

    bool start(const std::vector<std::string> &options = {}) {
        if (!sim.start(options))
            return false;
        use_drives({sim.mountpoint()});
        return true;
    }

    // One operation on a fresh worker; its lines are added to `logs`. A run that does not end
    // in time has the device taken away, so that its requests fail and the worker can end.
    RunLog run(int op, const QString &file = QString(), const QString &map = QString(),
               int timeout_ms = 90000) {
        return run_watched(op, file, map, nullptr, timeout_ms);
    }

    // The same, with `on_event` shown every signal of the worker as it arrives, so that a test
    // can press Cancel part-way.
    using Watcher = std::function<void(DumpThread &, const RunEvent &)>;
    RunLog run_watched(int op, const QString &file, const QString &map, const Watcher &on_event,
                       int timeout_ms = 90000) {
        DumpThread worker;
        worker.inputs.file_name = file;
        worker.inputs.map_file_name = map;
        worker.inputs.verify_reads = verify_reads;
        worker.inputs.backup_folder = backup_folder;
        worker.inputs.force_rom = force_rom;
        worker.inputs.ask_user = ask_user;
        return run_on(worker, op, on_event, timeout_ms);
    }

    // The same on a worker the test made: one that calls a procedure past run()'s gates, or
    // one kept from an earlier run. Its own settings are left as they are.
    RunLog run_on(DumpThread &worker, int op, const Watcher &on_event = nullptr,
                  int timeout_ms = 90000) {
        worker.inputs.op = op;
        const RunLog log = on_event ? run_operation(worker, timeout_ms,
                                                    [&](const RunEvent &e) { on_event(worker, e); })
                                    : run_operation(worker, timeout_ms);
        if (!log.finished) {
            sim.stop();
            worker.wait();
        }
        logs << log.lines();
        return log;
    }

    // Stops the device and reads back its trace and what the cassette holds. True when it
    // stopped cleanly and saved a whole cassette.
    bool finish() {
        use_drives({});
        trace = sim.trace_lines();
        const bool stopped = sim.stop();
        rom = read_file(state("rom.bin"));
        map = read_file(state("map.bin"));
        sram = read_file(state("sram.bin"));
        return stopped && rom.size() == int(ROM_SIZE) && map.size() == 512 &&
               sram.size() == int(SRAM_SIZE);
    }

    std::string state(const char *name) const { return sim.state_dir() + "/" + name; }

    SimMount sim;
    bool verify_reads = true; // false: the dumps read every chunk once (--single-read)
    bool force_rom = false;   // Flash takes an unrecognised ROM (vantle-cli --force)
    std::function<bool(const QString &)> ask_user;   // the window's questions; unset: none
    QString backup_folder = default_backup_folder(); // handed to every run
    QStringList logs;                                // every run's lines, in order
    std::vector<std::string> trace;                  // after finish()
    QByteArray rom, map, sram;                       // after finish()
};

// The lines every successful run on the simulator's default device starts with.
inline QStringList init_lines(const char *id0 = "c2f3", const char *id1 = "c2f3") {
    return {QStringLiteral("msg:Device: SFC_KVB05_FW307"),
            QStringLiteral("msg: Initial menu, please wait..."),
            QStringLiteral("ok:Flash0 id:") + id0, QStringLiteral("ok:Flash1 id:") + id1,
            QStringLiteral("ok:Initial menu success.")};
}

// ---- the trace ----------------------------------------------------------------------------

using Trace = std::vector<std::string>;

// Trace lines that contain `needle`.
inline int count_trace(const SimMount &sim, const std::string &needle) {
    int n = 0;
    for (const std::string &line : sim.trace_lines())
        n += line.find(needle) != std::string::npos;
    return n;
}

// Trace lines that start with `prefix`.
inline Trace starting_with(const Trace &lines, const std::string &prefix) {
    Trace out;
    for (const std::string &line : lines) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            out.push_back(line);
    }
    return out;
}

inline bool contains(const Trace &lines, const std::string &line) {
    for (const std::string &l : lines) {
        if (l == line)
            return true;
    }
    return false;
}

// The executed sectors of one command code (0x1403, ...), read back into their fields.
inline std::vector<sim::TraceCommand> commands(const Trace &trace, uint16_t code) {
    std::vector<sim::TraceCommand> out;
    sim::TraceCommand c;
    for (const std::string &line : trace) {
        if (sim::parse_trace_command(line, &c) && c.code == code)
            out.push_back(c);
    }
    return out;
}

// A sector the device took, good or bad.
inline bool is_sector(const std::string &line) {
    return line.rfind("cmd ", 0) == 0 || line.rfind("bad ", 0) == 0;
}

inline long sectors_total(const Trace &trace) {
    long n = 0;
    for (const std::string &line : trace)
        n += is_sector(line);
    return n;
}

// Sectors up to and including the nth (from 1) line that starts with `prefix`; -1 if there
// are fewer. Given to --unplug-after, the device takes that request whole and is gone before
// its reply can be read or the next request written.
inline long sectors_through(const Trace &trace, const std::string &prefix, int nth = 1) {
    long sectors = 0;
    for (const std::string &line : trace) {
        sectors += is_sector(line);
        if (line.rfind(prefix, 0) == 0 && --nth == 0)
            return sectors;
    }
    return -1;
}

// Sectors before the first line that starts with `prefix`; -1 if there is none.
inline long sectors_before(const Trace &trace, const std::string &prefix) {
    const long through = sectors_through(trace, prefix);
    return through < 0 ? -1 : through - 1;
}
