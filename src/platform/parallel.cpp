/*
 * Threads claim task indices from one shared queue until none is left. The queue lives on the
 * caller's stack, so every started helper is joined before returning.
 */
#include "platform/parallel.h"

#include <pthread.h>

namespace {

constexpr int MAX_HELPERS = 15;

struct TaskQueue {
    const StartupTask* tasks;
    int count;
    int next;   // taken with an atomic increment
};

void drain(TaskQueue& q) {
    for (;;) {
        // Relaxed order is enough, as the atomic increment alone makes each index unique.
        const int i = __atomic_fetch_add(&q.next, 1, __ATOMIC_RELAXED);
        if (i >= q.count) return;
        q.tasks[i].run(q.tasks[i].arg);
    }
}

void* helper_main(void* queue) {
    drain(*static_cast<TaskQueue*>(queue));
    return nullptr;
}

}  // namespace

void run_startup_tasks(const StartupTask* tasks, int count, int threads) {
    TaskQueue q{tasks, count, 0};
    int helpers = threads - 1;
    // The caller drains too: 3 tasks on 8 threads start only 2 helpers.
    if (helpers > count - 1) helpers = count - 1;
    if (helpers > MAX_HELPERS) helpers = MAX_HELPERS;
    pthread_t ids[MAX_HELPERS];
    int started = 0;
    // A helper that cannot be created leaves its share to the others.
    while (started < helpers && pthread_create(&ids[started], nullptr, helper_main, &q) == 0) ++started;
    drain(q);
    for (int i = 0; i < started; ++i) pthread_join(ids[i], nullptr);
}
