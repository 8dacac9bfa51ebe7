// The parallel search's own account, per process: where the time goes
// (searching, joined jobs, scanning for work, waiting for split-point locks,
// restoring snapshots), what happens to split points and jobs, and how big
// the jobs are. Compiled in only with VARN_SMP_STATS; otherwise every call
// here is empty and the hot paths carry nothing. The main process prints
// the table on standard error at quit.
#pragma once

#include <cstdint>

#include "platform/process_state.h"

enum StatTime { T_SEARCH, T_JOINED, T_SCAN, T_LOCK_WAIT, T_RESTORE, T_IDLE_SLEEP, STAT_TIMES };
enum StatCount {
    C_OPENED,      // split points activated with moves listed
    C_JOINED,      // jobs taken by this process
    C_ABORTED,     // jobs ended by a stop before their result
    C_DISCARDED,   // results that came too late (the move was taken back or the node closed)
    C_TAKEN_BACK,  // moves the owner took over in its second pass
    C_RECALLED,    // a helper's cutoff took the owner back to its node
    C_LOCK_SLEEPS, // contended locks that had to sleep
    STAT_COUNTS
};
constexpr int STAT_BUCKETS = 24;   // powers of two

struct alignas(64) SmpStats {
    uint64_t ns[STAT_TIMES];
    uint64_t count[STAT_COUNTS];
    uint64_t job_nodes[STAT_BUCKETS];   // bucket b: fewer than 2^(b+1) nodes
    uint64_t job_us[STAT_BUCKETS];      // bucket b: fewer than 2^(b+1) microseconds
};

#ifdef VARN_SMP_STATS
constexpr bool SMP_STATS = true;
uint64_t stat_clock();                 // nanoseconds, monotonic
SmpStats& own_stats();
inline void stat_time(StatTime t, uint64_t since) { own_stats().ns[t] += stat_clock() - since; }
inline void stat_count(StatCount c) { ++own_stats().count[c]; }
void stat_job(uint64_t job_nodes, uint64_t since);
void print_smp_stats();
#else
constexpr bool SMP_STATS = false;
inline uint64_t stat_clock() { return 0; }
inline void stat_time(StatTime, uint64_t) {}
inline void stat_count(StatCount) {}
inline void stat_job(uint64_t, uint64_t) {}
inline void print_smp_stats() {}
#endif
