// vantle-cli on Linux file names in no encoding (bytes that are not UTF-8, in a UTF-8 locale):
// `info` reads such a file, --dat loads a DAT file under such a name and matches a ROM under
// another, --drive takes a folder so named, and `backups` and `restore` find a set kept in one.
// Flash and the save memory's commands open such names already; each of these once could not.
#include "tests/support/sim_mount.h"
#include "tests/support/test_files.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

struct Outcome {
    int exit_code = -1;
    std::string out, err;
    QJsonObject json() const {
        return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
    }
};

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool put(const std::string &path, const QByteArray &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.constData(), bytes.size());
    return bool(out.flush());
}

// QProcess hands its arguments over as text, so these bytes would not survive it.
class CliFileNames : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ::setenv("LC_ALL", "C.UTF-8", 1);
        top = QFile::encodeName(dir.path()).toStdString();
        odd = top + "/\xff\xfe dossier \xe9t\xe9";
        ASSERT_EQ(::mkdir(odd.c_str(), 0755), 0);
    }
    // QTemporaryDir cannot remove what it cannot name.
    void TearDown() override { std::filesystem::remove_all(top); }

    // From the working folder `in`, when one is given.
    Outcome run(const std::vector<std::string> &args, const std::string &in = {}) const {
        std::vector<std::string> all{VANTLE_CLI_PATH};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string out = top + "/out", err = top + "/err";
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        if (!in.empty())
            posix_spawn_file_actions_addchdir_np(&files, in.c_str());
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        Outcome r;
        pid_t pid = 0;
        int status = 0;
        if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) == 0 &&
            ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            r.exit_code = WEXITSTATUS(status);
        posix_spawn_file_actions_destroy(&files);
        r.out = slurp(out);
        r.err = slurp(err);
        return r;
    }

    QTemporaryDir dir;
    std::string top, odd; // odd: a folder whose name is in no encoding
};

TEST_F(CliFileNames, InfoAndDatReadFilesNamedInNoEncoding) {
    const QByteArray rom = game_rom(512 * 1024, 71);
    const std::string rom_path = odd + "/jeu \xe9\xff.sfc";
    const std::string dat_path = odd + "/liste \xe9.dat";
    ASSERT_TRUE(put(rom_path, rom));
    const QByteArray sha1 = QCryptographicHash::hash(rom, QCryptographicHash::Sha1).toHex();
    ASSERT_TRUE(put(dat_path, "<datafile><game name=\"Jeu (France)\"><rom name=\"j.sfc\" "
                              "size=\"524288\" sha1=\"" +
                                  sha1 + "\"/></game></datafile>"));

    Outcome r = run({"--dat", dat_path, "info", "--json", rom_path});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The header read from the file, and the DAT's entry for its bytes.
    EXPECT_NE(r.err.find(": ROM image, 524288 bytes\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Title: \"TEST GAME\", LoROM"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Matches Jeu (France)\n"), std::string::npos) << r.err;
    const QJsonArray described = r.json().value(QStringLiteral("files")).toArray();
    ASSERT_EQ(described.size(), 1) << r.out;
    const QJsonObject file = described[0].toObject();
    EXPECT_EQ(file.value(QStringLiteral("sha1")).toString(), QString::fromLatin1(sha1));
    EXPECT_EQ(file.value(QStringLiteral("dat_name")).toString(), QStringLiteral("Jeu (France)"));

    // A FIFO is read to its end, as from `info <(unzip -p game.zip)`.
    const std::string fifo = odd + "/tube \xe9";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::signal(SIGPIPE, SIG_IGN);
    std::thread writer([&] { put(fifo, rom); });
    r = run({"info", fifo});
    ::close(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK)); // lets a writer never read from go
    writer.join();
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find(": ROM image, 524288 bytes\n"), std::string::npos) << r.out;

    // A name that is not there says so in the system's words, and fails the run.
    r = run({"info", odd + "/absent \xe9.sfc"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find(": No such file or directory\n"), std::string::npos) << r.out;
    r = run({"--dat", odd + "/absent \xe9.dat", "info", rom_path});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find(": cannot read it: No such file or directory\n"), std::string::npos)
        << r.err;
}

// The drive and the backup folder named in no encoding too, the folder relative to a working
// folder so named: it is made absolute from the working folder's own bytes.
TEST_F(CliFileNames, BackupSetInAFolderNamedInNoEncodingIsListedAndPutBack) {
    VANTLE_REQUIRE_FUSE();
    SimMount sim;
    ASSERT_TRUE(sim.start()) << sim.error();
    const std::string drive = odd + "/lecteur \xe9";
    ASSERT_EQ(::symlink(sim.mountpoint().c_str(), drive.c_str()), 0);
    const std::string kept = "copies \xe9"; // in `odd`
    const std::string before = top + "/before.srm", after = top + "/after.srm";
    ASSERT_EQ(run({"--drive", drive, "read-sram", before}).exit_code, 0);
    const std::string old_sram = slurp(before);
    ASSERT_EQ(old_sram.size(), 32768u);

    const std::string save = odd + "/sauvegarde \xe9.srm";
    ASSERT_TRUE(put(save, pattern(32768, 72)));
    Outcome r = run({"--drive", drive, "--backup-dir", kept, "write-sram", save}, odd);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(std::filesystem::is_directory(odd + "/" + kept)) << r.out;

    r = run({"--json", "--backup-dir", kept, "backups"}, odd);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const QJsonArray sets = r.json().value(QStringLiteral("sets")).toArray();
    ASSERT_EQ(sets.size(), 1) << r.out;
    const QJsonObject set = sets[0].toObject();
    EXPECT_TRUE(set.value(QStringLiteral("whole")).toBool()) << r.out;
    EXPECT_EQ(set.value(QStringLiteral("operation")).toString(), QStringLiteral("write-sram"));
    const QJsonArray files = set.value(QStringLiteral("files")).toArray();
    ASSERT_EQ(files.size(), 1) << r.out;
    EXPECT_EQ(files[0].toObject().value(QStringLiteral("size")), QJsonValue(32768));

    const std::string id = set.value(QStringLiteral("id")).toString().toStdString();
    r = run({"--drive", drive, "--backup-dir", kept, "restore", id}, odd);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    ASSERT_EQ(run({"--drive", drive, "read-sram", after}).exit_code, 0);
    EXPECT_TRUE(slurp(after) == old_sram) << "the save memory is not as it was";
}

} // namespace
