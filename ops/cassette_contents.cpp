/*
 * Works out what a ROM holds, a menu with games or a single game, and puts it into words, a file
 * name label and JSON. read_contents() does the finding through a reader callback, so the same
 * steps serve a cassette and, by way of image_contents(), an image in memory. replacement_line()
 * and replacement_json() then take both results and the end of the erased part, and split the
 * cassette's games into those that go and those that stay. `known` has to be looked at before the
 * cassette's `kind` or games are relied on.
 */
#include "ops/cassette_contents.h"

#include "insight/sfc_header.h"
#include "link/cassette_layout.h"
#include "link/menu_directory.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The texts' context in the translation catalogues.
struct CassetteText {
    Q_DECLARE_TR_FUNCTIONS(CassetteText)
};

constexpr uint32_t HEADER_BYTES = 0x40;
constexpr uint32_t FIRST_BANK = 0x10000;
// Of a slot, bytes 0 (index) to 5 (save code): one request.
constexpr uint32_t SLOT_BYTES = menu::SLOT_SAVE + 1;

// The title of the game whose first byte is at `start`, from its two possible header places
// alone: the rest of the first bank is left blank, which only the checksum tie-break reads.
bool game_title(const RomReader &read, uint32_t start, QString *title) {
    std::vector<uint8_t> bank(FIRST_BANK, 0);
    for (uint32_t at : {insight::LOROM_HEADER, insight::HIROM_HEADER}) {
        // A game near the end of the ROM may have no room for one of the headers. That place stays
        // zero in `bank`, and no read goes past the ROM.
        if (start + at + HEADER_BYTES > ROM_SIZE)
            continue;
        if (!read(start + at, bank.data() + at, HEADER_BYTES))
            return false;
    }
    const auto header = insight::find_header(bank.data(), bank.size());
    // Finding no header is a success with an empty title; false is kept for a read that failed.
    // read_contents() needs the difference to tell "no game" from "not known".
    title->clear();
    if (header)
        *title = header->title;
    return true;
}

QString joined(const QStringList &titles) {
    return titles.join(QStringLiteral(", "));
}

QString games_text(int n) {
    return n == 1 ? CassetteText::tr("1 game") : CassetteText::tr("%1 games").arg(n);
}

// A title as the user will read it; untitled games are named by their place.
QString shown_title(const CassetteContents::Game &game, int position) {
    if (game.past_end)
        return CassetteText::tr("game %1, past the end of the image").arg(position);
    return game.title.isEmpty() ? CassetteText::tr("game %1, no title").arg(position) : game.title;
}

} // namespace

QStringList CassetteContents::titles() const {
    QStringList out;
    for (size_t i = 0; i < games.size(); ++i)
        out << shown_title(games[i], int(i) + 1);
    return out;
}

QString CassetteContents::held_text() const {
    // read_contents() sets Kind::Menu before it has all the titles, so after a failed read the
    // kind and some of the games may already be filled in. That is why `known` is asked first.
    if (!known)
        return CassetteText::tr("nothing that could be read");
    switch (kind) {
    case Kind::Menu:
        if (games.empty())
            return CassetteText::tr("the menu and no games");
        // Both values go in with one arg() call, which does not look for markers in the text it
        // inserts, so a title containing "%2" stays as it is.
        return CassetteText::tr("the menu and %1 (%2)")
            .arg(games_text(int(games.size())), joined(titles()));
    case Kind::Game:
        return CassetteText::tr("one game (%1)").arg(joined(titles()));
    case Kind::Unknown:
        break;
    }
    return CassetteText::tr("no menu and no game header");
}

QString CassetteContents::label() const {
    if (!known || kind == Kind::Unknown)
        return QStringLiteral("unknown");
    if (kind == Kind::Menu)
        return QStringLiteral("menu-%1-game%2")
            .arg(games.size())
            .arg(games.size() == 1 ? QString() : QStringLiteral("s"));
    QString slug;
    // Each run of other characters becomes one hyphen, and hyphens at the ends are dropped: "STAR
    // GAME 2!" gives "STAR-GAME-2". This relies on a Kind::Game having a first game, as
    // read_contents() gives it.
    for (const QChar c : games.front().title) {
        if (c.unicode() < 0x80 && c.isLetterOrNumber())
            slug += c;
        else if (!slug.endsWith(QLatin1Char('-')))
            slug += QLatin1Char('-');
    }
    while (slug.endsWith(QLatin1Char('-')))
        slug.chop(1);
    while (slug.startsWith(QLatin1Char('-')))
        slug.remove(0, 1);
    return slug.isEmpty() ? QStringLiteral("game") : slug.left(24);
}

QJsonObject CassetteContents::json() const {
    QJsonObject out;
    if (!known) {
        out.insert(QStringLiteral("kind"), QStringLiteral("unread"));
        return out;
    }
    out.insert(QStringLiteral("kind"), kind == Kind::Menu   ? QStringLiteral("menu")
                                       : kind == Kind::Game ? QStringLiteral("game")
                                                            : QStringLiteral("unknown"));
    // These are the titles as shown, so an untitled game is stored as "game 2, no title", in the
    // language in use at the time.
    out.insert(QStringLiteral("titles"), QJsonArray::fromStringList(titles()));
    return out;
}

// Only the kind and the titles come back; "unread" or a missing kind leaves `known` false. Every
// start and length is 0, so split_games() would count each game as erased: contents read from a
// manifest are for showing, not for replacement_line().
CassetteContents CassetteContents::from_json(const QJsonObject &json) {
    CassetteContents out;
    const QString kind = json.value(QStringLiteral("kind")).toString();
    out.known = kind == QLatin1String("menu") || kind == QLatin1String("game") ||
                kind == QLatin1String("unknown");
    out.kind = kind == QLatin1String("menu")   ? Kind::Menu
               : kind == QLatin1String("game") ? Kind::Game
                                               : Kind::Unknown;
    for (const QJsonValue &title : json.value(QStringLiteral("titles")).toArray())
        out.games.push_back({title.toString(), 0, 0});
    return out;
}

CassetteContents read_contents(const RomReader &read) {
    CassetteContents out;
    uint8_t signature[menu::SIGNATURE_LENGTH];
    if (!read(menu::SIGNATURE_ADDRESS - ROM_BASE, signature, menu::SIGNATURE_LENGTH))
        return out;
    if (std::memcmp(signature, menu::SIGNATURE, menu::SIGNATURE_LENGTH) != 0) {
        QString title;
        if (!game_title(read, 0, &title))
            return out;
        out.known = true;
        // Without a title the result is still known: the reads worked, and there was nothing to
        // name.
        if (!title.isEmpty()) {
            out.kind = CassetteContents::Kind::Game;
            out.games.push_back({title, 0, 0});
        }
        return out;
    }

    uint8_t slot_bytes[menu::SLOTS][SLOT_BYTES];
    uint8_t index[menu::SLOTS];
    for (int k = 0; k < menu::SLOTS; ++k) {
        if (!read(menu::DIRECTORY - ROM_BASE + uint32_t(k) * menu::SLOT_STRIDE, slot_bytes[k],
                  SLOT_BYTES))
            return out;
        index[k] = slot_bytes[k][menu::SLOT_INDEX];
    }
    const int count = menu::count_entries(index);
    out.kind = CassetteContents::Kind::Menu;
    // The games are the entries after the menu's own, by position, as Dump All takes them.
    for (int i = 1; i < count; ++i) {
        const menu::EntryPlan plan =
            menu::plan_entry(i, slot_bytes[i][menu::SLOT_START], slot_bytes[i][menu::SLOT_SIZE]);
        CassetteContents::Game game;
        // Banks count from FIRST_ROM_BANK: a plan two banks above it gives offset 0x20000, and a
        // dump_kb of 512 gives a length of 524288 bytes.
        game.start = (plan.bank - menu::FIRST_ROM_BANK) * FIRST_BANK;
        game.length = uint32_t(plan.dump_kb) * 1024;
        // An entry marked outside is listed without a title rather than dropped, so the games
        // after it keep their positions.
        if (!plan.outside && !game_title(read, game.start, &game.title))
            return out;
        out.games.push_back(game);
    }
    // Set only now, when the directory and every title asked for have arrived.
    out.known = true;
    return out;
}

CassetteContents image_contents(const uint8_t *data, uint32_t length) {
    CassetteContents out =
        read_contents([data, length](uint32_t offset, uint8_t *into, uint32_t n) {
            // Bytes past the image read as 0xFF, like erased flash. With a length of 0x80000, a
            // read of 0x40 bytes at 0x7FFE0 copies 0x20 and leaves 0x20 as 0xFF. The test below
            // also keeps length - offset from wrapping round.
            std::memset(into, 0xFF, n);
            if (offset < length)
                std::memcpy(into, data + offset, std::min(n, length - offset));
            return true;
        });
    // read_contents() does not know the image's length, so this is marked afterwards. A start
    // equal to the length is already past the end; a game that begins inside and runs over is not
    // marked.
    for (CassetteContents::Game &game : out.games)
        game.past_end = out.kind == CassetteContents::Kind::Menu && game.start >= length;
    return out;
}

namespace {

struct Split {
    QStringList replaced, left;
};

// Which of the cassette's games lie (at least partly) in the erased part.
Split split_games(const CassetteContents &held, uint32_t erased_end) {
    Split out;
    // The erased part runs from offset 0, so the start alone decides. With erased_end 0x80000, a
    // 256 KB game at 0x60000 counts as replaced although its second half stays, and one at 0x80000
    // is left. Numbers for untitled games come from the whole list, not from each half.
    for (size_t i = 0; i < held.games.size(); ++i) {
        const CassetteContents::Game &g = held.games[i];
        const QString title = shown_title(g, int(i) + 1);
        (g.start < erased_end ? out.replaced : out.left) << title;
    }
    return out;
}

// Goes by `kind` without asking `known`, which fits an image from image_contents(): its reader
// never fails, so its contents are always known.
QString image_text(const CassetteContents &image) {
    switch (image.kind) {
    case CassetteContents::Kind::Menu:
        return image.games.empty()
                   ? CassetteText::tr("This image is a whole cassette with the menu and no games")
                   : CassetteText::tr("This image is a whole cassette with the menu and %1 (%2)")
                         .arg(games_text(int(image.games.size())), joined(image.titles()));
    case CassetteContents::Kind::Game:
        return CassetteText::tr("This image is one game");
    case CassetteContents::Kind::Unknown:
        break;
    }
    return CassetteText::tr("This image is neither a game nor a cassette image");
}

QString chips_text(uint32_t erased_end) {
    return erased_end > CHIP_SIZE ? CassetteText::tr("both flash chips")
                                  : CassetteText::tr("flash chip 0");
}

} // namespace

QString replacement_line(const CassetteContents &held, const CassetteContents &image,
                         uint32_t erased_end) {
    const QString first = CassetteText::tr("The cassette holds %1.").arg(held.held_text());
    QString what;
    if (!held.known || held.kind == CassetteContents::Kind::Unknown) {
        what = CassetteText::tr("whatever %1 holds will be replaced.").arg(chips_text(erased_end));
    } else if (held.kind == CassetteContents::Kind::Game) {
        // A game without a menu starts at offset 0, so any erase hits it and no split is needed.
        what = CassetteText::tr("%1 will be replaced.").arg(joined(held.titles()));
    } else {
        // With A and B on chip 0, C on chip 1 and erased_end equal to CHIP_SIZE, the split gives
        // two and one: "the menu and 2 of its 3 games (A, B) will be replaced; C stays on flash
        // chip 1". The wording takes erased_end to be the end of a chip.
        const Split split = split_games(held, erased_end);
        const int n = int(held.games.size());
        if (n == 0)
            what = CassetteText::tr("the menu will be replaced.");
        else if (split.left.isEmpty())
            what = n == 1 ? CassetteText::tr("the menu and its game will be replaced.")
                   : n == 2
                       ? CassetteText::tr("the menu and both games will be replaced.")
                       : CassetteText::tr("the menu and all %1 games will be replaced.").arg(n);
        else if (split.replaced.isEmpty())
            what = CassetteText::tr(
                       "the menu will be replaced; %1 lies on flash chip 1, which this Flash "
                       "does not erase, but no menu will lead to it.")
                       .arg(joined(split.left));
        else
            what = CassetteText::tr(
                       "the menu and %1 of its %2 games (%3) will be replaced; %4 on flash chip "
                       "1, which this Flash does not erase, but no menu will lead to it.")
                       .arg(QString::number(split.replaced.size()), QString::number(n),
                            joined(split.replaced),
                            split.left.size() == 1
                                ? CassetteText::tr("%1 stays").arg(split.left.first())
                                : CassetteText::tr("%1 stay").arg(joined(split.left)));
    }
    return first + QLatin1Char(' ') + image_text(image) + QStringLiteral(": ") + what;
}

QJsonObject replacement_json(const CassetteContents &held, const CassetteContents &image,
                             uint32_t erased_end) {
    QJsonObject out;
    out.insert(QStringLiteral("cassette"), held.json());
    out.insert(QStringLiteral("image"), image.json());
    QStringList replaced, left;
    // When the contents are not known, or hold neither menu nor game, both lists stay empty and
    // erased_bytes alone tells how much goes.
    if (held.known && held.kind == CassetteContents::Kind::Menu) {
        const Split split = split_games(held, erased_end);
        replaced << QStringLiteral("menu") << split.replaced;
        left = split.left;
    } else if (held.known && held.kind == CassetteContents::Kind::Game) {
        replaced = held.titles();
    }
    out.insert(QStringLiteral("replaced"), QJsonArray::fromStringList(replaced));
    out.insert(QStringLiteral("left"), QJsonArray::fromStringList(left));
    // The cast picks one of QJsonValue's number constructors; a plain uint32_t would be ambiguous
    // between them.
    out.insert(QStringLiteral("erased_bytes"), qint64(erased_end));
    return out;
}
