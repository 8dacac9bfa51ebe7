#include "board/castling.h"
#include "eval/evaluate.h"
#include "movegen/generators.h"
#include "movegen/history.h"
#include "movegen/move_writer.h"
#include "movegen/picker_constants.h"

namespace {

// The quiet moves in generation order: castling, pawn pushes, knights,
// sliders, king. With Gain only the moves whose learnt gain reaches the
// record's gain_threshold, keyed by that gain; otherwise every move, keyed
// by its history ratio.
template <Color Us, bool Gain>
PickEntry* write_quiets(PickEntry* list) {
    using G = PawnGeometry<Us>;
    constexpr int OurKing = KING + Us;
    constexpr int OurPawn = PAWN + Us;
    constexpr int OO = castle_index(Us, true), OOO = castle_index(Us, false);

    const PlyState& st = *current;
    MoveWriter out(list);
    const Bitboard occ = occupancy();
    const Bitboard enemy_attacks = Us == White ? st.black_attacks : st.white_attacks;
    const int threshold = st.gain_threshold;

    auto add = [&](int piece, Move m) {
        if constexpr (Gain) {
            const int g = gain[piece][m & 0xfff];
            if (g >= threshold) out.add(uint32_t(g + GAIN_KEY_BIAS) << 16 | m);
        } else {
            out.add(uint32_t(history_ratio(history[piece][move_to(m)])) << 16 | m);
        }
    };

    // 1. Castling, king side first: path empty, king's squares unattacked.
    if ((st.castle_flags & (1 << OO)) && castling_allowed<Us>(OO, occ, enemy_attacks))
        add(OurKing, castling[OO].move);
    if ((st.castle_flags & (1 << OOO)) && castling_allowed<Us>(OOO, occ, enemy_attacks))
        add(OurKing, castling[OOO].move);

    // 2. Pawn pushes below the promotion rank: the double step before the
    // single step of the same pawn.
    for (Bitboard b = pos.bb[OurPawn] & ~G::RANK7; b;) {
        const Square s = pop_lsb(b);
        const Square t = s + G::Up;
        if (occ & bit(t)) continue;
        if ((bit(t) & G::RANK3) && !(occ & bit(t + G::Up))) add(OurPawn, make_move_value(s, t + G::Up));
        add(OurPawn, make_move_value(s, t));
    }

    // 3. Knights.
    for (Bitboard n = pos.bb[KNIGHT + Us]; n;) {
        const Square s = pop_lsb(n);
        for (Bitboard b = knight_attacks[s] & ~occ; b;) add(KNIGHT + Us, make_move_value(s, pop_lsb(b)));
    }

    // 4. Bishops, rooks and queens together, in square order.
    for (Bitboard sl = bishops(Us) | pos.bb[ROOK + Us] | pos.bb[QUEEN + Us]; sl;) {
        const Square s = pop_lsb(sl);
        const int piece = pos.board[s];
        for (Bitboard b = st.attacks[s] & ~occ; b;) add(piece, make_move_value(s, pop_lsb(b)));
    }

    // 5. King onto unattacked empty squares.
    const Square k = king_square(Us);
    for (Bitboard b = king_attacks[k] & ~occ & ~enemy_attacks; b;) add(OurKing, make_move_value(k, pop_lsb(b)));

    return out.finish();
}

}  // namespace

// Writes castling and the non-capturing, non-promoting moves, keyed by the
// history ratio. Needs an evaluated record; returns the terminating 0.
template <Color Us>
PickEntry* collect_quiets(PickEntry* list) {
    return write_quiets<Us, false>(list);
}

// Writes the collect_quiets moves whose gain is at least gain_threshold, keyed
// by gain + GAIN_KEY_BIAS. Needs an evaluated record; returns the terminating 0.
template <Color Us>
PickEntry* collect_gain_quiets(PickEntry* list) {
    return write_quiets<Us, true>(list);
}

template PickEntry* collect_quiets<White>(PickEntry*);
template PickEntry* collect_quiets<Black>(PickEntry*);
template PickEntry* collect_gain_quiets<White>(PickEntry*);
template PickEntry* collect_gain_quiets<Black>(PickEntry*);
