// The one-period sine table (2048 values) that tone generators of the networks and the sine
// sound generator share: built by its first holder, freed with the last.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

/** The one-period sine table the generators share: built by its first holder, freed with the
    last, under a spin lock. The oscillators' description holds it as sinTable; the filter
    nodes' summary calls the table sharedSineTable. */
class SharedSineTable
{
public:
    static constexpr int size = 2048;

    // The table's own description makes each user a holder that takes it when built and gives
    // it back when gone; the sound generators' summary calls the two steps acquire and release.
    SharedSineTable();
    ~SharedSineTable();

    /** Linear interpolation at a position of 0 ... 2^31 table units. */
    float interpolate (double p) const noexcept { return interpolate (table, p); }

    static float interpolate (const float* table, double p) noexcept
    {
        const int i = (int) p;
        const float f = (float) (p - (double) i);
        const float a = table[i & (size - 1)];
        const float b = table[(i + 1) & (size - 1)];
        return (1.0f - f) * a + f * b;
    }

    const float* getData() const noexcept { return table; }

    /** The number of holders alive (tests). */
    static int getNumUsers();

private:
    const float* table = nullptr;

    JUCE_DECLARE_NON_COPYABLE (SharedSineTable)
};

} // namespace vezu
