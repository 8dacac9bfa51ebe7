/*
 * Rebuilds from the bare squares what the move code updates step by step, and tests positions
 * against the rules of chess. derive_from_scratch is the shared core: setup_position copies its
 * result into the root record, while incremental_state_ok compares the live board and record with
 * it, as the move functions assert when they finish. position_is_sound derives nothing and takes
 * the piece sets as given, so they must be filled before it runs. Both checks stop at the first
 * fault.
 */
#include "board/board_check.h"

#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/castling.h"
#include "board/tables.h"
#include "eval/incremental.h"

namespace {

// Returns false in every case, so a check can report and fail in a single return statement.
bool fault(const char* what) {
    std::fprintf(stderr, "board check at ply %d: %s\n", current_ply(), what);
    return false;
}

// Is s attacked by a piece of colour by on the current board?
bool attacked_by(Square s, Color by) {
    const Bitboard occ = occupancy();
    const Bitboard diagonal = bishops(by) | pos.bb[QUEEN + by];
    const Bitboard straight = pos.bb[ROOK + by] | pos.bb[QUEEN + by];
    // Looks outward from s: a piece attacks s when the same kind of piece on s would attack it.
    // Pawns are not symmetric, hence the opposite colour: White pawns attack e5 from d4 and f4,
    // the squares a Black pawn on e5 attacks.
    return (pawn_attacks[opponent(by)][s] & pos.bb[PAWN + by]) || (knight_attacks[s] & pos.bb[KNIGHT + by]) ||
           (king_attacks[s] & pos.bb[KING + by]) || (bishop_attacks(s, occ) & diagonal) ||
           (rook_attacks(s, occ) & straight);
}

}  // namespace

DerivedState derive_from_scratch(const Placement& p, const PlyState& st) {
    DerivedState d;
    std::memset(&d, 0, sizeof d);

    // zob_piece[0][0] stands in for the empty board, so no position keys as 0.
    d.key = zob_piece[0][0] ^ castle_key[st.castle_flags];
    if (st.turn == Black) d.key ^= zob_turn;
    // Square 0 means no en passant, as a1 can never be one. Only the file is keyed: e3 (20) and e6
    // (44) both give 4.
    if (st.ep_square) d.key ^= zob_ep[st.ep_square & 7];
    // Turn and en passant stay out of the pawn key; it covers castling rights, pawns and kings.
    // make_move must apply changes to the same set.
    d.pawn_key = castle_key[st.castle_flags];

    for (Square s = 0; s < 64; ++s) {
        const int code = p.board[s];
        if (code == EMPTY) continue;
        d.bb[code] |= bit(s);
        // The low bit of a piece code is its colour, so sets 0 and 1 collect all White and all
        // Black pieces.
        d.bb[code & 1] |= bit(s);
        d.key ^= zob_piece[code][s];
        if (is_pawn(code) || is_king(code)) d.pawn_key ^= zob_piece[code][s];
        if (!is_king(code)) d.material += material_radix[code];
        d.pst += pst_table[code][s];
    }
    if (material_out_of_range(d.bb)) d.material |= MATERIAL_OVERFLOW;

    const Bitboard occ = d.bb[White] | d.bb[Black];
    // Slider sets need the complete occupancy, so they wait for a second pass; during the first
    // one, pieces on higher squares are not yet known.
    for (Bitboard b = occ; b;) {
        const Square s = pop_lsb(b);
        const int code = p.board[s];
        if (is_bishop(code))
            d.attacks[s] = bishop_attacks(s, occ);
        else if (is_rook(code))
            d.attacks[s] = rook_attacks(s, occ);
        else if (is_queen(code))
            d.attacks[s] = queen_attacks(s, occ);
    }
    return d;
}

bool incremental_state_ok() {
    // Both range checks come first because the code below reads through current and indexes the
    // key history.
    if (current < ply_stack || current >= ply_stack + MAX_PLY) return fault("the current record is off the stack");
    if (key_history_count < 0 || key_history_count >= KEY_HISTORY_SIZE) return fault("key history count out of range");
    const PlyState& st = *current;
    const DerivedState d = derive_from_scratch(pos, st);
    if (std::memcmp(pos.bb, d.bb, sizeof d.bb) != 0) return fault("piece sets disagree with the squares");
    if (st.key != d.key) return fault("key");
    if (st.pawn_key != d.pawn_key) return fault("pawn key");
    if (st.material != d.material) return fault("material index");
    if (st.pst != d.pst) return fault("piece-square sum");
    const Bitboard occ = d.bb[White] | d.bb[Black];
    for (Bitboard b = occ; b;) {
        const Square s = pop_lsb(b);
        // Only slider squares are compared: make_move writes no attack set for other squares, so
        // the record may hold old values there.
        if (is_slider(pos.board[s]) && st.attacks[s] != d.attacks[s]) return fault("slider attack set");
    }
    if (key_history[key_history_count] != st.key) return fault("the key history's last key is not the record's");
    return true;
}

bool position_is_sound() {
    const PlyState& st = *current;
    const Color us = Color(st.turn);
    const Color them = opponent(us);
    for (int c = White; c <= Black; ++c) {
        // The king count is tested before king_square is used below, which needs a king in the set
        // to find a square.
        if (popcount_sw(pos.bb[KING + c]) != 1) return fault("a side without exactly one king");
        if (popcount_sw(pos.bb[c]) > 16) return fault("more than 16 pieces for one side");
        if (popcount_sw(pos.bb[PAWN + c]) > 8) return fault("more than 8 pawns for one side");
    }
    if ((pos.bb[WHITE_PAWN] | pos.bb[BLACK_PAWN]) & (rank_mask(0) | rank_mask(7)))
        return fault("a pawn on the first or last rank");
    if ((pos.bb[WHITE_BISHOP_LIGHT] | pos.bb[BLACK_BISHOP_LIGHT]) & DARK_SQUARES)
        return fault("a light-squared bishop code on a dark square");
    if ((pos.bb[WHITE_BISHOP_DARK] | pos.bb[BLACK_BISHOP_DARK]) & LIGHT_SQUARES)
        return fault("a dark-squared bishop code on a light square");
    if (attacked_by(king_square(them), us)) return fault("the side not to move is in check");

    // Each right needs its king and its rook on the start squares the
    // set-up gave them, on their first rank, the rook on its wing's side.
    if (st.castle_flags & ~15) return fault("unknown castling bits");
    // Bit 0 of r is the colour and r below 2 the king side, so r = 2 is White's queen side.
    for (int r = 0; r < 4; ++r) {
        if (!(st.castle_flags & (1 << r))) continue;
        const CastlingRight& c = castling[r];
        const Color side = Color(r & 1);
        const bool king_side = r < 2;
        if (pos.board[c.king_from] != KING + side || pos.board[c.rook_from] != ROOK + side)
            return fault("a castling right without its king or rook at home");
        if (rank_of(c.king_from) != (side == White ? 0 : 7) || rank_of(c.rook_from) != rank_of(c.king_from) ||
            (file_of(c.rook_from) > file_of(c.king_from)) != king_side)
            return fault("a castling right whose rook is not on its wing of the first rank");
    }

    // An en passant square lies behind a pawn that has just made a double
    // step, beside a pawn of the side to move.
    if (const Square e = st.ep_square) {
        // Flipping bit 3 steps to the neighbouring rank on the pawn's side: e6 (44) gives e5 (36),
        // e3 (20) gives e4 (28).
        const Square passed = e ^ 8;
        if (rank_of(e) != (us == White ? 5 : 2)) return fault("en passant square on the wrong rank");
        if (pos.board[e] != EMPTY || pos.board[passed] != PAWN + them)
            return fault("en passant square without the pawn that passed it");
        if (!(pawn_attacks[them][e] & pos.bb[PAWN + us])) return fault("en passant square that no pawn can take on");
    }
    return true;
}
