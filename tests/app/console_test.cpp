// The log view: how each kind of line looks, that markup is taken as markup, and that the
// view follows the newest line.
#include "app/console.h"
#include "app/dialogs.h"
#include "ops/host_path.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <set>

#include <sys/stat.h>

namespace {

// The colours used by the text of one paragraph.
std::set<QString> colours_of(const QTextBlock &block) {
    // A set, so a paragraph in one colour gives one entry however many fragments it has, and a
    // paragraph without text gives an empty set.
    std::set<QString> colours;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
        colours.insert(it.fragment().charFormat().foreground().color().name());
    return colours;
}

// Checks the fixed look: white space around it aside, the log must stay black with a 9-point
// Courier whatever state the window is in.
TEST(Console, LooksLikeATerminalAndCannotBeEdited) {
    // Declared before the console so that it is destroyed after it; the child then leaves its
    // parent first and is not deleted twice.
    QWidget window;
    Console console(&window);
    EXPECT_EQ(console.minimumWidth(), 400);
    EXPECT_TRUE(console.isReadOnly());
    // Qt picks the colour group by the window's state, so a background set for the active group
    // alone would change when the window loses focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        EXPECT_EQ(console.palette().brush(group, QPalette::Base).color(), QColor(0, 0, 0, 255))
            << "colour group " << group;
        // The colour alone is not enough: a brush with another pattern would not fill the
        // background with it.
        EXPECT_EQ(console.palette().brush(group, QPalette::Base).style(), Qt::SolidPattern);
    }
    EXPECT_EQ(console.font().family(), QStringLiteral("Courier"));
    EXPECT_EQ(console.font().pointSize(), 9);
    EXPECT_EQ(console.font().weight(), QFont::Normal);
    EXPECT_FALSE(console.font().italic());
    // A plain QTextEdit underneath: no meta-object of its own.
    EXPECT_EQ(console.metaObject(), &QTextEdit::staticMetaObject);
}

// Read-only must block the keyboard without taking away selection by mouse, which users need to
// copy from the log.
TEST(Console, TextCanBeSelectedButNotTyped) {
    QWidget window;
    Console console(&window);
    window.resize(500, 300);
    window.show();
    // The console is in no layout, so it gets its size by hand; the click below needs real text
    // positions.
    console.resize(480, 280);
    console.log_msg(QStringLiteral("selectable words"));
    const QString before = console.toPlainText();

    console.setFocus();
    QTest::keyClicks(&console, QStringLiteral("typed"));
    QTest::keyClick(&console, Qt::Key_Backspace);
    EXPECT_EQ(console.toPlainText(), before);

    // find() returns a cursor with the word selected. Moving it two characters in drops that
    // selection and leaves a point inside "words", whose rectangle tells where to click.
    QTextCursor inside_word = console.document()->find(QStringLiteral("words"));
    inside_word.setPosition(inside_word.selectionStart() + 2);
    // The viewport, not the console itself, takes the mouse events, and cursorRect() is in
    // viewport coordinates.
    QTest::mouseDClick(console.viewport(), Qt::LeftButton, Qt::NoModifier,
                       console.cursorRect(inside_word).center());
    EXPECT_EQ(console.textCursor().selectedText(), QStringLiteral("words"));
}

struct KindCase {
    const char *name;
    void (Console::*log)(const QString &);
    const char *colour;
};

TEST(Console, EachKindAddsOneParagraphInItsColour) {
    const KindCase cases[] = {
        {"msg", &Console::log_msg, "#ffffff"},
        {"ok", &Console::log_ok, "#00ff00"},
        {"err", &Console::log_err, "#ff0000"},
    };
    QWidget window;
    Console console(&window);
    (console.*cases[0].log)(QStringLiteral("first line"));
    // A line was logged before the loop because an empty document already has one paragraph: the
    // first message fills it and would not raise the count.
    for (const KindCase &c : cases) {
        SCOPED_TRACE(c.name);
        const int blocks = console.document()->blockCount();
        (console.*c.log)(QStringLiteral("a line with  two blanks"));
        ASSERT_EQ(console.document()->blockCount(), blocks + 1);
        const QTextBlock last = console.document()->lastBlock();
        // Rich text folds runs of white space, as the log always has.
        EXPECT_EQ(last.text(), QStringLiteral("a line with two blanks"));
        // Exactly one colour is allowed. The cases share one console, so a colour carried over
        // from the line before would show up here.
        EXPECT_EQ(colours_of(last), std::set<QString>{QString::fromLatin1(c.colour)});
    }
}

TEST(Console, LinesShowAsTypedNeverAsMarkup) {
    QWidget window;
    Console console(&window);
    // A file name or a device's identity may hold any of these; each is a character.
    const QString typed = QStringLiteral("Device: <b>bold</b> &amp; x<y \"q\" 'a'");
    console.log_msg(typed);
    const QTextBlock line = console.document()->lastBlock();
    EXPECT_EQ(line.text(), typed);
    for (QTextBlock::iterator it = line.begin(); !it.atEnd(); ++it)
        EXPECT_NE(it.fragment().charFormat().fontWeight(), QFont::Bold);

    // A line break inside a message is white space, not a second paragraph.
    const int blocks = console.document()->blockCount();
    console.log_err(QStringLiteral("one\ntwo"));
    EXPECT_EQ(console.document()->blockCount(), blocks + 1);
    EXPECT_EQ(console.document()->lastBlock().text(), QStringLiteral("one two"));
}

// A null string must still take up a paragraph. The first message fills the one an empty document
// has, so three calls make three paragraphs, numbered 0 to 2.
TEST(Console, EmptyTextIsAnEmptyLine) {
    QWidget window;
    Console console(&window);
    console.log_ok(QStringLiteral("before"));
    console.log_ok(QString());
    console.log_ok(QStringLiteral("after"));
    ASSERT_EQ(console.document()->blockCount(), 3);
    EXPECT_EQ(console.document()->findBlockByNumber(1).text(), QString());
    EXPECT_EQ(console.document()->lastBlock().text(), QStringLiteral("after"));
}

TEST(Console, NewLineBringsTheEndIntoViewAfterTheUserScrolledUp) {
    QWidget window;
    Console console(&window);
    window.resize(420, 200);
    console.resize(420, 200);
    window.show();
    for (int i = 0; i < 200; ++i)
        console.log_msg(QStringLiteral("line %1").arg(i));
    // Lets the pending layout work run so that the scroll bar has its range before it is read.
    QCoreApplication::processEvents();
    QScrollBar *bar = console.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the log must overflow the view for this test";

    // The text cursor is moved to the top as well as the bar: left at the end, it would hide
    // whether the next message moves it there.
    bar->setValue(0);
    QTextCursor at_top = console.textCursor();
    at_top.movePosition(QTextCursor::Start);
    console.setTextCursor(at_top);
    ASSERT_EQ(bar->value(), 0);

    console.log_msg(QStringLiteral("newest"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(console.textCursor().atEnd());
    // A selection left from the jump would mark log text the user never selected.
    EXPECT_FALSE(console.textCursor().hasSelection());
    // The view scrolls just far enough to show the cursor's line in full.
    EXPECT_GT(bar->value(), bar->maximum() - bar->pageStep());
    // Both rectangles are in viewport coordinates, so this holds only when the last line is fully
    // in view.
    EXPECT_TRUE(console.viewport()->rect().contains(console.cursorRect()));
}

// The menu's action with this text, triggered as a click on it would.
void trigger(Console &console, const QString &text) {
    // The menu belongs to the caller, and the pointer frees it on both ways out of this function.
    std::unique_ptr<QMenu> menu(console.make_context_menu());
    for (QAction *action : menu->actions()) {
        if (action->text() == text) {
            action->trigger();
            return;
        }
    }
    // Fails the test without ending it, which also covers an entry that was renamed.
    ADD_FAILURE() << "no menu entry " << text.toStdString();
}

QByteArray contents(const QString &path) {
    QFile f(path);
    // The marker keeps a file that cannot be opened distinct from an empty one, which would
    // otherwise compare equal.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

TEST(Console, SaveLogAsWritesTheLinesShownAndClearLogEmptiesTheView) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QWidget window;
    Console console(&window);
    console.log_ok(QStringLiteral("For Vantle cassette"));
    console.log_msg(QStringLiteral("Device: <b> and <i>x</i>"));
    console.log_err(QStringLiteral("No device."));
    console.log_msg(QStringLiteral("D: (/media/ä stick): no T-DRIVER.DMP, passed over."));
    console.log_ok(QString());
    console.log_err(QStringLiteral(">Failure!"));
    console.log_html(QStringLiteral("<hr><br>"));
    // What the view shows: the text of each paragraph, as it was logged.
    QStringList shown;
    for (QTextBlock b = console.document()->begin(); b.isValid(); b = b.next())
        shown << b.text();
    ASSERT_EQ(shown.mid(0, 6),
              (QStringList{QStringLiteral("For Vantle cassette"),
                           QStringLiteral("Device: <b> and <i>x</i>"), QStringLiteral("No device."),
                           QStringLiteral("D: (/media/ä stick): no T-DRIVER.DMP, "
                                          "passed over."),
                           QString(), QStringLiteral(">Failure!")}));

    const QString path = dir.filePath(QStringLiteral("run.log"));
    std::vector<FileDialogRequest> asked;
    set_file_dialog_hook([&](const FileDialogRequest &r) {
        asked.push_back(r);
        return path;
    });
    trigger(console, QStringLiteral("Save Log As..."));
    set_file_dialog_hook({});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, FileDialogKind::Save);
    // The rule's <br> is a line break inside its paragraph: a line of its own in the file.
    const QString expected =
        shown.join(QLatin1Char('\n')).replace(QChar::LineSeparator, QLatin1Char('\n')) +
        QLatin1Char('\n');
    EXPECT_EQ(contents(path).toStdString(), expected.toUtf8().toStdString());
    // Nothing left beside it: the file was saved in one piece.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"run.log"});

    trigger(console, QStringLiteral("Clear Log"));
    EXPECT_EQ(console.toPlainText(), QString());
}

TEST(Console, SaveLogAsTakesANameInNoEncodingByItsOwnBytes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A folder whose name is one Latin-1 byte, which UTF-8 cannot read: the window holds it
    // as path_from_host makes it, and the log must land in that folder, not beside it.
    const QByteArray folder = host_path(dir.path()) + "/caf\xe9";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const QString path = path_from_host(folder + "/run.log");
    QWidget window;
    Console console(&window);
    console.log_ok(QStringLiteral(">Success!"));
    EXPECT_TRUE(console.save_log(path));
    std::ifstream saved((folder + "/run.log").toStdString(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), ">Success!\n");
}

// Covers a cancelled dialog, a missing folder and a write-protected file. The last two must add a
// red line with the path and the reason.
TEST(Console, ALogThatCannotBeSavedSaysSo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QWidget window;
    Console console(&window);
    console.log_msg(QStringLiteral("line"));
    // Cancelled: nothing is written, nothing is said.
    set_file_dialog_hook([](const FileDialogRequest &) { return QString(); });
    // An empty path stands for a cancelled dialog. The count below stays at 1, the paragraph of
    // "line".
    EXPECT_FALSE(console.save_log_as());
    set_file_dialog_hook({});
    EXPECT_EQ(console.document()->blockCount(), 1);

    // The folder is never created, and saving must not create it either.
    const QString missing_folder = dir.filePath(QStringLiteral("gone/run.log"));
    EXPECT_FALSE(console.save_log(missing_folder));
    EXPECT_FALSE(QFile::exists(missing_folder));
    const QTextBlock last = console.document()->lastBlock();
    EXPECT_EQ(
        last.text(),
        QStringLiteral("Cannot save the log to %1: No such file or directory").arg(missing_folder));
    EXPECT_EQ(colours_of(last), std::set<QString>{QStringLiteral("#ff0000")});

    // A read-only file under the name is kept, as every save keeps one, even for root.
    const QString kept = dir.filePath(QStringLiteral("kept.log"));
    QFile file(kept);
    // The 8 is the length of "earlier\n", so a short write ends the test before it can mislead.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("earlier\n") == 8);
    file.close();
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner));
    EXPECT_FALSE(console.save_log(kept));
    // The old text must still be there in full: a save that emptied the file before failing would
    // be caught here.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("earlier\n"));
    EXPECT_EQ(console.document()->lastBlock().text(),
              QStringLiteral("Cannot save the log to %1: Permission denied").arg(kept));
}

} // namespace
