// The five move generators. Each writes entries (move and ordering key) from
// list on, writes the LIST_END terminator and returns a pointer to it. They need
// an evaluated current record (attack and blocker sets) and, for captures and
// evasions, capture_targets set by the caller. Lists stop at MOVE_LIST_LIMIT
// entries counted from the start of the record's move list.
#pragma once

#include "board/types.h"

// capture_order[attacker][victim]: the capture key, key byte in bits 24-31.
extern uint32_t capture_order[16][16];
void build_capture_order();

template <Color Us> PickEntry* collect_captures(PickEntry* list);
template <Color Us> PickEntry* collect_quiets(PickEntry* list);
template <Color Us> PickEntry* collect_evasions(PickEntry* list);
template <Color Us> PickEntry* collect_checks(PickEntry* list);
template <Color Us> PickEntry* collect_gain_quiets(PickEntry* list);
