// Memory exhaustion on demand, for the test programs that compile
// AllocationFailure.cpp in: that file replaces the global operator new, and
// while an AllocationFailure object lives every allocation through it throws
// std::bad_alloc, as it does when the process has run out of memory. (Taking
// the address space for real brings Wine itself down.)
#pragma once

class AllocationFailure {
public:
    AllocationFailure();
    ~AllocationFailure();
    AllocationFailure(const AllocationFailure&) = delete;
    AllocationFailure& operator=(const AllocationFailure&) = delete;

    // The allocations refused so far.
    int Refused() const;
};
