#include "smp/split_point.h"

#include <cassert>
#include <csetjmp>
#include <cstring>

#include "board/board.h"
#include "board/make_move.h"
#include "platform/clock.h"
#include "platform/futex.h"
#include "search/search.h"
#include "smp/smp_stats.h"

void (*lock_wait_hook)(SplitPoint& sp, int waited_ms);

namespace {

// How long a waiter sleeps before it looks again (and, in the main process,
// checks for a holder that died).
constexpr int LOCK_WAIT_MS = 20;

// The owner's saved context at the node lives in the split point's resume
// field; only the owner ever uses it.
jmp_buf& resume_context(SplitPoint& sp) { return *reinterpret_cast<jmp_buf*>(sp.resume); }

// The lock's second half: a semaphore count in lock_wait.
void post(SplitPoint& sp) {
    __atomic_add_fetch(&sp.lock_wait, 1, __ATOMIC_RELEASE);
    futex_wake_shared(&sp.lock_wait, 1);
}

}  // namespace

void sp_lock(SplitPoint& sp) {
    if (__atomic_add_fetch(&sp.lock_count, 1, __ATOMIC_ACQ_REL) > 1) {
        // The hook is told the time really waited, once per LOCK_WAIT_MS of
        // it: most wake-ups come within microseconds (or lose the count to
        // another waiter) and are no reason to look at the holder.
        const uint64_t since = tick_ms();
        const uint64_t stat_since = stat_clock();
        int next_look = LOCK_WAIT_MS;
        for (;;) {
            int32_t v = __atomic_load_n(&sp.lock_wait, __ATOMIC_ACQUIRE);
            if (v > 0) {
                if (__atomic_compare_exchange_n(&sp.lock_wait, &v, v - 1, false, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED))
                    break;
                continue;
            }
            stat_count(C_LOCK_SLEEPS);
            futex_wait_shared(&sp.lock_wait, v, LOCK_WAIT_MS);
            if (!lock_wait_hook) continue;
            const int waited_ms = int(tick_ms() - since);
            if (waited_ms < next_look) continue;
            next_look = waited_ms + LOCK_WAIT_MS;
            lock_wait_hook(sp, waited_ms);
        }
        stat_time(T_LOCK_WAIT, stat_since);
    }
    __atomic_store_n(&sp.lock_holder, process_index + 1, __ATOMIC_RELAXED);
}

void sp_unlock(SplitPoint& sp) {
    __atomic_store_n(&sp.lock_holder, 0, __ATOMIC_RELAXED);
    if (__atomic_sub_fetch(&sp.lock_count, 1, __ATOMIC_ACQ_REL) > 0) post(sp);
}

bool sp_release_dead_holder(SplitPoint& sp, int holder) {
    int32_t expected = holder;
    if (!__atomic_compare_exchange_n(&sp.lock_holder, &expected, 0, false, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED))
        return false;
    if (__atomic_sub_fetch(&sp.lock_count, 1, __ATOMIC_ACQ_REL) > 0) post(sp);
    return true;
}

void sp_reset_lock(SplitPoint& sp) {
    __atomic_store_n(&sp.lock_count, 0, __ATOMIC_RELAXED);
    __atomic_store_n(&sp.lock_wait, 0, __ATOMIC_RELAXED);
    __atomic_store_n(&sp.lock_holder, 0, __ATOMIC_RELEASE);
}

void close_split_point(SplitPoint& sp) {
    if (sp.active && !sp.finished) {
        for (int i = 0; i < sp.move_count; ++i) {
            const SplitMove& e = sp.entries[i];
            if (e.claimed && !e.done && e.claimer != process_index) send_signal(shared_area->slots[e.claimer], SIGNAL_STOP);
        }
    }
    set_relaxed(sp.active, 0);
    set_relaxed(sp.finished, 1);
}

SplitPoint& open_split_point(int beta, int depth, int singular_ext) {
    SplitPoint& sp = own_slot().split_points[current_ply()];
    sp_lock(sp);
    set_relaxed(sp.active, 0);
    set_relaxed(sp.finished, 0);
    sp.cutoff_move = 0;
    set_relaxed(sp.current, 0);
    set_relaxed(sp.move_count, 0);
    sp.helped = 0;
    std::memset(static_cast<void*>(sp.entries), 0, sizeof sp.entries);
    snapshot_position(&sp.position);
    sp.alpha = beta - 1;
    sp.beta = beta;
    sp.depth = depth;
    sp.singular_ext = singular_ext;
    return sp;
}

void add_split_move(SplitPoint& sp, Move m, int stage, int reduced_depth, int full_depth, int ext) {
    assert(sp.move_count < 255);   // joint_search ends the entries with a 0 move
    SplitMove& e = sp.entries[sp.move_count];
    e.move = int32_t(m);
    e.stage = stage;
    e.reduced_depth = reduced_depth;
    e.full_depth = full_depth;
    e.flags = int32_t(ext_flags(ext));
    set_relaxed(sp.move_count, sp.move_count + 1);
}

// The two passes run with the lock held between moves; a move is searched
// with the lock released. The first pass takes every move nobody holds; the
// second stops whoever still holds one and searches it here, so the owner
// never waits for another process. A move that reaches beta, found here or
// by a helper, ends the node with a cutoff.
template <Color Us>
[[gnu::noinline]] SplitResult joint_passes(SplitPoint& sp, int best) {
    constexpr Color Them = opponent(Us);
    const int beta = sp.beta;
    for (int pass = 1; pass <= 2; ++pass) {
        for (int i = 0; i < sp.move_count; ++i) {
            SplitMove& e = sp.entries[i];
            if (pass == 1) set_relaxed(sp.current, i);
            if (e.done) {
                if (e.score >= beta) {
                    close_split_point(sp);
                    sp_unlock(sp);
                    return {Move(e.move), e.score};
                }
                continue;
            }
            if (pass == 1) {
                if (relaxed(e.claimed)) continue;
                e.claimer = process_index;
                set_relaxed(e.claimed, 1);
            } else {
                send_signal(shared_area->slots[e.claimer], SIGNAL_STOP);
                stat_count(C_TAKEN_BACK);
            }
            const Move m = Move(e.move);
            const int reduced = e.reduced_depth, full = e.full_depth, flags = e.flags;
            sp_unlock(sp);
            make_move<Us>(m);
            int v = -search_zw<Them>(1 - beta, reduced, SearchFlags(flags) + CHILD_FLAGS);
            if (v >= beta && reduced < full) v = -search_zw<Them>(1 - beta, full, SearchFlags(flags) + RESEARCH_FLAGS);
            unmake_move<Us>(m);
            sp_lock(sp);
            e.score = v;
            e.done = 1;
            if (v > best) best = v;
            if (v >= beta) {
                close_split_point(sp);
                sp_unlock(sp);
                return {m, v};
            }
        }
    }
    close_split_point(sp);
    sp_unlock(sp);
    return {0, best};
}

// A helper's refutation recalls the owner to the resume context saved here
// from anywhere deeper in its own search (child_loop): the node is put
// back, every split point from here down is closed, and the cutoff is the
// helper's move at beta. Nothing this frame holds changes after the save.
template <Color Us>
SplitResult joint_search(SplitPoint& sp, int best) {
    const int ply = current_ply();
    sp.entries[sp.move_count].move = 0;
    set_relaxed(sp.active, 1);
    stat_count(C_OPENED);
    if (setjmp(resume_context(sp)) != 0) {
        SplitPoint& at = own_slot().split_points[ply];
        const Move m = Move(at.cutoff_move);
        stat_count(C_RECALLED);
        const uint64_t since = stat_clock();
        restore_position(&at.position, ply);
        stat_time(T_RESTORE, since);
        stop_split_points(ply);
        return {m, at.beta};
    }
    const SplitResult r = joint_passes<Us>(sp, best);
    // This frame must live while the passes run (no tail call).
    asm volatile("" ::: "memory");
    return r;
}

template SplitResult joint_search<White>(SplitPoint&, int);
template SplitResult joint_search<Black>(SplitPoint&, int);

SplitChoice choose_split_point(const SharedArea& area, int self) {
    SplitChoice best{-1, 0, 0, 0};
    for (int p = 0; p < MAX_PROCESSES; ++p) {
        if (p == self) continue;
        const ProcessSlot& slot = area.slots[p];
        if (!relaxed(slot.ready)) continue;
        if (!is_busy(slot)) {
            if (p < self) return {-1, 0, 0, 0};
            continue;
        }
        for (int k = 1; k < 100; ++k) {
            const SplitPoint& sp = slot.split_points[k];
            if (!relaxed(sp.active) || relaxed(sp.finished)) continue;
            const int cur = relaxed(sp.current), count = relaxed(sp.move_count);
            int e = cur + 1;
            while (e < count && relaxed(sp.entries[e].claimed)) ++e;
            if (e >= count) continue;
            const int depth = relaxed(sp.depth);
            const int priority = depth * 1024 + relaxed(sp.singular_ext) * 2048 + (depth >= 20 ? 1310720 : 1048576) +
                                 ((cur - e) * 16384) / e;
            if (priority > best.priority) best = {p, k, e, priority};
        }
    }
    return best;
}
