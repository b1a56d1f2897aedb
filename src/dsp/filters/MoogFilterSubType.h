// The four-pole Moog-style low-pass filter type.
#pragma once

#include "dsp/filters/FilterSubType.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace vezu
{

/** Four identical stages y = t + 0.3 t[-1] + (1 - f) y[-1] with resonance fed back from the
    last one, in 64-bit arithmetic. The three modes ("One Pole", "Two Poles", "Four Poles") only
    change the display: the audio is always the four-pole filter. The cutoff is limited to
    0.46 of the sample rate, below which the stages stay stable (at 44.1 kHz and above the
    frequency range ends first). No lock: the owner serialises access. */
class MoogFilterSubType : public FilterSubType<MoogFilterSubType>
{
public:
    static constexpr int bankKind = 0;

    static constexpr const char* staticId = "moog";
    static constexpr const char* modeNames[] = { "One Pole", "Two Poles", "Four Poles" };
    static constexpr FilterDisplayKind displayKinds[] = { FilterDisplayKind::butterworthLowPass,
                                                          FilterDisplayKind::lowPass,
                                                          FilterDisplayKind::lowPassTwoStages };

    /** Coefficients for 44100 Hz, 20000 Hz and Q 1 until the owner computes its own. */
    MoogFilterSubType() noexcept { setCoefficients (44100.0, 20000.0, 1.0, 1.0); }

    void setMode (int) noexcept {}
    void reset (int numChannelsToClear) noexcept;
    void setCoefficients (double sampleRate, double frequency, double q, double gain) noexcept;

    double getNormalisedCutoff() const noexcept { return normalisedCutoff; }
    double getOneMinusF() const noexcept { return oneMinusF; }
    double getFeedback() const noexcept { return feedback; }
    double getResonance() const noexcept { return resonance; }

private:
    friend class FilterSubType<MoogFilterSubType>; // its loops run processSample()

    float processSample (size_t c, float input) noexcept
    {
        const double t = (static_cast<double> (input) - out4[c] * feedback) * 0.35013 * f4;
        out1[c] = t + 0.3 * in1[c] + oneMinusF * out1[c];
        in1[c] = t;
        out2[c] = out1[c] + 0.3 * in2[c] + oneMinusF * out2[c];
        in2[c] = out1[c];
        out3[c] = out2[c] + 0.3 * in3[c] + oneMinusF * out3[c];
        in3[c] = out2[c];
        out4[c] = out3[c] + 0.3 * in4[c] + oneMinusF * out4[c];
        in4[c] = out3[c];
        return 2.0f * static_cast<float> (out4[c]);
    }

    using State = std::array<double, maxChannels>;
    State in1{}, in2{}, in3{}, in4{}, out1{}, out2{}, out3{}, out4{};

    double f = 0.0, f4 = 0.0, oneMinusF = 1.0, feedback = 0.0, normalisedCutoff = 0.0, resonance = 0.0;
};

} // namespace vezu
