// What a knob reads of its modulation from the widget's properties: the one modulation display
// record, read and written under the seven property keys.

#include "runtime/math/ModulationHelpers.h"

#include <gtest/gtest.h>

#include <limits>

namespace vezu
{
namespace
{

// Pins how the record and a juce::NamedValueSet convert into each other. The first test reads sets
// that are empty, partly filled or contradictory and checks what fromProperties makes of them. The
// second sends a full record through writeToProperties and back, then checks the sequence in which
// the keys were written.
TEST (ModulationDisplayValue, ADefaultRecordIsUnmodulatedAtFullScaleWhileMissingKeysReadZero)
{
    const ModulationDisplayValue fresh;
    EXPECT_EQ (fresh.scaleValue, 1.0);
    EXPECT_EQ (fresh.normalisedValue + fresh.addValue + fresh.modulationMin + fresh.modulationMax + fresh.lastModValue,
               0.0);
    EXPECT_FALSE (fresh.active);

    // An empty set doesn't give the default record: the scale, 1.0 in a fresh record, reads 0.0
    // here.
    const auto empty = ModulationDisplayValue::fromProperties ({});
    EXPECT_EQ (empty.scaleValue, 0.0);
    EXPECT_FALSE (empty.active);

    juce::NamedValueSet p;
    p.set ("scaledValue", 0.25);
    p.set ("modulationActive", true);
    p.set ("modMinValue", 0.8);
    p.set ("modMaxValue", 0.3);
    auto d = ModulationDisplayValue::fromProperties (p);
    EXPECT_EQ (d.scaleValue, 0.25);
    EXPECT_TRUE (d.active);
    EXPECT_FLOAT_EQ ((float) d.modulationMin, 0.8f);
    // The stored maximum 0.3 lies under the minimum 0.8, so it is raised to 0.8.
    EXPECT_EQ (d.modulationMax, d.modulationMin) << "never reversed";

    p.set ("modMinValue", 0.1);
    p.set ("modMaxValue", std::numeric_limits<double>::quiet_NaN());
    d = ModulationDisplayValue::fromProperties (p);
    EXPECT_FLOAT_EQ ((float) d.modulationMin, 0.1f);
    EXPECT_FLOAT_EQ ((float) d.modulationMax, 0.1f) << "not a number reads as 0, then the minimum";
}

TEST (ModulationDisplayValue, ARecordWrittenToPropertiesReadsBackUnderTheSameKeys)
{
    // Each number differs from its default and from the others, so two swapped keys would show.
    ModulationDisplayValue v;
    v.normalisedValue = 0.5;
    v.scaleValue = 0.75;
    v.addValue = -0.25;
    v.modulationMin = 0.125;
    v.modulationMax = 0.625;
    v.active = true;
    v.lastModValue = 0.375;

    juce::NamedValueSet p;
    v.writeToProperties (p);
    const auto d = ModulationDisplayValue::fromProperties (p);

    EXPECT_EQ (d.normalisedValue, 0.5);
    EXPECT_EQ (d.scaleValue, 0.75);
    EXPECT_EQ (d.addValue, -0.25);
    EXPECT_FLOAT_EQ ((float) d.modulationMin, 0.125f);
    EXPECT_FLOAT_EQ ((float) d.modulationMax, 0.625f);
    EXPECT_TRUE (d.active);
    EXPECT_EQ (d.lastModValue, 0.375);

    // NamedValueSet keeps insertion order, so the joined names also fix the order of the writes.
    juce::StringArray order;

    for (const auto& nv : p)
        order.add (nv.name.toString());

    EXPECT_EQ (order.joinIntoString (","),
               "valueNormalized,scaledValue,addValue,modulationActive,modMinValue,modMaxValue,lastModValue");
}

} // namespace
} // namespace vezu
