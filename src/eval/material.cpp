#include "eval/material.h"

#include <algorithm>

#include "board/board.h"

const int32_t material_radix[16] = {
    0,     0,        // colour boards
    11664, 104976,   // pawns
    1296,  3888,     // knights
    81,    162,      // light-squared bishops
    324,   648,      // dark-squared bishops
    9,     27,       // rooks
    1,     3,        // queens
    0,     0,        // kings
};

uint32_t material_table[MATERIAL_TABLE_SIZE];

namespace {

// Four-point values: a term's worth at phases 32, 24, 8 and 0.
struct FourPoint {
    int v[4];
};

constexpr FourPoint PAWN_VALUE = {{80, 90, 110, 125}};
constexpr FourPoint KNIGHT_VALUE = {{265, 280, 320, 355}};
constexpr FourPoint BISHOP_VALUE = {{280, 295, 325, 360}};
constexpr FourPoint ROOK_VALUE = {{405, 450, 550, 610}};
constexpr FourPoint QUEEN_VALUE = {{800, 875, 1025, 1150}};
constexpr FourPoint BISHOP_PAIR = {{35, 40, 50, 55}};
constexpr FourPoint HEAVY_REDUNDANCY = {{-8, -10, -14, -16}};
constexpr FourPoint PAIR_BY_PAWNS = {{0, 1, 2, 3}};      // subtracted per pawn above five (added below)
constexpr FourPoint KNIGHT_BY_PAWNS = {{0, 2, 4, 5}};    // added per pawn above five (subtracted below)
constexpr FourPoint ROOK_BY_PAWNS = {{5, 4, 2, 0}};      // subtracted per pawn above five (added below)
constexpr int PAIR_VERSUS_NO_MINOR = 5;

// The piece counts of one side and the values derived from them.
struct Side {
    int q, r, n, bl, bd, p;
    int b, minors, heavy, pair, weight;
    int own[4];       // four-point terms that depend on this side's counts alone
};

// Configurations of one side: 3 queens x 3 rooks x 3 knights x 2 x 2 bishops x 9 pawns.
constexpr int SIDE_CONFIGS = 972;
static_assert(SIDE_CONFIGS * SIDE_CONFIGS == MATERIAL_TABLE_SIZE, "the table covers every pair of sides");

// The draw factors of one side: the scale applied to the whole evaluation and
// the multiplier applied to the stored material balance at once.
struct Factors {
    int scale = 15;
    int mult = 15;
};

constexpr Side make_side(int q, int r, int n, int bl, int bd, int p) {
    Side x{};
    x.q = q; x.r = r; x.n = n; x.bl = bl; x.bd = bd; x.p = p;
    x.b = bl + bd;
    x.minors = n + x.b;
    x.heavy = r + q;
    x.pair = (bl == 1 && bd == 1) ? 1 : 0;
    x.weight = 3 * x.minors + 5 * r + 10 * q;
    int k = p - 5;
    int redundancy = (x.heavy >= 2) + 2 * (r == 2);
    for (int i = 0; i < 4; i++) {
        x.own[i] = PAWN_VALUE.v[i] * p + KNIGHT_VALUE.v[i] * n + BISHOP_VALUE.v[i] * x.b + ROOK_VALUE.v[i] * r +
                   QUEEN_VALUE.v[i] * q + BISHOP_PAIR.v[i] * x.pair + HEAVY_REDUNDANCY.v[i] * redundancy -
                   PAIR_BY_PAWNS.v[i] * k * x.pair + KNIGHT_BY_PAWNS.v[i] * k * n - ROOK_BY_PAWNS.v[i] * k * r;
    }
    return x;
}

constexpr int side_config(int q, int r, int n, int bl, int bd, int p) {
    return ((((q * 3 + r) * 3 + n) * 2 + bl) * 2 + bd) * 9 + p;
}

struct SideTable {
    Side of[SIDE_CONFIGS];
};

constexpr SideTable make_sides() {
    SideTable t{};
    for (int q = 0; q <= 2; q++)
        for (int r = 0; r <= 2; r++)
            for (int n = 0; n <= 2; n++)
                for (int bl = 0; bl <= 1; bl++)
                    for (int bd = 0; bd <= 1; bd++)
                        for (int p = 0; p <= 8; p++) t.of[side_config(q, r, n, bl, bd, p)] = make_side(q, r, n, bl, bd, p);
    return t;
}

// The same for either colour; fixed at compile time, so every slice of the
// table can be built at once on its own thread.
constexpr SideTable sides = make_sides();

bool has_no_piece(const Side& x) { return x.q + x.r + x.minors == 0; }

// A side with at most one pawn keeps less of its advantage; a lone rook with
// its pawn against a lone rook keeps even less of its material edge.
void rule_few_pawns(const Side& us, const Side& them, Factors& f) {
    if (us.p <= 1) {
        f.scale = 13;
        if (us.r == 1 && us.q == 0 && us.minors == 0 && them.r == 1) f.mult = 11;
    }
    if (us.p == 0) f.scale = 10;
}

// Without pawns a small edge in pieces does not win, except two bishops
// against at most a knight.
void rule_small_edge(const Side& us, const Side& them, Factors& f) {
    if (us.p != 0 || us.weight - them.weight > 3) return;
    if (us.b >= 2 && them.b == 0 && them.n <= 1 && them.r == 0 && them.q == 0) return;
    f.mult = std::min(f.mult, 1);
}

// Minor-piece-only sides. sign is +1 for White, -1 for Black: the balance is
// always kept from White's point of view.
void rule_minor_pieces(const Side& us, const Side& them, int sign, int& s, Factors& f) {
    if (us.r != 0 || us.q != 0) return;
    if (us.minors == 0 && them.p > us.p) s += sign * 125 * (us.p - them.p);
    if (us.minors == 1 && us.b == 1 && them.minors == 1 && them.b == 1 && (us.bl == 1 ? them.bd == 1 : them.bl == 1))
        f.scale = std::min(f.scale, 7);
    if (us.p == 0) {
        if (us.minors <= 1) {
            f.scale = 0;
        } else if (us.minors == 2 && us.n == 2) {
            if (has_no_piece(them) && them.p >= 1)
                f.mult = std::min(f.mult, 3);
            else
                f.scale = 0;
        }
    }
}

// Against a bare king, mating material restores the full scale.
void rule_bare_king(const Side& us, const Side& them, Factors& f) {
    if (!has_no_piece(them) || them.p != 0) return;
    if (us.r > 0 || us.q > 0 || (us.n > 0 && us.b > 0) || us.pair) f.scale = 15;
}

// A single queen against at most a rook without pawns wins.
void rule_lone_queen(const Side& us, const Side& them, Factors& f) {
    if (them.weight <= 5 && them.p == 0 && us.q == 1) f.scale = 15;
}

void cap_both(Factors& wf, Factors& bf, int cap) {
    wf.scale = std::min(wf.scale, cap);
    bf.scale = std::min(bf.scale, cap);
}

bool single_bishop_only(const Side& x) { return x.n == 0 && x.r == 0 && x.q == 0 && x.b <= 1; }

uint32_t material_entry(const Side& w, const Side& b) {
    // 1. Phase.
    int phase = std::min(32, (w.minors + b.minors) + 3 * (w.r + b.r) + 6 * (w.q + b.q));

    // 2. Four-point balance, White minus Black.
    int bal[4];
    for (int i = 0; i < 4; i++) {
        bal[i] = w.own[i] - b.own[i];
        if (w.pair && b.minors == 0) bal[i] += PAIR_VERSUS_NO_MINOR;
        if (b.pair && w.minors == 0) bal[i] -= PAIR_VERSUS_NO_MINOR;
    }

    // 3. Interpolation by phase (C++ division truncates toward zero).
    int s;
    if (phase < 8)
        s = (bal[3] * (8 - phase) + bal[2] * phase) / 8;
    else if (phase < 24)
        s = (bal[2] * (24 - phase) + bal[1] * (phase - 8)) / 16;
    else
        s = (bal[1] * (32 - phase) + bal[0] * (phase - 24)) / 8;

    // 4. Initial factors.
    Factors wf, bf;

    // 5. Adjustments, each White rule followed by its Black mirror.
    rule_few_pawns(w, b, wf);
    rule_few_pawns(b, w, bf);
    rule_small_edge(w, b, wf);
    rule_small_edge(b, w, bf);
    rule_minor_pieces(w, b, 1, s, wf);
    rule_minor_pieces(b, w, -1, s, bf);
    bool pawns_only_else = w.minors == 0 && b.minors == 0;
    if (w.r == 1 && b.r == 1 && w.q == 0 && b.q == 0 && pawns_only_else) cap_both(wf, bf, 11);
    if (w.q == 1 && b.q == 1 && w.r == 0 && b.r == 0 && pawns_only_else) cap_both(wf, bf, 13);
    if (w.q == 0 && b.q == 0 && w.r == 1 && b.r == 1 && w.minors == 1 && b.minors == 1 && w.b == 1 && b.b == 1 &&
        w.bl != b.bl)
        cap_both(wf, bf, 12);
    rule_bare_king(w, b, wf);
    rule_bare_king(b, w, bf);
    rule_lone_queen(w, b, wf);
    rule_lone_queen(b, w, bf);

    // 6. Immediate scaling of the stored balance.
    s = s * (s > 0 ? wf.mult : bf.mult) / 15;

    // 7. Packing.
    uint32_t e = uint32_t(phase) << 24 | uint32_t(bf.scale) << 20 | uint32_t(wf.scale) << 16 | (uint32_t(s) & 0xFFFF);
    if (single_bishop_only(w)) e |= 1u << 30;
    if (single_bishop_only(b)) e |= 1u << 31;
    return e;
}

}  // namespace

void build_material_slice(int slice) {
    const int bp = slice / 9, wp = slice % 9;
    // The loops run in index order, so the slice is written front to back.
    uint32_t* e = material_table + slice * material_radix[WHITE_PAWN];
    for (int bn = 0; bn <= 2; bn++)
        for (int wn = 0; wn <= 2; wn++)
            for (int bbd = 0; bbd <= 1; bbd++)
                for (int wbd = 0; wbd <= 1; wbd++)
                    for (int bbl = 0; bbl <= 1; bbl++)
                        for (int wbl = 0; wbl <= 1; wbl++)
                            for (int br = 0; br <= 2; br++)
                                for (int wr = 0; wr <= 2; wr++)
                                    for (int bq = 0; bq <= 2; bq++)
                                        for (int wq = 0; wq <= 2; wq++)
                                            *e++ = material_entry(sides.of[side_config(wq, wr, wn, wbl, wbd, wp)],
                                                                  sides.of[side_config(bq, br, bn, bbl, bbd, bp)]);
}

void build_material_table() {
    for (int slice = 0; slice < MATERIAL_SLICES; slice++) build_material_slice(slice);
}

// "More than two" is a set that still has more than one member after its
// lowest is removed.
bool material_out_of_range(const Bitboard* bb) {
    auto over_two = [](Bitboard x) { return more_than_one(x & (x - 1)); };
    return over_two(bb[WHITE_KNIGHT]) | over_two(bb[BLACK_KNIGHT]) | more_than_one(bb[WHITE_BISHOP_LIGHT]) |
           more_than_one(bb[BLACK_BISHOP_LIGHT]) | more_than_one(bb[WHITE_BISHOP_DARK]) |
           more_than_one(bb[BLACK_BISHOP_DARK]) | over_two(bb[WHITE_ROOK]) | over_two(bb[BLACK_ROOK]) |
           over_two(bb[WHITE_QUEEN]) | over_two(bb[BLACK_QUEEN]);
}

bool material_out_of_range() { return material_out_of_range(pos.bb); }
