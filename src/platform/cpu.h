// Processor facts: the population-count instruction and the processors this
// process may run on (taskset and cpusets are respected).
#pragma once

int cpu_has_popcnt();
int allowed_processor_count();
