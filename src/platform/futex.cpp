/*
 * Issues the raw futex system call, turning the millisecond limit into a relative timespec.
 */
#include "platform/futex.h"

#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

void futex_wait_shared(int32_t* word, int32_t expected, int timeout_ms) {
    timespec limit{};
    timespec* t = nullptr;
    if (timeout_ms >= 0) {
        limit.tv_sec = timeout_ms / 1000;
        limit.tv_nsec = long(timeout_ms % 1000) * 1000000L;
        t = &limit;
    }
    // The kernel compares the word with expected atomically before sleeping, so a change made
    // earlier is not slept through.
    syscall(SYS_futex, word, FUTEX_WAIT, expected, t, nullptr, 0);
}

void futex_wake_shared(int32_t* word, int count) { syscall(SYS_futex, word, FUTEX_WAKE, count, nullptr, nullptr, 0); }
