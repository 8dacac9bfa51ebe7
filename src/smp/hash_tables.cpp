#include "smp/hash_tables.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>

#include "platform/output.h"
#include "platform/process_state.h"
#include "platform/shared_memory.h"
#include "search/tt.h"
#include "smp/children.h"

namespace {

SharedMapping main_mapping;
SharedMapping pv_mapping;

// Tables no search has written to since they were mapped or cleared read
// as zeros: clearing them has nothing to do.
bool main_fresh, pv_fresh;

// The storage of a new table is reserved by a thread of the main process
// while the engine answers its first commands; its result is looked at
// before anything replaces or clears the tables, and before each search.
pthread_t reserver;
bool reserving;
bool reserve_pv, reserve_main;   // what the running thread reserves
int pv_error, main_error;        // its results (0 = reserved)
int reserved_done;               // set by the thread when it has finished
int cancel_main;                 // set when the main table is to be replaced

void* reserve_tables(void*) {
    if (reserve_pv) pv_error = reserve_shared_mapping(pv_mapping);
    if (reserve_main) main_error = reserve_shared_mapping(main_mapping, &cancel_main);
    __atomic_store_n(&reserved_done, 1, __ATOMIC_RELEASE);
    return nullptr;
}

void start_reservation(bool pv, bool main) {
    reserve_pv = pv;
    reserve_main = main;
    pv_error = main_error = 0;
    reserved_done = 0;
    cancel_main = 0;
    reserving = pthread_create(&reserver, nullptr, reserve_tables, nullptr) == 0;
    // Without a thread the reservation is made at once.
    if (!reserving) reserve_tables(nullptr);
}

// Waits for the reservation; true when both tables it reserved are backed
// (or the main one was given up because it is being replaced).
bool finish_reservation() {
    if (reserving) pthread_join(reserver, nullptr);
    reserving = false;
    if (main_error == ECANCELED) main_error = 0;
    return pv_error == 0 && main_error == 0;
}

bool map_main(int entries) {
    char name[64];
    snprintf(name, sizeof name, "VARN_HASH_%d", owner_id);
    SharedMapping fresh;
    if (!create_shared_mapping(name, size_t(entries) * sizeof(TtEntry), fresh)) return false;
    release_shared_mapping(main_mapping);
    main_mapping = fresh;
    hash_base = static_cast<TtEntry*>(main_mapping.base);
    hash_entries = entries;
    hash_mask = entries - BUCKET_ENTRIES;
    // What searches wrote so far is now only in the PV table.
    if (hash_tables_written) pv_fresh = false;
    hash_tables_written = false;
    main_fresh = true;
    return true;
}

// Memory ran short while a table was reserved: the main table shrinks until
// its storage can be reserved, with one line to say so, and children that
// share the old table start again on the new one.
void settle_reservation() {
    const bool pv_failed = pv_error != 0, main_failed = main_error != 0;
    pv_error = main_error = 0;
    if (pv_failed) print_line("info string cannot reserve memory for the PV hash table\n");
    if (!main_failed) return;
    const int wanted = hash_entries;
    int entries = wanted / 2;
    for (; entries >= 65536; entries /= 2)
        if (map_main(entries) && reserve_shared_mapping(main_mapping) == 0) break;
    if (entries < 65536) {
        print_line("info string cannot reserve memory for the hash table\n");
        std::exit(1);
    }
    print_line("info string cannot reserve %d MB for the hash table, using %d MB\n", wanted / 65536, entries / 65536);
    if (running_children()) replace_children();
}

}  // namespace

bool map_inherited_hash_tables(int pv_fd, int main_fd) {
    if (!map_inherited_mapping(pv_fd, size_t(PV_HASH_ENTRIES) * sizeof(PvEntry), pv_mapping)) return false;
    if (!map_inherited_mapping(main_fd, size_t(hash_entries) * sizeof(TtEntry), main_mapping)) return false;
    pv_base = static_cast<PvEntry*>(pv_mapping.base);
    hash_base = static_cast<TtEntry*>(main_mapping.base);
    hash_mask = hash_entries - BUCKET_ENTRIES;
    return true;
}

int pv_hash_fd() { return pv_mapping.fd; }
int main_hash_fd() { return main_mapping.fd; }

bool map_hash_tables() {
    // The main table is replaced below: the rest of its reservation (up to
    // a second or more for 1 GiB) is not waited for.
    __atomic_store_n(&cancel_main, 1, __ATOMIC_RELAXED);
    if (!finish_reservation()) settle_reservation();
    bool new_pv = false;
    if (!pv_mapping.base) {
        char name[64];
        snprintf(name, sizeof name, "VARN_PV_HASH_%d", owner_id);
        if (!create_shared_mapping(name, size_t(PV_HASH_ENTRIES) * sizeof(PvEntry), pv_mapping)) {
            print_line("info string cannot map the PV hash table\n");
            std::exit(1);
        }
        pv_base = static_cast<PvEntry*>(pv_mapping.base);
        pv_fresh = new_pv = true;
    }

    const int wanted = hash_entries;
    if (map_main(wanted)) {
        start_reservation(new_pv, true);
        return true;
    }

    if (main_mapping.base) {
        const int kept = int(main_mapping.size / sizeof(TtEntry));
        hash_entries = kept;
        hash_mask = kept - BUCKET_ENTRIES;
        print_line("info string cannot map a hash table of %d MB, keeping %d MB\n", wanted / 65536,
                   kept / 65536);
        // Its reservation may have been given up above.
        start_reservation(new_pv, true);
        return false;
    }
    for (int entries = wanted / 2; entries >= 65536; entries /= 2) {
        if (map_main(entries)) {
            print_line("info string cannot map a hash table of %d MB, using %d MB\n", wanted / 65536,
                       entries / 65536);
            start_reservation(new_pv, true);
            return false;
        }
    }
    print_line("info string cannot map the hash table\n");
    std::exit(1);
}

void check_hash_tables() {
    if (!reserving || !__atomic_load_n(&reserved_done, __ATOMIC_ACQUIRE)) return;
    if (!finish_reservation()) settle_reservation();
}

void clear_hash_tables() {
    tt_generation = 1;
    if (hash_tables_written) main_fresh = pv_fresh = false;
    hash_tables_written = false;
    if (main_fresh && pv_fresh) return;
    // Only a table that is still being brought in must be waited for.
    const bool wait = reserving && ((!main_fresh && reserve_main) || (!pv_fresh && reserve_pv));
    if (wait && !finish_reservation()) settle_reservation();
    // The reservation brought every page into this process, so zeroing runs
    // at memory speed (a 1 GiB table in some tens of milliseconds).
    if (!main_fresh) std::memset(main_mapping.base, 0, main_mapping.size);
    if (!pv_fresh) std::memset(pv_mapping.base, 0, pv_mapping.size);
    main_fresh = pv_fresh = true;
}
