// libFuzzer target: the position command's path, FEN check, set-up and moves
// list, on arbitrary text. The first byte picks "position fen <text>" or
// "position <text>" (bit 0) and standard chess or Chess960 (bit 1). Whatever the command accepted must be a position the
// engine can work with: every legal move made and taken back leaves board,
// keys and records as they were, and the incrementally updated state matches
// its recomputation from the board.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/board_check.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "board/tables.h"
#include "engine/position_command.h"
#include "engine/uci.h"
#include "fuzz_support.h"
#include "movegen/legal_moves.h"

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    init_engine_for_fuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const char* head = (data[0] & 1) ? "position fen " : "position ";
    size_t n = std::strlen(head);
    std::memcpy(input_line, head, n);
    for (size_t i = 1; i < size && n < INPUT_LINE_SIZE - 1; ++i) {
        const char c = char(data[i]);
        if (c == '\n' || c == 0) break;   // the line reader ends a line there
        input_line[n++] = c;
    }
    input_line[n] = 0;

    chess960_option = (data[0] >> 1) & 1;
    parse_fen(START_FEN);
    position_command();

    require(current == ply_stack);
    require(position_is_sound());
    require(incremental_state_ok());
    const Placement before = pos;
    const PlyState root = *current;
    Move moves[MAX_LEGAL_MOVES];
    const int count = legal_moves(moves);
    require(count >= 0 && count <= MAX_LEGAL_MOVES);
    for (int i = 0; i < count; ++i) {
        make_move_any(moves[i]);
        require(incremental_state_ok());
        require(side_to_move() != root.turn);
        unmake_move_any(moves[i]);
        require(current == ply_stack);
        require(std::memcmp(&pos, &before, sizeof pos) == 0);
        require(current->key == root.key && current->pawn_key == root.pawn_key);
    }
    return 0;
}
