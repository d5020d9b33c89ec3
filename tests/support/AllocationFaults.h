#pragma once
// Allocation failures on demand, for the tests of what code does when memory runs out: the program's
// operator new is replaced by one that fails large allocations of one thread while asked to.
#include <cstddef>

namespace orma::test {

// While the object lives, every allocation through operator new of at least `bytes` on the calling
// thread throws std::bad_alloc; other threads and smaller allocations are not touched.
class TFailLargeAllocations {
public:
    explicit TFailLargeAllocations(std::size_t bytes);
    ~TFailLargeAllocations();
    TFailLargeAllocations(const TFailLargeAllocations&) = delete;
    TFailLargeAllocations& operator=(const TFailLargeAllocations&) = delete;

    // How many allocations failed so far.
    [[nodiscard]] int Failures() const;
};

} // namespace orma::test
