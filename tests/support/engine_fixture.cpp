/*
 * Fills the engine's process-wide globals on the first call; later calls return at once, so a
 * position set through setup_fen survives them.
 */
#include "support/engine_fixture.h"

#include <cstring>
#include <unistd.h>

#include "board/fen.h"
#include "engine/startup.h"
#include "eval/evaluate.h"
#include "movegen/history.h"
#include "platform/cpu.h"
#include "platform/process_state.h"
#include "root/time_control.h"
#include "search/tt.h"
#include "smp/hash_tables.h"

void init_engine_for_tests() {
    static bool done = false;
    if (done) return;
    done = true;
    has_popcnt = cpu_has_popcnt();
    owner_id = int(getpid());
    build_tables();
    hash_entries = 65536;
    // Works as a mask because the size is a power of two: 65532 clears the low two bits, so 65535
    // gives 65532.
    hash_mask = hash_entries - 4;
    map_hash_tables();
    clear_hash_tables();
    reset_history();
    std::memset(gain, 0, sizeof gain);
    parse_fen(START_FEN);
    poll_input = 0;   // the tests' standard input is not a GUI
}

void setup_fen(const std::string& fen) { parse_fen(fen.c_str()); }
