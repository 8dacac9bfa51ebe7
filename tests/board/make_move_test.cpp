#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/board_check.h"
#include "board/castling.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "board/tables.h"
#include "eval/material.h"
#include "support/engine_fixture.h"

namespace {

class MakeMoveTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_engine_for_tests(); }
};

Square sq(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

// Move text as "e2e4", "a7a8q"; the flag comes from the board: castling for
// a king's two-file step, en passant for a pawn's diagonal step to an empty
// square, the bishop promotion code from the colour of the target square.
// "O-O" and "O-O-O" are the side to move's castlings as the set-up gave them.
Move parse_move(const std::string& text) {
    if (text == "O-O" || text == "O-O-O") return castling[castle_index(side_to_move(), text == "O-O")].move;
    const Square from = sq(text.c_str()), to = sq(text.c_str() + 2);
    const int piece = pos.board[from];
    uint32_t flag = 0;
    if (is_king(piece) && (from == E1 || from == E8) && (to - from == 2 || from - to == 2)) flag = FLAG_CASTLE;
    if (is_pawn(piece) && file_of(from) != file_of(to) && pos.board[to] == EMPTY) flag = FLAG_EP;
    if (text.size() == 5) {
        switch (text[4]) {
            case 'n': flag = FLAG_PROMO_N; break;
            case 'b': flag = is_dark(to) ? FLAG_PROMO_BD : FLAG_PROMO_BL; break;
            case 'r': flag = FLAG_PROMO_R; break;
            case 'q': flag = FLAG_PROMO_Q; break;
        }
    }
    return make_move_value(from, to, flag);
}

bool is_slider_square(Square s) { return is_slider(pos.board[s]); }

// Every incrementally kept field against the engine's recomputation from the
// squares and the record's turn, castling rights and en passant square, the
// one setup_position uses.
void expect_matches_setup(const std::string& where) {
    const DerivedState d = derive_from_scratch(pos, *current);
    for (int code = 0; code < 16; ++code) EXPECT_EQ(pos.bb[code], d.bb[code]) << where << " piece set " << code;
    EXPECT_EQ(current->key, d.key) << where;
    EXPECT_EQ(current->pawn_key, d.pawn_key) << where;
    EXPECT_EQ(current->material, d.material) << where;
    EXPECT_EQ(current->pst, d.pst) << where;
    for (Square s = 0; s < 64; ++s) {
        if (!is_slider_square(s)) continue;
        EXPECT_EQ(current->attacks[s], d.attacks[s]) << where << " slider on " << s;
    }
    EXPECT_EQ(key_history[key_history_count], current->key) << where;
    EXPECT_EQ(key_history_count, int(current - ply_stack)) << where;
}

bool same_placement(const Placement& a, const Placement& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Plays the moves ("0000" is a null move) checking every record against a
// fresh setup, then takes them all back checking the placement each time.
void play_and_take_back(const char* fen, const char* moves) {
    setup_fen(fen);
    std::vector<std::string> list;
    std::istringstream in(moves);
    for (std::string m; in >> m;) list.push_back(m);

    std::vector<Placement> before;
    std::vector<Move> made;
    const uint64_t nodes_at_start = nodes;
    for (const std::string& text : list) {
        before.push_back(pos);
        const std::string where = std::string(fen) + " after " + text;
        // Whatever the next record held before must not leak into the result.
        std::memset(current + 1, 0xa5, sizeof(PlyState));
        if (text == "0000") {
            make_null_move();
            made.push_back(0);
        } else {
            const Move m = parse_move(text);
            make_move_any(m);
            made.push_back(m);
            EXPECT_EQ(current->move, m) << where;
        }
        expect_matches_setup(where);
    }
    EXPECT_EQ(nodes - nodes_at_start, list.size());

    for (size_t i = made.size(); i-- > 0;) {
        if (made[i] == 0)
            unmake_null_move();
        else
            unmake_move_any(made[i]);
        EXPECT_TRUE(same_placement(pos, before[i])) << fen << " taking back " << list[i];
        EXPECT_EQ(current, ply_stack + i);
        EXPECT_EQ(key_history_count, int(i));
    }
}

TEST_F(MakeMoveTest, OpeningWithCastlingAndNullMove) {
    // Castling both ways, piece and pawn captures, a null move.
    play_and_take_back(START_FEN,
                       "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5c6 d7c6 e1g1 c8g4 0000 d8d7 h2h3 e8c8 h3g4 d7g4");
}

TEST_F(MakeMoveTest, OtherCastlingsWithSliders) {
    const char* fen = "r3k2r/pb4qp/8/8/8/8/PB4QP/R3K2R w KQkq - 0 1";
    play_and_take_back(fen, "e1g1 e8c8 g2g7 d8d1 f1d1 b7h1 g1h1");
    play_and_take_back(fen, "e1c1 e8g8 b2g7 g8g7 d1d7 f8f2 g2f2");
}

// Chess960 castlings, in Shredder-FEN set-ups: the king and the rook on
// each other's destinations, the king or the rook already on its own, long
// king paths, rights lost by a rook's move.
TEST_F(MakeMoveTest, Chess960Castlings) {
    const struct {
        const char* fen;
        const char* moves;
    } cases[] = {
        {"r4kr1/pppppppp/8/8/8/8/PPPPPPPP/R4KR1 w GAga - 0 1", "O-O O-O-O e2e4 d7d5 e4d5 d8d5 f1e1 d5e5 e1e5"},
        {"r4kr1/pppppppp/8/8/8/8/PPPPPPPP/R4KR1 w GAga - 0 1", "O-O-O O-O"},
        {"rkr5/pppppppp/8/8/8/8/PPPPPPPP/RKR5 w CAca - 0 1", "c1e1 c8e8 O-O-O O-O-O d2d4 d7d5 d1d3 d8d6"},
        {"rkr5/pppppppp/8/8/8/8/PPPPPPPP/RKR5 w CAca - 0 1", "O-O O-O"},
        {"1r4kr/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HBhb - 0 1", "O-O O-O-O f2f4 d8f8"},
        {"1r4kr/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HBhb - 0 1", "O-O-O O-O"},
        {"r1k2r2/pppppppp/8/8/8/8/PPPPPPPP/R1K2R2 w FAfa - 0 1", "O-O-O O-O d2d4 d7d5"},
        {"r1k2r2/pppppppp/8/8/8/8/PPPPPPPP/R1K2R2 w FAfa - 0 1", "O-O O-O-O"},
        {"3rk2r/pppppppp/8/8/8/8/PPPPPPPP/3RK2R w HDhd - 0 1", "O-O-O O-O-O"},
    };
    for (const auto& c : cases) play_and_take_back(c.fen, c.moves);

    // The rights a move gives up; castling without moving the king gives up both.
    const struct {
        const char* fen;
        const char* move;
        int flags;
    } lost[] = {
        {"1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", "b1b8", WHITE_OO | BLACK_OO},
        {"1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", "h1h8", WHITE_OOO | BLACK_OOO},
        {"1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", "g1f1", BLACK_OO | BLACK_OOO},
        {"1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", "O-O", BLACK_OO | BLACK_OOO},
        {"rkr5/8/8/8/8/8/8/RKR5 w CAca - 0 1", "c1d1", 15 & ~WHITE_OO},
    };
    for (const auto& c : lost) {
        setup_fen(c.fen);
        make_move<White>(parse_move(c.move));
        EXPECT_EQ(current->castle_flags, c.flags) << c.fen << " " << c.move;
        expect_matches_setup(c.move);
    }
}

TEST_F(MakeMoveTest, EnPassantBothColours) {
    // The rook on h5 and the queen on d1 look along the lines that en
    // passant clears.
    const char* fen = "4k3/3p4/8/4P2r/1p6/8/P1P5/3QK3 w - - 0 1";
    play_and_take_back(fen, "a2a4 b4a3 c2c4 d7d5 e5d6 h5h1 e1d2 h1d1 d2d1");
    // A null move right after a double step drops the en passant square.
    play_and_take_back(fen, "a2a4 0000 c2c4 d7d5 0000 0000 e5e6");
}

TEST_F(MakeMoveTest, PromotionsQuietAndCapturing) {
    // White promotes on empty squares, Black by capturing, then the mirror.
    play_and_take_back("8/P1P1PP1P/4k3/8/3K4/8/pp1p1p1p/RNB1Q1R1 w - - 0 1",
                       "a7a8n a2b1b c7c8b b2a1r f7f8b d2c1b e7e8r f2e1n h7h8q h2g1q");
    play_and_take_back("rnb1q1r1/PP1P1P1P/8/3k4/8/4K3/p1p1pp1p/8 b - - 0 1",
                       "a2a1n a7b8b c2c1b b7a8r f2f1b d7c8b e2e1r f7e8n h2h1q h7g8q");
}

TEST_F(MakeMoveTest, MiddlegameSequence) {
    play_and_take_back("r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 1",
                       "c1g5 h7h6 g5f6 d8f6 c3d5 f6d8 c2c3 a7a5 d3d4 e5d4 c3d4 c5b4 f3d2 c8e6 d5b4 c6b4");
}

TEST_F(MakeMoveTest, CastleFlagsLostByHomeSquares) {
    struct Case {
        const char* move;
        int flags;
    } cases[] = {
        {"h1h8", 15 & ~(WHITE_OO | BLACK_OO)},   // rook takes rook on h8
        {"a1a8", 15 & ~(WHITE_OOO | BLACK_OOO)},
        {"e1e2", 15 & ~(WHITE_OO | WHITE_OOO)},
        {"e1g1", 15 & ~(WHITE_OO | WHITE_OOO)},
        {"h1h2", 15 & ~WHITE_OO},
        {"a1b1", 15 & ~WHITE_OOO},
        {"e1d1", 15 & ~(WHITE_OO | WHITE_OOO)},
    };
    for (const Case& c : cases) {
        setup_fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
        make_move<White>(parse_move(c.move));
        EXPECT_EQ(current->castle_flags, c.flags) << c.move;
        expect_matches_setup(c.move);
    }
}

TEST_F(MakeMoveTest, FiftyCounter) {
    setup_fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    make_move<White>(parse_move("a1b1"));
    EXPECT_EQ(current->fifty, 1);
    make_move<Black>(parse_move("a8b8"));
    EXPECT_EQ(current->fifty, 2);
    make_move<White>(parse_move("e1g1"));
    EXPECT_EQ(current->fifty, 0);   // castling
    make_move<Black>(parse_move("b8b1"));
    EXPECT_EQ(current->fifty, 0);   // capture
    make_move<White>(parse_move("g1g2"));
    EXPECT_EQ(current->fifty, 1);
    make_move<Black>(parse_move("e8g8"));
    EXPECT_EQ(current->fifty, 0);

    setup_fen("4k3/8/8/8/8/8/4P3/4K1N1 w - - 0 1");
    make_move<White>(parse_move("g1f3"));
    make_move<Black>(parse_move("e8d8"));
    EXPECT_EQ(current->fifty, 2);
    make_move<White>(parse_move("e2e3"));
    EXPECT_EQ(current->fifty, 0);   // pawn move
}

TEST_F(MakeMoveTest, DoubleStepSetsEnPassantOnlyWhenATakerStands) {
    struct Case {
        const char* fen;
        const char* move;
        int ep;
    } cases[] = {
        {"4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1", "e2e4", E3},
        {"4k3/8/8/8/5p2/8/4P3/4K3 w - - 0 1", "e2e4", E3},
        {"4k3/8/8/8/8/3p4/4P3/4K3 w - - 0 1", "e2e4", 0},
        {"4k3/8/8/8/7p/8/P7/4K3 w - - 0 1", "a2a4", 0},      // h4 is not beside a4
        {"4k3/8/8/8/3P4/8/4P3/4K3 w - - 0 1", "e2e4", 0},    // own pawn
        {"4k3/p7/8/1P6/8/8/8/4K3 b - - 0 1", "a7a5", A6},
        {"4k3/p7/8/7P/8/8/8/4K3 b - - 0 1", "a7a5", 0},
    };
    for (const Case& c : cases) {
        setup_fen(c.fen);
        const uint64_t before = current->key;
        make_move_any(parse_move(c.move));
        EXPECT_EQ(current->ep_square, c.ep) << c.fen;
        expect_matches_setup(c.fen);
        // Against the same pawn move without the en passant part.
        const Move m = current->move;
        const int pawn = pos.board[move_to(m)];
        const uint64_t plain = before ^ zob_turn ^ zob_piece[pawn][move_from(m)] ^ zob_piece[pawn][move_to(m)];
        EXPECT_EQ(current->key ^ plain, c.ep ? zob_ep[c.ep & 7] : 0) << c.fen;
    }
}

TEST_F(MakeMoveTest, PreviousEnPassantKeyIsRemoved) {
    setup_fen("4k3/8/8/8/3p4/8/4P1N1/4K3 w - - 0 1");
    make_move<White>(parse_move("e2e4"));
    ASSERT_EQ(current->ep_square, E3);
    make_move<Black>(parse_move("e8d8"));
    EXPECT_EQ(current->ep_square, 0);
    expect_matches_setup("after a waiting move");
}

TEST_F(MakeMoveTest, ThirdKnightOverflowSetAndCleared) {
    // Two knights and a promotion to a third.
    setup_fen("1r2k3/P7/8/8/8/8/8/1NN1K3 w - - 0 1");
    make_move<White>(parse_move("a7a8n"));
    EXPECT_TRUE(current->material & MATERIAL_OVERFLOW);
    expect_matches_setup("third knight");
    make_move<Black>(parse_move("b8b1"));   // takes a knight
    EXPECT_FALSE(current->material & MATERIAL_OVERFLOW);
    expect_matches_setup("knight taken");

    // A second dark-squared bishop keeps the overflow after the knight falls.
    setup_fen("1r2k3/P7/8/8/8/8/8/BNN1K1B1 w - - 0 1");
    make_move<White>(parse_move("a7a8n"));
    EXPECT_TRUE(current->material & MATERIAL_OVERFLOW);
    make_move<Black>(parse_move("b8b1"));
    EXPECT_TRUE(current->material & MATERIAL_OVERFLOW);
    expect_matches_setup("bishops still doubled");

    // Taking a pawn never recounts.
    setup_fen("4k3/8/8/8/8/3p4/4P3/NNN1K3 w - - 0 1");
    ASSERT_TRUE(current->material & MATERIAL_OVERFLOW);
    make_move<White>(parse_move("e2d3"));
    EXPECT_TRUE(current->material & MATERIAL_OVERFLOW);

    // A promotion that stays in range leaves the bit clear; a second queen is
    // in range, a third is not.
    setup_fen("4k3/P7/8/8/8/8/8/Q3K3 w - - 0 1");
    make_move<White>(parse_move("a7a8q"));
    EXPECT_FALSE(current->material & MATERIAL_OVERFLOW);
    setup_fen("4k3/P7/8/8/8/8/8/QQ2K3 w - - 0 1");
    make_move<White>(parse_move("a7a8q"));
    EXPECT_TRUE(current->material & MATERIAL_OVERFLOW);
    // A bishop of the other square colour makes a pair, not an excess.
    setup_fen("4k3/1P6/8/8/8/8/8/2B1K3 w - - 0 1");
    make_move<White>(parse_move("b7b8b"));   // b8 is dark, like c1
    EXPECT_TRUE(current->material & MATERIAL_OVERFLOW);
    setup_fen("4k3/P7/8/8/8/8/8/2B1K3 w - - 0 1");
    make_move<White>(parse_move("a7a8b"));   // a8 is light
    EXPECT_FALSE(current->material & MATERIAL_OVERFLOW);
}

TEST_F(MakeMoveTest, MovedPieceAndCaptured) {
    setup_fen("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    make_move<White>(parse_move("b7b8q"));
    EXPECT_EQ(current->moved_piece, WHITE_PAWN);
    EXPECT_EQ(current->captured, EMPTY);
    EXPECT_EQ(pos.board[B8], WHITE_QUEEN);

    setup_fen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    make_move<White>(parse_move("e5d6"));
    EXPECT_EQ(current->captured, EMPTY);   // en passant records no victim
    EXPECT_EQ(pos.board[D5], EMPTY);

    setup_fen("4k3/8/8/8/8/8/8/r2NK3 w - - 0 1");
    ply_stack[1].pick_flags = 1;
    ply_stack[1].killers[0] = 77;
    make_move<White>(parse_move("e1e2"));
    make_move<Black>(parse_move("a1d1"));
    EXPECT_EQ(current->captured, WHITE_KNIGHT);
    EXPECT_EQ(current->moved_piece, BLACK_ROOK);
    EXPECT_EQ(ply_stack[1].pick_flags, 0);
    EXPECT_EQ(ply_stack[1].killers[0], 77);   // killers persist across visits
}

TEST_F(MakeMoveTest, NullMoveFields) {
    setup_fen("4k3/8/8/8/3p4/8/4P3/R3K2B w Q - 0 1");
    make_move<White>(parse_move("e2e4"));
    ASSERT_EQ(current->ep_square, E3);
    PlyState* before = current;
    before->eval = 123;
    before->eval_key = before->key;
    before->white_attacks = 0x1234;
    before->black_attacks = 0x5678;
    before->white_pawn_attacks = 0x9a;
    before->black_pawn_attacks = 0xbc;
    before->black_king_blockers = 0xde;
    before->white_king_blockers = 0xf0;
    before->threatened = 0x42;
    before->fifty = 7;

    std::memset(before + 1, 0xa5, sizeof(PlyState));
    make_null_move();
    EXPECT_EQ(current, before + 1);
    EXPECT_EQ(current->key, before->key ^ zob_turn ^ zob_ep[E3 & 7]);
    EXPECT_EQ(current->pawn_key, before->pawn_key);
    EXPECT_EQ(current->eval_key, 0u);
    EXPECT_EQ(current->turn, White);
    EXPECT_EQ(current->castle_flags, WHITE_OOO);
    EXPECT_EQ(current->fifty, 0);
    EXPECT_EQ(current->ep_square, 0);
    EXPECT_EQ(current->captured, 0);
    EXPECT_EQ(current->move, 0);
    EXPECT_EQ(current->pick_flags, 0);
    EXPECT_EQ(current->material, before->material);
    EXPECT_EQ(current->pst, before->pst);
    EXPECT_EQ(current->eval, -123);
    EXPECT_EQ(current->white_attacks, 0x1234u);
    EXPECT_EQ(current->black_attacks, 0x5678u);
    EXPECT_EQ(current->white_pawn_attacks, 0x9au);
    EXPECT_EQ(current->black_pawn_attacks, 0xbcu);
    EXPECT_EQ(current->black_king_blockers, 0xdeu);
    EXPECT_EQ(current->white_king_blockers, 0xf0u);
    EXPECT_EQ(current->threatened, 0x42u);
    EXPECT_EQ(current->attacks[A1], before->attacks[A1]);
    EXPECT_EQ(current->attacks[H1], before->attacks[H1]);
    EXPECT_EQ(key_history[key_history_count], current->key);
    expect_matches_setup("null move");
}

}  // namespace
