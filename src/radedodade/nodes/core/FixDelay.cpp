/*
 * Delays each channel by a whole number of samples through its own vezu::DelayLine. The delay time
 * is kept in seconds and turned into samples per line, so prepare can apply it again at a new
 * sample rate. The audio calls run the channels that have a line and leave the others as they are.
 */
#include "radedodade/nodes/core/FixDelay.h"

#include "radedodade/core/OpaqueNode.h"

#include <cmath>

namespace radedodade::core
{

juce::Identifier fix_delay::getNodeTypeId()
{
    static const juce::Identifier nodeId ("fix_delay");
    return nodeId;
}

void fix_delay::prepare (PrepareSpecs specs)
{
    if (specs.numChannels != delayLines.size())
    {
        delayLines.clear();

        for (int i = 0; i < specs.numChannels; ++i)
            delayLines.add (new vezu::DelayLine (lineSize));
    }

    reset();

    for (auto* line : delayLines)
    {
        // The rate goes in first, since applyDelayTime reads it back from the line to turn seconds
        // into samples.
        line->prepareToPlay (specs.sampleRate);
        applyDelayTime (*line);
    }
}

void fix_delay::reset() noexcept
{
    for (auto* line : delayLines)
        line->reset();
}

void fix_delay::applyDelayTime (vezu::DelayLine& line) const noexcept
{
    // The initial 0.1 s at 44100 Hz gives 4410 samples; 1 s at 96000 Hz gives 96000, which the
    // limit below cuts to 65535.
    const double samples = line.getSampleRate() * delayTimeSeconds.load (std::memory_order_relaxed);

    // Limited in double: a huge or NaN time must not reach the int conversion.
    const double limited = std::isfinite (samples) ? juce::jlimit (0.0, (double) (lineSize - 1), samples) : 0.0;
    line.setDelayTimeSamples ((int) limited);
}

void fix_delay::setDelayTime (double milliseconds) noexcept
{
    delayTimeSeconds.store (milliseconds * 0.001, std::memory_order_relaxed);

    for (auto* line : delayLines)
        applyDelayTime (*line);
}

void fix_delay::setFadeTimeSamples (double samples) noexcept
{
    // An infinite or NaN length becomes 0 and a negative one is limited to 0, so the lines get 0
    // to 65536.
    const int length = std::isfinite (samples) ? (int) juce::jlimit (0.0, (double) lineSize, samples) : 0;

    for (auto* line : delayLines)
        line->setFadeLength (length);
}

void fix_delay::process (ProcessDataDyn& data) noexcept
{
    // The smaller count keeps both getUnchecked and data.channels in range.
    const int numChannels = juce::jmin (data.numChannels, delayLines.size());

    for (int c = 0; c < numChannels; ++c)
        delayLines.getUnchecked (c)->processBlock (data.channels[c], data.numSamples);
}

void fix_delay::processFrame (MonoFrame& frame) noexcept
{
    if (delayLines.size() > 0)
        frame[0] = delayLines.getUnchecked (0)->processSample (frame[0]);
}

void fix_delay::processFrame (StereoFrame& frame) noexcept
{
    for (int c = 0; c < juce::jmin (2, delayLines.size()); ++c)
        frame[(size_t) c] = delayLines.getUnchecked (c)->processSample (frame[(size_t) c]);
}

void fix_delay::createParameters (ParameterDataList& list)
{
    auto delay =
        createParameterData<&fix_delay::setDelayTime> (*this, 0, "DelayTime", ParameterRange (0.0, 1000.0, 0.1), 100.0);
    delay.info.setSkewForCentre (100.0);
    list.add (delay);

    list.add (createParameterData<&fix_delay::setFadeTimeSamples> (*this, 1, "FadeTime",
                                                                   ParameterRange (0.0, 1024.0, 1.0), 512.0));
}

} // namespace radedodade::core
