// The global modulators that read a voice-start or time-variant modulator of a global modulator
// container: the value it gave the same note number, the value a time-variant one had when the
// note started, or the block it computed. Unconnected, each gives 1.0.
#pragma once

#include "processors/modulators/GlobalModulator.h"

namespace vezu
{

/** Attributes 0 "UseTable" and 1 "Inverted" of the voice-start and time-variant kinds. */
struct GlobalModulatorAttributes
{
    enum
    {
        UseTable = 0,
        Inverted,
        numAttributes
    };
};

class GlobalVoiceStartModulator final : public VoiceStartModulator, public GlobalModulator
{
public:
    GlobalVoiceStartModulator (ModuleHost* mc, const juce::String& id, int numVoices, int mode);

    static juce::Identifier getClassType() { return "GlobalVoiceStartModulator"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Global Voice Start Modulator"; }
    juce::String getDescription() const override
    {
        return "A modulator that connects to a global VoiceStartModulator (eg. Velocity).";
    }

    ModulatorType getModulatorType() const override { return VoiceStart; }

    float getAttribute (int index) const override;
    float getDefaultValue (int) const override { return 0.0f; }
    void prepareToPlay (double sampleRate, int blockSize) override;
    float calculateVoiceStartValue (const VezuEvent& e) override;

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    void applyAttribute (int index, float value) override;
};

class GlobalStaticTimeVariantModulator final : public VoiceStartModulator, public GlobalModulator
{
public:
    GlobalStaticTimeVariantModulator (ModuleHost* mc, const juce::String& id, int numVoices, int mode);

    static juce::Identifier getClassType() { return "GlobalStaticTimeVariantModulator"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Global Static Time Variant Modulator"; }
    juce::String getDescription() const override
    {
        return "A voice start modulator that connects to a global TimeVariantModulator (eg. LFO).";
    }

    ModulatorType getModulatorType() const override { return StaticTimeVariant; }

    float getAttribute (int index) const override;
    float getDefaultValue (int) const override { return 0.0f; }
    void prepareToPlay (double sampleRate, int blockSize) override;
    float calculateVoiceStartValue (const VezuEvent& e) override;

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    void applyAttribute (int index, float value) override;
};

class GlobalTimeVariantModulator final : public TimeVariantModulator, public GlobalModulator
{
public:
    GlobalTimeVariantModulator (ModuleHost* mc, const juce::String& id, int mode);

    static juce::Identifier getClassType() { return "GlobalTimeVariantModulator"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Global Time Variant Modulator"; }
    juce::String getDescription() const override
    {
        return "A modulator that connects to a global TimeVariantModulator (eg. LFO).";
    }

    ModulatorType getModulatorType() const override { return TimeVariant; }

    float getAttribute (int index) const override;
    float getDefaultValue (int) const override { return 0.0f; }
    void prepareToPlay (double sampleRate, int blockSize) override;
    void handleVezuEvent (const VezuEvent&) override {}
    void calculateBlock (int startSample, int numSamples) override;

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    void applyAttribute (int index, float value) override;
};

} // namespace vezu
