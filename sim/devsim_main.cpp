// vantle-devsim: the simulated device as a FUSE file system with CMD.CMD and T-DRIVER.DMP in
// its root. Requests run to completion inside the write call, so a reply read that follows a
// write always sees that request's reply. One thread serves the file system; the optional
// state saver is the only other thread and takes the same lock.
#define FUSE_USE_VERSION 31

#include "sim/device.h"
#include "sim/options.h"
#include "sim/state.h"
#include "sim/trace.h"

#include <fuse.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char *kRequestName = "CMD.CMD";
constexpr const char *kDumpName = "T-DRIVER.DMP";
// State is saved once requests have stopped for this long, so that a crash loses at most the
// work of the last burst.
constexpr auto kIdleBeforeSave = std::chrono::milliseconds(500);
// How long a restarted drive is away before it is mounted again.
constexpr auto kRemountPause = std::chrono::milliseconds(1000);

enum class Node { None, Root, Request, Dump };

struct Simulator {
    std::mutex mutex;
    sim::Device device;
    sim::DevsimOptions options;
    sim::TraceFile trace;
    std::chrono::steady_clock::time_point last_request = std::chrono::steady_clock::now();
    uint64_t saved_changes = 0;
    int64_t requests_taken = 0;
    bool hang_begun = false;
    std::chrono::steady_clock::time_point hang_until;
    std::string mounted_at; // where the file system is mounted now
};

Simulator *simulator = nullptr;
// Set by a restart that unmounts the drive; the mount loop then mounts it again.
std::atomic<bool> remount_when_closed{false};

Node node_of(const char *path) {
    if (std::strcmp(path, "/") == 0)
        return Node::Root;
    if (path[0] == '/' && std::strcmp(path + 1, kRequestName) == 0)
        return Node::Request;
    if (path[0] == '/' && std::strcmp(path + 1, kDumpName) == 0)
        return Node::Dump;
    return Node::None;
}

// What a file operation gets while the device is gone: no device for lookups and opens,
// an I/O error for everything else.
int gone_error(const sim::Device &device, bool opening) {
    if (device.unplugged())
        return opening ? -ENODEV : -EIO;
    return -EIO;
}

// --hang-after: the hang begins with the first operation once the drive has taken that many
// requests, and every operation until its end waits for it (the loop is single-threaded, so
// the first one to wait holds all others up, as a hung drive does).
void wait_if_hung() {
    std::chrono::steady_clock::time_point until;
    {
        std::lock_guard<std::mutex> lock(simulator->mutex);
        const sim::DevsimOptions &o = simulator->options;
        if (o.hang_after < 0 || simulator->requests_taken < o.hang_after)
            return;
        if (!simulator->hang_begun) {
            simulator->hang_begun = true;
            simulator->hang_until =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(o.hang_ms);
        }
        until = simulator->hang_until;
    }
    std::this_thread::sleep_until(until);
}

// --read-only-after: from then on the drive takes no write, as a mount the system has turned
// read-only; opening the request file for writing fails as well, as it does on such a mount.
bool turned_read_only() {
    const int64_t after = simulator->options.read_only_after;
    return after >= 0 && simulator->requests_taken >= after;
}

// Lookups and opens of a drive pulled out while still mounted are answered from what the
// system has cached of it: they work, and only reads and writes fail.
bool lookups_fail(const sim::Device &device) {
    return !device.reachable() && !(device.unplugged() && simulator->options.unplug_eio);
}

void *sim_init(struct fuse_conn_info *, struct fuse_config *cfg) {
    cfg->direct_io = 1;
    cfg->kernel_cache = 0;
    cfg->attr_timeout = 0;
    cfg->entry_timeout = 0;
    cfg->negative_timeout = 0;
    cfg->use_ino = 0;
    // Someone who started it by hand, with '&', learns when to start the client and how to stop
    // it again.
    std::printf("vantle-devsim: ready on %s (process %ld; kill %ld or Ctrl-C stops it)\n",
                simulator->mounted_at.c_str(), long(::getpid()), long(::getpid()));
    std::fflush(stdout);
    if (!simulator->options.ready_file.empty()) {
        const int fd = ::open(simulator->options.ready_file.c_str(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    return nullptr;
}

int sim_getattr(const char *path, struct stat *st, struct fuse_file_info *) {
    wait_if_hung();
    std::lock_guard<std::mutex> lock(simulator->mutex);
    std::memset(st, 0, sizeof *st);
    st->st_uid = ::getuid();
    st->st_gid = ::getgid();
    const Node node = node_of(path);
    if (node == Node::Root) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (node == Node::None)
        return -ENOENT;
    if (lookups_fail(simulator->device))
        return gone_error(simulator->device, true);
    st->st_nlink = 1;
    if (node == Node::Request) {
        st->st_mode = S_IFREG | 0644;
        st->st_size = static_cast<off_t>(simulator->device.request_file_size());
    } else {
        st->st_mode = S_IFREG | 0444;
        st->st_size = static_cast<off_t>(sim::kDumpFileSize);
    }
    return 0;
}

int sim_readdir(const char *path, void *buffer, fuse_fill_dir_t fill, off_t,
                struct fuse_file_info *, enum fuse_readdir_flags) {
    wait_if_hung();
    std::lock_guard<std::mutex> lock(simulator->mutex);
    if (node_of(path) != Node::Root)
        return -ENOTDIR;
    if (!simulator->device.reachable())
        return gone_error(simulator->device, false);
    fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buffer, kRequestName, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buffer, kDumpName, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

int open_node(Node node, struct fuse_file_info *fi, bool creating) {
    sim::Device &device = simulator->device;
    if (node == Node::None)
        return creating ? -EACCES : -ENOENT;
    if (node == Node::Root)
        return -EISDIR;
    if (lookups_fail(device))
        return gone_error(device, true);
    if (node == Node::Dump && (fi->flags & O_ACCMODE) != O_RDONLY)
        return -EACCES;
    if (node == Node::Request && (fi->flags & O_ACCMODE) != O_RDONLY && turned_read_only())
        return -EROFS;
    if (simulator->options.refuse_direct_io && (fi->flags & O_DIRECT))
        return -EINVAL;
    // Emptying the request file is a write, which a pulled drive fails.
    if (node == Node::Request && (creating || (fi->flags & O_TRUNC))) {
        if (!device.reachable())
            return gone_error(device, false);
        device.begin_request();
    }
    // Every read and write must reach the device.
    fi->direct_io = 1;
    fi->keep_cache = 0;
    return 0;
}

int sim_open(const char *path, struct fuse_file_info *fi) {
    wait_if_hung();
    std::lock_guard<std::mutex> lock(simulator->mutex);
    return open_node(node_of(path), fi, false);
}

int sim_create(const char *path, mode_t, struct fuse_file_info *fi) {
    wait_if_hung();
    std::lock_guard<std::mutex> lock(simulator->mutex);
    return open_node(node_of(path), fi, true);
}

int sim_truncate(const char *path, off_t, struct fuse_file_info *) {
    wait_if_hung();
    std::lock_guard<std::mutex> lock(simulator->mutex);
    const Node node = node_of(path);
    if (node == Node::Dump)
        return -EACCES;
    if (node != Node::Request)
        return -ENOENT;
    if (!simulator->device.reachable())
        return gone_error(simulator->device, false);
    if (turned_read_only())
        return -EROFS;
    simulator->device.begin_request();
    return 0;
}

int sim_read(const char *path, char *buffer, size_t size, off_t offset, struct fuse_file_info *) {
    wait_if_hung();
    std::lock_guard<std::mutex> lock(simulator->mutex);
    sim::Device &device = simulator->device;
    const Node node = node_of(path);
    if (!device.reachable())
        return gone_error(device, false);
    if (node == Node::Request)
        return static_cast<int>(device.read_request_file(
            static_cast<uint64_t>(offset), reinterpret_cast<uint8_t *>(buffer), size));
    if (node != Node::Dump)
        return -ENOENT;
    if (device.take_failed_read())
        return -EIO;
    device.read_dump(static_cast<uint64_t>(offset), reinterpret_cast<uint8_t *>(buffer), size);
    return static_cast<int>(size);
}

int sim_write(const char *path, const char *data, size_t size, off_t offset,
              struct fuse_file_info *) {
    wait_if_hung();
    size_t sectors = 0;
    {
        std::lock_guard<std::mutex> lock(simulator->mutex);
        sim::Device &device = simulator->device;
        const Node node = node_of(path);
        if (node == Node::Dump)
            return -EACCES;
        if (node != Node::Request)
            return -ENOENT;
        if (!device.reachable())
            return gone_error(device, false);
        if (turned_read_only())
            return -EROFS;
        sectors = device.write_request(static_cast<uint64_t>(offset),
                                       reinterpret_cast<const uint8_t *>(data), size);
        if (sectors > 0)
            ++simulator->requests_taken;
        simulator->last_request = std::chrono::steady_clock::now();
        if (device.last_write_cut_short())
            return -EIO;
    }
    if (sectors > 0 && simulator->options.delay_ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(simulator->options.delay_ms));
    return static_cast<int>(size);
}

int sim_flush(const char *, struct fuse_file_info *) {
    return 0;
}
int sim_fsync(const char *, int, struct fuse_file_info *) {
    return 0;
}
int sim_release(const char *, struct fuse_file_info *) {
    // A restart that takes the drive away waits until the request that asked for it is closed,
    // as a device acts on a request once it has it whole.
    if (remount_when_closed.exchange(false))
        fuse_exit(fuse_get_context()->fuse);
    return 0;
}
int sim_unlink(const char *) {
    return -EPERM;
}

bool save_now(std::string *error) {
    sim::StateSnapshot snapshot;
    uint64_t changes = 0;
    {
        std::lock_guard<std::mutex> lock(simulator->mutex);
        snapshot = sim::snapshot_state(simulator->device);
        changes = simulator->device.changes();
    }
    if (!sim::save_state(simulator->options.state_dir, snapshot, error))
        return false;
    std::lock_guard<std::mutex> lock(simulator->mutex);
    simulator->saved_changes = changes;
    return true;
}

class StateSaver {
public:
    void start() {
        thread_ = std::thread([this] { run(); });
    }
    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (
            !wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stopping_; })) {
            bool due = false;
            {
                std::lock_guard<std::mutex> sim_lock(simulator->mutex);
                due = simulator->device.changes() != simulator->saved_changes &&
                      std::chrono::steady_clock::now() - simulator->last_request >= kIdleBeforeSave;
            }
            if (!due)
                continue;
            std::string error;
            if (!save_now(&error))
                std::cerr << "vantle-devsim: saving state: " << error << "\n";
        }
    }

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

} // namespace

int main(int argc, char **argv) {
    Simulator state;
    simulator = &state;
    std::string error;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!sim::parse_options(args, &state.options, &error)) {
        std::cerr << "vantle-devsim: " << error << "\n" << sim::usage_text(argv[0]);
        return 2;
    }
    const sim::DevsimOptions &options = state.options;
    if (options.help) {
        std::cout << sim::usage_text(argv[0]);
        return 0;
    }
    if (!options.export_dir.empty()) {
        if (!sim::export_firmware(options.export_dir, &error)) {
            std::cerr << "vantle-devsim: " << error << "\n";
            return 1;
        }
        return 0;
    }
    // A test runner that crashes must not leave its mount behind: its death ends this process
    // as SIGTERM would, with a clean unmount.
    if (options.exit_with_parent) {
        const pid_t parent = ::getppid();
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            return 1;
    }
    if (options.mountpoint.empty()) {
        std::cerr << "vantle-devsim: no mount point\n" << sim::usage_text(argv[0]);
        return 2;
    }
    if (!sim::build_device(options, state.device, &error)) {
        std::cerr << "vantle-devsim: " << error << "\n";
        return 1;
    }
    state.saved_changes = state.device.changes();
    if (!options.trace_path.empty()) {
        if (!state.trace.open(options.trace_path)) {
            std::cerr << "vantle-devsim: cannot open trace " << options.trace_path << "\n";
            return 1;
        }
        state.device.set_trace([&state](const std::string &line) { state.trace.line(line); });
    }

    struct fuse_operations ops = {};
    ops.init = sim_init;
    ops.getattr = sim_getattr;
    ops.readdir = sim_readdir;
    ops.open = sim_open;
    ops.create = sim_create;
    ops.truncate = sim_truncate;
    ops.read = sim_read;
    ops.write = sim_write;
    ops.flush = sim_flush;
    ops.fsync = sim_fsync;
    ops.release = sim_release;
    ops.unlink = sim_unlink;

    // auto_unmount: the mount goes away even if this process is killed outright.
    const std::vector<std::string> fuse_argv_text = {
        argv[0], "-o",
        std::string("fsname=vantle-devsim,subtype=vantle-devsim,auto_unmount") +
            (simulator->options.read_only ? ",ro" : "")};
    struct fuse *fuse = nullptr;
    struct fuse_session *session = nullptr;
    std::vector<std::string> argv_copy;
    std::vector<char *> fuse_argv;
    struct fuse_args fargs = FUSE_ARGS_INIT(0, nullptr);
    const auto mount_at = [&](const std::string &place) {
        argv_copy = fuse_argv_text;
        fuse_argv.clear();
        for (std::string &text : argv_copy)
            fuse_argv.push_back(&text[0]);
        fargs = FUSE_ARGS_INIT(static_cast<int>(fuse_argv.size()), fuse_argv.data());
        fuse = fuse_new(&fargs, &ops, sizeof ops, nullptr);
        if (!fuse) {
            std::cerr << "vantle-devsim: cannot set up the file system\n";
            return false;
        }
        if (fuse_mount(fuse, place.c_str()) != 0) {
            std::cerr << "vantle-devsim: cannot mount on " << place << "\n";
            fuse_destroy(fuse);
            return false;
        }
        session = fuse_get_session(fuse);
        simulator->mounted_at = place;
        if (fuse_set_signal_handlers(session) != 0) {
            fuse_unmount(fuse);
            fuse_destroy(fuse);
            return false;
        }
        return true;
    };
    if (!mount_at(options.mountpoint))
        return 1;
    if (options.daemon && fuse_daemonize(0) != 0) {
        fuse_remove_signal_handlers(session);
        fuse_unmount(fuse);
        fuse_destroy(fuse);
        return 1;
    }
    // The restart request runs inside a write; the loop ends once its file is closed.
    std::atomic<bool> remount{false};
    if (options.restart_remounts || !options.restart_elsewhere.empty()) {
        state.device.set_restart_hook([&] {
            remount = true;
            remount_when_closed = true;
        });
    }

    StateSaver saver;
    if (!options.state_dir.empty())
        saver.start();
    int loop = fuse_loop(fuse);
    while (remount.exchange(false)) {
        // Gone from its place for a moment, then back as a newly attached drive.
        fuse_remove_signal_handlers(session);
        fuse_unmount(fuse);
        fuse_destroy(fuse);
        fuse_opt_free_args(&fargs);
        std::this_thread::sleep_for(kRemountPause);
        const std::string place =
            options.restart_elsewhere.empty() ? options.mountpoint : options.restart_elsewhere;
        if (!mount_at(place)) {
            if (!options.state_dir.empty())
                saver.stop();
            save_now(&error);
            return 1;
        }
        loop = fuse_loop(fuse);
    }
    if (!options.state_dir.empty())
        saver.stop();

    fuse_remove_signal_handlers(session);
    fuse_unmount(fuse);
    // The loop reports the signal that ended it; that is a normal end.
    int status = (loop == 0 || loop == SIGINT || loop == SIGTERM || loop == SIGHUP) ? 0 : 1;
    if (!options.state_dir.empty() && !save_now(&error)) {
        std::cerr << "vantle-devsim: saving state: " << error << "\n";
        status = 1;
    }
    fuse_destroy(fuse);
    fuse_opt_free_args(&fargs);
    return status;
}
