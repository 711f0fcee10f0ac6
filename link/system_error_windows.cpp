/*
 * Answers for the calling thread's last-error value on Windows. Later API calls can overwrite that
 * value, so it has to be fetched right after the call that failed. system_error_text takes the
 * system's UTF-16 message, converts it to UTF-8 and trims its ending.
 */
#include "link/system_error.h"

#include <windows.h>

int last_system_error() {
    return int(GetLastError());
}

void clear_system_error() {
    SetLastError(0);
}

std::string system_error_text(int code) {
    if (code == 0)
        return std::string();
    // FormatMessageW allocates this buffer itself, and it has to be given back with LocalFree.
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, DWORD(code), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::string utf8;
    if (length > 0 && text) {
        // This first call only measures. The length is passed explicitly, so the count includes no
        // terminator and the string gets exactly the text's size.
        const int bytes =
            WideCharToMultiByte(CP_UTF8, 0, text, int(length), nullptr, 0, nullptr, nullptr);
        utf8.resize(size_t(bytes > 0 ? bytes : 0));
        if (bytes > 0)
            WideCharToMultiByte(CP_UTF8, 0, text, int(length), &utf8[0], bytes, nullptr, nullptr);
    }
    if (text)
        LocalFree(text);
    // The system ends its sentences with a full stop (an ideographic one in Japanese) and a
    // line break; the callers put the text in parentheses.
    const std::string ideographic_full_stop = "\xe3\x80\x82";
    // Takes one character per turn, in any mix: "denied.\r\n" loses the line feed, the carriage
    // return and then the stop.
    for (;;) {
        if (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' ' ||
                              utf8.back() == '.'))
            utf8.pop_back();
        else if (utf8.size() >= 3 && utf8.compare(utf8.size() - 3, 3, ideographic_full_stop) == 0)
            utf8.resize(utf8.size() - 3);
        else
            break;
    }
    // Reached for a code the system has no message for, so a nonzero code never gives an empty
    // text.
    if (utf8.empty())
        utf8 = "error " + std::to_string(code);
    return utf8;
}

bool error_refuses_writes(int code) {
    return code == ERROR_WRITE_PROTECT || code == ERROR_ACCESS_DENIED;
}

bool error_is_io(int code) {
    return code == ERROR_IO_DEVICE || code == ERROR_GEN_FAILURE || code == ERROR_CRC;
}
