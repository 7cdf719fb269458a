/*
 * Asks again for what is still missing, from just after the bytes already in the buffer; when a
 * read fails, `got` keeps their number.
 */
#include "lines/file_view.h"

#include <cerrno>

#include "platform/file_services.h"

namespace lorvan {

bool ReadFileAt(FileServices& services, int fd, int64_t offset, uint8_t* buffer, size_t count, size_t& got) {
    got = 0;
    while (got < count) {
        size_t n = 0;
        const int error = services.ReadAt(fd, offset + static_cast<int64_t>(got), buffer + got, count - got, n);
        if (error == EINTR) continue;
        if (error != 0) return false;
        if (n == 0) break;
        got += n;
    }
    return true;
}

}  // namespace lorvan
