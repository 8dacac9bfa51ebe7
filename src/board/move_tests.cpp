#include "board/move_tests.h"

#include "board/board.h"
#include "board/castling.h"
#include "board/tables.h"

// Whether a stored move (hash move, killer) fits the current position: our
// piece on from, a reachable to-square that holds no own piece and no king,
// flags matching the piece. Castling and king moves are tested against the
// enemy attack set, so the record must be evaluated. Pins are not tested.
template <Color Us>
int is_pseudo_legal(Move m) {
    constexpr int Up = Us == White ? 8 : -8;
    constexpr Bitboard RANK4 = rank_mask(Us == White ? 3 : 4);
    constexpr Bitboard RANK8 = rank_mask(Us == White ? 7 : 0);
    constexpr Square KING_SIDE_TO = Us == White ? G1 : G8;
    constexpr Square QUEEN_SIDE_TO = Us == White ? C1 : C8;

    const PlyState& st = *current;
    const Square from = move_from(m), to = move_to(m);
    const int piece = pos.board[from], victim = pos.board[to];
    const Bitboard occ = occupancy();

    // 1. Our piece moves; it takes neither its own side nor a king. Castling
    // is the exact move of a right still held, tested through the castling
    // tables: in Chess960 the king's destination may hold the castling rook.
    if (piece == EMPTY || piece_color(piece) != Us) return 0;
    const uint32_t flag = move_flag(m);
    if (flag == FLAG_CASTLE) {
        if (to != KING_SIDE_TO && to != QUEEN_SIDE_TO) return 0;
        const int r = castle_index(Us, to == KING_SIDE_TO);
        const Bitboard enemy_attacks = Us == White ? st.black_attacks : st.white_attacks;
        return is_king(piece) && uint16_t(m) == castling[r].move && (st.castle_flags & (1 << r)) &&
               castling_allowed<Us>(r, occ, enemy_attacks);
    }
    if (victim != EMPTY && (piece_color(victim) == Us || is_king(victim))) return 0;

    // 2. A slider's path must be clear.
    if (is_slider(piece) && (!(queen_lines[from] & bit(to)) || (between[from][to] & occ))) return 0;

    // 3. En passant: a pawn that attacks the square the position names. A
    // torn or colliding hash entry may carry any flag, so every flag is
    // held against the squares it belongs to.
    if (flag == FLAG_EP)
        return is_pawn(piece) && st.ep_square != 0 && to == st.ep_square && (pawn_attacks[Us][from] & bit(to));

    // 4. Flags that belong to another piece.
    if (is_promotion(m) && !is_pawn(piece)) return 0;

    // 5. Pawns.
    if (is_pawn(piece)) {
        if (pawn_push[Us][from] & bit(to)) {
            if (victim != EMPTY) return 0;
        } else if (to == from + 2 * Up) {
            return victim == EMPTY && !(occ & bit(from + Up)) && (bit(to) & RANK4) && !is_promotion(m);
        } else if (pawn_attacks[Us][from] & bit(to)) {
            if (victim == EMPTY) return 0;
        } else {
            return 0;
        }
        // Onto the last rank only as a promotion, and a promotion only there.
        return ((bit(to) & RANK8) != 0) == is_promotion(m);
    }

    // 6. The king onto an unattacked square.
    const Bitboard enemy_attacks = Us == White ? st.black_attacks : st.white_attacks;
    if (is_king(piece)) return (king_attacks[from] & bit(to)) && !(enemy_attacks & bit(to));

    // 7. Knights and sliders.
    if (is_knight(piece)) return (knight_attacks[from] & bit(to)) != 0;
    return (st.attacks[from] & bit(to)) != 0;
}

// Whether the move checks the enemy king: a discovery off the blocker line,
// or a direct check by the moved piece from to. A pawn reaching the last rank
// on the king's rank with nothing between counts as a check, whatever it
// becomes; en passant discoveries, castling-rook checks and diagonal or
// knight checks by a promoted piece are not seen.
template <Color Us>
int gives_check(Move m) {
    constexpr Color Them = opponent(Us);
    constexpr Bitboard RANK8 = rank_mask(Us == White ? 7 : 0);

    const PlyState& st = *current;
    const Square from = move_from(m), to = move_to(m);
    const Square k = king_square(Them);
    const Bitboard occ = occupancy();
    const Bitboard their_blockers = Us == White ? st.black_king_blockers : st.white_king_blockers;

    // 1. Discovered check.
    if ((their_blockers & bit(from)) && !(line[k][from] & bit(to))) return 1;

    const int piece = pos.board[from];
    const Bitboard kb = bit(k);
    // 2. Pawns, with the rank rule for promotions.
    if (is_pawn(piece)) {
        if (pawn_attacks[Us][to] & kb) return 1;
        return (bit(to) & RANK8) && (kb & RANK8) && !(between[to][k] & occ);
    }
    // 3. Knights.
    if (is_knight(piece)) return (knight_attacks[to] & kb) != 0;
    // 4. Sliders along their own lines with nothing between.
    if (is_bishop(piece)) return (bishop_lines[to] & kb) && !(between[k][to] & occ);
    if (is_rook(piece)) return (rook_lines[to] & kb) && !(between[k][to] & occ);
    if (is_queen(piece)) return (queen_lines[to] & kb) && !(between[k][to] & occ);
    // 5. The king, castling included.
    return 0;
}

// Whether the move takes a threatened piece away or newly attacks a square
// of the threatened set from its destination. Empty set: 0.
template <Color Us>
int answers_threat(Move m, Bitboard threatened) {
    if (!threatened) return 0;
    const Square from = move_from(m), to = move_to(m);
    if (threatened & bit(from)) return 1;
    const int piece = pos.board[from];
    if (is_king(piece)) return 0;
    if (is_pawn(piece)) return (pawn_attacks[Us][to] & threatened) != 0;
    if (is_knight(piece)) return (knight_attacks[to] & threatened) != 0;
    const Bitboard occ = occupancy();
    Bitboard reach = 0;
    if (!is_rook(piece)) reach |= bishop_attacks(to, occ);
    if (!is_bishop(piece)) reach |= rook_attacks(to, occ);
    return (reach & ~current->attacks[from] & threatened) != 0;
}

template int is_pseudo_legal<White>(Move);
template int is_pseudo_legal<Black>(Move);
template int gives_check<White>(Move);
template int gives_check<Black>(Move);
template int answers_threat<White>(Move, Bitboard);
template int answers_threat<Black>(Move, Bitboard);
