// What the reliability tests share: a known cassette, the replies in a clean run's trace where
// a fault is injected, and the log's claims about files.
#pragma once

#include "tests/support/poll_limit.h"
#include "tests/support/sim_cassette.h"

#include <QRegularExpression>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace reliability {

constexpr int KB = 1024;
constexpr int SRAM_BYTES = int(SRAM_SIZE);

// Bank byte, size in 128 KB units: the menu (512 KB at 0xC0), a 512 KB game at 0xC8 and a
// 1 MB game at 0xD0. Every other slot is unused.
inline std::vector<uint8_t> known_rom() {
    std::vector<uint8_t> rom = patterned_rom(7);
    put_menu(rom, {Slot{0, 0, 4, 0}, Slot{1, 1, 4, 0x18}, Slot{2, 2, 8, 0x08}, UNUSED_SLOT,
                   UNUSED_SLOT, UNUSED_SLOT, UNUSED_SLOT});
    return rom;
}

// The commands whose execution leaves a reply in T-DRIVER.DMP.
inline bool has_reply(const std::string &line) {
    static const char *const codes[] = {"cmd 1403 ", "cmd 1407 ", "cmd 0F02 ",
                                        "cmd 0F09 ", "cmd F004 ", "cmd F0E2 "};
    for (const char *code : codes) {
        if (line.rfind(code, 0) == 0)
            return true;
    }
    return false;
}

// Which reply (from 1, as --corrupt-reply counts) answers the nth line starting with
// `prefix`; -1 if there are fewer.
inline long reply_of(const Trace &trace, const std::string &prefix, int nth = 1) {
    long replies = 0;
    for (const std::string &line : trace) {
        replies += has_reply(line);
        if (line.rfind(prefix, 0) == 0 && --nth == 0)
            return has_reply(line) ? replies : -1;
    }
    return -1;
}

// A file the log says was saved: its path as logged, the bank the log named for it (Dump All)
// and the byte count the log gave (-1 where the line gives none).
struct SavedClaim {
    QString path;
    int bank = -1;
    long bytes = -1;
};

// Every claim of a saved file in the log, in order. The tests' paths hold no markup, so the
// logged path is the path itself.
inline std::vector<SavedClaim> saved_claims(const QStringList &lines) {
    static const QRegularExpression rom_line(
        QStringLiteral("^msg:Save rom to file (.*)\\((\\d+) bytes\\)$"));
    static const QRegularExpression address_line(QStringLiteral("^msg:Game \\d+ address: (\\d+)$"));
    std::vector<SavedClaim> claims;
    int bank = 0xC0;
    for (const QString &line : lines) {
        QRegularExpressionMatch m = address_line.match(line);
        if (m.hasMatch()) {
            bank = m.captured(1).toInt();
            continue;
        }
        m = rom_line.match(line);
        if (m.hasMatch()) {
            claims.push_back({m.captured(1), bank, m.captured(2).toLong()});
        } else if (line.startsWith(QLatin1String("msg:Save file to:"))) {
            claims.push_back({line.mid(17), -1, -1});
        } else if (line.startsWith(QLatin1String("msg:Save file success."))) {
            claims.push_back({line.mid(22), -1, -1});
        }
    }
    return claims;
}

} // namespace reliability
