// Reading a path's outline: the height of the first edge that spans an x position.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace vezu::PathHelpers
{

/** The y of the first flattened edge (tolerance 0.6) with x1 <= x < max (x1, x2) that does not
    close a sub-path, interpolated along it; none when no edge spans x. */
std::optional<float> findYAtX (const juce::Path& path, float x);

/** The same, -1 when no edge spans x. The envelope graph's description calls this lookup
    valueAtX; the path service's own name holds, as the graph only borrows it. */
float getYAtX (const juce::Path& path, float x);

} // namespace vezu::PathHelpers
