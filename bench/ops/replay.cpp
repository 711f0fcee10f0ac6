// vantle-replay: the floor a client run stands on. It makes the system calls of one recorded
// run (bench/ops/plan.h) on the device's files and its own host files, with every request
// already built: no CRC, no copies out of a staging area, no threads, no event loop, no Qt.
// What the client does with its memory and its saved files it does too: the bulk replies land
// in the client's own transfer buffer (ops/buffers.cpp, linked in), and a file is saved as the
// client saves it (a flushed temporary file beside it, renamed over it or, for a backup, given
// a name nobody has, then the folder flushed).
//
//   vantle-replay PLAN MOUNTPOINT WORKDIR
//
// Exits 0 when every call did what the plan says, 1 (with a message) at the first that did not.
#include "bench/ops/plan.h"
#include "ops/buffers.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint32_t SCRATCH_SIZE = 64 * 1024;

int fail(const char *what, const std::string &path) {
    std::fprintf(stderr, "vantle-replay: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
    return 1;
}

bool write_all(int fd, const uint8_t *data, uint32_t length) {
    for (uint32_t done = 0; done < length;) {
        const ssize_t n = ::write(fd, data + done, length - done);
        if (n <= 0)
            return false;
        done += uint32_t(n);
    }
    return true;
}

// The client's calls around every save, in its order: SIGXFSZ held for the save (the signal
// mask, and the pending set at the end), a temporary file created beside the target with a
// random name, written, fsynced and closed.
class Save {
public:
    Save() {
        sigemptyset(&xfsz_);
        sigaddset(&xfsz_, SIGXFSZ);
        ::pthread_sigmask(SIG_BLOCK, &xfsz_, &old_);
    }
    ~Save() {
        sigset_t pending;
        ::sigpending(&pending);
        ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    Save(const Save &) = delete;
    Save &operator=(const Save &) = delete;

    bool write_temporary(const std::string &folder, const std::string &base, const uint8_t *data,
                         uint32_t length, const struct stat *old) {
        static std::mt19937 random(std::random_device{}() ^ unsigned(::getpid()));
        static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::string suffix(6, 'x');
        for (char &c : suffix)
            c = letters[random() % (sizeof letters - 1)];
        temporary = folder + "." + base + "." + suffix;
        const int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, old ? 0600 : 0666);
        if (fd < 0)
            return false;
        bool ok = true;
        if (old) {
            ok = ::fchmod(fd, old->st_mode & 07777) == 0;
            if (ok && ::fchown(fd, old->st_uid, old->st_gid) != 0) {
                // As the client: the contents matter more than the owner.
            }
        }
        ok = ok && write_all(fd, data, length) && ::fsync(fd) == 0;
        return ::close(fd) == 0 && ok;
    }

    std::string temporary;

private:
    sigset_t xfsz_, old_;
};

void sync_folder(const std::string &folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// A dump or a save file: replaces what has the name.
bool save_over(const std::string &folder, const std::string &name, const uint8_t *data,
               uint32_t length) {
    const std::string path = folder + name;
    struct stat st;
    // The client follows symbolic links first; the replay's files are none.
    if (::lstat(path.c_str(), &st) != 0 && errno != ENOENT)
        return false;
    Save save;
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (!save.write_temporary(folder, name, data, length, exists ? &st : nullptr) ||
        ::rename(save.temporary.c_str(), path.c_str()) != 0)
        return false;
    sync_folder(folder);
    return true;
}

// A backup: its folder made on the way down, then a name of the current second nobody has
// (-2, -3, ... after it), taken in one step.
bool save_new(const std::string &folder, const std::string &kind, const uint8_t *data,
              uint32_t length) {
    for (size_t end = folder.find('/', 1); end != std::string::npos;
         end = folder.find('/', end + 1))
        if (::mkdir(folder.substr(0, end).c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    struct tm local;
    if (!::localtime_r(&now, &local) ||
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S_", &local) == 0)
        return false;
    const std::string stem = folder + stamp + kind;
    Save save;
    if (!save.write_temporary(folder, stamp + kind + ".bin", data, length, nullptr))
        return false;
    for (int n = 1; n <= 1000; ++n) {
        const std::string name = n == 1 ? stem + ".bin" : stem + "-" + std::to_string(n) + ".bin";
        if (::renameat2(AT_FDCWD, save.temporary.c_str(), AT_FDCWD, name.c_str(),
                        RENAME_NOREPLACE) == 0) {
            sync_folder(folder);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool load_plan(const char *path, std::string *bytes) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return false;
    bytes->resize(size_t(st.st_size));
    const bool ok = ::read(fd, &(*bytes)[0], bytes->size()) == ssize_t(bytes->size());
    ::close(fd);
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: vantle-replay PLAN MOUNTPOINT WORKDIR\n");
        return 2;
    }
    std::string plan_bytes;
    if (!load_plan(argv[1], &plan_bytes))
        return fail("cannot read", argv[1]);
    const std::string cmd = std::string(argv[2]) + "/CMD.CMD";
    const std::string dump = std::string(argv[2]) + "/T-DRIVER.DMP";
    const std::string workdir = argv[3];

    static_assert(plan::BUFFER_SIZE == TRANSFER_BUFFER_SIZE, "the plan's places are the buffer's");
    uint8_t *const buffer = transfer_buffer;
    // Small replies: into an aligned area on the heap, as the client's staging area for them.
    void *scratch_area = nullptr;
    if (posix_memalign(&scratch_area, 4096, SCRATCH_SIZE) != 0)
        return fail("cannot allocate", "the scratch area");
    uint8_t *const scratch = static_cast<uint8_t *>(scratch_area);
    const uint8_t *p = reinterpret_cast<const uint8_t *>(plan_bytes.data());
    const uint8_t *end = p + plan_bytes.size();
    while (p < end) {
        const uint8_t kind = *p++;
        if (kind == plan::REQUEST) {
            const uint32_t len = plan::get_u32(p);
            p += 4;
            const int fd = ::open(cmd.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (fd < 0)
                return fail("cannot create", cmd);
            if (::write(fd, p, len) != ssize_t(len) || ::fdatasync(fd) != 0 || ::close(fd) != 0)
                return fail("cannot write", cmd);
            p += len;
        } else if (kind == plan::REPLY) {
            const uint32_t offset = plan::get_u32(p);
            const uint32_t len = plan::get_u32(p + 4);
            const uint32_t dest = plan::get_u32(p + 8);
            p += 12;
            uint8_t *into = dest == plan::NO_DEST ? scratch : buffer + dest;
            const int fd = ::open(dump.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
            if (fd < 0)
                return fail("cannot open", dump);
            const ssize_t n = ::pread(fd, into, len, offset);
            ::close(fd);
            if (n <= 0)
                return fail("cannot read", dump);
        } else if (kind == plan::SAVE || kind == plan::SAVE_NEW || kind == plan::LOAD) {
            const uint32_t len = plan::get_u32(p);
            const uint32_t at = plan::get_u32(p + 4);
            const size_t name_len = size_t(p[8]) | size_t(p[9]) << 8;
            const std::string name(reinterpret_cast<const char *>(p + 10), name_len);
            const std::string path = workdir + "/" + name;
            p += 10 + name_len;
            if (kind == plan::SAVE) {
                if (!save_over(workdir + "/", name, buffer + at, len))
                    return fail("cannot save", path);
            } else if (kind == plan::SAVE_NEW) {
                if (!save_new(path + "/", "backup", buffer + at, len))
                    return fail("cannot save a backup in", path);
            } else {
                const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0)
                    return fail("cannot load", path);
                for (uint32_t done = 0; done < len;) {
                    const ssize_t n = ::pread(fd, buffer + at + done, len - done, off_t(done));
                    if (n < 0)
                        return fail("cannot load", path);
                    if (n == 0)
                        break;
                    done += uint32_t(n);
                }
                ::close(fd);
            }
        } else {
            std::fprintf(stderr, "vantle-replay: unknown record %d in the plan\n", kind);
            return 1;
        }
    }
    std::free(scratch);
    return 0;
}
