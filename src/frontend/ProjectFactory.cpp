/*
 * Registers the project's one network as data, and decodes such text from Base64 to a zstd frame,
 * to its expanded bytes, to a tree; a failure at any step gives an invalid tree.
 */
#include "frontend/ProjectFactory.h"

#include "pools/compression/ZCompressor.h"
#include "runtime/converters/TempoSyncer.h"
#include "runtime/text/TextReaders.h"

#include <juce_data_structures/juce_data_structures.h>

#include <zstd.h>

namespace project
{

Factory::Factory()
{
    vezu::TempoSyncer::initTempoData();

    const script_fx1_networkdata fx1;
    Entry e;
    e.networkData = fx1.getNetworkData();
    e.id = fx1.getId();
    e.modulationOutput = fx1.isModNode();
    addEntry (std::move (e));
}

juce::ValueTree decodeNetworkData (const juce::String& text)
{
    juce::MemoryBlock frame;

    if (!vezu::readBase64Block (text, frame) || frame.isEmpty())
        return {};

    const auto size = ZSTD_getFrameContentSize (frame.getData(), frame.getSize());

    // The size is read from the frame's own header, so it is bounded before it decides an
    // allocation.
    if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN || size > zstd::maxExpandedSize)
        return {};

    juce::MemoryBlock content ((size_t) size);
    const auto n = ZSTD_decompress (content.getData(), content.getSize(), frame.getData(), frame.getSize());

    // A result shorter than declared would leave the end of content uninitialised.
    if (ZSTD_isError (n) || n != size)
        return {};

    juce::ValueTree tree;
    return zstd::readValueTreeFromMemoryBlock (content, tree) ? tree : juce::ValueTree();
}

} // namespace project
