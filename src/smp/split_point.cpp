#include "smp/split_point.h"

#include <algorithm>
#include <cassert>
#include <csetjmp>
#include <cstring>

#include "board/board.h"
#include "board/make_move.h"
#include "platform/clock.h"
#include "platform/futex.h"
#include "search/search.h"
#include "smp/smp_stats.h"

void (*lock_wait_hook)(SplitPoint& sp, int held_ms);

namespace {

// How long a waiter sleeps before it looks again. The main process looks
// more often: it checks for a holder that died and for the end of its
// search's time.
constexpr int LOCK_WAIT_MS = 20;
constexpr int MAIN_LOCK_WAIT_MS = 2;

// A lock is held for a few hundred nanoseconds to a few microseconds: a
// waiter spins this many rounds (each a load and a pause) before it sleeps.
constexpr int LOCK_SPINS = 512;

// The priority of an open split point for an idle helper, in units of one
// half-ply of the node's depth: a singular node counts two more units per
// half-ply of its extension, a node of SP_DEEP_DEPTH half-plies or more has
// SP_DEEP_BASE in place of SP_BASE (a lead of 256 half-plies), and a node
// whose owner is far from the first free move behind pays for the gap: the
// owner's lead over that move (negative) times SP_LAG_WEIGHT, divided by the
// move's index.
constexpr int SP_DEPTH_WEIGHT = 1024;
constexpr int SP_SINGULAR_WEIGHT = 2048;
constexpr int SP_DEEP_DEPTH = 20;
constexpr int SP_BASE = 1048576;
constexpr int SP_DEEP_BASE = 1310720;
constexpr int SP_LAG_WEIGHT = 16384;

// The owner's saved context at the node lives in the split point's resume
// field; only the owner ever uses it.
jmp_buf& resume_context(SplitPoint& sp) { return *reinterpret_cast<jmp_buf*>(sp.resume); }

bool try_lock(SplitPoint& sp, int32_t me) {
    int32_t expected = 0;
    return __atomic_compare_exchange_n(&sp.lock_word, &expected, me, false, __ATOMIC_SEQ_CST, __ATOMIC_RELAXED);
}

[[gnu::noinline]] void lock_slow(SplitPoint& sp, int32_t me) {
    const uint64_t spin_since = stat_clock();
    for (int i = 0; i < LOCK_SPINS; ++i) {
        __builtin_ia32_pause();
        if (__atomic_load_n(&sp.lock_word, __ATOMIC_RELAXED) == 0 && try_lock(sp, me)) {
            stat_time(T_LOCK_SPIN, spin_since);
            return;
        }
    }
    stat_time(T_LOCK_SPIN, spin_since);
    // Sleep on the lock word while it names a holder. The bit in
    // lock_waiters goes up before the word is read again, and the holder
    // clears the word before it reads the bits, so one of the two always
    // sees the other: no wake-up is lost. The hook is told, once per slice
    // of waiting, how long the current holder has held the lock as far as
    // this wait has seen: a lock that changes hands is no sign of a hung
    // holder.
    const uint64_t stat_since = stat_clock();
    const uint32_t bit = 1u << process_index;
    const int slice = is_main ? MAIN_LOCK_WAIT_MS : LOCK_WAIT_MS;
    int32_t seen_holder = 0;
    uint64_t holder_since = 0, next_look = 0;
    __atomic_fetch_or(&sp.lock_waiters, bit, __ATOMIC_SEQ_CST);
    for (;;) {
        const int32_t holder = __atomic_load_n(&sp.lock_word, __ATOMIC_SEQ_CST);
        if (holder == 0) {
            if (try_lock(sp, me)) break;
            continue;
        }
        if (holder != seen_holder) {
            seen_holder = holder;
            holder_since = tick_ms();
            next_look = holder_since + uint64_t(slice);
        }
        stat_count(C_LOCK_SLEEPS);
        futex_wait_shared(&sp.lock_word, holder, slice);
        if (!lock_wait_hook) continue;
        const uint64_t now = tick_ms();
        if (now < next_look) continue;
        next_look = now + uint64_t(slice);
        lock_wait_hook(sp, int(now - holder_since));
    }
    __atomic_fetch_and(&sp.lock_waiters, ~bit, __ATOMIC_RELAXED);
    stat_time(T_LOCK_WAIT, stat_since);
}

void wake_a_waiter(SplitPoint& sp) {
    if (__atomic_load_n(&sp.lock_waiters, __ATOMIC_SEQ_CST)) futex_wake_shared(&sp.lock_word, 1);
}

}  // namespace

void sp_lock(SplitPoint& sp) {
    const int32_t me = process_index + 1;
    if (!try_lock(sp, me)) lock_slow(sp, me);
}

void sp_unlock(SplitPoint& sp) {
    __atomic_store_n(&sp.lock_word, 0, __ATOMIC_SEQ_CST);
    wake_a_waiter(sp);
}

bool sp_release_dead_holder(SplitPoint& sp, int holder) {
    __atomic_fetch_and(&sp.lock_waiters, ~(1u << (holder - 1)), __ATOMIC_RELAXED);
    int32_t expected = holder;
    if (!__atomic_compare_exchange_n(&sp.lock_word, &expected, 0, false, __ATOMIC_SEQ_CST, __ATOMIC_RELAXED))
        return false;
    wake_a_waiter(sp);
    return true;
}

void sp_reset_lock(SplitPoint& sp) {
    __atomic_store_n(&sp.lock_waiters, 0u, __ATOMIC_RELAXED);
    __atomic_store_n(&sp.lock_word, 0, __ATOMIC_RELEASE);
}

void close_split_point(ProcessSlot& slot, SplitPoint& sp) {
    if (sp.active && !sp.finished) {
        const int owner = int(&slot - shared_area->slots);
        for (int i = 0; i < sp.move_count; ++i) {
            const SplitMove& e = sp.entries[i];
            if (e.claimed && !e.done && e.claimer != owner) send_signal(shared_area->slots[e.claimer], SIGNAL_STOP);
        }
    }
    mark_open(slot, int(&sp - slot.split_points), false);
    set_relaxed(sp.active, 0);
    set_relaxed(sp.finished, 1);
}

void stop_split_points(int first) { close_split_points(own_slot(), first); }

void close_split_points(ProcessSlot& slot, int first) {
    for (int k = first; k < 128; ++k) {
        SplitPoint& sp = slot.split_points[k];
        // Closed ones need no lock: only the slot's owner opens them.
        if (!relaxed(sp.active) && relaxed(sp.finished)) continue;
        sp_lock(sp);
        close_split_point(slot, sp);
        sp_unlock(sp);
    }
}

SplitPoint& open_split_point(int beta, int depth, int singular_ext) {
    SplitPoint& sp = own_slot().split_points[current_ply()];
    sp_lock(sp);
    set_relaxed(sp.active, 0);
    set_relaxed(sp.finished, 0);
    set_relaxed(sp.cutoff_move, 0);
    set_relaxed(sp.current, 0);
    set_relaxed(sp.move_count, 0);
    set_relaxed(sp.opening, sp.opening + 1);
    sp.helped = 0;
    snapshot_position(&sp.position);
    sp.alpha = beta - 1;
    set_relaxed(sp.beta, beta);
    set_relaxed(sp.depth, depth);
    set_relaxed(sp.singular_ext, singular_ext);
    return sp;
}

// Each entry is written whole, so nothing of the split point's last use
// needs clearing at the opening.
void add_split_move(SplitPoint& sp, Move m, int stage, int reduced_depth, int full_depth, int ext) {
    assert(sp.move_count < 255);   // joint_search ends the entries with a 0 move
    SplitMove& e = sp.entries[sp.move_count];
    e.move = int32_t(m);
    e.stage = stage;
    e.reduced_depth = reduced_depth;
    e.full_depth = full_depth;
    e.flags = int32_t(ext_flags(ext));
    set_relaxed(e.claimed, 0);
    e.claimer = 0;
    e.done = 0;
    e.score = 0;
    set_relaxed(sp.move_count, sp.move_count + 1);
}

// The two passes run with the lock held between moves; a move is searched
// with the lock released. The first pass takes every move nobody holds; the
// second stops whoever still holds one and searches it here, so the owner
// never waits for another process. A move that reaches beta, found here or
// by a helper, ends the node with a cutoff; otherwise the result is the best
// score of all the moves, whoever searched them.
template <Color Us>
[[gnu::noinline]] SplitResult joint_passes(SplitPoint& sp, int best, void (*taking)(int entry)) {
    constexpr Color Them = opponent(Us);
    const int beta = sp.beta;
    for (int pass = 1; pass <= 2; ++pass) {
        for (int i = 0; i < sp.move_count; ++i) {
            SplitMove& e = sp.entries[i];
            if (pass == 1) set_relaxed(sp.current, i);
            if (e.done) {
                if (e.score >= beta) {
                    close_split_point(own_slot(), sp);
                    sp_unlock(sp);
                    return {Move(e.move), e.score};
                }
                best = std::max(best, int(e.score));
                continue;
            }
            if (pass == 1) {
                if (relaxed(e.claimed)) continue;
                e.claimer = process_index;
                set_relaxed(e.claimed, 1);
            } else {
                // Taken over: ours now, so that the close does not stop the
                // old claimer again in some other job.
                send_signal(shared_area->slots[e.claimer], SIGNAL_STOP);
                e.claimer = process_index;
                stat_count(C_TAKEN_BACK);
            }
            const Move m = Move(e.move);
            const int reduced = e.reduced_depth, full = e.full_depth, flags = e.flags;
            sp_unlock(sp);
            if (taking) taking(i);
            make_move<Us>(m);
            int v = -search_zw<Them>(1 - beta, reduced, SearchFlags(flags) + CHILD_FLAGS);
            if (v >= beta && reduced < full) v = -search_zw<Them>(1 - beta, full, SearchFlags(flags) + RESEARCH_FLAGS);
            unmake_move<Us>(m);
            sp_lock(sp);
            e.score = v;
            e.done = 1;
            if (v > best) best = v;
            if (v >= beta) {
                close_split_point(own_slot(), sp);
                sp_unlock(sp);
                return {m, v};
            }
        }
    }
    close_split_point(own_slot(), sp);
    sp_unlock(sp);
    return {0, best};
}

bool split_move_failed_low(const SplitPoint& sp, int i) {
    const SplitMove& e = sp.entries[i];
    return relaxed(e.done) && e.score < sp.beta;
}

// The two halves of the idle children's sleep. Store, fence, load on both
// sides: the owner publishes its open split point, then looks for sleepers;
// a sleeper sets its bit, then looks for work. A release store followed by a
// load orders nothing, so without the fences each side could miss the other
// and the child would sleep with work waiting. The epoch moves after the
// split point is open, so a child that went to sleep before it saw no work
// is woken, and one that comes later sees the work.
bool wake_idle_children() {
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
    if (!__atomic_load_n(&shared_area->sleepers, __ATOMIC_RELAXED)) return false;
    __atomic_add_fetch(&shared_area->work_epoch, 1, __ATOMIC_SEQ_CST);
    futex_wake_shared(&shared_area->work_epoch, MAX_PROCESSES);
    return true;
}

int32_t announce_sleeper() {
    __atomic_fetch_or(&shared_area->sleepers, 1u << process_index, __ATOMIC_SEQ_CST);
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
    return __atomic_load_n(&shared_area->work_epoch, __ATOMIC_RELAXED);
}

void withdraw_sleeper() { __atomic_fetch_and(&shared_area->sleepers, ~(1u << process_index), __ATOMIC_RELAXED); }

bool publish_split_point(SplitPoint& sp, int k) {
    sp.entries[sp.move_count].move = 0;
    set_relaxed(sp.active, 1);
    mark_open(own_slot(), k, true);
    return wake_idle_children();
}

// A helper's refutation recalls the owner to the resume context saved here
// from anywhere deeper in its own search (child_loop): the node is put
// back, every split point from here down is closed, and the cutoff is the
// helper's move at beta. Nothing this frame holds changes after the save.
template <Color Us>
SplitResult joint_search(SplitPoint& sp, int best, void (*taking)(int entry)) {
    const int ply = current_ply();
    publish_split_point(sp, ply);
    stat_count(C_OPENED);
    if (setjmp(resume_context(sp)) != 0) {
        SplitPoint& at = own_slot().split_points[ply];
        const Move m = Move(relaxed(at.cutoff_move));
        stat_count(C_RECALLED);
        const uint64_t since = stat_clock();
        restore_position(&at.position, ply);
        stat_time(T_RESTORE, since);
        stop_split_points(ply);
        return {m, relaxed(at.beta)};
    }
    const SplitResult r = joint_passes<Us>(sp, best, taking);
    // This frame must live while the passes run (no tail call).
    asm volatile("" ::: "memory");
    return r;
}

template SplitResult joint_search<White>(SplitPoint&, int, void (*)(int));
template SplitResult joint_search<Black>(SplitPoint&, int, void (*)(int));

SplitChoice choose_split_point(const SharedArea& area, int self, uint32_t* seen_heartbeats) {
    SplitChoice best{-1, 0, 0, 0};
    for (int p = 0; p < MAX_PROCESSES; ++p) {
        if (p == self) continue;
        const ProcessSlot& slot = area.slots[p];
        if (!relaxed(slot.ready)) continue;
        if (!is_busy(slot)) {
            // A lower idle child takes work first, but only while it really
            // scans: one that is stopped or off the processor holds nobody up.
            if (p < self) {
                const uint32_t beat = relaxed(slot.heartbeat);
                if (!seen_heartbeats || beat != seen_heartbeats[p]) {
                    if (seen_heartbeats) seen_heartbeats[p] = beat;
                    return {-1, 0, 0, DEFERRED};
                }
            }
            continue;
        }
        for (int w = 0; w < 2; ++w) {
            uint64_t open = relaxed(slot.open_mask[w]);
            if (w == 1) open &= (uint64_t(1) << (100 - 64)) - 1;  // 0..99 only
            for (; open; open &= open - 1) {
                const int k = w * 64 + __builtin_ctzll(open);
                const SplitPoint& sp = slot.split_points[k];
                if (!relaxed(sp.active) || relaxed(sp.finished)) continue;
                const int cur = relaxed(sp.current), count = relaxed(sp.move_count);
                int e = cur + 1;
                while (e < count && relaxed(sp.entries[e].claimed)) ++e;
                if (e >= count) continue;
                const int depth = relaxed(sp.depth);
                const int priority = depth * SP_DEPTH_WEIGHT + relaxed(sp.singular_ext) * SP_SINGULAR_WEIGHT +
                                     (depth >= SP_DEEP_DEPTH ? SP_DEEP_BASE : SP_BASE) +
                                     ((cur - e) * SP_LAG_WEIGHT) / e;
                if (priority > best.priority) best = {p, k, e, priority};
            }
        }
    }
    return best;
}
