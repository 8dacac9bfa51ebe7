#include "eval/pawns.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/tables.h"
#include "eval/terms.h"

namespace {

// Shelter and storm by the rank index of the nearest pawn (0 = none).
constexpr int SHELTER_OUTER[8] = {30, 0, 5, 15, 20, 25, 25, 25};
constexpr int SHELTER_MIDDLE[8] = {55, 0, 15, 40, 50, 55, 55, 55};
constexpr int SHELTER_INNER[8] = {30, 0, 10, 20, 25, 30, 30, 30};
constexpr int STORM_OUTER[8] = {5, 0, 35, 15, 5, 0, 0, 0};
constexpr int STORM_MIDDLE[8] = {10, 0, 50, 20, 10, 0, 0, 0};
constexpr int STORM_INNER[8] = {10, 0, 50, 20, 10, 0, 0, 0};
// By the king's distance from the nearer edge and the diagonal pawn's rank.
constexpr int SHELTER_DIAGONAL[4][8] = {
    {10, 0, 2, 4, 6, 8, 10, 10},
    {8, 0, 2, 4, 6, 7, 8, 8},
    {6, 0, 2, 3, 4, 5, 6, 6},
    {4, 0, 1, 2, 3, 4, 4, 4},
};

constexpr PackedScore PASSED_BASE[8] = {0, 0, 0, S(10, 10), S(20, 25), S(40, 50), S(60, 75), 0};
constexpr PackedScore PASSED_DEFENDED[8] = {0, 0, 0, 0, S(5, 10), S(10, 15), S(15, 25), 0};
constexpr PackedScore PASSED_OUTSIDE[8] = {0, 0, 0, 0, S(2, 5), S(5, 10), S(10, 20), 0};
constexpr PackedScore PASSED_CONNECTED[8] = {0, 0, 0, 0, S(5, 10), S(10, 15), S(20, 30), 0};
constexpr PackedScore OPEN_PAWN[8] = {0, 0, 0, S(5, 5), S(10, 12), S(20, 25), 0, 0};
constexpr int PASSED_KING_ENEMY[8] = {0, 0, 0, 2, 4, 6, 10, 0};
constexpr int PASSED_KING_OWN[8] = {0, 0, 0, 1, 2, 3, 5, 0};

// Weight of a pawn for the bishops of its square colour: central pawns
// block more diagonals.
constexpr uint8_t COLOUR_WEIGHT[64] = {
    0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 2, 2, 2, 2, 1, 1,
    1, 2, 3, 3, 3, 3, 2, 1,
    1, 2, 3, 5, 5, 3, 2, 1,
    1, 2, 3, 5, 5, 3, 2, 1,
    1, 2, 3, 3, 3, 3, 2, 1,
    1, 1, 2, 2, 2, 2, 1, 1,
    0, 0, 0, 0, 0, 0, 0, 0,
};

constexpr int DRAW_STEP[9] = {6, 5, 4, 3, 2, 1, 0, 0, 0};

constexpr int NO_KING = -1;
constexpr int FAR = 1 << 20;

// Distance of square x to the king on k as a pawn of colour PawnColor sees
// it: ranks count half when x lies on the side the pawn comes from.
template <Color PawnColor>
inline int king_distance(Square x, Square k) {
    const int df = std::abs(file_of(x) - file_of(k)), dr = std::abs(rank_of(x) - rank_of(k));
    const bool behind = PawnColor == White ? rank_of(x) < rank_of(k) : rank_of(x) > rank_of(k);
    return std::max(6 * df, (behind ? 3 : 6) * dr);
}

// Rank index, seen from Us, of the pawn of b nearest to Us's first rank;
// 0 when b is empty.
template <Color Us>
inline int nearest_rank(Bitboard b) {
    if (!b) return 0;
    return Us == White ? rank_of(lsb(b)) : 7 - rank_of(msb(b));
}

// Eight-bit set of the files holding a square of b.
inline unsigned file_set(Bitboard b) {
    b |= b >> 32;
    b |= b >> 16;
    b |= b >> 8;
    return unsigned(b & 0xff);
}

// Squares of the king's rank and the ranks in front of it, seen from Us.
template <Color Us>
inline Bitboard shelter_ranks(Square k) {
    return rank_mask(rank_of(k)) | forward_ranks<Us>(k);
}

// Backward pawn: the square it must reach to stand level with the nearest
// own pawn beside it, attacked by an enemy pawn.
template <Color Us>
inline bool backward_stop_attacked(Square p, Bitboard own, Bitboard enemy) {
    constexpr int Up = Us == White ? 8 : -8;
    int t;
    if (pawn_attacks[Us][p] & own)
        t = p + Up;
    else if (unsigned(p + Up) < 64 && (pawn_attacks[Us][p + Up] & own))
        t = p + 2 * Up;
    else
        t = p + 3 * Up;
    // Only pawns on the back ranks of a malformed position reach beyond the board.
    return unsigned(t) < 64 && (pawn_attacks[Us][t] & enemy);
}

struct KingNearness {
    int king[2];        // king squares, NO_KING when missing
    int nearest[2];     // minimum distance of any pawn to each king
};

// The side-dependent part of the pawn structure, from Us's point of view.
template <bool Hw, Color Us>
PackedScore pawn_side(PawnEntry& entry, KingNearness& kn) {
    constexpr Color Them = opponent(Us);
    constexpr int Up = Us == White ? 8 : -8;
    const Bitboard own = pos.bb[PAWN + Us], enemy = pos.bb[PAWN + Them], all = own | enemy;
    const int own_king = kn.king[Us], enemy_king = kn.king[Them];
    PackedScore s = 0;

    // Shelter of the own king by its pawns, storm by the enemy's.
    int danger = 0;
    if (own_king != NO_KING) {
        const int f = file_of(own_king);
        const Bitboard front = shelter_ranks<Us>(own_king);
        danger = SHELTER_OUTER[nearest_rank<Us>(own & front & shelter_outer[f])] +
                 SHELTER_MIDDLE[nearest_rank<Us>(own & front & shelter_middle[f])] +
                 SHELTER_INNER[nearest_rank<Us>(own & front & shelter_inner[f])] +
                 STORM_OUTER[nearest_rank<Us>(enemy & shelter_outer[f])] +
                 STORM_MIDDLE[nearest_rank<Us>(enemy & shelter_middle[f])] +
                 STORM_INNER[nearest_rank<Us>(enemy & shelter_inner[f])] +
                 SHELTER_DIAGONAL[std::min(f, 7 - f)][nearest_rank<Us>(own & front & centre_diagonal[own_king])];
    }
    (Us == White ? entry.king_danger_white : entry.king_danger_black) = danger;

    // Islands: a file with pawns whose left neighbour has none starts one.
    const unsigned files = file_set(own), enemy_files = file_set(enemy);
    s -= S(0, 3) * popcount<Hw>(files & ~(files << 1));

    // Each pawn, in increasing square order.
    Bitboard passers = 0;
    for (Bitboard b = own; b;) {
        const Square p = pop_lsb(b);
        const int f = file_of(p), r = relative_rank<Us>(p);

        if (own_king != NO_KING) kn.nearest[Us] = std::min(kn.nearest[Us], king_distance<Us>(p, own_king));
        if (enemy_king != NO_KING) kn.nearest[Them] = std::min(kn.nearest[Them], king_distance<Us>(p, enemy_king));

        entry.colour_pawns[Us + 2 * is_dark(p)] += COLOUR_WEIGHT[p];

        const Bitboard beside_forward = Us == White ? adjacent_north[p] : adjacent_south[p];
        const Bitboard beside_behind = Us == White ? adjacent_south[p] : adjacent_north[p];
        if (f >= 2 && (own & bit(p - 2)) && !(own & beside_forward & file_mask(f - 1))) s -= S(1, 2);

        const bool isolated = !(own & adjacent_files[f]);
        const bool doubled = more_than_one(own & file_mask(f));
        const bool backward = !isolated && !(own & beside_behind) && backward_stop_attacked<Us>(p, own, enemy);

        if (!(all & ahead_of<Us>(p))) {
            if (doubled) s -= isolated ? S(10, 18) : S(4, 8);
            if (isolated)
                s -= S(15, 20);
            else if (backward)
                s -= S(10, 15);

            const Bitboard attacked = pawn_attacks[Us][p] & enemy;
            const Bitboard defenders = pawn_attacks[Them][p] & own;
            const bool passed = !(enemy & adjacent_files[f] & forward_ranks<Us>(p)) ||
                                (attacked && popcount<Hw>(attacked) <= popcount<Hw>(defenders));
            if (!passed) {
                s += OPEN_PAWN[r];
                continue;
            }
            s += PASSED_BASE[r];
            if (defenders) s += PASSED_DEFENDED[r];
            if (!(enemy & files_west[f]) || !(enemy & files_east[f])) s += PASSED_OUTSIDE[r];
            const Bitboard connected = passers & zone2[p] & (file_mask(f) | adjacent_files[f]);
            if (connected) s += PASSED_CONNECTED[relative_rank<Us>(lsb(connected))] + PASSED_CONNECTED[r];
            passers |= bit(p);
            entry.passer_files[Us] |= uint8_t(1 << f);
            if (r >= 3) {
                const Square x = p + Up;
                int eg = 0;
                if (enemy_king != NO_KING) eg += PASSED_KING_ENEMY[r] * king_distance<Us>(x, enemy_king);
                if (own_king != NO_KING) eg -= PASSED_KING_OWN[r] * king_distance<Us>(x, own_king);
                s += S(0, eg);
            }
        } else {
            if (doubled) s -= isolated ? S(4, 8) : S(2, 4);
            if (isolated)
                s -= S(5, 8);
            else if (backward)
                s -= S(5, 5);
        }
    }

    // Draw weight: few files with pawns, fewer with unopposed ones.
    entry.draw_weight[Us] = uint8_t(DRAW_STEP[popcount<Hw>(files)] * DRAW_STEP[popcount<Hw>(files & ~enemy_files)]);

    // The king next to an enemy pawn no pawn defends.
    if (own_king != NO_KING && (king_attacks[own_king] & enemy & ~pawn_attack_set<Them>(enemy))) s += S(0, 5);
    return s;
}

}  // namespace

template <bool Hw>
void evaluate_pawns() {
    PawnEntry& entry = *pawn_entry;
    std::memset(&entry, 0, sizeof entry);
    entry.key = current->pawn_key;

    KingNearness kn;
    for (int c = White; c <= Black; ++c) {
        const Bitboard k = pos.bb[KING + c];
        kn.king[c] = k ? lsb(k) : NO_KING;
        kn.nearest[c] = FAR;
    }

    PackedScore s = pawn_side<Hw, White>(entry, kn);
    s -= pawn_side<Hw, Black>(entry, kn);

    // The kings' nearness to the pawns of either colour, for the endgame.
    if ((pos.bb[WHITE_PAWN] | pos.bb[BLACK_PAWN]) && kn.king[White] != NO_KING && kn.king[Black] != NO_KING)
        s += S(0, kn.nearest[Black] - kn.nearest[White]);

    // Castling rights still held.
    const int flags = current->castle_flags;
    s += S(5, 0) * (((flags & WHITE_OO) != 0) + ((flags & WHITE_OOO) != 0));
    s -= S(5, 0) * (((flags & BLACK_OO) != 0) + ((flags & BLACK_OOO) != 0));

    entry.pawn_score = s;
}

template void evaluate_pawns<true>();
template void evaluate_pawns<false>();
