// What the Windows file calls offer beyond drive.h, for their tests.
#pragma once

#include <string>

// The step of a save that puts its new file in the place of an existing one: ReplaceFileW
// with `backup` as the name the replaced file goes to. Returns ERROR_SUCCESS or the error.
// Tests put their own in its place to make the failures a real disk seldom shows happen, and
// leave the files as ReplaceFileW documents for each; nullptr restores ReplaceFileW.
using ReplaceStep = unsigned long (*)(const wchar_t *replaced, const wchar_t *replacement,
                                      const wchar_t *backup);
void set_replace_step(ReplaceStep step);

// The UTF-8 path as the file calls hand it to the W functions: UTF-16, and past MAX_PATH
// absolute with "\\?\" before it. Empty for bytes that are not UTF-8.
std::wstring windows_path(const char *utf8);
