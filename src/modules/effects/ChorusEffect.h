// The chorus of the effect chain ("Chorus"): a short delay line per channel whose read
// position one LFO sweeps, with feedback, subtracted from the dry signal at a fixed level.
#pragma once

#include "processors/effects/EffectProcessor.h"

#include <array>
#include <atomic>

namespace vezu
{

/** All four attributes are normalised (0 ... 1); the derived values (LFO increment, delays in
    samples, feedback coefficient) are computed whenever one changes.

    Threads: setAttribute from any thread computes the derived values and stores them as single
    words; a phase reset is a flag the audio thread takes up at its next block. processEffectRange is
    the audio thread's. */
class ChorusEffect final : public MasterEffectProcessor
{
public:
    enum Parameters
    {
        Rate = 0,
        Width,
        Feedback,
        Delay,
        numParameters
    };

    static constexpr int lineLength = 2048;

    /** The level of the delayed signal; the dry signal keeps the rest. */
    static constexpr float wetLevel = 0.47f;

    /** The sweep range in samples at "Width" 1. */
    static constexpr float maxRange = 2000.0f;

    ChorusEffect (ModuleHost* mc, const juce::String& id);

    static juce::Identifier getClassType() { return "Chorus"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Chorus"; }
    juce::String getDescription() const override { return "A simple chorus effect."; }

    /** The identifiers with their description texts. */
    ProcessorDocumentation* getDocumentation() const override;

    /** The stored values; 1 outside the table. */
    float getAttribute (int index) const override;

    /** 1 for every index. */
    float getDefaultValue (int) const override { return 1.0f; }

    /** What a missing property restores: the start values (0.3, 0.43, 0.3, 1); 1 outside the
        table. Not 0: a preset stored before an attribute existed keeps its sound. */
    float getRestoreFallback (int index) const;

    void prepareToPlay (double sampleRate, int blockSize) override;

    bool hasTail() const override { return false; }

    /** Audio thread. */
    void clearAudioState() noexcept override;

    /** Audio thread: each channel of the view through its own line (the left one alone on a
        one-channel view). */
    void processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples) override;

    /** The module tree and matrix, then "Rate", "Width", "Feedback" and "Delay". */
    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    /** What the audio thread runs with. */
    struct Derived
    {
        float increment, baseDelay, depth, feedback;
    };

    Derived getDerivedValues() const noexcept;

protected:
    void applyAttribute (int index, float value) override;

private:
    void updateParameters() noexcept;

    std::array<std::atomic<float>, numParameters> values;
    std::atomic<float> increment{ 0.0f }, baseDelay{ 0.0f }, depth{ 0.0f }, feedback{ 0.0f };
    std::atomic<bool> resetPhase{ false };

    std::array<std::array<float, lineLength>, 2> lines{};
    std::array<float, 2> lastOutputs{};
    int writeIndex = 0;
    float phase = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (ChorusEffect)
};

} // namespace vezu
