#include "frontend/process_stops.h"

#include <mutex>
#include <utility>
#include <vector>

namespace process {
namespace {

// The handler runs on the thread that hands over, and from the Windows console handler's
// thread requests are added: both under this lock, the handler called outside it.
std::mutex lock;
std::vector<StopRequest> pending;
std::function<void(StopRequest)> handler;

} // namespace

void stops::add(StopRequest request) {
    const std::lock_guard<std::mutex> hold(lock);
    pending.push_back(request);
}

void set_stop_handler(std::function<void(StopRequest)> new_handler) {
    stops::attach();
    {
        const std::lock_guard<std::mutex> hold(lock);
        handler = std::move(new_handler);
    }
    hand_over_stop_requests();
}

void hand_over_stop_requests() {
    stops::collect();
    std::vector<StopRequest> taken;
    std::function<void(StopRequest)> to;
    {
        const std::lock_guard<std::mutex> hold(lock);
        if (!handler)
            return;
        taken.swap(pending);
        to = handler;
    }
    for (StopRequest request : taken)
        to(request);
}

} // namespace process
