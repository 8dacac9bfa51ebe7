// The position command, the move notation and the checks in front of the
// board for what a GUI may send.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/board.h"
#include "board/castling.h"
#include "board/fen.h"
#include "engine/position_command.h"
#include "engine/uci.h"
#include "support/engine_fixture.h"

namespace {

// Hands one line to position_command through the shared input_line buffer. strncpy fills the rest
// of the buffer with zeros after a short text, so nothing of a longer earlier command survives. It
// writes at most INPUT_LINE_SIZE - 1 characters and leaves the last byte alone, so that byte must
// already be zero when a line fills the buffer.
void run(const std::string& line) {
    std::strncpy(input_line, line.c_str(), INPUT_LINE_SIZE - 1);
    position_command();
}

// Sets up fen on the shared board to get its key, so the position under test is gone afterwards.
// Save everything needed from current before calling it.
uint64_t key_of(const char* fen) {
    parse_fen(fen);
    return current->key;
}

class PositionCommandTest : public ::testing::Test {
protected:
    void SetUp() override { init_engine_for_tests(); }
};

TEST_F(PositionCommandTest, MovesAreCopiedToTheRootAndKeepTheirKeys) {
    run("position startpos moves e2e4 e7e5");
    // The moves leave no trace on the ply stack: the final position lies in the root record, and
    // only the key history remembers the way there.
    EXPECT_EQ(current, ply_stack);
    // The count is also the index of the current key: entry 0 is the start position, entry 1
    // follows e2e4 and entry 2 follows e7e5.
    EXPECT_EQ(key_history_count, 2);
    EXPECT_EQ(pos.board[E4], WHITE_PAWN);
    EXPECT_EQ(pos.board[E5], BLACK_PAWN);
    const uint64_t after = current->key;
    const uint64_t first = key_history[0];
    EXPECT_EQ(key_history[2], after);
    EXPECT_EQ(first, key_of(START_FEN));
    // The FEN names no en passant square although e7e5 was a double step. No white pawn can
    // capture on e6, so both keys must agree.
    EXPECT_EQ(after, key_of("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"));
}

TEST_F(PositionCommandTest, FenAndMovesAreFoundAnywhereInTheLine) {
    run("position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    EXPECT_EQ(pos.board[H1], WHITE_ROOK);
    EXPECT_EQ(key_history_count, 0);
    // Flag 1 stands for the K of the FEN, White's king-side right.
    EXPECT_EQ(current->castle_flags, 1);

    run("position moves e2e4");   // no "fen ": from the start position
    EXPECT_EQ(pos.board[E4], WHITE_PAWN);
    EXPECT_EQ(current->turn, Black);

    run("position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 moves e1g1");
    EXPECT_EQ(pos.board[G1], WHITE_KING);
    EXPECT_EQ(pos.board[F1], WHITE_ROOK);
}

TEST_F(PositionCommandTest, TextToMoveSetsTheFlagsOfThePosition) {
    // One position serves all the flags: a white pawn on e7 beside a knight on d8, a king and rook
    // ready to castle, and d6 open to en passant. The black king stands on e8, so e7e8q could
    // never be played; text_to_move only translates and does not test legality.
    parse_fen("3nk3/4P3/8/3pP3/8/8/8/4K2R w K d6 0 1");
    EXPECT_EQ(text_to_move("e7e8q"), make_move_value(E7, E8, FLAG_PROMO_Q));
    EXPECT_EQ(text_to_move("e7e8r"), make_move_value(E7, E8, FLAG_PROMO_R));
    EXPECT_EQ(text_to_move("e7e8n"), make_move_value(E7, E8, FLAG_PROMO_N));
    EXPECT_EQ(text_to_move("e7e8b"), make_move_value(E7, E8, FLAG_PROMO_BL));   // e8 is light
    EXPECT_EQ(text_to_move("e7d8b"), make_move_value(E7, D8, FLAG_PROMO_BD));   // d8 is dark
    EXPECT_EQ(text_to_move("e7e8Q"), make_move_value(E7, E8));                  // upper case is no promotion
    EXPECT_EQ(text_to_move("e1g1"), make_move_value(E1, G1, FLAG_CASTLE));
    EXPECT_EQ(text_to_move("e5d6"), make_move_value(E5, D6, FLAG_EP));
    EXPECT_EQ(text_to_move("h1h2"), make_move_value(H1, H2));

    parse_fen("4k3/8/8/3pP3/8/8/8/4KN2 w - d6 0 1");
    ASSERT_EQ(current->ep_square, D6);
    // Only a pawn captures en passant.
    parse_fen("4k3/8/8/3pP3/8/2N5/8/4K3 w - d6 0 1");
    EXPECT_EQ(text_to_move("c3d5"), make_move_value(C3, D5));
}

// Checks the direction from move to text. Both bishop flags print as b, since the square colour
// follows from the target square, and castling prints as the king's own two-square step.
TEST_F(PositionCommandTest, MoveTextRoundTrips) {
    const Move moves[] = {make_move_value(E2, E4),
                          make_move_value(E1, G1, FLAG_CASTLE),
                          make_move_value(E5, D6, FLAG_EP),
                          make_move_value(A7, A8, FLAG_PROMO_Q),
                          make_move_value(B2, A1, FLAG_PROMO_N),
                          make_move_value(G7, H8, FLAG_PROMO_BD),
                          make_move_value(C7, C8, FLAG_PROMO_R)};
    const char* texts[] = {"e2e4", "e1g1", "e5d6", "a7a8q", "b2a1n", "g7h8b", "c7c8r"};
    for (int i = 0; i < 7; ++i) {
        // The longest text has five characters and a terminator, so eight bytes are enough.
        char out[8];
        move_to_text(moves[i], out);
        EXPECT_STREQ(out, texts[i]);
    }
}

// Only the form counts here: two squares on the board and an optional promotion letter. h1h8n
// passes although no pawn can make that move; such moves have to be stopped by the legality check.
TEST_F(PositionCommandTest, MoveSyntax) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {{"e2e4", true}, {"a7a8q", true}, {"h1h8n", true}, {"e2e4k", false}, {"e2e", false},
                 {"i2e4", false}, {"e0e4", false}, {"e2e9", false}, {"0000", false}, {"e2e4qq", false}};
    for (const Case& c : cases) EXPECT_EQ(is_move_syntax(c.text, int(std::strlen(c.text))), c.ok) << c.text;
}

TEST_F(PositionCommandTest, RefusedFensKeepThePreviousPosition) {
    const char* refused[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP",                          // truncated
        "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",     // digit 9
        "rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",    // nine squares
        "rnbqkbnr/pppppppp/7/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",     // seven squares
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1",   // nine ranks
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",                   // no side
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",     // bad side
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkx - 0 1",     // castling letter
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq z9 0 1",    // en passant off the board
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e 0 1",     // en passant field cut short
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1",     // unknown letter
        "8/8/8/8/8/8/8/8 w - - 0 1",                                    // no kings
        "4k3/8/8/8/8/8/8/4KK2 w - - 0 1",                               // two white kings
        "4k2P/8/8/8/8/8/8/4K3 w - - 0 1",                               // pawn on the last rank
        "4k3/8/8/8/8/8/8/p3K3 w - - 0 1",                               // pawn on the first rank
        "4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1",                        // nine black pawns
        "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1",                             // White could take the king
        "4k3/8/8/8/8/8/8/4K3 b - - 0 1 extra",                          // fine: the rest is ignored
    };
    char out[FEN_SETUP_SIZE];
    // Entries 0 to 16 must be refused. Entry 17 is the accepted one and is checked after the loop,
    // so a new refused FEN goes before it and both numbers move up.
    for (int i = 0; i < 17; ++i) {
        EXPECT_NE(check_fen(refused[i], int(std::strlen(refused[i])), out), nullptr) << refused[i];
        run("position startpos moves e2e4");
        const uint64_t before = current->key;
        // e7e5 would be legal in the position left by the command before. An unchanged key
        // therefore shows that the refused FEN was not set up and also that its move list was not
        // played on the old board.
        run(std::string("position fen ") + refused[i] + " moves e7e5");
        EXPECT_EQ(current->key, before) << refused[i];
    }
    EXPECT_EQ(check_fen(refused[17], int(std::strlen(refused[17])), out), nullptr);
    // More than 16 pieces for one side (nine pawns would also be refused).
    const char* crowd = "4k3/8/8/8/NNNNNNNN/NNNNNNNN/N7/4K3 w - - 0 1";
    // Seventeen knights and the king make 18 pieces. There are no pawns, so the pawn limit cannot
    // be what refuses it.
    EXPECT_NE(check_fen(crowd, int(std::strlen(crowd)), out), nullptr);
}

// On success check_fen writes a setup text with four fields: castling letters in the order KQkq,
// rights dropped when king or rook is not at home, missing fields as a dash, and no move counters.
// An en passant square survives only on the rank behind the opponent's pawn, so d3 is dropped with
// White to move and kept with Black to move.
TEST_F(PositionCommandTest, AcceptedFensAreNormalisedForTheBoard) {
    struct Case {
        const char* fen;
        const char* setup;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w qkQK - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -"},
        {"r3k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R3K3 w Qkq -"},    // no h1 rook
        {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R4K1R w kq -"},   // king moved
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "4k3/8/8/3pP3/8/8/8/4K3 w - d6"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d3 0 1", "4k3/8/8/3pP3/8/8/8/4K3 w - -"},     // wrong rank: dropped
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3", "4k3/8/8/8/3Pp3/8/8/4K3 b - d3"},
        {"4k3/8/8/8/8/8/8/4K3 b", "4k3/8/8/8/8/8/8/4K3 b - -"},                     // no castling field
    };
    char out[FEN_SETUP_SIZE];
    for (const Case& c : cases) {
        ASSERT_EQ(check_fen(c.fen, int(std::strlen(c.fen)), out), nullptr) << c.fen;
        EXPECT_STREQ(out, c.setup) << c.fen;
    }
    // The normalised text is what the board gets.
    run("position fen r3k2r/8/8/8/8/8/8/R3K2R w qkQK - 0 1");
    // 15 is all four rights together, so the letters given as qkQK all reached the board.
    EXPECT_EQ(current->castle_flags, 15);
}

// With UCI_Chess960 the castling field is X-FEN or Shredder-FEN and reaches
// the board as rook files; a right that does not fit the board is refused.
TEST_F(PositionCommandTest, Chess960CastlingFields) {
    struct Case {
        const char* fen;
        const char* setup;   // null: refused
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha -"},
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
         "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf -"},
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w qkQK - 2 9",
         "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf -"},
        // X-FEN: K the outermost rook, a file letter an inner one.
        {"1r2k1rr/8/8/8/8/8/8/1R2K1RR w KQkq - 0 1", "1r2k1rr/8/8/8/8/8/8/1R2K1RR w HBhb -"},
        {"1r2k1rr/8/8/8/8/8/8/1R2K1RR w Gg - 0 1", "1r2k1rr/8/8/8/8/8/8/1R2K1RR w Gg -"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/4K3 w - -"},
        {"rnbq1bnr/ppppkppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", nullptr},   // k without its king
        {"4k3/8/8/8/8/8/8/R3K3 w K - 0 1", nullptr},                               // no rook on the king side
        {"4k3/8/8/8/8/8/8/R3K3 w H - 0 1", nullptr},                               // no rook on h1
        {"4k3/8/8/8/8/8/8/R3K3 w E - 0 1", nullptr},                               // the king's own file
        {"4k3/8/8/8/8/8/8/4K1RR w GH - 0 1", nullptr},                             // two rooks, one wing
        {"4k3/8/8/8/8/8/8/4K2R w Kx - 0 1", nullptr},
    };
    char out[FEN_SETUP_SIZE];
    for (const Case& c : cases) {
        const char* why = check_fen(c.fen, int(std::strlen(c.fen)), out, true);
        if (!c.setup) {
            EXPECT_NE(why, nullptr) << c.fen;
            continue;
        }
        ASSERT_EQ(why, nullptr) << c.fen;
        EXPECT_STREQ(out, c.setup) << c.fen;
    }
    // Standard chess knows no rook files.
    const char* shredder = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1";
    EXPECT_NE(check_fen(shredder, int(std::strlen(shredder)), out), nullptr);

    // The same rights give the same key however they are written, and a
    // right to the inner rook another.
    EXPECT_EQ(key_of("1r2k1rr/8/8/8/8/8/8/1R2K1RR w HBhb - 0 1"), key_of("1r2k1rr/8/8/8/8/8/8/1R2K1RR w BHbh - 0 1"));
    EXPECT_NE(key_of("1r2k1rr/8/8/8/8/8/8/1R2K1RR w Hh - 0 1"), key_of("1r2k1rr/8/8/8/8/8/8/1R2K1RR w Gg - 0 1"));
    EXPECT_EQ(key_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1"), key_of(START_FEN));
}

// Castling as the king's two-square move, and with UCI_Chess960 as the king
// taking its own rook, in both directions.
TEST_F(PositionCommandTest, CastlingNotationByMode) {
    struct Case {
        const char* fen;
        const char* text;
        int chess960;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", "e1h1", 1},
        {"r3k2r/8/8/8/8/8/8/R3K2R b HAha - 0 1", "e8a8", 1},
        {"r4kr1/8/8/8/8/8/8/R4KR1 w GAga - 0 1", "f1g1", 1},   // the king onto its rook's square
        {"1r4kr/8/8/8/8/8/8/1R4KR b HBhb - 0 1", "g8h8", 1},   // the king stays
        {"rkr5/8/8/8/8/8/8/RKR5 w CAca - 0 1", "b1c1", 1},
    };
    for (const Case& c : cases) {
        chess960_option = c.chess960;
        parse_fen(c.fen);
        const Move m = text_to_move(c.text);
        EXPECT_EQ(move_flag(m), FLAG_CASTLE) << c.text;
        char back[8];
        move_to_text(m, back);
        EXPECT_STREQ(back, c.text);
    }
    // Without the option the king taking its rook is no castling.
    chess960_option = 0;
    parse_fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_EQ(move_flag(text_to_move("e1h1")), 0u);
}

TEST_F(PositionCommandTest, TheFirstIllegalMoveEndsTheList) {
    // e1e3 is well formed but illegal. The list ends there, so g1f3 is not played although it
    // would be legal, and two plies remain with White to move.
    run("position startpos moves e2e4 e7e5 e1e3 g1f3");
    EXPECT_EQ(key_history_count, 2);
    EXPECT_EQ(current->turn, White);
    // 0000 already fails the syntax check and ends the list after one ply.
    run("position startpos moves e2e4 0000 e7e5");
    EXPECT_EQ(key_history_count, 1);
    run("position startpos moves z9z9");
    EXPECT_EQ(key_history_count, 0);
    run("position startpos moves e7e5");   // Black's move with White to move
    EXPECT_EQ(key_history_count, 0);
    run("position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1");
    EXPECT_EQ(pos.board[G1], WHITE_KING);
    // Bits 1 and 4 are White's two rights; castling must clear both.
    EXPECT_EQ(current->castle_flags & 5, 0);
}

TEST_F(PositionCommandTest, UnderPromotionsAreAccepted) {
    run("position fen 1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8r");
    EXPECT_EQ(pos.board[A8], WHITE_ROOK);
    run("position fen 1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7b8b");
    // b8 is a dark square, so the letter b has to become the dark-squared bishop.
    EXPECT_EQ(pos.board[B8], WHITE_BISHOP_DARK);
    run("position fen 1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8");   // no piece: illegal
    EXPECT_EQ(pos.board[A7], WHITE_PAWN);
}

TEST_F(PositionCommandTest, LongGamesFitTheKeyHistory) {
    // Knights out and back 1000 times: 4000 plies, none of them irreversible.
    std::string line = "position startpos moves";
    for (int i = 0; i < 1000; ++i) line += " g1f3 g8f6 f3g1 f6g8";
    // A longer line would be cut by run, and the test would then play fewer moves than it claims.
    // Each round adds 20 characters, about 20,000 in all.
    ASSERT_LT(line.size(), size_t(INPUT_LINE_SIZE));
    // Taken before the command runs, because key_of replaces the position on the board.
    const uint64_t start = key_of(START_FEN);
    run(line);
    EXPECT_EQ(current->key, start);   // the start position again
    EXPECT_LT(key_history_count, KEY_HISTORY_SIZE - 128);
    EXPECT_EQ(key_history[key_history_count], current->key);
    // The position four plies back is the same one: still found.
    EXPECT_EQ(key_history[key_history_count - 4], current->key);
}

}  // namespace
