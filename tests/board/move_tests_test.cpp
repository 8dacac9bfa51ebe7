// is_pseudo_legal, gives_check, answers_threat and the legality filter on
// small fixtures.
#include <gtest/gtest.h>

#include "board/board.h"
#include "board/move_tests.h"
#include "eval/evaluate.h"
#include "support/engine_fixture.h"

namespace {

// Unlike the other files' plain square arithmetic, a fifth letter overrides the flag argument, so
// rows like "a7a8q" leave their flag column at 0. Reading t[4] is fine for four-letter text,
// because it is then the terminating zero and falls to the default case. Nothing is taken from the
// board, so castling and en passant must be passed in. Example: "a7a8r" gives from 0 + 8 * 6 = 48
// and to 0 + 8 * 7 = 56.
Move mv(const char* t, uint32_t flag = 0) {
    const Square to = (t[2] - 'a') + 8 * (t[3] - '1');
    switch (t[4]) {
    case 'q': flag = FLAG_PROMO_Q; break;
    case 'r': flag = FLAG_PROMO_R; break;
    // Bishops on dark squares have a piece code of their own, so the promotion code has to follow
    // the colour of the target square.
    case 'b': flag = is_dark(to) ? FLAG_PROMO_BD : FLAG_PROMO_BL; break;
    case 'n': flag = FLAG_PROMO_N; break;
    default: break;
    }
    return make_move_value((t[0] - 'a') + 8 * (t[1] - '1'), to, flag);
}

// The result is compared for equality with expected, so the functions under test must return
// exactly 0 or 1, not just some non-zero value.
struct MoveCase {
    const char* fen;
    const char* move;
    uint32_t flag;
    int expected;
    const char* why;
};

// Runs again for every row, so initialisation has to tolerate repeated calls. The order matters:
// the evaluation works on whatever position is loaded, so running it before setup_fen would leave
// results that belong to the previous row.
void setup(const char* fen) {
    init_engine_for_tests();
    setup_fen(fen);
    evaluate_position();
}

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// These rows fix how much the test has to catch by itself. Steps of the king onto attacked squares
// and castling through them are rejected here, while pins are left to LEGALITY. In queen side
// castling b1 must be empty but may be attacked, since the king only crosses d1 and lands on c1.
// Rows that expect 0 mostly differ from a playable move in one respect, so a failure points at a
// single condition.
const MoveCase PSEUDO_LEGAL[] = {
    {START, "e7e5", 0, 0, "the from-square holds an enemy piece"},
    {START, "e3e4", 0, 0, "the from-square is empty"},
    {START, "e2e4", 0, 1, "double push"},
    {START, "g1f3", 0, 1, "knight"},
    {START, "g1e2", 0, 0, "onto an own piece"},
    {START, "f1c4", 0, 0, "slider through a piece"},
    {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", "e2e4", 0, 0, "double push through an occupied square"},
    {"4k3/8/8/8/4n3/8/4P3/4K3 w - - 0 1", "e2e4", 0, 0, "double push onto an occupied square"},
    {"4k3/8/8/8/4n3/8/4P3/4K3 w - - 0 1", "e2e3", 0, 1, "single push"},
    {"4k3/8/8/8/8/4P3/8/4K3 w - - 0 1", "e3e5", 0, 0, "double push from beyond the second rank"},
    {"4k3/8/8/8/8/3n4/4P3/4K3 w - - 0 1", "e2d3", 0, 1, "pawn capture"},
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2d3", 0, 0, "pawn capture onto an empty square"},
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e1", 0, 0, "pawn backwards"},
    {"8/8/8/8/8/3k4/4P3/4K3 w - - 0 1", "e2d3", 0, 0, "taking a king"},
    {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8", 0, 0, "onto the last rank without promotion"},
    {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", 0, 1, "queen promotion"},
    {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8r", 0, 1, "rook promotion (from move text)"},
    {"4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", "g1f3n", 0, 0, "promotion flag on a knight"},
    {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "a1b1", FLAG_CASTLE, 0, "castling flag on a rook"},
    {"r3k2r/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1g1", FLAG_CASTLE, 0, "king side right gone with the rook"},
    {"r3k2r/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", FLAG_CASTLE, 1, "queen side castling"},
    {"4k3/8/8/8/8/8/5r2/R3K2R w KQ - 0 1", "e1g1", FLAG_CASTLE, 0, "f1 attacked"},
    {"4k3/8/8/8/8/8/1r6/R3K2R w KQ - 0 1", "e1c1", FLAG_CASTLE, 1, "b1 attacked does not matter"},
    {"4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", "e1c1", FLAG_CASTLE, 0, "b1 occupied"},
    {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "e8g8", FLAG_CASTLE, 1, "black king side castling"},
    {"r3k2r/8/8/8/8/8/3R4/4K3 b kq - 0 1", "e8c8", FLAG_CASTLE, 0, "d8 attacked"},
    {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1d1", 0, 0, "king onto an attacked square"},
    {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1d2", 0, 1, "king takes the rook"},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1e3", 0, 0, "king two squares"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", FLAG_EP, 1, "en passant"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", "e5d6", FLAG_EP, 0, "no en passant square"},
    {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", "d4e3", FLAG_EP, 1, "black en passant"},
    {"4k3/4p3/8/8/8/8/8/4K3 b - - 0 1", "e7e5", 0, 1, "black double push"},
    {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "a2a1", 0, 0, "black onto the last rank without promotion"},
    {"4k3/8/8/8/8/8/8/B3K3 w - - 0 1", "a1a2", 0, 0, "bishop along a file"},
    // Shapes a torn or colliding hash entry can take.
    {"4k3/8/8/1P1pP3/8/8/8/4K3 w - d6 0 1", "b5d6", FLAG_EP, 0, "en passant from a square not attacking it"},
    {"4k3/8/8/8/8/8/1P6/4K3 w - - 0 1", "b2a1", FLAG_EP, 0, "en passant onto a1 without an en passant square"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1f1", FLAG_CASTLE, 0, "castling flag on a one-square king move"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1d1", FLAG_CASTLE, 0, "castling flag toward the queen side, one square"},
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e3q", 0, 0, "promotion flag on a push short of the last rank"},
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4q", 0, 0, "promotion flag on a double push"},
    {"4k3/8/8/8/8/3p4/4P3/4K3 w - - 0 1", "e2d3n", 0, 0, "promotion flag on a capture short of the last rank"},
};

TEST(MoveTests, IsPseudoLegal) {
    for (const MoveCase& c : PSEUDO_LEGAL) {
        setup(c.fen);
        // The side comes from the loaded FEN, not from the piece on the from-square. That is how
        // e7e5 in the starting position is tried as a White move and has to fail.
        EXPECT_EQ(is_pseudo_legal_any(mv(c.move, c.flag), side_to_move()), c.expected) << c.move << ": " << c.why;
    }
}

// The expected values describe a quick approximation and not exact check detection. A knight
// promotion on e8 counts as a check on a8 although it attacks nothing there, while a queen
// promoting on d8 against a king on d1 yields 0, as does the rook landing on f1 by castling. A
// caller therefore cannot take 0 as proof that no check is given, and an exact version would fail
// these rows.
const MoveCase GIVES_CHECK[] = {
    {"4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", "g1f3", 0, 0, "knight not reaching the king"},
    {"4k3/8/8/5N2/8/8/8/4K3 w - - 0 1", "f5d6", 0, 1, "knight check"},
    {"8/8/8/8/8/8/8/R1K4k w - - 0 1", "c1d1", 0, 0, "blocker moving along the line"},
    {"8/8/8/8/8/8/8/R1K4k w - - 0 1", "c1c2", 0, 1, "the king uncovers the rook"},
    {"4k3/8/8/8/4P3/8/8/4R1K1 w - - 0 1", "e4e5", 0, 0, "pawn pushed along the rook's file"},
    {"4k3/8/8/3p4/4P3/8/8/4R1K1 w - - 0 1", "e4d5", 0, 1, "pawn leaves the file"},
    {"4k3/8/8/8/4P3/8/8/6K1 w - - 0 1", "e4e5", 0, 0, "pawn push"},
    {"8/8/4k3/8/3P4/8/8/6K1 w - - 0 1", "d4d5", 0, 1, "pawn check"},
    {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", 0, 1, "promotion on the king's rank"},
    {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", 0, 1, "any promotion on the king's rank counts"},
    {"kb6/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", 0, 0, "promotion with a piece between"},
    {"8/3P4/8/8/8/8/8/3k1K2 w - - 0 1", "d7d8q", 0, 0, "file check by the new queen is not seen"},
    {"4k3/8/8/8/8/8/8/B3K3 w - - 0 1", "a1c3", 0, 0, "bishop not aligned"},
    {"7k/8/8/8/8/8/8/2B1K3 w - - 0 1", "c1b2", 0, 1, "bishop onto the king's diagonal"},
    {"7k/8/5p2/8/8/8/8/2B1K3 w - - 0 1", "c1b2", 0, 0, "bishop diagonal blocked"},
    {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", 0, 1, "rook check"},
    {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", "d1h5", 0, 1, "queen diagonal check"},
    {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", "d1d7", 0, 1, "queen adjacent"},
    {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", FLAG_CASTLE, 0, "castling-rook checks are not seen"},
    {"4k3/8/8/8/8/8/8/R2K4 b - - 0 1", "e8d7", 0, 0, "king move"},
    {"8/8/8/8/8/8/1p6/4K2k b - - 0 1", "b2b1q", 0, 1, "black promotion on the king's rank"},
    {"8/8/8/8/8/8/1p2K3/7k b - - 0 1", "b2b1q", 0, 0, "black promotion off the king's rank"},
};

TEST(MoveTests, GivesCheck) {
    for (const MoveCase& c : GIVES_CHECK) {
        setup(c.fen);
        const Move m = mv(c.move, c.flag);
        // The colour is a template argument, so the side known only at run time has to be turned
        // into one of two instantiations.
        const int got = side_to_move() == White ? gives_check<White>(m) : gives_check<Black>(m);
        EXPECT_EQ(got, c.expected) << c.move << ": " << c.why;
    }
}

struct ThreatCase {
    const char* fen;
    const char* move;
    // The marker is negative because 0 is a real square, a1, which one of the rows uses as the
    // threatened one.
    Square threatened;   // -1: empty set
    int expected;
    const char* why;
};

// A move answers the threat when the threatened piece itself leaves or when the moved piece guards
// it from its new square without having done so before. That is why a1a2 counts for nothing with a
// knight on a4: the rook already saw a4 through a2 and a3. By contrast b1b2 brings a2 under guard
// for the first time. White is to move in each row, which the fixed White instantiation in the
// test relies on.
const ThreatCase ANSWERS_THREAT[] = {
    {"4k3/8/8/8/8/8/8/R3K1N1 w - - 0 1", "g1f3", -1, 0, "no threat"},
    {"4k3/8/8/8/8/8/8/R3K1N1 w - - 0 1", "g1f3", G1, 1, "the threatened piece moves away"},
    {"4k3/8/8/8/8/8/8/R3K1N1 w - - 0 1", "e1f2", A1, 0, "a king move defends nothing"},
    {"4k3/8/8/8/8/8/8/R3K1N1 w - - 0 1", "e1d1", E1, 1, "the threatened king moves away"},
    {"4k3/8/8/8/3N4/8/8/2B1K3 w - - 0 1", "c1b2", D4, 1, "bishop next to the threatened knight on its diagonal"},
    {"4k3/8/8/8/3N4/8/8/2B1K3 w - - 0 1", "c1d2", D4, 0, "bishop off the knight's diagonal"},
    {"4k3/8/8/8/N7/8/8/R3K3 w - - 0 1", "a1a2", A4, 0, "the rook already guarded a4"},
    {"4k3/8/8/8/8/8/N7/1R2K3 w - - 0 1", "b1b2", A2, 1, "the rook guards a2 anew"},
    {"4k3/8/8/8/3N4/8/8/4K1N1 w - - 0 1", "g1e2", D4, 1, "knight guards d4"},
    {"4k3/8/8/8/3N4/8/8/4K1N1 w - - 0 1", "g1h3", D4, 0, "knight elsewhere"},
    {"4k3/8/8/8/3N4/8/4P3/4K3 w - - 0 1", "e2e3", D4, 1, "pawn guards d4"},
    {"4k3/8/8/8/3N4/8/4P3/4K3 w - - 0 1", "e2e4", D4, 0, "pawn passes it"},
};

TEST(MoveTests, AnswersThreat) {
    for (const ThreatCase& c : ANSWERS_THREAT) {
        setup(c.fen);
        // The marker is replaced by an empty set before bit() could be given a negative square.
        const Bitboard t = c.threatened < 0 ? 0 : bit(c.threatened);
        EXPECT_EQ(answers_threat<White>(mv(c.move), t), c.expected) << c.move << ": " << c.why;
    }
}

// Each move here is already pseudo-legal, so only exposure of the own king decides. En passant
// needs its own rows because two pawns leave the rank at once. With the king on a5, pawns on d5
// and e5 and a rook on h5, neither pawn is pinned alone, yet e5d6 empties both squares and opens
// the rank. A knight on g5 still blocks it, so the same move becomes legal.
const MoveCase LEGALITY[] = {
    {"4k3/4q3/8/8/8/8/4N3/4K3 w - - 0 1", "e2c3", 0, 0, "pinned knight"},
    {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "e2e5", 0, 1, "pinned rook along the pin"},
    {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "e2e7", 0, 1, "pinned rook takes the pinner"},
    {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "e2d2", 0, 0, "pinned rook off the pin"},
    {"4k3/8/8/8/1b6/8/3P4/4K3 w - - 0 1", "d2d3", 0, 0, "pinned pawn push"},
    {"4k3/8/8/8/8/2b5/3P4/4K3 w - - 0 1", "d2c3", 0, 1, "pinned pawn takes the pinner"},
    {"8/8/8/K2pP2r/8/8/8/7k w - d6 0 1", "e5d6", FLAG_EP, 0, "en passant clears the king's rank"},
    {"8/8/8/K2pP1Nr/8/8/8/7k w - d6 0 1", "e5d6", FLAG_EP, 1, "a third piece still shields the rank"},
    {"8/8/8/K2pP3/8/8/8/4r2k w - d6 0 1", "e5d6", FLAG_EP, 1, "the rook is on another rank"},
    {"8/8/8/8/k2Pp2Q/8/8/4K3 b - d3 0 1", "e4d3", FLAG_EP, 0, "black en passant clears the rank for a queen"},
    {"4k3/8/8/8/8/8/4N3/4K3 w - - 0 1", "e2c3", 0, 1, "knight not pinned"},
};

TEST(MoveTests, LegalityFilter) {
    for (const MoveCase& c : LEGALITY) {
        setup(c.fen);
        // The filter is called directly, without is_pseudo_legal before it, so a new row has to
        // hold a move that is pseudo-legal or the result says nothing about pins.
        EXPECT_EQ(is_legal_any(mv(c.move, c.flag), side_to_move()), c.expected) << c.move << ": " << c.why;
    }
}

}  // namespace
