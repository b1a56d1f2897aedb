// A node's comment: its width from the widest line, its room, the tooltip of its button, its
// colours, and whether the network shows it or only its button.

#include "radedodade/core/PropertyIds.h"
#include "radedodade/ui/HelpManager.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

namespace radedodade
{
namespace
{

using testing::TestNode;

// Runs the message loop for 20 ms so that messages already posted, such as a triggered click, are
// delivered before the next check. It needs a live ScopedJuceInitialiser_GUI on the calling
// thread.
void runLoop()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

// Keeps every reported size instead of just the last, so a test can check how often the listener
// was called as well as with what.
struct RecordingListener : public HelpManager::Listener
{
    void helpChanged (float w, float h) override { sizes.push_back ({ w, h }); }
    void repaintHelp() override { ++repaints; }

    std::vector<std::pair<float, float>> sizes;
    int repaints = 0;
};

TEST (HelpManager, CommentWidthRoomAndTooltip)
{
    // Declared first and so destroyed last: the node, its button and the boxes need JUCE's message
    // manager for as long as they live.
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::Font font (14.0f);
    const auto longLine = juce::String::repeatedString ("wide ", 30);

    struct Case
    {
        juce::String comment;
        float width;
        juce::String tooltip;
    };

    // The width is that of the widest line plus 10, and no more than 300: the 150 characters of
    // longLine end at that limit. A tooltip is cut at the first line break, not by length, so
    // longLine appears in it whole.
    const Case cases[] = {
        { "", 0.0f, "" },
        { "One line", font.getStringWidthFloat ("One line") + 10.0f, "One line" },
        { "First\nthe widest line of three\nlast", font.getStringWidthFloat ("the widest line of three") + 10.0f,
          "First [...] (click to show full content)" },
        { longLine, 300.0f, longLine },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.comment);
        NodeBase::Ptr node = new TestNode (nullptr, testing::makeNodeTree ("a"));
        auto& help = node->getHelpManager();
        RecordingListener l;
        help.addHelpListener (&l);
        // The second call is deliberate: were the listener stored twice, one change of the comment
        // would record two sizes below.
        help.addHelpListener (&l);

        node->getValueTree().setProperty (PropertyIds::Comment, c.comment, nullptr);
        runLoop();

        EXPECT_FLOAT_EQ (help.getHelpWidth(), c.width);

        // An empty comment takes no room in either state and gets no button, so the 30 x 30 of a
        // collapsed comment doesn't apply to it.
        if (c.comment.isEmpty())
        {
            EXPECT_TRUE (help.getHelpSize().isEmpty());
            help.setCollapsed (true);
            EXPECT_TRUE (help.getHelpSize().isEmpty());

            juce::Component box;
            help.initCommentButton (box);
            EXPECT_EQ (box.getNumChildComponents(), 0);
            continue;
        }

        EXPECT_GT (help.getHelpHeight(), 0.0f);
        // The room adds 30 to the width and 20 to the height of the text. For longLine that is 300
        // + 30 = 330 wide, and the listener is told the same 330.
        EXPECT_EQ (help.getHelpSize(), juce::Rectangle<float> (c.width + 30.0f, help.getHelpHeight() + 20.0f));
        ASSERT_FALSE (l.sizes.empty());
        EXPECT_EQ (l.sizes.size(), 1u); // registered once
        EXPECT_FLOAT_EQ (l.sizes.back().first, c.width + 30.0f);

        // Without a network comments are hidden: the button shows the first line.
        juce::Component box;
        help.initCommentButton (box);
        ASSERT_NE (help.getCommentButton(), nullptr);
        EXPECT_EQ (help.getCommentButton()->getParentComponent(), &box);
        EXPECT_TRUE (help.isCollapsed());
        EXPECT_TRUE (help.getCommentButton()->isVisible());
        EXPECT_EQ (help.getCommentButton()->getTooltip(), c.tooltip);
        // Once collapsed, the room is that of the button whatever the text: longLine goes from 330
        // wide to 30.
        EXPECT_EQ (help.getHelpSize(), juce::Rectangle<float> (30.0f, 30.0f));

        // A click expands it until the next initCommentButton.
        help.getCommentButton()->triggerClick();
        // triggerClick only posts a message, so the comment stays collapsed until the loop has
        // run.
        runLoop();
        EXPECT_FALSE (help.isCollapsed());
        EXPECT_FALSE (help.getCommentButton()->isVisible());

        help.removeHelpListener (&l);
    }
}

TEST (HelpManager, ColourTurnsTheHeadlinesAndTheBox)
{
    juce::ScopedJuceInitialiser_GUI gui;
    NodeBase::Ptr node = new TestNode (nullptr, testing::makeNodeTree ("a"));
    auto& help = node->getHelpManager();
    RecordingListener l;
    help.addHelpListener (&l);
    node->getValueTree().setProperty (PropertyIds::Comment, "# Title\ntext", nullptr);
    runLoop();

    struct Case
    {
        juce::var colour;
        juce::uint32 highlight, box;
    };

    // Only the string holds a colour that is taken over. Zero, a fraction and an integer whose
    // alpha byte is 0 all give the default highlight and a black box. The box keeps the RGB of the
    // node colour but has its own alpha of 0x1A, about 10 %: 0xFFFF0000 becomes 0x1AFF0000.
    const Case cases[] = {
        { 0, 0xFF90FFB1, 0x1A000000 },
        { "0xFFFF0000", 0xFFFF0000, 0x1AFF0000 },
        { 0.5, 0xFF90FFB1, 0x1A000000 },
        { (juce::int64) 0x00FF0000, 0xFF90FFB1, 0x1A000000 },
    };

    // All cases share one node, so their order matters: 0.5 comes after red and shows that an
    // unusable value brings the defaults back rather than keeping the last colour.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.colour.toString());
        node->getValueTree().setProperty (PropertyIds::NodeColour, c.colour, nullptr);
        runLoop();
        EXPECT_EQ (help.getHighlightColour(), juce::Colour (c.highlight));

        // The box is drawn 10 pixels to the right of the node; its left edge shows its fill.
        juce::Image img (juce::Image::ARGB, 200, 100, true);
        {
            // The inner block destroys the Graphics before any pixel is read, as a context may
            // complete its drawing only then.
            juce::Graphics g (img);
            help.render (g, { 0.0f, 0.0f, 200.0f, 100.0f });
        }
        EXPECT_EQ (img.getPixelAt (5, 50).getAlpha(), 0);
        EXPECT_EQ (img.getPixelAt (12, 50).getARGB(), c.box);
    }

    EXPECT_GE (l.repaints, 1);
}

// The manager is its button's icon source: the comment icon for any name.
TEST (HelpManager, ItsPathFactoryGivesTheCommentIconForEveryName)
{
    juce::ScopedJuceInitialiser_GUI gui;
    NodeBase::Ptr node = new TestNode (nullptr, testing::makeNodeTree ("a"));
    const vezu::PathFactory& icons = node->getHelpManager();
    const auto icon = HelpManager::getCommentIcon();
    // Without this check, two empty paths would compare equal below and the test would pass with
    // no icon at all.
    ASSERT_FALSE (icon.isEmpty());

    for (const char* name : { "comment", "", "gain", "anything else" })
        EXPECT_EQ (icons.createPath (name).toString(), icon.toString()) << name;
}

} // namespace
} // namespace radedodade
