// The stereo phaser of the effect chain ("PhaseFX"): six first-order allpass stages with
// feedback per channel, swept between two frequencies by its modulation chain.
#pragma once

#include "processors/effects/EffectProcessor.h"
#include "runtime/realtime/LinearRamp.h"

#include <array>
#include <atomic>
#include <functional>

namespace vezu
{

/** The chain's value (clamped to 0 ... 1) is the sweep position: 0 the lower, 1 the higher of
    the two frequencies, whichever attribute holds it. The frequencies reach the audio thread
    through linear ramps of 50 ms that step once per block.

    Threads: setAttribute from any thread stores single words, which the audio thread takes up
    at its next block; processEffectRange is the audio thread's. */
class PhaseFX final : public MasterEffectProcessor
{
public:
    enum Parameters
    {
        Frequency1 = 0,
        Frequency2,
        Feedback,
        Mix,
        numParameters
    };

    enum InternalChains
    {
        PhaseModulation = 0,
        numInternalChains
    };

    static constexpr int numStages = 6;

    /** The feedback the phasers apply per unit of "Feedback". */
    static constexpr float feedbackScale = 0.99f;

    PhaseFX (ModuleHost* mc, const juce::String& id);

    static juce::Identifier getClassType() { return "PhaseFX"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Phase FX"; }
    juce::String getDescription() const override { return "A general purpose phase effect used for phasers."; }

    /** The stored values; 1 outside the table. */
    float getAttribute (int index) const override;

    /** What a missing property restores: 400 Hz, 1600 Hz, 0.7 and 1; 1 outside the table.
        The default answer is the base one, 1 for every index. Not 0: a preset stored before an
        attribute existed keeps its sweep and its wet signal. */
    float getRestoreFallback (int index) const;

    /** The chain at any index, as the editor asks for it. */
    Processor* getChildProcessor (int) override { return getModulationChain (PhaseModulation); }
    const Processor* getChildProcessor (int) const override { return getModulationChain (PhaseModulation); }

    /** A new sample rate restarts the frequency ramps; the same rate again leaves them. */
    void prepareToPlay (double sampleRate, int blockSize) override;

    bool hasTail() const override { return false; }
    bool isSuspendableOnSilence() const override { return true; }

    /** Audio thread. */
    void clearAudioState() noexcept override;
    void processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples) override;

    /** The module tree and matrix, then "Frequency1", "Frequency2", "Feedback" and "Mix". */
    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    /** The chain value as the frequency it sweeps to; a whole percent once the effect is gone.
        Message thread. */
    std::function<juce::String (float)> getChainValueTextFunction() const { return textFunction; }

    /** The allpass coefficient of a normalised frequency (1 is half the sample rate), limited
        to 0 ... 1 so that the coefficient stays within -1 ... 1 and the stages stable. */
    static float getCoefficient (float normalisedFrequency) noexcept;

protected:
    void applyAttribute (int index, float value) override;

private:
    /** Six allpass stages with a feedback path from the last one. */
    struct Phaser
    {
        void setRange (float f1, float f2) noexcept;
        void setPhaserPosition (float position) noexcept { a = getCoefficient ((high - low) * position + low); }
        void clear() noexcept;

        float phaserProcess (float x) noexcept
        {
            float in = x + feedback * lastOutput;

            for (auto& z : state)
            {
                const float y = z - a * in;
                z = a * y + in;
                in = y;
            }

            lastOutput = in;
            return x + in;
        }

        std::array<float, numStages> state{};
        float a = 0.0f, feedback = 0.7f, lastOutput = 0.0f;
        float low = 0.0f, high = 0.0f; // normalised
        double sampleRate = -1.0;
    };

    void processChannel (Phaser& p, float* samples, const float* positions, float position, int numSamples,
                         float mix) noexcept;
    void processStereo (float* left, float* right, const float* positions, float position, int numSamples,
                        float mix) noexcept;

    std::array<std::atomic<float>, numParameters> values;

    // What the phasers' loop runs at: 0.7 until "Feedback" is applied, then it times 0.99.
    std::atomic<float> phaserFeedback{ 0.7f };
    LinearRamp<float> frequency1, frequency2;
    double rampRate = 0.0;
    double preparedSampleRate = 0.0;
    std::array<Phaser, 2> phasers;
    std::function<juce::String (float)> textFunction;

    JUCE_DECLARE_NON_COPYABLE (PhaseFX)
};

} // namespace vezu
