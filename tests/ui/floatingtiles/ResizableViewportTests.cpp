// The resizable viewport's sizes: the initial height from the content and the window, the
// maximised size inside a top-level window, and the layout of the grip and the toggle.

#include "support/MessageLoop.h"
#include "ui/floatingtiles/ResizableViewport.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

juce::Component* makeContent (int w, int h)
{
    auto* c = new juce::Component ("Content");
    c->setSize (w, h);
    return c;
}

TEST (ResizableViewport, Sizes)
{
    juce::ScopedJuceInitialiser_GUI gui;

    struct Case
    {
        int maxHeight, contentW, contentH;
        int restore, width, height, viewportHeight;
    };

    const Case cases[] = {
        { 1000, 200, 300, 300, 224, 318, 300 }, // fits: the viewport is the content's height
        { 1000, 200, 900, 750, 224, 768, 750 }, // three quarters of the window at most
        { 0, 50, 100, 0, 74, 18, 0 },           // no window height: only the bottom strip
    };

    for (const auto& c : cases)
    {
        ResizableViewport v (c.maxHeight);
        v.setViewedContent (makeContent (c.contentW, c.contentH));

        EXPECT_EQ (c.restore, v.getRestoreHeight()) << c.contentH;
        EXPECT_EQ (juce::Rectangle<int> (0, 0, c.width, c.height), v.getBounds()) << c.contentH;
        EXPECT_EQ (c.viewportHeight, v.getViewport().getHeight()) << c.contentH;
        EXPECT_EQ (juce::String ("Content"), v.getName());
    }
}

TEST (ResizableViewport, LayoutOfGripToggleAndViewport)
{
    juce::ScopedJuceInitialiser_GUI gui;
    ResizableViewport v (1000);
    v.setViewedContent (makeContent (200, 300));
    v.setSize (224, 318);

    EXPECT_EQ (juce::Rectangle<int> (12, 0, 212, 300), v.getViewport().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (207, 301, 16, 16), v.getMaximiseButton().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (17, 305, 184, 8), v.getResizer().getBounds());

    // Too small for any of it: sizes stop at 0.
    v.setSize (5, 4);
    EXPECT_EQ (juce::Rectangle<int> (5, 0, 0, 0), v.getViewport().getBounds());
    EXPECT_EQ (0, v.getMaximiseButton().getWidth());
    EXPECT_EQ (0, v.getResizer().getWidth());
    EXPECT_EQ (0, v.getResizer().getHeight());
}

TEST (ResizableViewport, MaximiseFillsTheWindowAndTheToggleRestoresTheHeight)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component window;
    window.setSize (1000, 800);

    ResizableViewport v (800);
    window.addAndMakeVisible (v);
    v.setViewedContent (makeContent (2000, 1500));
    v.setTopLeftPosition (10, 20);
    const auto before = v.getHeight();

    v.getMaximiseButton().triggerClick();
    test::pumpUntil ([&] { return v.getMaximiseButton().getToggleState() && v.getHeight() == 600; });

    ASSERT_TRUE (v.getMaximiseButton().getToggleState());
    EXPECT_EQ (juce::Rectangle<int> (10, 20, 800, 600), v.getBounds());
    EXPECT_FALSE (v.getResizer().isVisible());

    // A maximised viewport follows its content's size.
    v.getViewport().getViewedComponent()->setSize (300, 200);
    EXPECT_EQ (juce::Rectangle<int> (10, 20, 336, 236), v.getBounds());

    v.getMaximiseButton().triggerClick();
    test::pumpUntil ([&] { return !v.getMaximiseButton().getToggleState() && v.getHeight() == before; });

    EXPECT_FALSE (v.getMaximiseButton().getToggleState());
    EXPECT_EQ (before, v.getHeight());
    EXPECT_EQ (336, v.getWidth());
    EXPECT_TRUE (v.getResizer().isVisible());
}

} // namespace
} // namespace vezu
