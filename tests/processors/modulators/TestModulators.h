// Modulators of the three kinds whose raw values the test sets directly.
#pragma once

#include "processors/modulators/ModulatorChain.h"

namespace vezu::test
{

/** Every voice started after a note-on takes the value set last. */
class TestVoiceStartModulator : public VoiceStartModulator
{
public:
    TestVoiceStartModulator (ModuleHost* mc, const juce::String& id, int voices, int mode, float v = 1.0f)
        : VoiceStartModulator (mc, id, voices, mode), value (v)
    {
    }

    juce::Identifier getType() const override { return "TestVoiceStart"; }
    juce::String getDescription() const override { return "test"; }
    float getAttribute (int) const override { return 0.0f; }
    float calculateVoiceStartValue (const VezuEvent&) override { return value; }

    /** Starts the voice with the given value, as a note-on and a voice start would. */
    void startWith (int voice, float v)
    {
        value = v;
        handleVezuEvent (VezuEvent (VezuEvent::Type::NoteOn, 60, 100, 1));
        startVoice (voice);
    }

    float value;

protected:
    void applyAttribute (int, float) override {}
};

/** A constant raw value per block. */
class TestTimeVariantModulator : public TimeVariantModulator
{
public:
    TestTimeVariantModulator (ModuleHost* mc, const juce::String& id, int mode, float v)
        : TimeVariantModulator (mc, id, mode), value (v)
    {
    }

    juce::Identifier getType() const override { return "TestTimeVariant"; }
    juce::String getDescription() const override { return "test"; }
    float getAttribute (int) const override { return 0.0f; }
    void handleVezuEvent (const VezuEvent&) override { ++numEvents; }

    void calculateBlock (int startSample, int numSamples) override
    {
        juce::FloatVectorOperations::fill (getCalculatedValues() + startSample, value, numSamples);
    }

    float value;
    int numEvents = 0;

protected:
    void applyAttribute (int, float) override {}
};

/** A constant raw value per voice; a voice plays until it is stopped. */
class TestEnvelope : public EnvelopeModulator
{
public:
    TestEnvelope (ModuleHost* mc, const juce::String& id, int voices, int mode, float v)
        : EnvelopeModulator (mc, id, voices, mode), value (v)
    {
        playing.fill (false);
    }

    juce::Identifier getType() const override { return "TestEnvelope"; }
    juce::String getDescription() const override { return "test"; }

    float startVoice (int v) override
    {
        playing[(size_t) v] = true;
        return value;
    }

    void stopVoice (int v) override { playing[(size_t) v] = false; }
    bool isPlaying (int v) const override { return juce::isPositiveAndBelow (v, 256) && playing[(size_t) v]; }
    ModulatorState* createSubclassedState (int v) const override { return new ModulatorState (v); }

    void calculateBlock (int startSample, int numSamples) override
    {
        juce::FloatVectorOperations::fill (getCalculatedValues() + startSample, value, numSamples);
    }

    float value;
    std::array<bool, 256> playing;
};

} // namespace vezu::test
