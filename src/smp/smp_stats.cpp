/*
 * Gathers and prints the parallel search's timing account, and is compiled only with
 * VARN_SMP_STATS. Each process adds to its own record in the shared area, so the printing process
 * can read all of them there without asking the others. shared_area must be mapped before anything
 * is recorded; print_smp_stats alone checks for that.
 */
#include "smp/smp_stats.h"

#ifdef VARN_SMP_STATS
#include <cstdio>

#include "platform/clock.h"

uint64_t stat_clock() { return tick_ns(); }

SmpStats& own_stats() { return shared_area->stats[process_index]; }

namespace {

// Finds the first b with v below 2^(b+1): 0 and 1 go to bucket 0, 5 goes to bucket 2. The last
// bucket, 23, takes everything from 2^23 up.
int bucket_of(uint64_t v) {
    int b = 0;
    while (b < STAT_BUCKETS - 1 && v >= (2ull << b)) ++b;
    return b;
}

void print_histogram(const char* what, uint64_t (SmpStats::*field)[STAT_BUCKETS]) {
    uint64_t sum[STAT_BUCKETS] = {};
    for (int p = 0; p < MAX_PROCESSES; ++p)
        for (int b = 0; b < STAT_BUCKETS; ++b) sum[b] += (shared_area->stats[p].*field)[b];
    fprintf(stderr, "job %s (all processes, below 2^(b+1)):", what);
    for (int b = 0; b < STAT_BUCKETS; ++b)
        if (sum[b]) fprintf(stderr, " <%llu:%llu", 2ull << b, (unsigned long long)sum[b]);
    fprintf(stderr, "\n");
}

}  // namespace

// since must be an earlier stat_clock reading. A job of 2500 ns counts as 2 microseconds, bucket
// 1.
void stat_job(uint64_t job_nodes, uint64_t since) {
    const uint64_t ns = stat_clock() - since;
    SmpStats& s = own_stats();
    s.ns[T_JOINED] += ns;
    ++s.job_nodes[bucket_of(job_nodes)];
    ++s.job_us[bucket_of(ns / 1000)];
}

void print_smp_stats() {
    if (!shared_area) return;
    fprintf(stderr, "smp account since the last restart (times in ms)\n");
    fprintf(stderr, "%4s %9s %9s %9s %9s %9s %9s %9s %9s %9s %9s %9s %9s %9s %9s %9s %9s %9s %9s %9s %9s\n", "proc",
            "search", "joined", "scan", "lockwait", "restore", "idlesleep", "lockspin", "abortjob", "discjob", "opened",
            "joined", "aborted", "discarded", "takenback", "recalled", "sleeps", "scannone", "deferred", "joinlost",
            "knodes");
    // Values print in enum order, so the headings above must follow StatTime, then StatCount.
    // Processes with nothing recorded get no row.
    for (int p = 0; p < MAX_PROCESSES; ++p) {
        const SmpStats& s = shared_area->stats[p];
        bool any = false;
        for (uint64_t v : s.ns) any |= v != 0;
        for (uint64_t v : s.count) any |= v != 0;
        if (!any) continue;
        fprintf(stderr, "%4d", p);
        for (uint64_t v : s.ns) fprintf(stderr, " %9.1f", double(v) / 1e6);
        for (uint64_t v : s.count) fprintf(stderr, " %9llu", (unsigned long long)v);
        fprintf(stderr, " %9llu", (unsigned long long)(relaxed(shared_area->slots[p].nodes) / 1000));
        fprintf(stderr, "\n");
    }
    print_histogram("nodes", &SmpStats::job_nodes);
    print_histogram("microseconds", &SmpStats::job_us);
}
#endif
