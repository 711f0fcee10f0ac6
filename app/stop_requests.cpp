#include "app/stop_requests.h"

#include "frontend/process.h"

StopRequests::StopRequests(QObject *parent) : QObject(parent) {}

StopRequests::~StopRequests() {
    // A console being closed waits for this before the system ends the process (Windows).
    process::run_ended();
    if (!listener.joinable())
        return;
    stopping = true;
    process::wake_main();
    listener.join();
}

bool StopRequests::start() {
    if (listener.joinable())
        return true;
    if (!process::catch_stop_requests())
        return false;
    // Waiting blocks, so not on the GUI thread; a queued call is dropped if this object is
    // gone by the time it would arrive.
    listener = std::thread([this] {
        while (!stopping) {
            if (!process::wait_main(-1).empty() && !stopping)
                QMetaObject::invokeMethod(
                    this, [this] { emit requested(); }, Qt::QueuedConnection);
        }
    });
    return true;
}
