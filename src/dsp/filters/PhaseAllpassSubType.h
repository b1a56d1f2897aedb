// The phaser voice filter type: six first-order all-pass stages with feedback, plus the dry signal.
#pragma once

#include "dsp/filters/FilterSubType.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace vezu
{

/** Output x + A(u), where A is six identical first-order all-passes tuned by the frequency and
    u = x + feedback * the previous A output; feedback follows Q from 0 (Q 0.3) to 0.99 (Q 9.9
    and above: at 1 or more the loop would grow without bound). One mode, "All Pass", drawn as
    an all-pass. A reset only records the channel count: the stages keep their state. Block
    processing covers the first numChannels channels. No lock: the owner serialises access. */
class PhaseAllpassSubType : public FilterSubType<PhaseAllpassSubType>
{
public:
    static constexpr int bankKind = 6;
    static constexpr int numStages = 6;
    static constexpr double maxFeedback = 0.99;

    static constexpr const char* staticId = "allpass";
    static constexpr const char* modeNames[] = { "All Pass" };
    static constexpr FilterDisplayKind displayKinds[] = { FilterDisplayKind::allPass };

    void setMode (int) noexcept {}
    void reset (int newNumChannels) noexcept;
    void setCoefficients (double sampleRate, double frequency, double q, double gain) noexcept;
    void processSamples (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;
    void processFrame (float* data, int numChannelsInFrame) noexcept;

    float getDelay (int channel) const noexcept { return channels[static_cast<size_t> (channel)].delay; }
    float getFeedback (int channel) const noexcept { return channels[static_cast<size_t> (channel)].feedback; }

private:
    struct Stage
    {
        float coefficient = 0.0f;
        float state = 0.0f;
    };

    struct Channel
    {
        std::array<Stage, numStages> stages{};
        float delay = 0.0f;
        float feedback = 0.0f;
        float lastOutput = 0.0f;

        float process (float x) noexcept
        {
            const float a = (1.0f - delay) / (1.0f + delay);
            float u = x + feedback * lastOutput;
            for (auto& s : stages)
            {
                s.coefficient = a;
                const float y = s.state - a * u;
                s.state = a * y + u;
                u = y;
            }
            lastOutput = u;
            return x + u;
        }
    };

    int numChannels = maxChannels;
    std::array<Channel, maxChannels> channels{};
};

} // namespace vezu
