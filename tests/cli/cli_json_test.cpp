// vantle-cli for scripts: with --json, stdout holds one JSON document on one line (read here
// by a JSON parser) and the log goes to stderr; -q keeps only the red lines and the verdict;
// wrong usage is one line and a pointer to --help, exit status 2.
#include "tests/support/sim_mount.h"
#include "tests/support/test_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

#include <utility>

namespace {

// What one run of the program leaves to check. The output stays as raw bytes so the tests can
// count its newlines and compare it exactly; the log is split into lines so that a test can ask
// for a whole line or for the last one.
struct Result {
    int exit_code;
    QByteArray out;
    QStringList err; // stderr, line by line
};

// Runs the program once and waits for it, up to 90 seconds. The arguments go as a list with no
// shell between, so an empty name, a space or a trailing slash arrives just as the test wrote it.
// QProcess keeps the two output channels apart, and the checks on where the log goes depend on
// that.
Result run_cli(const QStringList &args) {
    QProcess p;
    p.start(QStringLiteral(VANTLE_CLI_PATH), args);
    p.waitForFinished(90000);
    QStringList err = QString::fromLocal8Bit(p.readAllStandardError()).split(QLatin1Char('\n'));
    // Text that ends in a newline splits into one part too many: "a\nb\n" gives "a", "b" and "".
    // Dropping the empty tail makes last() the last real line, and it turns a silent stderr, which
    // splits into a single empty string, into an empty list.
    if (!err.isEmpty() && err.last().isEmpty())
        err.removeLast();
    // A crash becomes -1, which matches none of the statuses 0, 1 and 2 that the tests expect.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            err};
}

// stdout must be exactly one line that a JSON parser takes whole, holding an object of the
// format's first version.
::testing::AssertionResult parse_document(const Result &r, QJsonObject *doc) {
    // Both conditions are needed. "{}" has no newline, "{}\n{}" has one in the wrong place, and an
    // indented document has several; "{}\n" passes. Empty output fails here too, before the parser
    // sees it.
    if (r.out.count('\n') != 1 || !r.out.endsWith('\n'))
        return ::testing::AssertionFailure() << "stdout is not one line: " << r.out.toStdString();
    QJsonParseError error;
    // The parser refuses anything but white space after the first value, so two documents on the
    // same line fail as well.
    const QJsonDocument parsed = QJsonDocument::fromJson(r.out, &error);
    if (error.error != QJsonParseError::NoError || !parsed.isObject())
        return ::testing::AssertionFailure()
               << "not a JSON object (" << error.errorString().toStdString()
               << "): " << r.out.toStdString();
    *doc = parsed.object();
    // A missing key reads as undefined, which is not equal to 1, so absence fails like a wrong
    // number. The caller's object is already filled at this point, even when this check fails.
    if (doc->value(QStringLiteral("version")) != QJsonValue(1))
        return ::testing::AssertionFailure() << "no \"version\": 1: " << r.out.toStdString();
    return ::testing::AssertionSuccess();
}

// Keeps order and repeats, so three saved ROMs give "rom" three times. An entry without a kind
// adds an empty string rather than vanishing, and so still breaks the comparison.
QStringList kinds_of(const QJsonArray &files) {
    QStringList kinds;
    for (const QJsonValue &f : files)
        kinds << f.toObject().value(QStringLiteral("kind")).toString();
    return kinds;
}

// GoogleTest builds a new fixture for each test, so what one test writes to the cassette or the
// folder does not reach the next. Inside a test the runs share one cassette, and there their order
// matters.
class CliJson : public ::testing::Test {
protected:
    void SetUp() override {
        VANTLE_REQUIRE_FUSE();
        // The number of games is the source of many expected values below: three ROMs from
        // dump-all, and the titles GAME 1 and GAME 2. Change them together. A failed assertion in
        // SetUp also keeps the test body from running.
        ASSERT_TRUE(sim.start({"--games", "2"})) << sim.error();
        drive = QString::fromStdString(sim.mountpoint());
    }
    QString file(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }

    SimMount sim;
    QString drive;
    // Holds the input files, dumps and backups of one test, and is deleted with the fixture.
    QTemporaryDir dir;
};

// Every command that runs on the device, with --json: what it saved or kept, by kind, each
// file there with the size the document gives; the log, verdict last, on stderr.
TEST_F(CliJson, EachCommandPrintsOneDocumentListingItsFiles) {
    // The three inputs must exist before the loop, since write-sram and flash read them. The ROM
    // is 524288 bytes, the map 512 and the save 32768.
    ASSERT_TRUE(write_file(file(QStringLiteral("game.sfc")), game_rom(512 * 1024, 41)));
    ASSERT_TRUE(write_file(file(QStringLiteral("game.map")), pattern(512, 42)));
    ASSERT_TRUE(write_file(file(QStringLiteral("in.srm")), pattern(32768, 43)));
    // Both writing commands back up into this one folder, and the listing at the end reads it
    // back. It should hold five files by then: a save and its manifest, then a map, a ROM backup
    // and their manifest.
    const QString kept = file(QStringLiteral("kept"));

    // The rows run in this order on one cassette. The flash comes last because it replaces the
    // menu and both games, which dump-all and the backup of write-sram still have to find. The
    // listing at the end also relies on flash being the newer of the two writes.
    const struct {
        QStringList args;
        QStringList kinds; // of "files", in order
        // For flash this is the 512 bytes of the map backup, which comes first; the size of the
        // ROM backup is covered by the set sizes further down.
        qint64 size;       // of the first file, -1: not checked
    } cases[] = {
        {{QStringLiteral("init")}, {}, -1},
        {{QStringLiteral("dump-4mb"), file(QStringLiteral("whole.bin"))},
         {QStringLiteral("cassette")},
         4194304},
        {{QStringLiteral("dump-all"), file(QStringLiteral("cart.sfc"))},
         {QStringLiteral("rom"), QStringLiteral("rom"), QStringLiteral("rom")},
         524288},
        {{QStringLiteral("dump-map"), file(QStringLiteral("cart.map"))},
         {QStringLiteral("map")},
         512},
        {{QStringLiteral("read-sram"), file(QStringLiteral("cart.srm"))},
         {QStringLiteral("save")},
         32768},
        {{QStringLiteral("--backup-dir"), kept, QStringLiteral("write-sram"),
          file(QStringLiteral("in.srm"))},
         {QStringLiteral("save-backup")},
         32768},
        {{QStringLiteral("--backup-dir"), kept, QStringLiteral("flash"),
          file(QStringLiteral("game.sfc")), file(QStringLiteral("game.map"))},
         {QStringLiteral("map-backup"), QStringLiteral("rom-backup")},
         512},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = run_cli(
            QStringList{QStringLiteral("--drive"), drive, QStringLiteral("--json")} + c.args);
        EXPECT_EQ(r.exit_code, 0) << r.err.join('\n').toStdString();
        QJsonObject doc;
        // Leaves the whole test on failure, since without a document nothing after it means
        // anything; the remaining commands are then not run.
        ASSERT_TRUE(parse_document(r, &doc));
        // Finds the command's name in the row. With "--backup-dir", a folder, "write-sram" it is
        // at index 2, otherwise at 0. This holds while a row starts with at most one option that
        // takes one value.
        const QString command = c.args.at(c.args.first().startsWith(QLatin1String("--")) ? 2 : 0);
        EXPECT_EQ(doc.value(QStringLiteral("command")).toString(), command);
        EXPECT_EQ(doc.value(QStringLiteral("verdict")).toString(), QStringLiteral("success"));
        // On success the key has to be absent, not present and empty.
        EXPECT_FALSE(doc.contains(QStringLiteral("reason")));
        const QJsonArray files = doc.value(QStringLiteral("files")).toArray();
        EXPECT_EQ(kinds_of(files), c.kinds);
        for (const QJsonValue &v : files) {
            const QJsonObject f = v.toObject();
            const QFileInfo saved(f.value(QStringLiteral("path")).toString());
            EXPECT_TRUE(saved.isFile()) << saved.filePath().toStdString();
            // JSON numbers come back as doubles, which hold whole numbers exactly up to 2^53, far
            // above the 4194304 bytes of the largest dump here.
            EXPECT_EQ(saved.size(), qint64(f.value(QStringLiteral("size")).toDouble()));
            // The hashes are those of the bytes in that very file.
            const QByteArray bytes = read_file(saved.filePath());
            // The inner call with a null buffer returns zlib's starting value, and the outer one
            // runs over the file's bytes.
            const uLong crc =
                crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(bytes.constData()),
                      uInt(bytes.size()));
            // Eight lowercase hex digits, padded on the left with zeros: a checksum of 0x1A2B must
            // be printed as "00001a2b".
            EXPECT_EQ(
                f.value(QStringLiteral("crc32")).toString().toStdString(),
                QStringLiteral("%1").arg(qulonglong(crc), 8, 16, QLatin1Char('0')).toStdString())
                << saved.filePath().toStdString();
            // The first element alone spells out std::pair, and the loop takes its element type
            // from it; the other braces are converted to that type. Both sides are compared as
            // lowercase hex, which is what toHex gives.
            for (const auto &[name, algorithm] : {std::pair{"md5", QCryptographicHash::Md5},
                                                  {"sha1", QCryptographicHash::Sha1},
                                                  {"sha256", QCryptographicHash::Sha256}})
                EXPECT_EQ(f.value(QLatin1String(name)).toString().toStdString(),
                          QCryptographicHash::hash(bytes, algorithm).toHex().toStdString())
                    << name << " of " << saved.filePath().toStdString();
        }
        // The test for an empty array keeps the index valid; a list that should not be empty has
        // already failed at the comparison of kinds.
        if (c.size >= 0 && !files.isEmpty()) {
            EXPECT_EQ(qint64(files[0].toObject().value(QStringLiteral("size")).toDouble()), c.size);
        }
        // These keys are checked for flash alone, the one row that replaces games.
        if (command == QLatin1String("flash")) {
            const QJsonArray flashed = doc.value(QStringLiteral("flashed")).toArray();
            // Stops here unless there is exactly one entry, because the next check indexes it. The
            // map given on the command line is not counted among the flashed files.
            ASSERT_EQ(flashed.size(), 1);
            EXPECT_EQ(flashed[0].toObject().value(QStringLiteral("path")).toString(),
                      file(QStringLiteral("game.sfc")));
            // One game over the simulator's menu cassette: the menu and both games go.
            const QJsonObject replaces = doc.value(QStringLiteral("replaces")).toObject();
            // The whole object is compared, so a missing or additional key fails, while the order
            // of the keys does not matter. The order of the titles does.
            EXPECT_EQ(replaces.value(QStringLiteral("cassette")).toObject(),
                      QJsonDocument::fromJson(R"({"kind": "menu", "titles": ["GAME 1", "GAME 2"]})")
                          .object());
            // The title is the one inside the image and has nothing to do with the file name,
            // game.sfc.
            EXPECT_EQ(
                replaces.value(QStringLiteral("image")).toObject(),
                QJsonDocument::fromJson(R"({"kind": "game", "titles": ["TEST GAME"]})").object());
            EXPECT_EQ(replaces.value(QStringLiteral("replaced")).toArray(),
                      QJsonArray({QStringLiteral("menu"), QStringLiteral("GAME 1"),
                                  QStringLiteral("GAME 2")}));
            EXPECT_EQ(replaces.value(QStringLiteral("left")).toArray(), QJsonArray());
            // On a string list, contains() matches a complete element, so this sentence has to
            // stand as one unbroken line of the log.
            EXPECT_TRUE(r.err.contains(
                QStringLiteral("The cassette holds the menu and 2 games (GAME 1, GAME 2). This "
                               "image is one game: the menu and both games will be replaced.")))
                << r.err.join('\n').toStdString();
        }
        // last() needs a non-empty list, so an empty log ends the test here.
        ASSERT_FALSE(r.err.isEmpty());
        EXPECT_EQ(r.err.last(), QStringLiteral(">Success!"));
    }
    // The backups the documents named are the ones in the folder, with a manifest for each
    // of the two sets.
    EXPECT_EQ(QDir(kept).entryList(QDir::Files).size(), 5);

    // `backups` lists both sets, newest first, each whole, its files where it says.
    const Result r = run_cli({QStringLiteral("--json"), QStringLiteral("backups"),
                              QStringLiteral("--backup-dir"), kept});
    EXPECT_EQ(r.exit_code, 0) << r.err.join('\n').toStdString();
    QJsonObject doc;
    ASSERT_TRUE(parse_document(r, &doc));
    EXPECT_EQ(doc.value(QStringLiteral("verdict")).toString(), QStringLiteral("success"));
    EXPECT_EQ(doc.value(QStringLiteral("folder")).toString(), kept);
    const QJsonArray sets = doc.value(QStringLiteral("sets")).toArray();
    // The loop and the comparison of ids index both sets, so any other count ends the test.
    ASSERT_EQ(sets.size(), 2);
    // Index 0 is the newest set, so flash, which ran last, comes first. The two tables below
    // follow the same order and must be changed with this one.
    const QStringList operations = {QStringLiteral("flash"), QStringLiteral("write-sram")};
    // The listing names files by role, in other words than the kinds used when they were saved:
    // "map" and "chips" here were "map-backup" and "rom-backup" there.
    const QList<QStringList> roles = {{QStringLiteral("map"), QStringLiteral("chips")},
                                      {QStringLiteral("save")}};
    // The flash set is 512 + 2097152 = 2097664 bytes, and the other is the save alone. Manifests
    // are not part of these sizes.
    const qint64 sizes[] = {512 + 2 * 1024 * 1024, 32768};
    // Sums the backup files actually read, 2097664 + 32768 = 2130432 bytes when all is well, as a
    // lower bound for the total in the document.
    qint64 total = 0;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject set = sets[i].toObject();
        EXPECT_EQ(set.value(QStringLiteral("operation")).toString(), operations[i]);
        // Both sets name the old games although the flash has since replaced them: a set describes
        // the cassette as it was when the backup was made.
        EXPECT_EQ(set.value(QStringLiteral("cassette")).toObject().value("titles").toArray(),
                  QJsonArray({QStringLiteral("GAME 1"), QStringLiteral("GAME 2")}));
        EXPECT_EQ(set.value(QStringLiteral("device")).toString(),
                  QStringLiteral("SFC_KVB05_FW307"));
        // A missing key would read as false, so the document has to say true outright.
        EXPECT_TRUE(set.value(QStringLiteral("whole")).toBool());
        EXPECT_EQ(qint64(set.value(QStringLiteral("size")).toDouble()), sizes[i]);
        QStringList got_roles;
        for (const QJsonValue &v : set.value(QStringLiteral("files")).toArray()) {
            const QJsonObject f = v.toObject();
            got_roles << f.value(QStringLiteral("role")).toString();
            // Reads the file at the path the listing gives, so that its size and hash are checked
            // against the disk and not against other parts of the document.
            const QByteArray bytes = read_file(f.value(QStringLiteral("path")).toString());
            EXPECT_EQ(bytes.size(), qint64(f.value(QStringLiteral("size")).toDouble()));
            EXPECT_EQ(QString::fromLatin1(
                          QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()),
                      f.value(QStringLiteral("sha256")).toString());
            total += bytes.size();
        }
        EXPECT_EQ(got_roles, roles[i]);
    }
    // The manifests too.
    EXPECT_GT(qint64(doc.value(QStringLiteral("total_size")).toDouble()), total);
    // Ids are compared as text, and the newer set must have the greater one. Equal ids fail too,
    // so two runs in quick succession still need different ids.
    EXPECT_GT(sets[0].toObject().value(QStringLiteral("id")).toString(),
              sets[1].toObject().value(QStringLiteral("id")).toString());
}

// A failure says why: the step that failed and its cause, not the closing line after it.
TEST_F(CliJson, FailureCarriesTheReason) {
    // Neither row should change the cassette, so they can share it in any order. The save file of
    // the first is deliberately absent from the folder.
    const struct {
        QStringList args;
        QString reason;
    } cases[] = {
        {{QStringLiteral("write-sram"), file(QStringLiteral("missing.srm"))},
         QStringLiteral("Load sram file error: the save file (%1) cannot be used: it does not "
                        "exist.")
             .arg(file(QStringLiteral("missing.srm")))},
        // The simulated SFC device takes no firmware update.
        {{QStringLiteral("update-firmware")},
         QStringLiteral("Not support update firmware for this device")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = run_cli(
            QStringList{QStringLiteral("--drive"), drive, QStringLiteral("--json")} + c.args);
        // Status 1 means that the command was understood and then failed; wrong usage gives 2.
        EXPECT_EQ(r.exit_code, 1);
        QJsonObject doc;
        ASSERT_TRUE(parse_document(r, &doc));
        EXPECT_EQ(doc.value(QStringLiteral("command")).toString(), c.args.first());
        EXPECT_EQ(doc.value(QStringLiteral("verdict")).toString(), QStringLiteral("failure"));
        EXPECT_EQ(doc.value(QStringLiteral("reason")).toString(), c.reason);
        EXPECT_EQ(doc.value(QStringLiteral("files")).toArray(), QJsonArray());
        // The reason must also be a complete line of the log, word for word, so that a script and
        // a reader of stderr are told the same thing.
        EXPECT_TRUE(r.err.contains(c.reason));
        EXPECT_EQ(r.err.last(), QStringLiteral(">Failure!"));
        EXPECT_FALSE(doc.contains(QStringLiteral("left"))) << "nothing was changed";
    }
}

// `devices --json`: every drive, what is on it, and why it was passed over.
TEST_F(CliJson, DevicesListsEveryDrive) {
    // An empty folder stands in for a drive that is not the device.
    QTemporaryDir stick;
    // The order of the --drive options decides the order of the list and the letters, so the stick
    // becomes D and the simulator E. Here --json follows the command and in the second run it
    // precedes it; both places must work.
    Result r = run_cli({QStringLiteral("--drive"), stick.path(), QStringLiteral("--drive"), drive,
                        QStringLiteral("devices"), QStringLiteral("--json")});
    // One usable device is enough for success, even with another drive passed over.
    EXPECT_EQ(r.exit_code, 0);
    QJsonObject doc;
    ASSERT_TRUE(parse_document(r, &doc));
    EXPECT_EQ(doc.value(QStringLiteral("verdict")).toString(), QStringLiteral("success"));
    const QJsonArray drives = doc.value(QStringLiteral("drives")).toArray();
    ASSERT_EQ(drives.size(), 2);
    const QJsonObject d = drives[0].toObject(), e = drives[1].toObject();
    EXPECT_EQ(d.value(QStringLiteral("letter")).toString(), QStringLiteral("D"));
    EXPECT_EQ(d.value(QStringLiteral("folder")).toString(), stick.path());
    EXPECT_FALSE(d.value(QStringLiteral("t_driver_dmp")).toBool());
    // isNull() is false for a missing key, so the document has to carry an explicit null. The same
    // holds for "passed_over" of the second drive.
    EXPECT_TRUE(d.value(QStringLiteral("identity")).isNull());
    EXPECT_EQ(d.value(QStringLiteral("passed_over")).toString(), QStringLiteral("no T-DRIVER.DMP"));
    EXPECT_EQ(e.value(QStringLiteral("letter")).toString(), QStringLiteral("E"));
    EXPECT_TRUE(e.value(QStringLiteral("t_driver_dmp")).toBool());
    EXPECT_EQ(e.value(QStringLiteral("identity")).toString(), QStringLiteral("SFC_KVB05_FW307"));
    EXPECT_TRUE(e.value(QStringLiteral("passed_over")).isNull());
    EXPECT_TRUE(e.value(QStringLiteral("used")).toBool());

    // With the stick as the sole drive, the same command fails, and still prints a full document,
    // which replaces the earlier one in doc.
    r = run_cli({QStringLiteral("--drive"), stick.path(), QStringLiteral("--json"),
                 QStringLiteral("devices")});
    EXPECT_EQ(r.exit_code, 1);
    ASSERT_TRUE(parse_document(r, &doc));
    EXPECT_EQ(doc.value(QStringLiteral("reason")).toString(), QStringLiteral("No device."));
}

// -q: the red lines and the verdict, nothing else.
TEST_F(CliJson, QuietKeepsRedLinesAndTheVerdict) {
    // Without --json the messages go to stdout, which is why out is compared here and not err. The
    // comparison is exact, so a single further line fails.
    Result r = run_cli({QStringLiteral("--drive"), drive, QStringLiteral("-q"),
                        QStringLiteral("dump-map"), file(QStringLiteral("cart.map"))});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, QByteArray(">Success!\n"));
    r = run_cli({QStringLiteral("--drive"), drive, QStringLiteral("--quiet"),
                 QStringLiteral("write-sram"), file(QStringLiteral("missing.srm"))});
    EXPECT_EQ(r.exit_code, 1);
    // Three lines survive: the cause, the state the save memory was left in, and the verdict. The
    // long spelling of the option is used here and the short one above, so both are covered.
    EXPECT_EQ(r.out, QByteArray("Load sram file error: the save file (") +
                         file(QStringLiteral("missing.srm")).toUtf8() +
                         QByteArray(") cannot be used: it does not exist.\nNothing was written; "
                                    "the save memory is as it was.\n>Failure!\n"));
}

// Wrong usage: one line saying what is wrong, then where help is; nothing reaches the device.
TEST(CliUsage, OneLineAndAPointerToHelp) {
    // A plain test without the fixture, so it needs no mounted simulator: each command line has to
    // be refused from its arguments and the folders they name.
    QTemporaryDir dir;
    // Neither this file nor the folder below is ever created. A row that names the file is
    // expected to fail for its stated problem and not because the file is missing.
    const QString f = dir.filePath(QStringLiteral("f.bin"));
    const QString missing = dir.filePath(QStringLiteral("no-such-folder"));
    const struct {
        QStringList args;
        QString problem;
        // Rows that leave this out get true. The two rows about a --drive folder that does not
        // exist set it to false, and expect no pointer to the help.
        bool try_help = true;
    } cases[] = {
        {{}, QStringLiteral("no command given")},
        {{QStringLiteral("frobnicate")}, QStringLiteral("unknown command 'frobnicate'")},
        {{QStringLiteral("dump-all")}, QStringLiteral("'dump-all' needs 1 file argument(s)")},
        {{QStringLiteral("init"), QStringLiteral("extra")},
         QStringLiteral("too many arguments for 'init'")},
        {{QStringLiteral("--no-such-option"), QStringLiteral("init")},
         QStringLiteral("Unknown option 'no-such-option'.")},
        {{QStringLiteral("--verify"), QStringLiteral("--single-read"), QStringLiteral("dump-4mb"),
          f},
         QStringLiteral("--verify and --single-read cannot be given together")},
        {{QStringLiteral("--no-backup"), QStringLiteral("--backup-dir"), dir.path(),
          QStringLiteral("write-sram"), f},
         QStringLiteral("--no-backup and --backup-dir cannot be given together")},
        {{QStringLiteral("--single-read"), QStringLiteral("dump-map"), f},
         QStringLiteral("'dump-map' does not use --single-read")},
        {{QStringLiteral("--backup-dir"), dir.path(), QStringLiteral("dump-all"), f},
         QStringLiteral("'dump-all' does not use --backup-dir")},
        {{QStringLiteral("--dat"), f, QStringLiteral("init")},
         QStringLiteral("'init' does not use --dat")},
        {{QStringLiteral("--drive"), dir.path(), QStringLiteral("info"), f},
         QStringLiteral("'info' does not use --drive")},
        // A file name that names no file.
        {{QStringLiteral("dump-4mb"), QString()},
         QStringLiteral("'dump-4mb' needs a file: an empty file name")},
        {{QStringLiteral("dump-all"), QStringLiteral(".")},
         QStringLiteral("'dump-all' needs a file: '.' is a folder, not a file name")},
        {{QStringLiteral("dump-map"), missing + QLatin1Char('/')},
         QStringLiteral("'dump-map' needs a file: '%1/' is a folder, not a file name")
             .arg(missing)},
        {{QStringLiteral("flash"), f, dir.path()},
         QStringLiteral("'flash' needs a file: '%1' is a folder, not a file name").arg(dir.path())},
        {{QStringLiteral("--log"), dir.path(), QStringLiteral("init")},
         QStringLiteral("--log needs a file: '%1' is a folder, not a file name").arg(dir.path())},
        {{QStringLiteral("--drive"), missing, QStringLiteral("init")},
         QStringLiteral("--drive %1: no such folder").arg(missing),
         false},
        {{QStringLiteral("--drive"), dir.path(), QStringLiteral("--drive"), missing,
          QStringLiteral("--json"), QStringLiteral("devices")},
         QStringLiteral("--drive %1: no such folder").arg(missing),
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = run_cli(c.args);
        EXPECT_EQ(r.exit_code, 2);
        // This covers the last row too: even with --json, wrong usage prints no document, so a
        // script must look at the exit status before it parses.
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        QStringList expected = {QStringLiteral("vantle-cli: ") + c.problem};
        if (c.try_help)
            expected << QStringLiteral("Try 'vantle-cli --help'.");
        // The full list is compared, so stderr holds one or two lines and nothing more. For an
        // empty command line they are "vantle-cli: no command given" and the pointer to the help.
        EXPECT_EQ(r.err, expected);
    }
}

} // namespace
