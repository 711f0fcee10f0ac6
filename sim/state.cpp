/*
 * Copies the simulated device's memories and identity text to and from a directory. Loading writes
 * straight into the vectors that the Cassette and the Device hand out, then powers the device up
 * on the new contents. Saving works from a StateSnapshot taken beforehand by snapshot_state(), so
 * it needs no Device while it writes. Both go through the files in a fixed order and stop at the
 * first error.
 */
#include "sim/state.h"

#include "sim/device.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace sim {
namespace {

std::string join(const std::string &dir, const char *name) {
    return dir + "/" + name;
}

// False with `error` set when the file exists but cannot be used; true and `found` = false
// when it is absent.
bool read_file(const std::string &path, size_t max_size, std::vector<unsigned char> *data,
               bool *found, std::string *error) {
    std::ifstream in(path, std::ios::binary);
    *found = static_cast<bool>(in);
    if (!*found)
        return true;
    data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (data->size() > max_size) {
        *error = path + ": larger than " + std::to_string(max_size) + " bytes";
        return false;
    }
    return true;
}

// The size that target already has is both the limit for the file and the size it keeps: a
// 100-byte sram.bin fills bytes 0-99 of the 32 KB, and the pad byte fills the rest.
bool load_into(const std::string &path, std::vector<unsigned char> &target, unsigned char pad,
               std::string *error) {
    std::vector<unsigned char> data;
    bool found = false;
    if (!read_file(path, target.size(), &data, &found, error))
        return false;
    if (found) {
        data.resize(target.size(), pad);
        target = std::move(data);
    }
    return true;
}

bool write_file(const std::string &path, const void *data, size_t size, std::string *error) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
        // Flushed by hand so that a write error, such as a full disk, shows in the stream's state
        // here; the destructor would drop it.
        out.flush();
        if (!out) {
            *error = temporary + ": cannot write";
            return false;
        }
    }
    // The block above has closed the file by now. The temporary name lies in the same directory,
    // so the rename stays within one file system.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        *error = path + ": cannot replace";
        return false;
    }
    return true;
}

} // namespace

StateSnapshot snapshot_state(const Device &device) {
    StateSnapshot state;
    state.rom = device.cassette().rom();
    state.map = device.cassette().map();
    state.sram = device.cassette().sram();
    state.device_flash = device.device_flash();
    state.identity = device.application_identity();
    return state;
}

bool load_state(const std::string &dir, Device &device, bool load_identity, std::string *error) {
    Cassette &cassette = device.cassette();
    if (!load_into(join(dir, "rom.bin"), cassette.rom(), 0xFF, error) ||
        !load_into(join(dir, "map.bin"), cassette.map(), 0xFF, error) ||
        !load_into(join(dir, "sram.bin"), cassette.sram(), 0x00, error) ||
        !load_into(join(dir, "devflash.bin"), device.device_flash(), 0xFF, error))
        return false;
    if (load_identity) {
        std::ifstream in(join(dir, "identity.txt"));
        std::string line;
        if (in && std::getline(in, line))
            device.set_identity(line.substr(0, kIdentitySize));
    }
    // Comes after the memories and the identity so that the start-up sees what was loaded; it also
    // runs when every file was absent.
    device.power_up();
    return true;
}

bool save_state(const std::string &dir, const StateSnapshot &state, std::string *error) {
    ::mkdir(dir.c_str(), 0755);
    const std::string identity = state.identity + "\n";
    // A failure ends the chain: the files before it are already replaced, the later ones keep
    // their earlier contents.
    return write_file(join(dir, "rom.bin"), state.rom.data(), state.rom.size(), error) &&
           write_file(join(dir, "map.bin"), state.map.data(), state.map.size(), error) &&
           write_file(join(dir, "sram.bin"), state.sram.data(), state.sram.size(), error) &&
           write_file(join(dir, "devflash.bin"), state.device_flash.data(),
                      state.device_flash.size(), error) &&
           write_file(join(dir, "identity.txt"), identity.data(), identity.size(), error);
}

} // namespace sim
