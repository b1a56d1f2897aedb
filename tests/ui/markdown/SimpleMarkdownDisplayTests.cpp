// The small markdown view: the width it lays its text out at (room for the scroll bar unless it
// fits itself to its text), the height it takes when it does, a zero width that changes nothing,
// and link clicks that only the left button follows.
#include "ui/markdown/SimpleMarkdownDisplay.h"

#include "support/MouseEvents.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

const char* someText = "# Heading\n\nA paragraph of text that is long enough to wrap into a second line when the "
                       "display is narrow.\n\n- one\n- two\n";

TEST (SimpleMarkdownDisplay, LaysItsTextOutForItsWidth)
{
    struct Case
    {
        bool resizeToFit;
        int expectedContentWidth;
    };

    for (const auto& c : { Case{ false, 400 - SimpleMarkdownDisplay::scrollBarThickness }, Case{ true, 400 } })
    {
        SCOPED_TRACE (c.resizeToFit);
        SimpleMarkdownDisplay d ("text");
        d.resizeToFit = c.resizeToFit;
        d.setBounds (5, 6, 400, 300);
        d.setText (someText);

        EXPECT_EQ (d.getName(), "text");
        EXPECT_EQ (d.renderer.getCurrentText(), someText);
        EXPECT_EQ (d.getContent().getWidth(), c.expectedContentWidth);

        const auto h = d.renderer.getHeightForWidth ((float) c.expectedContentWidth, true);
        EXPECT_GT (h, 20.0f);
        EXPECT_FLOAT_EQ (d.getTextHeight(), h);
        EXPECT_EQ (d.getContent().getHeight(), (int) h);
        EXPECT_EQ (d.getViewport().getBounds(), d.getLocalBounds());

        // Fitted, the display takes the text's height (plus one) and keeps its place and width.
        if (c.resizeToFit)
            EXPECT_EQ (d.getBounds(), juce::Rectangle<int> (5, 6, 400, (int) (h + 1.0f)));
        else
            EXPECT_EQ (d.getBounds(), juce::Rectangle<int> (5, 6, 400, 300));
    }
}

TEST (SimpleMarkdownDisplay, ANarrowerDisplayWrapsHigherAndAZeroWidthChangesNothing)
{
    SimpleMarkdownDisplay d;
    d.setSize (400, 300);
    d.setText (someText);
    const auto wide = d.getTextHeight();
    const auto contentBounds = d.getContent().getBounds();

    d.setSize (0, 300);
    EXPECT_FLOAT_EQ (d.getTextHeight(), wide);
    EXPECT_EQ (d.getContent().getBounds(), contentBounds);

    d.setSize (120, 300);
    EXPECT_GT (d.getTextHeight(), wide);
    EXPECT_EQ (d.getContent().getWidth(), 120 - SimpleMarkdownDisplay::scrollBarThickness);
}

TEST (SimpleMarkdownDisplay, OnlyALeftClickFollowsALink)
{
    SimpleMarkdownDisplay d;
    d.setSize (400, 300);
    d.setText ("[Go to the end](#the-end)\n\nSome text.\n\n## The end\n");

    // Where the link is drawn.
    auto& content = d.getContent();
    const auto area = content.getLocalBounds().toFloat();
    juce::Point<int> onLink{ -1, -1 };

    for (int y = 0; y < content.getHeight() && onLink.x < 0; ++y)
        for (int x = 0; x < content.getWidth() && onLink.x < 0; ++x)
            if (d.renderer.getHyperLinkAt ({ x, y }, area).url.getType() != MarkdownLink::invalid)
                onLink = { x, y };

    ASSERT_GE (onLink.x, 0);
    const auto p = onLink.toFloat();

    content.mouseDown (test::mouseEventAt (content, p, p, false, true));
    EXPECT_FALSE (d.renderer.canNavigate (true));

    content.mouseMove (test::mouseEventAt (content, p, p, false));
    EXPECT_EQ (content.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    content.mouseDown (test::mouseEventAt (content, p, p, false));
    EXPECT_TRUE (d.renderer.canNavigate (true));
    EXPECT_EQ (d.renderer.getLastLink().toString (MarkdownLink::AnchorWithHashtag), "#the-end");

    const auto off = juce::Point<float> (2.0f, (float) content.getHeight() - 2.0f);
    content.mouseMove (test::mouseEventAt (content, off, off, false));
    EXPECT_EQ (content.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

} // namespace
} // namespace vezu
