// The parallel search's own account, per process: where the time goes
// (searching, joined jobs, scanning for work, waiting for split-point locks,
// restoring snapshots), what happens to split points and jobs, and how big
// the jobs are. Compiled in only with VARN_SMP_STATS; otherwise every call
// here is empty and the hot paths carry nothing. The main process prints
// the table on standard error at quit. The records (SmpStats, one per
// process) lie in the shared area, whose layout declares them.
#pragma once

#include <cstdint>

#include "smp/shared_area.h"

#ifdef VARN_SMP_STATS
constexpr bool SMP_STATS = true;
uint64_t stat_clock();                 // nanoseconds, monotonic
SmpStats& own_stats();
inline void stat_time(StatTime t, uint64_t since) { own_stats().ns[t] += stat_clock() - since; }
// stat_time that also gives the clock it read, for a span that goes on.
inline uint64_t stat_lap(StatTime t, uint64_t since) {
    const uint64_t now = stat_clock();
    own_stats().ns[t] += now - since;
    return now;
}
inline void stat_count(StatCount c) { ++own_stats().count[c]; }
void stat_job(uint64_t job_nodes, uint64_t since);
void print_smp_stats();
#else
constexpr bool SMP_STATS = false;
inline uint64_t stat_clock() { return 0; }
inline void stat_time(StatTime, uint64_t) {}
inline uint64_t stat_lap(StatTime, uint64_t) { return 0; }
inline void stat_count(StatCount) {}
inline void stat_job(uint64_t, uint64_t) {}
inline void print_smp_stats() {}
#endif
