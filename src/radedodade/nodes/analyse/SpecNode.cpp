/*
 * Records the settings a node was prepared with and a signed peak per channel, and hands them out
 * as a snapshot and as text. prepare, process, processFrame and reset write the atomics, and
 * getSnapshot copies them one by one without a lock. formatPeaks works on such a copy only, so the
 * text cannot change while it is being built.
 */
#include "radedodade/nodes/analyse/SpecNode.h"

#include "radedodade/core/NetworkErrorHandler.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PolyHandler.h"
#include "radedodade/core/PropertyIds.h"

namespace radedodade::analyse
{

NodeBase* SpecNode::createNode (DspNetwork* network, juce::ValueTree data)
{
    return new SpecNode (network, data);
}

SpecNode::SpecNode (DspNetwork* network, juce::ValueTree data) : NodeBase (network, data)
{
    NodePropertyRegistry::addNodeToProperty ("specs", PropertyIds::UncompileableNode);

    for (auto& p : peaks)
        p.store (0.0f, std::memory_order_relaxed);
}

void SpecNode::prepare (PrepareSpecs specs)
{
    NodeBase::prepare (specs);

    sampleRate.store (specs.sampleRate, std::memory_order_relaxed);
    blockSize.store (specs.blockSize, std::memory_order_relaxed);
    numChannels.store (specs.numChannels, std::memory_order_relaxed);
    polyphonic.store (specs.voiceIndex != nullptr && specs.voiceIndex->isEnabled(), std::memory_order_relaxed);
    polyHandler.store (specs.voiceIndex, std::memory_order_relaxed);

    bool midi = true;

    // The check reports a lacking MIDI context by throwing. Catching the Error here turns it into
    // a flag, so that this node can still be prepared and show the result.
    try
    {
        NetworkErrorHandler::checkMidiContext (this);
    }
    catch (const Error&)
    {
        midi = false;
    }

    midiAvailable.store (midi, std::memory_order_relaxed);
}

void SpecNode::storePeak (int channel, float value) noexcept
{
    peaks[(size_t) channel].store (value, std::memory_order_relaxed);
}

void SpecNode::process (ProcessDataDyn& data)
{
    // storePeak does not check its index, so its callers must stay below maxChannels.
    const int n = juce::jmin (data.numChannels, maxChannels);

    for (int c = 0; c < n; ++c)
    {
        // An empty block has no extremes to search; its channels show 0 instead of an old peak.
        if (data.numSamples <= 0)
        {
            storePeak (c, 0.0f);
            continue;
        }

        const auto range = juce::FloatVectorOperations::findMinAndMax (data.channels[c], data.numSamples);
        // The end further from zero is kept with its sign: -0.8 to 0.5 stores -0.8, while a tie
        // such as -0.5 to 0.5 stores the positive end.
        storePeak (c, std::abs (range.getStart()) > std::abs (range.getEnd()) ? range.getStart() : range.getEnd());
    }
}

void SpecNode::processFrame (FrameView& data)
{
    const int n = juce::jmin (data.numChannels, maxChannels);

    // A frame has one sample per channel, which is its own peak.
    for (int c = 0; c < n; ++c)
        storePeak (c, data.data[c]);
}

void SpecNode::reset()
{
    for (int c = 0; c < maxChannels; ++c)
        storePeak (c, 0.0f);
}

juce::Rectangle<int> SpecNode::getPositionInCanvas (juce::Point<int> topLeft) const
{
    return getBoundsToDisplay ({ topLeft.x, topLeft.y, 256, 150 });
}

SpecNode::Snapshot SpecNode::getSnapshot() const noexcept
{
    Snapshot s;
    s.sampleRate = sampleRate.load (std::memory_order_relaxed);
    s.blockSize = blockSize.load (std::memory_order_relaxed);
    // 20 prepared channels are shown as 16. This limit is also what keeps formatPeaks inside the
    // peaks array.
    s.numChannels = juce::jlimit (0, maxChannels, numChannels.load (std::memory_order_relaxed));
    s.midi = midiAvailable.load (std::memory_order_relaxed);
    s.polyphony = polyphonic.load (std::memory_order_relaxed);

    // The voice count keeps its default of -1 unless the node is polyphonic and has both a handler
    // and a voice resetter.
    if (auto* h = polyHandler.load (std::memory_order_relaxed); h != nullptr && s.polyphony)
        if (auto* r = h->voiceResetter.get())
            s.numActiveVoices = r->getNumActiveVoices();

    for (size_t c = 0; c < peaks.size(); ++c)
        s.peaks[c] = peaks[c].load (std::memory_order_relaxed);

    return s;
}

juce::String SpecNode::toFloatLiteral (float v)
{
    auto text = juce::String (v);

    // A whole number printed as "10" needs a point before the suffix, as "10f" is no float
    // literal.
    if (!text.containsAnyOf (".eE") && !text.containsIgnoreCase ("inf") && !text.containsIgnoreCase ("nan"))
        text << ".0";

    // "10.0" is trimmed to "10.", the point stopping the trim. Text with an exponent is left
    // alone, or 1e-10 would lose its last zero and read 1e-1.
    if (text.contains (".") && !text.containsAnyOf ("eE"))
        text = text.trimCharactersAtEnd ("0");

    return text + "f";
}

juce::String SpecNode::formatPeaks (const Snapshot& s)
{
    juce::StringArray values;

    for (int c = 0; c < s.numChannels; ++c)
        values.add (toFloatLiteral (s.peaks[(size_t) c]));

    return "[ " + values.joinIntoString (", ") + " ]";
}

} // namespace radedodade::analyse
