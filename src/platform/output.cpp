/*
 * Formats text on the stack and pushes it to descriptor 1 with raw write calls, looping until
 * every byte is out or the process ends.
 */
#include "platform/output.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include "platform/process_state.h"

void write_output(const char* text, unsigned long len) {
    while (len > 0) {
        ssize_t n = write(1, text, len);
        if (n > 0) {
            text += n;
            len -= size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{1, POLLOUT, 0};
            poll(&p, 1, -1);
            continue;
        }
        engine_exit(0);   // the reader has gone away
    }
}

bool output_closed() {
    // With no events requested, poll still reports POLLERR and POLLHUP.
    pollfd p{1, 0, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP)) != 0;
}

void print_line(const char* fmt, ...) {
    char text[8192];
    va_list args;
    va_start(args, fmt);
    int n = vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    if (n < 0) return;
    // vsnprintf returns the untruncated length, so a 9000-byte text is cut to the 8191 bytes
    // stored.
    size_t len = size_t(n) < sizeof text ? size_t(n) : sizeof text - 1;
    write_output(text, len);
}
