// What the node searches share: scores, depth units, the flags word and the
// draw entry tests (the in-check test is the board's, in board/board.h).
#pragma once

#include "board/board.h"

constexpr int MATE = 32760;
constexpr int MATE_BOUND = 30000;
constexpr int PLY_LIMIT = 125;

// Depths count half-plies: a move costs ONE_PLY less its extension, and a
// node below ONE_PLY is handed to the quiescence at QUIESCE_DEPTH.
constexpr int ONE_PLY = 2;
constexpr int QUIESCE_DEPTH = 1;
// The depth of a stored result that holds at any depth (a stalemate).
constexpr int ANY_DEPTH = 127;

// SearchFlags bits.
constexpr SearchFlags SF_MOVE = 0xffff;
constexpr SearchFlags SF_EXT = 0xf0000;
constexpr SearchFlags SF_PROBE = 0x100000;
constexpr SearchFlags SF_DRAW_TESTS = 0x200000;
constexpr SearchFlags SF_EVALUATE = 0x400000;
constexpr SearchFlags SF_SKIP_NULL = 0x800000;
constexpr SearchFlags SF_KEEP_KILLERS = 0x1000000;

// The SF_EXT field: the extension, in half-plies, of the move into the node.
constexpr int SF_EXT_SHIFT = 16;
inline int flags_ext(SearchFlags f) { return int((f >> SF_EXT_SHIFT) & 15); }
constexpr SearchFlags ext_flags(int ext) { return SearchFlags(ext) << SF_EXT_SHIFT; }

// Flag words between searches, beside the child's ext_flags. A child its
// parent has not evaluated needs the hash probe of the quiescence, the draw
// tests and its evaluation; the full-depth search after a reduced one also
// skips the null move; a child the parent has evaluated already (the hash
// move of an in-check node) needs no evaluation.
constexpr SearchFlags CHILD_FLAGS = SF_PROBE | SF_DRAW_TESTS | SF_EVALUATE;
constexpr SearchFlags RESEARCH_FLAGS = CHILD_FLAGS | SF_SKIP_NULL;
constexpr SearchFlags EVALUATED_CHILD_FLAGS = SF_PROBE | SF_DRAW_TESTS;
// Every child of a quiescence node, and the quiescence below a PV node.
constexpr SearchFlags QUIESCE_CHILD_FLAGS = CHILD_FLAGS;

// Repetition: the same key 4, 6, ... plies back within the fifty-move stretch.
inline bool is_repetition() {
    const int fifty = current->fifty;
    if (fifty <= 3) return false;
    const uint64_t key = current->key;
    for (int i = 4; i <= fifty && i <= key_history_count; i += 2)
        if (key_history[key_history_count - i] == key) return true;
    return false;
}
