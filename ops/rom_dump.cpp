// Saving the cassette's ROM: every menu entry into a file named by its CRC-32, or the whole
// 4 MB into the one file the user chose.
#include "link/commands.h"
#include "link/drive.h"
#include "link/sequences.h"
#include "link/transport.h"
#include "ops/buffers.h"
#include "ops/dump_thread.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t MENU_SIGNATURE_ADDRESS = 0xC07FC0;
constexpr char MENU_SIGNATURE[] = "MENU PROGRAM";
constexpr uint32_t MENU_SIGNATURE_LENGTH = sizeof MENU_SIGNATURE - 1;

constexpr uint32_t MENU_DIRECTORY = 0xC60000;
constexpr uint32_t MENU_SLOT_STRIDE = 0x2000;
constexpr int MENU_SLOTS = 7;
constexpr uint32_t SLOT_START = 1;
constexpr uint32_t SLOT_SIZE = 3;
constexpr uint32_t SLOT_SAVE = 5;

constexpr unsigned FIRST_ROM_BANK = 0xC0;
constexpr unsigned LAST_ROM_BANK = 0xFF;
constexpr unsigned BANKS_PER_START_SLOT = 8; // 512 KB steps
constexpr int KB_PER_SIZE_UNIT = 128;
constexpr int KB_PER_BANK = 64;
// The menu program's own entry: its size byte is not trusted, the menu is always 512 KB.
constexpr int MENU_ENTRY_KB = 512;
// A dump of the whole cassette keeps the chosen name: there is nothing to tell it apart from.
constexpr int WHOLE_CASSETTE_KB = 4096;

constexpr uint32_t DUMP_CHUNK = READ_CHUNK;

// How much of the cassette lies from `first_bank` to its end, in KB; 0 outside the ROM.
int readable_kb(unsigned first_bank) {
    if (first_bank < FIRST_ROM_BANK || first_bank > LAST_ROM_BANK)
        return 0;
    return int(LAST_ROM_BANK + 1 - first_bank) * KB_PER_BANK;
}

// "cart.sfc", "cart.smc", "cart.bin" -> "cart"; names without a three-letter ending stay.
QByteArray base_name(const QByteArray &path) {
    if (path.size() >= 4 && path.at(path.size() - 4) == '.')
        return path.left(path.size() - 4);
    return path;
}

// File names come from the user and may hold markup characters; the log shows them as typed.
QString shown(const QString &path) {
    return path.toHtmlEscaped();
}

QString shown(const char *local8bit) {
    return QFile::decodeName(local8bit).toHtmlEscaped();
}

QString hex_address(uint32_t address) {
    return QStringLiteral("0x") +
           QString::number(address, 16).toUpper().rightJustified(6, QLatin1Char('0'));
}

// write_host_file reports 0 for an empty file too; an empty dump counts only if it is there.
bool saved(const char *path, uint32_t length, uint32_t written) {
    if (length > 0)
        return written == length;
    const QFileInfo info(QFile::decodeName(path));
    return info.exists() && info.isFile() && info.size() == 0;
}

} // namespace

void DumpThread::dump_4mb() {
    emit msg(tr("Dump to: ") + shown(file_name));
    flash_reset(CHIP0);
    flash_reset(CHIP1);
    const QByteArray name = QFile::encodeName(file_name);
    emit error(dump_rom(name.constData(), FIRST_ROM_BANK, WHOLE_CASSETTE_KB) ? 1 : 0);
}

void DumpThread::dump_all() {
    emit msg(tr("Dump to: ") + shown(file_name));
    flash_reset(CHIP0);
    flash_reset(CHIP1);

    // A device that stopped answering must not pass for a cassette without a menu, nor its
    // zero bytes for a directory.
    const QString no_answer = tr("Cannot read the menu: the device did not answer.");

    char signature[MENU_SIGNATURE_LENGTH];
    if (cassette_read(MENU_SIGNATURE_ADDRESS, reinterpret_cast<uint8_t *>(signature),
                      MENU_SIGNATURE_LENGTH) != MENU_SIGNATURE_LENGTH) {
        emit err(no_answer);
        emit error(0);
        return;
    }
    if (std::memcmp(signature, MENU_SIGNATURE, MENU_SIGNATURE_LENGTH) != 0) {
        emit err(tr("No menu found,maybe it's a simple game cartridge."));
        emit error(0);
        return;
    }

    // An entry counts when its index is the next number; a slot that does not match is passed
    // over, and a later one may still match.
    int count = 0;
    for (int k = 0; k < MENU_SLOTS; ++k) {
        bool ok = false;
        const uint8_t index = cassette_read_byte(MENU_DIRECTORY + k * MENU_SLOT_STRIDE, &ok);
        if (!ok) {
            emit err(no_answer);
            emit error(0);
            return;
        }
        if (index == count)
            ++count;
    }
    emit msg(tr("Find %1 games.").arg(count - 1));
    if (count == 0) {
        emit error(1);
        return;
    }

    const QByteArray base = base_name(QFile::encodeName(file_name));
    for (int i = 0; i < count; ++i) {
        const uint32_t entry = MENU_DIRECTORY + i * MENU_SLOT_STRIDE;
        bool ok_start = false, ok_size = false, ok_save = false;
        const uint8_t start_slot = cassette_read_byte(entry + SLOT_START, &ok_start);
        const uint8_t size_units = cassette_read_byte(entry + SLOT_SIZE, &ok_size);
        if (!ok_start || !ok_size) {
            emit err(no_answer);
            emit error(0);
            return;
        }
        const unsigned bank = FIRST_ROM_BANK + BANKS_PER_START_SLOT * start_slot;
        const int size_kb = KB_PER_SIZE_UNIT * size_units;
        emit msg(tr("Game %1 address: %2").arg(i).arg(bank));
        emit msg(tr("Game %1 size: %2").arg(i).arg(size_kb));
        const uint8_t save = cassette_read_byte(entry + SLOT_SAVE, &ok_save);
        if (!ok_save) {
            emit err(no_answer);
            emit error(0);
            return;
        }
        emit msg(tr("Game %1 save: %2").arg(i).arg(save >> 3));
        emit msg(QString());

        int dump_kb = i == 0 ? MENU_ENTRY_KB : size_kb;
        // The directory is the cassette's own data: an entry that points past the ROM is read
        // only as far as the ROM goes, never past bank 0xFF or the transfer buffer.
        const int available = readable_kb(bank);
        if (available == 0) {
            emit err(tr("Game %1 starts past the end of the cassette (bank %2); it is not dumped.")
                         .arg(i)
                         .arg(bank));
            continue;
        }
        if (dump_kb > available) {
            emit err(tr("Game %1 reaches past the end of the cassette; only its first %2 KB are "
                        "dumped.")
                         .arg(i)
                         .arg(available));
            dump_kb = available;
        }
        // The later entries would fail the same way (device gone, directory not writable):
        // the first failure ends the run.
        if (!dump_rom(base.constData(), bank, dump_kb)) {
            emit error(0);
            return;
        }
    }
    emit error(1);
}

bool DumpThread::dump_rom(const char *name, unsigned first_bank, int size_kb) {
    emit msg(tr("Dumping %1 ...").arg(shown(name)));
    emit set_progress(0, 1);

    size_kb = std::max(size_kb, 0);
    if (size_kb > readable_kb(first_bank)) {
        // Callers keep within the cassette; this guards the buffer should one ever not.
        emit err(tr("Cannot dump %1 KB from bank %2: that reaches past the end of the cassette.")
                     .arg(size_kb)
                     .arg(first_bank));
        return false;
    }

    const uint32_t length = uint32_t(size_kb) * 1024;
    const uint32_t first_address = first_bank << 16;
    for (uint32_t done = 0; done < length;) {
        if (cancel_requested())
            return false;
        const uint32_t chunk = std::min(DUMP_CHUNK, length - done);
        // A chunk that did not arrive leaves older bytes in the buffer: nothing is saved then.
        if (cassette_read(first_address + done, transfer_buffer + done, chunk) != chunk) {
            emit err(tr("Read error at %1: the device did not answer. Nothing was saved.")
                         .arg(hex_address(first_address + done)));
            return false;
        }
        done += chunk;
        emit set_progress(int(done), int(length));
    }
    emit msg(tr("Dump rom success."));

    const uint32_t crc = compute_crc32(transfer_buffer, length);
    QByteArray path = name;
    if (size_kb != WHOLE_CASSETTE_KB)
        path += '_' + QByteArray::number(crc, 16).rightJustified(8, '0') + ".sfc";

    const uint32_t written = write_host_file(path.constData(), transfer_buffer, length);
    if (!saved(path.constData(), length, written)) {
        emit err(tr("Cannot write file %1.").arg(shown(path.constData())));
        return false;
    }
    // One substitution for both: a '%' in the path must not be taken for a place holder.
    emit msg(
        tr("Save rom to file %1(%2 bytes)").arg(shown(path.constData()), QString::number(written)));
    return true;
}
