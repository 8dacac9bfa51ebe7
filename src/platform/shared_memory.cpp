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

int reserve_shared_mapping(const SharedMapping& m) {
    if (!m.base) return EBADF;
    if (madvise(m.base, m.size, MADV_POPULATE_WRITE) == 0) return 0;
    if (errno != EINVAL) return errno;
    // A kernel without it: reserve the storage at least.
    return posix_fallocate(m.fd, 0, off_t(m.size));
}

void zero_shared_mapping(SharedMapping& m) {
    if (!m.base) return;
    if (fallocate(m.fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, off_t(m.size)) != 0)
        std::memset(m.base, 0, m.size);
}

bool map_inherited_mapping(int fd, size_t size, SharedMapping& m) {
    m = SharedMapping{};
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) != uint64_t(size)) return false;
    void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) return false;
    m.base = base;
    m.size = size;
    m.fd = fd;
    return true;
}

void release_shared_mapping(SharedMapping& m) {
    if (m.base) munmap(m.base, m.size);
    if (m.fd >= 0) close(m.fd);
    m = SharedMapping{};
}
