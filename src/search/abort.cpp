// The search's abort point and the jump to it.
#include "search/abort.h"

jmp_buf abort_context;
int stop_requested;

void abort_search() {
    stop_requested = 1;
    _longjmp(abort_context, 1);
}
