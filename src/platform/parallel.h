// Start-up work spread over threads: independent tasks that each fill their
// own part of the constant tables.
#pragma once

struct StartupTask {
    void (*run)(int arg);
    int arg;
};

// Runs every task once on up to `threads` threads, the caller's included,
// and returns when all have finished. Tasks are taken in list order, so the
// longest belong first. Without a second thread the caller runs them all.
void run_startup_tasks(const StartupTask* tasks, int count, int threads);
