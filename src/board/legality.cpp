#include "board/board.h"
#include "board/move_tests.h"
#include "board/tables.h"

// Legality of a generated or stored pseudo-legal move: a piece that shields
// our king stays on the line through king and piece, and an en passant
// capture may not clear the king's rank for an enemy rook or queen. King
// moves are safe by generation. Needs an evaluated record; 1 when legal.
template <Color Us>
int is_legal(Move m) {
    constexpr Color Them = opponent(Us);
    const PlyState& st = *current;
    const Square from = move_from(m), to = move_to(m);
    const Square k = king_square(Us);

    const Bitboard our_blockers = Us == White ? st.white_king_blockers : st.black_king_blockers;
    if ((our_blockers & bit(from)) && !(line[k][from] & bit(to))) return 0;

    if (is_en_passant(m)) {
        // Both pawns leave the rank at once, which the blocker set cannot see.
        const Bitboard rank = rank_mask(rank_of(from));
        const Bitboard rooks = pos.bb[ROOK + Them] | pos.bb[QUEEN + Them];
        if ((bit(k) & rank) && (rooks & rank)) {
            const Square victim = (from & 56) | (to & 7);
            const Bitboard occ = occupancy() & ~bit(from) & ~bit(victim);
            if (rook_attacks(k, occ) & rooks) return 0;
        }
    }
    return 1;
}

template int is_legal<White>(Move);
template int is_legal<Black>(Move);
