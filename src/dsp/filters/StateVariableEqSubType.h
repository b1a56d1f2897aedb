// The state-variable equaliser type: low-pass, high-pass, shelves and peak, with gliding
// coefficients.
#pragma once

#include "dsp/filters/FilterSubType.h"
#include "dsp/filters/StateVariableEqKernels.h"
#include "runtime/math/ProcessorFeatures.h"
#include "runtime/realtime/OnePoleSmoother.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace vezu
{

/** The linear trapezoidal state-variable filter with output mixing (y = m0 x + m1 b + m2 l).
    Modes 0 "LowPass", 1 "HighPass", 2 "LowShelf", 3 "HighShelf", 4 "Peak"; the gain is the
    linear factor the frame passes. Coefficient changes never step: the coefficients in use glide
    1 % of the way to the new ones per sample, whatever the rate, so a new equaliser fades in
    from silence over about 460 samples (10 ms at 44.1 kHz). Any other mode keeps the mix of the
    previous one. No multiply-add is fused, so every processor gives the same bits
    (StateVariableEqKernels.h). No lock: the owner serialises access. */
class StateVariableEqSubType : public FilterSubType<StateVariableEqSubType>
{
public:
    enum Mode
    {
        lowPass = 0,
        highPass,
        lowShelf,
        highShelf,
        peak,
        numModes
    };

    /** m0, m1, m2, a1, a2, a3. */
    using Coefficients = svfeq::Coefficients;

    static constexpr const char* staticId = "svf_eq";
    static constexpr const char* modeNames[] = { "LowPass", "HighPass", "LowShelf", "HighShelf", "Peak" };
    static constexpr FilterDisplayKind displayKinds[] = { FilterDisplayKind::lowPass, FilterDisplayKind::highPass,
                                                          FilterDisplayKind::lowShelf, FilterDisplayKind::highShelf,
                                                          FilterDisplayKind::peak };

    void setMode (int newMode) noexcept { mode = newMode; }

    /** Clears the channel states; the coefficients in use keep gliding from where they are. */
    void reset (int numChannelsToClear) noexcept;
    void setCoefficients (double sampleRate, double frequency, double q, double gain) noexcept;
    void processSamples (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;
    void processFrame (float* data, int numChannelsInFrame) noexcept;

    double getGainA() const noexcept { return gainA; }
    const Coefficients& getTargetCoefficients() const noexcept { return targetCoefficients; }

private:
    void glide() noexcept
    {
        for (auto& g : smoothedCoefficients)
            g.next();
    }

    Coefficients current() const noexcept
    {
        Coefficients k;
        for (size_t i = 0; i < k.size(); ++i)
            k[i] = smoothedCoefficients[i].getCurrent();
        return k;
    }

    float processSample (size_t ch, float input) noexcept
    {
        const auto k = current();
        const double y = processor::hasAvx2Fma() ? svfeq::avx2::step (k, state1[ch], state2[ch], input)
                                                 : svfeq::step (k, state1[ch], state2[ch], input);
        return static_cast<float> (y);
    }

    int mode = lowPass;
    double gainA = 1.0;
    double gainSqrtA = 1.0;
    Coefficients targetCoefficients{};
    std::array<OnePoleSmoother<double>, 6> smoothedCoefficients; // the coefficients in use, from 0
    std::array<double, maxChannels> state1{}, state2{};
};

} // namespace vezu
