/*
 * Passes a processor's requests to schedule or move events on to its owner synth's chain, which
 * holds the future events.
 */
#include "processors/midi/MidiProcessor.h"

#include "processors/midi/MidiProcessorChain.h"
#include "processors/synth/ModulatorSynth.h"

namespace vezu
{

MidiProcessor::MidiProcessor (ModuleHost* mc, const juce::String& id) : Processor (mc, id, 1) {}

MidiProcessor::~MidiProcessor()
{
    ownerSynth = nullptr;
    // Weak references, such as the chain's whole-buffer list, read null from here on.
    masterReference.clear();
}

juce::Path MidiProcessor::getSpecialSymbol() const
{
    // A five-pin connector.
    juce::Path p;
    p.addEllipse (0.0f, 0.0f, 100.0f, 100.0f);

    for (int i = 0; i < 5; ++i)
    {
        // Steps of 67.5 degrees from 135 (lower left) over 270 (top) to 405 (lower right) leave
        // the gap at the bottom.
        const float angle = juce::MathConstants<float>::pi * (0.75f + 0.375f * (float) i);
        p.addEllipse (50.0f + 32.0f * std::cos (angle) - 6.0f, 50.0f + 32.0f * std::sin (angle) - 6.0f, 12.0f, 12.0f);
    }

    return p;
}

void MidiProcessor::addVezuEventToBuffer (const VezuEvent& e)
{
    // Without an owner synth the event is dropped silently.
    if (ownerSynth != nullptr)
        ownerSynth->getMidiProcessorChain()->addFutureEvent (e);
}

bool MidiProcessor::setArtificialTimestamp (juce::uint16 eventId, int timestamp)
{
    return ownerSynth != nullptr && ownerSynth->getMidiProcessorChain()->setFutureEventTimestamp (eventId, timestamp);
}

} // namespace vezu
