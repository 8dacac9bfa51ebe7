// Processor facts: the population-count instruction, the processors this
// process may run on (taskset and cpusets are respected) and binding to one
// of them.
#pragma once

int cpu_has_popcnt();

// Remembers the processors the engine may run on, as they are at start-up;
// the functions below refer to that set.
void capture_allowed_processors();
int allowed_processor_count();

// The processor that engine process `index` prefers among the n allowed
// ones, allowed[0..n-1] in increasing order: every second one first (0, 2,
// 4, ...), then the ones between (1, 3, ...), then round again.
int preferred_processor(int index, const int* allowed, int n);

// Binds this process to the processor engine process `index` prefers, or
// lets it run on every allowed processor again.
void bind_to_preferred_processor(int index);
void bind_to_allowed_processors();
