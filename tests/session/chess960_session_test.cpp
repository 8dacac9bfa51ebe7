// Chess960 over pipes: the castling fields a GUI sends with UCI_Chess960 on,
// castling given and answered as the king taking its own rook, a castling
// field that does not fit the board refused; and with the option off the
// standard notation as before.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "session/session_support.h"

namespace {

// The king already on g1 castles with h1 (staying where it is) or with b1
// (to c1); Black the same on the eighth rank.
const std::string SHREDDER = "position fen 1r4kr/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HBhb - 0 1";
const std::string XFEN = "position fen 1r4kr/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w KQkq - 0 1";

TEST(Chess960Session, CastlingIsTheKingTakingItsOwnRook) {
    EngineProcess e;
    handshake(e);
    e.send("setoption name UCI_Chess960 value true");

    // Shredder-FEN and X-FEN set up the same rights.
    const std::set<std::string> moves = legal_moves(e, SHREDDER);
    EXPECT_TRUE(moves.count("g1h1") && moves.count("g1b1")) << moves.size();
    EXPECT_FALSE(moves.count("g1g1"));
    EXPECT_EQ(legal_moves(e, XFEN), moves);

    // Both sides castle in the moves list: White keeps its king on g1 and
    // has its rook on f1 (g1h1 is now a king's step), Black has king c8 and
    // rook d8; both rights of each side are gone.
    const std::set<std::string> white = legal_moves(e, SHREDDER + " moves g1h1 g8b8");
    EXPECT_TRUE(white.count("f1e1") && white.count("g1h1"));
    EXPECT_FALSE(white.count("g1b1"));
    const std::set<std::string> black = legal_moves(e, SHREDDER + " moves g1h1 g8b8 a2a3");
    EXPECT_TRUE(black.count("d8e8") && black.count("c8b8"));

    // Castling as the only legal move, answered in the same notation.
    const struct {
        const char* fen;
        const char* move;
    } only[] = {
        {"k7/8/8/8/8/4n2p/r6P/6KR w H - 0 1", "g1h1"},   // the king stays on g1
        {"6kr/R6p/4N2P/8/8/8/8/K7 b k - 0 1", "g8h8"},
        {"k7/8/8/8/8/3n2p1/r5P1/5KRB w G - 0 1", "f1g1"},   // king and rook swap places
    };
    for (const auto& c : only) {
        e.send(std::string("position fen ") + c.fen);
        EXPECT_EQ(held_moves(e), std::set<std::string>{c.move}) << c.fen;
        e.send("go depth 4");
        auto lines = e.read_until("bestmove ", 10000);
        ASSERT_TRUE(lines) << c.fen;
        EXPECT_EQ(split(lines->back())[1], c.move) << c.fen;
        EXPECT_NE((*lines)[lines->size() - 2].find(std::string(" pv ") + c.move), std::string::npos)
            << (*lines)[lines->size() - 2];
    }

    // A right whose rook is not there is refused and the position stays.
    e.send(SHREDDER);
    e.send("position fen 4k3/8/8/8/8/8/8/R3K3 w H - 0 1");
    auto refused = e.read_until("info string", 5000);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->back().find("position refused"), std::string::npos) << refused->back();
    EXPECT_EQ(held_moves(e), moves);

    // The standard start is a Chess960 position too.
    const std::set<std::string> start = legal_moves(e, "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6");
    EXPECT_TRUE(start.count("e1h1"));
    EXPECT_FALSE(start.count("e1g1"));
}

TEST(Chess960Session, StandardNotationWhileTheOptionIsOff) {
    EngineProcess e;
    handshake(e);
    const std::set<std::string> moves = legal_moves(e, "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_TRUE(moves.count("e1g1") && moves.count("e1c1"));
    EXPECT_FALSE(moves.count("e1h1") || moves.count("e1a1"));
    const std::set<std::string> after = legal_moves(e, "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1");
    EXPECT_TRUE(after.count("e8c8"));
    EXPECT_FALSE(after.count("e8a8"));

    // Rook files are no castling letters here.
    e.send("position fen r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1");
    auto refused = e.read_until("info string", 5000);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->back().find("position refused"), std::string::npos) << refused->back();
}

}  // namespace
