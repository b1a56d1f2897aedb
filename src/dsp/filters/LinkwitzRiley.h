// The fourth-order Linkwitz-Riley crossover filter type: its low, high and all-pass outputs.
#pragma once

#include "dsp/filters/FilterSubType.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace vezu
{

/** A fourth-order low-pass and high-pass section with shared feedback coefficients, in 64-bit
    arithmetic. Modes 0 "LP", 1 "HP", 2 "AP" (their sum, of unit magnitude at every frequency);
    any other mode outputs silence. The display draws a second-order curve. The design frequency
    is kept below 0.46 of the sample rate, where the bilinear design stays stable (at 44.1 kHz
    and above the frequency range ends first).

    No lock: the framework computes the coefficients on the thread that processes, between
    blocks or frames, so they never change within a sample. */
class LinkwitzRiley : public FilterSubType<LinkwitzRiley>
{
public:
    enum Mode
    {
        lowPass = 0,
        highPass,
        allPass,
        numModes
    };

    static constexpr const char* staticId = "linkwitzriley";
    static constexpr const char* modeNames[] = { "LP", "HP", "AP" };
    static constexpr FilterDisplayKind displayKinds[] = { FilterDisplayKind::butterworthLowPass,
                                                          FilterDisplayKind::highPass, FilterDisplayKind::allPass };

    struct Coefficients
    {
        double b1 = 0.0, b2 = 0.0, b3 = 0.0, b4 = 0.0;
        std::array<double, 5> lowPass{}, highPass{};
    };

    /** The design of the Linkwitz-Riley pair at a frequency (any thread). */
    static Coefficients makeCoefficients (double sampleRate, double frequency) noexcept;

    void setMode (int newMode) noexcept { mode = newMode; }
    void reset (int numChannelsToClear) noexcept;
    void setCoefficients (double sampleRate, double frequency, double q, double gain) noexcept;

    const Coefficients& getCoefficients() const noexcept { return coefficients; }

private:
    friend class FilterSubType<LinkwitzRiley>; // its loops run processSample()

    /** The last four inputs and outputs of one section of one channel. */
    struct History
    {
        std::array<double, 4> x{}, y{};

        double process (const std::array<double, 5>& a, const Coefficients& c, double in) noexcept
        {
            const double out = a[0] * in + a[1] * x[0] + a[2] * x[1] + a[3] * x[2] + a[4] * x[3] - c.b1 * y[0] -
                               c.b2 * y[1] - c.b3 * y[2] - c.b4 * y[3];
            x = { in, x[0], x[1], x[2] };
            y = { out, y[0], y[1], y[2] };
            return out;
        }
    };

    float processSample (size_t channel, float input) noexcept;

    Coefficients coefficients;
    std::array<History, maxChannels> highPassHistory{}, lowPassHistory{};
    int mode = lowPass;
};

// Inline, so that the loops the callers instantiate take it in.
inline float LinkwitzRiley::processSample (size_t channel, float input) noexcept
{
    const auto x = static_cast<double> (input);
    const double high = highPassHistory[channel].process (coefficients.highPass, coefficients, x);
    const double low = lowPassHistory[channel].process (coefficients.lowPass, coefficients, x);

    switch (mode)
    {
    case lowPass:
        return static_cast<float> (low);
    case highPass:
        return static_cast<float> (high);
    case allPass:
        return static_cast<float> (low + high);
    default:
        return 0.0f;
    }
}

} // namespace vezu
