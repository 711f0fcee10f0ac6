// The log view: how each kind of line looks, that markup is taken as markup, and that the
// view follows the newest line.
#include "app/console.h"

#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <set>

namespace {

// The colours used by the text of one paragraph.
std::set<QString> colours_of(const QTextBlock &block) {
    std::set<QString> colours;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
        colours.insert(it.fragment().charFormat().foreground().color().name());
    return colours;
}

TEST(Console, LooksLikeATerminalAndCannotBeEdited) {
    QWidget window;
    Console console(&window);
    EXPECT_EQ(console.minimumWidth(), 400);
    EXPECT_TRUE(console.isReadOnly());
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        EXPECT_EQ(console.palette().brush(group, QPalette::Base).color(), QColor(0, 0, 0, 255))
            << "colour group " << group;
        EXPECT_EQ(console.palette().brush(group, QPalette::Base).style(), Qt::SolidPattern);
    }
    EXPECT_EQ(console.font().family(), QStringLiteral("Courier"));
    EXPECT_EQ(console.font().pointSize(), 9);
    EXPECT_EQ(console.font().weight(), QFont::Normal);
    EXPECT_FALSE(console.font().italic());
    // A plain QTextEdit underneath: no meta-object of its own.
    EXPECT_EQ(console.metaObject(), &QTextEdit::staticMetaObject);
}

TEST(Console, TextCanBeSelectedButNotTyped) {
    QWidget window;
    Console console(&window);
    window.resize(500, 300);
    window.show();
    console.resize(480, 280);
    console.log_msg(QStringLiteral("selectable words"));
    const QString before = console.toPlainText();

    console.setFocus();
    QTest::keyClicks(&console, QStringLiteral("typed"));
    QTest::keyClick(&console, Qt::Key_Backspace);
    EXPECT_EQ(console.toPlainText(), before);

    QTextCursor inside_word = console.document()->find(QStringLiteral("words"));
    inside_word.setPosition(inside_word.selectionStart() + 2);
    QTest::mouseDClick(console.viewport(), Qt::LeftButton, Qt::NoModifier,
                       console.cursorRect(inside_word).center());
    EXPECT_EQ(console.textCursor().selectedText(), QStringLiteral("words"));
}

struct KindCase {
    const char *name;
    void (Console::*log)(QString);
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
    for (const KindCase &c : cases) {
        SCOPED_TRACE(c.name);
        const int blocks = console.document()->blockCount();
        (console.*c.log)(QStringLiteral("a line with  two blanks"));
        ASSERT_EQ(console.document()->blockCount(), blocks + 1);
        const QTextBlock last = console.document()->lastBlock();
        // Rich text folds runs of white space, as the log always has.
        EXPECT_EQ(last.text(), QStringLiteral("a line with two blanks"));
        EXPECT_EQ(colours_of(last), std::set<QString>{QString::fromLatin1(c.colour)});
    }
}

TEST(Console, MessagesAreReadAsMarkup) {
    QWidget window;
    Console console(&window);
    console.log_msg(QStringLiteral("Device: <b>bold</b> &amp; x<y"));
    const QTextBlock line = console.document()->lastBlock();
    EXPECT_EQ(line.text(), QStringLiteral("Device: bold & x"));
    bool bold_seen = false;
    for (QTextBlock::iterator it = line.begin(); !it.atEnd(); ++it) {
        if (it.fragment().text() == QStringLiteral("bold"))
            bold_seen = it.fragment().charFormat().fontWeight() == QFont::Bold;
    }
    EXPECT_TRUE(bold_seen) << console.toHtml().toStdString();

    // A line break inside a message is white space, not a second paragraph.
    const int blocks = console.document()->blockCount();
    console.log_err(QStringLiteral("one\ntwo"));
    EXPECT_EQ(console.document()->blockCount(), blocks + 1);
    EXPECT_EQ(console.document()->lastBlock().text(), QStringLiteral("one two"));
}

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
    QCoreApplication::processEvents();
    QScrollBar *bar = console.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the log must overflow the view for this test";

    bar->setValue(0);
    QTextCursor at_top = console.textCursor();
    at_top.movePosition(QTextCursor::Start);
    console.setTextCursor(at_top);
    ASSERT_EQ(bar->value(), 0);

    console.log_msg(QStringLiteral("newest"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(console.textCursor().atEnd());
    EXPECT_FALSE(console.textCursor().hasSelection());
    // The view scrolls just far enough to show the cursor's line in full.
    EXPECT_GT(bar->value(), bar->maximum() - bar->pageStep());
    EXPECT_TRUE(console.viewport()->rect().contains(console.cursorRect()));
}

} // namespace
