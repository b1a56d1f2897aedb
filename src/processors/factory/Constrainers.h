// The constrainers that narrow a catalogue in one place: inside a synth group, in the effect
// chain of a synth in a group, and below a chain that takes no MIDI input.
#pragma once

#include "processors/factory/FactoryType.h"

namespace vezu
{

/** Keeps container modules out of a synth group. */
class SynthGroupConstrainer : public FactoryType::Constrainer
{
public:
    SynthGroupConstrainer();

    bool allowType (const juce::Identifier& type) override;
    juce::String getDescription() const override { return "No container modules"; }

private:
    juce::Array<FactoryType::ProcessorEntry> forbiddenModules;
};

/** Only polyphonic effects (and the stereo effect) for synths inside a group. */
class SynthGroupFXConstrainer : public FactoryType::Constrainer
{
public:
    bool allowType (const juce::Identifier& type) override;
    juce::String getDescription() const override { return "Only Polyphonic FX"; }
};

/** No voice modulators where no voices are started (master chains, send containers). */
class NoMidiInputConstrainer : public FactoryType::Constrainer
{
public:
    NoMidiInputConstrainer();

    bool allowType (const juce::Identifier& type) override;
    juce::String getDescription() const override { return "No voice modulators"; }

private:
    juce::Array<FactoryType::ProcessorEntry> forbiddenModules;
};

} // namespace vezu
