// The device's lock as every process on the machine meets it, whoever runs it and whatever its
// environment says, on a plain folder standing for the device's drive.
#include "link/device_lock.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the other process is, besides another process.
enum class Other { OwnRuntimeFolderAndHome, NoRuntimeFolder, AnotherUser };

class DriveFolder {
public:
    DriveFolder() {
        dir_.write("T-DRIVER.DMP", std::vector<uint8_t>(0x10000));
        dir_.write("CMD.CMD", {});
        // Another user must be able to read the device's files, as on a desktop's mount.
        ::chmod(dir_.path().c_str(), 0755);
        ::chmod((dir_.path() + "/T-DRIVER.DMP").c_str(), 0644);
    }
    std::string path() const { return dir_.path(); }

private:
    TempDir dir_;
};

// A process of its own that takes the lock of `root`, as a run (or a look) would, and holds
// it until let go.
class OtherProcess {
public:
    OtherProcess(const std::string &root, Other other, bool look, int hold_ms = -1) {
        if (::pipe(to_child_) != 0 || ::pipe(from_child_) != 0) {
            ADD_FAILURE() << "no pipe";
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0)
            child(root, other, look, hold_ms);
        ::close(to_child_[0]);
        ::close(from_child_[1]);
        char c = '?';
        outcome_ = ::read(from_child_[0], &c, 1) == 1 ? c : '?';
    }
    ~OtherProcess() { let_go(); }

    // 'T' taken, 'B' another holds it, 'U' no lock could be taken, '?' the child failed.
    char outcome() const { return outcome_; }
    pid_t pid() const { return pid_; }
    void let_go() {
        if (pid_ <= 0)
            return;
        ::close(to_child_[1]);
        ::close(from_child_[0]);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
    }

private:
    [[noreturn]] void child(const std::string &root, Other other, bool look, int hold_ms) {
        ::close(to_child_[1]);
        ::close(from_child_[0]);
        bool ready = true;
        switch (other) {
        case Other::OwnRuntimeFolderAndHome:
            ::setenv("XDG_RUNTIME_DIR", (root + "/.other-runtime").c_str(), 1);
            ::setenv("HOME", (root + "/.other-home").c_str(), 1);
            break;
        case Other::NoRuntimeFolder:
            ::unsetenv("XDG_RUNTIME_DIR");
            ::unsetenv("HOME");
            break;
        case Other::AnotherUser:
            ready = ::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
                    ::setresuid(65534, 65534, 65534) == 0;
            break;
        }
        char c = '?';
        DeviceLock lock;
        if (ready) {
            const bool taken = look ? lock.take_for_look(root) : lock.take(root);
            c = taken ? 'T' : lock.unavailable() ? 'U' : 'B';
        }
        if (::write(from_child_[1], &c, 1) != 1)
            ::_exit(1);
        if (hold_ms >= 0) {
            ::usleep(useconds_t(hold_ms) * 1000);
            ::_exit(0);
        }
        ::read(to_child_[0], &c, 1); // until the parent lets go
        ::_exit(0);
    }

    int to_child_[2] = {-1, -1}, from_child_[2] = {-1, -1};
    pid_t pid_ = 0;
    char outcome_ = '?';
};

// Either way round: the other process's run keeps ours (and our looks) off the device, and
// ours keeps its run off, whatever the two environments say.
void check_one_lock(const std::string &root, Other other) {
    {
        OtherProcess holder(root, other, false);
        ASSERT_EQ(holder.outcome(), 'T');
        DeviceLock mine;
        EXPECT_FALSE(mine.take(root));
        EXPECT_FALSE(mine.unavailable());
        EXPECT_EQ(mine.holder(), holder.pid());
        EXPECT_FALSE(mine.take_for_look(root));
        EXPECT_FALSE(mine.unavailable());
    }
    DeviceLock mine;
    ASSERT_TRUE(mine.take(root));
    EXPECT_EQ(OtherProcess(root, other, false).outcome(), 'B');
    EXPECT_EQ(OtherProcess(root, other, true).outcome(), 'B');
    mine.release();
    EXPECT_EQ(OtherProcess(root, other, false).outcome(), 'T');
}

TEST(DeviceLock, OneLockWhateverTheEnvironment) {
    const DriveFolder drive;
    ::setenv("XDG_RUNTIME_DIR", (drive.path() + "/.runtime").c_str(), 1);
    for (const Other other : {Other::OwnRuntimeFolderAndHome, Other::NoRuntimeFolder}) {
        SCOPED_TRACE(int(other));
        check_one_lock(drive.path(), other);
    }
}

// As `sudo vantle-cli` beside a user's window, or two users on one machine.
TEST(DeviceLock, OneLockForEveryUser) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to run a process as another user (nobody)";
    const DriveFolder drive;
    check_one_lock(drive.path(), Other::AnotherUser);
}

// Looks share the lock, and each holds it only for one read: a run waits for them to end.
// One that does not end within LOOK_WAIT_MS counts as the device in use.
TEST(DeviceLock, ARunWaitsOutLooksButNotForEver) {
    const DriveFolder drive;
    {
        OtherProcess look(drive.path(), Other::OwnRuntimeFolderAndHome, true, 200);
        ASSERT_EQ(look.outcome(), 'T');
        EXPECT_EQ(OtherProcess(drive.path(), Other::NoRuntimeFolder, true).outcome(), 'T');
        DeviceLock run;
        EXPECT_TRUE(run.take(drive.path()));
    }
    OtherProcess endless(drive.path(), Other::OwnRuntimeFolderAndHome, true);
    ASSERT_EQ(endless.outcome(), 'T');
    DeviceLock run;
    EXPECT_FALSE(run.take(drive.path()));
    EXPECT_FALSE(run.unavailable());
    EXPECT_EQ(run.holder(), endless.pid());
}

// Where no lock can be taken, nothing may run: the caller is told why. A FIFO in the device's
// place must not hold the take for ever either.
TEST(DeviceLock, NoLockIsTakenWithoutTheDevicesFile) {
    struct Case {
        const char *what;
        void (*make)(const std::string &path);
        int error;
    };
    const Case cases[] = {
        {"missing", [](const std::string &) {}, ENOENT},
        {"a folder", [](const std::string &p) { ::mkdir(p.c_str(), 0755); }, EISDIR},
        {"a FIFO", [](const std::string &p) { ::mkfifo(p.c_str(), 0644); }, EINVAL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.make(dir.path() + "/T-DRIVER.DMP");
        DeviceLock lock;
        EXPECT_FALSE(lock.take(dir.path()));
        EXPECT_TRUE(lock.unavailable());
        EXPECT_EQ(lock.error(), c.error);
        EXPECT_FALSE(lock.take_for_look(dir.path()));
        EXPECT_EQ(lock.error(), c.error);
    }
}

} // namespace
