// The block of search state every engine process maps: the shared node
// count, the hash size and one slot per process with its split points. The
// layout is fixed field by field because every process reads it.
#pragma once

#include <csetjmp>
#include <cstddef>
#include "board/types.h"
#include "engine/process_state.h"
#include "smp/smp_stats.h"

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

struct SplitPoint {
    int32_t active;
    int32_t move_count;
    int32_t current;
    SplitMove entries[256];
    int32_t depth;
    int32_t alpha;
    int32_t beta;
    int32_t singular_ext;
    int32_t helped;
    int32_t finished;
    int32_t reserved0;
    int32_t cutoff_move;
    int32_t reserved1;
    alignas(8) unsigned char resume[256];
    PositionSnapshot position;
    int32_t lock_count;
    int32_t lock_wait;     // the lock's wait object: a semaphore count that waiters sleep on
    uint64_t locks[16];
    int32_t lock_holder;   // process_index + 1 of the holder, 0 when free
    int32_t reserved3;
};
static_assert(sizeof(SplitPoint) == 27888, "split points are 27888 bytes");
static_assert(offsetof(SplitPoint, depth) == 9228, "split point layout");
static_assert(offsetof(SplitPoint, resume) == 9264, "split point layout");
static_assert(offsetof(SplitPoint, position) == 9520, "split point layout");
static_assert(offsetof(SplitPoint, lock_count) == 27744, "split point layout");
static_assert(sizeof(jmp_buf) <= 256, "the saved context fits the resume field");

constexpr int32_t SIGNAL_STOP = 2;
constexpr int32_t SIGNAL_CUTOFF = 4;

struct ProcessSlot {
    int32_t busy;
    int32_t signals;
    int32_t ready;         // 1 once the process runs child_loop (the main process: always); helpers skip others
    int32_t reserved;
    SplitPoint split_points[128];
};
static_assert(sizeof(ProcessSlot) == 3569680, "process slots are 3569680 bytes");

struct SharedArea {
    uint64_t total_nodes;
    int32_t hash_entries;
    int32_t process_count;   // as the main process set it, for the child processes
    ProcessSlot slots[16];
    SmpStats stats[16];   // written only by a build with the account compiled in
};
static_assert(sizeof(SharedArea) == 57114944 + 16 * sizeof(SmpStats), "the shared area's size");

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

// Closes this process's split points first..127, stopping the other
// processes that still search one of their moves.
void stop_split_points(int first);

// Signal check from the node hooks (in_search 1), or one turn of the idle
// loop of a child process (in_search 0).
void child_loop(int in_search);

// Shared fields that are read outside any lock change only through these.
inline void shared_add_nodes(uint64_t n) { __atomic_fetch_add(&shared_area->total_nodes, n, __ATOMIC_RELAXED); }
inline uint64_t total_node_count() { return __atomic_load_n(&shared_area->total_nodes, __ATOMIC_RELAXED); }
inline void reset_total_nodes() { __atomic_store_n(&shared_area->total_nodes, 0, __ATOMIC_RELAXED); }
void set_busy(ProcessSlot& slot, int v);   // wakes idle children when the main process starts a search
inline int is_busy(const ProcessSlot& slot) { return __atomic_load_n(&slot.busy, __ATOMIC_ACQUIRE); }
inline void send_signal(ProcessSlot& slot, int32_t signal) {
    __atomic_fetch_or(&slot.signals, signal, __ATOMIC_RELEASE);
}
// Interlocked test-and-reset of one signal bit of this process's slot.
inline bool take_signal(int32_t signal) {
    return (__atomic_fetch_and(&own_slot().signals, ~signal, __ATOMIC_ACQ_REL) & signal) != 0;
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
