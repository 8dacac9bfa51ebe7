// Engine start-up shared by the libFuzzer targets: tables, the shared area,
// a 1 MB hash table and a fresh game, with standard output sent to
// /dev/null so that the engine's lines do not flood the fuzzer's terminal.
#pragma once

void init_engine_for_fuzzing();
