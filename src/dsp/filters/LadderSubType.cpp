// The four-stage ladder low-pass filter type.
#include "dsp/filters/LadderSubType.h"

#include <algorithm>

namespace vezu
{

const juce::Identifier& LadderSubType::getStaticId()
{
    static const juce::Identifier id ("ladder");
    return id;
}

const juce::StringArray& LadderSubType::getModeNames()
{
    static const juce::StringArray names{ "LP24" };
    return names;
}

FilterDisplayCoefficients LadderSubType::makeDisplayCoefficients (int mode, double sampleRate, double frequency,
                                                                  double q, double gain)
{
    const auto kind = mode == 0 ? FilterDisplayKind::lowPassTwoStages : FilterDisplayKind::butterworthLowPass;
    return vezu::makeDisplayCoefficients (kind, sampleRate, frequency, q, gain);
}

void LadderSubType::reset (int numChannelsToClear) noexcept
{
    const auto n = static_cast<size_t> (std::clamp (numChannelsToClear, 0, maxChannels));
    for (size_t c = 0; c < n; ++c)
        stages[c] = {};
}

void LadderSubType::setCoefficients (double sampleRate, double frequency, double q, double) noexcept
{
    const auto f = static_cast<float> (std::clamp (frequency, 20.0, 20000.0));
    cutoff = std::clamp (f * 6.2831855f / static_cast<float> (sampleRate), 0.0f, 0.8f);

    const float r = static_cast<float> (q) * 0.5f;
    resonance = r < 0.3f ? 0.3f : std::min (r, 4.0f);
}

void LadderSubType::processSamples (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    // Sample by sample across the channels: each channel's loop is one long dependency chain,
    // and the channels side by side run in parallel.
    const int n = std::min (buffer.getNumChannels(), maxChannels);
    float* const* channels = buffer.getArrayOfWritePointers();
    for (int i = startSample; i < startSample + numSamples; ++i)
        for (int c = 0; c < n; ++c)
            channels[c][i] = processSample (static_cast<size_t> (c), channels[c][i]);
}

void LadderSubType::processFrame (float* data, int numChannelsInFrame) noexcept
{
    const int n = std::min (numChannelsInFrame, maxChannels);
    for (int c = 0; c < n; ++c)
        data[c] = processSample (static_cast<size_t> (c), data[c]);
}

} // namespace vezu
