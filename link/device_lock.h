// One program at a time on a device: two clients on one drive take each other's replies. A
// run holds the device's lock from its scan to its verdict, and every program on the machine
// meets the same lock, whoever runs it and whatever its environment says: on Linux it is an
// flock() on the device's own T-DRIVER.DMP, which the kernel keeps once per file for every
// process, user and mount of it; on Windows a named mutex in the Global\ namespace, named
// after the volume's serial number, which every session and user shares. Either way the system
// lets go of it when the program ends, however it ends.
//
// A look at the device (the window's watcher, `devices`) takes the lock shared for the moment
// it reads the identity record: it never reads while a run holds the device, and a run that
// starts meanwhile waits for the look to end instead of taking it for another program.
#pragma once

#include <cstdint>
#include <string>

class DeviceLock {
public:
    DeviceLock() = default;
    ~DeviceLock();
    DeviceLock(const DeviceLock &) = delete;
    DeviceLock &operator=(const DeviceLock &) = delete;

    // How long a run waits for looks to end before it counts the device as in use.
    static constexpr int LOOK_WAIT_MS = 2000;

    // Takes the lock of the device whose drive folder is `root`, for a run. Waits only for
    // looks (up to LOOK_WAIT_MS), never for another run. False when another program holds it
    // (holder() then names it where the system tells), or when no lock could be taken at all
    // (unavailable(), with error() saying why): a run must then not touch the device.
    bool take(const std::string &root);
    // Takes it shared, for a look at the identity, without waiting. False while a run holds
    // it, or when it could not be taken (unavailable()).
    bool take_for_look(const std::string &root);
    void release();
    bool held() const { return handle_ != -1; }
    // The process id of a holder, where the system tells; 0 when unknown.
    long holder() const { return holder_; }
    // Whether the last take failed for another reason than a holder.
    bool unavailable() const { return error_ != 0; }
    // The system's error code of that failure (link/system_error.h); 0 when none.
    int error() const { return error_; }

private:
    bool take_as(const std::string &root, bool exclusive);

    intptr_t handle_ = -1;
    long holder_ = 0;
    int error_ = 0;
};
