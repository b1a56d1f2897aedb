// The biquad filter types of the parametric equaliser bands.
#include "modules/dsp/filters/StaticBiquadSubType.h"

#include <algorithm>

namespace vezu
{

const juce::Identifier& StaticBiquadSubType::getStaticId()
{
    static const juce::Identifier id ("biquad");
    return id;
}

const juce::StringArray& StaticBiquadSubType::getModeNames()
{
    static const juce::StringArray names{ "LowPass", "High Pass", "Low Shelf", "High Shelf", "Peak", "Reso Low" };
    return names;
}

// Static, so it works from the passed values alone and touches neither the running filters nor
// their coefficients.
FilterDisplayCoefficients StaticBiquadSubType::makeDisplayCoefficients (int mode, double sampleRate, double frequency,
                                                                        double q, double gain)
{
    // The display draws the very biquad the audio runs, so "High Pass" ignores Q here as well.
    FilterDisplayCoefficients record;
    record.numStages = 1;

    // An unknown mode leaves the record's coefficients unset, and there is no earlier curve to
    // keep here, so a plain low-pass at the same frequency is drawn.
    if (!makeCoefficients (mode, sampleRate, frequency, q, gain, record.coefficients))
        record.coefficients = juce::IIRCoefficients::makeLowPass (sampleRate, frequency);

    return record;
}

bool StaticBiquadSubType::makeCoefficients (int mode, double sampleRate, double frequency, double q, double gain,
                                            juce::IIRCoefficients& result)
{
    // JUCE takes the shelf and peak gain as a linear float factor: 1.0 is flat, 2.0 is about +6
    // dB.
    const auto g = static_cast<float> (gain);

    switch (mode)
    {
    case lowPass:
        result = juce::IIRCoefficients::makeLowPass (sampleRate, frequency);
        return true;
    case highPass:
        result = juce::IIRCoefficients::makeHighPass (sampleRate, frequency);
        return true;
    case lowShelf:
        result = juce::IIRCoefficients::makeLowShelf (sampleRate, frequency, q, g);
        return true;
    case highShelf:
        result = juce::IIRCoefficients::makeHighShelf (sampleRate, frequency, q, g);
        return true;
    case peak:
        result = juce::IIRCoefficients::makePeakFilter (sampleRate, frequency, q, g);
        return true;
    case resoLow:
        // Differs from lowPass only in passing q. JUCE's version without it uses 1 / sqrt(2), so
        // the two modes agree at a q of about 0.707.
        result = juce::IIRCoefficients::makeLowPass (sampleRate, frequency, q);
        return true;
    default:
        // The result stays untouched, which is what lets setCoefficients keep the old biquad.
        return false;
    }
}

void StaticBiquadSubType::setMode (int newMode)
{
    mode = newMode;
    // Clears the memory left by the old mode but computes nothing: the filters run on their former
    // coefficients until the next setCoefficients().
    reset (numChannels);
}

void StaticBiquadSubType::reset (int newNumChannels)
{
    // The count is kept because setCoefficients() reaches only this many filters. After raising
    // it, call setCoefficients() so that the added channels get the current biquad.
    numChannels = std::clamp (newNumChannels, 0, maxChannels);
    for (int c = 0; c < numChannels; ++c)
        filters[static_cast<size_t> (c)].reset();
}

void StaticBiquadSubType::setCoefficients (double sampleRate, double frequency, double q, double gain)
{
    // Returns before any filter is touched, so the stored biquad and the running ones stay the
    // same for an unknown mode.
    if (!makeCoefficients (mode, sampleRate, frequency, q, gain, coefficients))
        return;

    for (int c = 0; c < numChannels; ++c)
        filters[static_cast<size_t> (c)].setCoefficients (coefficients);
}

void StaticBiquadSubType::processSamples (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    // The bound protects the fixed array of filters; buffer channels past the sixteenth pass
    // through unchanged.
    const int n = std::min (buffer.getNumChannels(), maxChannels);
    for (int c = 0; c < n; ++c)
        filters[static_cast<size_t> (c)].processSamples (buffer.getWritePointer (c, startSample), numSamples);
}

void StaticBiquadSubType::processFrame (float* data, int numChannelsInFrame) noexcept
{
    const int n = std::min (numChannelsInFrame, maxChannels);
    for (int c = 0; c < n; ++c)
        data[c] = filters[static_cast<size_t> (c)].processSingleSampleRaw (data[c]);
}

} // namespace vezu
