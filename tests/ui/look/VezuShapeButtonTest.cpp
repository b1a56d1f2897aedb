// The icon button's shapes and colours follow its toggle state when refreshed.

#include "ui/look/ChainBarPathFactory.h"
#include "ui/look/VezuShapeButton.h"
#include "support/MessageLoop.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

const juce::Colour on (0xff90ffb1);

// The normal colour is what a paint shows in the middle of the filled shape (without the shadow).
juce::Colour shownColour (VezuShapeButton& b)
{
    b.setComponentEffect (nullptr);
    auto img = vezu::test::renderComponent (b);

    juce::Colour brightest;
    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
            if (img.getPixelAt (x, y).getAlpha() > brightest.getAlpha())
                brightest = img.getPixelAt (x, y);

    return brightest;
}

TEST (VezuShapeButton, ToggleModeSwapsShapeAndColours)
{
    juce::ScopedJuceInitialiser_GUI gui;
    ChainBarPathFactory f;
    VezuShapeButton b ("gain", nullptr, f, "fx");
    b.setSize (40, 40);

    const auto offPicture = shownColour (b);
    EXPECT_NEAR (128, offPicture.getAlpha(), 2); // white at half alpha
    EXPECT_GT (offPicture.getRed(), 0xf8);

    b.enableToggleMode();
    b.triggerClick();
    test::pumpUntil ([&] { return b.getToggleState(); });
    b.setState (juce::Button::buttonNormal); // the click flashes the down state

    ASSERT_TRUE (b.getToggleState());
    const auto onPicture = shownColour (b);
    EXPECT_NEAR (0xcc, onPicture.getAlpha(), 2);
    EXPECT_GT (onPicture.getGreen(), 0xf8);
    EXPECT_LT (onPicture.getRed(), 0xa0);
}

TEST (VezuShapeButton, SetToggleStateAndUpdateIconOnlyActsOnAChangeOrWhenForced)
{
    juce::ScopedJuceInitialiser_GUI gui;
    ChainBarPathFactory f;
    VezuShapeButton b ("gain", nullptr, f); // one shape, two colour sets
    b.setSize (40, 40);

    const auto off = shownColour (b);

    // A state set by other means does not refresh the colours...
    b.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (off, shownColour (b));

    // ... nor does asking for the state it has already, unless forced.
    b.setToggleStateAndUpdateIcon (true, false);
    EXPECT_EQ (off, shownColour (b));
    b.setToggleStateAndUpdateIcon (true, true);
    EXPECT_LT (shownColour (b).getRed(), 0xa0); // the on colour

    b.setToggleStateAndUpdateIcon (false);
    EXPECT_FALSE (b.getToggleState());
    EXPECT_EQ (off, shownColour (b));
}

} // namespace
} // namespace vezu
