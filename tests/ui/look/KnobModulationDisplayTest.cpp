// What a knob reads of its modulation from the widget's properties.

#include "ui/look/KnobModulationDisplay.h"

#include <gtest/gtest.h>

#include <limits>

namespace vezu
{
namespace
{

TEST (KnobModulationDisplay, ADefaultRecordIsUnmodulatedAtFullScaleWhileMissingKeysReadZero)
{
    const KnobModulationDisplay fresh;
    EXPECT_EQ (fresh.scaledValue, 1.0);
    EXPECT_EQ (fresh.normalisedValue + fresh.addValue + fresh.modMinValue + fresh.modMaxValue + fresh.lastModValue,
               0.0);
    EXPECT_FALSE (fresh.modulationActive);

    // Reading from an empty set doesn't leave the defaults in place: scaledValue becomes 0, not
    // the 1 of a fresh record. A widget that never wrote its properties thus differs from a
    // default record.
    const auto empty = KnobModulationDisplay::fromProperties ({});
    EXPECT_EQ (empty.scaledValue, 0.0);
    EXPECT_FALSE (empty.modulationActive);

    juce::NamedValueSet p;
    p.set ("scaledValue", 0.25);
    p.set ("modulationActive", true);
    // A reversed pair on purpose: the maximum is raised to the minimum, so both read 0.8.
    p.set ("modMinValue", 0.8);
    p.set ("modMaxValue", 0.3);
    auto d = KnobModulationDisplay::fromProperties (p);
    EXPECT_EQ (d.scaledValue, 0.25);
    EXPECT_TRUE (d.modulationActive);
    EXPECT_FLOAT_EQ ((float) d.modMinValue, 0.8f);
    EXPECT_EQ (d.modMaxValue, d.modMinValue) << "never reversed";

    // The set is reused, so these calls replace the two earlier values. The NaN first becomes 0,
    // which is below 0.1, and is then raised to it.
    p.set ("modMinValue", 0.1);
    p.set ("modMaxValue", std::numeric_limits<double>::quiet_NaN());
    d = KnobModulationDisplay::fromProperties (p);
    EXPECT_FLOAT_EQ ((float) d.modMinValue, 0.1f);
    EXPECT_FLOAT_EQ ((float) d.modMaxValue, 0.1f) << "not a number reads as 0, then the minimum";
}

TEST (KnobModulationDisplay, AQueriedValueWrittenToPropertiesReadsBackUnderTheSameKeys)
{
    ModulationDisplayValue v;
    // All the numbers are sums of powers of two, so they survive a trip through float and can be
    // compared exactly.
    v.normalisedValue = 0.5;
    v.modulationValue = 0.75;
    v.addValue = -0.25;
    v.modMin = 0.125;
    v.modMax = 0.625;
    v.active = true;

    juce::NamedValueSet p;
    // The last argument is separate from the queried record and ends up as lastModValue.
    KnobModulationDisplay::writeProperties (p, v, 0.375);
    const auto d = KnobModulationDisplay::fromProperties (p);

    EXPECT_EQ (d.normalisedValue, 0.5);
    EXPECT_EQ (d.scaledValue, 0.75);
    EXPECT_EQ (d.addValue, -0.25);
    EXPECT_FLOAT_EQ ((float) d.modMinValue, 0.125f);
    EXPECT_FLOAT_EQ ((float) d.modMaxValue, 0.625f);
    EXPECT_TRUE (d.modulationActive);
    EXPECT_EQ (d.lastModValue, 0.375) << "the widget's own value, not the query's";

    juce::StringArray order;

    // A NamedValueSet keeps the order of insertion, so the joined names pin down the order of
    // writing as well as the spelling of the keys.
    for (const auto& nv : p)
        order.add (nv.name.toString());

    EXPECT_EQ (order.joinIntoString (","),
               "valueNormalized,scaledValue,addValue,modulationActive,modMinValue,modMaxValue,lastModValue");
}

} // namespace
} // namespace vezu
