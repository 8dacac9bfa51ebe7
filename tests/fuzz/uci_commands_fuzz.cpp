// libFuzzer target: whole command lines through the dispatcher. The input is
// split into lines as the line reader splits standard input. Searches are
// bounded by a node limit appended to every go line; bench, perft and epd,
// whose cost the input could make unbounded, are left out. "quit" and the
// end of input come back here through before_exit instead of ending the
// process, and a restart (Hash, Threads) is caught here and followed by what
// main does after its restart point, with the hash table kept at 1 MB.
#include <csetjmp>
#include <cstdint>
#include <cstring>

#include "engine/text.h"
#include "engine/uci.h"
#include "fuzz_support.h"
#include "platform/process_state.h"
#include "root/time_control.h"
#include "search/tt.h"
#include "smp/children.h"
#include "smp/hash_tables.h"
#include "smp/shared_area.h"
#include "smp/split_point.h"

namespace {

constexpr int MAX_SEARCHES = 8;            // go lines executed per input
constexpr const char* NODE_LIMIT = " nodes 2000";
constexpr int SMALL_HASH = 65536;          // entries: 1 MB

jmp_buf exit_jump;
const uint8_t* input;
size_t input_size;
size_t input_at;      // next byte of the input to read; kept outside the frame for the jumps
int searches;

[[noreturn]] void return_to_fuzzer() { longjmp(exit_jump, 1); }

// The next line of the input into input_line as the line reader would give
// it; false at the end of the input (a last line without a line feed is not
// executed).
bool next_line() {
    for (;;) {
        const void* lf = std::memchr(input + input_at, '\n', input_size - input_at);
        if (!lf) return false;
        size_t len = size_t(static_cast<const uint8_t*>(lf) - (input + input_at));
        const uint8_t* line = input + input_at;
        input_at += len + 1;
        if (len > 0 && line[len - 1] == '\r') --len;
        if (len >= INPUT_LINE_SIZE) continue;
        std::memcpy(input_line, line, len);
        input_line[len] = 0;
        return true;
    }
}

// Whether the line is run, and the node limit added to a go line. The words
// are split as the dispatcher splits them.
bool admit_line() {
    const Tokens t(input_line);
    if (t.count > 0 && (t.equals(0, "bench") || t.equals(0, "perft"))) return false;
    if (std::strcmp(input_line, "epd") == 0) return false;
    if (std::strncmp(input_line, "go", 2) != 0) return true;
    if (t.count >= 2 && t.equals(0, "go") && t.equals(1, "perft")) return false;
    if (++searches > MAX_SEARCHES) return false;
    const size_t len = std::strlen(input_line);
    if (t.count > 1000 || len + std::strlen(NODE_LIMIT) >= INPUT_LINE_SIZE) return false;
    std::memcpy(input_line + len, NODE_LIMIT, std::strlen(NODE_LIMIT) + 1);
    return true;
}

// What main does at its restart point, for the main process.
void after_restart() {
    stop_split_points(0);
    set_busy(own_slot(), 0);
    clear_process_slots();
    if (requested_processes != 0) process_count = requested_processes;
    if (hash_entries != SMALL_HASH) {
        hash_entries = SMALL_HASH;
        hash_mask = hash_entries - 4;
        hash_remap = 1;
    }
    if (hash_remap) map_hash_tables();
    shared_area->hash_entries = hash_entries;
    reset_engine(hash_remap);
    ++startup_count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    init_engine_for_fuzzing();
    before_exit = return_to_fuzzer;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    input = data;
    input_size = size;
    input_at = 0;
    searches = 0;

    // Every input starts from the same engine: default options, one
    // process, a fresh game.
    multipv = 1;
    ponder_option = 0;
    pv_hash_option = 1;
    cpu_time_option = 0;
    chess960_option = 0;
    process_count = 1;
    requested_processes = 0;
    hash_remap = 0;
    reset_engine(1);

    if (setjmp(exit_jump)) return 0;
    if (setjmp(restart_context)) after_restart();
    while (next_line())
        if (admit_line()) execute_command();
    return 0;
}
