#include "engine/eval_command.h"

#include "board/board.h"
#include "eval/evaluate.h"
#include "platform/output.h"

void eval_command() {
    // Between searches the root record is the current one, as the position
    // command leaves it.
    current = ply_stack;
    evaluate_position();
    print_line("eval %d\n", int(current->eval));
}
