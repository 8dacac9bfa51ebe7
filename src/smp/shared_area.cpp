/*
 * Maps the memory that the engine's processes share and keeps the per-process figures in it.
 * open_shared_area or attach_shared_area has to succeed first, since the counters and set_busy go
 * straight through shared_area. Each process writes its own slot, and readers sum or compare the
 * slots, so neither side takes a lock. A position travels to another process as a snapshot:
 * snapshot_position gathers it from the process's own search state, and restore_position writes it
 * back into the state of whichever process calls it.
 */
#include "smp/shared_area.h"

#include <cassert>
#include <climits>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/board_check.h"
#include "board/castling.h"
#include "platform/futex.h"
#include "platform/shared_memory.h"
#include "search/tt.h"

SharedArea* shared_area;

namespace {

SharedMapping area_mapping;
uint64_t node_base;   // the slots' sum when the search started

uint32_t published_iteration;   // a helper's: the iteration its deepest ply counts for

uint64_t slot_node_sum() {
    uint64_t sum = 0;
    for (const ProcessSlot& slot : shared_area->slots) sum += __atomic_load_n(&slot.nodes, __ATOMIC_RELAXED);
    return sum;
}

}  // namespace

void shared_add_nodes(uint64_t n) {
    uint64_t& own = own_slot().nodes;
    // A separate load and store loses no count only because a slot's counter has a single writer.
    __atomic_store_n(&own, __atomic_load_n(&own, __ATOMIC_RELAXED) + n, __ATOMIC_RELAXED);
}

// node_base is private to each process, so the difference means something only where
// reset_total_nodes ran: a sum of 5000 then and 7500 now gives 2500.
uint64_t total_node_count() { return slot_node_sum() - node_base; }
void reset_total_nodes() { node_base = slot_node_sum(); }

void begin_seldepth_iteration() {
    reset_deepest_ply();
    set_relaxed(shared_area->iteration, relaxed(shared_area->iteration) + 1);
}

void publish_deepest_ply() {
    const uint32_t it = relaxed(shared_area->iteration);
    // The first call in a new iteration drops the depth left from the previous one, which would
    // otherwise be published under the new number.
    if (it != published_iteration) {
        published_iteration = it;
        reset_deepest_ply();
    }
    uint32_t& reached = own_slot().reached;
    // Iteration 3 at ply 20 is stored as 3 * 256 + 20 = 788; one word keeps the pair consistent
    // for a reader. The ply has to stay below 256.
    const uint32_t v = (it << 8) | uint32_t(deepest_ply_reached());
    if (relaxed(reached) != v) set_relaxed(reached, v);
}

int iteration_seldepth() {
    int deepest = deepest_ply_reached();
    const uint32_t it = relaxed(shared_area->iteration);
    for (int p = 1; p < MAX_PROCESSES; ++p) {
        const uint32_t v = relaxed(shared_area->slots[p].reached);
        // The shift leaves 24 bits of the iteration, hence the mask. A helper that has published
        // nothing in this iteration fails the match and is ignored.
        if ((v >> 8) == (it & 0xffffff) && int(v & 0xff) > deepest) deepest = int(v & 0xff);
    }
    return deepest;
}

bool open_shared_area() {
    if (shared_area) return true;
    char name[64];
    snprintf(name, sizeof name, "VARN_SHARED_%d", owner_id);
    if (!create_shared_mapping(name, sizeof(SharedArea), area_mapping)) return false;
    // A fresh memory file reads as zeros, so the area starts cleared.
    shared_area = static_cast<SharedArea*>(area_mapping.base);
    shared_area->hash_entries = hash_entries;
    shared_area->process_count = process_count;
    return true;
}

bool attach_shared_area(int fd) {
    if (!map_inherited_mapping(fd, sizeof(SharedArea), area_mapping)) return false;
    shared_area = static_cast<SharedArea*>(area_mapping.base);
    return true;
}

int shared_area_fd() { return area_mapping.fd; }

void zero_shared_area() { zero_shared_mapping(area_mapping); }

void set_busy(ProcessSlot& slot, int v) {
    __atomic_exchange_n(&slot.busy, v, __ATOMIC_SEQ_CST);
    // Idle child processes sleep on the main process's busy word.
    if (v && &slot == &shared_area->slots[0]) futex_wake_shared(&slot.busy, INT_MAX);
}

void snapshot_position(PositionSnapshot* dst) {
    dst->state = *current;
    dst->state.castling_word = castling_word();
    dst->placement = pos;
    // The entry at index key_history_count is copied too: a count of 10 moves 11 keys.
    std::memcpy(dst->key_history, key_history, sizeof(uint64_t) * size_t(key_history_count + 1));
    dst->key_history_count = key_history_count;
    dst->tt_generation = tt_generation;
    const int ply = current_ply();
    for (int i = 0; i < 5; ++i) {
        const int r = ply + 1 + i;
        // Killers are kept relative to the node. From ply 124 only plies 125 and 126 are read, and
        // the other three pairs become 0.
        dst->killer_pairs[i][0] = r <= 126 ? ply_stack[r].killers[0] : 0;
        dst->killer_pairs[i][1] = r <= 126 ? ply_stack[r].killers[1] : 0;
    }
}

void restore_position(const PositionSnapshot* src, int ply) {
    assert(ply >= 0 && ply < MAX_PLY && src->key_history_count >= 0 &&
           src->key_history_count < KEY_HISTORY_SIZE);
    // current has to move first, because the state is copied into the record it points to.
    current = ply_stack + ply;
    *current = src->state;
    adopt_castling(src->state.castling_word);
    pos = src->placement;
    // The count is set before the copy, whose length depends on it.
    key_history_count = src->key_history_count;
    std::memcpy(key_history, src->key_history, sizeof(uint64_t) * size_t(key_history_count + 1));
    // The generation of the process that took the snapshot: a child that
    // kept a larger one from before a new game would stamp its entries as
    // newer than the main process's fresh ones.
    tt_generation = uint16_t(src->tt_generation);
    mark_ply_written(current);
    for (int i = 0; i < 5; ++i) {
        const int r = ply + 1 + i;
        if (r > 126) break;
        ply_stack[r].killers[0] = uint16_t(src->killer_pairs[i][0]);
        ply_stack[r].killers[1] = uint16_t(src->killer_pairs[i][1]);
        mark_ply_written(ply_stack + r);
    }
    assert(incremental_state_ok());
}
