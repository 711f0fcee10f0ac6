#include "insight/copier_header.h"

namespace insight {

bool has_copier_header(uint64_t file_length) {
    // A header with nothing behind it is no game either; such a file is taken as it is.
    return file_length > COPIER_HEADER_SIZE && file_length % ROM_BANK_SIZE == COPIER_HEADER_SIZE;
}

uint32_t copier_header_size(uint64_t file_length) {
    return has_copier_header(file_length) ? COPIER_HEADER_SIZE : 0;
}

} // namespace insight
