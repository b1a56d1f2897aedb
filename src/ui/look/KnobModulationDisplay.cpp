/*
 * Carries a knob's modulation state through a widget's property set: writing stores the values as
 * they come, and reading repairs the range ends.
 */
#include "ui/look/KnobModulationDisplay.h"

#include <cmath>

namespace vezu
{

namespace
{
double rangeEnd (const juce::var& v)
{
    auto f = (float) (double) v;

    // Zero needs its own test because isnormal rejects it along with NaN, infinities and
    // subnormals.
    if (!(f == 0.0f || std::isnormal (f)))
        f = 0.0f;

    return (double) juce::jlimit (0.0f, 1.0f, f);
}
} // namespace

KnobModulationDisplay KnobModulationDisplay::fromProperties (const juce::NamedValueSet& p)
{
    KnobModulationDisplay d;
    d.normalisedValue = (double) p["valueNormalized"];
    d.scaledValue = (double) p["scaledValue"];
    d.addValue = (double) p["addValue"];
    d.lastModValue = (double) p["lastModValue"];
    d.modulationActive = (bool) p["modulationActive"];
    d.modMinValue = rangeEnd (p["modMinValue"]);
    // Raising the maximum to the minimum keeps the range from reversing: stored ends 0.7 and 0.4
    // read back as 0.7 and 0.7.
    d.modMaxValue = juce::jmax (d.modMinValue, rangeEnd (p["modMaxValue"]));
    return d;
}

void KnobModulationDisplay::writeProperties (juce::NamedValueSet& p, const ModulationDisplayValue& d,
                                             const juce::var& lastModValue)
{
    p.set ("valueNormalized", d.normalisedValue);
    p.set ("scaledValue", d.modulationValue);
    p.set ("addValue", d.addValue);
    p.set ("modulationActive", d.active);
    p.set ("modMinValue", d.modMin);
    p.set ("modMaxValue", d.modMax);
    p.set ("lastModValue", lastModValue);
}

} // namespace vezu
