/*
 * Replaces the program's global operator new and delete so that large allocations can be made to
 * fail on one thread. A TFailLargeAllocations object sets a threshold in a thread-local variable,
 * which every form of new compares with the requested size before it turns to malloc. Failures are
 * counted per thread as well. The object must therefore be made, asked and destroyed on the thread
 * whose allocations it is to fail, and only one should live there at a time.
 */
#include "tests/support/AllocationFaults.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace orma::test {
namespace {

// 0: no allocation fails.
thread_local std::size_t gFailFrom = 0;
// Survives the object that caused the failures and is set back when the next one is made.
thread_local int gFailures = 0;

} // namespace

// A threshold of 0 bytes fails nothing, as 0 means switched off.
TFailLargeAllocations::TFailLargeAllocations(std::size_t bytes) {
    gFailFrom = bytes;
    gFailures = 0;
}

// Switches failing off altogether; it does not bring back a threshold set before this object.
TFailLargeAllocations::~TFailLargeAllocations() {
    gFailFrom = 0;
}

int TFailLargeAllocations::Failures() const {
    return gFailures;
}

} // namespace orma::test

// Every replaceable allocation function, on malloc and free underneath as the library's own are, so that
// a block from one of them is freed by the matching one, and a sanitizer's checks still see every block.
namespace {

// Zero bytes become one, since malloc(0) may return null while operator new must return a real
// block.
void* Allocate(std::size_t size) {
    if (orma::test::gFailFrom != 0 && size >= orma::test::gFailFrom) {
        ++orma::test::gFailures;
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    if (orma::test::gFailFrom != 0 && size >= orma::test::gFailFrom) {
        ++orma::test::gFailures;
        throw std::bad_alloc();
    }
    // Rounds up to the next multiple: 20 bytes at alignment 16 give (20 + 15) / 16 * 16 = 32, and
    // 0 bytes give 16.
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc takes sizes that are multiples of the alignment only.
    if (void* block = std::aligned_alloc(align, (std::max<std::size_t>(size, 1) + align - 1) / align * align))
        return block;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
// The exception has to be caught here, as one leaving a noexcept function ends the program. A
// forced failure is still counted.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return operator new(size, std::nothrow);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return AllocateAligned(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return AllocateAligned(size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return operator new(size, alignment, std::nothrow);
}

// All forms of delete come down to free, which also takes blocks from aligned_alloc and ignores
// null.
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(block);
}
