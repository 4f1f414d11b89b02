// Counts heap allocations made through the global operator new while an
// AllocationCounter is alive, so a test can show that a piece of code
// allocates nothing, or no more for a larger input. Linking this file
// replaces the global operator new and delete of the whole test program.
#pragma once

class AllocationCounter {
public:
    AllocationCounter();  // starts counting from 0
    ~AllocationCounter(); // stops counting
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Allocations since construction.
    long count() const;
};
