// What a knob shows of the modulation of its parameter, as a widget stores it in its properties.
#pragma once

#include "runtime/math/ModulationHelpers.h"

#include <juce_core/juce_core.h>

namespace vezu
{

struct KnobModulationDisplay
{
    double normalisedValue = 0.0; // knob position 0 … 1
    double scaledValue = 1.0;     // where the modulation starts (a missing key still reads 0)
    double addValue = 0.0;        // signed modulation amount added to the scaled value
    double modMinValue = 0.0;     // a modulation range, 0 … 1, never reversed
    double modMaxValue = 0.0;
    bool modulationActive = false;
    double lastModValue = 0.0;

    /** A missing key reads as 0 or false; range ends that are not plain finite numbers read as 0. */
    static KnobModulationDisplay fromProperties (const juce::NamedValueSet& properties);

    /** Stores a queried display value under the keys fromProperties reads; the widget picks
        what "lastModValue" holds. */
    static void writeProperties (juce::NamedValueSet& properties, const ModulationDisplayValue& d,
                                 const juce::var& lastModValue);
};

} // namespace vezu
