#include "link/system_error.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <iconv.h>
#include <langinfo.h>

namespace {

// The C library's words come in the locale's encoding: UTF-8 nearly everywhere, but not in a
// legacy locale (ja_JP.eucJP), whose bytes no caller could read as UTF-8.
std::string to_utf8(const std::string &text) {
    const char *codeset = nl_langinfo(CODESET);
    if (!codeset || std::strcmp(codeset, "UTF-8") == 0 ||
        std::strcmp(codeset, "ANSI_X3.4-1968") == 0)
        return text;
    const iconv_t convert = iconv_open("UTF-8", codeset);
    if (convert == iconv_t(-1))
        return text;
    std::string out(text.size() * 4 + 4, '\0');
    char *in = const_cast<char *>(text.data());
    size_t in_left = text.size();
    char *to = &out[0];
    size_t out_left = out.size();
    const size_t done = iconv(convert, &in, &in_left, &to, &out_left);
    iconv_close(convert);
    if (done == size_t(-1))
        return text;
    out.resize(out.size() - out_left);
    return out;
}

} // namespace

int last_system_error() {
    return errno;
}

void clear_system_error() {
    errno = 0;
}

std::string system_error_text(int code) {
    if (code == 0)
        return std::string();
    const int saved = errno;
    std::string text = to_utf8(std::system_category().message(code));
    errno = saved;
    return text;
}

bool error_refuses_writes(int code) {
    return code == EROFS || code == EACCES || code == EPERM;
}

bool error_is_io(int code) {
    return code == EIO;
}
