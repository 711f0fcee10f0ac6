// Why a device call failed, handed back with its result to the caller that asked for it, the
// way a byte count alone cannot: every file call under the transport, the transport, the
// command set and the sequences take an optional LinkStatus (nullptr: not wanted). The link
// only classifies what the system answered; whether a run of failures means the device is
// gone, and what to do about it, the operations judge.
#pragma once

#include <cstdint>

enum class LinkFault : uint8_t {
    None,          // the call went through
    Gone,          // the device's files are not there (unplugged, unmounted, another volume)
    WritesRefused, // the drive would not take the request: read-only, or no permission
    IoError,       // an I/O error: one bad read, or every call of a drive pulled out mounted
    Failed,        // another error of the system's
    NoReply,       // no reply, or a short one, without an error of the system's
};

struct LinkStatus {
    LinkFault fault = LinkFault::None;
    // The system's error code (errno; on Windows GetLastError()), 0 when it gave none.
    // link/system_error.h puts it into words.
    int error = 0;
    // A reply was read through the system's cache, the drive refusing to bypass it (Linux).
    bool cached = false;

    bool ok() const { return fault == LinkFault::None; }

    // Adds the outcome of one more call of a sequence: the first failure is the sequence's,
    // unless a later call finds the device gone, which says more than what went before.
    void add(const LinkStatus &call) {
        cached = cached || call.cached;
        const bool first_failure = ok() && !call.ok();
        const bool found_gone = call.fault == LinkFault::Gone && fault != LinkFault::Gone;
        if (!first_failure && !found_gone)
            return;
        fault = call.fault;
        error = call.error;
    }
};

// The status of a call that failed with the system's `error` (0: none); `gone` when the caller
// already knows the device's files are not there.
LinkStatus link_failure(int error, bool gone = false);

// A call its caller made wrongly (no buffer, a partial sector): nothing reached the device.
inline LinkStatus link_misuse() {
    LinkStatus status;
    status.fault = LinkFault::Failed;
    return status;
}

// Hands `status` to a caller that asked for it.
inline void give_status(LinkStatus *out, const LinkStatus &status) {
    if (out)
        *out = status;
}
