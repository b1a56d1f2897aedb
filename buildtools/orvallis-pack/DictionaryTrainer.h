// Trains one built-in dictionary from representative value trees.
//
// Every XML file (".xml", ".preset") becomes a value tree; every other file becomes a "Script"
// tree ("FileName", "Content") as the external-files tree holds it. The samples are the binary
// streams of each tree and of all its sub-trees, which is what the compressors see. The trained
// content is finalised with zstd's entropy tables under the given id, filled from the samples to
// exactly the given size and ended with the given number of zero bytes.

#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace orvallis::pack
{

struct DictionarySettings
{
    juce::uint32 id = 0;
    size_t size = 0;
    int trailingZeros = 0;
};

juce::Result trainDictionary (const juce::Array<juce::File>& inputs, const DictionarySettings& settings,
                              juce::MemoryBlock& dictionary);

} // namespace orvallis::pack
