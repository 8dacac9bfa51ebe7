// Colour-mirror check of the evaluation: a position and its mirror (board
// flipped vertically, colours, side to move, castling rights and en passant
// square exchanged) must evaluate alike, with mirrored attack, blocker and
// threat sets. Reusable for any source of positions (FEN lists, random play).
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/tables.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "platform/process_state.h"
#include "support/engine_fixture.h"

// What the evaluation leaves in the current record (and its pawn entry).
struct EvalResult {
    int eval;
    Bitboard white_attacks, black_attacks;
    Bitboard white_pawn_attacks, black_pawn_attacks;
    Bitboard white_king_blockers, black_king_blockers;
    Bitboard threatened;
    unsigned passer_files[2];
};

inline EvalResult read_eval_result() {
    const PlyState& st = *current;
    return {st.eval, st.white_attacks, st.black_attacks, st.white_pawn_attacks, st.black_pawn_attacks,
            st.white_king_blockers, st.black_king_blockers, st.threatened,
            {pawn_entry->passer_files[White], pawn_entry->passer_files[Black]}};
}

// Sets up fen as the root and evaluates it with the variant the engine would use.
inline EvalResult evaluate_fen(const std::string& fen) {
    setup_fen(fen);
    evaluate_position();
    return read_eval_result();
}

// FEN of the current root placement, side, castling rights and en passant square.
inline std::string position_to_fen() {
    static const char LETTERS[] = "..PpNnBbBbRrQqKk";
    std::string out;
    for (int r = 7; r >= 0; --r) {
        int gap = 0;
        for (int f = 0; f < 8; ++f) {
            const int code = pos.board[r * 8 + f];
            if (!code) {
                ++gap;
                continue;
            }
            if (gap) out += char('0' + gap);
            gap = 0;
            out += LETTERS[code];
        }
        if (gap) out += char('0' + gap);
        if (r) out += '/';
    }
    out += current->turn == White ? " w " : " b ";
    const int cf = current->castle_flags;
    std::string castling;
    if (cf & WHITE_OO) castling += 'K';
    if (cf & WHITE_OOO) castling += 'Q';
    if (cf & BLACK_OO) castling += 'k';
    if (cf & BLACK_OOO) castling += 'q';
    out += castling.empty() ? "-" : castling;
    if (current->ep_square) {
        out += ' ';
        out += char('a' + file_of(current->ep_square));
        out += char('1' + rank_of(current->ep_square));
    } else {
        out += " -";
    }
    return out + " 0 1";
}

// The colour mirror of a FEN text.
inline std::string mirror_fen(const std::string& fen) {
    std::istringstream in(fen);
    std::string placement, side, castling = "-", ep = "-", rest;
    in >> placement >> side >> castling >> ep;
    std::getline(in, rest);

    std::vector<std::string> ranks;
    std::string rank;
    for (char c : placement + "/") {
        if (c == '/') {
            ranks.push_back(rank);
            rank.clear();
        } else {
            rank += char(std::isupper(c) ? std::tolower(c) : std::toupper(c));
        }
    }
    std::string out;
    for (auto it = ranks.rbegin(); it != ranks.rend(); ++it) {
        if (it != ranks.rbegin()) out += '/';
        out += *it;
    }

    std::string flipped_castling;
    for (char c : std::string("KQkq"))
        if (castling.find(char(std::isupper(c) ? std::tolower(c) : std::toupper(c))) != std::string::npos)
            flipped_castling += c;
    if (flipped_castling.empty()) flipped_castling.push_back('-');
    if (ep != "-" && ep.size() == 2) ep[1] = char('1' + ('8' - ep[1]));
    return out + (side == "b" ? " w " : " b ") + flipped_castling + " " + ep + rest;
}

// Whether the connected-passer bonus can depend on the loop order: both
// colours walk their passers in increasing square order and score a passer
// by the lowest-numbered earlier passer beside it, so the bonus is the same
// for a position and its mirror unless some passer has two or more earlier
// neighbours in one of the two orders.
inline bool passer_order_matters(Bitboard passers) {
    for (int flip : {0, 56}) {
        for (Bitboard b = passers; b;) {
            const Square p = pop_lsb(b);
            const Bitboard near = passers & zone2[p] & adjacent_files[file_of(p)];
            int earlier = 0;
            for (Bitboard n = near; n;) earlier += (pop_lsb(n) ^ flip) < (p ^ flip);
            if (earlier >= 2) return true;
        }
    }
    return false;
}

// Positions where the rules themselves are not colour-symmetric, so the two
// evaluations may differ: king and pawn against king (an even score goes to
// Black's side and the table rule can only fire there for a black pawn), and
// connected passers whose bonus depends on the loop order.
inline bool mirror_eval_exempt(const EvalResult& r) {
    const Bitboard all = occupancy();
    const Bitboard pawns = pos.bb[WHITE_PAWN] | pos.bb[BLACK_PAWN];
    const bool kpk = popcount_sw(all) == 3 && popcount_sw(pawns) == 1;
    Bitboard passers[2] = {0, 0};
    for (int c = White; c <= Black; ++c)
        for (int f = 0; f < 8; ++f) {
            const Bitboard on_file = pos.bb[PAWN + c] & file_mask(f);
            if ((r.passer_files[c] >> f & 1) && on_file) passers[c] |= bit(c == White ? msb(on_file) : lsb(on_file));
        }
    return kpk || passer_order_matters(passers[White]) || passer_order_matters(passers[Black]);
}

inline bool same_result(const EvalResult& a, const EvalResult& b) {
    return a.eval == b.eval && a.white_attacks == b.white_attacks && a.black_attacks == b.black_attacks &&
           a.white_pawn_attacks == b.white_pawn_attacks && a.black_pawn_attacks == b.black_pawn_attacks &&
           a.white_king_blockers == b.white_king_blockers && a.black_king_blockers == b.black_king_blockers &&
           a.threatened == b.threatened;
}

// Evaluates fen with the software population count and, where the processor
// has the instruction, with the hardware one too; both must agree.
inline testing::AssertionResult evaluate_both_variants(const std::string& fen, EvalResult& out) {
    setup_fen(fen);
    evaluate_position_with<false>();
    out = read_eval_result();
    if (!has_popcnt) return testing::AssertionSuccess();
    setup_fen(fen);
    evaluate_position_with<true>();
    if (!same_result(out, read_eval_result()))
        return testing::AssertionFailure() << "population-count variants differ on " << fen;
    return testing::AssertionSuccess();
}

// The mirror check for one position. In the exempt cases the evaluations
// are not compared but every set still is; *eval_compared tells which.
inline testing::AssertionResult mirror_matches(const std::string& fen, bool* eval_compared = nullptr) {
    EvalResult a, b;
    if (auto r = evaluate_both_variants(fen, a); !r) return r;
    const bool exempt = mirror_eval_exempt(a);
    const std::string mirrored = mirror_fen(fen);
    if (auto r = evaluate_both_variants(mirrored, b); !r) return r;
    if (eval_compared) *eval_compared = !exempt;

    auto flip = [](Bitboard x) { return Bitboard(__builtin_bswap64(x)); };
    testing::AssertionResult fail = testing::AssertionFailure();
    bool ok = true;
    auto expect = [&](bool cond, const char* what) {
        if (!cond) {
            ok = false;
            fail << what << " ";
        }
    };
    if (!exempt) expect(a.eval == b.eval, "eval");
    expect(b.white_attacks == flip(a.black_attacks) && b.black_attacks == flip(a.white_attacks), "attacks");
    expect(b.white_pawn_attacks == flip(a.black_pawn_attacks) && b.black_pawn_attacks == flip(a.white_pawn_attacks),
           "pawn_attacks");
    expect(b.white_king_blockers == flip(a.black_king_blockers) &&
               b.black_king_blockers == flip(a.white_king_blockers),
           "king_blockers");
    expect(b.threatened == flip(a.threatened), "threatened");
    if (ok) return testing::AssertionSuccess();
    return fail << "differ: " << fen << " (eval " << a.eval << ") vs " << mirrored << " (eval " << b.eval << ")";
}
