// Drives the real engine binary over pipes for whole-session tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

class EngineProcess {
public:
    // address_space: a limit in bytes for the engine's address space (0 = none),
    // to make large mappings fail. error_file: where the engine's standard
    // error goes (created or emptied); nullptr leaves it with the test's.
    explicit EngineProcess(std::vector<std::string> args = {}, const char* workdir = nullptr,
                           long long address_space = 0, const char* error_file = nullptr);
    ~EngineProcess();
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    void send(const std::string& line);          // a line feed is added
    void send_raw(const std::string& text);      // written as it is
    void close_input();
    void close_output();                         // as a GUI that has gone away

    // Next output line, or nothing when timeout_ms passes or the output ends.
    std::optional<std::string> read_line(int timeout_ms);

    // Reads lines until one starts with prefix; returns every line read
    // (the matching one last). Empty optional on timeout or end of output.
    std::optional<std::vector<std::string>> read_until(const std::string& prefix, int timeout_ms);

    // Collects lines for timeout_ms (or until output ends).
    std::vector<std::string> drain(int timeout_ms);

    // Waits for the process to end; its exit status, or -1 on timeout
    // (the process is then killed), or 128 + signal when killed by one.
    int wait_exit(int timeout_ms);

    int pid() const { return pid_; }

private:
    int pid_ = -1;
    int to_engine_ = -1;
    int from_engine_ = -1;
    std::string pending_;
    bool output_closed_ = false;
    bool exited_ = false;
    int status_ = -1;
};

// Milliseconds on a monotonic clock.
long long now_ms();
