// What a Flash says it takes away, worked out from bytes alone: the menu and its games by
// their titles (or one game, or nothing known), what the image brings, and which games lie in
// the part that is erased.
#include "link/cassette_layout.h"
#include "ops/cassette_contents.h"
#include "tests/support/test_files.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

constexpr int KB = 1024;
constexpr int MB = 1024 * KB;

// `title` over the header game_rom() writes; the checksum pair still adds up.
QByteArray titled_game(int size, const char *title, uint32_t seed) {
    QByteArray rom = game_rom(size, seed);
    QByteArray padded = QByteArray(title).leftJustified(21, ' ');
    rom.replace(0x7FC0, 21, padded);
    return rom;
}

struct Game {
    const char *title;
    int start_slot; // 512 KB steps
    int size_units; // 128 KB steps
};

// A cassette image: the menu, then each game at its place; the rest erased.
QByteArray menu_cassette(const std::vector<Game> &games) {
    QByteArray rom(int(ROM_SIZE), '\xFF');
    rom.replace(0x7FC0, 12, QByteArray("MENU PROGRAM"));
    auto slot = [&](int k, int index, int start, int size) {
        char *s = rom.data() + 0x60000 + k * 0x2000;
        s[0] = char(index), s[1] = char(start), s[3] = char(size), s[5] = 0;
    };
    slot(0, 0, 0, 4);
    for (size_t i = 0; i < games.size(); ++i) {
        const Game &g = games[i];
        slot(int(i) + 1, int(i) + 1, g.start_slot, g.size_units);
        const QByteArray game = titled_game(g.size_units * 128 * KB, g.title, uint32_t(i + 1));
        rom.replace(g.start_slot * 512 * KB, game.size(), game);
    }
    return rom;
}

CassetteContents contents(const QByteArray &bytes) {
    return image_contents(reinterpret_cast<const uint8_t *>(bytes.constData()),
                          uint32_t(bytes.size()));
}

struct ReplacementCase {
    const char *name;
    QByteArray (*held)();
    QByteArray (*image)();
    uint32_t erased_end;
    const char *line;
    QStringList replaced, left;
    const char *label; // of what the cassette held
};
void PrintTo(const ReplacementCase &c, std::ostream *os) {
    *os << c.name;
}

const ReplacementCase cases[] = {
    {"one_game_over_a_menu_on_chip_0",
     [] {
         return menu_cassette({{"GAME A", 1, 4}, {"GAME B", 2, 3}});
     },
     [] { return titled_game(640 * KB, "NEW GAME", 9); },
     CHIP_SIZE,
     "The cassette holds the menu and 2 games (GAME A, GAME B). This image is one game: the menu "
     "and both games will be replaced.",
     {"menu", "GAME A", "GAME B"},
     {},
     "menu-2-games"},
    // The third game lies on chip 1, which a game of 2 MB or less leaves alone.
    {"one_game_leaves_chip_1",
     [] {
         return menu_cassette({{"GAME A", 1, 4}, {"GAME B", 2, 3}, {"GAME C", 5, 4}});
     },
     [] { return titled_game(640 * KB, "NEW GAME", 9); },
     CHIP_SIZE,
     "The cassette holds the menu and 3 games (GAME A, GAME B, GAME C). This image is one game: "
     "the menu and 2 of its 3 games (GAME A, GAME B) will be replaced; GAME C stays on flash "
     "chip 1, which this Flash does not erase, but no menu will lead to it.",
     {"menu", "GAME A", "GAME B"},
     {"GAME C"},
     "menu-3-games"},
    {"larger_game_erases_both_chips",
     [] {
         return menu_cassette({{"GAME A", 1, 4}, {"GAME B", 2, 3}, {"GAME C", 5, 4}});
     },
     [] { return titled_game(3 * MB, "BIG GAME", 9); },
     2 * CHIP_SIZE,
     "The cassette holds the menu and 3 games (GAME A, GAME B, GAME C). This image is one game: "
     "the menu and all 3 games will be replaced.",
     {"menu", "GAME A", "GAME B", "GAME C"},
     {},
     "menu-3-games"},
    // A whole-cassette image says which games it brings.
    {"whole_cassette_over_one_game",
     [] { return titled_game(1 * MB, "OLD GAME: 2", 4); },
     [] {
         return menu_cassette({{"GAME X", 1, 2}, {"GAME Y", 2, 2}});
     },
     2 * CHIP_SIZE,
     "The cassette holds one game (OLD GAME: 2). This image is a whole cassette with the menu "
     "and 2 games (GAME X, GAME Y): OLD GAME: 2 will be replaced.",
     {"OLD GAME: 2"},
     {},
     "OLD-GAME-2"},
    {"blank_cassette",
     [] { return QByteArray(int(ROM_SIZE), '\xFF'); },
     [] { return titled_game(512 * KB, "NEW GAME", 9); },
     CHIP_SIZE,
     "The cassette holds no menu and no game header. This image is one game: whatever flash "
     "chip 0 holds will be replaced.",
     {},
     {},
     "unknown"},
};

class Replacement : public ::testing::TestWithParam<ReplacementCase> {};

TEST_P(Replacement, SaysWhatTheCassetteHoldsAndWhatGoes) {
    const ReplacementCase &c = GetParam();
    const CassetteContents held = contents(c.held());
    const CassetteContents image = contents(c.image());
    EXPECT_EQ(replacement_line(held, image, c.erased_end).toStdString(), c.line);
    const QJsonObject json = replacement_json(held, image, c.erased_end);
    EXPECT_EQ(json.value(QStringLiteral("replaced")).toArray(),
              QJsonArray::fromStringList(c.replaced));
    EXPECT_EQ(json.value(QStringLiteral("left")).toArray(), QJsonArray::fromStringList(c.left));
    EXPECT_EQ(held.label().toStdString(), c.label);
    // What a manifest keeps of it reads back the same.
    EXPECT_EQ(CassetteContents::from_json(held.json()).held_text(), held.held_text());
}

INSTANTIATE_TEST_SUITE_P(Flash, Replacement, ::testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Read from a cassette that stops answering part-way, nothing is claimed about it.
TEST(CassetteContents, ACassetteThatStopsAnsweringIsNotKnown) {
    const QByteArray rom = menu_cassette({{"GAME A", 1, 4}, {"GAME B", 2, 3}});
    for (int answers : {0, 1, 5, 9}) {
        SCOPED_TRACE(answers);
        int left = answers;
        const CassetteContents read =
            read_contents([&](uint32_t offset, uint8_t *into, uint32_t length) {
                if (left-- <= 0)
                    return false;
                std::copy(rom.begin() + offset, rom.begin() + offset + length, into);
                return true;
            });
        EXPECT_FALSE(read.known);
        EXPECT_EQ(read.json().value(QStringLiteral("kind")).toString(), QStringLiteral("unread"));
    }
}

} // namespace
