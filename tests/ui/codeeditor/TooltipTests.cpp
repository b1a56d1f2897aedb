// The editor's area tooltips: a popup at the answer's anchor in the parent, kept while the
// answer stays the same, replaced for a new one and removed for an empty one.
#include "support/MouseEvents.h"
#include "ui/codeeditor/TooltipWithArea.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

using mcl::TooltipWithArea;

struct FixedTooltipClient : TooltipWithArea::Client
{
    TooltipWithArea::Data getTooltip (juce::Point<float>) override { return answer; }
    TooltipWithArea::Data answer;
};

TEST (CodeEditorTooltip, APopupAtTheAnchorKeptForTheSameAnswerAndGoneForAnEmptyOne)
{
    juce::Component parent;
    parent.setSize (300, 200);
    FixedTooltipClient client;
    TooltipWithArea tooltips (parent, client);

    int clicks = 0;
    TooltipWithArea::Data d;
    d.id = "a";
    d.anchor = { 20.0f, 30.0f };
    d.text = "Unknown identifier";
    d.clickAction = [&clicks] { ++clicks; };

    tooltips.show (d);
    auto* popup = tooltips.getCurrentTooltip();
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (popup->getParentComponent(), &parent);
    EXPECT_EQ (popup->getPosition(), juce::Point<int> (20, 30));

    tooltips.show (d);
    EXPECT_EQ (tooltips.getCurrentTooltip(), popup) << "the same answer keeps its popup";

    popup->mouseDown (mouseEventAt (*popup, { 2.0f, 2.0f }, { 2.0f, 2.0f }, false));
    EXPECT_EQ (clicks, 1);

    // Near the right edge it stays inside the parent.
    d.id = "b";
    d.anchor = { 290.0f, 30.0f };
    tooltips.show (d);
    ASSERT_NE (tooltips.getCurrentTooltip(), nullptr);
    EXPECT_LE (tooltips.getCurrentTooltip()->getRight(), 300);
    EXPECT_EQ (tooltips.getCurrentId(), "b");

    tooltips.show ({});
    EXPECT_EQ (tooltips.getCurrentTooltip(), nullptr);
    EXPECT_EQ (parent.getNumChildComponents(), 0);

    // Asked by its timer while the mouse is elsewhere, it shows nothing.
    client.answer = d;
    tooltips.timerCallback();
    EXPECT_EQ (tooltips.getCurrentTooltip(), nullptr);
}

} // namespace
} // namespace vezu::test
