// An independent, deliberately plain move generator for tests: a 64-square
// array, steps by file and rank, legality by playing the move on a copy and
// looking for attacks on the king. It shares nothing with the engine's
// generators but the piece codes and the move layout.
#pragma once

#include <algorithm>
#include <vector>

#include "board/board.h"

namespace reference {

// Squares run from a1 = 0 to h8 = 63, with the file in the low three bits and the rank above them.
// sq holds the engine's piece codes, 0 for empty. ep is 0 when there is no en passant square; a1
// can't be one, so the value is free for that.
struct Board {
    int sq[64];
    int turn;
    int castle;
    int ep;
};

inline Board from_engine() {
    Board b;
    for (int s = 0; s < 64; ++s) b.sq[s] = pos.board[s];
    b.turn = current->turn;
    b.castle = current->castle_flags;
    b.ep = current->ep_square;
    return b;
}

inline bool on_board(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }
// The colour is the low bit of a code. Without the code >= 2 test an empty square, code 0, would
// count as a piece of the colour numbered 0.
inline bool is_colour(int code, int c) { return code >= 2 && (code & 1) == c; }
// Codes 6 to 9 are the bishops, which have separate codes for light and dark squares; all four
// become BISHOP_LIGHT so that one comparison finds any bishop. The other codes just lose their
// colour bit.
inline int kind(int code) { return code < 6 ? code & ~1 : code < 10 ? BISHOP_LIGHT : code & ~1; }

constexpr int KNIGHT_STEPS[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr int KING_STEPS[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
constexpr int DIAGONALS[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
constexpr int ORTHOGONALS[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

// Is square s attacked by a piece of colour by?
inline bool attacked(const Board& b, int s, int by) {
    const int f = s & 7, r = s >> 3;
    const int pr = by == White ? r - 1 : r + 1;   // where an attacking pawn stands
    for (int df : {-1, 1})
        if (on_board(f + df, pr) && b.sq[pr * 8 + f + df] == PAWN + by) return true;
    for (auto& d : KNIGHT_STEPS)
        if (on_board(f + d[0], r + d[1]) && b.sq[(r + d[1]) * 8 + f + d[0]] == KNIGHT + by) return true;
    for (auto& d : KING_STEPS)
        if (on_board(f + d[0], r + d[1]) && b.sq[(r + d[1]) * 8 + f + d[0]] == KING + by) return true;
    // Walks each direction to the first occupied square. Only that piece can attack along the
    // line: a slider of the right kind or a queen of colour by gives true, anything else blocks
    // what stands behind it.
    auto ray = [&](const int (&dirs)[4][2], int straight_kind) {
        for (auto& d : dirs) {
            for (int ff = f + d[0], rr = r + d[1]; on_board(ff, rr); ff += d[0], rr += d[1]) {
                const int p = b.sq[rr * 8 + ff];
                if (!p) continue;
                if (is_colour(p, by) && (kind(p) == straight_kind || kind(p) == QUEEN)) return true;
                break;
            }
        }
        return false;
    };
    return ray(DIAGONALS, BISHOP_LIGHT) || ray(ORTHOGONALS, ROOK);
}

inline int king_of(const Board& b, int c) {
    for (int s = 0; s < 64; ++s)
        if (b.sq[s] == KING + c) return s;
    // in_check and checks_after test for this value, but legal_moves passes the result straight to
    // attacked, so it needs a king of the side to move on the board.
    return -1;
}

// Plays m for the side to move on a copy (castling moves the rook, en
// passant removes the pawn behind, promotions place the flag's piece).
inline Board play(const Board& b, Move m) {
    // The result is meant for attack tests, not for generating further moves: castle stays as it
    // was, and ep is cleared even after a double pawn step.
    Board n = b;
    const int from = move_from(m), to = move_to(m), us = b.turn;
    int piece = n.sq[from];
    n.sq[from] = 0;
    // The captured pawn stands on the rank of from and the file of to. For e5xd6, from is 36 and
    // to is 43, so 32 | 3 = 35, which is d5.
    if (move_flag(m) == FLAG_EP) n.sq[(from & 56) | (to & 7)] = 0;
    if (move_flag(m) == FLAG_CASTLE) {
        const int back = from & 56;
        if ((to & 7) == 6) {
            n.sq[back + 5] = n.sq[back + 7];
            n.sq[back + 7] = 0;
        } else {
            n.sq[back + 3] = n.sq[back];
            n.sq[back] = 0;
        }
    }
    // Shifted down by 12, a promotion flag is the piece code without its colour, so adding us
    // gives the code to place.
    if (is_promotion(m)) piece = int(move_flag(m) >> 12) + us;
    n.sq[to] = piece;
    n.turn = us ^ 1;
    n.ep = 0;
    return n;
}

// Does the side to move's opponent stand in check after m (whatever m's legality)?
inline bool checks_after(const Board& b, Move m) {
    const Board n = play(b, m);
    // The colours come from b, not n, because play has already flipped the turn: b.turn is the
    // side that moved.
    const int k = king_of(n, b.turn ^ 1);
    return k >= 0 && attacked(n, k, b.turn);
}

inline bool in_check(const Board& b) {
    const int k = king_of(b, b.turn);
    return k >= 0 && attacked(b, k, b.turn ^ 1);
}

// Every legal move, each promotion with all four pieces.
inline std::vector<Move> legal_moves(const Board& b) {
    const int us = b.turn, them = us ^ 1;
    const int up = us == White ? 1 : -1;
    const int start_rank = us == White ? 1 : 6, last_rank = us == White ? 7 : 0;
    std::vector<Move> pseudo;
    auto add_pawn = [&](int from, int to, uint32_t flag) {
        if ((to >> 3) != last_rank) {
            pseudo.push_back(make_move_value(from, to, flag));
            return;
        }
        // File plus rank is even on dark squares: a1 gives 0 and b8 gives 1 + 7 = 8. The bishop's
        // flag must match the promotion square, as light and dark bishops have different codes.
        const bool dark = (((to & 7) + (to >> 3)) & 1) == 0;
        for (uint32_t p : {FLAG_PROMO_Q, FLAG_PROMO_R, dark ? FLAG_PROMO_BD : FLAG_PROMO_BL, FLAG_PROMO_N})
            pseudo.push_back(make_move_value(from, to, p));
    };
    for (int s = 0; s < 64; ++s) {
        const int p = b.sq[s];
        if (!is_colour(p, us)) continue;
        const int f = s & 7, r = s >> 3;
        auto target_ok = [&](int t) { return !is_colour(b.sq[t], us); };
        switch (kind(p)) {
        case PAWN: {
            // There is no bounds check here, so no pawn may stand on its last rank.
            const int t = s + 8 * up;
            if (!b.sq[t]) {
                add_pawn(s, t, 0);
                // Nested in the single step's test, so a pawn can't jump over a piece on the
                // square in front of it.
                if (r == start_rank && !b.sq[t + 8 * up]) pseudo.push_back(make_move_value(s, t + 8 * up));
            }
            for (int df : {-1, 1}) {
                if (!on_board(f + df, r + up)) continue;
                const int c = (r + up) * 8 + f + df;
                if (is_colour(b.sq[c], them)) add_pawn(s, c, 0);
                else if (b.ep && c == b.ep && !b.sq[c]) pseudo.push_back(make_move_value(s, c, FLAG_EP));
            }
            break;
        }
        case KNIGHT:
        case KING: {
            const auto& steps = kind(p) == KNIGHT ? KNIGHT_STEPS : KING_STEPS;
            for (auto& d : steps)
                if (on_board(f + d[0], r + d[1]) && target_ok((r + d[1]) * 8 + f + d[0]))
                    pseudo.push_back(make_move_value(s, (r + d[1]) * 8 + f + d[0]));
            break;
        }
        default: {
            auto slide = [&](const int (&dirs)[4][2]) {
                for (auto& d : dirs)
                    for (int ff = f + d[0], rr = r + d[1]; on_board(ff, rr); ff += d[0], rr += d[1]) {
                        const int t = rr * 8 + ff;
                        if (target_ok(t)) pseudo.push_back(make_move_value(s, t));
                        if (b.sq[t]) break;
                    }
            };
            // Bishops, rooks and queens share this case; a queen passes both tests and slides in
            // all eight directions.
            if (kind(p) != ROOK) slide(DIAGONALS);
            if (kind(p) != BISHOP_LIGHT) slide(ORTHOGONALS);
        }
        }
    }
    // Castling: right, rook at home, path empty, king's squares unattacked.
    const int back = us == White ? 0 : 56;
    const int oo = us == White ? WHITE_OO : BLACK_OO, ooo = us == White ? WHITE_OOO : BLACK_OOO;
    // The filter at the end sees only the king's final square, so castling out of check or through
    // an attacked square has to be ruled out here.
    if (b.sq[back + 4] == KING + us && !in_check(b)) {
        if ((b.castle & oo) && b.sq[back + 7] == ROOK + us && !b.sq[back + 5] && !b.sq[back + 6] &&
            !attacked(b, back + 5, them) && !attacked(b, back + 6, them))
            pseudo.push_back(make_move_value(back + 4, back + 6, FLAG_CASTLE));
        // The b-file square must be empty for the rook to pass, but it may be attacked, since the
        // king never crosses it.
        if ((b.castle & ooo) && b.sq[back] == ROOK + us && !b.sq[back + 1] && !b.sq[back + 2] && !b.sq[back + 3] &&
            !attacked(b, back + 2, them) && !attacked(b, back + 3, them))
            pseudo.push_back(make_move_value(back + 4, back + 2, FLAG_CASTLE));
    }
    std::vector<Move> legal;
    for (Move m : pseudo) {
        const Board n = play(b, m);
        // Playing the move covers pins, kings stepping into attack and en passant captures that
        // open a line, with no special case for any of them.
        if (!attacked(n, king_of(n, us), them)) legal.push_back(m);
    }
    // Ordered by move value, so the result doesn't depend on the board scan; a list compared with
    // it needs the same order.
    std::sort(legal.begin(), legal.end());
    return legal;
}

}  // namespace reference
