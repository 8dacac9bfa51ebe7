// The "eval" command: the static evaluation of the current position.
#pragma once

// Evaluates record 0 and prints "eval <score>" from the side to move's view.
void eval_command();
