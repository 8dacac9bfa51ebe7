// What the node searches share: scores, depth units, the flags word, the
// draw entry tests, the in-check test and the reverse-move rule.
#pragma once

#include "board/board.h"

constexpr int MATE = 32760;
constexpr int MATE_BOUND = 30000;
constexpr int PLY_LIMIT = 125;

// SearchFlags bits.
constexpr SearchFlags SF_MOVE = 0xffff;
constexpr SearchFlags SF_EXT = 0xf0000;
constexpr SearchFlags SF_PROBE = 0x100000;
constexpr SearchFlags SF_DRAW_TESTS = 0x200000;
constexpr SearchFlags SF_EVALUATE = 0x400000;
constexpr SearchFlags SF_SKIP_NULL = 0x800000;
constexpr SearchFlags SF_KEEP_KILLERS = 0x1000000;

constexpr SearchFlags QUIESCE_CHILD_FLAGS = 0x700000;

inline int flags_ext(SearchFlags f) { return int((f >> 16) & 15); }

// The side to move is in check when its king stands in the opponent's
// attack set of the evaluated record.
template <Color Us>
inline bool in_check() {
    const Bitboard enemy = Us == White ? current->black_attacks : current->white_attacks;
    return (enemy & pos.bb[KING + Us]) != 0;
}

// Repetition: the same key 4, 6, ... plies back within the fifty-move stretch.
inline bool is_repetition() {
    const int fifty = current->fifty;
    if (fifty <= 3) return false;
    const uint64_t key = current->key;
    for (int i = 4; i <= fifty && i <= key_history_count; i += 2)
        if (key_history[key_history_count - i] == key) return true;
    return false;
}
