/*
 * Walks the flattened outline edge by edge and returns the height at x from the first match.
 */
#include "runtime/gui/PathHelpers.h"

namespace vezu::PathHelpers
{

std::optional<float> findYAtX (const juce::Path& path, float x)
{
    for (juce::PathFlatteningIterator it (path, {}, 0.6f); it.next();)
    {
        const float right = juce::jmax (it.x1, it.x2);

        // Leftward and vertical edges have right == x1, so they never match and the division stays
        // non-zero.
        if (it.closesSubPath || !(it.x1 <= x && x < right))
            continue;

        const float t = (x - it.x1) / (right - it.x1);
        return (1.0f - t) * it.y1 + t * it.y2;
    }

    return std::nullopt;
}

float getYAtX (const juce::Path& path, float x)
{
    return findYAtX (path, x).value_or (-1.0f);
}

} // namespace vezu::PathHelpers
