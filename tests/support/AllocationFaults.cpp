#include "tests/support/AllocationFaults.h"

#include <cstdlib>
#include <new>

namespace orma::test {
namespace {

// 0: no allocation fails.
thread_local std::size_t gFailFrom = 0;
thread_local int gFailures = 0;

} // namespace

TFailLargeAllocations::TFailLargeAllocations(std::size_t bytes) {
    gFailFrom = bytes;
    gFailures = 0;
}

TFailLargeAllocations::~TFailLargeAllocations() {
    gFailFrom = 0;
}

int TFailLargeAllocations::Failures() const {
    return gFailures;
}

} // namespace orma::test

// The replaceable allocation functions (the aligned ones keep the library's own): malloc and free
// underneath, as the library's own do, so that a sanitizer's checks still see every block.
void* operator new(std::size_t size) {
    if (orma::test::gFailFrom != 0 && size >= orma::test::gFailFrom) {
        ++orma::test::gFailures;
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
    return operator new(size);
}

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
