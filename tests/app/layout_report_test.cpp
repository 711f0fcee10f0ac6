// The window's report of where its controls are, which scripts click on: each place must be
// the control it names, wherever the layout put it, and the report must follow the window.
#include "app/console.h"
#include "app/gui.h"
#include "app/layout_report.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

struct Place {
    QString window, kind;
    QPoint at;
    QString state;
};

// label -> place, from the report as it is now.
std::map<QString, Place> read_report(const QString &path) {
    std::map<QString, Place> places;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return places;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() != 6)
            continue;
        places[f[2]] = {f[0], f[1], QPoint(f[3].toInt(), f[4].toInt()), f[5]};
    }
    return places;
}

// Waits for the report to say `done`.
template <typename Done> std::map<QString, Place> wait_for(const QString &path, Done done) {
    std::map<QString, Place> places;
    for (int i = 0; i < 50; ++i) {
        QTest::qWait(100);
        places = read_report(path);
        if (done(places))
            break;
    }
    return places;
}

TEST(LayoutReport, EachButtonAndMenuEntryIsWhereItSays) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("layout.txt"));
    Gui gui;
    gui.move(137, 91);
    gui.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&gui));
    start_layout_report(path, &gui);

    const QStringList buttons{"Init",  "Update",    "Dump All",   "Dump 4MB", "Dump Map",
                              "Flash", "Read SRAM", "Write SRAM", "Cancel"};
    auto places = wait_for(path, [](const std::map<QString, Place> &p) { return p.size() > 9; });
    for (const QString &label : buttons) {
        SCOPED_TRACE(label.toStdString());
        ASSERT_EQ(places.count(label), 1u);
        EXPECT_EQ(places[label].window, QStringLiteral("Gui"));
        EXPECT_EQ(places[label].kind, QStringLiteral("button"));
        auto *button = qobject_cast<QAbstractButton *>(QApplication::widgetAt(places[label].at));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), label);
        EXPECT_EQ(places[label].state, QLatin1String(button->isEnabled() ? "enabled" : "disabled"));
    }
    ASSERT_EQ(places.count(QStringLiteral("QTextEdit")), 1u);
    EXPECT_EQ(QApplication::widgetAt(places[QStringLiteral("QTextEdit")].at),
              gui.console->viewport());

    // What a script waits on: a line more in the log, the progress of a run.
    const int lines = gui.console->document()->blockCount();
    EXPECT_EQ(places[QStringLiteral("QTextEdit")].state, QString::number(lines));
    gui.console->log_ok(QStringLiteral(">Success!"));
    gui.setProgress(3, 8);
    places = wait_for(path, [&](const std::map<QString, Place> &p) {
        return p.count(QStringLiteral("QTextEdit")) &&
               p.at(QStringLiteral("QTextEdit")).state == QString::number(lines + 1);
    });
    EXPECT_EQ(places[QStringLiteral("QTextEdit")].state, QString::number(lines + 1));
    ASSERT_EQ(places.count(QStringLiteral("QProgressBar")), 1u);
    EXPECT_EQ(places[QStringLiteral("QProgressBar")].state, QStringLiteral("3/8"));
    EXPECT_EQ(QApplication::widgetAt(places[QStringLiteral("QProgressBar")].at), gui.progress_bar);

    // Moved, the window's places follow it.
    const QPoint before = places[QStringLiteral("Dump All")].at;
    gui.move(gui.pos() + QPoint(40, 30));
    places = wait_for(path, [&](const std::map<QString, Place> &p) {
        return p.count(QStringLiteral("Dump All")) && p.at(QStringLiteral("Dump All")).at != before;
    });
    EXPECT_EQ(places[QStringLiteral("Dump All")].at, before + QPoint(40, 30));

    // An open menu's entries, each at the place the menu would take as a click on it.
    std::unique_ptr<QMenu> menu(gui.console->make_context_menu());
    menu->popup(QPoint(300, 200));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.get()));
    places = wait_for(path, [](const std::map<QString, Place> &p) {
        return p.count(QStringLiteral("Save Log As...")) != 0;
    });
    ASSERT_EQ(places.count(QStringLiteral("Save Log As...")), 1u);
    const Place save = places[QStringLiteral("Save Log As...")];
    EXPECT_EQ(save.kind, QStringLiteral("menu"));
    EXPECT_EQ(QApplication::widgetAt(save.at), menu.get());
    QAction *at = menu->actionAt(menu->mapFromGlobal(save.at));
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->text(), QStringLiteral("Save Log As..."));
}

} // namespace
