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

// One read(2) into the free part of the buffer; false at the end of input.
bool fill() {
    if (head > 0) {
        memmove(buffer, buffer + head, tail - head);
        tail -= head;
        head = 0;
    }
    for (;;) {
        ssize_t n = read(0, buffer + tail, BUFFER_SIZE - tail);
        if (n > 0) {
            tail += size_t(n);
            drop_overlong();
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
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
        char* lf = static_cast<char*>(memchr(buffer + head, '\n', tail - head));
        if (!lf) {
            if (input_ended || !fill()) return 0;
            continue;
        }
        size_t len = size_t(lf - (buffer + head));
        const char* line = buffer + head;
        head += len + 1;
        if (discarding) {
            discarding = false;
            continue;
        }
        if (len > 0 && line[len - 1] == '\r') --len;
        if (len > MAX_LINE || len >= cap) continue;
        memcpy(out, line, len);
        out[len] = 0;
        return 1;
    }
}

bool input_line_pending() {
    if (memchr(buffer + head, '\n', tail - head)) return true;
    if (input_ended) return true;
    pollfd p{0, POLLIN, 0};
    int r = poll(&p, 1, 0);
    if (r < 0) return errno != EINTR;
    if (r == 0) return false;
    if (!fill()) return true;
    return memchr(buffer + head, '\n', tail - head) != nullptr;
}

bool input_is_terminal() { return isatty(0) == 1; }
