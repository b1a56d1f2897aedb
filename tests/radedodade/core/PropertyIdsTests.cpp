/*
 * Checks the identifiers used as keys in the value trees and the table of their default values.
 * Identifiers have to differ from each other and keep their exact text, because that text is the
 * key in the tree. Defaults have to match in type as well as in value.
 */
#include "radedodade/core/PropertyIds.h"

#include <gtest/gtest.h>

namespace radedodade
{
namespace
{

TEST (PropertyIds, AllIdentifiersAreDistinctAndKeepTheirText)
{
    const auto ids = PropertyIds::getAllIds();
    ASSERT_EQ (ids.size(), PropertyIds::numIds);

    // j starts behind i, so each pair is compared once and no id with itself.
    for (int i = 0; i < ids.size(); ++i)
        for (int j = i + 1; j < ids.size(); ++j)
            EXPECT_NE (ids[i], ids[j]) << ids[i].toString();

    // Built at run time from the same text, an identifier is the same pooled string.
    EXPECT_EQ (juce::Identifier (juce::String ("Bypass") + "ed"), PropertyIds::Bypassed);
    EXPECT_EQ (PropertyIds::Coallescated.toString(), "Coallescated");

    juce::ValueTree node (PropertyIds::Node);
    node.setProperty (PropertyIds::NodeColour, 5, nullptr);
    EXPECT_EQ (node.getPropertyName (0).toString(), "NodeColour");
}

TEST (PropertyIds, DefaultsHaveTheirTypesAndUnknownKeysNone)
{
    struct Case
    {
        juce::Identifier id;
        juce::var value;
    };

    const Case cases[] = {
        { PropertyIds::Comment, "" },
        { PropertyIds::NodeColour, 0 },
        { PropertyIds::Folded, false },
        { PropertyIds::SkewFactor, 1.0 },
        { PropertyIds::StepSize, 0.0 },
        { PropertyIds::EmbeddedData, -1 },
        { PropertyIds::HasTail, true },
        { PropertyIds::CompileChannelAmount, 2 },
        { PropertyIds::TextToValueConverter, "Undefined" },
        { PropertyIds::ExternalModulation, "Disabled" },
    };

    for (const auto& c : cases)
    {
        const auto v = PropertyIds::getDefaultValue (c.id);
        EXPECT_EQ (v, c.value) << c.id.toString();
        // juce::var compares across types, so 0 equals false; the type checks keep such a mix-up
        // from passing.
        EXPECT_EQ (v.isInt(), c.value.isInt()) << c.id.toString();
        EXPECT_EQ (v.isString(), c.value.isString()) << c.id.toString();
    }

    // A known id without a default is answered like an unknown one, with void.
    EXPECT_TRUE (PropertyIds::getDefaultValue (PropertyIds::ID).isVoid());
    EXPECT_TRUE (PropertyIds::getDefaultValue ("SomethingElse").isVoid());
}

} // namespace
} // namespace radedodade
