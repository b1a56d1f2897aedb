// One block of audio to filter in place, with the modulation values the owner applies.
#pragma once

#include "runtime/containers/FilterDataObject.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vezu
{

struct FilterBlock
{
    FilterBlock (juce::AudioBuffer<float>& b, int start, int num) noexcept
        : buffer (b), startSample (start), numSamples (num)
    {
    }

    juce::AudioBuffer<float>& buffer;
    int voiceIndex = -1; // carried for the owner; filters do not read it
    int startSample = 0;
    int numSamples = 0;
    double frequencyModulation = 1.0; // factor on the normalised frequency
    double frequencyOffset = 0.0;     // bipolar offset on the normalised frequency
    double gainModulation = 1.0;
    double qModulation = 1.0;
};

/** What a filter display draws (see FilterDataObject::CoefficientRecord). */
using FilterDisplayCoefficients = FilterDataObject::CoefficientRecord;

/** The display curve kinds a filter type maps its modes onto. */
enum class FilterDisplayKind
{
    butterworthLowPass = 0,
    lowPass = 1,
    highPass = 2,
    bandPass = 3,
    peak = 4,
    lowShelf = 5,
    highShelf = 6,
    allPass = 7,
    lowPassTwoStages = 8
};

/** The display record of a biquad curve kind (message thread). */
FilterDisplayCoefficients makeDisplayCoefficients (FilterDisplayKind kind, double sampleRate, double frequency,
                                                   double q, double gain);

} // namespace vezu
