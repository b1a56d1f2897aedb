// The readers of the engine's own value kinds in value streams. A value written behind the
// stream's custom type marker begins with the tag byte of its kind; the stream reader asks this
// table for that kind's reader. Any thread.

#pragma once

#include <juce_core/juce_core.h>

namespace vezu::CustomValueReaders
{

/** Makes the value from the bytes after the tag (the stream ends with the value's bytes). */
using Reader = juce::var (*) (juce::InputStream& body);

constexpr int maxKinds = 32;

/** Gives the kind the first free slot. False (nothing changes) for tag 0, which marks a free
    slot, for a kind that is there already and when all slots are taken. */
bool add (juce::uint8 kind, Reader reader);

bool contains (juce::uint8 kind);
int getNumKinds();

/** What the kind's reader makes of the body; nothing for a kind without a reader. */
juce::var read (juce::uint8 kind, juce::InputStream& body);

} // namespace vezu::CustomValueReaders
