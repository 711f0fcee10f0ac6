// What the device's answers during one run say about it. Every device call of the run hands
// its status (link/link_status.h) here through call(); the link only says what each call
// met, and the judgement that needs history is made here: a drive pulled out while still
// mounted answers every call with an I/O error, for ever, where one I/O error may pass.
#pragma once

#include "link/link_status.h"

#include <chrono>

// Once every call has failed with an I/O error for IO_ERRORS_GONE_MS and at least
// IO_ERRORS_GONE_CALLS calls in a row, the device counts as gone.
constexpr int IO_ERRORS_GONE_MS = 2000;
constexpr int IO_ERRORS_GONE_CALLS = 5;

class DeviceAnswers {
public:
    // Where the next device call leaves its status: pass it as the call's `status`. The
    // status is taken in at the next call() or question.
    LinkStatus *call();

    // The device's files went away, or it has answered nothing but I/O errors long enough.
    bool gone();
    // The latest failure was the drive refusing writes (read-only, no permission): remounting
    // helps, plugging in again does not.
    bool refuses_writes();
    // The latest call's status (None when it went through).
    LinkStatus last();
    // The latest call that failed since forget(): what a line about a failure gives as why.
    LinkStatus last_failure();
    // A reply was read through the system's cache (the drive refuses to bypass it).
    bool cached();

    // A new run, or a device found again after its restart: what went before says nothing
    // about it any more.
    void forget();

private:
    void take_in();

    LinkStatus slot_;
    bool pending_ = false;
    LinkStatus last_;
    LinkStatus last_failure_;
    bool gone_ = false;
    bool cached_ = false;
    int io_errors_ = 0; // in a row
    std::chrono::steady_clock::time_point first_io_error_;
};
