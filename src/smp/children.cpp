#include "smp/children.h"

#include <cstdio>
#include <pthread.h>

#include "platform/clock.h"
#include "platform/output.h"
#include "platform/process.h"
#include "platform/process_state.h"
#include "smp/hash_tables.h"
#include "smp/shared_area.h"
#include "smp/split_point.h"

bool child_died;

namespace {

// Process ids of the running children by index; 0 = none. Only real,
// unreaped children are ever signalled.
int child_pids[MAX_PROCESSES];

// A lock is held for a few microseconds; a child that holds one this long
// is stopped or hung and would hold up every process that needs it.
constexpr int LOCK_HOLD_LIMIT_MS = 1000;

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

// What a dead child leaves behind: every lock it held (found from the lock
// words themselves, so one it took after anybody last looked is freed too),
// its waiting bits, and its open split points, whose helpers are stopped.
void release_dead_child(int index) {
    child_died = true;
    for (ProcessSlot& slot : shared_area->slots)
        for (SplitPoint& sp : slot.split_points)
            if (relaxed(sp.lock_word) == index + 1 || (relaxed(sp.lock_waiters) & (1u << index)))
                sp_release_dead_holder(sp, index + 1);
    close_split_points(shared_area->slots[index], 0);
}

void forget_child(int index) {
    child_pids[index] = 0;
    ProcessSlot& slot = shared_area->slots[index];
    set_relaxed(slot.ready, 0);
    __atomic_store_n(&slot.busy, 0, __ATOMIC_RELEASE);
}

void spawn_children() {
    for (int i = 1; i < process_count && i < MAX_PROCESSES; ++i) {
        if (child_pids[i]) continue;
        const int pid = spawn_child(i);
        if (pid < 0) {
            print_line("Error %d\n", -pid);
            continue;
        }
        child_pids[i] = pid;
    }
}

// Starting a child takes about a millisecond (the spawn returns once the
// child has replaced itself by the executable), so a thread of the main
// process starts them while it answers its first commands. The thread lives
// as long as the process: a child dies when the thread that started it
// ends (PR_SET_PDEATHSIG follows the thread), which must mean the process.
// Everything that looks at the children waits for it first.
pthread_t starter;
pthread_mutex_t starter_lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t starter_wake = PTHREAD_COND_INITIALIZER;
bool starter_running;
bool starting;   // a start asked for and not yet done (under starter_lock)

// Children are first started by the first search rather than at start-up:
// a GUI sets Threads after "uci", and starting every processor's child only
// to end it again costs far more processor time than the engine's own
// start. Once started, a restart starts them again at once.
bool children_wanted;
bool started_once;

void* starter_main(void*) {
    pthread_mutex_lock(&starter_lock);
    for (;;) {
        while (!starting) pthread_cond_wait(&starter_wake, &starter_lock);
        pthread_mutex_unlock(&starter_lock);
        spawn_children();
        pthread_mutex_lock(&starter_lock);
        starting = false;
        pthread_cond_broadcast(&starter_wake);
    }
}

}  // namespace

void start_children() {
    await_children();
    children_wanted = process_count >= 2;
    if (started_once) launch_children();
}

void launch_children() {
    if (!children_wanted) return;
    children_wanted = false;
    started_once = true;
    if (!starter_running) starter_running = pthread_create(&starter, nullptr, starter_main, nullptr) == 0;
    if (!starter_running) {
        spawn_children();
        return;
    }
    pthread_mutex_lock(&starter_lock);
    starting = true;
    pthread_cond_broadcast(&starter_wake);
    pthread_mutex_unlock(&starter_lock);
}

void await_children() {
    if (!starter_running) return;
    pthread_mutex_lock(&starter_lock);
    while (starting) pthread_cond_wait(&starter_wake, &starter_lock);
    pthread_mutex_unlock(&starter_lock);
}

void stop_children() {
    await_children();
    children_wanted = false;
    for (int i = 1; i < MAX_PROCESSES; ++i)
        if (child_pids[i]) kill_child(child_pids[i]);
    for (int i = 1; i < MAX_PROCESSES; ++i)
        if (child_pids[i]) {
            reap_child(child_pids[i], true);
            forget_child(i);
        }
}

void end_children() {
    stop_children();
    clear_process_slots();
    child_died = false;
}

void replace_children() {
    end_children();
    start_children();
}

void check_children() {
    // Nothing to look at before they are all started.
    pthread_mutex_lock(&starter_lock);
    const bool busy_starting = starting;
    pthread_mutex_unlock(&starter_lock);
    if (busy_starting) return;
    for (int i = 1; i < MAX_PROCESSES; ++i) {
        if (!child_pids[i] || !reap_child(child_pids[i], false)) continue;
        forget_child(i);
        release_dead_child(i);
    }
}

bool (*lock_time_is_up)();

void lock_waited(SplitPoint& sp, int held_ms) {
    check_children();
    if (held_ms < LOCK_HOLD_LIMIT_MS && !(lock_time_is_up && lock_time_is_up())) return;
    const int holder = relaxed(sp.lock_word) - 1;
    if (holder < 1 || holder >= MAX_PROCESSES || !child_pids[holder]) return;
    kill_child(child_pids[holder]);
    reap_child(child_pids[holder], true);
    forget_child(holder);
    release_dead_child(holder);
}

int running_children() {
    await_children();
    int n = 0;
    for (int i = 1; i < MAX_PROCESSES; ++i) n += child_pids[i] != 0;
    return n;
}

void clear_process_slots() {
    // All of it back to zeros at once, which also gives back the pages the
    // slots of the ended children took; only the header and the main
    // process's mark are written again.
    const int32_t entries = shared_area->hash_entries, processes = shared_area->process_count;
    zero_shared_area();
    shared_area->hash_entries = entries;
    shared_area->process_count = processes;
    shared_area->slots[0].ready = 1;
    reset_total_nodes();
}
