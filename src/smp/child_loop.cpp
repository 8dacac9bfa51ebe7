// The signal check every searching process runs from its node hooks, and
// the life of an idle child process: find the most promising split point,
// take one of its moves, search it and hand the result back.
#include <csetjmp>

#include "board/board.h"
#include "board/make_move.h"
#include "platform/clock.h"
#include "platform/futex.h"
#include "search/abort.h"
#include "search/search.h"
#include "smp/shared_area.h"
#include "smp/smp_stats.h"
#include "smp/split_point.h"

namespace {

// How long an idle child sleeps on the main process's busy word before it
// looks again (it is woken as soon as a search starts).
constexpr int IDLE_WAIT_MS = 1000;

// A child that has found no work for this long during a search sleeps until
// an owner opens a split point (or WORKLESS_WAIT_MS pass).
constexpr uint64_t WORKLESS_AFTER_MS = 2;
constexpr int WORKLESS_WAIT_MS = 250;

// A main process whose node count has not moved for this long is not
// searching (a GUI's pause stops it with SIGSTOP, or it waits on a full
// output pipe): its helpers take no new work and go quiet with it.
constexpr uint64_t MAIN_STALL_MS = 20;

// A scan pass takes well under a microsecond: the clock, for the two rules
// above, is read once every CLOCK_PASSES passes, and on the first pass after
// a sleep.
constexpr unsigned CLOCK_PASSES = 64;
unsigned scan_passes;

// Per lower process, its heartbeat at this child's last scan pass.
uint32_t seen_heartbeats[MAX_PROCESSES];
// Since when the scans found nothing to join; 0 while they do.
uint64_t workless_since;
// The main process's node count as last seen, since when it stands (0: not
// timed yet), and whether it has stood for MAIN_STALL_MS.
uint64_t main_nodes_seen, main_nodes_since;
bool main_stall;
// The account's clock at the end of the last scan pass that found nothing
// (0 after anything else): the way from one pass to the next is scanning
// too, and with millions of passes it adds up to seconds.
uint64_t scan_pass_end;

// The stall rule, before every join decision: a stall once seen holds until
// the main process's count moves, which is looked at every time; the clock
// only on the passes that read it.
bool main_stalled(const ProcessSlot& main_slot, bool look_at_clock) {
    const uint64_t n = relaxed(main_slot.nodes);
    if (n != main_nodes_seen) {
        main_nodes_seen = n;
        main_nodes_since = 0;
        main_stall = false;
    }
    if (main_stall || !look_at_clock) return main_stall;
    const uint64_t now = tick_ms();
    if (!main_nodes_since)
        main_nodes_since = now;
    else if (now - main_nodes_since >= MAIN_STALL_MS)
        main_stall = true;
    return main_stall;
}

// A refutation found by another process: the shallowest split point of
// ours that it cut off, at a ply whose frames still exist, takes the owner
// back (longjmp to its resume context).
void follow_cutoff() {
    const int ply = current_ply();
    for (int k = 0; k <= ply && k < 128; ++k) {
        SplitPoint& sp = own_slot().split_points[k];
        if (!relaxed(sp.active) || relaxed(sp.finished) || !relaxed(sp.cutoff_move)) continue;
        sp_lock(sp);
        const bool holds = sp.active && !sp.finished && sp.cutoff_move;
        sp_unlock(sp);
        if (holds) longjmp(*reinterpret_cast<jmp_buf*>(sp.resume), 1);
    }
}

// The pre-check of a chosen split point, without or with its lock.
bool still_open(const ProcessSlot& slot, const SplitPoint& sp, int e) {
    return relaxed(sp.active) && !relaxed(sp.finished) && e < relaxed(sp.move_count) &&
           !relaxed(sp.entries[e].claimed) && is_busy(slot);
}

struct Joined {
    Move move;
    int beta, reduced, full, flags;
    uint32_t opening;
};

// Searches the joined move from the restored split node: the node's own
// zero-window search for the side that replies.
template <Color Us>
int search_joined(const Joined& j) {
    constexpr Color Them = opponent(Us);
    make_move<Us>(j.move);
    int v = -search_zw<Them>(1 - j.beta, j.reduced, SearchFlags(j.flags) + CHILD_FLAGS);
    if (v >= j.beta && j.reduced < j.full)
        v = -search_zw<Them>(1 - j.beta, j.full, SearchFlags(j.flags) + RESEARCH_FLAGS);
    unmake_move<Us>(j.move);
    return v;
}

// Joins entry e of split point k of process p (chosen without locks) when it
// is still free, searches it and reports the result.
[[gnu::noinline]] void join(int p, int k, int e) {
    ProcessSlot& slot = shared_area->slots[p];
    SplitPoint& sp = slot.split_points[k];
    if (!still_open(slot, sp, e) || relaxed(sp.lock_word) != 0) return;
    sp_lock(sp);
    if (!still_open(slot, sp, e)) {
        stat_count(C_JOIN_LOST);
        sp_unlock(sp);
        return;
    }
    if (take_signal(SIGNAL_STOP)) {
        sp_unlock(sp);
        return;
    }
    SplitMove& entry = sp.entries[e];
    entry.claimer = process_index;
    set_relaxed(entry.claimed, 1);
    const Joined j{Move(entry.move), relaxed(sp.beta), entry.reduced_depth, entry.full_depth, entry.flags, sp.opening};
    // The split node goes to the owner's ply of our own stack, so that mate
    // distances and the ply limit count as they do for the owner.
    const uint64_t restore_since = stat_clock();
    restore_position(&sp.position, k);
    stat_time(T_RESTORE, restore_since);
    stat_count(C_JOINED);
    sp.helped = 1;
    set_busy(own_slot(), 1);
    sp_unlock(sp);

    // A stop for this move (the owner took it over, or closed the node)
    // comes back here from the node hooks.
    const uint64_t job_since = stat_clock();
    const uint64_t job_nodes = nodes;
    if (setjmp(abort_context) != 0) {
        stat_job(nodes - job_nodes, job_since);
        stat_time(T_ABORTED_JOB, job_since);
        stat_count(C_ABORTED);
        stop_split_points(0);
        set_busy(own_slot(), 0);
        return;
    }
    const int v = current->turn == White ? search_joined<White>(j) : search_joined<Black>(j);
    stat_job(nodes - job_nodes, job_since);

    // The result counts only for the opening it was searched in, while it
    // is open: a later opening of the node may have another bound. The
    // score goes first, so that nobody sees done without it.
    sp_lock(sp);
    set_busy(own_slot(), 0);
    if (!take_signal(SIGNAL_STOP) && !entry.done && sp.opening == j.opening && sp.active && !sp.finished) {
        entry.score = v;
        __atomic_store_n(&entry.done, 1, __ATOMIC_RELEASE);
        if (v >= j.beta) {
            set_relaxed(sp.cutoff_move, int32_t(j.move));
            send_signal(slot, SIGNAL_CUTOFF);
        }
    } else {
        stat_time(T_DISCARDED_JOB, job_since);
        stat_count(C_DISCARDED);
    }
    sp_unlock(sp);
}

// Sleeps until an owner opens a split point, at most WORKLESS_WAIT_MS. The
// child announces itself before its last look for work (announce_sleeper),
// and an owner looks for sleepers after it has opened its split point, so
// one of the two always sees the other. With stalled set the look is
// skipped: there may be work, but the main process is not searching. The
// first pass after the sleep reads the clock.
void sleep_for_work(bool stalled) {
    const int32_t epoch = announce_sleeper();
    const uint64_t since = stat_clock();
    if ((stalled || choose_split_point(*shared_area, process_index).slot < 0) && is_busy(shared_area->slots[0]))
        futex_wait_shared(&shared_area->work_epoch, epoch, WORKLESS_WAIT_MS);
    stat_time(T_IDLE_SLEEP, since);
    if constexpr (SMP_STATS) scan_pass_end = 0;
    withdraw_sleeper();
    workless_since = 0;
    scan_passes = CLOCK_PASSES - 1;
}

}  // namespace

void child_loop(int in_search) {
    if (relaxed(own_slot().signals)) {
        if (take_signal(SIGNAL_STOP) && in_search) longjmp(abort_context, 1);
        if (take_signal(SIGNAL_CUTOFF)) follow_cutoff();
    }
    if (is_main || in_search) return;

    ProcessSlot& main_slot = shared_area->slots[0];
    if (!is_busy(main_slot)) {
        workless_since = 0;
        if constexpr (SMP_STATS) scan_pass_end = 0;
        futex_wait_shared(&main_slot.busy, 0, IDLE_WAIT_MS);
        return;
    }
    ProcessSlot& slot = own_slot();
    set_relaxed(slot.heartbeat, relaxed(slot.heartbeat) + 1);
    const uint64_t scan_since = SMP_STATS && scan_pass_end ? scan_pass_end : stat_clock();
    if constexpr (SMP_STATS) scan_pass_end = 0;
    for (;;) {
        const SplitChoice c = choose_split_point(*shared_area, process_index, seen_heartbeats);
        const bool look_at_clock = ++scan_passes % CLOCK_PASSES == 0;
        if (c.slot < 0) {
            stat_count(c.priority == DEFERRED ? C_SCAN_DEFERRED : C_SCAN_NONE);
            if constexpr (SMP_STATS) scan_pass_end = stat_lap(T_SCAN, scan_since);
            if (look_at_clock) {
                // Timed here too, so that work offered after a pause of
                // the main process finds the stall already known.
                main_stalled(main_slot, true);
                const uint64_t now = tick_ms();
                if (!workless_since)
                    workless_since = now;
                else if (now - workless_since >= WORKLESS_AFTER_MS)
                    sleep_for_work(false);
            }
            return;
        }
        if (main_stalled(main_slot, look_at_clock)) {
            sleep_for_work(true);
            return;
        }
        workless_since = 0;
        const SplitPoint& sp = shared_area->slots[c.slot].split_points[c.point];
        if (!still_open(shared_area->slots[c.slot], sp, c.entry) || relaxed(sp.lock_word) != 0) {
            stat_count(C_JOIN_LOST);
            continue;
        }
        stat_time(T_SCAN, scan_since);
        join(c.slot, c.point, c.entry);
        return;
    }
}
