#include "common/HeapPolicy.h"

#include <algorithm>
#include <climits>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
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

namespace
{

#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
void adviseHuge(quintptr from, quintptr to)
{
    constexpr quintptr kHuge = 2 * 1024 * 1024;
    const quintptr begin = (from + kHuge - 1) & ~(kHuge - 1);
    const quintptr end = to & ~(kHuge - 1);
    if (begin < end)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}
#endif

} // namespace

void preferHugeHeapPages(qint64 bytes)
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    // glibc takes blocks below this size from the heap rather than mapping each apart.
    constexpr qint64 kMaxHeapBlock = 32 * 1024 * 1024;
    constexpr qint64 kBlock = kMaxHeapBlock - 64 * 1024;
    // What lies between two blocks that follow each other: glibc's word of size.
    constexpr quintptr kBetween = 64;
    if (bytes <= 0)
        return;
    mallopt(M_MMAP_THRESHOLD, int(kMaxHeapBlock));
    mallopt(M_TRIM_THRESHOLD, int(std::min<qint64>(bytes + kMaxHeapBlock, INT_MAX)));
    // The heap grows by the blocks; freed, they stay its room, marked for huge pages as one
    // range where they follow each other.
    std::vector<void*> blocks;
    quintptr from = 0;
    quintptr to = 0;
    for (qint64 left = bytes; left > 0; left -= kBlock) {
        const size_t size = size_t(std::min(left, kBlock));
        void* block = malloc(size);
        if (!block)
            break;
        blocks.push_back(block);
        const quintptr at = quintptr(block);
        if (to == 0 || at < to || at - to > kBetween) {
            adviseHuge(from, to);
            from = at;
        }
        to = at + size;
    }
    adviseHuge(from, to);
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        free(*it);
#else
    Q_UNUSED(bytes);
#endif
}
