// Comparing two requests by their address and post data.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

/** Not juce::URL's comparison: it hands memcmp a null pointer for empty post data. */
inline bool isSameRequest (const juce::URL& a, const juce::URL& b)
{
    if (a.toString (true) != b.toString (true))
        return false;

    const auto postA = a.getPostDataAsMemoryBlock(), postB = b.getPostDataAsMemoryBlock();
    return postA.getSize() == postB.getSize() && (postA.isEmpty() || postA == postB);
}

} // namespace vezu
