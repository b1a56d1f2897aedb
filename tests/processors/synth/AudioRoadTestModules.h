// Small modules for the audio-road tests, run under the shared RootChainHost whose root is a real
// "Master Chain": a master effect with a fixed linear law, and MIDI processors that record, delay
// or inject events. Nothing here allocates while rendering.
#pragma once

#include "control/ModuleHost.h"
#include "processors/effects/EffectProcessor.h"
#include "processors/midi/MidiProcessor.h"
#include "processors/synth/ModulatorSynthChain.h"

#include <juce_events/juce_events.h>
#include <array>
#include <memory>
#include <vector>

namespace vezu::test
{

/** out = in * gain + offset on every channel it gets; counts its calls. */
class LinearMasterEffect : public MasterEffectProcessor
{
public:
    // The defaults, gain 1 and offset 0, pass the signal through. The offset is added to silence
    // as well: with gain 0.5 and offset 0.25, an input of 1.0 gives 0.75 and an input of 0 gives
    // 0.25.
    LinearMasterEffect (ModuleHost* mc, const juce::String& id, float g = 1.0f, float o = 0.0f)
        : MasterEffectProcessor (mc, id), gain (g), offset (o)
    {
        completeModulationChains();
    }

    juce::Identifier getType() const override { return "TestFX"; }
    juce::String getDescription() const override { return "linear test effect"; }
    float getAttribute (int) const override { return 0.0f; }

    bool hasTail() const override { return tail; }
    bool isSuspendableOnSilence() const override { return suspendable; }
    void clearState() override { ++numVoicesKilled; }

    void processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples) override
    {
        ++numCalls;
        // Overwritten on each call, so it tells of the latest call only, while numCalls adds up.
        numChannelsSeen = b.getNumChannels();

        for (int c = 0; c < b.getNumChannels(); ++c)
        {
            // The pointer already starts at startSample, so i counts from 0: a start of 16 with 32
            // samples changes samples 16 to 47 and no others.
            auto* d = b.getWritePointer (c, startSample);

            for (int i = 0; i < numSamples; ++i)
                d[i] = d[i] * gain + offset;
        }
    }

    float gain, offset;
    bool tail = false;
    bool suspendable = false;
    int numCalls = 0;
    int numVoicesKilled = 0;
    int numChannelsSeen = 0;

protected:
    void applyAttribute (int, float) override {}
};

/** A master effect with four stored attributes; its type is given, so it can stand for an MPE
    modulator. */
class AttributeEffect : public MasterEffectProcessor
{
public:
    AttributeEffect (ModuleHost* mc, const juce::String& id, const juce::Identifier& t = "TestFX")
        : MasterEffectProcessor (mc, id), type (t)
    {
        // The order gives each name its index, Gain 0 to Tone 3. Their number has to agree with
        // the size of values and with the literal 4 in the methods below.
        for (auto* n : { "Gain", "Mix", "Drive_2", "Tone" })
            parameterNames.add (n);

        getDispatcher().setNumAttributes (parameterNames.size());
        completeModulationChains();
    }

    juce::Identifier getType() const override { return type; }
    juce::String getDescription() const override { return "attribute test effect"; }
    float getAttribute (int i) const override { return juce::isPositiveAndBelow (i, 4) ? values[i] : 0.0f; }
    // Gives 0.1 to 0.4 for the four attributes, all different from the 1.0 that values starts
    // with, so a restore that fell back to a default can be told from one that never ran.
    float getDefaultValue (int i) const override { return 0.1f * (float) (i + 1); }
    void processEffectRange (juce::AudioSampleBuffer&, int, int) override {}
    bool hasTail() const override { return false; }

    juce::ValueTree exportAsValueTree() const override
    {
        auto v = MasterEffectProcessor::exportAsValueTree();

        for (int i = 0; i < 4; ++i)
            v.setProperty (getIdentifierForParameterIndex (i), (double) values[i], nullptr);

        return v;
    }

    void restoreFromValueTree (const juce::ValueTree& v) override
    {
        MasterEffectProcessor::restoreFromValueTree (v);

        // A property that is not in the tree takes its default: without one for index 1, the value
        // becomes 0.2 whatever it was before.
        for (int i = 0; i < 4; ++i)
            setAttribute (i, (float) (double) v.getProperty (getIdentifierForParameterIndex (i), getDefaultValue (i)),
                          juce::dontSendNotification);
    }

    float values[4] = { 1.0f, 1.0f, 1.0f, 1.0f };

protected:
    void applyAttribute (int i, float v) override
    {
        // An index outside 0 to 3 is dropped here and reads as 0 in getAttribute, so neither way
        // reaches past the array.
        if (juce::isPositiveAndBelow (i, 4))
            values[i] = v;
    }

private:
    juce::Identifier type;
};

/** Keeps the main controller's host-parameter feedback flag as each value reaches it. */
class HostFeedbackRecorder final : public AttributeEffect
{
public:
    using AttributeEffect::AttributeEffect;
    std::vector<bool> seen;

protected:
    void applyAttribute (int i, float v) override
    {
        // Taken before the base class stores the value, and also for an index it would drop, so
        // seen gets one entry per call.
        seen.push_back (getModuleHost()->isHostParameterFeedbackEnabled());
        AttributeEffect::applyAttribute (i, v);
    }
};

/** Records what it sees; with a delay it holds note-ons back by that many samples. */
class RecordingMidiProcessor : public MidiProcessor
{
public:
    RecordingMidiProcessor (ModuleHost* mc, const juce::String& id, int delaySamples = 0)
        : MidiProcessor (mc, id), delay (delaySamples)
    {
    }

    juce::Identifier getType() const override { return "TestMidi"; }
    juce::String getDescription() const override { return "recording test processor"; }
    float getAttribute (int) const override { return 0.0f; }

    void processEvent (VezuEvent& e) override
    {
        // Once 64 events are stored, later ones go unrecorded but are still delayed. The copy is
        // made before the event may be set to ignored below, so it shows the event as it arrived.
        if (numSeen < (int) seen.size())
            seen[(size_t) numSeen++] = e;

        // The late copy is marked artificial, so it is not held back a second time if it passes
        // through here again.
        if (delay > 0 && e.isNoteOn() && !e.isArtificial())
        {
            // Copied before the original is ignored, or the late note would be ignored too. With a
            // delay of 100, a note-on at 20 is added again at 120.
            auto later = e;
            later.setTimeStamp (e.getTimeStamp() + delay);
            later.setArtificial();
            addVezuEventToBuffer (later);
            e.setIgnored (true);
        }
    }

    std::array<VezuEvent, 64> seen{};
    int numSeen = 0;
    int delay;

protected:
    void applyAttribute (int, float) override {}
};

/** A whole-buffer processor that appends the events it was given for its next call. */
class InjectingMidiProcessor : public MidiProcessor
{
public:
    using MidiProcessor::MidiProcessor;

    juce::Identifier getType() const override { return "TestPlayer"; }
    juce::String getDescription() const override { return "injecting test processor"; }
    float getAttribute (int) const override { return 0.0f; }
    bool isProcessingWholeBuffer() const override { return true; }

    void processEvent (VezuEvent&) override {}

    void preprocessBuffer (VezuEventList& buffer, int) override
    {
        ++numPreprocessCalls;

        for (int i = 0; i < numPending; ++i)
            buffer.addEvent (pending[(size_t) i]);

        // Without this the same events would be added again on the next call; the old entries stay
        // in the array but are no longer read.
        numPending = 0;
    }

    // Takes at most 16 events between two calls of preprocessBuffer, which empties the queue. Each
    // event keeps the timestamp it was given.
    void inject (const VezuEvent& e) { pending[(size_t) numPending++] = e; }

    std::array<VezuEvent, 16> pending{};
    int numPending = 0;
    int numPreprocessCalls = 0;

protected:
    void applyAttribute (int, float) override {}
};

inline VezuEvent makeNote (bool on, int note, int timestamp, juce::uint16 id, int channel = 1)
{
    VezuEvent e (on ? VezuEvent::Type::NoteOn : VezuEvent::Type::NoteOff, (juce::uint8) note, on ? 100 : 0,
                 (juce::uint8) channel);
    e.setTimeStamp (timestamp);
    e.setEventId (id);
    return e;
}

} // namespace vezu::test
