// Each of the window's eight buttons once, against the simulated device through FUSE, as a
// user would press it: the dialogs answered, the log read back with its colours, the buttons
// watched during and after the run, and the files checked against the cassette's contents.
#include "app/backups_dialog.h"
#include "app/console.h"
#include "app/device_watcher.h"
#include "app/dialogs.h"
#include "app/gui.h"
#include "app/stop_requests.h"
#include "insight/describe.h"
#include "link/device_lock.h"
#include "link/drive.h"
#include "ops/dump_thread.h"
#include "platform/volumes.h"
#include "tests/support/sim_mount.h"
#include "tests/support/test_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <set>
#include <unistd.h>

namespace {

// These are spelled as QColor::name() returns them, in lower case with six digits, because
// run_lines compares colours as text.
const QString white = QStringLiteral("#ffffff");
const QString green = QStringLiteral("#00ff00");
const QString red = QStringLiteral("#ff0000");

struct Line {
    QString text;
    // Empty when the paragraph has no text or mixes colours, so a line coloured in part cannot
    // pass for one of a single colour.
    QString colour;
    bool operator==(const Line &o) const { return text == o.text && colour == o.colour; }
};

// GoogleTest finds this through the type's namespace and uses it to show a failed comparison as
// text and colour instead of raw bytes.
void PrintTo(const Line &line, std::ostream *os) {
    *os << "{\"" << line.text.toStdString() << "\", " << line.colour.toStdString() << "}";
}

// The log's paragraphs with their colour, up to the rule that ends a run.
std::vector<Line> run_lines(const Gui &gui, int first_block) {
    // first_block is the document's block count from before the run. Blocks are numbered from 0,
    // so with 5 blocks present the run's first line is block 5.
    std::vector<Line> lines;
    for (QTextBlock b = gui.console->document()->findBlockByNumber(first_block); b.isValid();
         b = b.next()) {
        // The horizontal rule is kept as a property of its block. Without a rule the loop reads on
        // to the end of the document.
        if (b.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            break;
        // The distinct colours of the paragraph's fragments. Exactly one gives the line its
        // colour; an empty paragraph has no fragment and so gives none.
        std::set<QString> colours;
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it)
            colours.insert(it.fragment().charFormat().foreground().color().name());
        lines.push_back({b.text(), colours.size() == 1 ? *colours.begin() : QString()});
    }
    // The rule's markup also yields an empty paragraph before it.
    while (!lines.empty() && lines.back().text.isEmpty())
        lines.pop_back();
    return lines;
}

// The update and cancel buttons are left out because they follow other rules: Update stays enabled
// during a run, and Cancel is enabled only while the run can still stop.
std::vector<bool> operation_buttons(const Gui &gui) {
    return {gui.init_button->isEnabled(),    gui.dumpall_button->isEnabled(),
            gui.dump4mb_button->isEnabled(), gui.dumpmap_button->isEnabled(),
            gui.flash_button->isEnabled(),   gui.wsram_button->isEnabled(),
            gui.rsram_button->isEnabled()};
}

// The worker's progress as the window receives it: queued onto this thread, like the window's
// own connection (QSignalSpy would record on the worker's thread).
struct ProgressLog {
    // The receiver belongs to the test's thread, so steps arrive while the event loop runs and
    // `steps` needs no lock. Destroying this object destroys the receiver and ends the connection.
    explicit ProgressLog(const Gui &gui) {
        QObject::connect(
            gui.dump_thread, &DumpThread::set_progress, &receiver,
            [this](int done, int total) { steps.emplace_back(done, total); }, Qt::QueuedConnection);
    }
    QObject receiver;
    std::vector<std::pair<int, int>> steps;
};

QString crc_hex(const QByteArray &bytes) {
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef *>(bytes.constData()),
                            static_cast<uInt>(bytes.size()));
    // Always eight lower-case digits, as in the names of the dumped files: 0x1a2b becomes
    // 00001a2b.
    return QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0'));
}

// One window against one simulated device with a kept state folder.
class WindowE2E : public ::testing::Test {
protected:
    void SetUp() override {
        VANTLE_REQUIRE_FUSE();
        ASSERT_TRUE(out.isValid());
    }
    // The hooks and the drive override are global, and the hooks refer to locals of a function
    // that has returned by now. Left in place, they would reach into the next test. This also runs
    // when the test stopped at a failed assertion.
    void TearDown() override {
        set_file_dialog_hook(nullptr);
        set_question_hook(nullptr);
        platform::set_drive_override({});
    }

    void start_device(const std::vector<std::string> &args) {
        ASSERT_TRUE(sim.start(args)) << sim.error();
        platform::set_drive_override({sim.mountpoint()});
    }

    // Presses `button`, answering the dialogs in order, checks the buttons while the run is
    // active, waits for its verdict and returns the run's log lines.
    std::vector<Line> press(QPushButton *button, const QStringList &answers, bool cancellable) {
        // Counts the dialogs opened. value() returns an empty string past the end of the list, so
        // one dialog too many shows up in the count below instead of reading out of range.
        int asked = 0;
        set_file_dialog_hook([&](const FileDialogRequest &) { return answers.value(asked++); });
        // Questions are gathered across presses and are not cleared, so a test that presses
        // several buttons finds them all in one list.
        set_question_hook([this](const QString &, const QString &text) {
            questions << text;
            return answer;
        });
        const int first = gui.console->document()->blockCount();
        // Connected before the click, so that the first step is not missed.
        const ProgressLog progress(gui);
        // click() returns after the button's slot has run: the file dialogs are answered and the
        // worker is started. The checks that follow rely on this and let no events through in
        // between.
        button->click();
        EXPECT_EQ(asked, answers.size());
        EXPECT_TRUE(gui.dump_thread->isRunning());
        EXPECT_EQ(operation_buttons(gui), std::vector<bool>(7, false));
        // Unlike the seven operations, Update is not disabled by a run.
        EXPECT_TRUE(gui.update_button->isEnabled());
        EXPECT_EQ(gui.cancel_button->isEnabled(), cancellable);

        // The enabled button is the sign that the window has handled the verdict. Waiting this way
        // runs the event loop, which also delivers the queued log lines and progress steps.
        EXPECT_TRUE(QTest::qWaitFor([&] { return gui.init_button->isEnabled(); }, 120000));
        EXPECT_EQ(operation_buttons(gui), std::vector<bool>(7, true));
        EXPECT_FALSE(gui.cancel_button->isEnabled());
        // After the verdict the bar is back at 0 of 1.
        EXPECT_EQ(gui.progress_bar->minimum(), 0);
        EXPECT_EQ(gui.progress_bar->maximum(), 1);
        EXPECT_EQ(gui.progress_bar->value(), 0);
        // (-1, -1) means that no step arrived. The list is read only after the wait, when the
        // queued steps have been delivered.
        last_progress =
            progress.steps.empty() ? std::pair<int, int>(-1, -1) : progress.steps.back();
        return run_lines(gui, first);
    }

    QString out_path(const char *name) const { return out.path() + QLatin1Char('/') + name; }
    // The one backup a run kept in out_path("backups").
    QString only_backup() const {
        // With no file or several, the result is a text such as "<2 backups>". It equals no path,
        // so the caller's comparison fails and the message shows the count.
        const QStringList kept = QDir(out_path("backups")).entryList(QDir::Files);
        return kept.size() == 1 ? out_path("backups") + QLatin1Char('/') + kept.first()
                                : QStringLiteral("<%1 backups>").arg(kept.size());
    }

    // The one backup of this suffix a run kept in out_path("backups").
    QString only_backup(const char *suffix) const {
        // A flash keeps both a .map and a .sfc file, for which the version without a suffix would
        // answer "<2 backups>".
        const QStringList kept =
            QDir(out_path("backups")).entryList({QStringLiteral("*") + suffix}, QDir::Files);
        return kept.size() == 1 ? out_path("backups") + QLatin1Char('/') + kept.first()
                                : QStringLiteral("<%1 backups>").arg(kept.size());
    }

    // Members are destroyed from the last to the first, so the window goes before the folder and
    // the device it works with.
    SimMount sim{true};
    QTemporaryDir out;
    Gui gui;
    QStringList questions; // what the window asked, answered with `answer`
    // Yes by default. A test that wants No sets this before it presses the button.
    bool answer = true;
    std::pair<int, int> last_progress;
};

// A run that reaches the default device and gets through its initialisation logs these five lines.
// Lines about files read beforehand come in front of them.
const std::vector<Line> init_lines = {
    {QStringLiteral("Device: SFC_KVB05_FW307"), white},
    // The log reads its lines as markup, where a leading blank does not show.
    {QStringLiteral("Initial menu, please wait..."), white},
    {QStringLiteral("Flash0 id:c2f3"), green},
    {QStringLiteral("Flash1 id:c2f3"), green},
    {QStringLiteral("Initial menu success."), green},
};

std::vector<Line> with_init(std::vector<Line> rest) {
    std::vector<Line> all = init_lines;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

// What the run says about an image it saved or loaded (its wording is tested with the insight
// library), in the colours the log shows.
std::vector<Line> report(const QByteArray &image) {
    // The expected lines come from the same library the window uses, so a change of wording there
    // does not break these tests. What is checked here is that the lines appear, where they stand
    // and in which colour.
    std::vector<Line> lines;
    for (const insight::Line &line :
         insight::describe_image(QString(), reinterpret_cast<const uint8_t *>(image.constData()),
                                 size_t(image.size()), nullptr)
             .lines)
        lines.push_back({line.text, line.kind == insight::Line::Ok    ? green
                                    : line.kind == insight::Line::Err ? red
                                                                      : white});
    return lines;
}

// Taking the left side by value lets several parts be chained into one expected log without
// changing any of them.
std::vector<Line> operator+(std::vector<Line> a, const std::vector<Line> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(WindowE2E, Init) {
    start_device({});
    const std::vector<Line> lines = press(gui.init_button, {}, true);
    EXPECT_EQ(lines, with_init({{QStringLiteral(">Success!"), green}}));
}

TEST_F(WindowE2E, DumpAll) {
    start_device({"--games", "1"});
    const QString chosen = out_path("cart.sfc");
    const std::vector<Line> lines = press(gui.dumpall_button, {chosen}, true);

    ASSERT_TRUE(sim.stop());
    const QByteArray rom = read_file(QString::fromStdString(sim.state_dir()) + "/rom.bin");
    ASSERT_EQ(rom.size(), 4 * 1024 * 1024);
    // Entry 0 is the menu (512 KB at bank 192); the game's place comes from its slot.
    const QByteArray menu = rom.left(512 * 1024);
    const int game_bank = 192 + 8 * uint8_t(rom[0x60000 + 0x2000 + 1]);
    const int game_kb = 128 * uint8_t(rom[0x60000 + 0x2000 + 3]);
    const int game_save = uint8_t(rom[0x60000 + 0x2000 + 5]) >> 3;
    const QByteArray game = rom.mid((game_bank - 192) * 65536, game_kb * 1024);
    const QString base = out.path() + QStringLiteral("/cart");
    const QString menu_file = base + "_" + crc_hex(menu) + ".sfc";
    const QString game_file = base + "_" + crc_hex(game) + ".sfc";

    const std::vector<Line> expected =
        with_init({{QStringLiteral("Dump to: ") + chosen, white},
                   {QStringLiteral("Find 1 games."), white},
                   {QStringLiteral("Game 0 address: 192"), white},
                   {QStringLiteral("Game 0 size: 512"), white},
                   {QStringLiteral("Game 0 save: %1").arg(uint8_t(rom[0x60000 + 5]) >> 3), white},
                   {QString(), QString()},
                   {QStringLiteral("Dumping %1 ...").arg(base), white},
                   {QStringLiteral("Dump rom success."), white},
                   {QStringLiteral("Save rom to file %1(524288 bytes)").arg(menu_file), white}}) +
        report(menu) +
        std::vector<Line>{
            {QStringLiteral("Game 1 address: %1").arg(game_bank), white},
            {QStringLiteral("Game 1 size: %1").arg(game_kb), white},
            {QStringLiteral("Game 1 save: %1").arg(game_save), white},
            {QString(), QString()},
            {QStringLiteral("Dumping %1 ...").arg(base), white},
            {QStringLiteral("Dump rom success."), white},
            {QStringLiteral("Save rom to file %1(%2 bytes)").arg(game_file).arg(game.size()),
             white}} +
        report(game) +
        std::vector<Line>{
            {QStringLiteral("Verified: the menu, its directory and every chunk read twice and "
                            "equal."),
             white},
            // Where they went, each with what it holds.
            {QStringLiteral("Saved in %1: 2 files.").arg(out.path()), white},
            {QStringLiteral("%1: the menu, 512 KB").arg(QFileInfo(menu_file).fileName()), white},
            {QStringLiteral("%1: GAME 1, %2 KB").arg(QFileInfo(game_file).fileName()).arg(game_kb),
             white},
            {QStringLiteral(">Success!"), green},
        };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(read_file(menu_file), menu);
    EXPECT_EQ(read_file(game_file), game);
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(last_progress, std::make_pair(int(game.size()), int(game.size())));
}

TEST_F(WindowE2E, Dump4MB) {
    start_device({});
    const QString chosen = out_path("whole.bin");
    const std::vector<Line> lines = press(gui.dump4mb_button, {chosen}, true);
    EXPECT_EQ(last_progress, std::make_pair(4194304, 4194304));
    ASSERT_TRUE(sim.stop());
    const QByteArray whole = read_file(QString::fromStdString(sim.state_dir()) + "/rom.bin");
    EXPECT_EQ(read_file(chosen), whole);
    const std::vector<Line> expected =
        with_init({
            {QStringLiteral("Dump to: ") + chosen, white},
            {QStringLiteral("Dumping %1 ...").arg(chosen), white},
            {QStringLiteral("Dump rom success."), white},
            {QStringLiteral("Save rom to file %1(4194304 bytes)").arg(chosen), white},
        }) +
        report(whole) +
        std::vector<Line>{{QStringLiteral("Verified: every chunk read twice and equal."), white},
                          {QStringLiteral("Saved in %1: 1 file.").arg(out.path()), white},
                          {QStringLiteral("whole.bin: the whole cassette, the menu and 3 games "
                                          "(GAME 1, GAME 2, GAME 3), 4096 KB"),
                           white},
                          {QStringLiteral(">Success!"), green}};
    EXPECT_EQ(lines, expected);
}

TEST_F(WindowE2E, DumpMap) {
    start_device({});
    const QString chosen = out_path("areas.map");
    const std::vector<Line> lines = press(gui.dumpmap_button, {chosen}, true);
    // Reading the map areas also goes through the write unlock and the flash id check, so their
    // lines belong to a dump that changes nothing.
    EXPECT_EQ(lines, with_init({
                         {QStringLiteral("Dump map to: ") + chosen, white},
                         {QStringLiteral("Unlock write..."), white},
                         {QStringLiteral("Unlock write success"), green},
                         {QStringLiteral("Check flash id..."), white},
                         {QStringLiteral("Flash id supported."), green},
                         {QStringLiteral("Save file to:") + chosen, white},
                         {QStringLiteral(">Success!"), green},
                     }));
    ASSERT_TRUE(sim.stop());
    const QByteArray map = read_file(chosen);
    // The size is checked on its own first, since two empty results of read_file would also
    // compare equal below.
    EXPECT_EQ(map.size(), 512);
    EXPECT_EQ(map, read_file(QString::fromStdString(sim.state_dir()) + "/map.bin"));
}

TEST_F(WindowE2E, FlashThenTheCassetteHoldsImageAndMap) {
    // A 1 MB image: chip 0 only, 16 blocks of 64 KB.
    const QByteArray image = game_rom(1024 * 1024, 9);
    QByteArray map(512, '\0');
    for (int i = 0; i < map.size(); ++i)
        map[i] = char(0xFF - i);
    const QString rom_file = out_path("game.sfc");
    const QString map_file = out_path("game.map");
    ASSERT_TRUE(write_file(rom_file, image));
    ASSERT_TRUE(write_file(map_file, map));
    start_device({});

    // Cancel works until the first erase.
    gui.dump_thread->inputs.backup_folder = out_path("backups");
    const std::vector<Line> lines = press(gui.flash_button, {rom_file, map_file}, true);
    // The files first, before the device is reached; then one question.
    const std::vector<Line> loaded = {
        {QStringLiteral("Load map (%1) 512 bytes.").arg(map_file), green},
        {QStringLiteral("Load rom (%1) 1048576 bytes.").arg(rom_file), green},
    };
    ASSERT_EQ(questions.size(), 1);
    // It says first what the cassette holds and what goes: the third game is on chip 1.
    const QString replaced = QStringLiteral(
        "The cassette holds the menu and 3 games (GAME 1, GAME 2, GAME 3). This image is one "
        "game: the menu and 2 of its 3 games (GAME 1, GAME 2) will be replaced; GAME 3 stays on "
        "flash chip 1, which this Flash does not erase, but no menu will lead to it.");
    EXPECT_TRUE(questions[0].startsWith(
        replaced +
        QStringLiteral("\n\nFlash %1 (1048576 bytes, \"TEST GAME\") and the map file %2 into the "
                       "cassette?")
            .arg(rom_file, map_file)))
        << questions[0].toStdString();
    EXPECT_TRUE(questions[0].contains(out_path("backups"))) << questions[0].toStdString();
    const QString map_backup = only_backup(".map"), rom_backup = only_backup(".sfc");
    const QString set_id = QFileInfo(map_backup).fileName().left(19);
    const std::vector<Line> written = {
        {replaced, white},
        {QStringLiteral("Unlock write..."), white},
        {QStringLiteral("Unlock write success"), green},
        {QStringLiteral("Check flash id..."), white},
        {QStringLiteral("Flash id supported."), green},
        {QStringLiteral("Back up the flash chips,please wait..."), white},
        {QStringLiteral("Map areas backed up to ") + map_backup, white},
        {QStringLiteral("Flash chip 0 (2 MB) backed up to %1.").arg(rom_backup), white},
        {QStringLiteral("Backup set %1 kept: Backups... in the window, or vantle-cli restore "
                        "%1, puts the cassette back as it was.")
             .arg(set_id),
         white},
        {QStringLiteral("Write Map file."), white},
        {QStringLiteral("Erase map,please wait..."), white},
        {QStringLiteral("Erase chip success."), green},
        {QStringLiteral("Flash map,please wait..."), white},
        {QStringLiteral("Flash finished."), white},
        {QStringLiteral("Check map,please wait..."), white},
        {QStringLiteral("Check map success."), green},
        {QStringLiteral("Write Map success."), green},
        {QStringLiteral("Flash rom file."), white},
        {QStringLiteral("Unlock write..."), white},
        {QStringLiteral("Unlock write success"), green},
        {QStringLiteral("Check flash id..."), white},
        {QStringLiteral("Flash id supported."), green},
        {QStringLiteral("Erase chip,please wait..."), white},
        {QStringLiteral("Erase chip success."), green},
        {QStringLiteral("Flash rom,please wait..."), white},
        {QStringLiteral("Flash finished."), white},
        {QStringLiteral("Check flash,please wait..."), white},
        {QStringLiteral("Check flash success."), green},
        {QStringLiteral("Flash rom success."), green},
        {QStringLiteral("Flash success."), green},
        {QStringLiteral(">Success!"), green},
    };
    EXPECT_EQ(lines, loaded + report(image) + with_init(written));
    // The final check reads every byte erased: the whole of chip 0.
    EXPECT_EQ(last_progress, std::make_pair(2097152, 2097152));
    ASSERT_TRUE(sim.stop());
    const QByteArray rom = read_file(QString::fromStdString(sim.state_dir()) + "/rom.bin");
    EXPECT_EQ(rom.left(image.size()), image);
    // Chip 1 was neither erased nor written; chip 0 past the image is erased.
    EXPECT_EQ(rom.mid(image.size(), 1024 * 1024), QByteArray(1024 * 1024, '\xFF'));
    EXPECT_EQ(read_file(QString::fromStdString(sim.state_dir()) + "/map.bin"), map);
}

TEST_F(WindowE2E, ReadSram) {
    start_device({});
    const QString chosen = out_path("game.srm");
    const std::vector<Line> lines = press(gui.rsram_button, {chosen}, true);
    const QByteArray saved = read_file(chosen);
    // The whole save memory of 32 KB is read, whatever a game uses of it.
    ASSERT_EQ(saved.size(), 32768);
    // This line of the log prints the CRC without leading zeros, so crc_hex does not fit here:
    // 0x00ab12cd appears as ab12cd.
    const QString crc =
        QString::number(crc32(0L, reinterpret_cast<const Bytef *>(saved.constData()), 32768), 16);
    EXPECT_EQ(lines, with_init({
                         {QStringLiteral("Dump sram to: ") + chosen, white},
                         {QStringLiteral("Save file success.") + chosen, white},
                         {QStringLiteral("File CRC: 0x") + crc, white},
                         {QStringLiteral(">Success!"), green},
                     }));
    // The steps count bytes, so the last one shows that the read reached the end.
    EXPECT_EQ(last_progress, std::make_pair(32768, 32768));
    ASSERT_TRUE(sim.stop());
    EXPECT_EQ(saved, read_file(QString::fromStdString(sim.state_dir()) + "/sram.bin"));
}

TEST_F(WindowE2E, WriteSram) {
    QByteArray save(5000, '\0');
    for (int i = 0; i < save.size(); ++i)
        save[i] = char(i * 13);
    const QString chosen = out_path("game.sav");
    ASSERT_TRUE(write_file(chosen, save));
    start_device({});

    // Cancel works until the first write.
    gui.dump_thread->inputs.backup_folder = out_path("backups");
    const std::vector<Line> lines = press(gui.wsram_button, {chosen}, true);
    const std::vector<Line> loaded = {
        {QStringLiteral("Write sram from: ") + chosen, white},
        {QStringLiteral("Load sram 5000 bytes."), white},
        {QStringLiteral("The save file is shorter than the save memory (32768 bytes): bytes "
                        "5000 to 32767 keep their old contents."),
         white},
    };
    EXPECT_EQ(lines,
              loaded +
                  with_init({
                      {QStringLiteral("Save memory backed up to ") + only_backup(".srm"), white},
                      {QStringLiteral("Backup set %1 kept: Backups... in the window, "
                                      "or vantle-cli restore %1, puts the save "
                                      "memory back as it was.")
                           .arg(QFileInfo(only_backup(".srm")).fileName().left(19)),
                       white},
                      {QStringLiteral("Write sram success."), white},
                      {QStringLiteral(">Success!"), green},
                  }));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0],
              QStringLiteral("Write %1 (5000 bytes) into the cassette's save memory?\n\nThe saves "
                             "it holds now are overwritten. They are backed up first, in %2.")
                  .arg(chosen, out_path("backups")));
    EXPECT_EQ(last_progress, std::make_pair(6144, 5000));
    ASSERT_TRUE(sim.stop());
    EXPECT_EQ(read_file(QString::fromStdString(sim.state_dir()) + "/sram.bin").left(5000), save);
}

// Answered No, the window's question leaves the device untouched: not one request is sent.
TEST_F(WindowE2E, NoToTheQuestionSendsNothing) {
    const QString chosen = out_path("game.srm");
    ASSERT_TRUE(write_file(chosen, QByteArray(32768, 's')));
    start_device({});
    sim.clear_trace();
    answer = false;
    const std::vector<Line> lines = press(gui.wsram_button, {chosen}, true);
    ASSERT_EQ(questions.size(), 1);
    ASSERT_GE(lines.size(), 2u);
    // The user's choice, not an error: plain lines, the verdict too.
    EXPECT_EQ(lines[lines.size() - 2],
              (Line{QStringLiteral("Not written: the answer was No. Nothing was written; the "
                                   "save memory is as it was."),
                    white}));
    EXPECT_EQ(lines.back(), (Line{QStringLiteral(">Failure!"), white}));
    EXPECT_EQ(sim.trace_lines("cmd "), std::vector<std::string>{});
}

// A device the client cannot trust is refused in red before anything is saved, and the window
// is ready for the next run: one in its boot loader before its first request, a cassette whose
// chips give ids no chip gives once the ids are shown.
TEST_F(WindowE2E, AnUntrustedDeviceIsRefusedInRed) {
    const struct {
        std::vector<std::string> args;
        std::vector<Line> lines;
        bool requests_sent;
    } cases[] = {
        {{"--in-boot-loader"},
         {{QStringLiteral("Device: BOOT_GEN301"), white},
          {QStringLiteral(
               "The device is in its boot loader: run Update to finish the firmware update."),
           red},
          {QStringLiteral(">Failure!"), red}},
         false},
        {{"--flash-id", "0=FFFF", "--flash-id", "1=FFFF"},
         {{QStringLiteral("Device: SFC_KVB05_FW307"), white},
          {QStringLiteral("Initial menu, please wait..."), white},
          {QStringLiteral("Flash0 id:ffff"), green},
          {QStringLiteral("Flash1 id:ffff"), green},
          {QStringLiteral(
               "The cassette does not answer (flash ids ffff and ffff): is it inserted?"),
           red},
          {QStringLiteral(">Failure!"), red}},
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.front());
        start_device(c.args);
        sim.clear_trace();
        const QString chosen = out_path("whole.bin");
        EXPECT_EQ(press(gui.dump4mb_button, {chosen}, true), c.lines);
        EXPECT_FALSE(QFile::exists(chosen));
        EXPECT_EQ(sim.trace_lines("cmd ").empty(), !c.requests_sent);
        ASSERT_TRUE(sim.stop());
    }
}

TEST_F(WindowE2E, UpdateFromTheBootLoader) {
    // Started in its boot loader, the device needs no restart countdown.
    start_device({"--in-boot-loader"});
    const std::vector<Line> lines = press(gui.update_button, {}, true);
    ASSERT_GE(lines.size(), 6u);
    const std::vector<Line> head(lines.begin(), lines.begin() + 4);
    EXPECT_EQ(head, (std::vector<Line>{
                        {QStringLiteral("Device: BOOT_GEN301"), white},
                        {QStringLiteral("Start Update firmware."), white},
                        {QStringLiteral("Start update firmware."), white},
                        {QStringLiteral("Updating..."), white},
                    }));
    // Then one line per rewritten bank, from the top down to bank 0 (erased first).
    int previous = 36;
    for (size_t i = 4; i + 3 < lines.size(); ++i) {
        ASSERT_TRUE(lines[i].text.startsWith(QStringLiteral("Update success for bank: ")))
            << lines[i].text.toStdString();
        const int bank = lines[i].text.mid(25).toInt();
        EXPECT_LT(bank, previous);
        previous = bank;
    }
    EXPECT_EQ(previous, 0);
    EXPECT_EQ(lines[lines.size() - 3],
              (Line{QStringLiteral("The device is back: GEN_KVB05_FW316"), green}));
    EXPECT_EQ(lines[lines.size() - 2],
              (Line{QStringLiteral("Update firmware successful."), white}));
    EXPECT_EQ(lines.back(), (Line{QStringLiteral(">Success!"), green}));

    // The device restarted into its new application firmware.
    ASSERT_TRUE(find_device());
    EXPECT_EQ(device_identity_text(), "GEN_KVB05_FW316");
}

// The device of scripts/demo (a GEN device running firmware 313, with three games) takes the
// firmware the client carries from its application: every button of the demo works. Once
// updated, it needs no update.
TEST_F(WindowE2E, TheDemoDeviceCanBeUpdated) {
    start_device({"--games", "3", "--identity", "GEN_KVB05_FW313"});
    std::vector<Line> lines = press(gui.update_button, {}, true);
    ASSERT_FALSE(lines.empty());
    // Here the run starts from the application firmware, while the test above starts in the boot
    // loader.
    EXPECT_EQ(lines.front(), (Line{QStringLiteral("Device: GEN_KVB05_FW313"), white}));
    EXPECT_EQ(lines.back(), (Line{QStringLiteral(">Success!"), green}));
    ASSERT_TRUE(find_device());
    EXPECT_EQ(device_identity_text(), "GEN_KVB05_FW316");

    // The same window and device again. The run must see that the firmware is current and stop
    // without writing, so its whole log is three lines.
    lines = press(gui.update_button, {}, true);
    EXPECT_EQ(lines, (std::vector<Line>{{QStringLiteral("Device: GEN_KVB05_FW316"), white},
                                        {QStringLiteral("Do not need update firmware"), green},
                                        {QStringLiteral(">Success!"), green}}));
}

TEST_F(WindowE2E, CancelStopsADumpAndLeavesNoFile) {
    // Slow requests keep the dump going long enough to press Cancel part-way.
    start_device({"--delay-ms", "5"});
    const QString chosen = out_path("whole.bin");
    set_file_dialog_hook([&](const FileDialogRequest &) { return chosen; });
    const int first = gui.console->document()->blockCount();
    const ProgressLog progress(gui);
    gui.dump4mb_button->click();
    ASSERT_TRUE(gui.cancel_button->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress.steps.size() >= 3; }, 60000));
    gui.cancel_button->click();

    ASSERT_TRUE(QTest::qWaitFor([&] { return gui.init_button->isEnabled(); }, 60000));
    const std::vector<Line> lines = run_lines(gui, first);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2],
              (Line{QStringLiteral("Cancelled. Nothing was saved."), red}));
    EXPECT_EQ(lines.back(), (Line{QStringLiteral(">Failure!"), red}));
    EXPECT_FALSE(gui.cancel_button->isEnabled());
    EXPECT_FALSE(QFile::exists(chosen));
    // Well before the 513 progress steps of a whole dump.
    EXPECT_LT(progress.steps.size(), 100u);
}

// A Cancel pressed while the device does not answer says so at once, beside the log; the run
// stops once the device answers again, having saved nothing.
TEST_F(WindowE2E, CancelDuringAHangSaysItWaitsForTheDevice) {
    // Past the initialisation, in the first chunks of the dump.
    start_device({"--hang-after", "40", "--hang-ms", "3000"});
    const QString chosen = out_path("whole.bin");
    set_file_dialog_hook([&](const FileDialogRequest &) { return chosen; });
    const int first = gui.console->document()->blockCount();
    gui.dump4mb_button->click();
    ASSERT_TRUE(QTest::qWaitFor([] { return DumpThread::waiting_on_device(600); }, 30000));
    gui.cancel_button->click();
    EXPECT_EQ(gui.run_status->text(),
              QStringLiteral("Cancelling: waiting for the device to answer."));

    ASSERT_TRUE(QTest::qWaitFor([&] { return gui.init_button->isEnabled(); }, 60000));
    const std::vector<Line> lines = run_lines(gui, first);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2],
              (Line{QStringLiteral("Cancelled. Nothing was saved."), red}));
    EXPECT_EQ(gui.run_status->text(), QStringLiteral("Cancelled. Nothing was saved."));
    EXPECT_FALSE(QFile::exists(chosen));
}

// One window used for several runs in a row, as a user does: what one run leaves behind (a
// write's "Cancel refused", a cancelled dump, a refused file) must not reach the next.
TEST_F(WindowE2E, ManyRunsInOneWindow) {
    // Slow enough requests to press Cancel half-way through a dump.
    start_device({"--games", "1", "--delay-ms", "3"});
    gui.dump_thread->inputs.backup_folder = out_path("backups");
    const QString device = QStringLiteral("Device: SFC_KVB05_FW307 (D:, %1)")
                               .arg(QString::fromStdString(sim.mountpoint()));
    const auto device_line_back = [&] {
        return QTest::qWaitFor([&] { return gui.device_status->text() == device; },
                               3 * DeviceWatcher::INTERVAL_MS);
    };
    ASSERT_TRUE(device_line_back()) << gui.device_status->text().toStdString();

    // 1. Write SRAM crosses its point of no return: Cancel is refused from then on.
    QByteArray save(32768, '\0');
    for (int i = 0; i < save.size(); ++i)
        save[i] = char(i * 7 + 1);
    ASSERT_TRUE(write_file(out_path("game.srm"), save));
    std::vector<Line> lines = press(gui.wsram_button, {out_path("game.srm")}, true);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), (Line{QStringLiteral(">Success!"), green}));
    EXPECT_FALSE(gui.dump_thread->cancellable());
    EXPECT_TRUE(device_line_back()) << gui.device_status->text().toStdString();

    // 2. Dump All, cancelled half-way: Cancel is enabled again and works.
    const QString dumped = out_path("cart.sfc");
    set_file_dialog_hook([&](const FileDialogRequest &) { return dumped; });
    int first = gui.console->document()->blockCount();
    {
        const ProgressLog progress(gui);
        gui.dumpall_button->click();
        ASSERT_TRUE(gui.dump_thread->isRunning());
        EXPECT_EQ(operation_buttons(gui), std::vector<bool>(7, false));
        ASSERT_TRUE(gui.cancel_button->isEnabled());
        ASSERT_TRUE(QTest::qWaitFor([&] { return progress.steps.size() >= 3; }, 60000));
        gui.cancel_button->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return gui.init_button->isEnabled(); }, 60000));
        EXPECT_LT(progress.steps.size(), 60u);
    }
    lines = run_lines(gui, first);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2],
              (Line{QStringLiteral("Cancelled. Nothing was saved."), red}));
    EXPECT_EQ(lines.back(), (Line{QStringLiteral(">Failure!"), red}));
    EXPECT_EQ(operation_buttons(gui), std::vector<bool>(7, true));
    EXPECT_FALSE(gui.cancel_button->isEnabled());
    EXPECT_EQ(QDir(out.path()).entryList({QStringLiteral("cart*")}, QDir::Files), QStringList());
    EXPECT_TRUE(device_line_back()) << gui.device_status->text().toStdString();

    // 3. Flash refused for a map file that is not one: nothing is erased.
    ASSERT_TRUE(write_file(out_path("short.map"), QByteArray(100, 'm')));
    ASSERT_TRUE(write_file(out_path("game.sfc"), QByteArray(65536, 'r')));
    lines = press(gui.flash_button, {out_path("game.sfc"), out_path("short.map")}, true);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2],
              (Line{QStringLiteral("Nothing was written; the cassette is as it was."), red}));
    EXPECT_EQ(lines.back(), (Line{QStringLiteral(">Failure!"), red}));
    EXPECT_TRUE(device_line_back()) << gui.device_status->text().toStdString();

    // 4. Dump Map, whole, with Cancel usable throughout.
    lines = press(gui.dumpmap_button, {out_path("areas.map")}, true);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), (Line{QStringLiteral(">Success!"), green}));
    EXPECT_TRUE(device_line_back()) << gui.device_status->text().toStdString();

    ASSERT_TRUE(sim.stop());
    const QString state = QString::fromStdString(sim.state_dir());
    EXPECT_EQ(read_file(state + "/sram.bin"), save);
    EXPECT_EQ(read_file(out_path("areas.map")), read_file(state + "/map.bin"));
}

// SIGINT, SIGTERM and SIGHUP: a run that may still stop is cancelled, a write past its point
// of no return finishes, and the window quits after the verdict; idle, it quits at once.
TEST_F(WindowE2E, StopSignalsCancelOrLetTheWriteFinishThenQuit) {
    StopRequests stop_requests;
    ASSERT_TRUE(stop_requests.start());
    // The program's own loop, which quit() ends.
    const auto quits_within = [](int ms) {
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        timeout.start(ms);
        return QCoreApplication::exec() == 0;
    };

    QByteArray save(32768, '\0');
    for (int i = 0; i < save.size(); ++i)
        save[i] = char(i * 5 + 3);
    ASSERT_TRUE(write_file(out_path("game.srm"), save));
    start_device({"--delay-ms", "20"});

    struct Case {
        int signal;
        QPushButton *Gui::*button;
        QString file;
        bool write;
    };
    const Case cases[] = {
        {SIGTERM, &Gui::dump4mb_button, out_path("whole.bin"), false},
        {SIGHUP, &Gui::wsram_button, out_path("game.srm"), true},
        {SIGINT, &Gui::rsram_button, out_path("read.srm"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.signal);
        // A window that quit stays quitting: a fresh one for each case, as a new process.
        Gui window;
        window.dump_thread->inputs.backup_folder = out_path("backups");
        const QMetaObject::Connection connection = QObject::connect(
            &stop_requests, &StopRequests::requested, &window, &Gui::stop_requested);
        set_file_dialog_hook([&](const FileDialogRequest &) { return c.file; });
        set_question_hook([](const QString &, const QString &) { return true; });
        const int first = window.console->document()->blockCount();
        (window.*c.button)->click();
        ASSERT_TRUE(window.dump_thread->isRunning());
        if (c.write)
            ASSERT_TRUE(QTest::qWaitFor([&] { return !window.dump_thread->cancellable(); }, 30000));
        else
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return window.console->toPlainText().contains(QStringLiteral("Dump")); },
                30000));
        ::kill(::getpid(), c.signal);
        EXPECT_TRUE(quits_within(60000));
        EXPECT_FALSE(window.dump_thread->isRunning());
        const std::vector<Line> lines = run_lines(window, first);
        ASSERT_GE(lines.size(), 2u);
        if (c.write) {
            EXPECT_NE(std::find(lines.begin(), lines.end(),
                                Line{QStringLiteral("Cannot cancel: stopping now would leave "
                                                    "the cassette half-written."),
                                     red}),
                      lines.end());
            EXPECT_EQ(lines.back(), (Line{QStringLiteral(">Success!"), green}));
        } else {
            EXPECT_EQ(lines[lines.size() - 2],
                      (Line{QStringLiteral("Cancelled. Nothing was saved."), red}));
            EXPECT_EQ(lines.back(), (Line{QStringLiteral(">Failure!"), red}));
            EXPECT_FALSE(QFile::exists(c.file));
        }
        // A window that is quitting starts no more runs.
        window.init_button->click();
        EXPECT_FALSE(window.dump_thread->isRunning());
        QObject::disconnect(connection);
    }
    ASSERT_TRUE(sim.stop());
    EXPECT_EQ(read_file(QString::fromStdString(sim.state_dir()) + "/sram.bin"), save);

    // Idle: at once.
    QObject::connect(&stop_requests, &StopRequests::requested, &gui, &Gui::stop_requested);
    ::kill(::getpid(), SIGTERM);
    EXPECT_TRUE(quits_within(5000));
}

// Another program holding the device: the window's line says it is busy without reading the
// identity, and a run is refused before any request.
TEST_F(WindowE2E, ADeviceInUseByAnotherProgramIsLeftAlone) {
    start_device({});
    const QString folder = QString::fromStdString(sim.mountpoint());
    const auto shows = [&](const QString &text) {
        return QTest::qWaitFor([&] { return gui.device_status->text() == text; },
                               3 * DeviceWatcher::INTERVAL_MS);
    };
    // The first look at the device must be over before the lock is taken, or its reading of the
    // identity could end up in the trace checked below.
    ASSERT_TRUE(shows(QStringLiteral("Device: SFC_KVB05_FW307 (D:, %1)").arg(folder)))
        << gui.device_status->text().toStdString();

    DeviceLock other;
    // The lock is held through a second object in this same process, which still counts as another
    // program. That is why the refusal below names the test's own process id.
    ASSERT_TRUE(other.take(sim.mountpoint()));
    sim.clear_trace();
    gui.device_watcher->check(true);
    EXPECT_TRUE(
        shows(QStringLiteral("Device busy: in use by another program (D:, %1)").arg(folder)))
        << gui.device_status->text().toStdString();
    // The busy line is shown without opening the identity, which would disturb the program that
    // holds the device.
    EXPECT_EQ(sim.trace_lines("read "), std::vector<std::string>{});

    // A refused run goes through the same button states as any other, so press() fits. Its log has
    // no initialisation lines, since it ends before the first request.
    const std::vector<Line> lines = press(gui.init_button, {}, true);
    EXPECT_EQ(lines, (std::vector<Line>{
                         {QStringLiteral("The device is in use by another program."), red},
                         {QStringLiteral("Process %1 holds it.").arg(::getpid()), white},
                         {QStringLiteral(">Failure!"), red},
                     }));
    EXPECT_EQ(sim.trace_lines("cmd "), std::vector<std::string>{});

    // After the release the line recovers by itself and a run succeeds, so the refused run left no
    // lock behind.
    other.release();
    EXPECT_TRUE(shows(QStringLiteral("Device: SFC_KVB05_FW307 (D:, %1)").arg(folder)))
        << gui.device_status->text().toStdString();
    EXPECT_EQ(press(gui.init_button, {}, true).back(), (Line{QStringLiteral(">Success!"), green}));
}

// The window and vantle-cli meet one lock, whatever vantle-cli's environment says (started
// from another terminal, with no runtime folder and a home of its own): each refuses a run
// while the other reads the device.
TEST_F(WindowE2E, TheWindowAndVantleCliMeetOneLock) {
    start_device({"--delay-ms", "2"});
    const QString folder = QString::fromStdString(sim.mountpoint());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("HOME"), out_path("other-home"));
    QDir().mkpath(out_path("other-home"));
    const auto cli = [&](const QStringList &args) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(VANTLE_CLI_PATH),
                 QStringList{QStringLiteral("--drive"), folder} + args);
        return p;
    };

    const auto dump = cli({QStringLiteral("dump-4mb"), out_path("cli.bin")});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !sim.trace_lines("cmd 1403 cassette_read").empty(); }, 20000));
    gui.device_watcher->check(true);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return gui.device_status->text() ==
                   QStringLiteral("Device busy: in use by another program (D:, %1)").arg(folder);
        },
        3 * DeviceWatcher::INTERVAL_MS))
        << gui.device_status->text().toStdString();
    const size_t requests = sim.trace_lines("cmd ").size();
    EXPECT_EQ(press(gui.init_button, {}, true),
              (std::vector<Line>{
                  {QStringLiteral("The device is in use by another program."), red},
                  {QStringLiteral("Process %1 holds it.").arg(dump->processId()), white},
                  {QStringLiteral(">Failure!"), red},
              }));
    const std::vector<std::string> later = sim.trace_lines("cmd ");
    for (size_t i = requests; i < later.size(); ++i)
        EXPECT_EQ(later[i].rfind("cmd 1403 cassette_read", 0), 0u) << later[i];
    ::kill(pid_t(dump->processId()), SIGKILL);
    dump->waitForFinished(10000);

    // The other way round: vantle-cli started while the window dumps.
    QString cli_said;
    QObject receiver;
    QObject::connect(gui.dump_thread, &DumpThread::set_progress, &receiver, [&](int done, int) {
        if (done == 0 || !cli_said.isEmpty())
            return;
        const auto init = cli({QStringLiteral("init")});
        init->waitForFinished(30000);
        cli_said = QString::fromUtf8(init->readAllStandardOutput());
    });
    const std::vector<Line> lines = press(gui.dump4mb_button, {out_path("window.bin")}, true);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), (Line{QStringLiteral(">Success!"), green}));
    EXPECT_TRUE(cli_said.endsWith(QStringLiteral("The device is in use by another program.\n"
                                                 "Process %1 holds it.\n>Failure!\n")
                                      .arg(::getpid())))
        << cli_said.toStdString();
}

TEST_F(WindowE2E, ADumpShowsItsRateAndTimeLeft) {
    // Slow requests: the 4 MB take a few seconds, long enough for a rate.
    start_device({"--delay-ms", "4"});
    std::vector<QString> texts;
    // Declared after `texts` and so destroyed before it: the connection that writes into the list
    // ends while the list still exists.
    QObject receiver;
    // Queued after the window's own slot, so each text is what the bar showed for that step.
    QObject::connect(
        gui.dump_thread, &DumpThread::set_progress, &receiver,
        [&](int, int) { texts.push_back(gui.progress_bar->text()); }, Qt::QueuedConnection);
    const std::vector<Line> lines = press(gui.dump4mb_button, {out_path("whole.bin")}, true);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), (Line{QStringLiteral(">Success!"), green}));

    const QRegularExpression bare(QStringLiteral("^\\d+%$"));
    // Matches for example "42% · 1.2 MB/s · 0:03 left". The first group is the percentage, read
    // again at the end.
    const QRegularExpression rated(
        QStringLiteral("^(\\d+)% · \\d+(\\.\\d)? (B|KB|MB)/s · \\d+:\\d\\d left$"));
    // Also makes the calls to front() and back() below valid.
    ASSERT_GE(texts.size(), 100u);
    // The first second shows only the percentage; then every step has a rate.
    EXPECT_TRUE(bare.match(texts.front()).hasMatch()) << texts.front().toStdString();
    // The size of the list stands for "not found", which the check after the loop relies on.
    size_t first_rated = texts.size();
    for (size_t i = 0; i < texts.size(); ++i) {
        if (rated.match(texts[i]).hasMatch()) {
            first_rated = i;
            break;
        }
        EXPECT_TRUE(bare.match(texts[i]).hasMatch()) << texts[i].toStdString();
    }
    ASSERT_LT(first_rated, texts.size()) << "no step showed a rate";
    // Once a rate has been shown, no later step may fall back to the bare percentage.
    for (size_t i = first_rated; i < texts.size(); ++i)
        EXPECT_TRUE(rated.match(texts[i]).hasMatch()) << texts[i].toStdString();
    EXPECT_EQ(rated.match(texts.back()).captured(1), QStringLiteral("100"));
    // Back to 0 of 1 after the verdict, with no text.
    EXPECT_EQ(gui.progress_bar->text(), QString());
}

TEST_F(WindowE2E, DeviceLineFollowsTheSimulatorBetweenRuns) {
    // The watched folder stands for the device's drive: mounting the simulator on it is
    // plugging the device in.
    platform::set_drive_override({sim.mountpoint()});
    const auto shows = [&](const QString &text) {
        return QTest::qWaitFor([&] { return gui.device_status->text() == text; },
                               3 * DeviceWatcher::INTERVAL_MS);
    };
    const QString none = QStringLiteral("No device connected");
    // The folder exists but nothing is mounted on it yet, which must read as no device.
    EXPECT_TRUE(shows(none)) << gui.device_status->text().toStdString();

    // The window is already open, so it has to notice the device through its own watcher.
    ASSERT_TRUE(sim.start({})) << sim.error();
    const QString device = QStringLiteral("Device: SFC_KVB05_FW307 (D:, %1)")
                               .arg(QString::fromStdString(sim.mountpoint()));
    EXPECT_TRUE(shows(device)) << gui.device_status->text().toStdString();

    // While nothing changes, the identity is not read again.
    sim.clear_trace();
    for (int i = 0; i < 2; ++i) {
        // The spy is set up before the look is asked for, so that a quick answer is not missed.
        // Waiting for the signal makes sure that both looks have ended before the trace is read.
        QSignalSpy looked(gui.device_watcher, &DeviceWatcher::looked);
        gui.device_watcher->check();
        ASSERT_TRUE(looked.wait(5000));
    }
    EXPECT_EQ(sim.trace_lines("read "), std::vector<std::string>{});

    // Stopping the simulator plays the unplugging; the line must change with no run and no click.
    ASSERT_TRUE(sim.stop());
    EXPECT_TRUE(shows(none)) << gui.device_status->text().toStdString();
}

// The window's Backups list shows the set a Write SRAM kept, with the folder's total, and its
// Restore, answered Yes at the run's one question, puts the saves back.
TEST_F(WindowE2E, BackupsListsTheSetsAndRestorePutsOneBack) {
    const QByteArray old_sram = QByteArray(32768, 'o');
    ASSERT_TRUE(write_file(QString::fromStdString(sim.state_dir()) + "/sram.bin", old_sram));
    const QString chosen = out_path("new.srm");
    ASSERT_TRUE(write_file(chosen, QByteArray(32768, 'n')));
    start_device({});
    gui.dump_thread->inputs.backup_folder = out_path("backups");
    press(gui.wsram_button, {chosen}, true);
    ASSERT_EQ(questions.size(), 1);

    gui.backups_button->click();
    ASSERT_NE(gui.backups_dialog, nullptr);
    BackupsDialog *dialog = gui.backups_dialog;
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->summary->text().startsWith(out_path("backups") + QStringLiteral("\n")))
        << dialog->summary->text().toStdString();
    EXPECT_TRUE(dialog->summary->text().contains(QStringLiteral(" KB in all.")));
    ASSERT_EQ(dialog->list->topLevelItemCount(), 1);
    const QTreeWidgetItem *row = dialog->list->topLevelItem(0);
    const QString id = QFileInfo(only_backup(".srm")).fileName().left(19);
    EXPECT_EQ(row->text(0), id);
    EXPECT_EQ(row->text(1), QStringLiteral("Write SRAM"));
    EXPECT_EQ(row->text(2), QStringLiteral("the menu and 3 games (GAME 1, GAME 2, GAME 3)"));
    EXPECT_EQ(row->text(3), QStringLiteral("32 KB"));
    // Nothing is offered until a set is chosen.
    EXPECT_FALSE(dialog->restore_button->isEnabled());
    dialog->list->setCurrentItem(dialog->list->topLevelItem(0));
    ASSERT_TRUE(dialog->restore_button->isEnabled());

    questions.clear();
    answer = true;
    const int first = gui.console->document()->blockCount();
    dialog->restore_button->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return gui.backups_dialog == nullptr; }, 5000));
    EXPECT_TRUE(gui.dump_thread->isRunning());
    EXPECT_TRUE(QTest::qWaitFor([&] { return gui.init_button->isEnabled(); }, 60000));
    const std::vector<Line> lines = run_lines(gui, first);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), (Line{QStringLiteral(">Success!"), green}));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith(
        QStringLiteral("Put back the backup set %1 (%2, when the cassette held the menu and 3 "
                       "games (GAME 1, GAME 2, GAME 3))?\n\nWrite ")
            .arg(id, QString(id).replace(10, 1, ' ').replace(13, 1, ':').replace(16, 1, ':'))))
        << questions[0].toStdString();
    ASSERT_TRUE(sim.stop());
    EXPECT_EQ(read_file(QString::fromStdString(sim.state_dir()) + "/sram.bin"), old_sram);
    // What the restore overwrote is a set of its own.
    EXPECT_EQ(list_backup_sets(out_path("backups")).size(), 2u);
}

} // namespace
