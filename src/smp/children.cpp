#include "smp/children.h"

#include <cstdio>
#include <ctime>
#include <pthread.h>

#include "engine/process_state.h"
#include "platform/clock.h"
#include "platform/output.h"
#include "platform/process.h"
#include "smp/hash_tables.h"
#include "smp/shared_area.h"
#include "smp/split_point.h"

bool child_died;

namespace {

// Process ids of the running children by index; 0 = none. Only real,
// unreaped children are ever signalled.
int child_pids[MAX_PROCESSES];

// The descriptors a child receives, at 3, 4 and 5: the shared area, the PV
// table and the main table.
constexpr int FIRST_CHILD_FD = 3;

int spawn_child(int index) {
    char owner[16], number[16];
    snprintf(owner, sizeof owner, "%d", owner_id);
    snprintf(number, sizeof number, "%d", index);
    const char* const argv[] = {"varn", "child", owner, number, nullptr};
    const int fds[] = {shared_area_fd(), pv_hash_fd(), main_hash_fd()};
    return spawn_self(argv, fds, 3, FIRST_CHILD_FD);
}

void forget_child(int index) {
    child_pids[index] = 0;
    ProcessSlot& slot = shared_area->slots[index];
    set_relaxed(slot.ready, 0);
    __atomic_store_n(&slot.busy, 0, __ATOMIC_RELEASE);
}

void sleep_ms(int ms) {
    timespec t{ms / 1000, long(ms % 1000) * 1000000L};
    nanosleep(&t, nullptr);
}

// Starting a child takes about a millisecond (the spawn returns once the
// child has replaced itself by the executable), so a thread starts them
// while the main process answers its first commands. Everything that looks
// at the children waits for it first.
pthread_t starter;
bool starting;

void* spawn_children(void*) {
    for (int i = 1; i < process_count && i < MAX_PROCESSES; ++i) {
        if (child_pids[i]) continue;
        const int pid = spawn_child(i);
        if (pid < 0) {
            print_line("Error %d\n", -pid);
            continue;
        }
        child_pids[i] = pid;
    }
    return nullptr;
}

}  // namespace

void start_children() {
    await_children();
    if (process_count < 2) return;
    starting = pthread_create(&starter, nullptr, spawn_children, nullptr) == 0;
    if (!starting) spawn_children(nullptr);
}

void await_children() {
    if (starting) pthread_join(starter, nullptr);
    starting = false;
}

void stop_children() {
    await_children();
    for (int i = 1; i < MAX_PROCESSES; ++i)
        if (child_pids[i]) kill_child(child_pids[i]);
    for (int i = 1; i < MAX_PROCESSES; ++i)
        if (child_pids[i]) {
            reap_child(child_pids[i], true);
            forget_child(i);
        }
}

void wait_children_idle(int timeout_ms) {
    await_children();
    const uint64_t until = tick_ms() + uint64_t(timeout_ms);
    for (;;) {
        bool busy = false;
        for (int i = 1; i < MAX_PROCESSES; ++i) {
            if (!child_pids[i]) continue;
            if (reap_child(child_pids[i], false)) {
                forget_child(i);   // an ended child counts as idle
                continue;
            }
            busy |= is_busy(shared_area->slots[i]) != 0;
        }
        if (!busy || tick_ms() >= until) return;
        sleep_ms(1);
    }
}

void check_children() {
    if (starting) return;   // nothing to look at before they are all started
    for (int i = 1; i < MAX_PROCESSES; ++i) {
        if (!child_pids[i] || !reap_child(child_pids[i], false)) continue;
        forget_child(i);
        child_died = true;
        // A lock it held would hold everyone who waits for it forever.
        for (ProcessSlot& slot : shared_area->slots)
            for (SplitPoint& sp : slot.split_points)
                if (relaxed(sp.lock_holder) == i + 1) sp_release_dead_holder(sp, i + 1);
    }
}

int running_children() {
    await_children();
    int n = 0;
    for (int i = 1; i < MAX_PROCESSES; ++i) n += child_pids[i] != 0;
    return n;
}

void clear_process_slots() {
    for (int s = 0; s < MAX_PROCESSES; ++s) {
        ProcessSlot& slot = shared_area->slots[s];
        slot.busy = 0;
        slot.signals = 0;
        slot.ready = s == 0;
        for (SplitPoint& sp : slot.split_points) {
            sp.active = 0;
            sp_reset_lock(sp);
        }
    }
}
