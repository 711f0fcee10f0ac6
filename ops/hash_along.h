// A dump's hashes taken on a thread of their own while its chunks still arrive. The worker
// spends most of a dump waiting for the drive's replies; the hashes of what has landed fit in
// those waits, so they are ready about when the last chunk is, instead of adding their own
// time (tens of milliseconds for 4 MB) between the last read and the saved file.
#pragma once

#include "insight/hashes.h"

#include <QThread>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

class HashAlong {
public:
    HashAlong();
    // Drops what is not hashed yet and ends the thread: a dump that failed needs no hashes.
    ~HashAlong();
    HashAlong(const HashAlong &) = delete;
    HashAlong &operator=(const HashAlong &) = delete;

    // The next piece of the image, in order. Its bytes must stay as they are until result().
    void add(const uint8_t *data, size_t length);
    // Waits for every piece given, once.
    insight::Hashes result();

private:
    void hash_pieces();

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::pair<const uint8_t *, size_t>> pieces_;
    bool last_given_ = false, stop_ = false, done_ = false;
    insight::HashSum sum_;
    // At the lowest priority: it runs while the worker waits for the drive, never before the
    // worker's next request (on one processor a woken thread would otherwise go first).
    QThread *thread_;
};
