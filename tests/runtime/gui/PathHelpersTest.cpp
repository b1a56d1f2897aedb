// The outline height of a path at an x position, with and without the -1 for "no edge there".

#include "runtime/gui/PathHelpers.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{
TEST (PathHelpers, TheFirstSpanningEdgeGivesTheHeightAndNoEdgeGivesNone)
{
    juce::Path p;
    p.startNewSubPath (0.0f, 10.0f);
    p.lineTo (10.0f, 20.0f);
    p.lineTo (20.0f, -1.0f);
    p.closeSubPath();

    struct Case
    {
        float x;
        std::optional<float> y;
    } const cases[] = {
        { 0.0f, 10.0f },         { 5.0f, 15.0f },         { 10.0f, 20.0f },
        { 20.0f, std::nullopt }, { -1.0f, std::nullopt }, // the closing edge back to x = 0 spans nothing going left
    };

    for (const auto& c : cases)
    {
        const auto y = PathHelpers::findYAtX (p, c.x);
        ASSERT_EQ (y.has_value(), c.y.has_value()) << c.x;

        if (y.has_value())
        {
            EXPECT_FLOAT_EQ (*y, *c.y) << c.x;
        }

        EXPECT_FLOAT_EQ (PathHelpers::getYAtX (p, c.x), c.y.value_or (-1.0f)) << c.x;
    }

    // An outline that is at -1 answers -1 through the optional form too.
    juce::Path flat;
    flat.startNewSubPath (0.0f, -1.0f);
    flat.lineTo (10.0f, -1.0f);
    EXPECT_EQ (PathHelpers::findYAtX (flat, 5.0f), std::optional<float> (-1.0f));
}
} // namespace
} // namespace vezu
