/*
 * Replaces the global operator new and delete of the whole binary, so that each form of new
 * defined here adds one to a count kept per thread and then calls malloc. Deleting leaves the
 * count alone, so a caller takes the difference of two readings.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local int allocationsOnThisThread = 0;

void* countedAllocation (std::size_t size)
{
    ++allocationsOnThisThread;

    // malloc (0) may return null, which would pass for a failure here, so 0 bytes become 1.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}
} // namespace

namespace vezu::test
{
int getNumAllocationsOnThisThread() noexcept { return allocationsOnThisThread; }
} // namespace vezu::test

void* operator new (std::size_t size) { return countedAllocation (size); }
void* operator new[] (std::size_t size) { return countedAllocation (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    ++allocationsOnThisThread;
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    ++allocationsOnThisThread;
    return std::malloc (size == 0 ? 1 : size);
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
