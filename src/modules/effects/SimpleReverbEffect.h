// The algorithmic reverb of the effect chain ("SimpleReverb"), a thin module over juce::Reverb.
#pragma once

#include "processors/effects/EffectProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace vezu
{

/** Maps its attributes onto juce::Reverb's parameters and halves its output: the reverb's dry
    path carries twice the dry level, so "WetLevel" 0 leaves the input level as it was. The dry
    level always follows the wet one (1 - wet); "DryLevel" only reports it.

    Threads: setAttribute from any thread stores single words; the audio thread hands the
    changed record to the reverb at its next block, so the reverb is only touched there (and in
    prepare, while no audio runs). */
class SimpleReverbEffect final : public MasterEffectProcessor
{
public:
    enum Parameters
    {
        RoomSize = 0,
        Damping,
        WetLevel,
        DryLevel,
        Width,
        FreezeMode,
        numParameters
    };

    SimpleReverbEffect (ModuleHost* mc, const juce::String& id);

    static juce::Identifier getClassType()
    {
        static const juce::Identifier id ("SimpleReverb");
        return id;
    }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Simple Reverb"; }
    juce::String getDescription() const override { return "a algorithmic reverb based on Freeverb."; }

    /** The stored values; 1 outside the table. */
    float getAttribute (int index) const override;

    /** The record as the reverb gets it at the next block. */
    juce::Reverb::Parameters getReverbParameters() const noexcept;

    void prepareToPlay (double sampleRate, int blockSize) override;

    bool hasTail() const override { return true; }

    /** Audio thread: the tail ran out or the chain forgets its audio. */
    void clearState() override { clearAudioState(); }
    void clearAudioState() noexcept override;

    /** Audio thread: stereo on channels 0 and 1 (mono on a one-channel view), then half level. */
    void processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples) override;

    /** The module tree, then the six attributes as numbers. */
    juce::ValueTree exportAsValueTree() const override;

    /** A missing or non-numeric attribute reads as 0; the dry level follows "WetLevel". */
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    void applyAttribute (int index, float value) override;

private:
    void updateReverbParameters() noexcept;

    juce::Reverb reverb;
    std::array<std::atomic<float>, numParameters> values;
    std::atomic<bool> parametersChanged{ true };

    JUCE_DECLARE_NON_COPYABLE (SimpleReverbEffect)
};

} // namespace vezu
