// Shared memory for the hash tables and the shared area: anonymous memory
// files (memfd), so nothing is left in the file system after a crash and no
// other user can open or pre-create them. Child processes receive the
// descriptors when they are started.
#pragma once

#include <cstddef>

struct SharedMapping {
    void* base = nullptr;
    size_t size = 0;
    int fd = -1;
};

// Creates a mapping of size bytes that reads as zeros. Its pages come when
// they are first touched; reserve_shared_mapping makes sure they can.
// Returns false (and leaves m empty) on failure.
bool create_shared_mapping(const char* name, size_t size, SharedMapping& m);

// Brings every page of the mapping in now, writable, in this process (the
// kernel zeroes each one, so this takes a while for a large table): a later
// touch cannot find memory exhausted, and zeroing the mapping again runs at
// memory speed. Returns 0 or the error number (no signal on failure). It
// works through the mapping in steps and gives up with ECANCELED once
// *cancel (when given) is non-zero: a table about to be replaced need not
// be brought in whole.
int reserve_shared_mapping(const SharedMapping& m, const int* cancel = nullptr);

// Makes the whole mapping read as zeros again at once, in every process
// that maps it, and gives its pages back (they come again when touched).
void zero_shared_mapping(SharedMapping& m);

// Maps a memory file handed down by the main process at descriptor fd,
// after checking that it has exactly size bytes (nothing else is accepted).
// The contents are used as they are. Returns false on failure.
bool map_inherited_mapping(int fd, size_t size, SharedMapping& m);

// Descriptors of mappings are kept at this number or above, clear of the
// fixed numbers at which a child process receives them.
constexpr int MAPPING_FD_FLOOR = 16;

// Unmaps and closes a mapping; m becomes empty.
void release_shared_mapping(SharedMapping& m);
