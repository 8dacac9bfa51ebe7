#include "engine/eval_command.h"

#include "board/board.h"
#include "eval/evaluate.h"
#include "platform/output.h"

void eval_command() {
    PlyState* const saved = current;
    current = ply_stack;
    evaluate_position();
    print_line("eval %d\n", int(ply_stack[0].eval));
    current = saved;
}
