// The four-stage ladder low-pass filter type.
#pragma once

#include "dsp/filters/FilterSubType.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace vezu
{

/** Four one-pole stages in series with the last stage's previous output fed back to the input;
    one mode, "LP24", drawn as a two-stage low-pass. cutoff = 2 pi f / sr limited to 0..0.8,
    which keeps the loop stable up to the highest resonance (4, at Q 8 and above); the output is
    doubled. No lock: the owner serialises access. */
class LadderSubType : public FilterSubType<LadderSubType>
{
public:
    static constexpr int bankKind = 1;

    static constexpr const char* staticId = "ladder";
    static constexpr const char* modeNames[] = { "LP24" };
    static constexpr FilterDisplayKind displayKinds[] = { FilterDisplayKind::lowPassTwoStages };

    void setMode (int) noexcept {}
    void reset (int numChannelsToClear) noexcept;
    void setCoefficients (double sampleRate, double frequency, double q, double gain) noexcept;

    float getCutoff() const noexcept { return cutoff; }
    float getResonance() const noexcept { return resonance; }

private:
    friend class FilterSubType<LadderSubType>; // its loops run processSample()

    float processSample (size_t channel, float x) noexcept
    {
        auto& s = stages[channel];
        const float g = cutoff;
        float u = (x - s[3] * resonance - s[0]) * g + s[0];
        s[0] = u;
        u = (u - s[1]) * g + s[1];
        s[1] = u;
        u = (u - s[2]) * g + s[2];
        s[2] = u;
        u = (u - s[3]) * g + s[3];
        s[3] = u;
        return 2.0f * u;
    }

    std::array<std::array<float, 4>, maxChannels> stages{};
    float cutoff = 0.0f;
    float resonance = 0.3f;
};

} // namespace vezu
