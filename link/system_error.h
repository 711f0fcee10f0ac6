// The operating system's error codes as the link's file calls leave them: errno on POSIX,
// GetLastError() on Windows. One header, one source per system (system_error_posix.cpp,
// system_error_windows.cpp), so that the operations can say why without knowing which.
#pragma once

#include <string>

// The calling thread's last error code; 0 when there is none.
int last_system_error();
// Sets it to 0: a call that fails without saying why (an empty file) then leaves no stale one.
void clear_system_error();

// The system's own words for `code` ("Read-only file system") in UTF-8 on every system, in the
// user's language where the system has it, with no full stop at the end; empty for 0. Decoded
// as UTF-8 by every caller: on Windows the ANSI code page (Shift JIS on a Japanese system)
// would garble it.
std::string system_error_text(int code);

// The drive would not take a write: a read-only file system, or no permission on the file.
bool error_refuses_writes(int code);

// A plain I/O error: what every call answers on a drive pulled out while still mounted.
bool error_is_io(int code);
