// The one gate every cassette operation passes before its first request: the device must run
// an application firmware this program knows, of a kind whose cassette commands it speaks, and
// new enough. Update has gates of its own (ops/update_firmware.cpp): it is the way out of
// a boot loader and up from an old firmware.
#include "link/drive.h"
#include "ops/dump_thread.h"

#include <cstring>

namespace {

struct KnownFirmware {
    const char *family; // the identity's first 12 bytes; the version follows
    int oldest;         // the oldest version whose cassette commands are the ones sent here
    const char *oldest_name;
};

constexpr KnownFirmware KNOWN_FIRMWARE[] = {
    {"SFC_KVB05_FW", 307, "SFC_KVB05_FW307"},
    {"GEN_KVB05_FW", 313, "GEN_KVB05_FW313"},
};
constexpr size_t FAMILY_LENGTH = 12;
constexpr char BOOT_LOADER_PREFIX[] = "BOOT_";

} // namespace

QString DumpThread::firmware_refusal() {
    const std::string identity = device_identity_text();
    for (const KnownFirmware &known : KNOWN_FIRMWARE) {
        if (identity.compare(0, FAMILY_LENGTH, known.family) != 0)
            continue;
        if (firmware_version() < known.oldest)
            return tr("Need at least %1.").arg(QLatin1String(known.oldest_name));
        return QString();
    }
    // A boot loader takes no cassette commands: an update stopped part-way leaves the device
    // there, and only Update brings it back.
    if (identity.compare(0, std::strlen(BOOT_LOADER_PREFIX), BOOT_LOADER_PREFIX) == 0)
        return tr("The device is in its boot loader: run Update to finish the firmware update.");
    // Its requests might mean anything to it, erases included.
    return tr("Unknown device firmware \"%1\": this program works with SFC_KVB05_FW and "
              "GEN_KVB05_FW firmware only.")
        .arg(shown_identity());
}
