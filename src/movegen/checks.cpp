#include "movegen/generators.h"
#include "movegen/move_writer.h"
#include "movegen/picker_constants.h"

// Writes the checking moves that collect_captures leaves out: non-captures
// and captures of pieces outside capture_targets, discovered checks first.
// Promotions and castling are not among them, and whether the checking move
// is itself legal is left to the caller. Needs an evaluated record; returns
// the terminating 0.
template <Color Us>
PickEntry* collect_checks(PickEntry* list) {
    constexpr Color Them = opponent(Us);
    using G = PawnGeometry<Us>;
    constexpr int OurPawn = PAWN + Us;

    const PlyState& st = *current;
    MoveWriter out(list);
    const Bitboard own = pos.bb[Us];
    const Bitboard enemy = pos.bb[Them];
    const Bitboard occ = own | enemy;
    const Bitboard allowed = ~(own | st.capture_targets);
    const Bitboard enemy_attacks = Us == White ? st.black_attacks : st.white_attacks;
    const Square k = king_square(Them);
    const Bitboard discoverers = own & (Us == White ? st.black_king_blockers : st.white_king_blockers);

    // 1. Discovered checks: any move off the line through the enemy king. A
    // pawn on the seventh rank would promote and is left out.
    for (Bitboard d = discoverers; d;) {
        const Square s = pop_lsb(d);
        const int piece = pos.board[s];
        Bitboard to_set;
        if (is_pawn(piece)) {
            if (bit(s) & G::RANK7) continue;
            to_set = (pawn_push[Us][s] & ~occ) | (pawn_attacks[Us][s] & enemy);
        } else if (is_knight(piece)) {
            to_set = knight_attacks[s];
        } else if (is_king(piece)) {
            to_set = king_attacks[s] & ~enemy_attacks;
        } else {
            to_set = st.attacks[s];
        }
        for (Bitboard b = to_set & allowed & ~line[k][s]; b;) {
            const Square to = pop_lsb(b);
            out.add((key_bits(DISCOVERED_CHECK_KEY) + victim_key(pos.board[to])) | make_move_value(s, to));
        }
    }

    // 2. Knights that reach a checking square in one move.
    for (Bitboard n = pos.bb[KNIGHT + Us] & knight_reach2[k] & ~discoverers; n;) {
        const Square s = pop_lsb(n);
        for (Bitboard b = knight_attacks[s] & knight_attacks[k] & allowed; b;) {
            const Square to = pop_lsb(b);
            out.add(capture_order[KNIGHT + Us][pos.board[to]] | make_move_value(s, to));
        }
    }

    // 3. Pawns near the king: captures onto a checking square, then the push.
    const Bitboard pawn_checks = pawn_attacks[Them][k];
    for (Bitboard p = pos.bb[OurPawn] & zone2[k] & ~discoverers & ~G::RANK7; p;) {
        const Square s = pop_lsb(p);
        for (Bitboard b = pawn_attacks[Us][s] & pawn_checks & enemy & allowed; b;) {
            const Square to = pop_lsb(b);
            out.add(capture_order[OurPawn][pos.board[to]] | make_move_value(s, to));
        }
        const Square t = s + G::Up;
        if (!(occ & bit(t)) && (pawn_checks & bit(t))) out.add(make_move_value(s, t));
    }

    // 4. Diagonal checks by every queen and by the bishops on the king's
    // square colour; 5. orthogonal checks by rooks and queens.
    auto slider_checks = [&](Bitboard movers, Bitboard checking) {
        for (Bitboard sl = movers & ~discoverers; sl;) {
            const Square s = pop_lsb(sl);
            const int piece = pos.board[s];
            for (Bitboard b = st.attacks[s] & checking & allowed; b;) {
                const Square to = pop_lsb(b);
                out.add(capture_order[piece][pos.board[to]] | make_move_value(s, to));
            }
        }
    };
    const Bitboard queens = pos.bb[QUEEN + Us];
    const int bishop_code = (is_dark(k) ? BISHOP_DARK : BISHOP_LIGHT) + Us;
    slider_checks(queens | pos.bb[bishop_code], bishop_attacks(k, occ));
    slider_checks(queens | pos.bb[ROOK + Us], rook_attacks(k, occ));

    return out.finish();
}

template PickEntry* collect_checks<White>(PickEntry*);
template PickEntry* collect_checks<Black>(PickEntry*);
