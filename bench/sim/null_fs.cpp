// A FUSE file system that does no work: the same two files, the same direct_io setup and the
// same single-threaded loop as vantle-devsim, but requests are dropped and replies are zero.
// It measures what the kernel and libfuse cost on their own.
#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string ready_file;
// The size getattr reports for CMD.CMD and the only state requests change. fuse_loop handles one
// request at a time, so it needs no lock.
off_t request_size = 0;

// Gives 0 for the root, 1 for CMD.CMD, 2 for T-DRIVER.DMP and -1 for other paths. null_open relies
// on the order: anything at or below 0 cannot be opened as a file.
int node_of(const char *path) {
    if (std::strcmp(path, "/") == 0)
        return 0;
    if (std::strcmp(path, "/CMD.CMD") == 0)
        return 1;
    if (std::strcmp(path, "/T-DRIVER.DMP") == 0)
        return 2;
    return -1;
}

void *null_init(struct fuse_conn_info *, struct fuse_config *cfg) {
    // With caching off and the timeouts at zero, the kernel keeps no data, attributes or names
    // between calls, so lookups and reads reach this process and their cost is measured.
    cfg->direct_io = 1;
    cfg->kernel_cache = 0;
    cfg->attr_timeout = 0;
    cfg->entry_timeout = 0;
    cfg->negative_timeout = 0;
    // libfuse calls init while handling the kernel's first message, when the mount is already in
    // place, so a starter that sees this file can begin using the mount point.
    if (!ready_file.empty()) {
        const int fd = ::open(ready_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    return nullptr;
}

int null_getattr(const char *path, struct stat *st, struct fuse_file_info *) {
    std::memset(st, 0, sizeof *st);
    switch (node_of(path)) {
    case 0:
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    case 1:
        st->st_mode = S_IFREG | 0644;
        st->st_nlink = 1;
        st->st_size = request_size;
        return 0;
    case 2:
        st->st_mode = S_IFREG | 0444;
        st->st_nlink = 1;
        st->st_size = 0x8800;
        return 0;
    default:
        return -ENOENT;
    }
}

int null_open(const char *path, struct fuse_file_info *fi) {
    const int node = node_of(path);
    if (node <= 0)
        return -ENOENT;
    // Truncation can arrive as a flag on open or as a separate truncate call; both set the size
    // back to 0.
    if (node == 1 && (fi->flags & O_TRUNC))
        request_size = 0;
    fi->direct_io = 1;
    return 0;
}

int null_create(const char *path, mode_t, struct fuse_file_info *fi) {
    return null_open(path, fi);
}

int null_truncate(const char *path, off_t, struct fuse_file_info *) {
    if (node_of(path) != 1)
        return -EACCES;
    request_size = 0;
    return 0;
}

int null_read(const char *, char *buffer, size_t size, off_t, struct fuse_file_info *) {
    // The read is answered in full at any offset; with direct_io the size from getattr does not
    // cut it short.
    std::memset(buffer, 0, size);
    return static_cast<int>(size);
}

int null_write(const char *, const char *, size_t size, off_t offset, struct fuse_file_info *) {
    // The furthest end wins: after 512 bytes at offset 0, another 100 at offset 0 leave the size
    // at 512.
    request_size = std::max<off_t>(request_size, offset + static_cast<off_t>(size));
    return static_cast<int>(size);
}

int null_ok(const char *, struct fuse_file_info *) {
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    // The options sim/launcher.h starts every file system with.
    bool usage = argc < 2;
    for (int i = 2; i < argc && !usage; ++i) {
        // When --ready-file comes last, without a path, it falls through to the usage message.
        if (std::strcmp(argv[i], "--ready-file") == 0 && i + 1 < argc) {
            ready_file = argv[++i];
        } else if (std::strcmp(argv[i], "--exit-with-parent") == 0) {
            // SIGTERM ends fuse_loop through the signal handlers below, which unmount.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        } else {
            usage = true;
        }
    }
    if (usage) {
        std::fprintf(stderr, "usage: %s MOUNTPOINT [--ready-file PATH] [--exit-with-parent]\n",
                     argv[0]);
        return 2;
    }

    struct fuse_operations ops = {};
    ops.init = null_init;
    ops.getattr = null_getattr;
    ops.open = null_open;
    ops.create = null_create;
    ops.truncate = null_truncate;
    ops.read = null_read;
    ops.write = null_write;
    ops.flush = null_ok;
    ops.release = null_ok;

    std::vector<std::string> text = {argv[0], "-o",
                                     "fsname=vantle-nullfs,subtype=vantle-nullfs,auto_unmount"};
    // These pointers lead into the strings of text, which must stay alive and unchanged while
    // libfuse parses them.
    std::vector<char *> fuse_argv;
    for (std::string &t : text)
        fuse_argv.push_back(&t[0]);
    struct fuse_args args = FUSE_ARGS_INIT(static_cast<int>(fuse_argv.size()), fuse_argv.data());
    struct fuse *fuse = fuse_new(&args, &ops, sizeof ops, nullptr);
    if (!fuse || fuse_mount(fuse, argv[1]) != 0)
        return 1;
    // From here SIGTERM, SIGINT and SIGHUP make fuse_loop return, so the teardown after it runs
    // and undoes the setup in reverse.
    fuse_set_signal_handlers(fuse_get_session(fuse));
    fuse_loop(fuse);
    fuse_remove_signal_handlers(fuse_get_session(fuse));
    fuse_unmount(fuse);
    fuse_destroy(fuse);
    return 0;
}
