/*
 * Checks that a CopyPasteTarget draws its outline only while selected, by painting it into a small
 * image and reading one edge pixel. Selection goes through a handler, which a provider shared by
 * the class looks up for a component.
 */
#include <gtest/gtest.h>

#include "runtime/containers/CopyPasteTarget.h"

using vezu::CopyPasteTarget;

namespace
{

struct TargetComponent : juce::Component, CopyPasteTarget
{
    juce::String getObjectTypeName() override { return "Thing"; }
    void copyAction() override {}
    void pasteAction() override {}
};

struct RecordingHandler : CopyPasteTarget::Handler
{
    void setCopyAndPasteFocus (CopyPasteTarget* t) override { current = t; }
    CopyPasteTarget* current = nullptr;
};

juce::Colour pixelAfterPaint (TargetComponent& t)
{
    juce::Image image (juce::Image::ARGB, 10, 10, true);
    {
        // The inner scope ends the Graphics before the pixel is read, so the drawing is complete
        // by then.
        juce::Graphics g (image);
        t.paintOutlineIfSelected (g);
    }
    return image.getPixelAt (0, 5);
}

} // namespace

TEST (CopyPasteTarget, OutlineAppearsOnlyWhileSelectedByAHandler)
{
    TargetComponent t;
    // Same size as the image, so the outline's left edge falls on the pixel at (0, 5).
    t.setBounds (0, 0, 10, 10);

    EXPECT_EQ (0, pixelAfterPaint (t).getAlpha()) << "nothing is drawn while not selected";

    t.grabCopyAndPasteFocus(); // no provider installed: nothing happens
    EXPECT_FALSE (t.isSelected());

    RecordingHandler handler;
    CopyPasteTarget::setHandlerProvider ([&handler] (juce::Component*) { return &handler; });

    t.grabCopyAndPasteFocus();
    EXPECT_TRUE (t.isSelected());
    EXPECT_EQ (&t, handler.current);
    // The outline is translucent: an alpha of 76 out of 255.
    EXPECT_EQ (76, pixelAfterPaint (t).getAlpha());
    EXPECT_EQ (0, juce::Image (juce::Image::ARGB, 10, 10, true).getPixelAt (5, 5).getAlpha());

    t.dismissCopyAndPasteFocus();
    EXPECT_EQ (0, pixelAfterPaint (t).getAlpha());

    // The provider outlives this test and refers to the local handler, so it must be cleared here.
    CopyPasteTarget::setHandlerProvider ({});
}
