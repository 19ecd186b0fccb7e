// Storage for the big arrays a large input makes (millions of list entries, whole
// files read once): a block of 2 MiB or more is mapped on its own and marked for
// transparent huge pages, so that filling it costs a few page faults instead of one
// per 4 KiB page, and freeing it gives the memory straight back to the system.
// Smaller blocks come from the ordinary heap.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace kor {

namespace detail {
inline constexpr size_t kLargeBlock = size_t{2} << 20;
void* MapLargeBlock(size_t bytes);                    // throws std::bad_alloc
void UnmapLargeBlock(void* p, size_t bytes) noexcept;
}  // namespace detail

template <class T>
struct LargeBlockAllocator {
    using value_type = T;
    LargeBlockAllocator() = default;
    template <class U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}  // NOLINT: rebinding

    T* allocate(size_t n) {
        if (n > static_cast<size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        if (n * sizeof(T) < detail::kLargeBlock)
            return std::allocator<T>().allocate(n);
        return static_cast<T*>(detail::MapLargeBlock(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept {
        if (n * sizeof(T) < detail::kLargeBlock)
            std::allocator<T>().deallocate(p, n);
        else
            detail::UnmapLargeBlock(p, n * sizeof(T));
    }
    template <class U>
    friend bool operator==(const LargeBlockAllocator&, const LargeBlockAllocator<U>&) noexcept {
        return true;
    }
};

// For a program that works on large files, once at the start of main: other blocks
// of 1 MiB and more (whole texts) are mapped on their own too, and so go back to the
// system when freed. Otherwise the C library raises that limit as such blocks come
// and go, and memory freed after one stage stays with the process under what the
// next stage makes.
void KeepLargeBlocksApart();

template <class T>
using LargeVector = std::vector<T, LargeBlockAllocator<T>>;

}  // namespace kor
