// Names in any language through the operations: a map dump saved under the name, the save
// memory read into it and written back from it, with the backup kept in a folder of that
// language; and on Linux a name that is not UTF-8 at all, as the bytes the user gave.
#include "ops/backup_set.h"
#include "ops/host_path.h"
#include "tests/support/sim_cassette.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

std::vector<uint8_t> read_at(const QByteArray &path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

TEST(HostPath, BytesOfAnyEncodingComeBackAsTheyWere) {
    const QByteArray cases[] = {
        "plain.srm",
        u8"ファイアーエムブレム.srm",
        u8"/home/Вася/save 🎮.srm",
        "caf\xe9 \xe9t\xe9.srm",           // Latin-1
        "\xff\xfe\xc3\x28 mixed \xe2\x82", // lone and cut sequences
        "\xed\xa0\x80 surrogate bytes",    // UTF-8 of a surrogate is not UTF-8
    };
    for (const QByteArray &bytes : cases) {
        const QString path = path_from_host(bytes);
        EXPECT_EQ(host_path(path), bytes) << bytes.toHex().toStdString();
        EXPECT_EQ(
            program_arguments(1, std::vector<char *>{const_cast<char *>(bytes.data())}.data()),
            QStringList{path});
    }
    // Names the locale can read are themselves, and shown as such.
    EXPECT_EQ(path_from_host(u8"Вася"), QStringLiteral(u"Вася"));
    EXPECT_EQ(path_from_host("caf\xe9").left(3), QStringLiteral("caf"));
}

struct Name {
    const char *what;
    QByteArray folder, file; // as bytes on the disk
};

// The files in `folder` (as bytes on the disk), by name.
std::vector<QByteArray> files_in(const QByteArray &folder) {
    std::vector<QByteArray> names;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(folder.toStdString(), error))
        names.push_back(QByteArray::fromStdString(entry.path().filename().string()));
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FileNames, DumpSaveLoadFlashAndBackUpUnderNamesInAnyLanguage) {
    VANTLE_REQUIRE_FUSE();
    QByteArray deep;
    for (int i = 0; i < 5; ++i)
        deep += (deep.isEmpty() ? "" : "/") + QByteArray(59, char('a' + i)) + u8"é";
    const Name names[] = {
        {"Japanese", u8"セーブ", u8"ファイアーエムブレム"},
        {"Cyrillic", u8"Вася", u8"сохранение"},
        {"accented Latin", u8"Données", u8"Pokémon Édition ñ"},
        {"emoji", u8"🎮", u8"save 🎮😀"},
        {"300 characters", deep, "save"},
        {"Latin-1 bytes", "caf\xe9", "sauvegarde \xe9t\xe9"},
    };
    const std::vector<uint8_t> old_sram = pattern_bytes(SRAM_SIZE, 0x81);
    const std::vector<uint8_t> new_sram = pattern_bytes(SRAM_SIZE, 0x82);
    for (const Name &n : names) {
        SCOPED_TRACE(n.what);
        QTemporaryDir top;
        const QByteArray folder = QFile::encodeName(top.path()) + "/" + n.folder;
        std::string made;
        for (const QByteArray &part : folder.split('/')) {
            made += part.toStdString() + "/";
            ::mkdir(made.c_str(), 0755);
        }
        // Made by the run itself, under a name in the same language.
        const QByteArray backups_on_disk =
            folder + "/" + (n.folder.startsWith("caf") ? QByteArray("copies \xe9") : u8"копии");
        const QString backups = path_from_host(backups_on_disk);

        SimCassette device;
        device.backup_folder = backups;
        ASSERT_TRUE(device.set_sram(old_sram));
        ASSERT_TRUE(device.start()) << device.sim.error();
        const QByteArray map = folder + "/" + n.file + ".map";
        const QByteArray save = folder + "/" + n.file + ".srm";

        EXPECT_EQ(device.run(OP_DUMP_MAP, QString(), path_from_host(map)).verdict(), 1)
            << device.logs.join(QLatin1Char(10)).toStdString();
        EXPECT_EQ(read_at(map).size(), 512u);
        EXPECT_EQ(device.run(OP_READ_SRAM, path_from_host(save)).verdict(), 1)
            << device.logs.join(QLatin1Char(10)).toStdString();
        EXPECT_EQ(read_at(save), old_sram);
        std::ofstream(save.toStdString(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char *>(new_sram.data()), SRAM_SIZE);
        EXPECT_EQ(device.run(OP_WRITE_SRAM, path_from_host(save)).verdict(), 1)
            << device.logs.join(QLatin1Char(10)).toStdString();
        // Flash loads both files by these names, and keeps what it erases beside the save's
        // backup.
        const QByteArray rom_file = folder + "/" + n.file + ".sfc";
        const QByteArray rom = game_rom(512 * 1024, 0x83);
        std::ofstream(rom_file.toStdString(), std::ios::binary | std::ios::trunc)
            .write(rom.constData(), rom.size());
        EXPECT_EQ(device.run(OP_FLASH, path_from_host(rom_file), path_from_host(map)).verdict(), 1)
            << device.logs.join(QLatin1Char(10)).toStdString();
        ASSERT_TRUE(device.finish());
        EXPECT_EQ(std::vector<uint8_t>(device.sram.begin(), device.sram.end()), new_sram);
        EXPECT_TRUE(device.rom.left(rom.size()) == rom);
        const std::vector<QByteArray> kept = files_in(backups_on_disk);
        // Two backup sets, each with its manifest; both listed whole by these names.
        ASSERT_EQ(kept.size(), 5u) << backups_on_disk.toStdString();
        const std::vector<BackupSet> sets = list_backup_sets(backups);
        ASSERT_EQ(sets.size(), 2u);
        for (const BackupSet &set : sets)
            EXPECT_EQ(check_backup_set(set), QString()) << set.id.toStdString();
        const auto save_backup = std::find_if(
            kept.begin(), kept.end(), [](const QByteArray &k) { return k.endsWith(".srm"); });
        ASSERT_NE(save_backup, kept.end());
        EXPECT_EQ(read_at(backups_on_disk + "/" + *save_backup), old_sram);
        // QDir cannot remove what it cannot name.
        std::filesystem::remove_all(QFile::encodeName(top.path()).toStdString());
    }
}

} // namespace
