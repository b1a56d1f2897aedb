// The blocking overlay's states: shown with the first, text of the lowest, faded out one tick
// after the last goes off.

#include "ui/modal/DeactiveOverlay.h"

#include <gtest/gtest.h>

namespace vezu
{

namespace
{
using B = OverlayMessageBroadcaster;
}

TEST (DeactiveOverlay, SwitchesStatesOnAndOffAsTheyCome)
{
    DeactiveOverlay overlay (nullptr);
    overlay.setSize (600, 400);

    struct Step
    {
        int state;
        bool on;
        bool visible;
        int fade;
        const char* textStart;
    };

    // Off while none was on hides; the buffer text is its two parts around the digit 1.
    const Step steps[] = {
        { B::SamplesNotFound, false, false, 0, "" },
        { B::IllegalBufferSize, true, true, 10, "The audio buffer size should be a multiple of 1. Please adjust" },
        { B::SamplesNotFound, true, true, 10, "The sample directory could not be located. \nClick" },
        { B::SamplesNotFound, false, true, 10, "The audio buffer size" },
        { B::IllegalBufferSize, false, true, 1, "" },
    };

    for (const auto& s : steps)
    {
        overlay.setState (s.state, s.on);
        EXPECT_EQ (overlay.isVisible(), s.visible) << s.state << " " << s.on;
        EXPECT_EQ (overlay.getFadeCounter(), s.fade) << s.state << " " << s.on;
        EXPECT_TRUE (overlay.getShownText().startsWith (s.textStart)) << overlay.getShownText();
    }

    // The last state off leaves it on screen until the next tick.
    for (int i = 0; i < 2000 && overlay.isVisible(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    EXPECT_FALSE (overlay.isVisible());
}

TEST (DeactiveOverlay, CustomStatesShowTheirOwnTextAndACriticalOneCannotBeIgnored)
{
    DeactiveOverlay overlay (nullptr);
    overlay.setSize (600, 400);

    overlay.overlayMessageSent (B::CustomInformation, "Saved.");
    EXPECT_EQ (overlay.getShownText(), "Saved.");
    EXPECT_EQ (overlay.getIgnoreButton().getButtonText(), "OK");

    overlay.overlayMessageSent (B::CriticalCustomErrorMessage, "Broken.");
    EXPECT_EQ (overlay.getShownText(), "Broken.");
    EXPECT_FALSE (overlay.getIgnoreButton().isVisible());

    // Unknown states change nothing.
    overlay.setState (99, true);
    overlay.setState (-1, true);
    EXPECT_TRUE (overlay.isStateOn (B::CriticalCustomErrorMessage));
    EXPECT_EQ (overlay.getShownText(), "Broken.");

    overlay.clearAllStates();
    EXPECT_FALSE (overlay.hasActiveState());
    EXPECT_EQ (overlay.getFadeCounter(), 1);
}

} // namespace vezu
