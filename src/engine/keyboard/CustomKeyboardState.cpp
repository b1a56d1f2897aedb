/*
 * Turns JUCE's note callbacks into MIDI messages for the host through a listener member, and keeps
 * the key colours as packed ARGB in atomics. Painting reads them without a lock.
 */
#include "engine/keyboard/CustomKeyboardState.h"

#include "control/ModuleHost.h"

namespace vezu
{

CustomKeyboardState::CustomKeyboardState (ModuleHost* host) : forwarder (host)
{
    // Gives every atomic a defined value before the first read.
    for (int i = 0; i < numKeys; ++i)
        setColourForSingleKey (i, juce::Colour());

    addListener (&forwarder);
}

CustomKeyboardState::~CustomKeyboardState()
{
    // The forwarder, a member, is destroyed before the MidiKeyboardState base, whose listener list
    // would still point to it.
    removeListener (&forwarder);
}

void CustomKeyboardState::setColourForSingleKey (int noteNumber, juce::Colour colour)
{
    if (juce::isPositiveAndBelow (noteNumber, numKeys))
        keyColours[(size_t) noteNumber].store (colour.getARGB(), std::memory_order_relaxed);

    sendAsyncChangeMessage();
}

juce::Colour CustomKeyboardState::getColourForSingleKey (int noteNumber) const noexcept
{
    if (!juce::isPositiveAndBelow (noteNumber, numKeys))
        return {};

    // Relaxed order is enough: each colour stands alone and publishes no other data.
    return juce::Colour (keyColours[(size_t) noteNumber].load (std::memory_order_relaxed));
}

bool CustomKeyboardState::isColourDefinedForKey (int noteNumber) const noexcept
{
    // Note 128 reads as undefined too, since the getter returns the default colour for it.
    return getColourForSingleKey (noteNumber) != juce::Colour();
}

void CustomKeyboardState::Forwarder::handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    if (host != nullptr)
        host->addToKeyboardMidiInput (juce::MidiMessage::noteOn (channel, note, velocity), 0);
}

void CustomKeyboardState::Forwarder::handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    if (host != nullptr)
        host->addToKeyboardMidiInput (juce::MidiMessage::noteOff (channel, note, velocity), 0);
}

} // namespace vezu
