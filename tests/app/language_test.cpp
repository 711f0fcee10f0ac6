// The window in the system's language: run once under ja_JP.UTF-8 and once under zh_CN.UTF-8
// (tests/app/CMakeLists.txt), it installs the catalogues main() installs and shows its
// buttons, dialogs, log lines and device line in that language, Qt's own dialogs included.
#include "app/console.h"
#include "app/dialogs.h"
#include "app/gui.h"
#include "app/language.h"
#include "ops/dump_thread.h"
#include "platform/volumes.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// What the window must show, in each language the test runs under.
struct Expected {
    // Compared with QLocale::system().name(), which is language and territory without the
    // encoding: a run under ja_JP.UTF-8 matches "ja_JP".
    const char *locale;
    // The exact list install_translations() must return, in this order: the window's own
    // catalogue, then Qt's.
    QStringList catalogues;
    const char *dump_all, *flash, *write_sram, *rom_box;
    // Only the start of the title, compared with startsWith(), so whatever follows the dash is not
    // checked.
    const char *title_start;
    const char *save_caption, *rom_filter;
    // Written with the mnemonic, since a button's text() keeps its ampersand: "はい(&Y)", not
    // "はい(Y)".
    const char *yes, *no;
    // Each must equal a whole console line, so the failure text carries its leading ">".
    const char *no_device, *failure;
    const char *no_device_connected;
    const char *three_games;
    const char *erasing_for_7_s;
};

// Values are matched to the fields of Expected by position alone. Nearly all are plain strings, so
// two swapped entries still compile and only show up as failed comparisons.
const Expected expected_by_language[] = {
    {"ja_JP",
     {"vantle-client_ja.qm", "qtbase_ja.qm"},
     "全ゲームをダンプ",
     "書き込み",
     "SRAM 書き込み",
     "ROM",
     "Vantle-client " VANTLE_TEST_VERSION " ビルド - ",
     "ファイルを保存",
     "SFC ROM(*.sfc *.smc);;BIN ファイル (*.bin);;すべてのファイル (*.*)",
     "はい(&Y)",
     "いいえ(&N)",
     "デバイスがありません。",
     ">失敗しました!",
     "デバイス未接続",
     "3 本のゲームが見つかりました。",
     "フラッシュチップ 0 を消去中 · 7 秒"},
    {"zh_CN",
     {"vantle-client_zh_CN.qm", "qtbase_zh_CN.qm"},
     "导出全部游戏",
     "烧录",
     "写入 SRAM",
     "ROM",
     "Vantle-client " VANTLE_TEST_VERSION " 构建 - ",
     "保存文件",
     "SFC ROM(*.sfc *.smc);;BIN 文件 (*.bin);;所有文件 (*.*)",
     "是(&Y)",
     "否(&N)",
     "没有设备。",
     ">失败！",
     "未连接设备",
     "找到 3 个游戏。",
     "正在擦除闪存芯片 0 · 7 秒"},
};

// Finds the row for the system locale, or null when there is none. The tests dereference the
// result unchecked, relying on SetUp() having stopped them otherwise.
const Expected *expected() {
    for (const Expected &e : expected_by_language) {
        if (QLocale::system().name() == QLatin1String(e.locale))
            return &e;
    }
    return nullptr;
}

class Language : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, so every Gui the tests build is created with
    // the catalogues already in place. The application object must exist by then, as it is
    // dereferenced here.
    static void SetUpTestSuite() {
        installed = install_translations(*QCoreApplication::instance(), QLocale::system());
    }
    void SetUp() override {
        // A fatal failure in SetUp() keeps the test body from running, so a wrong locale gives
        // this message instead of a null dereference.
        ASSERT_NE(expected(), nullptr) << "run under LC_ALL=ja_JP.UTF-8 or zh_CN.UTF-8, not "
                                       << QLocale::system().name().toStdString();
    }
    // Static because SetUpTestSuite() is static and each test gets a fixture object of its own.
    static QStringList installed;
};
QStringList Language::installed;

QString s(const char *utf8) {
    return QString::fromUtf8(utf8);
}

TEST_F(Language, InstallsTheWindowsCatalogueAndQtsOwn) {
    EXPECT_EQ(installed, expected()->catalogues);
    // The same two languages are expected under either locale, unlike the catalogues above.
    EXPECT_THAT(window_languages(), ElementsAre(QStringLiteral("ja"), QStringLiteral("zh_CN")));
}

TEST_F(Language, ButtonsBoxesAndTitleAreTranslated) {
    Gui gui;
    EXPECT_EQ(gui.dumpall_button->text(), s(expected()->dump_all));
    EXPECT_EQ(gui.flash_button->text(), s(expected()->flash));
    EXPECT_EQ(gui.wsram_button->text(), s(expected()->write_sram));
    EXPECT_EQ(gui.rom_box->title(), s(expected()->rom_box));
    EXPECT_TRUE(gui.windowTitle().startsWith(s(expected()->title_start)))
        << gui.windowTitle().toStdString();
    // None of the eight is left in English.
    const std::pair<QPushButton *, const char *> english[] = {
        {gui.init_button, "Init"},        {gui.update_button, "Update"},
        {gui.dumpall_button, "Dump All"}, {gui.dump4mb_button, "Dump 4MB"},
        {gui.dumpmap_button, "Dump Map"}, {gui.flash_button, "Flash"},
        {gui.rsram_button, "Read SRAM"},  {gui.wsram_button, "Write SRAM"},
        {gui.cancel_button, "Cancel"}};
    for (const auto &[button, text] : english)
        EXPECT_NE(button->text(), QLatin1String(text));
}

TEST_F(Language, FileDialogAsksInTheLanguage) {
    Gui gui;
    std::vector<FileDialogRequest> asked;
    // The hook holds a reference to the local `asked`, so it has to be cleared before this test
    // returns. It answers with a null string, so no file is named.
    set_file_dialog_hook([&](const FileDialogRequest &r) {
        asked.push_back(r);
        return QString();
    });
    gui.dumpall_button->click();
    gui.wsram_button->click();
    set_file_dialog_hook({});
    // Fatal, because the lines below index both requests.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].caption, s(expected()->save_caption));
    EXPECT_EQ(asked[0].filter, s(expected()->rom_filter));
    // Write SRAM opens the file of a cassette's saves under a caption of its own: the English
    // "Save File" means both, a translation cannot.
    EXPECT_NE(asked[1].caption, asked[0].caption);
    EXPECT_NE(asked[1].caption, QStringLiteral("Save File"));
}

TEST_F(Language, QuestionShowsQtsButtonsInTheLanguage) {
    Gui gui;
    QStringList buttons;
    QString text;
    // The question is modal: it is read, then answered, from the event loop it runs.
    QTimer::singleShot(0, [&] {
        auto box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // With no message box up, `buttons` stays empty and the two Contains checks below fail.
        if (!box)
            return;
        text = box->text();
        for (QAbstractButton *b : box->buttons())
            buttons << b->text();
        // Ends the modal loop, letting ask_yes_no() return; text and labels are copied out before
        // this.
        box->reject();
    });
    // Blocks until the timer's lambda rejects the box. The English text is the lookup key: if it
    // differs from the catalogue's source text, translate() hands it back unchanged and the "Quit
    // anyway" check fails.
    ask_yes_no(&gui, QStringLiteral("Vantle-client"),
               QCoreApplication::translate("Gui", "An operation is still writing or reading the "
                                                  "cassette. Quitting during a flash can leave the "
                                                  "cassette half-written.\n\nQuit anyway?"));
    EXPECT_FALSE(text.contains(QLatin1String("Quit anyway"))) << text.toStdString();
    EXPECT_THAT(buttons, Contains(s(expected()->yes)));
    EXPECT_THAT(buttons, Contains(s(expected()->no)));
}

TEST_F(Language, RunsLogAndDeviceLineAreTranslated) {
    QTemporaryDir no_device;
    ASSERT_TRUE(no_device.isValid());
    // An empty directory is the only drive offered, so Init finds no device. The inner braces
    // destroy the Gui before the override is lifted at the end.
    platform::set_drive_override({no_device.path().toStdString()});
    {
        Gui gui;
        // Blocks are numbered from 0, so the count is also the number of the next block: with 5
        // blocks, 0 to 4, reading starts at block 5, the first one the run adds.
        const int before = gui.console->document()->blockCount();
        gui.init_button->click();
        ASSERT_TRUE(gui.dump_thread->wait(20000));
        // wait() blocks this thread without running its event loop, so signals queued by the
        // worker are delivered only here, before the console is read.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QStringList lines;
        for (QTextBlock b = gui.console->document()->findBlockByNumber(before); b.isValid();
             b = b.next())
            lines << b.text();
        EXPECT_THAT(lines, Contains(s(expected()->no_device)));
        EXPECT_THAT(lines, Contains(s(expected()->failure)));
        // Polled for up to 5 seconds, since the status label need not have changed by the time the
        // run ends.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return gui.device_status->text() == s(expected()->no_device_connected); }, 5000))
            << gui.device_status->text().toStdString();
    }
    platform::set_drive_override({});
}

TEST_F(Language, BusyBarSaysWhatAndHowLongInTheLanguage) {
    Gui gui;
    // The 7 is the seconds shown after the translated step: "フラッシュチップ 0 を消去中 · 7 秒".
    gui.progress_bar->show_busy(QCoreApplication::translate("DumpThread", "Erasing flash chip 0"),
                                7);
    EXPECT_EQ(gui.progress_bar->text(), s(expected()->erasing_for_7_s));
}

TEST_F(Language, CountsTakeTheLanguagesPluralForm) {
    // The count 3 both selects the plural form and replaces %n; the null argument is the unused
    // disambiguation text.
    EXPECT_EQ(QCoreApplication::translate("DumpThread", "Find %n games.", nullptr, 3),
              s(expected()->three_games));
}

} // namespace
