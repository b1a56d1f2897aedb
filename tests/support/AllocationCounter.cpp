/*
 * Keeps per-thread tallies of heap allocations and frees, which go up only while a counter object
 * is alive on that thread. A counter notes the tallies when it is built and reports the
 * difference, so the tallies are never reset. Without a sanitizer the C allocator functions
 * defined here count and then forward to the C library; with one, its hooks do the counting. The
 * replaced operators new and delete go through malloc, aligned_alloc and free, so they need no
 * counting code. A counter must be built, read and destroyed on one thread, because the state is
 * thread-local.
 */
#include "AllocationCounter.h"
#include "Sanitizers.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace
{

// Plain integers: thread-local storage of the executable needs no allocation to reach.
thread_local int allocationCount = 0;
thread_local int freeCount = 0;
// A number rather than a flag, so that the end of a nested counter leaves the outer one still
// counting.
thread_local int activeCounters = 0;

inline void countAllocation() noexcept
{
    if (activeCounters > 0)
        ++allocationCount;
}

inline void countFree (const volatile void* p) noexcept
{
    if (p != nullptr && activeCounters > 0)
        ++freeCount;
}

} // namespace

namespace vezu::test
{

ScopedAllocationCounter::ScopedAllocationCounter() noexcept : startCount (allocationCount), startFrees (freeCount)
{
    ++activeCounters;
}

ScopedAllocationCounter::~ScopedAllocationCounter() noexcept
{
    --activeCounters;
}

int ScopedAllocationCounter::getCount() const noexcept
{
    return allocationCount - startCount;
}

int ScopedAllocationCounter::getFreeCount() const noexcept
{
    return freeCount - startFrees;
}

} // namespace vezu::test

#if VEZU_BUILT_WITH_SANITIZER

// The sanitizer owns malloc and free; it calls these for every allocation it hands out.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, std::size_t),
                                                          void (*freeHook) (const volatile void*));

namespace
{

void onSanitizerMalloc (const volatile void*, std::size_t) noexcept
{
    countAllocation();
}

void onSanitizerFree (const volatile void* p) noexcept
{
    countFree (p);
}

// Registered by a static initialiser, so no test has to switch the hooks on.
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onSanitizerMalloc, onSanitizerFree);

} // namespace

#else

// The C library's own entry points, which its public names normally resolve to.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void* __libc_valloc (std::size_t);
    void* __libc_pvalloc (std::size_t);
    void __libc_free (void*);
}

extern "C"
{

    // Forwards to the __libc_ name because a call to malloc here would re-enter this function. For
    // the same reason the counting must not allocate. The count goes up before the call, so a
    // failed request counts too.
    void* malloc (std::size_t size) noexcept
    {
        countAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        countAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size) noexcept
    {
        // Size 0 on a live block counts as a free. Everything else, including a null p, is one
        // allocation, and the release of a moved block's old memory is not counted.
        if (p != nullptr && size == 0)
            countFree (p);
        else
            countAllocation();

        return __libc_realloc (p, size);
    }

    void* reallocarray (void* p, std::size_t count, std::size_t size) noexcept
    {
        // Dividing avoids the overflow it tests for: with 64-bit sizes, 2^61 elements of 16 bytes
        // would wrap to 0 and reach realloc as a free. On refusal p stays valid and nothing is
        // counted; otherwise realloc counts.
        if (size != 0 && count > SIZE_MAX / size)
        {
            errno = ENOMEM;
            return nullptr;
        }

        return realloc (p, count * size);
    }

    void free (void* p) noexcept
    {
        countFree (p);
        __libc_free (p);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        // A power of two shares no bit with its predecessor: 64 & 63 is 0, but 48 & 47 is 32 and
        // is refused, uncounted and with *result untouched.
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        countAllocation();

        if (auto* p = __libc_memalign (alignment, size))
        {
            *result = p;
            return 0;
        }

        return ENOMEM;
    }

    void* valloc (std::size_t size) noexcept
    {
        countAllocation();
        return __libc_valloc (size);
    }

    void* pvalloc (std::size_t size) noexcept
    {
        countAllocation();
        return __libc_pvalloc (size);
    }

} // extern "C"

#endif

// operator new and delete go through malloc and free, where they are counted once.

namespace
{

void* allocate (std::size_t size)
{
    // malloc may return null for size 0, which would look like exhausted memory, so one byte is
    // requested.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    const auto a = static_cast<std::size_t> (alignment);
    // Rounds up to a multiple of the alignment, as C11 asks of aligned_alloc: 100 bytes at 64
    // become 128, and 0 bytes become one full unit of 64.
    const auto rounded = (size + a - 1) / a * a;
    if (void* p = std::aligned_alloc (a, rounded == 0 ? a : rounded))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    return allocate (size);
}
// Calls malloc directly instead of allocate, since this form reports failure as null and must not
// throw.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t a)
{
    return allocateAligned (size, a);
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    return allocateAligned (size, a);
}

// Every form of delete can end in free, because plain and aligned blocks both come from the malloc
// family; size and alignment are not needed.
void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
