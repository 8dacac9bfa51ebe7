// The block of search state every engine process maps: the shared node
// count, the hash size and one slot per process with its split points. The
// layout is fixed field by field because every process reads it.
#pragma once

#include <csetjmp>
#include <cstddef>
#include "board/types.h"
#include "platform/process_state.h"
#include "smp/search_bridge.h"

struct SplitMove {
    int32_t move;
    int32_t stage;
    int32_t reduced_depth;
    int32_t full_depth;
    int32_t flags;
    int32_t claimed;
    int32_t claimer;
    int32_t done;
    int32_t score;
};
static_assert(sizeof(SplitMove) == 36, "split moves are 36 bytes");

struct PositionSnapshot {
    PlyState state;
    Placement placement;
    uint64_t key_history[KEY_HISTORY_SIZE];
    uint32_t killer_pairs[5][2];
    int32_t key_history_count;
    int32_t tt_generation;
};
static_assert(sizeof(PositionSnapshot) == 18224, "position snapshots are 18224 bytes");

// Layout. Nothing outside one engine's processes reads the area, so its
// order serves the cache: what one process writes often never shares a
// 64-byte line with what the others poll.
//   SplitPoint, 64-byte aligned:
//     line 0     active, move_count, current, finished, depth, singular_ext,
//                beta, alpha, cutoff_move, helped, opening: what scanners
//                poll, written by the owner (cutoff_move by the helper that
//                refutes); opening counts the node's openings of this split
//                point, so that a result is only ever taken for the opening,
//                and so the bound, it was searched against
//     line 1     the lock: lock_word (process_index + 1 of the holder, 0 when
//                free) and lock_waiters (one bit per process asleep on it)
//     lines 2..  entries, then resume, then the position snapshot
//   ProcessSlot, 64-byte aligned:
//     line 0     busy, ready and open_mask (the split points of this slot
//                that are open): what every scanner reads of the slot
//     line 1     signals: set by others, read by this process at every hook
//     line 2     nodes: this process's flushed node count, never reset, and
//                reached: the iteration number << 8 | the deepest ply it
//                reached in that iteration (a helper's; the main process
//                keeps its own)
//     line 3     heartbeat: advanced by an idle child at every scan pass
//     then       split_points[128]
//   SharedArea: hash_entries, process_count; the idle line (work_epoch,
//   sleepers, iteration); slots[16]; stats[16].
struct alignas(64) SplitPoint {
    int32_t active;
    int32_t move_count;
    int32_t current;
    int32_t finished;
    int32_t depth;
    int32_t singular_ext;
    int32_t beta;
    int32_t alpha;
    int32_t cutoff_move;
    int32_t helped;
    uint32_t opening;
    int32_t reserved0[5];
    alignas(64) int32_t lock_word;
    uint32_t lock_waiters;
    alignas(64) SplitMove entries[256];
    alignas(64) unsigned char resume[256];
    PositionSnapshot position;
};
static_assert(offsetof(SplitPoint, lock_word) == 64, "split point layout: the lock has a line of its own");
static_assert(offsetof(SplitPoint, entries) == 128, "split point layout");
static_assert(offsetof(SplitPoint, resume) == 9344, "split point layout");
static_assert(offsetof(SplitPoint, position) == 9600, "split point layout");
static_assert(sizeof(SplitPoint) == 27840, "split points are 27840 bytes");
static_assert(sizeof(jmp_buf) <= 256, "the saved context fits the resume field");

// The parallel search's account (smp_stats.h), per process: times, counts
// and job size histograms, written only by a build that compiles it in.
// T_ABORTED_JOB and T_DISCARDED_JOB are the part of T_JOINED spent in jobs
// that a stop ended before their result, or whose result came too late.
enum StatTime {
    T_SEARCH, T_JOINED, T_SCAN, T_LOCK_WAIT, T_RESTORE, T_IDLE_SLEEP, T_LOCK_SPIN, T_ABORTED_JOB, T_DISCARDED_JOB,
    STAT_TIMES
};
enum StatCount {
    C_OPENED,      // split points activated with moves listed
    C_JOINED,      // jobs taken by this process
    C_ABORTED,     // jobs ended by a stop before their result
    C_DISCARDED,   // results that came too late (the move was taken back or the node closed)
    C_TAKEN_BACK,  // moves the owner took over in its second pass
    C_RECALLED,    // a helper's cutoff took the owner back to its node
    C_LOCK_SLEEPS, // contended locks that had to sleep
    C_SCAN_NONE,   // idle scan passes that found no split point to join
    C_SCAN_DEFERRED, // idle scan passes that left the work to a lower idle child
    C_JOIN_LOST,   // chosen moves another process took first (before or under the lock)
    STAT_COUNTS
};
constexpr int STAT_BUCKETS = 24;   // powers of two

struct alignas(64) SmpStats {
    uint64_t ns[STAT_TIMES];
    uint64_t count[STAT_COUNTS];
    uint64_t job_nodes[STAT_BUCKETS];   // bucket b: fewer than 2^(b+1) nodes
    uint64_t job_us[STAT_BUCKETS];      // bucket b: fewer than 2^(b+1) microseconds
};

constexpr int32_t SIGNAL_STOP = 2;
constexpr int32_t SIGNAL_CUTOFF = 4;

struct alignas(64) ProcessSlot {
    int32_t busy;
    int32_t ready;         // 1 once the process runs child_loop (the main process: always); helpers skip others
    uint64_t open_mask[2]; // bit k: split point k is open (written by the owner only)
    alignas(64) int32_t signals;
    alignas(64) uint64_t nodes;
    uint32_t reached;
    alignas(64) uint32_t heartbeat;
    alignas(64) SplitPoint split_points[128];
};
static_assert(offsetof(ProcessSlot, signals) == 64 && offsetof(ProcessSlot, nodes) == 128 &&
                  offsetof(ProcessSlot, heartbeat) == 192 && offsetof(ProcessSlot, split_points) == 256,
              "process slot layout");
static_assert(sizeof(ProcessSlot) == 256 + 128 * 27840, "process slots are 3563776 bytes");

struct SharedArea {
    int32_t hash_entries;
    int32_t process_count;   // as the main process set it, for the child processes
    // Idle children that found no work for a while sleep on work_epoch; an
    // owner that opens a split point advances it and wakes them, but only
    // when sleepers (one bit per sleeping child) says someone sleeps.
    alignas(64) int32_t work_epoch;
    uint32_t sleepers;
    uint32_t iteration;   // advanced by the main process at every iteration, for the helpers' seldepth
    alignas(64) ProcessSlot slots[16];
    SmpStats stats[16];   // written only by a build with the account compiled in
};
static_assert(offsetof(SharedArea, work_epoch) == 64 && offsetof(SharedArea, slots) == 128, "shared area layout");
static_assert(sizeof(SharedArea) == 128 + 16 * sizeof(ProcessSlot) + 16 * sizeof(SmpStats), "the shared area's size");

extern SharedArea* shared_area;

inline ProcessSlot& own_slot() { return shared_area->slots[process_index]; }

// The main process creates, zeroes and maps the shared area; returns false
// when it cannot. A child maps the one it received at descriptor fd, which
// must have the area's size exactly.
bool open_shared_area();
bool attach_shared_area(int fd);

// The memory file behind the area, handed to child processes.
int shared_area_fd();

// Makes the whole area read as zeros again (in every process that maps it)
// and gives its pages back. Only while no other process uses it.
void zero_shared_area();

// Current position to a snapshot, and back into ply record ply, which
// becomes current; the snapshot's hash generation is adopted.
void snapshot_position(PositionSnapshot* dst);
void restore_position(const PositionSnapshot* src, int ply);

// Shared fields that are read outside any lock change only through these.
// reset_total_nodes starts the count of a search: total_node_count
// (search_bridge.h) counts from the slots' sum at that moment.
void reset_total_nodes();

// Selective depth over the processes. The main process starts each
// iteration's count; a helper publishes its deepest ply of the current
// iteration from its node hooks (publish_deepest_ply, search_bridge.h); the
// main process reads the deepest ply any process has reached in it.
void begin_seldepth_iteration();
int iteration_seldepth();
void set_busy(ProcessSlot& slot, int v);   // wakes idle children when the main process starts a search
inline int is_busy(const ProcessSlot& slot) { return __atomic_load_n(&slot.busy, __ATOMIC_ACQUIRE); }
inline void send_signal(ProcessSlot& slot, int32_t signal) {
    __atomic_fetch_or(&slot.signals, signal, __ATOMIC_RELEASE);
}
// Test-and-reset of one signal bit of this process's slot; the locked
// operation only when the bit is set.
inline bool take_signal(int32_t signal) {
    int32_t& word = own_slot().signals;
    if (!(__atomic_load_n(&word, __ATOMIC_RELAXED) & signal)) return false;
    return (__atomic_fetch_and(&word, ~signal, __ATOMIC_ACQ_REL) & signal) != 0;
}
// Relaxed access for the fields of a split point that others pre-check
// without its lock.
template <typename T>
inline T relaxed(const T& field) {
    return __atomic_load_n(&field, __ATOMIC_RELAXED);
}
template <typename T>
inline void set_relaxed(T& field, T v) {
    __atomic_store_n(&field, v, __ATOMIC_RELAXED);
}
// The open bits of a slot; only its owner changes them (or the main
// process, for the slot of a child that died).
inline void mark_open(ProcessSlot& slot, int k, bool open) {
    uint64_t& word = slot.open_mask[k >> 6];
    const uint64_t bit = uint64_t(1) << (k & 63);
    __atomic_store_n(&word, open ? relaxed(word) | bit : relaxed(word) & ~bit, __ATOMIC_RELEASE);
}
