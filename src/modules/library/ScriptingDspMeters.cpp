/*
 * Measures peak and RMS per block and keeps them as levels that rise instantly and decay smoothly.
 * Preparing or changing a decay factor turns the factors, given for a reference block, into ones
 * for the prepared block size. Each block call applies these once, whatever number of samples it
 * brings. Scripts poll the results through getParameter, and writes to the level parameters are
 * ignored.
 */
#include "modules/library/ScriptingDspMeters.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vezu::ScriptingDsp
{

namespace
{
const char* const meterNames[] = { "EnablePeak",      "EnableRMS",      "StereoMode",
                                   "PeakDecayFactor", "RMSDecayFactor", "PeakLevelLeft",
                                   "PeakLevelRight",  "RMSLevelLeft",   "RMSLevelRight" };
static_assert (std::size (meterNames) == PeakMeter::numParameters);

float magnitude (const float* data, int numSamples) noexcept
{
    if (numSamples <= 0)
        return 0.0f;

    // Both ends of the range count, so samples between -0.8 and 0.5 give 0.8.
    const auto range = juce::FloatVectorOperations::findMinAndMax (data, numSamples);
    return std::max (std::abs (range.getStart()), std::abs (range.getEnd()));
}

float rms (const float* data, int numSamples) noexcept
{
    if (numSamples <= 0)
        return 0.0f;

    // Summed in double so that small squares are not lost in long blocks.
    double sum = 0.0;

    for (int i = 0; i < numSamples; ++i)
        sum += (double) data[i] * (double) data[i];

    return (float) std::sqrt (sum / numSamples);
}
} // namespace

PeakMeter::PeakMeter() : NamedParameterModule (meterNames) {}

float PeakMeter::getParameter (int index) const
{
    switch (index)
    {
    case EnablePeak:
        return peakEnabled ? 1.0f : 0.0f;
    case EnableRMS:
        return rmsEnabled ? 1.0f : 0.0f;
    case StereoMode:
        return stereoMode ? 1.0f : 0.0f;
    case PeakDecayFactor:
        return peakDecayFactor;
    case RMSDecayFactor:
        return rmsDecayFactor;
    case PeakLevelLeft:
    case PeakLevelRight:
        // Relies on left and right being neighbours in the enum: index 6 minus 5 selects entry 1.
        return peakLevels[index - PeakLevelLeft];
    case RMSLevelLeft:
    case RMSLevelRight:
        return rmsLevels[index - RMSLevelLeft];
    default:
        return 0.0f;
    }
}

void PeakMeter::setParameter (int index, float newValue)
{
    switch (index)
    {
    case EnablePeak:
        peakEnabled = isOn (newValue);
        // Cleared on either switch position, so a disabled meter reads 0 instead of its last
        // level.
        peakLevels[0] = peakLevels[1] = 0.0f;
        break;
    case EnableRMS:
        rmsEnabled = isOn (newValue);
        rmsLevels[0] = rmsLevels[1] = 0.0f;
        break;
    case StereoMode:
        stereoMode = isOn (newValue);
        break;
    case PeakDecayFactor:
        peakDecayFactor = newValue;
        updateDecays();
        break;
    case RMSDecayFactor:
        rmsDecayFactor = newValue;
        updateDecays();
        break;
    default:
        break;
    }
}

void PeakMeter::updateDecays() noexcept
{
    // No duration is known before the first prepare; the raw factors are already stored and get
    // converted then.
    if (blockDuration <= 0.0)
        return;

    // The exponent is the block length in reference blocks: 1024 samples at 44.1 kHz give 2, so a
    // factor of 0.3 becomes 0.09, and the fall per second stays the same for any block size.
    const auto e = (float) (blockDuration / referenceBlockSeconds);
    peakDecay = std::pow (peakDecayFactor, e);
    rmsDecay = std::pow (rmsDecayFactor, e);
}

void PeakMeter::prepareToPlay (double sampleRate, int blockSize)
{
    // A block size of 0 keeps the previous duration.
    if (blockSize != 0)
        blockDuration = blockSize / sampleRate;

    updateDecays();
}

void PeakMeter::follow (float& level, float value, float decay) noexcept
{
    // The decayed level never drops below the new value: from 0.8 with decay 0.3, an input of 0.1
    // gives 0.24 and one of 0.5 gives 0.5.
    level = value > level ? value : std::max (value, level * decay);
}

void PeakMeter::processBlock (float** data, int numChannels, int numSamples)
{
    if (numChannels < 1)
        return;

    // When this is false the right levels are not updated and hold their last reading.
    const bool both = stereoMode && numChannels == 2;

    if (peakEnabled)
    {
        follow (peakLevels[0], magnitude (data[0], numSamples), peakDecay);

        if (both)
            follow (peakLevels[1], magnitude (data[1], numSamples), peakDecay);
    }

    if (rmsEnabled)
    {
        follow (rmsLevels[0], rms (data[0], numSamples), rmsDecay);

        if (both)
            follow (rmsLevels[1], rms (data[1], numSamples), rmsDecay);
    }
}

} // namespace vezu::ScriptingDsp
