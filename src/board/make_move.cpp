#include "board/make_move.h"

#include <cassert>

#include "board/board_check.h"
#include "board/castling.h"
#include "board/tables.h"
#include "eval/incremental.h"
#include "search/tt_board.h"

namespace {

// Recomputes the attack sets of the sliders of one kind whose previous set
// touched a changed square; the others carry over unchanged.
template <typename Attacks>
inline void refresh_sliders(const PlyState* cur, PlyState* next, Bitboard sliders, Bitboard changed,
                            Bitboard occ, Attacks attacks) {
    while (sliders) {
        const Square s = pop_lsb(sliders);
        const Bitboard old = cur->attacks[s];
        next->attacks[s] = (old & changed) ? attacks(s, occ) : old;
    }
}

// A queen whose old set touches the changed squares only along one line kind
// keeps the other half of its set.
inline void refresh_queens(const PlyState* cur, PlyState* next, Bitboard queens, Bitboard changed,
                           Bitboard occ) {
    while (queens) {
        const Square s = pop_lsb(queens);
        const Bitboard old = cur->attacks[s];
        if (!(old & changed))
            next->attacks[s] = old;
        else if (!(changed & bishop_lines[s]))
            next->attacks[s] = rook_attacks(s, occ) | (old & bishop_lines[s]);
        else if (!(changed & rook_lines[s]))
            next->attacks[s] = bishop_attacks(s, occ) | (old & rook_lines[s]);
        else
            next->attacks[s] = queen_attacks(s, occ);
    }
}

inline Bitboard slider_attacks(int code, Square s, Bitboard occ) {
    if (is_bishop(code)) return bishop_attacks(s, occ);
    if (is_rook(code)) return rook_attacks(s, occ);
    return queen_attacks(s, occ);
}

}  // namespace

template <Color Us>
void make_move(Move m) {
    constexpr Color Them = opponent(Us);
    constexpr int OUR_PAWN = PAWN + Us;
    constexpr int THEIR_PAWN = PAWN + Them;
    constexpr int OUR_ROOK = ROOK + Us;
    constexpr int OUR_KING = KING + Us;
    constexpr Square KING_SIDE_TO = Us == White ? G1 : G8;

    const PlyState* cur = current;
    PlyState* next = current + 1;
    const Square from = move_from(m), to = move_to(m);
    const uint32_t flag = move_flag(m);
    const int p = pos.board[from];

    // Castling lifts king and rook first: in Chess960 the king may land on
    // the rook's square or stay on its own, and the rook may land on the
    // king's, so nothing on the king's destination is a capture.
    const CastlingRight* castle = nullptr;
    if (flag == FLAG_CASTLE) {
        castle = &castling[castle_index(Us, to == KING_SIDE_TO)];
        const Square rook_from = castle->rook_from;
        pos.board[from] = EMPTY;
        pos.board[rook_from] = EMPTY;
        pos.bb[OUR_ROOK] ^= bit(rook_from);
        pos.bb[Us] ^= bit(rook_from);
    }
    const int c = pos.board[to];
    // A Chess960 king may castle without moving: from and to cancel.
    const Bitboard from_to = bit(from) ^ bit(to);
    assert(current_ply() < MAX_PLY - 1 && key_history_count < KEY_HISTORY_SIZE - 1);
    assert(p != EMPTY && piece_color(p) == Us && !is_king(c) && (c == EMPTY || piece_color(c) == Them));

    // 1. No en passant square unless a double step below sets one.
    next->ep_square = 0;

    // 2. Placement.
    pos.board[from] = EMPTY;
    pos.board[to] = uint8_t(p);
    pos.bb[p] ^= from_to;
    pos.bb[Us] ^= from_to;
    if (c) {
        pos.bb[c] ^= bit(to);
        pos.bb[Them] ^= bit(to);
    }
    next->moved_piece = uint8_t(p);
    next->captured = uint8_t(c);

    // 3. Castling rights die with any move from or onto a king or rook home.
    const int old_flags = cur->castle_flags;
    const int flags = old_flags & castle_keep[from] & castle_keep[to];
    next->castle_flags = uint8_t(flags);

    // 4.-6. Piece-square sum and keys; the empty row of pst_table is zero but
    // zob_piece[0] is not, so the key takes the victim only when there is one.
    int32_t pst = cur->pst + pst_table[p][to] - pst_table[p][from] - pst_table[c][to];
    const uint64_t castle_delta = castle_key[old_flags] ^ castle_key[flags];
    uint64_t key = cur->key ^ castle_delta ^ zob_piece[p][from] ^ zob_piece[p][to];
    if (c) key ^= zob_piece[c][to];
    uint64_t pawn_key = cur->pawn_key ^ castle_delta;
    if (is_pawn(c)) pawn_key ^= zob_piece[c][to];

    // 7. Material index; a capture of a piece may end an overflow.
    int32_t material = cur->material - material_radix[c];
    if ((cur->material & MATERIAL_OVERFLOW) && c >= KNIGHT && !material_out_of_range())
        material &= ~MATERIAL_OVERFLOW;

    // 8. Fifty-move counter; pawn moves and castling reset it below.
    int fifty = c ? 0 : cur->fifty + 1;

    // The squares whose change can alter a slider's attack set. A capture
    // leaves "to" occupied, so only "from" changes.
    Bitboard changed = c ? bit(from) : from_to;
    Bitboard placed = 0;   // squares whose attack set is computed directly

    // 9. Pawn moves.
    if (p == OUR_PAWN) {
        fifty = 0;
        pawn_key ^= zob_piece[p][from] ^ zob_piece[p][to];
        if (flag == FLAG_EP) {
            const Square x = to ^ 8;
            pos.board[x] = EMPTY;
            pos.bb[THEIR_PAWN] ^= bit(x);
            pos.bb[Them] ^= bit(x);
            key ^= zob_piece[THEIR_PAWN][x];
            pawn_key ^= zob_piece[THEIR_PAWN][x];
            pst -= pst_table[THEIR_PAWN][x];
            material -= material_radix[THEIR_PAWN];
            changed |= bit(x);
        } else if (is_promotion(m)) {
            const int n = promotion_piece(m, Us);
            // Counts are taken before the new piece is added.
            const Bitboard have = pos.bb[n];
            const bool excess = is_bishop(n) ? have != 0 : more_than_one(have);
            if (excess) material |= MATERIAL_OVERFLOW;
            pos.board[to] = uint8_t(n);
            pos.bb[p] ^= bit(to);
            pos.bb[n] ^= bit(to);
            material += material_radix[n] - material_radix[p];
            pst += pst_table[n][to] - pst_table[p][to];
            key ^= zob_piece[n][to] ^ zob_piece[p][to];
            pawn_key ^= zob_piece[p][to];
        } else if ((from ^ to) == 16) {
            const Square e = (from + to) / 2;
            if (pawn_attacks[Us][e] & pos.bb[THEIR_PAWN]) {
                next->ep_square = uint8_t(e);
                key ^= zob_ep[e & 7];
            }
        }
    }

    // 10.-11. King moves and castling.
    Square rook_to = -1;   // the castling rook's new square, if any
    if (p == OUR_KING) {
        pawn_key ^= zob_piece[p][from] ^ zob_piece[p][to];
        if (castle) {
            fifty = 0;
            const Square rook_from = castle->rook_from;
            rook_to = castle->rook_to;
            pos.board[rook_to] = uint8_t(OUR_ROOK);
            pos.bb[OUR_ROOK] ^= bit(rook_to);
            pos.bb[Us] ^= bit(rook_to);
            pst += pst_table[OUR_ROOK][rook_to] - pst_table[OUR_ROOK][rook_from];
            key ^= zob_piece[OUR_ROOK][rook_from] ^ zob_piece[OUR_ROOK][rook_to];
            changed |= bit(rook_from) | bit(rook_to);
            placed |= bit(rook_to);
        }
    }

    // 12. The old en passant square expires; the other side is to move.
    if (cur->ep_square) key ^= zob_ep[cur->ep_square & 7];
    key ^= zob_turn;
    next->turn = uint8_t(Them);
    next->key = key;
    prefetch_tt_bucket(key);
    next->pawn_key = pawn_key;
    if (p == OUR_PAWN || p == OUR_KING || is_pawn(c)) prefetch_pawn_entry(pawn_key);
    next->material = material;
    next->pst = pst;
    next->fifty = uint8_t(fifty);

    // 13. Slider attack sets with the new occupancy.
    const Bitboard occ = pos.bb[White] | pos.bb[Black];
    const int now_on_to = pos.board[to];
    if (is_slider(now_on_to)) {
        next->attacks[to] = slider_attacks(now_on_to, to, occ);
        placed |= bit(to);
    }
    if (rook_to >= 0) next->attacks[rook_to] = rook_attacks(rook_to, occ);
    const Bitboard keep = ~placed;
    const Bitboard bishops_all = pos.bb[WHITE_BISHOP_LIGHT] | pos.bb[BLACK_BISHOP_LIGHT] |
                                 pos.bb[WHITE_BISHOP_DARK] | pos.bb[BLACK_BISHOP_DARK];
    refresh_sliders(cur, next, bishops_all & keep, changed, occ,
                    [](Square s, Bitboard o) { return bishop_attacks(s, o); });
    refresh_sliders(cur, next, (pos.bb[WHITE_ROOK] | pos.bb[BLACK_ROOK]) & keep, changed, occ,
                    [](Square s, Bitboard o) { return rook_attacks(s, o); });
    refresh_queens(cur, next, (pos.bb[WHITE_QUEEN] | pos.bb[BLACK_QUEEN]) & keep, changed, occ);

    // 14. Advance.
    mark_ply_written(next);
    if (next > deepest_ply) deepest_ply = next;
    current = next;
    ++nodes;
    key_history[++key_history_count] = key;
    next->move = uint16_t(m);
    next->pick_flags = 0;
    assert(incremental_state_ok());
}

template <Color Us>
void unmake_move(Move m) {
    constexpr Color Them = opponent(Us);
    constexpr int OUR_PAWN = PAWN + Us;
    constexpr int THEIR_PAWN = PAWN + Them;
    constexpr int OUR_ROOK = ROOK + Us;
    constexpr int OUR_KING = KING + Us;
    constexpr Square KING_SIDE_TO = Us == White ? G1 : G8;

    const PlyState* cur = current;
    const Square from = move_from(m), to = move_to(m);
    const uint32_t flag = move_flag(m);
    assert(current > ply_stack && cur->move == uint16_t(m));

    // Castling: both pieces leave their destinations before either returns,
    // since in Chess960 each may stand on the other's start square.
    if (flag == FLAG_CASTLE) {
        const CastlingRight& c = castling[castle_index(Us, to == KING_SIDE_TO)];
        pos.board[to] = EMPTY;
        pos.board[c.rook_to] = EMPTY;
        pos.board[from] = uint8_t(OUR_KING);
        pos.board[c.rook_from] = uint8_t(OUR_ROOK);
        const Bitboard king_move = bit(from) ^ bit(to), rook_move = bit(c.rook_from) ^ bit(c.rook_to);
        pos.bb[OUR_KING] ^= king_move;
        pos.bb[OUR_ROOK] ^= rook_move;
        pos.bb[Us] ^= king_move ^ rook_move;
        --current;
        --key_history_count;
        assert(incremental_state_ok());
        return;
    }

    // 1.-2. The moving piece goes back; a promoted piece turns into the pawn.
    int p;
    if (is_promotion(m)) {
        const int n = pos.board[to];
        pos.bb[n] ^= bit(to);
        p = OUR_PAWN;
        pos.bb[p] ^= bit(from);
    } else {
        p = pos.board[to];
        pos.bb[p] ^= bit(from) | bit(to);
    }
    pos.bb[Us] ^= bit(from) | bit(to);
    pos.board[from] = uint8_t(p);

    // 3.-5. Whatever the move removed comes back (castling was handled above).
    const int c = cur->captured;
    pos.board[to] = uint8_t(c);
    if (c) {
        pos.bb[c] ^= bit(to);
        pos.bb[Them] ^= bit(to);
    } else if (flag == FLAG_EP) {
        const Square x = to ^ 8;
        pos.board[x] = uint8_t(THEIR_PAWN);
        pos.bb[THEIR_PAWN] ^= bit(x);
        pos.bb[Them] ^= bit(x);
    }

    // 6. The previous record still holds its keys, counters and attack sets.
    --current;
    --key_history_count;
    assert(incremental_state_ok());
}

void make_null_move() {
    const PlyState* cur = current;
    PlyState* next = current + 1;
    assert(current_ply() < MAX_PLY - 1 && key_history_count < KEY_HISTORY_SIZE - 1);

    uint64_t key = cur->key ^ zob_turn;
    if (cur->ep_square) key ^= zob_ep[cur->ep_square & 7];
    next->key = key;
    prefetch_tt_bucket(key);
    next->pawn_key = cur->pawn_key;

    next->eval_key = 0;
    next->turn = uint8_t(cur->turn ^ 1);
    next->material = cur->material;
    next->pst = cur->pst;
    next->castle_flags = cur->castle_flags;
    next->fifty = 0;
    next->ep_square = 0;
    next->captured = 0;

    for (Bitboard b = pos.bb[WHITE_BISHOP_LIGHT] | pos.bb[BLACK_BISHOP_LIGHT] | pos.bb[WHITE_BISHOP_DARK] |
                      pos.bb[BLACK_BISHOP_DARK] | pos.bb[WHITE_ROOK] | pos.bb[BLACK_ROOK] |
                      pos.bb[WHITE_QUEEN] | pos.bb[BLACK_QUEEN];
         b;) {
        const Square s = pop_lsb(b);
        next->attacks[s] = cur->attacks[s];
    }

    // The board is unchanged, so the evaluation's sets still hold.
    next->white_attacks = cur->white_attacks;
    next->black_attacks = cur->black_attacks;
    next->white_pawn_attacks = cur->white_pawn_attacks;
    next->black_pawn_attacks = cur->black_pawn_attacks;
    next->black_king_blockers = cur->black_king_blockers;
    next->white_king_blockers = cur->white_king_blockers;
    next->threatened = cur->threatened;
    next->eval = int16_t(-cur->eval);
    next->move = 0;
    next->pick_flags = 0;

    mark_ply_written(next);
    current = next;
    ++nodes;
    key_history[++key_history_count] = key;
    assert(incremental_state_ok());
}

template void make_move<White>(Move);
template void make_move<Black>(Move);
template void unmake_move<White>(Move);
template void unmake_move<Black>(Move);
