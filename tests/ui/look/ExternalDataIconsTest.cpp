// The data editors' icons: one drawing per kind, inside the unit square, none for other names.

#include "ui/look/ExternalDataIcons.h"

#include <gtest/gtest.h>

TEST (ExternalDataIcons, EachKindHasItsOwnIconInTheUnitSquare)
{
    diza::ExternalDataIconFactory f;
    juce::StringArray seen;

    for (auto name : { "Table", "SliderPack", "AudioFile", "Filter", "DisplayBuffer" })
    {
        const auto p = f.createPath (name);
        EXPECT_FALSE (p.isEmpty()) << name;
        EXPECT_TRUE (juce::Rectangle<float> (-0.1f, -0.1f, 1.2f, 1.2f).contains (p.getBounds())) << name;
        seen.addIfNotAlreadyThere (p.toString());
    }

    EXPECT_EQ (seen.size(), 5);

    // A requested name goes through the key cleaning first, as with every path factory.
    for (auto name : { "1 Table", "SLIDERPACK/", "[AudioFile]", "Filter.md" })
        EXPECT_FALSE (f.createPath (name).isEmpty()) << name;

    EXPECT_TRUE (f.createPath ("Tables").isEmpty());
    EXPECT_TRUE (f.createPath ({}).isEmpty());
}
