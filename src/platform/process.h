// Processes of the parallel search: starting this executable as a child
// with a few inherited descriptors, ending and reaping children, and what a
// child does to die with the main process and to give way to other programs.
#pragma once

// Starts this executable (/proc/self/exe) with argv (null-terminated, argv[0]
// included), standard input and output on /dev/null, descriptor fds[i] at
// number first_fd + i, and every other descriptor but standard error closed.
// Returns the process id, or minus the error number.
int spawn_self(const char* const argv[], const int* fds, int fd_count, int first_fd);

// Sends SIGKILL to a process of ours that has not been reaped.
void kill_child(int pid);

// Reaps the child if it has ended (waiting for it when wait is true);
// returns true once it has been reaped.
bool reap_child(int pid, bool wait);

// In a child: ask for SIGKILL when the parent ends. Returns the parent's id
// afterwards, so that a parent that ended before the request is noticed.
int die_with_parent();

// In a child: the lowest scheduling priority of the normal class (nice 19),
// so that other programs run first but the child is never starved while it
// holds a lock the others wait for.
void lower_priority();

// SIGCHLD back to its default, so that children can be reaped whatever the
// parent of this engine left it at.
void default_child_signal();
