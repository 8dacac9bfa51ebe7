/*
 * Brings the engine up as a single process, opening the shared area before anything is stored in
 * it.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include "engine/startup.h"
#include "engine/uci.h"
#include "platform/cpu.h"
#include "platform/process_state.h"
#include "root/time_control.h"
#include "search/tt.h"
#include "smp/hash_tables.h"
#include "smp/shared_area.h"

void init_engine_for_fuzzing() {
    const int null = open("/dev/null", O_WRONLY);
    // Standard error is left alone, so crash reports still show.
    if (null >= 0) dup2(null, 1);
    has_popcnt = cpu_has_popcnt();
    owner_id = int(getpid());
    process_index = 0;
    cpu_count = 1;
    process_count = 1;
    open_shared_area();
    build_tables();
    hash_entries = 65536;
    // 65536 - 4 is 0xFFFC, so a masked index is a multiple of four below the entry count.
    hash_mask = hash_entries - 4;
    map_hash_tables();
    shared_area->hash_entries = hash_entries;
    poll_input = 0;
    reset_engine(1);
    startup_count = 1;
}
