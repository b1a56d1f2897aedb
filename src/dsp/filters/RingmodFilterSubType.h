// The ring-modulator filter type: the signal times a sine at the filter frequency.
#pragma once

#include "dsp/filters/FilterSubType.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vezu
{

/** Every channel's sample x becomes mix * sin (phase) * x + (1 - mix) * x, one sine per sample
    index; mix follows Q from 0 (Q 0.3) to 1 (Q 9.9). One mode, "RingMod", drawn as an all-pass.
    Until the first coefficient computation the full mix of a zero phase silences the signal;
    a reset restarts the phase. No lock: the owner serialises access. */
class RingmodFilterSubType : public FilterSubType<RingmodFilterSubType>
{
public:
    static constexpr int bankKind = 7;

    static constexpr const char* staticId = "ring_mod";
    static constexpr const char* modeNames[] = { "RingMod" };
    static constexpr FilterDisplayKind displayKinds[] = { FilterDisplayKind::allPass };

    void setMode (int) noexcept {}
    void reset (int) noexcept { phase = 0.0; }
    void setCoefficients (double sampleRate, double frequency, double q, double gain) noexcept;
    void processSamples (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;
    void processFrame (float* data, int numChannelsInFrame) noexcept;

    double getPhaseIncrement() const noexcept { return phaseIncrement; }
    float getMix() const noexcept { return mix; }

private:
    /** The modulator of this sample index (the sine times the mix); advances the phase. */
    float nextModulator() noexcept
    {
        const float m = static_cast<float> (std::sin (phase)) * mix;
        phase += phaseIncrement;
        return m;
    }

    /** The wet and the dry product are rounded apart and then summed. */
    float apply (float m, float x) const noexcept { return m * x + (1.0f - mix) * x; }

    double phaseIncrement = 0.0;
    double phase = 0.0;
    float mix = 1.0f;
};

} // namespace vezu
