// Monotonic millisecond clock.
#pragma once

#include <cstdint>

uint64_t tick_ms();
uint64_t tick_ns();
