// The main window as a user meets it: its start-up state, the dialogs each button asks through,
// the buttons around a real run of the worker, Cancel, and the verdict at the end.
#include "app/console.h"
#include "app/device_watcher.h"
#include "app/dialogs.h"
#include "app/gui.h"
#include "ops/dump_thread.h"
#include "platform/volumes.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The dialogs must be given exactly these strings. Qt splits them at ";;" into the entries of the
// file type list.
const QString rom_filter =
    QStringLiteral("SFC ROM(*.sfc *.smc);;BIN files (*.bin);;All files (*.*)");
const QString map_filter = QStringLiteral("SFC MAP(*.map);;All files (*.*)");
const QString save_filter =
    QStringLiteral("SFC SAVE(*.srm *.sav);;BIN files (*.bin);;All files (*.*)");

// ---- helpers ------------------------------------------------------------------------------

// The seven buttons that a run disables, in the order the window switches them.
std::vector<QPushButton *> operation_buttons(const Gui &gui) {
    // The Update button is left out because it stays enabled during a run; tests look at it on its
    // own.
    return {gui.init_button,  gui.dumpall_button, gui.dump4mb_button, gui.dumpmap_button,
            gui.flash_button, gui.wsram_button,   gui.rsram_button};
}

std::vector<bool> operation_buttons_enabled(const Gui &gui) {
    std::vector<bool> states;
    for (QPushButton *b : operation_buttons(gui))
        states.push_back(b->isEnabled());
    return states;
}

// The 7 must match the number of buttons in operation_buttons(), or no comparison with these can
// succeed.
const std::vector<bool> all_enabled(7, true);
const std::vector<bool> all_disabled(7, false);

// A paragraph reduced to what the tests compare, so that a whole run can be checked against a list
// of expected lines.
struct Line {
    QString text;
    QString colour; // "" for a paragraph without text
    bool operator==(const Line &o) const { return text == o.text && colour == o.colour; }
};

// GoogleTest finds this by its name and argument type and uses it to print lines in failure
// messages instead of raw bytes.
void PrintTo(const Line &line, std::ostream *os) {
    *os << "{\"" << line.text.toStdString() << "\", " << line.colour.toStdString() << "}";
}

Line line_of(const QTextBlock &block) {
    std::set<QString> colours;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
        colours.insert(it.fragment().charFormat().foreground().color().name());
    QString colour;
    // One colour gives its name, such as "#ff0000". Several give "mixed", which equals none of the
    // expected colours, so a line that is partly in the wrong colour fails.
    if (colours.size() == 1)
        colour = *colours.begin();
    else if (colours.size() > 1)
        colour = QStringLiteral("mixed");
    return {block.text(), colour};
}

std::vector<Line> console_lines(const Gui &gui) {
    std::vector<Line> lines;
    for (QTextBlock b = gui.console->document()->begin(); b.isValid(); b = b.next())
        lines.push_back(line_of(b));
    return lines;
}

// The lines after the first `skip` ones.
std::vector<Line> lines_after(const Gui &gui, size_t skip) {
    std::vector<Line> lines = console_lines(gui);
    // The min keeps the erase within the list: with 3 lines and a skip of 5 the result is empty.
    // Tests count the lines before an action and pass that count here to see just what the action
    // added.
    lines.erase(lines.begin(), lines.begin() + std::min(skip, lines.size()));
    return lines;
}

// Whether the log from paragraph `first` on is exactly the rule that closes a run: one
// horizontal line among paragraphs without text.
bool only_the_rule_from(const Gui &gui, int first) {
    int rules = 0;
    for (QTextBlock b = gui.console->document()->findBlockByNumber(first); b.isValid();
         b = b.next()) {
        // trimmed() also removes the line separator that a <br> leaves, so such a paragraph counts
        // as one without text.
        if (!b.text().trimmed().isEmpty())
            return false;
        // Qt keeps an <hr> as a property of the paragraph's format, not as text.
        if (b.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            ++rules;
    }
    // A missing rule fails as well as a doubled one, and so does a first beyond the end, where the
    // loop does not run.
    return rules == 1;
}

// Waits for the worker to end and delivers its queued signals to the window.
bool finish_run(Gui &gui) {
    // While this waits, the window's thread handles no events, so the worker's signals pile up and
    // are delivered by the two calls below. For a thread that was never started it returns true at
    // once. A false result means the worker was still busy after 20 seconds.
    const bool ended = gui.dump_thread->wait(20000);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return ended;
}

const Line white(const char *text) {
    return {QString::fromUtf8(text), QStringLiteral("#ffffff")};
}
const Line green(const char *text) {
    return {QString::fromUtf8(text), QStringLiteral("#00ff00")};
}
const Line red(const char *text) {
    return {QString::fromUtf8(text), QStringLiteral("#ff0000")};
}

// A device drive directory holding a T-DRIVER.DMP with the given identity at 0x8000, or none.
class DriveDir {
public:
    explicit DriveDir(const QByteArray &identity = QByteArray()) {
        if (!identity.isEmpty()) {
            // 64 KB of zeros with the identity laid over the bytes from 0x8000. As many bytes go
            // in as come out, so the file keeps its size.
            QByteArray dmp(0x10000, '\0');
            dmp.replace(0x8000, identity.size(), identity);
            QFile f(dmp_path());
            if (f.open(QIODevice::WriteOnly))
                f.write(dmp);
        }
        // Set after the file has been written and closed, so a scan cannot meet half of it. From
        // here on the scan sees this directory as the drive, not what is plugged into the machine.
        platform::set_drive_override({dir.path().toStdString()});
    }
    // Clears the override whoever set it. Where two drives exist at once, the one made later is in
    // force until it goes, and after that neither is.
    ~DriveDir() { platform::set_drive_override({}); }
    QString dmp_path() const { return dir.path() + QStringLiteral("/T-DRIVER.DMP"); }
    QString path() const { return dir.path(); }

protected:
    QTemporaryDir dir;
};

// A drive whose T-DRIVER.DMP is a FIFO: the worker's scan blocks in opening it until
// release(), so a test can act while a run is certainly in progress. The run then ends with
// "No device." (a FIFO cannot be read at an offset).
class BlockingDrive : public DriveDir {
public:
    BlockingDrive() { ok = mkfifo(QFile::encodeName(dmp_path()).constData(), 0600) == 0; }
    ~BlockingDrive() {
        if (writer < 0) // best effort, so that a failed test does not leave the worker stuck
            writer = ::open(QFile::encodeName(dmp_path()).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    // Lets the blocked worker go on; waits (up to 10 s) for a reader to have opened the FIFO.
    // The write end stays open until the drive is destroyed, so a reopen by the scan does not
    // block again. Never a blocking open: a scan that passed over the FIFO without opening it
    // would leave that open, and the test, waiting for ever.
    void release() {
        for (int waited = 0; writer < 0 && waited < 10000; ++waited) {
            writer = ::open(QFile::encodeName(dmp_path()).constData(), O_WRONLY | O_NONBLOCK);
            if (writer < 0)
                QThread::msleep(1);
        }
    }
    bool ok = false;

private:
    // Stays -1 until release(); the destructor reads from it whether a worker may still be
    // waiting.
    int writer = -1;
};

// Answers the window's file dialogs from a list and records what was asked.
class DialogAnswers {
public:
    explicit DialogAnswers(std::vector<QString> answers) : answers_(std::move(answers)) {
        // The hook keeps a pointer to this object, so the object must stay in place until its
        // destructor removes the hook.
        set_file_dialog_hook([this](const FileDialogRequest &r) {
            asked.push_back(r);
            // Once the list is used up, a dialog counts as cancelled. An unexpected extra one is
            // thus recorded in asked and fails a check there instead of stopping the test run.
            if (answers_.empty())
                return QString();
            QString a = answers_.front();
            answers_.erase(answers_.begin());
            return a;
        });
    }
    ~DialogAnswers() { set_file_dialog_hook({}); }
    std::vector<FileDialogRequest> asked;

private:
    std::vector<QString> answers_;
};

// Compares all four parts of a request at once. With the empty description, the failure text is
// made from the matcher's name and its arguments.
MATCHER_P4(Dialog, kind, caption, dir, filter, "") {
    return arg.kind == kind && arg.caption == caption && arg.dir == dir && arg.filter == filter;
}

// ---- the window at rest ------------------------------------------------------------------

// What a user sees before pressing anything: the start-up lines (the system's own texts), an
// idle bar, every button usable, each under its label in its box.
TEST(Gui, StartsIdleWithTheThreeGreenLinesAndEveryButtonUsable) {
    Gui gui;
    EXPECT_THAT(console_lines(gui),
                ElementsAre(green("For Vantle cassette: Need firmware "
                                  "SFC_KVB05_FW307/GEN_KVB05_FW313 or higher"),
                            green("Please initial first."), Line{QString(), QString()}));
    EXPECT_EQ(gui.progress_bar->value(), 0);
    EXPECT_EQ(gui.progress_bar->text(), QString()) << "no 0% before anything ran";
    EXPECT_EQ(operation_buttons_enabled(gui), all_enabled);
    EXPECT_TRUE(gui.update_button->isEnabled());
    EXPECT_FALSE(gui.cancel_button->isEnabled()) << "nothing to cancel";
    EXPECT_EQ(gui.run_status->text(), QString());

    const struct {
        QPushButton *button;
        const char *label;
        QGroupBox *box;
        const char *title;
    } buttons[] = {
        {gui.init_button, "Init", gui.info_box, "Info"},
        {gui.update_button, "Update", gui.info_box, "Info"},
        {gui.dumpall_button, "Dump All", gui.rom_box, "ROM"},
        {gui.dump4mb_button, "Dump 4MB", gui.rom_box, "ROM"},
        {gui.dumpmap_button, "Dump Map", gui.rom_box, "ROM"},
        {gui.flash_button, "Flash", gui.rom_box, "ROM"},
        {gui.rsram_button, "Read SRAM", gui.sram_box, "SRAM"},
        {gui.wsram_button, "Write SRAM", gui.sram_box, "SRAM"},
    };
    for (const auto &b : buttons) {
        SCOPED_TRACE(b.label);
        EXPECT_EQ(b.button->text(), QString::fromUtf8(b.label));
        EXPECT_TRUE(b.box->isAncestorOf(b.button));
        EXPECT_EQ(b.box->title(), QString::fromUtf8(b.title));
    }

    // Shown at its narrowest: the log keeps its width, the buttons stand to its right and the
    // bar under it.
    gui.show();
    gui.resize(1, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(gui.console->width(), 400);
    EXPECT_GE(gui.rom_box->x(), gui.console->x() + gui.console->width());
    EXPECT_GE(gui.progress_bar->y(), gui.console->y() + gui.console->height());
}

// ---- dialogs ------------------------------------------------------------------------------

struct DialogSlot {
    const char *name;
    QPushButton *Gui::*button;
    int op;
    FileDialogKind kind;
    const char *caption;
    const QString *filter;
    QString RunInputs::*filled;
    QString RunInputs::*untouched;
};

const DialogSlot dialog_slots[] = {
    {"Dump All", &Gui::dumpall_button, OP_DUMP_ALL, FileDialogKind::Save, "Save File", &rom_filter,
     &RunInputs::file_name, &RunInputs::map_file_name},
    {"Dump 4MB", &Gui::dump4mb_button, OP_DUMP_4MB, FileDialogKind::Save, "Save File", &rom_filter,
     &RunInputs::file_name, &RunInputs::map_file_name},
    {"Dump Map", &Gui::dumpmap_button, OP_DUMP_MAP, FileDialogKind::Save, "Map File", &map_filter,
     &RunInputs::map_file_name, &RunInputs::file_name},
    {"Read SRAM", &Gui::rsram_button, OP_READ_SRAM, FileDialogKind::Save, "Save File", &save_filter,
     &RunInputs::file_name, &RunInputs::map_file_name},
    {"Write SRAM", &Gui::wsram_button, OP_WRITE_SRAM, FileDialogKind::Open, "Save File",
     &save_filter, &RunInputs::file_name, &RunInputs::map_file_name},
};

TEST(Gui, EachFileButtonAsksItsDialogAndStartsARunWithThePath) {
    for (const DialogSlot &s : dialog_slots) {
        SCOPED_TRACE(s.name);
        DriveDir no_device;
        Gui gui;
        gui.dump_thread->inputs.file_name = QStringLiteral("earlier-rom");
        gui.dump_thread->inputs.map_file_name = QStringLiteral("earlier-map");
        const QString chosen = QStringLiteral("/chosen/") + QString::fromUtf8(s.name);
        DialogAnswers answers({chosen});
        const size_t before = console_lines(gui).size();

        (gui.*s.button)->click();

        EXPECT_THAT(answers.asked, ElementsAre(Dialog(s.kind, QString::fromUtf8(s.caption),
                                                      QStringLiteral("./"), *s.filter)));
        EXPECT_EQ(gui.dump_thread->inputs.op, s.op);
        EXPECT_EQ(gui.dump_thread->inputs.*s.filled, chosen);
        EXPECT_THAT((gui.dump_thread->inputs.*s.untouched).toStdString(), HasSubstr("earlier-"));
        EXPECT_EQ(operation_buttons_enabled(gui), all_disabled);

        ASSERT_TRUE(finish_run(gui));
        const std::vector<Line> run = lines_after(gui, before);
        if (s.op == OP_WRITE_SRAM) {
            // The save file is judged before the device is looked for.
            const QString &shown = chosen;
            ASSERT_GE(run.size(), 4u);
            EXPECT_THAT(std::vector<Line>(run.begin(), run.begin() + 4),
                        ElementsAre(white(("Write sram from: " + shown).toUtf8().constData()),
                                    red(("Load sram file error: the save file (" + shown +
                                         ") cannot be used: it does not exist.")
                                            .toUtf8()
                                            .constData()),
                                    red("Nothing was written; the save memory is as it was."),
                                    red(">Failure!")));
            EXPECT_EQ(operation_buttons_enabled(gui), all_enabled);
            continue;
        }
        ASSERT_GE(run.size(), 3u);
        EXPECT_EQ(run[0], red("No device."));
        EXPECT_EQ(run[1], white(QStringLiteral("D: (%1): no T-DRIVER.DMP, passed over.")
                                    .arg(no_device.path())
                                    .toUtf8()
                                    .constData()));
        EXPECT_EQ(run[2], red(">Failure!"));
        EXPECT_EQ(operation_buttons_enabled(gui), all_enabled);
    }
}

TEST(Gui, CancelledDialogLeavesTheWindowAsItWas) {
    for (const DialogSlot &s : dialog_slots) {
        SCOPED_TRACE(s.name);
        DriveDir no_device;
        Gui gui;
        gui.dump_thread->inputs.file_name = QStringLiteral("earlier-rom");
        gui.dump_thread->inputs.map_file_name = QStringLiteral("earlier-map");
        gui.setProgress(3, 7);
        QSignalSpy started(gui.dump_thread, &QThread::started);
        const QString log = gui.console->toHtml();
        DialogAnswers answers({QString()});

        (gui.*s.button)->click();
        QCoreApplication::processEvents();

        EXPECT_EQ(answers.asked.size(), 1u);
        // The code is stored before the dialog shows, cancelled or not.
        EXPECT_EQ(gui.dump_thread->inputs.op, s.op);
        EXPECT_EQ(gui.dump_thread->inputs.file_name, QStringLiteral("earlier-rom"));
        EXPECT_EQ(gui.dump_thread->inputs.map_file_name, QStringLiteral("earlier-map"));
        EXPECT_EQ(started.count(), 0);
        EXPECT_FALSE(gui.dump_thread->isRunning());
        EXPECT_EQ(operation_buttons_enabled(gui), all_enabled);
        EXPECT_EQ(gui.console->toHtml(), log);
        EXPECT_EQ(gui.progress_bar->value(), 3);
        EXPECT_EQ(gui.progress_bar->maximum(), 7);
    }
}

TEST(Gui, FlashAsksForTheRomThenTheMapAndStartsOnlyWithBoth) {
    struct Case {
        const char *name;
        std::vector<QString> answers;
        size_t dialogs;
        const char *file_name;
        const char *map_file_name;
        bool starts;
    };
    const Case cases[] = {
        {"ROM cancelled", {QString()}, 1, "earlier-rom", "earlier-map", false},
        {"map cancelled",
         {QStringLiteral("/r/game.sfc"), QString()},
         2,
         "/r/game.sfc",
         "earlier-map",
         false},
        {"both chosen",
         {QStringLiteral("/r/game.sfc"), QStringLiteral("/r/game.map")},
         2,
         "/r/game.sfc",
         "/r/game.map",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DriveDir no_device;
        Gui gui;
        gui.dump_thread->inputs.file_name = QStringLiteral("earlier-rom");
        gui.dump_thread->inputs.map_file_name = QStringLiteral("earlier-map");
        QSignalSpy started(gui.dump_thread, &QThread::started);
        DialogAnswers answers(c.answers);

        gui.flash_button->click();

        ASSERT_EQ(answers.asked.size(), c.dialogs);
        EXPECT_THAT(answers.asked[0], Dialog(FileDialogKind::Open, QStringLiteral("ROM File"),
                                             QStringLiteral("./"), rom_filter));
        if (c.dialogs > 1) {
            EXPECT_THAT(answers.asked[1], Dialog(FileDialogKind::Open, QStringLiteral("Map File"),
                                                 QStringLiteral("./"), map_filter));
        }
        EXPECT_EQ(gui.dump_thread->inputs.op, OP_FLASH);
        EXPECT_EQ(gui.dump_thread->inputs.file_name, QString::fromUtf8(c.file_name));
        EXPECT_EQ(gui.dump_thread->inputs.map_file_name, QString::fromUtf8(c.map_file_name));
        EXPECT_EQ(operation_buttons_enabled(gui), c.starts ? all_disabled : all_enabled);
        ASSERT_TRUE(finish_run(gui));
        EXPECT_EQ(started.count(), c.starts ? 1 : 0);
    }
}

// ---- runs ---------------------------------------------------------------------------------

TEST(Gui, ButtonsDuringAndAfterARealRun) {
    DriveDir old_firmware(QByteArrayLiteral("SFC_KVB05_FW306"));
    Gui gui;
    const size_t before = console_lines(gui).size();

    gui.init_button->click();
    EXPECT_EQ(gui.dump_thread->inputs.op, OP_INIT);
    EXPECT_EQ(operation_buttons_enabled(gui), all_disabled);
    EXPECT_TRUE(gui.update_button->isEnabled());

    ASSERT_TRUE(finish_run(gui));
    const std::vector<Line> run = lines_after(gui, before);
    ASSERT_GE(run.size(), 3u);
    EXPECT_EQ(run[0], white("Device: SFC_KVB05_FW306"));
    EXPECT_EQ(run[1], red("Need at least SFC_KVB05_FW307."));
    EXPECT_EQ(run[2], red(">Failure!"));
    EXPECT_TRUE(only_the_rule_from(gui, int(before) + 3)) << gui.console->toHtml().toStdString();
    EXPECT_EQ(operation_buttons_enabled(gui), all_enabled);
    EXPECT_TRUE(gui.update_button->isEnabled());
}

TEST(Gui, UpdateDuringARunIsIgnoredAndWorksAfterIt) {
    Gui gui;
    {
        BlockingDrive drive;
        const size_t before = console_lines(gui).size();
        ASSERT_TRUE(drive.ok);
        QSignalSpy started(gui.dump_thread, &QThread::started);
        gui.init_button->click();
        ASSERT_TRUE(gui.dump_thread->isRunning());

        gui.update_button->click();
        EXPECT_EQ(gui.dump_thread->inputs.op, OP_INIT);
        EXPECT_EQ(operation_buttons_enabled(gui), all_disabled);
        // Said at once, so the click is not taken for lost, and beside the run's log.
        EXPECT_EQ(gui.run_status->text(),
                  QStringLiteral("A run is in progress: press Update again once it has ended."));

        drive.release();
        ASSERT_TRUE(finish_run(gui));
        EXPECT_EQ(started.count(), 1);
        const std::vector<Line> run = lines_after(gui, before);
        ASSERT_GE(run.size(), 3u);
        EXPECT_EQ(run[0], red("No device."));
        // The FIFO is no file the scan may open.
        EXPECT_EQ(run[1], white(QStringLiteral("D: (%1): T-DRIVER.DMP cannot be read, passed over.")
                                    .arg(drive.path())
                                    .toUtf8()
                                    .constData()));
        EXPECT_EQ(run[2], red(">Failure!"));
        // The run's reason replaces the remark once the verdict is in.
        EXPECT_EQ(gui.run_status->text(), QStringLiteral("No device."));
        EXPECT_EQ(operation_buttons_enabled(gui), all_enabled);
    }

    // Once idle, Update starts its own run; a cassette-only device declines the update.
    DriveDir sfc(QByteArrayLiteral("SFC_KVB05_FW306"));
    const size_t before = console_lines(gui).size();
    gui.update_button->click();
    EXPECT_EQ(gui.dump_thread->inputs.op, OP_UPDATE_FIRMWARE);
    EXPECT_EQ(operation_buttons_enabled(gui), all_disabled);
    ASSERT_TRUE(finish_run(gui));
    const std::vector<Line> run = lines_after(gui, before);
    ASSERT_GE(run.size(), 3u);
    EXPECT_EQ(run[1], red("Not support update firmware for this device"));
    EXPECT_EQ(run[2], red(">Failure!"));
    EXPECT_EQ(operation_buttons_enabled(gui), all_enabled);
}

// Past a point of no return Cancel is off, and says why; back at a check that may be stopped,
// it is on again. The failure's reason and what it left then stand beside the log, and a No
// ends in a plain verdict, not a red one.
TEST(Gui, CancelFollowsThePointOfNoReturnAndTheVerdictCarriesTheReason) {
    Gui gui;
    BlockingDrive drive;
    ASSERT_TRUE(drive.ok);
    // Held in the scan: the run is certainly in progress.
    gui.init_button->click();
    ASSERT_TRUE(gui.dump_thread->isRunning());
    EXPECT_TRUE(gui.cancel_button->isEnabled());

    emit gui.dump_thread->cancellable_changed(false);
    EXPECT_FALSE(gui.cancel_button->isEnabled());
    EXPECT_EQ(gui.cancel_button->toolTip(),
              QStringLiteral("The cassette is being written: stopping now would leave it "
                             "half-written."));
    gui.cancel_button->click(); // a disabled button takes no click
    EXPECT_TRUE(gui.dump_thread->cancellable());
    emit gui.dump_thread->cancellable_changed(true);
    EXPECT_TRUE(gui.cancel_button->isEnabled());
    EXPECT_EQ(gui.cancel_button->toolTip(), QString());

    drive.release();
    ASSERT_TRUE(finish_run(gui));
    EXPECT_FALSE(gui.cancel_button->isEnabled());
    EXPECT_EQ(gui.run_status->text(), QStringLiteral("No device."));

    // The verdict as the worker gives it, reason and what is left first.
    const size_t before = console_lines(gui).size();
    emit gui.dump_thread->failed(QStringLiteral("Flash rom failed at 131072."),
                                 QStringLiteral("Chip 0 is erased."), false);
    gui.print_error(0);
    EXPECT_EQ(gui.run_status->text(),
              QStringLiteral("Flash rom failed at 131072.\nChip 0 is erased."));
    EXPECT_EQ(lines_after(gui, before).front(), red(">Failure!"));

    const size_t after_no = console_lines(gui).size();
    emit gui.dump_thread->failed(QStringLiteral("Not flashed: the answer was No."), QString(),
                                 true);
    gui.print_error(0);
    EXPECT_EQ(lines_after(gui, after_no).front(), white(">Failure!"));
    // The next failure is red again.
    const size_t after_red = console_lines(gui).size();
    gui.print_error(0);
    EXPECT_EQ(lines_after(gui, after_red).front(), red(">Failure!"));
}

// The verdict enables the buttons just before the thread ends; a button pressed in between
// starts nothing and must not leave the window with every button disabled.
TEST(Gui, AStartWhileTheThreadIsEndingChangesNothing) {
    Gui gui;
    // Declared after the window so that it is destroyed first: if a check ends the test early, its
    // destructor lets the worker go before the window is torn down.
    BlockingDrive drive;
    ASSERT_TRUE(drive.ok);
    QSignalSpy started(gui.dump_thread, &QThread::started);
    gui.init_button->click();
    ASSERT_TRUE(gui.dump_thread->isRunning());
    gui.print_error(1); // as if the verdict had arrived ahead of the thread's end

    gui.init_button->click();
    // Starting a QThread that is still running does nothing, so disabling the buttons for such a
    // start would leave no later verdict of its own to enable them.
    EXPECT_EQ(operation_buttons_enabled(gui), all_enabled);
    EXPECT_FALSE(gui.cancel_button->isEnabled());

    drive.release();
    ASSERT_TRUE(finish_run(gui));
    // The spy counts real thread starts: the second click must not have added one, not even after
    // the first run ended.
    EXPECT_EQ(started.count(), 1);
}

TEST(Gui, ClosingDuringARunAsksFirst) {
    struct Case {
        const char *name;
        bool running;
        bool answer;
        // How often the user is asked: an idle window must close without a question.
        int questions;
        bool closes;
    };
    const Case cases[] = {
        {"idle", false, false, 0, true},
        {"running, user says no", true, false, 1, false},
        {"running, user says yes", true, true, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BlockingDrive drive;
        ASSERT_TRUE(drive.ok);
        Gui gui;
        gui.show();
        std::vector<QString> questions;
        // Answers in place of a message box, which would wait for a user. The hook refers to
        // locals of this round and is removed before the round ends.
        set_question_hook([&](const QString &, const QString &text) {
            questions.push_back(text);
            return c.answer;
        });
        if (c.running)
            gui.info();

        // close() returns false when the window refuses the close event, so the result and the
        // visibility must agree.
        EXPECT_EQ(gui.close(), c.closes);
        EXPECT_EQ(gui.isVisible(), !c.closes);
        ASSERT_EQ(int(questions.size()), c.questions);
        if (c.questions) {
            // Just the two phrases that carry the warning are fixed; the wording around them may
            // change.
            EXPECT_THAT(questions[0].toStdString(), HasSubstr("writing or reading the cassette"));
            EXPECT_THAT(questions[0].toStdString(), HasSubstr("half-written"));
        }
        set_question_hook({});
        if (c.running) {
            // The worker is still blocked in the FIFO even when the window has closed, so it is
            // let go and waited for before the window is destroyed.
            drive.release();
            ASSERT_TRUE(finish_run(gui));
        }
    }
}

// ---- verdict and progress -----------------------------------------------------------------

TEST(Gui, VerdictWritesItsLineAndARuleAndResetsTheWindow) {
    struct Case {
        int err;
        std::vector<Line> verdict;
    };
    // 1 means success and 0 failure, the reverse of an exit status. A value of 2 writes no
    // verdict, just the rule.
    const Case cases[] = {
        {0, {red(">Failure!")}},
        {1, {green(">Success!")}},
        {2, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.err);
        Gui gui;
        // Puts the window into the state of a run in progress, so that the reset by print_error()
        // has something to undo.
        gui.setEnabledButtons(false);
        gui.setProgress(5, 10);
        const int before = gui.console->document()->blockCount();

        gui.print_error(c.err);

        const std::vector<Line> added = lines_after(gui, size_t(before));
        // At least one paragraph more than the verdict, for the rule. This also keeps the range
        // built below inside the list.
        ASSERT_GE(added.size(), c.verdict.size() + 1);
        EXPECT_EQ(std::vector<Line>(added.begin(), added.begin() + c.verdict.size()), c.verdict);
        EXPECT_TRUE(only_the_rule_from(gui, before + int(c.verdict.size())))
            << gui.console->toHtml().toStdString();
        EXPECT_EQ(gui.progress_bar->minimum(), 0);
        EXPECT_EQ(gui.progress_bar->maximum(), 1);
        EXPECT_EQ(gui.progress_bar->value(), 0);
        EXPECT_EQ(operation_buttons_enabled(gui), all_enabled);
    }
}

TEST(Gui, ProgressTakesItsMaximumBeforeItsValue) {
    Gui gui;
    // A fresh bar runs from 0 to 1, and QProgressBar ignores a value outside its range. Setting 5
    // before the maximum of 10 would therefore leave the bar at 0.
    gui.setProgress(5, 10);
    EXPECT_EQ(gui.progress_bar->minimum(), 0);
    EXPECT_EQ(gui.progress_bar->maximum(), 10);
    EXPECT_EQ(gui.progress_bar->value(), 5);
    gui.setProgress(1, 1);
    EXPECT_EQ(gui.progress_bar->maximum(), 1);
    EXPECT_EQ(gui.progress_bar->value(), 1);
    // Write SRAM's last step counts a whole chunk past a file that is not a multiple of 2048:
    // the bar is full then, not left at the step before.
    for (const auto &step : std::vector<std::pair<int, int>>{{6144, 5000}, {2048, 100}}) {
        // Back to an empty bar each time, so that a full one left by the step before cannot pass
        // for the expected result.
        gui.setProgress(0, 1);
        gui.setProgress(step.first, step.second);
        EXPECT_EQ(gui.progress_bar->maximum(), step.second);
        // A 5000-byte file takes three chunks of 2048, so the last step reports 6144, which has to
        // show as 5000 of 5000. Likewise 2048 shows as 100 of 100.
        EXPECT_EQ(gui.progress_bar->value(), step.second) << step.first;
    }
}

// The worker's lines are plain text: a tag in one shows as typed.
TEST(Gui, WorkerLinesReachTheLogAsTypedInTheirColours) {
    Gui gui;
    const size_t before = console_lines(gui).size();
    emit gui.dump_thread->msg(QStringLiteral("plain <i>x</i>"));
    emit gui.dump_thread->ok(QStringLiteral("good"));
    emit gui.dump_thread->err(QStringLiteral("bad"));
    emit gui.dump_thread->set_progress(2, 4);
    EXPECT_THAT(lines_after(gui, before),
                ElementsAre(white("plain <i>x</i>"), green("good"), red("bad")));
    EXPECT_EQ(gui.progress_bar->value(), 2);
    EXPECT_EQ(gui.progress_bar->maximum(), 4);
}

TEST(Gui, AWaitShowsABusyBarWithWhatAndHowLongUntilProgressComes) {
    Gui gui;
    gui.dump_thread->inputs.op = OP_FLASH;
    emit gui.dump_thread->set_progress(3, 10);
    emit gui.dump_thread->busy(QStringLiteral("Erasing chip 0"), 0);
    EXPECT_EQ(gui.progress_bar->minimum(), 0);
    EXPECT_EQ(gui.progress_bar->maximum(), 0);
    EXPECT_EQ(gui.progress_bar->text(), QStringLiteral("Erasing chip 0 · 0 s"));
    emit gui.dump_thread->busy(QStringLiteral("Erasing chip 0"), 12);
    EXPECT_EQ(gui.progress_bar->text(), QStringLiteral("Erasing chip 0 · 12 s"));

    // The next progress ends the wait; steps that are no bytes show a bare percentage.
    emit gui.dump_thread->set_progress(1, 2);
    EXPECT_EQ(gui.progress_bar->maximum(), 2);
    EXPECT_EQ(gui.progress_bar->text(), QStringLiteral("50%"));
    emit gui.dump_thread->busy(QStringLiteral("Restarting the device"), 4);
    gui.print_error(1);
    EXPECT_EQ(gui.progress_bar->maximum(), 1);
    // Idle, the bar shows no "0%".
    EXPECT_EQ(gui.progress_bar->text(), QString());
}

// A run of several passes (Flash: its backup, the map, the write, the check) says which one the
// bar counts, until the run ends.
TEST(Gui, TheBarSaysWhichPassItCounts) {
    Gui gui;
    gui.dump_thread->inputs.op = OP_FLASH;
    emit gui.dump_thread->progress_pass(QStringLiteral("Check"));
    emit gui.dump_thread->set_progress(1, 4);
    EXPECT_EQ(gui.progress_bar->text(), QStringLiteral("Check · 25%"));
    gui.print_error(1);
    gui.dump_thread->inputs.op = OP_INIT;
    emit gui.dump_thread->set_progress(1, 2);
    EXPECT_EQ(gui.progress_bar->text(), QStringLiteral("50%")) << "a new run has no pass yet";
}

// ---- the device line ----------------------------------------------------------------------

TEST(Gui, DeviceLineIsLeftAloneWhileARunUsesTheDevice) {
    DriveDir device(QByteArrayLiteral("SFC_KVB05_FW307"));
    Gui gui;
    // The line names the identity, the drive letter and the folder, so the expected text is built
    // from the temporary path.
    const QString device_line =
        QStringLiteral("Device: SFC_KVB05_FW307 (D:, %1)").arg(device.path());
    // The first look, once the window is up, on the watcher's own thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return gui.device_status->text() == device_line; }, 5000))
        << gui.device_status->text().toStdString();

    // Takes over the drive override, so from here on the first device can no longer be found,
    // while the run blocks on the new drive.
    BlockingDrive other;
    ASSERT_TRUE(other.ok);
    gui.init_button->click();
    ASSERT_TRUE(gui.dump_thread->isRunning());
    // The device went away, but nothing looks while the run has it.
    gui.device_watcher->check(true);
    // The old text has to stay, although a look at the drives would now find no device.
    EXPECT_EQ(gui.device_status->text(), device_line);

    other.release();
    ASSERT_TRUE(finish_run(gui));
    // The test does not call check() again: the watcher has to look by itself once the run is
    // over, or the line would keep naming a device that is gone.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return gui.device_status->text() == QStringLiteral("No device connected"); }, 5000))
        << gui.device_status->text().toStdString();
}

// Looks asked for while one runs are not doubled: they wait, and one more look follows.
TEST(Gui, LooksAtTheDrivesAreNeverDoubled) {
    DriveDir device(QByteArrayLiteral("SFC_KVB05_FW307"));
    Gui gui;
    // Waits for the window's first look to report, so that it is not counted among those asked for
    // below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !gui.device_watcher->status().isEmpty(); }, 5000));
    QSignalSpy looked(gui.device_watcher, &DeviceWatcher::looked);
    // Compared as a difference, because the window has already made at least one look of its own.
    const int before = gui.device_watcher->looks_started();
    // Five requests in a row, one of them with the other argument, so both forms are merged.
    for (int i = 0; i < 5; ++i)
        gui.device_watcher->check(i == 2);
    // The first request starts a look and the other four wait for it: one more started, not five.
    EXPECT_EQ(gui.device_watcher->looks_started(), before + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return looked.count() >= 2; }, 5000));
    // The four waiting requests share a single further look, which makes two in all.
    EXPECT_EQ(gui.device_watcher->looks_started(), before + 2);
    // A short extra wait, so that a third look, if one had been queued, would have time to report.
    QTest::qWait(100);
    EXPECT_EQ(looked.count(), 2);
}

// With no device found, a button says so before it asks for a file, with why each drive was
// passed over, and offers to choose the device's folder: declined, nothing is asked or started;
// chosen, that folder is the drive the run uses.
TEST(Gui, WithoutADeviceSaysSoBeforeTheFileAndUsesTheFolderChosen) {
    const DriveDir device(QByteArrayLiteral("SFC_KVB05_FW306"));
    const DriveDir not_a_device; // made last: the only drive the window sees
    for (const bool choose : {false, true}) {
        SCOPED_TRACE(choose);
        platform::set_drive_override({not_a_device.path().toStdString()});
        Gui gui;
        QSignalSpy looked(gui.device_watcher, &DeviceWatcher::looked);
        ASSERT_TRUE(looked.wait(5000));
        QStringList asked;
        set_question_hook([&](const QString &, const QString &text) {
            asked << QStringLiteral("question: ") + text;
            return choose;
        });
        set_file_dialog_hook([&](const FileDialogRequest &r) {
            asked << (r.kind == FileDialogKind::Folder ? QStringLiteral("folder")
                                                       : QStringLiteral("file"));
            return r.kind == FileDialogKind::Folder ? device.path()
                                                    : device.path() + QStringLiteral("/cart.sfc");
        });
        const size_t before = console_lines(gui).size();
        gui.dumpall_button->click();
        set_question_hook({});
        set_file_dialog_hook({});

        ASSERT_FALSE(asked.isEmpty());
        EXPECT_EQ(asked[0], QStringLiteral("question: No device found.\nD: (%1): no T-DRIVER.DMP, "
                                           "passed over.\n\nChoose the device's folder? It is "
                                           "used until the window closes, as vantle-client "
                                           "--drive DIR would use it.")
                                .arg(not_a_device.path()));
        if (!choose) {
            EXPECT_EQ(asked.size(), 1);
            EXPECT_FALSE(gui.dump_thread->isRunning());
            EXPECT_EQ(gui.run_status->text(), QStringLiteral("No device found."));
            EXPECT_EQ(operation_buttons_enabled(gui), all_enabled);
            continue;
        }
        EXPECT_EQ(asked.mid(1), QStringList({"folder", "file"}));
        ASSERT_TRUE(finish_run(gui));
        const std::vector<Line> run = lines_after(gui, before);
        ASSERT_GE(run.size(), 2u);
        EXPECT_EQ(run[0], white("Device: SFC_KVB05_FW306"));
        EXPECT_EQ(run[1], red("Need at least SFC_KVB05_FW307."));
    }
    platform::set_drive_override({});
}

} // namespace
