/*
 * Runs the engine as a child process with its standard input and output on two pipes, so that a
 * test can talk to it line by line under time limits. Output collects in one buffer from which
 * read_line cuts lines; read_until and drain loop over read_line, so a line taken by one is gone
 * for the others. Once wait_exit has reaped the process, later calls return the stored status.
 */
#include "support/engine_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

long long now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

EngineProcess::EngineProcess(std::vector<std::string> args, const char* workdir, long long address_space,
                             const char* error_file) {
    // Writing to an engine that has ended would otherwise kill the test by signal; now write fails
    // and send_raw returns.
    signal(SIGPIPE, SIG_IGN);
    int in_pipe[2], out_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        // If the child kept a copy of its input's write end, it would never see end of file there.
        close(in_pipe[0]);
        close(in_pipe[1]);
        close(out_pipe[0]);
        close(out_pipe[1]);
        if (error_file) {
            int fd = open(error_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0) _exit(126);
            dup2(fd, 2);
            close(fd);
        }
        if (workdir && chdir(workdir) != 0) _exit(126);
        if (address_space > 0) {
            // Set after the fork, so the limit binds the child alone, and it stays in force across
            // execv.
            rlimit limit{rlim_t(address_space), rlim_t(address_space)};
            setrlimit(RLIMIT_AS, &limit);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(VARN_BINARY));
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(VARN_BINARY, argv.data());
        // Reached only when execv fails; _exit skips the exit handlers and stdio buffers copied
        // from the test.
        _exit(127);
    }
    // While the parent held the output's write end, reads would not report the end of output.
    close(in_pipe[0]);
    close(out_pipe[1]);
    to_engine_ = in_pipe[1];
    from_engine_ = out_pipe[0];
}

EngineProcess::~EngineProcess() {
    close_input();
    if (from_engine_ >= 0) close(from_engine_);
    if (pid_ > 0 && !exited_) {
        if (wait_exit(2000) < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
}

void EngineProcess::send(const std::string& line) { send_raw(line + "\n"); }

void EngineProcess::send_raw(const std::string& text) {
    if (to_engine_ < 0) return;
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        // A pipe may accept only part of the text, so the rest is sent in further rounds.
        ssize_t n = write(to_engine_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= size_t(n);
    }
}

void EngineProcess::close_output() {
    if (from_engine_ >= 0) close(from_engine_);
    from_engine_ = -1;
    output_closed_ = true;
}

void EngineProcess::close_input() {
    if (to_engine_ >= 0) close(to_engine_);
    to_engine_ = -1;
}

std::optional<std::string> EngineProcess::read_line(int timeout_ms) {
    const long long deadline = now_ms() + timeout_ms;
    for (;;) {
        // The buffer is searched before the deadline is checked, so a timeout of 0 still returns a
        // line already received. With "a\nb" pending, "a" is returned and "b" waits for its line
        // feed.
        size_t lf = pending_.find('\n');
        if (lf != std::string::npos) {
            std::string line = pending_.substr(0, lf);
            pending_.erase(0, lf + 1);
            return line;
        }
        if (output_closed_) return std::nullopt;
        long long left = deadline - now_ms();
        if (left <= 0) return std::nullopt;
        pollfd p{from_engine_, POLLIN, 0};
        int r = poll(&p, 1, int(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return std::nullopt;
        char buf[4096];
        ssize_t n = read(from_engine_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            output_closed_ = true;
            continue;
        }
        pending_.append(buf, size_t(n));
    }
}

std::optional<std::vector<std::string>> EngineProcess::read_until(const std::string& prefix, int timeout_ms) {
    const long long deadline = now_ms() + timeout_ms;
    std::vector<std::string> lines;
    for (;;) {
        long long left = deadline - now_ms();
        // One deadline spans all lines: with 1000 ms given and 300 used, the next read gets 700.
        auto line = read_line(int(left > 0 ? left : 0));
        if (!line) return std::nullopt;
        lines.push_back(*line);
        if (line->rfind(prefix, 0) == 0) return lines;
    }
}

std::vector<std::string> EngineProcess::drain(int timeout_ms) {
    const long long deadline = now_ms() + timeout_ms;
    std::vector<std::string> lines;
    for (;;) {
        long long left = deadline - now_ms();
        // Lines still buffered at the deadline stay there for the next read.
        if (left <= 0) return lines;
        auto line = read_line(int(left));
        if (!line) return lines;
        lines.push_back(*line);
    }
}

int EngineProcess::wait_exit(int timeout_ms) {
    if (exited_) return status_;
    const long long deadline = now_ms() + timeout_ms;
    for (;;) {
        int st = 0;
        pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            exited_ = true;
            // Exit code 3 gives 3, and death by signal 9 gives 137.
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            return status_;
        }
        if (now_ms() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            exited_ = true;
            status_ = -1;
            return -1;
        }
        usleep(2000);
    }
}
