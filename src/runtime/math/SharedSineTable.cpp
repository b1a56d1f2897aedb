/*
 * Keeps one sine table for the whole process and counts its holders under a spin lock. The
 * constructor fills the table for the first holder, and the destructor frees it with the last.
 */
#include "runtime/math/SharedSineTable.h"

#include <cmath>
#include <memory>

namespace vezu
{

namespace
{
struct SineTableStore
{
    juce::SpinLock lock;
    int numUsers = 0;
    std::unique_ptr<float[]> values;
};

SineTableStore& getSineTableStore()
{
    static SineTableStore store;
    return store;
}

} // namespace

SharedSineTable::SharedSineTable()
{
    auto& s = getSineTableStore();
    const juce::SpinLock::ScopedLockType sl (s.lock);

    // Filled while the lock is held, so a second holder cannot see a half-built table.
    if (s.numUsers++ == 0)
    {
        s.values.reset (new float[size]);

        // The factors make pi / 1024 per entry, one period over 2048: entry 512 is sin (pi / 2) =
        // 1.
        for (int i = 0; i < size; ++i)
            s.values[(size_t) i] = std::sin ((float) i * 3.1415927f * 0.0009765625f);
    }

    table = s.values.get();
}

SharedSineTable::~SharedSineTable()
{
    auto& s = getSineTableStore();
    const juce::SpinLock::ScopedLockType sl (s.lock);

    if (--s.numUsers == 0)
        s.values.reset();
}

int SharedSineTable::getNumUsers()
{
    auto& s = getSineTableStore();
    const juce::SpinLock::ScopedLockType sl (s.lock);
    return s.numUsers;
}

} // namespace vezu
