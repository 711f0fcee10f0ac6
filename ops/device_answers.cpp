/*
 * Each call's status lands in a single slot and is judged later, when the next call or question
 * takes it in. That pass updates the latest status, the latest failure and the run of I/O errors,
 * while gone and cached stay set until forget().
 */
#include "ops/device_answers.h"

LinkStatus *DeviceAnswers::call() {
    take_in();
    slot_ = LinkStatus();
    pending_ = true;
    return &slot_;
}

void DeviceAnswers::take_in() {
    if (!pending_)
        return;
    // Cleared first, so repeated questions cannot count one I/O error twice.
    pending_ = false;
    last_ = slot_;
    cached_ = cached_ || slot_.cached;
    if (slot_.ok()) {
        io_errors_ = 0;
        return;
    }
    last_failure_ = slot_;
    if (slot_.fault == LinkFault::Gone)
        gone_ = true;
    if (slot_.fault != LinkFault::IoError) {
        io_errors_ = 0;
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (io_errors_++ == 0)
        first_io_error_ = now;
    // Both limits must hold: five errors within 1 s are not enough, a sixth 2 s after the first
    // is.
    if (io_errors_ >= IO_ERRORS_GONE_CALLS &&
        now - first_io_error_ >= std::chrono::milliseconds(IO_ERRORS_GONE_MS))
        gone_ = true;
}

bool DeviceAnswers::gone() {
    take_in();
    return gone_;
}

bool DeviceAnswers::refuses_writes() {
    take_in();
    return last_failure_.fault == LinkFault::WritesRefused;
}

LinkStatus DeviceAnswers::last() {
    take_in();
    return last_;
}

LinkStatus DeviceAnswers::last_failure() {
    take_in();
    return last_failure_;
}

bool DeviceAnswers::cached() {
    take_in();
    return cached_;
}

void DeviceAnswers::forget() {
    *this = DeviceAnswers();
}
