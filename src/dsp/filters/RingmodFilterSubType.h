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
    /** The factor of this sample index; advances the phase. */
    float nextFactor() noexcept
    {
        const float m = static_cast<float> (std::sin (phase)) * mix;
        phase += phaseIncrement;
        return m + (1.0f - mix);
    }

    double phaseIncrement = 0.0;
    double phase = 0.0;
    float mix = 1.0f;
};

} // namespace vezu
