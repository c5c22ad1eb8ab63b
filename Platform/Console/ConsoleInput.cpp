/*
 * Waits for input on a descriptor with poll, then reads once, reporting data, a timeout or the
 * end.
 */
#include "Platform/Console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

eConsoleRead console_read(int fd, uint8_t* out, size_t capacity, uint32_t timeoutMs, size_t* got) {
    *got = 0;
    if (fd < 0 || !out || capacity == 0) return kConsoleReadEnd;
    pollfd watch{fd, POLLIN, 0};
    // A negative timeout makes poll wait forever, so 0xFFFFFFFF becomes INT_MAX, not -1.
    int wait = timeoutMs > uint32_t(INT_MAX) ? INT_MAX : int(timeoutMs);
    int ready = poll(&watch, 1, wait);
    if (ready < 0) return errno == EINTR ? kConsoleReadTimeout : kConsoleReadEnd;
    if (ready == 0) return kConsoleReadTimeout;
    if (watch.revents & POLLNVAL) return kConsoleReadEnd;
    // A hangup without POLLIN also gets here; read returns any leftover bytes before 0.
    ssize_t n = read(fd, out, capacity);
    if (n < 0) return errno == EINTR || errno == EAGAIN ? kConsoleReadTimeout : kConsoleReadEnd;
    if (n == 0) return kConsoleReadEnd;
    *got = size_t(n);
    return kConsoleReadData;
}
