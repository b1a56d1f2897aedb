// Small numeric helpers of the modulation code: the record a modulated knob shows, the
// constant-block test, the value texts of modulator tables and the network target modes.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

/** How far modulation moves a parameter, as a knob shows it (all in 0 ... 1 once sanitised).
    The runtime's and the matrix modulator's descriptions call this record
    MatrixModulationParameters; the look-and-feel's, which specifies it, and the modulators'
    call it ModulationDisplayValue, and that name holds. The knob look's summary reads the same
    keys into a KnobModulationDisplay, which this one record replaces. */
struct ModulationDisplayValue
{
    /** What a knob asks of a modulated parameter (defined with the modulator chains). */
    struct QueryFunction;

    double normalisedValue = 0.0;
    double scaleValue = 1.0;
    double addValue = 0.0;
    double modulationMin = 0.0;
    double modulationMax = 0.0;
    bool active = false;
    double lastModValue = 0.0;

    /** Keeps every number inside 0 ... 1 and modulationMin at or below modulationMax; scaleValue itself
        is left alone. */
    void sanitize() noexcept;

    /** The record a modulated slider keeps in its component properties, as its painters read it:
        "valueNormalized", "scaledValue" (scaleValue), "addValue", "modulationActive",
        "modMinValue", "modMaxValue" and "lastModValue". A missing key reads as 0 or false (so
        a missing "scaledValue" reads 0, not the default 1); range ends that are not plain finite
        numbers read as 0, and the range is never reversed. The look-and-feel's own description
        names it so; the graph editor's summary calls it readFromComponent, the graphics'
        readFromProperties. */
    static ModulationDisplayValue fromProperties (const juce::NamedValueSet& properties);

    /** Stores the seven values under the keys fromProperties reads. One description of the
        script objects calls this writeToObject, their summary writeToProperties; the pair with
        fromProperties, as the record's owners read it, keeps writeToProperties (the graph
        editor's summary calls it, with the repaint its callers do, storeInComponent). */
    void writeToProperties (juce::NamedValueSet& properties) const;
};

struct ModulationHelpers
{
    /** Audio thread. False (and the constant updated to values[start]) when the range varies by
        less than 0.001 and the stored constant lies within it; true when it must stay per-sample.
        The helpers' own description names it snapToConstantBlock; the sampler's summary calls it
        isFlatAtLastValue. */
    static bool snapToConstantBlock (const float* values, int start, int count, float& constant) noexcept;

    /** Value texts of modulator tables and chains. Rounding is to the nearest, halves to even.
        The modulators' own description names the gain text getDecibelText; the sampler's
        summary, whose crossfade tables show it, calls it decibelTextConverter. */
    static juce::String getSemitoneText (float v);
    static juce::String getDecibelText (float v);
    static juce::String getNoteNameText (float v);
    static juce::String getPitchWheelText (float v);
    static juce::String getMidiValueText (float v);

    static float semitonesToPitchFactor (float semitones) noexcept;

    /** Adds the value in the pan mode (2), multiplies it in every other mode. */
    static float combineByMode (int mode, float accumulator, float value) noexcept;

    /** The chain mode a network parameter's target byte selects: 1 combined (5), 2 gain (0),
        3 offset (4), 4 pan (2); anything else, and positions above 15, mean none (6). */
    static int getNetworkTargetMode (const juce::uint8* modes, int position) noexcept;
    static constexpr int noNetworkModulation = 6;
};

} // namespace vezu
