// The one byte form per data kind that compression and conversion share (internal).

#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace zstd::detail
{

// Input side: writes the byte form into the stream; false when it cannot be made.
bool writeByteForm (const juce::ValueTree& input, juce::MemoryOutputStream& out);
bool writeByteForm (const juce::String& input, juce::MemoryOutputStream& out);
bool writeByteForm (const juce::File& input, juce::MemoryOutputStream& out);
bool writeByteForm (const juce::MemoryBlock& input, juce::MemoryOutputStream& out);

// Output side: makes the output from the bytes; false when it cannot be made.
bool readByteForm (const juce::MemoryBlock& bytes, juce::ValueTree& output);
bool readByteForm (const juce::MemoryBlock& bytes, juce::String& output);
bool readByteForm (const juce::MemoryBlock& bytes, const juce::File& output);
bool readByteForm (const juce::MemoryBlock& bytes, juce::MemoryBlock& output);

} // namespace zstd::detail
