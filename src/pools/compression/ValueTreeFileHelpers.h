// Value trees as zlib-compressed files and as base-64 state text. Both come back from outside
// (files on disk, texts pasted or stored by scripts), so reading goes through the checked
// value-tree reader and the expanded size is bounded.
#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace vezu
{

struct ValueTreeFileHelpers
{
    /** Expanded data beyond this is refused rather than allocated. */
    static constexpr size_t maxExpandedSize = 256u * 1024u * 1024u;

    /** Any thread. Replaces the file (creating its folder): the tree's stream form (an invalid
        tree as an empty type), deflated at level 9 in zlib format. The pools' own description
        names it so; the floating tiles' summary calls it writeCompressedFile. */
    static juce::Result writeCompressed (const juce::ValueTree& tree, const juce::File& file);

    /** Any thread. An invalid tree when the data is no zlib stream of a whole tree. */
    static juce::ValueTree readCompressed (const void* data, size_t size);
    static juce::ValueTree readCompressed (const juce::File& file);

    /** The compressed stream as base-64: a module's state as text. */
    static juce::String toCompressedBase64 (const juce::ValueTree& tree);

    /** An invalid tree for text that is no base-64 or whose content is no compressed tree. */
    static juce::ValueTree fromBase64Text (const juce::String& text);
};

} // namespace vezu
