#include "movegen/generators.h"
#include "movegen/move_writer.h"
#include "movegen/picker_constants.h"

// Writes the answers to a check on our king: king moves, and against a single
// checker its capture and the blocks. Captures and quiet moves are limited by
// capture_targets; promotions are queens only. Needs an evaluated record in
// which our king is attacked; returns the terminating 0.
template <Color Us>
PickEntry* collect_evasions(PickEntry* list) {
    constexpr Color Them = opponent(Us);
    using G = PawnGeometry<Us>;
    constexpr int OurPawn = PAWN + Us;

    const PlyState& st = *current;
    MoveWriter out(list);
    const Bitboard targets = st.capture_targets;
    const Bitboard occ = occupancy();
    const Bitboard enemy_attacks = Us == White ? st.black_attacks : st.white_attacks;
    const Bitboard pawns = pos.bb[OurPawn];
    const Square k = king_square(Us);

    // 1. Checkers. 2. The king's squares; behind the king on a checking line
    // the enemy attack set shows nothing, since the king itself blocks it.
    Bitboard checkers = (pawn_attacks[Us][k] & pos.bb[PAWN + Them]) | (knight_attacks[k] & pos.bb[KNIGHT + Them]);
    Bitboard flight = king_attacks[k] & targets & ~pos.bb[Us] & ~enemy_attacks;
    const Bitboard queens = pos.bb[QUEEN + Them];
    for (Bitboard b = ((bishops(Them) | queens) & bishop_lines[k]) | ((pos.bb[ROOK + Them] | queens) & rook_lines[k]); b;) {
        const Square s = pop_lsb(b);
        if (!(st.attacks[s] & bit(k))) continue;
        checkers |= bit(s);
        flight &= ~line[k][s];
    }

    auto king_moves = [&] {
        for (Bitboard b = flight; b;) {
            const Square to = pop_lsb(b);
            out.add(capture_order[KING + Us][pos.board[to]] | make_move_value(k, to));
        }
    };

    // 3. Double check: only the king can move. (No checker at all cannot
    // happen in check; it is answered the same way rather than scanning an
    // empty set.)
    if (!checkers || more_than_one(checkers)) {
        king_moves();
        return out.finish();
    }

    // 4. A single checker on c.
    const Square c = lsb(checkers);
    const int victim = pos.board[c];

    // a. En passant, only when the checker is the pawn that just double-stepped.
    const Square ep = st.ep_square;
    if (ep && (targets & bit(c)) && c == ep - G::Up) {
        for (Bitboard b = pawn_attacks[Them][ep] & pawns; b;)
            out.add(capture_order[OurPawn][PAWN + Them] | make_move_value(pop_lsb(b), ep, FLAG_EP));
    }

    // b. Pawns taking the checker; on the last rank as a queen, whatever the
    // targets.
    for (Bitboard b = pawn_attacks[Them][c] & pawns; b;) {
        const Square s = pop_lsb(b);
        if (bit(c) & G::RANK8)
            out.add((victim_key(victim) | key_bits(QUEEN_PROMOTION_KEY)) | make_move_value(s, c, FLAG_PROMO_Q));
        else if (targets & bit(c))
            out.add(capture_order[OurPawn][victim] | make_move_value(s, c));
    }

    // c. King moves.
    king_moves();

    // d. Pawn blocks: promotions always, other pushes only when every square
    // is a target.
    const Bitboard block = between[k][c];
    const bool all_targets = targets == ALL_SQUARES;
    for (Bitboard b = shift_by<G::Up>(pawns) & block; b;) {
        const Square to = pop_lsb(b);
        if (bit(to) & G::RANK8)
            out.add(key_bits(QUEEN_PROMOTION_KEY) | make_move_value(to - G::Up, to, FLAG_PROMO_Q));
        else if (all_targets)
            out.add(make_move_value(to - G::Up, to));
    }
    if (all_targets) {
        const Bitboard passed = shift_by<G::Up>(pawns & G::RANK2) & ~occ;
        for (Bitboard b = shift_by<G::Up>(passed) & block & G::RANK4; b;) {
            const Square to = pop_lsb(b);
            out.add(make_move_value(to - 2 * G::Up, to));
        }
    }

    // e. Knights and f. sliders onto the checker or a blocking square.
    add_piece_moves<Us>(out, st, (bit(c) | block) & targets);

    return out.finish();
}

template PickEntry* collect_evasions<White>(PickEntry*);
template PickEntry* collect_evasions<Black>(PickEntry*);
