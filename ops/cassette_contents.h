// What a cassette, or an image of one, holds: the menu and its games, or one game, by their
// titles. Read through a function, so that the same reading serves the cassette (a few small
// requests) and a file in memory, and can be checked on bytes alone.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

struct CassetteContents {
    enum class Kind { Menu, Game, Unknown };
    // False when the cassette did not answer: nothing is known then.
    bool known = false;
    Kind kind = Kind::Unknown;
    struct Game {
        QString title;
        uint32_t start = 0;  // ROM offset of its first byte
        uint32_t length = 0; // bytes, as the directory gives it (Game: unknown, 0)
        // An image's entry that starts past the image's end: not in it, whatever it is.
        bool past_end = false;
    };
    // Menu: its games (not the menu itself), in directory order. Game: the one game.
    std::vector<Game> games;

    QStringList titles() const;
    // "the menu and 3 games (A, B, C)", "one game (A)", "no menu and no game header".
    QString held_text() const;
    // For backup names: "menu-3-games", "SUPER-GAME", "unknown"; only [A-Za-z0-9-].
    QString label() const;
    // {"kind": "menu"|"game"|"unknown", "titles": [...]}; {"kind": "unread"} when not known.
    QJsonObject json() const;
    static CassetteContents from_json(const QJsonObject &json);
};

// Reads `length` bytes at ROM offset `offset` (0 is the cassette's first byte) into `into`;
// false when they could not be read.
using RomReader = std::function<bool(uint32_t offset, uint8_t *into, uint32_t length)>;

CassetteContents read_contents(const RomReader &read);

// The same over an image in memory; bytes past its end read as erased flash.
CassetteContents image_contents(const uint8_t *data, uint32_t length);

// What a Flash that erases the cassette's first `erased_end` bytes takes away, in one line:
// "The cassette holds the menu and 3 games (A, B, C). This image is one game: the menu and all
// 3 games will be replaced."
QString replacement_line(const CassetteContents &held, const CassetteContents &image,
                         uint32_t erased_end);

// The same as fields, for --json: "cassette", "image", "replaced" (titles, the menu as
// "menu") and "left" (games past the erased part, which stay).
QJsonObject replacement_json(const CassetteContents &held, const CassetteContents &image,
                             uint32_t erased_end);
