// The "epd" test: every position of op.epd searched for two seconds with the
// root search alone, one summary line per position.
#include "engine/epd.h"

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "board/board.h"
#include "board/fen.h"
#include "engine/position_command.h"
#include "eval/evaluate.h"
#include "platform/clock.h"
#include "platform/output.h"
#include "root/iterate.h"
#include "root/root_search.h"
#include "root/time_control.h"
#include "search/abort.h"
#include "search/search.h"
#include "search/tt.h"
#include "smp/children.h"
#include "smp/hash_tables.h"
#include "smp/shared_area.h"
#include "smp/split_point.h"

namespace {

constexpr int MAX_POSITIONS = 4000;

// Line reader over the file with a fixed buffer; a line longer than the
// caller's buffer keeps what fits.
struct EpdFile {
    int fd = -1;
    char buffer[1 << 16];
    int head = 0, tail = 0;
    bool ended = false;

    int next_char() {
        if (head == tail) {
            if (ended) return -1;
            ssize_t n;
            do n = read(fd, buffer, sizeof buffer);
            while (n < 0 && errno == EINTR);
            if (n <= 0) {
                ended = true;
                return -1;
            }
            head = 0;
            tail = int(n);
        }
        return static_cast<unsigned char>(buffer[head++]);
    }

    // Reads the next line without its line feed (and one carriage return
    // before it) into out, size bytes; false at the end of the file.
    bool read_line(char* out, int size) {
        const int max_line = size - 1;
        int n = 0, c = next_char();
        if (c < 0) return false;
        for (; c >= 0 && c != '\n'; c = next_char())
            if (n < max_line) out[n++] = char(c);
        if (n > 0 && out[n - 1] == '\r') --n;   // a file written with CRLF line ends
        out[n] = 0;
        return true;
    }
};

EpdFile file;

// Deepens the root search by one ply at a time until the clock poll inside
// the tree abandons it. Returns true when it was abandoned, false when the
// depths ran out first.
template <Color Us>
[[gnu::noinline]] bool search_until_abandoned() {
    if (_setjmp(abort_context) != 0) return true;
    for (int depth = 4; depth < 128; depth += 2) {
        last_depth = depth;
        search_running = 1;
        set_busy(own_slot(), 1);
        root_search<Us>(-32760, 32760, depth);
    }
    return false;
}

// The state after a search as after an abandoned one: split points closed,
// the process idle and the position as it was set up.
void end_position_search() {
    stop_split_points(0);
    search_running = 0;
    set_busy(own_slot(), 0);
    current = ply_stack;
    restore_position(&own_slot().split_points[0].position, 0);
}

}  // namespace

bool open_epd_file() {
    if (file.fd >= 0) close(file.fd);   // left open by a restart that broke off an earlier test
    file.fd = open("op.epd", O_RDONLY | O_CLOEXEC);
    if (file.fd < 0) {
        print_line("File not found\n");
        return false;
    }
    return true;
}

void epd_test(char* line, int size) {
    file.head = file.tail = 0;
    check_hash_tables();
    launch_children();
    hash_tables_written = true;
    file.ended = false;

    infinite = 1;
    node_limit = 0;
    mate_limit = 0;
    int count = 0, depth_sum = 0;
    uint64_t node_sum = 0, time_sum = 1;

    while (count < MAX_POSITIONS && file.read_line(line, size)) {
        char setup[FEN_SETUP_SIZE];
        if (check_fen(line, int(std::strlen(line)), setup)) continue;
        parse_fen(setup);
        evaluate_position();
        snapshot_position(&own_slot().split_points[0].position);
        const Color us = side_to_move();
        if (us == White) build_root_moves<White>(); else build_root_moves<Black>();

        infinite = 0;
        hard_limit = 2000;
        soft_limit = 100000000;
        movetime_mode = 100000000;
        max_depth = 127;
        stop_requested = 0;
        ++count;
        reset_total_nodes();
        start_tick = tick_ms();

        const bool abandoned = us == White ? search_until_abandoned<White>() : search_until_abandoned<Black>();
        end_position_search();
        if (!abandoned) continue;

        node_sum += total_node_count();
        depth_sum += last_depth / 2;
        time_sum += tick_ms() - start_tick;
        print_line("Position %d: %d [%lf, %d]\n", count, last_depth / 2, double(depth_sum) / count,
                   int(node_sum * 1000 / time_sum));
    }
    if (count == 0) print_line("Empty file\n");
    close(file.fd);
    file.fd = -1;
}
