#include "smp/hash_tables.h"

#include <cstdio>
#include <cstdlib>

#include "engine/process_state.h"
#include "platform/output.h"
#include "platform/shared_memory.h"
#include "search/tt.h"

namespace {

SharedMapping main_mapping;
SharedMapping pv_mapping;

bool map_main(int entries) {
    char name[64];
    snprintf(name, sizeof name, "VARN_HASH_%d", owner_id);
    SharedMapping fresh;
    if (!create_shared_mapping(name, size_t(entries) * sizeof(TtEntry), fresh)) return false;
    release_shared_mapping(main_mapping);
    main_mapping = fresh;
    hash_base = static_cast<TtEntry*>(main_mapping.base);
    hash_entries = entries;
    hash_mask = entries - 4;
    main_hash_fresh = true;
    return true;
}

}  // namespace

bool map_inherited_hash_tables(int pv_fd, int main_fd) {
    if (!map_inherited_mapping(pv_fd, size_t(PV_HASH_ENTRIES) * sizeof(PvEntry), pv_mapping)) return false;
    if (!map_inherited_mapping(main_fd, size_t(hash_entries) * sizeof(TtEntry), main_mapping)) return false;
    pv_base = static_cast<PvEntry*>(pv_mapping.base);
    hash_base = static_cast<TtEntry*>(main_mapping.base);
    hash_mask = hash_entries - 4;
    return true;
}

int pv_hash_fd() { return pv_mapping.fd; }
int main_hash_fd() { return main_mapping.fd; }

bool map_hash_tables() {
    if (!pv_mapping.base) {
        char name[64];
        snprintf(name, sizeof name, "VARN_PV_HASH_%d", owner_id);
        if (!create_shared_mapping(name, size_t(PV_HASH_ENTRIES) * sizeof(PvEntry), pv_mapping)) {
            print_line("info string cannot map the PV hash table\n");
            std::exit(1);
        }
        pv_base = static_cast<PvEntry*>(pv_mapping.base);
        pv_hash_fresh = true;
    }

    const int wanted = hash_entries;
    if (map_main(wanted)) return true;

    if (main_mapping.base) {
        const int kept = int(main_mapping.size / sizeof(TtEntry));
        hash_entries = kept;
        hash_mask = kept - 4;
        print_line("info string cannot map a hash table of %d MB, keeping %d MB\n", wanted / 65536,
                   kept / 65536);
        return false;
    }
    for (int entries = wanted / 2; entries >= 65536; entries /= 2) {
        if (map_main(entries)) {
            print_line("info string cannot map a hash table of %d MB, using %d MB\n", wanted / 65536,
                       entries / 65536);
            return false;
        }
    }
    print_line("info string cannot map the hash table\n");
    std::exit(1);
}
