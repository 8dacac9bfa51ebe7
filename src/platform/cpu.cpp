/*
 * Keeps the start-up affinity mask as an increasing list that both binding functions read, so the
 * capture must come before any binding narrows the mask.
 */
#include "platform/cpu.h"

#include <sched.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

int allowed[CPU_SETSIZE];
int allowed_count = 1;   // processor 0 until captured

void bind_to_set(const cpu_set_t& set) { sched_setaffinity(0, sizeof set, &set); }

}  // namespace

int cpu_has_popcnt() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
    // CPUID leaf 1 reports POPCNT in bit 23 of ECX.
    return (c >> 23) & 1;
#else
    return 0;
#endif
}

void capture_allowed_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // On failure the list stays at its initial single entry, processor 0.
    if (sched_getaffinity(0, sizeof set, &set) != 0) return;
    int n = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) allowed[n++] = cpu;
    if (n > 0) allowed_count = n;
}

int allowed_processor_count() { return allowed_count; }

int preferred_processor(int index, const int* list, int n) {
    if (n <= 1) return list[0];
    int c = 2 * index;
    // With n = 5, indices 0 to 2 give 0, 2, 4; index 3 gives (6 - 6 + 1) % 5 = 1 and index 4 gives
    // 3.
    if (c >= n) c = (c - 2 * ((n + 1) / 2) + 1) % n;
    return list[c];
}

void bind_to_preferred_processor(int index) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(preferred_processor(index, allowed, allowed_count), &set);
    bind_to_set(set);
}

void bind_to_allowed_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int i = 0; i < allowed_count; ++i) CPU_SET(allowed[i], &set);
    bind_to_set(set);
}
