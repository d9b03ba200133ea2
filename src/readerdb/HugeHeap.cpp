#include "readerdb/HugeHeap.h"

#include <algorithm>
#include <climits>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#endif

void preferHugeHeapPages(qint64 bytes)
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    // glibc takes blocks below this size from the heap rather than mapping each apart.
    constexpr qint64 kMaxHeapBlock = 32 * 1024 * 1024;
    constexpr qint64 kBlock = kMaxHeapBlock / 2;
    constexpr quintptr kHuge = 2 * 1024 * 1024;
    if (bytes <= 0)
        return;
    mallopt(M_MMAP_THRESHOLD, int(kMaxHeapBlock));
    mallopt(M_TRIM_THRESHOLD, int(std::min<qint64>(bytes + kMaxHeapBlock, INT_MAX)));
    // The heap grows by the blocks; freed, they stay its room, marked for huge pages.
    std::vector<void*> blocks;
    for (qint64 left = bytes; left > 0; left -= kBlock) {
        const size_t size = size_t(std::min(left, kBlock));
        void* block = malloc(size);
        if (!block)
            break;
        blocks.push_back(block);
        const quintptr begin = (quintptr(block) + kHuge - 1) & ~(kHuge - 1);
        const quintptr end = (quintptr(block) + size) & ~(kHuge - 1);
        if (begin < end)
            madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        free(*it);
#else
    Q_UNUSED(bytes);
#endif
}
