// Waiting on a 32-bit word of shared memory, woken from any process that
// maps the same memory (the shared form of the futex calls; the private
// form never wakes another process).
#pragma once

#include <cstdint>

// Sleeps while *word equals expected, at most timeout_ms milliseconds
// (negative: no limit). May return early; callers re-check their condition.
void futex_wait_shared(int32_t* word, int32_t expected, int timeout_ms);

// Wakes up to count processes waiting on word.
void futex_wake_shared(int32_t* word, int count);
