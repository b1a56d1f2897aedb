// The polyphonic stereo panner of the effect chain ("StereoFX"): each voice panned by its pan
// chain scaled by "Pan", and the width of the summed signal set by mid/side.
#pragma once

#include "processors/effects/EffectProcessor.h"

#include <atomic>
#include <functional>

namespace vezu
{

/** "Pan" only scales the chain: with the chain empty or bypassed no voice moves. The pan law
    is constant power, with unity gain in the centre.

    Threads: setAttribute from any thread stores single words; applyEffect and renderBufferRange
    are the audio thread's. */
class StereoEffect final : public VoiceEffectProcessor
{
public:
    enum Parameters
    {
        Pan = 0,
        Width,
        numParameters
    };

    enum InternalChains
    {
        PanChain = 0,
        numInternalChains
    };

    StereoEffect (ModuleHost* mc, const juce::String& id, int numVoices);

    static juce::Identifier getClassType()
    {
        static const juce::Identifier id ("StereoFX");
        return id;
    }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Stereo FX"; }
    juce::String getDescription() const override { return "A polyphonic stereo panner."; }

    /** "Pan" in -100 ... 100, "Width" in percent; 1 outside the table. */
    float getAttribute (int index) const override;

    /** 100 for both ("Pan" at full spread, "Width" unchanged); 1 outside the table. */
    float getDefaultValue (int index) const override;

    /** The value display of the chain that modulates the attribute; nothing for the others. */
    juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction>
    getChainOutputQuery (int index) const override;

    bool hasTail() const override { return false; }

    /** Audio thread: pans the voice by its chain values (channels 0 and 1). */
    void applyEffect (int voiceIndex, juce::AudioSampleBuffer& b, int startSample, int numSamples) override;

    /** Audio thread: the width of the summed signal, after the mono rendering of the base. */
    void renderBufferRange (juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;

    /** The module tree, then "Pan" and "Width". */
    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    /** The pan chain's value as the position it reaches ("C", "30 L"); a whole percent once the
        effect is gone. Message thread. */
    std::function<juce::String (float)> getChainValueTextFunction() const { return textFunction; }

    /** The left and right gains of a pan position in -100 ... 100 (clamped): unity in the
        centre, 0 and the square root of 2 at the sides. */
    static void getPanGains (float position, float& left, float& right) noexcept;

protected:
    void applyAttribute (int index, float value) override;

private:
    std::atomic<float> pan{ 1.0f };   // (value + 100) / 200
    std::atomic<float> width{ 1.0f }; // percent / 100
    std::function<juce::String (float)> textFunction;

    JUCE_DECLARE_NON_COPYABLE (StereoEffect)
};

} // namespace vezu
