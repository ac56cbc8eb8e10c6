#include "platform/AllocatorTuning.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

bool AllocatorTuning::apply() {
#ifdef __GLIBC__
    return mallopt(M_ARENA_MAX, kArenas) == 1 && mallopt(M_MMAP_THRESHOLD, kMappedFromBytes) == 1;
#else
    return false;
#endif
}

namespace {
// At load time of the library, before main() and before any thread is started.
const bool tuned = AllocatorTuning::apply();
} // namespace
