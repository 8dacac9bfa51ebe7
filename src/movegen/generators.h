// The five move generators. Each writes entries (ordering key << 16 | move)
// from list on, writes a terminating 0 and returns a pointer to it. They need
// an evaluated current record (attack and blocker sets) and, for captures and
// evasions, capture_targets set by the caller. Lists stop at MOVE_LIST_LIMIT
// entries counted from the start of the record's move list.
#pragma once

#include "board/types.h"

// capture_order[attacker][victim]: the capture key, key byte in bits 24-31.
extern uint32_t capture_order[16][16];
void build_capture_order();

template <Color Us> uint32_t* collect_captures(uint32_t* list);
template <Color Us> uint32_t* collect_quiets(uint32_t* list);
template <Color Us> uint32_t* collect_evasions(uint32_t* list);
template <Color Us> uint32_t* collect_checks(uint32_t* list);
template <Color Us> uint32_t* collect_gain_quiets(uint32_t* list);
