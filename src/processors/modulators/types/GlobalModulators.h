// The global modulators that read a voice-start or time-variant modulator of a global modulator
// container: the value it gave the same note number, the value a time-variant one had when the
// note started, or the block it computed. Unconnected, each gives 1.0.
#pragma once

#include "processors/modulators/GlobalModulator.h"

#include <array>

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

/** A voice-start or time-variant modulator with the two flags of GlobalModulatorAttributes. */
template <class ModulatorBase> class GlobalFlagsModulator : public ModulatorBase, public GlobalModulator
{
public:
    float getAttribute (int index) const override;
    float getDefaultValue (int) const override { return 0.0f; }

    /** Then connects a pending text. */
    void prepareToPlay (double sampleRate, int blockSize) override;

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    template <typename... Args> explicit GlobalFlagsModulator (Args&&... args);

    /** Any value but 0 switches the table on, NaN included; above 0.5 inverts. */
    void applyAttribute (int index, float value) override;
};

extern template class GlobalFlagsModulator<VoiceStartModulator>;
extern template class GlobalFlagsModulator<TimeVariantModulator>;

class GlobalVoiceStartModulator final : public GlobalFlagsModulator<VoiceStartModulator>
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
    float calculateVoiceStartValue (const VezuEvent& e) override;
};

class GlobalStaticTimeVariantModulator final : public GlobalFlagsModulator<VoiceStartModulator>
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
    float calculateVoiceStartValue (const VezuEvent& e) override;

protected:
    /** The table switches on above 0.5 only. */
    void applyAttribute (int index, float value) override;
};

class GlobalTimeVariantModulator final : public GlobalFlagsModulator<TimeVariantModulator>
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

    /** Connects a pending text first. */
    void prepareToPlay (double sampleRate, int blockSize) override;
    void handleVezuEvent (const VezuEvent&) override {}
    void calculateBlock (int startSample, int numSamples) override;
};

/** Per voice, the block a container envelope computed for the note-on with the same event id
    (slot = the id's low byte, or 0 for a monophonic source). Attributes 2 "UseTable" and
    3 "Inverted" follow the envelope's own two. */
class GlobalEnvelopeModulator final : public EnvelopeModulator, public GlobalModulator
{
public:
    enum SpecialParameters
    {
        UseTable = EnvelopeModulator::numEnvelopeParameters,
        Inverted,
        numTotalParameters
    };

    static constexpr int maxVoices = 256;

    GlobalEnvelopeModulator (ModuleHost* mc, const juce::String& id, int numVoices, int mode);

    static juce::Identifier getClassType() { return "GlobalEnvelopeModulator"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Global Envelope Modulator"; }
    juce::String getDescription() const override
    {
        return "A modulator that connects to a global EnvelopeModulator (eg. AHDSR).";
    }

    ModulatorType getModulatorType() const override { return Envelope; }

    float getAttribute (int index) const override;
    float getDefaultValue (int index) const override;
    void prepareToPlay (double sampleRate, int blockSize) override;

    /** Audio thread. */
    float startVoice (int voiceIndex) override;
    void stopVoice (int voiceIndex) override;
    bool isPlaying (int voiceIndex) const override;
    void calculateBlock (int startSample, int numSamples) override;

    ModulatorState* createSubclassedState (int voiceIndex) const override { return new ModulatorState (voiceIndex); }

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    void applyAttribute (int index, float value) override;

private:
    /** The container's slot the voice reads, or -1. */
    int getSlot (int voiceIndex) const noexcept;
    bool hasValidRecord() const noexcept;

    std::array<VezuEvent, maxVoices> voiceEvents{};
    std::array<bool, maxVoices> unconnectedPlaying{};
    int dataIndex = -1;
};

} // namespace vezu
