// Finding the device among the removable drives, its identity record, and the file
// primitives everything else stands on. Counts are byte counts; 0 always means failure.
#pragma once

#include "link/link_status.h"
#include "platform/volumes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Written by every scan; after a successful one they describe the device.
extern char drive_letter;
// The 16-byte identity record, plus one byte that stays NUL so that a record without a
// terminator still reads as a 16-character text.
extern char DeviceIdentity[17];

constexpr uint32_t IDENTITY_OFFSET = 0x8000;
constexpr uint32_t IDENTITY_LENGTH = 16;

bool find_device();
// After the device restarted: the drive the last scan found, looked at again in the same place
// (the same letter, the same folder), where a device comes back as a newly attached drive. Its
// identity is read again, and the drive as it now is becomes the one every request must reach.
// False while nothing answers there.
bool find_device_again();
// The scan itself, over a given table: letters D..Z in order, the first removable drive
// whose identity record can be read wins.
bool find_device_in(const std::vector<platform::Drive> &drives);

// Where the last scan found the device, as the user knows the drive: "F: (/media/VANTLE)".
std::string device_place();
// The folder of the drive `drive_letter` names, as the scan found it.
const std::string &device_drive_root();
// Path of a file in the root of the drive `drive_letter` names.
std::string device_file(const char *file_name);
// device_file("CMD.CMD") and device_file("T-DRIVER.DMP"), kept from the last scan: the
// transport asks for them on every request.
const std::string &device_request_file();
const std::string &device_reply_file();

// Identity text (up to the first NUL, at most 16 characters).
std::string device_identity_text();
// Byte 0 of the identity: 'S', 'G' or 'B' on the devices we know.
char device_kind();
// The decimal number at byte 12: leading blanks and a sign allowed, 0 when there are no digits.
int firmware_version();

// The file calls below are the operating system's (link/file_io_posix.cpp and
// link/file_io_windows.cpp); what they promise is the same on both. Their paths are the
// user's bytes on Linux and UTF-8 on Windows (ops/host_path.h makes both from a QString).
//
// Reads past the system's cache: on Windows FILE_FLAG_NO_BUFFERING, with offsets, lengths and
// buffer in whole sectors of the volume (a staging area takes what the caller's buffer cannot);
// on Linux O_DIRECT, and where a drive refuses that, the cached range is dropped before each
// read instead (`status->cached` says so). Why it failed goes to `status` alone: the call
// writes no process-wide state, so a look at a drive may make it from any thread, beside a run
// (link/scan_report.h).
uint32_t read_unbuffered(const char *path, uint8_t *buffer, uint32_t length, uint32_t offset,
                         LinkStatus *status = nullptr);
uint32_t read_host_file(const char *path, uint8_t *buffer, uint32_t length, uint32_t offset);
// Saves a user's file whole or not at all: the bytes go to a temporary file in the target's
// folder, are flushed to the disk, and only then renamed over the target. On any failure, or
// if the process dies part-way, the target keeps its earlier contents (a hidden ".NAME.XXXXXX"
// may be left beside it after a crash). A replaced file keeps its permission bits (and owner,
// where allowed; on Windows its attributes and access rights, through ReplaceFile), but a hard
// link to it keeps the old contents. On Linux, a target that is a symbolic link stays a link:
// the file it points to is the one replaced; a device node or pipe is written straight to,
// since it cannot be replaced. Returns `length`, 0 on failure (also for an empty file, which
// callers check for themselves). `kept_at` (if given) tells where a failed save left its bytes
// when the old file was already gone from the target's name (on Windows, when ReplaceFile and
// the move tried after it both failed): the new file under its temporary name, empty otherwise.
// The operations tell the user, so that the only copy is not lost in a hidden file. `stop`,
// where given, is asked every 100 ms while a pipe or device takes no bytes (a reader that
// stopped reading): true gives up, with ECANCELED.
uint32_t write_host_file(const char *path, const uint8_t *buffer, uint32_t length,
                         std::string *kept_at = nullptr, const std::function<bool()> &stop = {});
// Saves a new file whole or not at all, and never over anything already there: the bytes go
// to a temporary file in the names' folder and are flushed to the disk, once, and that file
// then takes the first of `name_for(1)`, `name_for(2)`, ... that nothing has, each in one step
// that fails if the name exists (on Linux renameat2 with RENAME_NOREPLACE, or a hard link; on
// Windows MoveFileEx without replacing). So of two programs saving under one name at once,
// each keeps its own file. `name_for` gives names in one folder and an empty one when it has
// no more. Returns `length` with the name taken in `*saved_as`, or 0 on failure, with
// `*taken` (if given) telling that every name offered was there; errno (on Windows
// GetLastError) says why otherwise.
using NameFor = std::function<std::string(int n)>;
uint32_t write_new_host_file(const NameFor &name_for, const uint8_t *buffer, uint32_t length,
                             std::string *saved_as, bool *taken = nullptr);

// Writes one request into the device's existing request file: never creates it, and refuses
// a file that is not on the file system the scan found (a device unmounted under its mount
// point leaves an ordinary folder there; on Windows, the volume serial number tells another
// medium under the same letter). Truncates, writes `length` bytes in one write and
// flushes them to the device. Returns `length`, 0 on failure, with why in `status`.
uint32_t write_request_file(const char *path, const uint8_t *block, uint32_t length,
                            LinkStatus *status = nullptr);

// Holds the device's folder open while one operation runs on the calling thread, from after
// its scan to its end. The folder is checked to be on the scanned file system once, when it
// is opened; that thread's requests and replies are then opened inside it, without a check of
// the folder's path per request, and a disk mounted over that path later cannot take them.
// While held, the drive cannot be unmounted (only detached), which is also what a flash or an
// SRAM write wants. Where the folder cannot be held (not found, not the scanned volume), the
// requests check as they do without a hold. On Windows each request checks the volume serial
// of its own handle and nothing is held.
class DeviceFolderHold {
public:
    DeviceFolderHold();
    ~DeviceFolderHold();
    DeviceFolderHold(const DeviceFolderHold &) = delete;
    DeviceFolderHold &operator=(const DeviceFolderHold &) = delete;

private:
    bool owner_ = false;
};

// Blocks the calling thread for at least `ms` milliseconds.
void busy_wait_ms(int ms);
