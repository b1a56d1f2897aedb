#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace vezu::textlimit
{
/** The longest text a script may build. A loop that doubles a text outgrows memory in a few dozen
    passes, long before any time limit sees it; past this size the operation fails with an error
    the script can report instead. */
constexpr size_t maxBytes = (size_t) 1 << 27;

inline juce::String message()
{
    return "Text too long: a script text may hold at most " + juce::String ((juce::int64) (maxBytes >> 20)) + " MB";
}

inline bool fits (size_t bytes) noexcept
{
    return bytes <= maxBytes;
}

/** Throws the message (as the built-in methods report failures) when bytes exceed the limit. */
inline void check (size_t bytes)
{
    if (!fits (bytes))
        throw message();
}
} // namespace vezu::textlimit
