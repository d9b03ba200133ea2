/*
 * Sets two glibc malloc thresholds, 4 MiB and 16 MiB; with other C libraries nothing happens.
 */
#include "common/HeapReuse.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void keepFreedHeapForReuse()
{
#if defined(__GLIBC__)
    constexpr int kMappedFrom = 4 * 1024 * 1024;
    constexpr int kKeptUpTo = 16 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, kMappedFrom);
    mallopt(M_TRIM_THRESHOLD, kKeptUpTo);
#endif
}
