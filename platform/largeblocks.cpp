#include "platform/largeblocks.h"

#include <sys/mman.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kor {

void KeepLargeBlocksApart() {
#if defined(__GLIBC__)
    (void)mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

}  // namespace kor

namespace kor::detail {

void* MapLargeBlock(size_t bytes) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // Only advice: where huge pages are off, the block is ordinary pages.
    (void)::madvise(p, bytes, MADV_HUGEPAGE);
#endif
    return p;
}

void UnmapLargeBlock(void* p, size_t bytes) noexcept { (void)::munmap(p, bytes); }

}  // namespace kor::detail
