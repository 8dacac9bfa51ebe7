/*
 * Scores piece activity, king attack, passed pawns and threats in the current position, each from
 * its own side's view, and combines them as White minus Black. start_eval resets an EvalContext
 * that the piece terms then extend: they merge attack sets, count attackers of the enemy king and
 * mark threatened pieces. activity_terms fetches the pawn hash entry before the bishops, which
 * read it. The king, passer and threat terms follow in positional_terms, because they need those
 * accumulators complete.
 */
#include "eval/terms.h"

#include <algorithm>

namespace {

// X-ray values by the code of the single piece between a white slider and
// the black king: bishop, rook, queen through a diagonal, queen through a rank
// or file. Black's sliders read the row of the other colour (code ^ 1).
constexpr PackedScore XRAY[4][16] = {
    {0, 0, S(3, 5), S(2, 5), S(3, 5), S(2, 5), 0, 0, 0, 0, S(3, 5), S(15, 25), 0, S(10, 20), S(3, 5), 0},
    {0, 0, 0, S(2, 5), S(3, 5), S(2, 5), S(3, 5), S(2, 5), S(3, 5), S(2, 5), 0, 0, 0, S(10, 20), S(3, 5), 0},
    {0, 0, S(1, 2), 0, S(2, 4), S(2, 5), 0, 0, 0, 0, S(2, 4), S(2, 5), 0, 0, S(2, 4), 0},
    {0, 0, 0, 0, S(2, 4), S(2, 5), S(2, 4), S(2, 5), S(2, 4), S(2, 5), 0, 0, 0, 0, S(2, 4), 0},
};
constexpr int XRAY_QUEEN_LINE = 3;

// Passed-pawn terms by the pawn's relative rank.
constexpr PackedScore PASSER_FREE_STEP[8] = {0, 0, 0, S(1, 2), S(2, 3), S(3, 5), S(5, 10), 0};
constexpr PackedScore PASSER_NO_OWN[8] = {0, 0, 0, 0, 0, S(3, 5), S(5, 10), 0};
constexpr PackedScore PASSER_NO_ENEMY[8] = {0, 0, 0, 0, S(5, 10), S(15, 30), S(25, 50), 0};
constexpr PackedScore PASSER_SAFE_PATH[8] = {0, 0, 0, 0, S(5, 10), S(10, 20), S(20, 40), 0};
constexpr PackedScore PASSER_QUEEN_RACE[8] = {0, 0, 0, S(5, 5), S(10, 10), S(20, 20), S(40, 40), 0};

// The square of the attacker count up to 7, then flat at 50. A lone queen of weight 40 gives 40 *
// 1 / 8 = 5, queen and rook together 65 * 4 / 8 = 32.
constexpr int KING_ATTACK_SCALE[16] = {0, 1, 4, 9, 16, 25, 36, 49, 50, 50, 50, 50, 50, 50, 50, 50};

// Files b to g on the side's fourth to sixth ranks.
template <Color Us>
constexpr Bitboard OUTPOST_ZONE = Us == White ? 0x00007e7e7e000000ull : 0x0000007e7e7e0000ull;

template <Color Us>
constexpr Bitboard relative_rank_mask(int r) {
    return rank_mask(Us == White ? r : 7 - r);
}

// No enemy pawn on the neighbouring files in front of s: nothing can chase
// a piece off s.
template <Color Us>
inline bool no_enemy_pawn_beside(Square s) {
    constexpr Color Them = opponent(Us);
    // forward_ranks leaves out the rank of s itself, so a pawn level with s does not count: it can
    // no longer attack s.
    return !(pos.bb[PAWN + Them] & adjacent_files[file_of(s)] & forward_ranks<Us>(s));
}

inline Bitboard minors(Color c) { return pos.bb[KNIGHT + c] | bishops(c); }
inline Bitboard heavies(Color c) { return pos.bb[ROOK + c] | pos.bb[QUEEN + c]; }

}  // namespace

// Resets the accumulators the terms add to, so it has to run before them. A side without a king
// gets an empty zone, and then no piece counts as attacking it.
void start_eval(EvalContext& ctx) {
    const Bitboard wp = pos.bb[WHITE_PAWN], bp = pos.bb[BLACK_PAWN];
    ctx.occ = occupancy();
    ctx.pawn_attacks[White] = pawn_attack_set<White>(wp);
    ctx.pawn_attacks[Black] = pawn_attack_set<Black>(bp);
    for (int c = White; c <= Black; ++c) {
        const Bitboard k = pos.bb[KING + c];
        ctx.king_zone[c] = k ? king_attacks[lsb(k)] : 0;
        ctx.attacks[c] = ctx.king_zone[c] | ctx.pawn_attacks[c];
        ctx.blockers[c] = 0;
        ctx.attack_weight[c] = 0;
    }
    // A separate loop, since White's count reads Black's zone, which the loop above sets last.
    // Pawns reaching the zone count as one attacker however many they are, and bring no weight.
    for (int c = White; c <= Black; ++c)
        ctx.attack_count[c] = (ctx.pawn_attacks[c] & ctx.king_zone[c ^ 1]) ? 1 : 0;
    ctx.threatened = (pos.bb[Black] & ~bp & ctx.pawn_attacks[White]) | (pos.bb[White] & ~wp & ctx.pawn_attacks[Black]);
    ctx.pawns = nullptr;
}

// Looks for exactly one piece between a slider and the enemy king and values it by kind and
// colour. With nothing between, or with two or more pieces, the term is 0.
template <Color Us>
PackedScore xray_term(EvalContext& ctx, Square from, int kind) {
    constexpr Color Them = opponent(Us);
    const Bitboard king = pos.bb[KING + Them];
    if (!king) return 0;
    const Square k = lsb(king);
    if (kind == XRAY_ROOK && !(rook_lines[from] & king)) return 0;
    if (kind == XRAY_BISHOP && !(bishop_lines[from] & king)) return 0;
    const Bitboard b = between[k][from] & ctx.occ;
    if (!b || more_than_one(b)) return 0;
    // Recorded under the king's side whatever the blocker's colour, and even when its XRAY value
    // is 0.
    ctx.blockers[Them] |= b;
    const int column = kind != XRAY_QUEEN ? kind : (b & bishop_lines[from]) ? XRAY_QUEEN : XRAY_QUEEN_LINE;
    // The exclusive or puts an own piece in an even column and an enemy one in an odd column for
    // either side, such as 11 for an enemy rook.
    return XRAY[column][pos.board[lsb(b)] ^ Us];
}

// Pays only on the seventh rank, and only with an enemy pawn or king there or on the eighth. A
// rook seen along the rank, with the king on the eighth, raises S(5, 25) to S(15, 40).
template <Color Us>
PackedScore queen_rank_term(Square q, Bitboard att) {
    constexpr Color Them = opponent(Us);
    constexpr Bitboard RANK7 = relative_rank_mask<Us>(6), RANK8 = relative_rank_mask<Us>(7);
    if (!(bit(q) & RANK7)) return 0;
    PackedScore s = 0;
    if ((pos.bb[PAWN + Them] | pos.bb[KING + Them]) & (RANK7 | RANK8)) s += S(5, 25);
    if ((att & pos.bb[ROOK + Us] & RANK7) && (pos.bb[KING + Them] & RANK8)) s += S(10, 15);
    return s;
}

// On the seventh rank a second heavy piece seen along it raises S(10, 30) to S(20, 50), but only
// with the enemy king on the eighth. Two such rooks that see each other both collect it.
template <Color Us>
PackedScore rook_rank_term(Square r, Bitboard att) {
    constexpr Color Them = opponent(Us);
    constexpr Bitboard RANK6 = relative_rank_mask<Us>(5), RANK7 = relative_rank_mask<Us>(6),
                       RANK8 = relative_rank_mask<Us>(7);
    const Bitboard targets = pos.bb[PAWN + Them] | pos.bb[KING + Them];
    PackedScore s = 0;
    if (bit(r) & RANK7) {
        if (targets & (RANK7 | RANK8)) {
            s += S(10, 30);
            if ((att & heavies(Us) & RANK7) && (pos.bb[KING + Them] & RANK8)) s += S(10, 20);
        }
    } else if (bit(r) & RANK8) {
        if (pos.bb[KING + Them] & RANK8) s += S(5, 10);
    } else if (bit(r) & RANK6) {
        if (targets & (RANK6 | RANK7 | RANK8)) s += S(5, 15);
    }
    return s;
}

// An own pawn ahead ends the term at 0. Otherwise S(3, 6) is the base: an open file makes it S(23,
// 16), one held by a defended minor piece S(13, 6), or S(18, 11) if an own pawn can challenge that
// piece. The king bonus is added even when something stands between.
template <Color Us>
PackedScore rook_file_term(const EvalContext& ctx, Square r) {
    constexpr Color Them = opponent(Us);
    const Bitboard ahead = ahead_of<Us>(r);
    const Bitboard own_pawns = pos.bb[PAWN + Us], enemy_pawns = pos.bb[PAWN + Them];
    if (ahead & own_pawns) return 0;
    PackedScore s = S(3, 6);
    if (!(ahead & enemy_pawns)) {
        // Open file: an enemy minor piece on it that a pawn defends holds the
        // file unless an own pawn can come up beside it and chase it.
        const Bitboard held = ahead & minors(Them) & ctx.pawn_attacks[Them];
        if (!held) {
            s += S(20, 10);
        } else {
            const Square n = Us == White ? lsb(held) : msb(held);
            const Bitboard behind = adjacent_files[file_of(n)] & forward_ranks<Them>(n);
            s += (own_pawns & behind) ? S(15, 5) : S(10, 0);
        }
    } else {
        const Bitboard blockers = ahead & enemy_pawns;
        const Square x = Us == White ? lsb(blockers) : msb(blockers);
        // The nearest enemy pawn is a target when no pawn on a neighbouring file stands farther
        // back, able to come up and defend it.
        if (!(enemy_pawns & adjacent_files[file_of(x)] & forward_ranks<Us>(x))) s += S(5, 5);
    }
    if (ahead & pos.bb[KING + Them]) s += S(15, 0);
    return s;
}

template <bool Hw, Color Us>
PackedScore pawn_contact_terms(EvalContext& ctx) {
    constexpr Color Them = opponent(Us);
    const Bitboard own_pawns = pos.bb[PAWN + Us], enemy_pawns = pos.bb[PAWN + Them];
    // Moving the occupancy back one rank marks the squares with a piece of either colour directly
    // in front, so the intersection below holds the blocked pawns. Two of them cost S(6, 20).
    const Bitboard in_front = Us == White ? ctx.occ >> 8 : ctx.occ << 8;
    PackedScore s = -S(3, 10) * popcount<Hw>(own_pawns & in_front);
    if (ctx.king_zone[Us] & enemy_pawns & ~ctx.pawn_attacks[Them]) s += S(0, 5);
    return s;
}

// A piece whose attacks reach the enemy king's zone joins Us's king-attack
// accumulator with its weight.
template <Color Us>
inline void add_king_attacker(EvalContext& ctx, Bitboard att, int weight) {
    if (att & ctx.king_zone[opponent(Us)]) {
        ctx.attack_count[Us] += 1;
        ctx.attack_weight[Us] += weight;
    }
}

// The contact bonuses are paid once per queen, however many targets she hits; only the mobility
// count grows with the attack set. Unlike the other piece terms, this one adds nothing to
// ctx.threatened.
template <bool Hw, Color Us>
PackedScore queen_terms(EvalContext& ctx) {
    constexpr Color Them = opponent(Us);
    const Bitboard enemy_guard = ctx.pawn_attacks[Them];
    const Bitboard area = ~enemy_guard & ~pos.bb[Us];
    PackedScore s = 0;
    for (Bitboard b = pos.bb[QUEEN + Us]; b;) {
        const Square q = pop_lsb(b);
        const Bitboard att = current->attacks[q];
        ctx.attacks[Us] |= att;
        s += xray_term<Us>(ctx, q, XRAY_QUEEN);
        add_king_attacker<Us>(ctx, att, 40);
        if (att & ctx.king_zone[Us]) s += S(5, 2);
        if (att & pos.bb[Them] & ~enemy_guard) s += S(4, 4);
        if (bit(q) & enemy_guard) s -= S(8, 12);
        s += S(2, 2) * popcount<Hw>(att & area);
        s += queen_rank_term<Us>(q, att);
    }
    return s;
}

template <bool Hw, Color Us>
PackedScore rook_terms(EvalContext& ctx) {
    constexpr Color Them = opponent(Us);
    const Bitboard enemy_guard = ctx.pawn_attacks[Them];
    const Bitboard enemy_pawns = pos.bb[PAWN + Them];
    // Own pieces other than pawns stay in the area, so squares they occupy still count as rook
    // mobility.
    const Bitboard area = ~enemy_guard & ~pos.bb[PAWN + Us];
    const Bitboard loose = pos.bb[Them] & ~enemy_guard;
    PackedScore s = 0;
    for (Bitboard b = pos.bb[ROOK + Us]; b;) {
        const Square r = pop_lsb(b);
        const Bitboard att = current->attacks[r];
        ctx.attacks[Us] |= att;
        s += xray_term<Us>(ctx, r, XRAY_ROOK);
        s += S(2, 3) * popcount<Hw>(att & area);
        add_king_attacker<Us>(ctx, att, 25);
        if (att & ctx.king_zone[Us]) s += S(3, 1);
        if (att & enemy_pawns & ~enemy_guard) s += S(2, 3);
        if (att & minors(Them) & ~enemy_guard) s += S(4, 5);
        if (const Bitboard queens = att & pos.bb[QUEEN + Them]) {
            s += S(5, 5);
            ctx.threatened |= queens;
        }
        if (bit(r) & enemy_guard) s -= S(7, 10);
        s += rook_file_term<Us>(ctx, r);
        if ((bit(r) & ctx.pawn_attacks[Us] & OUTPOST_ZONE<Us>) && no_enemy_pawn_beside<Us>(r)) {
            s += S(1, 2);
            if (att & rank_mask(rank_of(r)) & (ctx.king_zone[Them] | loose)) s += S(3, 4);
        }
        s += rook_rank_term<Us>(r, att);
    }
    return s;
}

template <bool Hw, Color Us>
PackedScore knight_terms(EvalContext& ctx) {
    constexpr Color Them = opponent(Us);
    const Bitboard enemy_guard = ctx.pawn_attacks[Them];
    const Bitboard enemy_pawns = pos.bb[PAWN + Them];
    // Squares guarded by enemy pawns are left out unless an enemy piece other than a pawn stands
    // there.
    const Bitboard area = (~enemy_guard & ~pos.bb[Us]) | (pos.bb[Them] & ~enemy_pawns);
    const Bitboard targets = (pos.bb[Them] & area) | ctx.king_zone[Them];
    PackedScore s = 0;
    for (Bitboard b = pos.bb[KNIGHT + Us]; b;) {
        const Square n = pop_lsb(b);
        const Bitboard att = knight_attacks[n];
        ctx.attacks[Us] |= att;
        add_king_attacker<Us>(ctx, att, 15);
        s += S(6, 8) * popcount<Hw>(att & area & forward_ranks<Us>(n));
        if (att & ctx.king_zone[Us]) s += S(4, 2);
        if (att & enemy_pawns & ~enemy_guard) s += S(3, 4);
        if (att & bishops(Them)) s += S(5, 5);
        if (const Bitboard heavy = att & heavies(Them)) {
            s += S(7, 10);
            ctx.threatened |= heavy;
        }
        if (bit(n) & enemy_guard) s -= S(5, 7);
        // The steps build on each other: a white knight on d5 with pawn support and a target
        // collects S(2, 3) twice, S(5, 5), S(2, 2) for the fifth rank and S(3, 3) for the d file,
        // S(14, 16) in all.
        if ((bit(n) & OUTPOST_ZONE<Us>) && no_enemy_pawn_beside<Us>(n)) {
            s += S(2, 3);
            if (bit(n) & ctx.pawn_attacks[Us]) {
                s += S(2, 3);
                if (att & targets) {
                    s += S(5, 5);
                    if (relative_rank<Us>(n) == 4) s += S(2, 2);
                    if (file_of(n) == 3 || file_of(n) == 4) s += S(3, 3);
                }
            }
        }
    }
    return s;
}

// Reads ctx.pawns, which start_eval leaves null, so it can run only once activity_terms has set
// the entry.
template <bool Hw, Color Us>
PackedScore bishop_terms(EvalContext& ctx) {
    constexpr Color Them = opponent(Us);
    const Bitboard enemy_guard = ctx.pawn_attacks[Them];
    const Bitboard enemy_pawns = pos.bb[PAWN + Them];
    const Bitboard loose_pawns = enemy_pawns & ~enemy_guard;
    const Bitboard area = (~enemy_guard & ~pos.bb[Us]) | (pos.bb[Them] & ~enemy_pawns);
    const Bitboard targets = (pos.bb[Them] & area) | ctx.king_zone[Them];
    const uint8_t* colour_pawns = ctx.pawns->colour_pawns;
    PackedScore s = 0;
    for (Bitboard b = bishops(Us); b;) {
        const Square sq = pop_lsb(b);
        const Bitboard att = current->attacks[sq];
        const Bitboard forward = forward_ranks<Us>(sq);
        ctx.attacks[Us] |= att;
        s += xray_term<Us>(ctx, sq, XRAY_BISHOP);
        add_king_attacker<Us>(ctx, att, 15);
        s += S(5, 5) * popcount<Hw>(att & area & forward);
        if (att & ctx.king_zone[Us]) s += S(2, 1);
        if (att & loose_pawns) s += S(3, 4);
        if (att & pos.bb[KNIGHT + Them]) s += S(5, 5);
        if (const Bitboard heavy = att & heavies(Them)) {
            s += S(7, 10);
            ctx.threatened |= heavy;
        }
        if (bit(sq) & enemy_guard) s -= S(5, 7);
        // Pawns on the bishop's colour: loose enemy ones in front are targets,
        // all of them restrict it (own ones count double).
        const bool dark = is_dark(sq);
        const Bitboard colour = dark ? DARK_SQUARES : LIGHT_SQUARES;
        s += S(0, 2) * popcount<Hw>(loose_pawns & colour & forward);
        // These are the square weights summed by pawn_side, not pawn counts. Halving rounds down:
        // 5 own and 3 enemy give 5 + 1 = 6, so S(6, 6) is taken off.
        const int w = colour_pawns[Us + 2 * dark] + colour_pawns[Them + 2 * dark] / 2;
        s -= S(w, w);
        if ((bit(sq) & OUTPOST_ZONE<Us> & ctx.pawn_attacks[Us]) && no_enemy_pawn_beside<Us>(sq)) {
            s += S(1, 2);
            if (att & targets) s += S(3, 4);
        }
    }
    return s;
}

// Joins Us's attackers with the danger stored for the enemy king, which counts even without an
// attacker. The result is a plain int that positional_terms adds to the packed score as it stands.
template <bool Hw, Color Us>
int king_attack_value(const EvalContext& ctx) {
    const int count = std::min(ctx.attack_count[Us], 15);
    int v = ctx.attack_weight[Us] * KING_ATTACK_SCALE[count] / 8 +
            (Us == White ? ctx.pawns->king_danger_black : ctx.pawns->king_danger_white);
    // Without a queen the whole value, shelter included, shrinks with the number of other pieces:
    // 80 with a rook and two minor pieces becomes 80 * 3 / 8 = 30, and with none left it is 0.
    if (!pos.bb[QUEEN + Us]) v = v * popcount<Hw>(minors(Us) | pos.bb[ROOK + Us]) / 8;
    return v;
}

// Depends on pieces, so it stays outside the pawn hash, which stores only the passers' files. The
// safe-path test reads both attack sets, so both sides' piece terms must have run. A pawn on its
// seventh rank with an empty, safe path earns S(5, 10) + S(5, 10) + S(25, 50) + S(20, 40) = S(55,
// 110), before any queen race.
template <Color Us>
PackedScore passer_terms(const EvalContext& ctx) {
    constexpr Color Them = opponent(Us);
    constexpr int Up = Us == White ? 8 : -8;
    const Bitboard own_pawns = pos.bb[PAWN + Us];
    const bool rooks_only = !(minors(Us) | pos.bb[QUEEN + Us]);
    const bool queens_only = !(minors(Us) | pos.bb[ROOK + Us]);
    PackedScore s = 0;
    for (unsigned files = ctx.pawns->passer_files[Us]; files; files &= files - 1) {
        const int f = __builtin_ctz(files);
        const Bitboard on_file = own_pawns & file_mask(f);
        if (!on_file) continue;   // only after a pawn-key collision
        // pawn_side marks a file only for a pawn with no other pawn ahead of it, so the foremost
        // own pawn is the passer.
        const Square p = Us == White ? msb(on_file) : lsb(on_file);
        const int r = relative_rank<Us>(p);
        if (r <= 2) continue;
        const Bitboard path = ahead_of<Us>(p);
        if (rooks_only) {
            if (r == 6 && (path & pos.bb[ROOK + Us])) s -= S(100, 100);
            // The cost doubles with each rank, from 4 at r = 3 to 32 at r = 6.
            if ((path & pos.bb[KING + Them]) && (pos.bb[ROOK + Them] & file_mask(f))) s -= S(0, 1 << (r - 1));
        }
        // A pawn on its last rank (only in a damaged fixture) has no square ahead.
        if (r < 7 && !(ctx.occ & bit(p + Up))) s += PASSER_FREE_STEP[r];
        if (!(path & pos.bb[Us])) s += PASSER_NO_OWN[r];
        if (!(path & pos.bb[Them])) s += PASSER_NO_ENEMY[r];
        if (!(path & ctx.attacks[Them] & ~ctx.attacks[Us])) s += PASSER_SAFE_PATH[r];
        if (queens_only) {
            if (r == 6 && (path & pos.bb[QUEEN + Us])) s -= S(10, 10);
            if (pos.bb[QUEEN + Us] && !(minors(Them) | pos.bb[ROOK + Them])) s += PASSER_QUEEN_RACE[r];
        }
    }
    return s;
}

// One threatened piece costs nothing; from the second on the charge is a flat S(15, 25). The set
// holds both colours and grows during the rook, knight and bishop terms, so those come first.
template <Color Us>
PackedScore threat_term(const EvalContext& ctx) {
    return more_than_one(ctx.threatened & pos.bb[Us]) ? -S(15, 25) : 0;
}

template <Color Us>
PackedScore king_file_term(const EvalContext&) {
    constexpr Color Them = opponent(Us);
    const Bitboard king = pos.bb[KING + Them];
    if (!king) return 0;
    const Bitboard file = file_mask(file_of(lsb(king)));
    // A rook or queen anywhere on the king's file counts, whatever stands between. With no pawn of
    // either colour on the file, S(0, 5) grows to S(5, 20).
    if (!(heavies(Us) & file)) return 0;
    PackedScore s = S(0, 5);
    if (!((pos.bb[WHITE_PAWN] | pos.bb[BLACK_PAWN]) & file)) s += S(5, 15);
    return s;
}

template <bool Hw>
[[gnu::flatten]] PackedScore activity_terms(EvalContext& ctx) {
    start_eval(ctx);
    PackedScore e = pawn_contact_terms<Hw, White>(ctx);
    e += queen_terms<Hw, White>(ctx);
    e += rook_terms<Hw, White>(ctx);
    e += knight_terms<Hw, White>(ctx);
    e -= pawn_contact_terms<Hw, Black>(ctx);
    e -= queen_terms<Hw, Black>(ctx);
    e -= rook_terms<Hw, Black>(ctx);
    e -= knight_terms<Hw, Black>(ctx);

    // evaluate_pawns writes through pawn_entry, so the pointer has to be set before the call. The
    // slot uses only the low 20 bits of the key; comparing the full key detects a different
    // structure in the same slot.
    pawn_entry = pawn_hash_entry(current->pawn_key);
    if (pawn_entry->key != current->pawn_key) evaluate_pawns<Hw>();
    ctx.pawns = pawn_entry;
    e += pawn_entry->pawn_score;

    e += bishop_terms<Hw, White>(ctx);
    e -= bishop_terms<Hw, Black>(ctx);
    return e;
}

template <bool Hw>
[[gnu::flatten]] PackedScore positional_terms(EvalContext& ctx) {
    PackedScore e = activity_terms<Hw>(ctx);
    e += king_attack_value<Hw, White>(ctx);
    e -= king_attack_value<Hw, Black>(ctx);
    e += passer_terms<White>(ctx);
    e += threat_term<White>(ctx);
    e += king_file_term<White>(ctx);
    e -= passer_terms<Black>(ctx);
    e -= threat_term<Black>(ctx);
    e -= king_file_term<Black>(ctx);
    return e;
}

// The templates are defined in this source file, so other sources can link only to the versions
// instantiated here.
template PackedScore activity_terms<true>(EvalContext&);
template PackedScore activity_terms<false>(EvalContext&);
template PackedScore positional_terms<true>(EvalContext&);
template PackedScore positional_terms<false>(EvalContext&);

#define VARN_TERMS(Hw, Us)                                        \
    template PackedScore pawn_contact_terms<Hw, Us>(EvalContext&); \
    template PackedScore queen_terms<Hw, Us>(EvalContext&);        \
    template PackedScore rook_terms<Hw, Us>(EvalContext&);         \
    template PackedScore knight_terms<Hw, Us>(EvalContext&);       \
    template PackedScore bishop_terms<Hw, Us>(EvalContext&);       \
    template int king_attack_value<Hw, Us>(const EvalContext&);
VARN_TERMS(true, White)
VARN_TERMS(true, Black)
VARN_TERMS(false, White)
VARN_TERMS(false, Black)
#undef VARN_TERMS

template PackedScore xray_term<White>(EvalContext&, Square, int);
template PackedScore xray_term<Black>(EvalContext&, Square, int);
template PackedScore rook_file_term<White>(const EvalContext&, Square);
template PackedScore rook_file_term<Black>(const EvalContext&, Square);
template PackedScore rook_rank_term<White>(Square, Bitboard);
template PackedScore rook_rank_term<Black>(Square, Bitboard);
template PackedScore queen_rank_term<White>(Square, Bitboard);
template PackedScore queen_rank_term<Black>(Square, Bitboard);
template PackedScore passer_terms<White>(const EvalContext&);
template PackedScore passer_terms<Black>(const EvalContext&);
template PackedScore threat_term<White>(const EvalContext&);
template PackedScore threat_term<Black>(const EvalContext&);
template PackedScore king_file_term<White>(const EvalContext&);
template PackedScore king_file_term<Black>(const EvalContext&);
