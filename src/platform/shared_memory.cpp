/*
 * Creates or inherits a memory file and maps it shared, so that processes holding its descriptor
 * see the same bytes. Base, size and descriptor are set together once mmap has succeeded, so a
 * null base marks an empty mapping for the later calls.
 */
#include "platform/shared_memory.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <cstdint>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

bool create_shared_mapping(const char* name, size_t size, SharedMapping& m) {
    m = SharedMapping{};
    int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) return false;
    // The duplicate takes the lowest free number from the floor up: 5 becomes 16, or 17 if 16 is
    // taken.
    if (fd < MAPPING_FD_FLOOR) {
        const int moved = fcntl(fd, F_DUPFD_CLOEXEC, MAPPING_FD_FLOOR);
        close(fd);
        if (moved < 0) return false;
        fd = moved;
    }
    if (ftruncate(fd, off_t(size)) != 0) {
        close(fd);
        return false;
    }
    void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) {
        close(fd);
        return false;
    }
    m.base = base;
    m.size = size;
    m.fd = fd;
    return true;
}

namespace {
// The step of a reservation between looks at its cancel flag: about 40 ms
// of page zeroing on a desktop machine.
constexpr size_t RESERVE_STEP = size_t(64) << 20;
}  // namespace

int reserve_shared_mapping(const SharedMapping& m, const int* cancel) {
    if (!m.base) return EBADF;
    for (size_t at = 0; at < m.size; at += RESERVE_STEP) {
        if (cancel && __atomic_load_n(cancel, __ATOMIC_RELAXED)) return ECANCELED;
        // The last step is cut to what remains: 150 MiB goes as 64, 64 and 22.
        const size_t length = m.size - at < RESERVE_STEP ? m.size - at : RESERVE_STEP;
        if (madvise(static_cast<char*>(m.base) + at, length, MADV_POPULATE_WRITE) == 0) continue;
        // EINVAL means an unsupported request only on the first step; posix_fallocate returns its
        // error number directly instead of setting errno.
        if (errno != EINVAL || at != 0) return errno;
        // A kernel without it: reserve the storage at least.
        return posix_fallocate(m.fd, 0, off_t(m.size));
    }
    return 0;
}

void zero_shared_mapping(SharedMapping& m) {
    if (!m.base) return;
    if (fallocate(m.fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, off_t(m.size)) != 0)
        std::memset(m.base, 0, m.size);
}

bool map_inherited_mapping(int fd, size_t size, SharedMapping& m) {
    m = SharedMapping{};
    struct stat st;
    // Touching pages past the end of a shorter file would raise SIGBUS.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) != uint64_t(size)) return false;
    void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // On failure fd stays open and m does not hold it.
    if (base == MAP_FAILED) return false;
    m.base = base;
    m.size = size;
    m.fd = fd;
    return true;
}

// The reset makes a second release do nothing.
void release_shared_mapping(SharedMapping& m) {
    if (m.base) munmap(m.base, m.size);
    if (m.fd >= 0) close(m.fd);
    m = SharedMapping{};
}
