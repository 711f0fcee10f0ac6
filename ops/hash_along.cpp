#include "ops/hash_along.h"

HashAlong::HashAlong() : thread_(QThread::create([this] { hash_pieces(); })) {
    thread_->start(QThread::IdlePriority);
}

HashAlong::~HashAlong() {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_->wait();
    delete thread_;
}

void HashAlong::add(const uint8_t *data, size_t length) {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        pieces_.emplace_back(data, length);
    }
    changed_.notify_all();
}

insight::Hashes HashAlong::result() {
    std::unique_lock<std::mutex> hold(lock_);
    last_given_ = true;
    changed_.notify_all();
    changed_.wait(hold, [this] { return done_; });
    // The thread has let go of the sum for good.
    return sum_.result();
}

void HashAlong::hash_pieces() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(hold, [this] { return stop_ || last_given_ || !pieces_.empty(); });
        if (stop_)
            return;
        if (pieces_.empty()) { // the last piece was given and is hashed
            done_ = true;
            changed_.notify_all();
            return;
        }
        const auto piece = pieces_.front();
        pieces_.pop_front();
        // The worker may give more meanwhile.
        hold.unlock();
        sum_.add(piece.first, piece.second);
        hold.lock();
    }
}
