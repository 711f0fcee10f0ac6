// One program at a time on a device: two clients on one drive take each other's replies. A
// run holds the device's lock from its scan to its verdict; the lock is named after the
// drive's file system, so every program (and every copy of this one) finds the same. One
// header, one source per system: an flock()ed file in the user's runtime folder on Linux, an
// exclusively opened file in the temporary folder on Windows. Either way the system lets go
// of it when the program ends, however it ends.
#pragma once

#include <cstdint>
#include <string>

class DeviceLock {
public:
    DeviceLock() = default;
    ~DeviceLock();
    DeviceLock(const DeviceLock &) = delete;
    DeviceLock &operator=(const DeviceLock &) = delete;

    // Takes the lock of the drive whose folder is `root`, without waiting. False when another
    // program holds it (holder() then names it where it could be read), or when no lock file
    // could be made (holder() 0; the caller goes on without one rather than refuse a device
    // it may use).
    bool take(const std::string &root);
    void release();
    bool held() const { return handle_ != -1; }
    // The process id the holder wrote into the lock file; 0 when unknown.
    long holder() const { return holder_; }
    // Whether the lock file could not be made at all.
    bool unavailable() const { return unavailable_; }

    // Whether another program holds the lock of `root` now, without keeping it.
    static bool in_use(const std::string &root, long *holder);

private:
    intptr_t handle_ = -1;
    long holder_ = 0;
    bool unavailable_ = false;
};
