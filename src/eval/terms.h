// Positional terms of the static evaluation: piece activity, x-rays on the
// enemy king, king-attack accumulators, threats and the piece-dependent
// passed-pawn terms. Every term is written once for a side Us and returns its
// value from Us's point of view; the frame adds White's and subtracts Black's.
#pragma once

#include "board/board.h"
#include "board/tables.h"
#include "eval/pawns.h"

// Everything the terms share while one position is evaluated. Lives on the
// stack of the evaluation; plain data only.
struct EvalContext {
    Bitboard occ;
    Bitboard attacks[2];        // by colour, grown by every piece loop
    Bitboard pawn_attacks[2];
    Bitboard king_zone[2];      // king_attacks of that colour's king, empty without a king
    Bitboard blockers[2];       // pieces alone between an enemy slider and that colour's king
    Bitboard threatened;
    int attack_count[2];        // attackers of the enemy king zone, by attacking colour
    int attack_weight[2];
    const PawnEntry* pawns;     // set once the pawn hash has been probed
};

// Rank counted from the side's own first rank.
template <Color Us>
constexpr int relative_rank(Square s) {
    return Us == White ? rank_of(s) : 7 - rank_of(s);
}

// Squares on the ranks in front of s, seen from Us.
template <Color Us>
inline Bitboard forward_ranks(Square s) {
    return Us == White ? ranks_north[rank_of(s)] : ranks_south[rank_of(s)];
}

// Squares of s's file in front of s, seen from Us.
template <Color Us>
inline Bitboard ahead_of(Square s) {
    return Us == White ? file_north[s] : file_south[s];
}

// Squares the given pawns of Us attack.
template <Color Us>
inline Bitboard pawn_attack_set(Bitboard pawns) {
    constexpr Bitboard NOT_A = ~file_mask(0), NOT_H = ~file_mask(7);
    return Us == White ? ((pawns & NOT_A) << 7) | ((pawns & NOT_H) << 9)
                       : ((pawns & NOT_A) >> 9) | ((pawns & NOT_H) >> 7);
}

// Start values of the evaluation for the current position: pawn attacks,
// king zones, attack sets seeded with king and pawn attacks, empty blocker
// sets, pawn threats and the pawn share of the king-attack accumulators.
void start_eval(EvalContext& ctx);

// Blocked pawns and the king's reach to undefended enemy pawns.
template <bool Hw, Color Us> PackedScore pawn_contact_terms(EvalContext& ctx);
// Activity terms of all of Us's pieces of one kind; they grow the attack,
// blocker and threat sets and the king-attack accumulator of Us.
template <bool Hw, Color Us> PackedScore queen_terms(EvalContext& ctx);
template <bool Hw, Color Us> PackedScore rook_terms(EvalContext& ctx);
template <bool Hw, Color Us> PackedScore knight_terms(EvalContext& ctx);
// Needs ctx.pawns (colour_pawns of the pawn hash entry).
template <bool Hw, Color Us> PackedScore bishop_terms(EvalContext& ctx);

// Start values, the piece terms of both sides in the evaluation's order,
// the pawn hash probe (pawn_entry is set, and filled on a miss) and the
// bishops: White's point of view. Leaves complete attack sets in ctx.
template <bool Hw> PackedScore activity_terms(EvalContext& ctx);

// Everything the evaluation adds to the piece-square sum, White's point of
// view: the activity terms, both king attacks, then the passed pawns, threats
// and king files of White and of Black on complete attack sets. Compiled as
// one routine, so that the context stays in registers.
template <bool Hw> PackedScore positional_terms(EvalContext& ctx);

// King attack of Us converted to a plain number for the opening half:
// accumulator, the enemy king's shelter danger, and the scaling by pieces
// when Us has no queen. Needs ctx.pawns.
template <bool Hw, Color Us> int king_attack_value(const EvalContext& ctx);

// Passed pawns of Us that depend on the pieces; needs complete attack sets.
template <Color Us> PackedScore passer_terms(const EvalContext& ctx);
// Two or more of Us's pieces in the threatened set.
template <Color Us> PackedScore threat_term(const EvalContext& ctx);
// Rooks and queens of Us on the enemy king's file.
template <Color Us> PackedScore king_file_term(const EvalContext& ctx);

// Single pieces, exposed so that each rule can be checked on its own.
constexpr int XRAY_BISHOP = 0, XRAY_ROOK = 1, XRAY_QUEEN = 2;
// X-ray of Us's slider of the given kind on from through a single piece into
// the enemy king; records that piece as a blocker of the enemy king.
template <Color Us> PackedScore xray_term(EvalContext& ctx, Square from, int kind);
// Open and half-open file terms of Us's rook on r.
template <Color Us> PackedScore rook_file_term(const EvalContext& ctx, Square r);
// Seventh, eighth and sixth rank terms of Us's rook on r with attack set att.
template <Color Us> PackedScore rook_rank_term(Square r, Bitboard att);
// Seventh rank terms of Us's queen on q with attack set att.
template <Color Us> PackedScore queen_rank_term(Square q, Bitboard att);
