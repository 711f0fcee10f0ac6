// Copier headers: the 512 bytes that old backup units put in front of a ROM image. The image
// itself always comes in whole 32 KB banks, so a file 512 bytes longer than a multiple of
// 32 KB carries one; nothing else in the file tells it apart. Flash and `info` both go by this.
#pragma once

#include <cstdint>

namespace insight {

constexpr uint32_t COPIER_HEADER_SIZE = 512;
constexpr uint32_t ROM_BANK_SIZE = 32 * 1024;

// Whether a file of `file_length` bytes starts with a copier header.
bool has_copier_header(uint64_t file_length);

// How many bytes to skip at the start of a file of `file_length` bytes: 512 or 0.
uint32_t copier_header_size(uint64_t file_length);

} // namespace insight
