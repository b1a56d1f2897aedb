/*
 * Builds range records from three sources: a preset index or name, a script value, or a pair of
 * range trees. Whatever a source leaves out mostly falls back to a default or base record. Reading
 * and writing a single range is left to callbacks from the caller; when a callback is empty, the
 * ranges are left alone and only the mode and the zero-point flag are handled.
 */
#include "processors/synth/DualRangeData.h"

namespace vezu
{

DualRangeData::Range::Range (juce::NormalisableRange<double> r, bool isInverted)
    : range (r), inverted (isInverted), identity (checkIdentity (r, isInverted))
{
}

// The comparison is exact: a range from 0 to 1 with a skew of 0.5, or an inverted one, is no
// identity.
bool DualRangeData::Range::checkIdentity (const juce::NormalisableRange<double>& r, bool isInverted) noexcept
{
    return r.start == 0.0 && r.end == 1.0 && r.skew == 1.0 && !isInverted;
}

const juce::StringArray& DualRangeData::getPresetNames()
{
    // The order must match the Preset enum and the table in createPreset, since one index is used
    // for all three.
    static const juce::StringArray names{ "NormalizedPercentage", "Gain0dB",       "Gain6dB",
                                          "Pitch1Octave",         "Pitch2Octaves", "Pitch1Semitone",
                                          "FilterFreq",           "FilterFreqLog", "Stereo" };
    return names;
}

int DualRangeData::getPresetIndex (const juce::String& name)
{
    // StringArray::indexOf ignores nothing by default, so the match is exact.
    return getPresetNames().indexOf (name);
}

DualRangeData DualRangeData::createPreset (int index)
{
    using NR = juce::NormalisableRange<double>;

    DualRangeData d;

    if (!juce::isPositiveAndBelow (index, (int) numPresets))
        return d;

    // Sets the skew so that the centre value lies at half the travel. From -100 to 0 with the
    // centre -6, the plain proportion is 0.94, and a skew of about 11.2 brings it to 0.5.
    auto centred = [] (double start, double end, double centre)
    {
        NR r (start, end);
        r.setSkewForCentre (centre);
        return r;
    };

    // Used for both ranges of its preset, so the two skews cancel when a proportion from the input
    // range is fed to the output range: 10010 is halfway between 20 and 20000 and comes out as
    // 0.5.
    constexpr double logSkew = 0.2998514912584123;

    struct Preset
    {
        NR input, output;
        const char* mode;
        bool midZero;
    };

    // One row for each preset, in enum order. In the semitone rows an output of 1.0 stands for 12
    // semitones: 24 gives 2.0 and 1 gives 1/12. The third argument of a range is its step.
    const Preset presets[] = {
        { NR (0.0, 1.0), NR (0.0, 1.0), "NormalizedPercentage", false },
        { centred (-100.0, 0.0, -6.0), NR (0.0, 1.0), "Decibel", false },
        { centred (-100.0, 6.0, 0.0), NR (0.0, 2.0), "Decibel", false },
        { NR (-12.0, 12.0, 1.0), NR (-1.0, 1.0), "Semitones", true },
        { NR (-24.0, 24.0, 1.0), NR (-2.0, 2.0), "Semitones", true },
        { NR (-1.0, 1.0, 0.01), NR (-1.0 / 12.0, 1.0 / 12.0), "Semitones", true },
        { NR (20.0, 20000.0), NR (0.0, 1.0), "Frequency", false },
        { NR (20.0, 20000.0, 0.0, logSkew), NR (0.0, 1.0, 0.0, logSkew), "Frequency", false },
        { NR (-100.0, 100.0), NR (0.0, 1.0), "Pan", true },
    };

    const auto& s = presets[index];
    d.id = getPresetNames()[index];
    d.mode = s.mode;
    d.useMidPositionAsZero = s.midZero;
    d.inputRange = Range (s.input);
    d.outputRange = Range (s.output);
    return d;
}

DualRangeData DualRangeData::fromVar (const juce::var& value, const RangeReader& readRange)
{
    // A string that names no preset falls through and ends as a default record with an empty mode.
    if (value.isString())
        if (const auto index = getPresetIndex (value.toString()); index != -1)
            return createPreset (index);

    // Anything but a preset name is a custom record: it names its own mode, none when "mode" is
    // missing (or the value is no object). So the matrix target properties' own description reads
    // it; the intensity display's summary has an object take the default record's mode.
    DualRangeData d;
    d.mode = value.getProperty ("mode", juce::var()).toString();

    if (!value.isObject())
        return d;

    d.useMidPositionAsZero = (bool) value.getProperty ("UseMidPositionAsZero", false);

    // Without a reader both ranges stay at 0 to 1.
    if (readRange != nullptr)
    {
        // The pairs point into d, so the assignment below fills the record directly.
        for (auto [id, range] : { std::pair<const char*, Range*>{ "InputRange", &d.inputRange },
                                  std::pair<const char*, Range*>{ "OutputRange", &d.outputRange } })
            if (const auto object = value.getProperty (id, juce::var()); object.isObject())
                *range = readRange (object);
    }

    return d;
}

namespace
{
const juce::Identifier dualRangeTextConverterId ("TextConverter");
const juce::Identifier dualRangeUseMidPositionId ("UseMidPositionAsZero");
} // namespace

// The trees are passed by value, but a juce::ValueTree refers to shared data, so the caller's
// trees change. The record's id is not written.
void DualRangeData::writeToTrees (juce::ValueTree input, juce::ValueTree output,
                                  const TreeRangeWriter& writeRange) const
{
    if (input.isValid())
    {
        if (writeRange != nullptr)
            writeRange (input, inputRange);

        input.setProperty (dualRangeTextConverterId, mode, nullptr);
    }

    if (output.isValid())
    {
        if (writeRange != nullptr)
            writeRange (output, outputRange);

        output.setProperty (dualRangeUseMidPositionId, useMidPositionAsZero, nullptr);
    }
}

DualRangeData DualRangeData::readFromTrees (const juce::ValueTree& input, const juce::ValueTree& output,
                                            const TreeRangeReader& readRange, DualRangeData base)
{
    if (input.isValid())
    {
        if (readRange != nullptr)
            base.inputRange = readRange (input);

        // The check keeps the base's mode when the property is missing; reading it anyway would
        // give an empty mode.
        if (input.hasProperty (dualRangeTextConverterId))
            base.mode = input[dualRangeTextConverterId].toString();
    }

    if (output.isValid())
    {
        if (readRange != nullptr)
            base.outputRange = readRange (output);

        // Read without such a check: a valid output tree that lacks the property sets the flag to
        // false, whatever the base held.
        base.useMidPositionAsZero = (bool) output[dualRangeUseMidPositionId];
    }

    return base;
}

DualRangeData DualRangeData::readFromTrees (const juce::ValueTree& input, const juce::ValueTree& output,
                                            const TreeRangeReader& readRange)
{
    return readFromTrees (input, output, readRange, DualRangeData());
}

} // namespace vezu
