// The constrainers that narrow a catalogue in one place: inside a synth group, in the effect
// chain of a synth in a group, below a chain that takes no MIDI input, and in an effect slot.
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

/** What an effect slot may load (SlotFX::Constrainer): no voice effects, no routing matrix and
    no slot inside a slot. */
class SlotFXConstrainer : public FactoryType::Constrainer
{
public:
    bool allowType (const juce::Identifier& type) override;
    juce::String getDescription() const override { return "No poly FX"; }
};

/** No global envelopes: the chains of a monophonic module have no voices for them to follow. */
class NoGlobalEnvelopeConstrainer : public FactoryType::Constrainer
{
public:
    bool allowType (const juce::Identifier& type) override;
    juce::String getDescription() const override { return "No global modulators"; }
};

/** The container's chain of global modulators: every type, under the description the editors
    show. */
class NoGlobalsConstrainer : public FactoryType::Constrainer
{
public:
    bool allowType (const juce::Identifier&) override { return true; }
    juce::String getDescription() const override { return "No global modulators"; }
};

} // namespace vezu
