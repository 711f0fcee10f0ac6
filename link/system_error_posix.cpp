/*
 * Works on the calling thread's errno, which a successful call may leave unchanged, so an old code
 * lingers until it is cleared.
 */
#include "link/system_error.h"

#include <cerrno>
#include <system_error>

int last_system_error() {
    return errno;
}

void clear_system_error() {
    errno = 0;
}

std::string system_error_text(int code) {
    if (code == 0)
        return std::string();
    return std::system_category().message(code);
}

bool error_refuses_writes(int code) {
    return code == EROFS || code == EACCES || code == EPERM;
}

bool error_is_io(int code) {
    return code == EIO;
}
