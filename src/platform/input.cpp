#include "platform/input.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr size_t BUFFER_SIZE = 1 << 17;
constexpr size_t MAX_LINE = 65535;

char buffer[BUFFER_SIZE];
size_t head, tail;        // unread bytes are buffer[head, tail)
bool discarding;          // inside a line that was too long, until its line feed
bool input_ended;

// Drops text of an over-long line so the buffer never fills up. One byte
// more than the longest line may wait for its line feed: a carriage return.
void drop_overlong() {
    if (tail - head > MAX_LINE + 1 && !memchr(buffer + head, '\n', tail - head)) {
        discarding = true;
        head = tail = 0;
    }
}

// Length of the buffered line at head without its line feed and one
// carriage return; -1 when no complete line is buffered.
long buffered_line_length() {
    const char* lf = static_cast<const char*>(memchr(buffer + head, '\n', tail - head));
    if (!lf) return -1;
    size_t len = size_t(lf - (buffer + head));
    if (len > 0 && buffer[head + len - 1] == '\r') --len;
    return long(len);
}

// Drops from the front of the buffer what can never be returned: the rest
// of a discarded line up to its line feed and complete lines that are too
// long. Leaves head at a usable line, or at a line not yet complete.
void skip_unusable() {
    for (;;) {
        const char* lf = static_cast<const char*>(memchr(buffer + head, '\n', tail - head));
        if (!lf) {
            if (discarding) head = tail = 0;
            return;
        }
        if (discarding) {
            discarding = false;
            head = size_t(lf - buffer) + 1;
            continue;
        }
        if (buffered_line_length() > long(MAX_LINE)) {
            head = size_t(lf - buffer) + 1;
            continue;
        }
        return;
    }
}

// One read(2) into the free part of the buffer. With wait false it reads
// only what has already arrived. Returns false when nothing was read.
bool fill(bool wait) {
    if (head > 0) {
        memmove(buffer, buffer + head, tail - head);
        tail -= head;
        head = 0;
    }
    for (;;) {
        if (!wait) {
            pollfd p{0, POLLIN, 0};
            const int r = poll(&p, 1, 0);
            if (r < 0 && errno == EINTR) continue;
            if (r == 0) return false;
            // Readable, hung up or failed: the read below tells which.
        }
        ssize_t n = read(0, buffer + tail, BUFFER_SIZE - tail);
        if (n > 0) {
            tail += size_t(n);
            drop_overlong();
            skip_unusable();
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!wait) return false;
            // Standard input was handed over non-blocking: wait for data.
            pollfd p{0, POLLIN, 0};
            poll(&p, 1, -1);
            continue;
        }
        input_ended = true;
        return false;
    }
}

}  // namespace

int read_input_line(char* out, size_t cap) {
    for (;;) {
        skip_unusable();
        const long len = buffered_line_length();
        if (len < 0) {
            if (input_ended || !fill(true)) return 0;
            continue;
        }
        const char* line = buffer + head;
        head += size_t(static_cast<const char*>(memchr(line, '\n', tail - head)) - line) + 1;
        if (size_t(len) >= cap) continue;
        memcpy(out, line, size_t(len));
        out[len] = 0;
        return 1;
    }
}

InputState input_state() {
    // A few reads at most, so that a long line still arriving cannot hold
    // the caller; the rest is taken at the next call.
    for (int reads = 0;; ++reads) {
        skip_unusable();
        if (buffered_line_length() >= 0) return INPUT_LINE;
        if (input_ended) return INPUT_ENDED;
        if (reads == 8 || !fill(false)) return input_ended ? INPUT_ENDED : INPUT_NONE;
    }
}

bool input_is_terminal() { return isatty(0) == 1; }
