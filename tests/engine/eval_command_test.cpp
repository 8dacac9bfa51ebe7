/*
 * Checks that eval_command prints "eval ", the root score and a newline, and that current and the
 * gain table come through unchanged. Each test takes its expected score from evaluate_fen before
 * it sets up the board.
 */
#include "engine/eval_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>
#include <unistd.h>

#include "board/board.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "eval/mirror_check.h"
#include "support/engine_fixture.h"

namespace {

// Runs eval_command with standard output sent to a temporary file.
std::string eval_command_output() {
    // Text still buffered must leave through the real descriptor first, or it would land in the
    // temporary file.
    std::fflush(stdout);
    FILE* tmp = std::tmpfile();
    const int saved = dup(1);
    dup2(fileno(tmp), 1);
    eval_command();
    dup2(saved, 1);
    close(saved);
    std::string text;
    std::rewind(tmp);
    for (int c; (c = std::fgetc(tmp)) != EOF;) text += char(c);
    std::fclose(tmp);
    return text;
}

TEST(EvalCommand, PrintsTheRootScoreFromTheSideToMove) {
    init_engine_for_tests();
    const char* fen = "4k3/8/4K3/4P3/8/8/8/8 b - - 0 1";
    const int expected = evaluate_fen(fen).eval;
    // Zero reads the same from both sides, so it could not reveal a wrong sign.
    ASSERT_NE(expected, 0);
    setup_fen(fen);
    EXPECT_EQ(eval_command_output(), "eval " + std::to_string(expected) + "\n");
    EXPECT_EQ(current, ply_stack);
}

TEST(EvalCommand, EvaluatesAMoveCopiedToTheRoot) {
    // The position command leaves each played move's record in record 0.
    init_engine_for_tests();
    const int expected =
        evaluate_fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1").eval;
    setup_fen(START_FEN);
    make_move_any(make_move_value(E2, E4));
    ply_stack[0] = *current;
    current = ply_stack;
    // Record 0 now carries a move, and evaluating it must not teach the gain table.
    const std::vector<int16_t> before(&gain[0][0], &gain[0][0] + 16 * 4096);
    EXPECT_EQ(eval_command_output(), "eval " + std::to_string(expected) + "\n");
    EXPECT_TRUE(std::equal(before.begin(), before.end(), &gain[0][0]));
}

}  // namespace
