#include "app/stop_requests.h"

#include "frontend/process.h"

StopRequests::StopRequests(QObject *parent) : QObject(parent) {}

StopRequests::~StopRequests() {
    process::set_stop_handler({});
    // A console being closed waits for this before the system ends the process (Windows).
    process::run_ended();
}

bool StopRequests::start() {
    if (!process::catch_stop_requests())
        return false;
    process::set_stop_handler([this](process::StopRequest) { emit requested(); });
    return true;
}
