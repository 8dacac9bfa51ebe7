// Split points: a deep zero-window node lists its remaining moves in the
// split point of its ply, and other processes search some of them while the
// owner works through the list; a refutation found elsewhere recalls the
// owner to the node.
#pragma once

#include "board/types.h"
#include "smp/search_bridge.h"
#include "smp/shared_area.h"

// The split point's lock: a word that names its holder (process_index + 1,
// 0 when free), taken by compare-and-swap, so that a holder that dies is
// always known; a waiter spins briefly, then sleeps on the word with its
// bit set in lock_waiters, and the holder wakes one only when a bit is set.
// Every 2 ms of sleeping the main process looks at the holder
// (lock_wait_hook, with the time the current holder has held it so far):
// one that died, a child that holds it for a second, which no search ever
// does (stopped, or hung), or any holder once the search's time is up (one
// off the processor must not cost a game on time) is dealt with.
void sp_lock(SplitPoint& sp);   // sp_unlock: search_bridge.h
extern void (*lock_wait_hook)(SplitPoint& sp, int held_ms);

// Frees the lock of a holder that has died (holder is its process_index + 1)
// and drops its waiting bit; false when the lock had another holder.
bool sp_release_dead_holder(SplitPoint& sp, int holder);

// Back to a free lock with nobody waiting (the restart, once every other
// process has ended).
void sp_reset_lock(SplitPoint& sp);

// Under the lock, for split point sp of slot: when open, stops the other
// processes that hold one of its moves, then marks it closed (active 0,
// finished 1, its open bit cleared).
void close_split_point(ProcessSlot& slot, SplitPoint& sp);

// Closes this process's split points first..127, stopping the other
// processes that still search one of their moves.
void stop_split_points(int first);
// The same for any slot: the main process closes a dead child's.
void close_split_points(ProcessSlot& slot, int first);

// The owner's side of a split point (open_split_point, add_split_move,
// joint_search) is what search_zw calls: search_bridge.h.

// What an idle helper would join: among the open split points 0..99 of the
// busy processes, the one with the highest priority (deeper nodes first,
// singular ones and those of 20 half-plies or more ahead, those whose owner
// is far from the next free move behind) and its first free move after the
// owner's current one. slot is -1 when there is none, and also when a
// process of lower index than self is idle and still scanning (it takes
// work first): seen_heartbeats keeps, per process, the heartbeat read at
// self's last pass, and a lower idle child whose heartbeat has not moved
// since is passed over (nullptr: every lower idle child counts as
// scanning). Reads without locks; the caller checks again under the lock.
struct SplitChoice {
    int slot, point, entry;
    int priority;   // with slot -1: DEFERRED when a lower idle child scans, else 0
};
constexpr int DEFERRED = -1;
SplitChoice choose_split_point(const SharedArea& area, int self, uint32_t* seen_heartbeats = nullptr);

// The idle children's sleep, both halves. An owner that has listed its
// moves publishes split point k of its slot (publish_split_point: active, its
// open bit, then wake_idle_children, which wakes the children asleep for
// lack of work; both return whether any slept). A child about to sleep
// announces itself (announce_sleeper, which returns the epoch to sleep on),
// looks for work once more, and withdraws its bit when it wakes.
bool publish_split_point(SplitPoint& sp, int k);
bool wake_idle_children();
int32_t announce_sleeper();
void withdraw_sleeper();
