#include "frontend/ProjectFactory.h"

#include "pools/compression/ZCompressor.h"
#include "runtime/converters/TempoSyncer.h"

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

juce::String Factory::getId (int index) const
{
    return juce::isPositiveAndBelow (index, entries.size()) ? entries.getReference (index).id : juce::String();
}

bool Factory::hasModulationOutput (int index) const
{
    return juce::isPositiveAndBelow (index, entries.size()) && entries.getReference (index).modulationOutput;
}

int Factory::getNumDataObjects (int index, int dataType) const
{
    if (!juce::isPositiveAndBelow (index, entries.size()) || !juce::isPositiveAndBelow (dataType, numDataTypes))
        return 0;

    return entries.getReference (index).numDataObjects[dataType];
}

juce::String Factory::getNetworkData (int index) const
{
    return juce::isPositiveAndBelow (index, entries.size()) ? entries.getReference (index).networkData : juce::String();
}

bool Factory::initOpaqueNode (void* opaqueNode, int index, bool polyphonic) const
{
    if (!juce::isPositiveAndBelow (index, entries.size()))
        return false;

    const auto& e = entries.getReference (index);
    const auto& f = (polyphonic && e.polyphonic) ? e.polyphonic : e.monophonic;

    if (!f)
        return false;

    f (opaqueNode);
    return true;
}

juce::ValueTree decodeNetworkData (const juce::String& text)
{
    juce::MemoryBlock frame;

    if (!frame.fromBase64Encoding (text) || frame.isEmpty())
        return {};

    const auto size = ZSTD_getFrameContentSize (frame.getData(), frame.getSize());

    if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN || size > zstd::maxExpandedSize)
        return {};

    juce::MemoryBlock content ((size_t) size);
    const auto n = ZSTD_decompress (content.getData(), content.getSize(), frame.getData(), frame.getSize());

    if (ZSTD_isError (n) || n != size)
        return {};

    juce::ValueTree tree;
    return zstd::readValueTreeFromMemoryBlock (content, tree) ? tree : juce::ValueTree();
}

} // namespace project
