#include "smp/shared_area.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "platform/output.h"
#include "platform/shared_memory.h"
#include "root/iterate.h"
#include "search/tt.h"

SharedArea* shared_area;

namespace {

SharedMapping area_mapping;

// Interlocked test-and-reset of one signal bit of this process's slot.
bool take_signal(int32_t signal) {
    return (__atomic_fetch_and(&own_slot().signals, ~signal, __ATOMIC_SEQ_CST) & signal) != 0;
}

}  // namespace

void open_shared_area() {
    if (shared_area) return;
    char name[64];
    snprintf(name, sizeof name, "VARN_SHARED_%d", owner_id);
    if (!create_shared_mapping(name, sizeof(SharedArea), area_mapping)) {
        print_line("info string cannot map the shared search state\n");
        std::exit(1);
    }
    // A fresh memory file reads as zeros, so the area starts cleared.
    shared_area = static_cast<SharedArea*>(area_mapping.base);
    shared_area->hash_entries = hash_entries;
}

void snapshot_position(PositionSnapshot* dst) {
    dst->state = *current;
    dst->placement = pos;
    std::memcpy(dst->key_history, key_history, sizeof(uint64_t) * size_t(key_history_count + 1));
    dst->key_history_count = key_history_count;
    dst->tt_generation = tt_generation;
    const int ply = current_ply();
    for (int i = 0; i < 5; ++i) {
        const int r = ply + 1 + i;
        dst->killer_pairs[i][0] = r <= 126 ? ply_stack[r].killers[0] : 0;
        dst->killer_pairs[i][1] = r <= 126 ? ply_stack[r].killers[1] : 0;
    }
}

void restore_position(const PositionSnapshot* src, int ply) {
    current = ply_stack + ply;
    *current = src->state;
    pos = src->placement;
    key_history_count = src->key_history_count;
    std::memcpy(key_history, src->key_history, sizeof(uint64_t) * size_t(key_history_count + 1));
    if (src->tt_generation > tt_generation) tt_generation = uint16_t(src->tt_generation);
    mark_ply_written(current);
    for (int i = 0; i < 5; ++i) {
        const int r = ply + 1 + i;
        if (r > 126) break;
        ply_stack[r].killers[0] = uint16_t(src->killer_pairs[i][0]);
        ply_stack[r].killers[1] = uint16_t(src->killer_pairs[i][1]);
        mark_ply_written(ply_stack + r);
    }
}

void stop_split_points(int first) {
    ProcessSlot& slot = own_slot();
    for (int k = first; k < 128; ++k) {
        SplitPoint& sp = slot.split_points[k];
        if (sp.active && !sp.finished) {
            for (int i = 0; i < sp.move_count; ++i) {
                const SplitMove& e = sp.entries[i];
                if (e.claimed && !e.done && e.claimer != process_index)
                    __atomic_fetch_or(&shared_area->slots[e.claimer].signals, SIGNAL_STOP, __ATOMIC_SEQ_CST);
            }
        }
        sp.active = 0;
        sp.finished = 1;
    }
}

void child_loop(int in_search) {
    if (take_signal(SIGNAL_STOP) && in_search) longjmp(abort_context, 1);
    if (take_signal(SIGNAL_CUTOFF)) {
        // Helpers that refute a split point arrive with the process model;
        // until then no other process can raise this signal.
    }
    if (is_main || in_search) return;
}
