// vantle-replay: the floor a client run stands on. It makes the system calls of one recorded
// run (bench/ops/plan.h) on the device's files and its own host files, with every request
// already built: no CRC, no copies out of a staging area, no threads, no event loop, no Qt.
//
//   vantle-replay PLAN MOUNTPOINT WORKDIR
//
// Exits 0 when every call did what the plan says, 1 (with a message) at the first that did not.
#include "bench/ops/plan.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint32_t SCRATCH_SIZE = 64 * 1024;

int fail(const char *what, const std::string &path) {
    std::fprintf(stderr, "vantle-replay: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
    return 1;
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

    // O_DIRECT wants aligned buffers: the bulk area, then a scratch area for small replies.
    uint8_t *buffer =
        static_cast<uint8_t *>(std::aligned_alloc(4096, plan::BUFFER_SIZE + SCRATCH_SIZE));
    uint8_t *scratch = buffer + plan::BUFFER_SIZE;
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
        } else if (kind == plan::SAVE || kind == plan::LOAD) {
            const uint32_t len = plan::get_u32(p);
            const uint32_t at = plan::get_u32(p + 4);
            const size_t name_len = size_t(p[8]) | size_t(p[9]) << 8;
            const std::string path =
                workdir + "/" + std::string(reinterpret_cast<const char *>(p + 10), name_len);
            p += 10 + name_len;
            if (kind == plan::SAVE) {
                const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
                if (fd < 0 || ::write(fd, buffer + at, len) != ssize_t(len) || ::close(fd) != 0)
                    return fail("cannot save", path);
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
    std::free(buffer);
    return 0;
}
