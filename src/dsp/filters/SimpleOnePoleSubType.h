// One-pole low-pass and high-pass filter type.
#pragma once

#include "dsp/filters/FilterSubType.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace vezu
{

/** Modes 0 "LP" and 1 "HP" (the input minus the low-pass); other modes pass audio unchanged.
    c = exp(-2 pi f / sr), y = (1 - c) x + c y[-1]. No lock: the owner serialises access. */
class SimpleOnePoleSubType : public FilterSubType<SimpleOnePoleSubType>
{
public:
    static constexpr int bankKind = 5;

    static constexpr const char* staticId = "one_pole";
    static constexpr const char* modeNames[] = { "LP", "HP" };
    static FilterDisplayCoefficients makeDisplayCoefficients (int mode, double sampleRate, double frequency, double q,
                                                              double gain);

    void setMode (int newMode) noexcept { mode = newMode; }
    void reset (int numChannelsToClear) noexcept;
    void setCoefficients (double sampleRate, double frequency, double q, double gain) noexcept;
    void processSamples (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    float getInputCoefficient() const noexcept { return inputCoefficient; }
    float getFeedbackCoefficient() const noexcept { return feedbackCoefficient; }
    int getMode() const noexcept { return mode; }

    /** One state per channel, for a caller that runs the recursion inside a loop of its own. */
    float* getStates() noexcept { return lastOutput.data(); }

    /** processSamples of first, then of second, on the same channels in one walk: the two
        recursions overlap, and each gives the samples and states it gives alone. */
    static void processCascade (SimpleOnePoleSubType& first, SimpleOnePoleSubType& second, float* const* channels,
                                int numChannels, int numSamples) noexcept;

private:
    friend class FilterSubType<SimpleOnePoleSubType>; // its frame loop runs processSample()

    float processSample (size_t channel, float x) noexcept
    {
        if (mode != 0 && mode != 1)
            return x;

        auto& y = lastOutput[channel];
        y = inputCoefficient * x - feedbackCoefficient * y;
        return mode == 0 ? y : x - y;
    }

    int mode = 0;
    std::array<float, maxChannels> lastOutput{};
    float inputCoefficient = 1.0f;
    float feedbackCoefficient = 0.0f;
};

} // namespace vezu
