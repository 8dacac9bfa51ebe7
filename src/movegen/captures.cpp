#include "movegen/generators.h"
#include "movegen/move_writer.h"
#include "movegen/picker_constants.h"

// Writes en passant captures, queen promotions, checking knight promotions
// and the captures of pieces in capture_targets, each keyed by victim and
// attacker. Needs an evaluated record; returns the terminating 0.
template <Color Us>
PickEntry* collect_captures(PickEntry* list) {
    constexpr Color Them = opponent(Us);
    using G = PawnGeometry<Us>;
    constexpr int OurPawn = PAWN + Us;
    constexpr int TheirPawn = PAWN + Them;

    const PlyState& st = *current;
    MoveWriter out(list);
    const Bitboard targets = st.capture_targets;
    const Bitboard occ = occupancy();
    const Bitboard pawns = pos.bb[OurPawn];
    const Bitboard enemy_king = pos.bb[KING + Them];

    // 1. En passant, whatever the targets.
    if (st.ep_square) {
        const Square e = st.ep_square;
        for (Bitboard b = pawn_attacks[Them][e] & pawns; b;) {
            const Square s = pop_lsb(b);
            out.add(capture_order[OurPawn][TheirPawn] | make_move_value(s, e, FLAG_EP));
        }
    }

    // 2. Promotions without capture; the knight only when it checks at once.
    const Bitboard seventh = pawns & G::RANK7;
    for (Bitboard b = seventh; b;) {
        const Square s = pop_lsb(b);
        const Square to = s + G::Up;
        if (occ & bit(to)) continue;
        out.add(key_bits(QUEEN_PROMOTION_KEY) | make_move_value(s, to, FLAG_PROMO_Q));
        if (knight_attacks[to] & enemy_king) out.add(make_move_value(s, to, FLAG_PROMO_N));
    }

    // 3. Capture-promotions, toward the h-file first. The queen promotion's
    // key byte is OR-ed into the victim's row-0 key, so a captured queen adds
    // nothing.
    auto capture_promotions = [&](Bitboard to_set, int step) {
        for (Bitboard b = to_set & targets; b;) {
            const Square to = pop_lsb(b);
            const Square from = to - step;
            const int victim = pos.board[to];
            out.add((victim_key(victim) | key_bits(QUEEN_PROMOTION_KEY)) | make_move_value(from, to, FLAG_PROMO_Q));
            if (knight_attacks[to] & enemy_king)
                out.add(capture_order[OurPawn][victim] | make_move_value(from, to, FLAG_PROMO_N));
        }
    };
    capture_promotions(shift_by<G::UpH>(seventh & G::CAN_CAPTURE_H), G::UpH);
    capture_promotions(shift_by<G::UpA>(seventh & G::CAN_CAPTURE_A), G::UpA);

    // 4. Nothing else to do when we attack none of the targets.
    const Bitboard our_attacks = Us == White ? st.white_attacks : st.black_attacks;
    if (!(targets & our_attacks)) return out.finish();

    // 5. Pawn captures below the promotion rank, toward the h-file first.
    const Bitboard lower = pawns & ~G::RANK7;
    auto pawn_captures = [&](Bitboard to_set, int step) {
        for (Bitboard b = to_set & targets; b;) {
            const Square to = pop_lsb(b);
            out.add(capture_order[OurPawn][pos.board[to]] | make_move_value(to - step, to));
        }
    };
    pawn_captures(shift_by<G::UpH>(lower & G::CAN_CAPTURE_H), G::UpH);
    pawn_captures(shift_by<G::UpA>(lower & G::CAN_CAPTURE_A), G::UpA);

    // 6. King captures onto squares the enemy does not attack.
    const Bitboard enemy_attacks = Us == White ? st.black_attacks : st.white_attacks;
    const Square k = king_square(Us);
    for (Bitboard b = king_attacks[k] & targets & ~enemy_attacks; b;) {
        const Square to = pop_lsb(b);
        out.add(capture_order[KING + Us][pos.board[to]] | make_move_value(k, to));
    }

    // 7.-8. Knights, then bishops, rooks and queens together in square order.
    add_piece_moves<Us>(out, st, targets);

    return out.finish();
}

template PickEntry* collect_captures<White>(PickEntry*);
template PickEntry* collect_captures<Black>(PickEntry*);
