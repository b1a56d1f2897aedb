/*
 * Carries a knob's modulation state to and from a property set, limits it to its display range,
 * tests whether a block of modulation values can be treated as one constant, and turns normalised
 * values into text. Nothing here keeps state between calls: results depend on the arguments alone,
 * and the constant of the block test belongs to the caller.
 */
#include "runtime/math/ModulationHelpers.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace vezu
{

namespace
{
double limit01 (double v) noexcept
{
    return std::clamp (v, 0.0, 1.0);
}

// The default rounding mode rounds halves to even.
int roundHalfEven (double v) noexcept
{
    // 2.5 gives 2 and 3.5 gives 4.
    return (int) std::nearbyint (v);
}
} // namespace

namespace
{
double modulationRangeEnd (const juce::var& v)
{
    auto f = (float) (double) v;

    // isnormal rejects NaN, infinities and subnormals, but also 0, which is therefore tested
    // separately. An infinity thus reads as 0 and not as the upper limit 1.
    if (!(f == 0.0f || std::isnormal (f)))
        f = 0.0f;

    return (double) juce::jlimit (0.0f, 1.0f, f);
}
} // namespace

ModulationDisplayValue ModulationDisplayValue::fromProperties (const juce::NamedValueSet& p)
{
    ModulationDisplayValue d;
    d.normalisedValue = (double) p["valueNormalized"];
    d.scaleValue = (double) p["scaledValue"];
    d.addValue = (double) p["addValue"];
    d.lastModValue = (double) p["lastModValue"];
    d.active = (bool) p["modulationActive"];
    d.modulationMin = modulationRangeEnd (p["modMinValue"]);
    // The lower end wins: a stored range of 0.6 ... 0.2 becomes 0.6 ... 0.6.
    d.modulationMax = juce::jmax (d.modulationMin, modulationRangeEnd (p["modMaxValue"]));
    return d;
}

void ModulationDisplayValue::writeToProperties (juce::NamedValueSet& p) const
{
    p.set ("valueNormalized", normalisedValue);
    p.set ("scaledValue", scaleValue);
    p.set ("addValue", addValue);
    p.set ("modulationActive", active);
    p.set ("modMinValue", modulationMin);
    p.set ("modMaxValue", modulationMax);
    p.set ("lastModValue", lastModValue);
}

void ModulationDisplayValue::sanitize() noexcept
{
    normalisedValue = limit01 (normalisedValue);
    // Limits the sum, not the offset alone: a scale of 0.8 with an offset of 0.5 leaves an offset
    // of 0.2, and an offset of -1 becomes -0.8.
    addValue = limit01 (scaleValue + addValue) - scaleValue;
    modulationMin = limit01 (modulationMin);
    modulationMax = limit01 (std::max (modulationMax, modulationMin));
    modulationMin = std::min (modulationMin, modulationMax);
}

bool ModulationHelpers::snapToConstantBlock (const float* values, int start, int count, float& constant) noexcept
{
    if (values == nullptr || count <= 0)
        return true;

    const auto [minIt, maxIt] = std::minmax_element (values + start, values + start + count);
    const float lo = *minIt, hi = *maxIt;

    // A flat block is not enough. With a stored constant of 0.4 and a block of 0.5 throughout this
    // fails, the function returns true and the constant stays 0.4.
    if ((constant >= lo && constant <= hi) && (hi - lo) < 0.001f)
    {
        constant = values[start];
        return false;
    }

    return true;
}

juce::String ModulationHelpers::getSemitoneText (float v)
{
    return juce::String (v * 12.0f, 2) + " st";
}

juce::String ModulationHelpers::getDecibelText (float v)
{
    // Zero and negative gains skip the logarithm and show the floor of -100 dB; 0.5 shows -6.0 dB.
    const float db = v > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (v)) : -100.0f;
    return juce::String (db, 1) + " dB";
}

juce::String ModulationHelpers::getNoteNameText (float v)
{
    const int note = roundHalfEven (v * 127.0);

    // An input of 1.1 rounds to note 140 and gives an empty text.
    if (note > 127 || note < 0)
        return {};

    // The last argument makes note 60 read as C3.
    return juce::MidiMessage::getMidiNoteName (note, true, true, 3);
}

juce::String ModulationHelpers::getPitchWheelText (float v)
{
    // 0 gives -8192, 0.5 gives 0 and 1 gives 8192.
    return juce::String (roundHalfEven ((double) v * 16384.0 - 8192.0));
}

juce::String ModulationHelpers::getMidiValueText (float v)
{
    return juce::String (roundHalfEven ((double) v * 127.0));
}

float ModulationHelpers::semitonesToPitchFactor (float semitones) noexcept
{
    // 12 semitones give 2 and -12 give 0.5.
    return std::exp2 (semitones / 12.0f);
}

float ModulationHelpers::combineByMode (int mode, float accumulator, float value) noexcept
{
    return mode == 2 ? accumulator + value : accumulator * value;
}

int ModulationHelpers::getNetworkTargetMode (const juce::uint8* modes, int position) noexcept
{
    // modes has to hold 16 entries, as only the position is checked against that length.
    if (modes == nullptr || !juce::isPositiveAndBelow (position, 16))
        return noNetworkModulation;

    switch (modes[position])
    {
    case 1:
        return 5;
    case 2:
        return 0;
    case 3:
        return 4;
    case 4:
        return 2;
    default:
        return noNetworkModulation;
    }
}

} // namespace vezu
