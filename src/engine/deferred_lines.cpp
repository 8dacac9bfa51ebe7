#include "engine/deferred_lines.h"

#include <cstring>

#include "engine/uci.h"

namespace {

// Lines one after another, each with its terminating zero. A GUI sends a
// few lines while it waits for a perft; this holds several long ones.
constexpr int STORE_SIZE = 4 * INPUT_LINE_SIZE;
char store[STORE_SIZE];
int used;   // bytes in store
int next;   // start of the oldest line not yet taken
bool quit_kept;

}  // namespace

bool defer_line(const char* line) {
    const int len = int(std::strlen(line)) + 1;
    if (next == used) next = used = 0;
    if (used + len > STORE_SIZE) {
        if (used - next + len > STORE_SIZE) return false;
        std::memmove(store, store + next, size_t(used - next));
        used -= next;
        next = 0;
    }
    std::memcpy(store + used, line, size_t(len));
    used += len;
    return true;
}

void defer_quit() { quit_kept = true; }

bool quit_deferred() { return quit_kept; }

bool take_deferred_line(char* out) {
    if (next == used) {
        if (!quit_kept) return false;
        quit_kept = false;
        std::strcpy(out, "quit");
        return true;
    }
    const int len = int(std::strlen(store + next)) + 1;
    std::memcpy(out, store + next, size_t(len));
    next += len;
    return true;
}

bool deferred_lines_waiting() { return next != used || quit_kept; }
