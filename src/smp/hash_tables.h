// Mapping of the two shared hash tables.
#pragma once

// Maps the main table for hash_entries (replacing an earlier mapping) and, on
// the first call, the PV table. If the main table cannot be mapped, an
// earlier mapping stays and hash_entries and hash_mask return to its size;
// at the first call smaller sizes are tried. Returns false when the main
// table was not replaced.
bool map_hash_tables();

// A child process maps the two tables it received at descriptors pv_fd and
// main_fd (the main table of hash_entries entries); it never clears them.
// False when a descriptor does not hold a table of the right size.
bool map_inherited_hash_tables(int pv_fd, int main_fd);

// Zeroes both tables (in every process at once: their pages are given back)
// and sets the generation to 1. The first clear after a table was mapped
// has nothing to do.
void clear_hash_tables();

// A new table's storage is reserved in the background after it is mapped.
// Looks at the result when it is in: if memory ran short, the main table
// becomes smaller, with one info string. Never waits; called before each
// search.
void check_hash_tables();

// The memory files behind the tables, handed to child processes.
int pv_hash_fd();
int main_hash_fd();
