// Private to the generators: bounded appending to the current record's move
// list and the pawn geometry of the side to move.
#pragma once

#include <cassert>

#include "board/board.h"
#include "board/tables.h"
#include "movegen/generators.h"

// Appends entries but never more than MOVE_LIST_LIMIT counted from the start
// of the current record's list, so the terminator always fits. Positions no
// legal game reaches (a board full of queens) may have more pseudo-legal moves
// than the list holds; the surplus is dropped.
struct MoveWriter {
    PickEntry* at;
    PickEntry* end;

    explicit MoveWriter(PickEntry* list) : at(list), end(current->moves + MOVE_LIST_LIMIT) {
        assert(list >= current->moves && list <= end);
    }

    // Appends the entry of word key << 16 | move.
    void add(uint32_t word) {
        if (at < end) *at++ = word_entry(word);
    }

    PickEntry* finish() {
        *at = LIST_END;
        return at;
    }
};

// Pawn directions and ranks seen from the side to move: Up is one step
// forward, UpH the capture toward the h-file, UpA the capture toward the
// a-file; relative_rank(n) is the n-th rank from Us's side (1..8).
template <Color Us>
struct PawnGeometry {
    static constexpr int Up = Us == White ? 8 : -8;
    static constexpr int UpH = Us == White ? 9 : -7;
    static constexpr int UpA = Us == White ? 7 : -9;
    static constexpr Bitboard relative_rank(int n) { return rank_mask(Us == White ? n - 1 : 8 - n); }
    static constexpr Bitboard RANK2 = relative_rank(2);
    static constexpr Bitboard RANK3 = relative_rank(3);
    static constexpr Bitboard RANK4 = relative_rank(4);
    static constexpr Bitboard RANK7 = relative_rank(7);
    static constexpr Bitboard RANK8 = relative_rank(8);
    // Pawns that may capture toward the h-file / the a-file without leaving the board.
    static constexpr Bitboard CAN_CAPTURE_H = ~file_mask(7);
    static constexpr Bitboard CAN_CAPTURE_A = ~file_mask(0);
};

// Shifts a set of squares by d (positive: toward h8).
template <int D>
constexpr Bitboard shift_by(Bitboard b) {
    if constexpr (D > 0)
        return b << D;
    else
        return b >> -D;
}

// The victim's class times eight in bits 24-31 (the row of capture_order
// without an attacker).
inline uint32_t victim_key(int victim) { return capture_order[0][victim]; }

// Knight moves, then the moves of bishops, rooks and queens together in
// square order, onto the squares of targets, each keyed by capture_order.
template <Color Us>
inline void add_piece_moves(MoveWriter& out, const PlyState& st, Bitboard targets) {
    for (Bitboard n = pos.bb[KNIGHT + Us]; n;) {
        const Square s = pop_lsb(n);
        for (Bitboard b = knight_attacks[s] & targets; b;) {
            const Square to = pop_lsb(b);
            out.add(capture_order[KNIGHT + Us][pos.board[to]] | make_move_value(s, to));
        }
    }
    for (Bitboard sl = bishops(Us) | pos.bb[ROOK + Us] | pos.bb[QUEEN + Us]; sl;) {
        const Square s = pop_lsb(sl);
        const int piece = pos.board[s];
        for (Bitboard b = st.attacks[s] & targets; b;) {
            const Square to = pop_lsb(b);
            out.add(capture_order[piece][pos.board[to]] | make_move_value(s, to));
        }
    }
}
