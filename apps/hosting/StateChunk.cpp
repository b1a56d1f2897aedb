/*
 * Takes the component chunk out of a saved host state, or puts another in its place, by converting
 * between the binary XML and its element tree.
 */
#include "hosting/StateChunk.h"

namespace vezu::hosting
{

namespace
{
const char* const componentTag = "IComponent";
}

juce::MemoryBlock componentStateOf (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock chunk;

    // Anything unreadable, whether the XML, the element or its base-64 text, ends as an empty
    // block.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* component = xml->getChildByName (componentTag))
            if (!chunk.fromBase64Encoding (component->getAllSubText()))
                chunk.reset();

    return chunk;
}

juce::MemoryBlock withComponentState (const juce::MemoryBlock& hostState, const juce::MemoryBlock& componentState)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    // A state that can't be parsed is replaced by a bare root, so the chunk still has a place.
    if (xml == nullptr)
        xml = std::make_unique<juce::XmlElement> ("VST3PluginState");

    if (auto* old = xml->getChildByName (componentTag))
        xml->removeChildElement (old, true);

    // The component's chunk comes first, as the hosting writes it.
    auto* component = new juce::XmlElement (componentTag);
    component->addTextElement (componentState.toBase64Encoding());
    // The root takes ownership of the new element.
    xml->insertChildElement (component, 0);

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

} // namespace vezu::hosting
