// Mapping of the two shared hash tables.
#pragma once

// Maps the main table for hash_entries (replacing an earlier mapping) and, on
// the first call, the PV table. If the main table cannot be mapped, an
// earlier mapping stays and hash_entries and hash_mask return to its size;
// at the first call smaller sizes are tried. Returns false when the main
// table was not replaced.
bool map_hash_tables();
