/*
 * Starts further copies of the running executable, ends and reaps them, and sets how a process
 * relates to its parent. The child performs the file actions in the order they were added.
 */
#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

int spawn_self(const char* const argv[], const int* fds, int fd_count, int first_fd) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return -ENOMEM;
    int err = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!err) err = posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The sources are never below first_fd + fd_count (see the callers), so
    // no duplication overwrites a source still to be duplicated.
    for (int i = 0; i < fd_count && !err; ++i) err = posix_spawn_file_actions_adddup2(&actions, fds[i], first_fd + i);
    // Closing comes last because the sources lie in the closed range; with first_fd 3 and two
    // descriptors, 3 and 4 survive.
    if (!err) err = posix_spawn_file_actions_addclosefrom_np(&actions, first_fd + fd_count);
    pid_t pid = -1;
    if (!err) err = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn calls return the error number itself, so its negation cannot be mistaken for a
    // pid.
    return err ? -err : int(pid);
}

void kill_child(int pid) {
    // A pid of 0 or below would signal a whole group or more.
    if (pid > 0) kill(pid_t(pid), SIGKILL);
}

bool reap_child(int pid, bool wait) {
    if (pid <= 0) return true;
    for (;;) {
        int status;
        const pid_t r = waitpid(pid_t(pid), &status, wait ? 0 : WNOHANG);
        if (r == pid_t(pid)) return true;
        if (r < 0 && errno == EINTR) continue;
        // ECHILD: not our child any more (already reaped): nothing to wait for.
        return r < 0;
    }
}

int die_with_parent() {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Read after the signal is set: if the parent died before that, the id returned is already
    // another process's.
    return int(getppid());
}

void lower_priority() { setpriority(PRIO_PROCESS, 0, 19); }

void default_child_signal() { signal(SIGCHLD, SIG_DFL); }
