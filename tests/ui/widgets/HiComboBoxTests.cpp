// The box's own font must not take the look of the widgets around it away, nor the menu
// placement that look reads from the box.

#include "ui/look/PopupLookAndFeel.h"
#include "ui/widgets/HiComboBox.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

// Draws nothing and counts the calls that arrive. The test reads from the counts whether drawing
// asked of the box still ends up at the parent's look.
struct HiComboBoxCountingLookAndFeel : public juce::LookAndFeel_V4
{
    void drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&) override { ++boxes; }

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>&, bool, bool, bool, bool, bool,
                            const juce::String&, const juce::String&, const juce::Drawable*,
                            const juce::Colour*) override
    {
        ++items;
    }

    int boxes = 0, items = 0;
};

TEST (HiComboBox, ABoxWithItsOwnFontStillDrawsWithTheLookAroundIt)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // Declared before the parent and the box, so it is destroyed after both of them.
    HiComboBoxCountingLookAndFeel laf;
    juce::Component parent;
    parent.setLookAndFeel (&laf);

    HiComboBox box ("Mic");
    box.addItem ("DYN7B", 1);
    box.setBounds (0, 0, 120, 24);
    parent.addAndMakeVisible (box);
    box.setTextFont (juce::Font (17.0f));

    juce::Image img (juce::Image::ARGB, 120, 24, true);
    juce::Graphics g (img);
    // Painting into an image needs no window. Exactly one call must reach the parent's look,
    // although the box has a font of its own by now.
    box.paintEntireComponent (g, true);
    EXPECT_EQ (laf.boxes, 1);

    box.getLookAndFeel().drawPopupMenuItem (g, { 0, 0, 100, 20 }, false, true, false, false, false, "DYN7B", {},
                                            nullptr, nullptr);
    EXPECT_EQ (laf.items, 1);
    // The look the box hands out has two duties: it answers the font question with the box's own
    // 17 and leaves the drawing to the look around it.
    EXPECT_FLOAT_EQ (box.getLookAndFeel().getComboBoxFont (box).getHeight(), 17.0f);

    parent.removeChildComponent (&box);
    parent.setLookAndFeel (nullptr);
}

TEST (HiComboBox, ABoxWithItsOwnFontOpensItsMenuWhereItsAlignmentSays)
{
    juce::ScopedJuceInitialiser_GUI gui;
    PopupLookAndFeel laf;
    juce::Component parent;
    parent.setBounds (0, 0, 400, 200);
    parent.setLookAndFeel (&laf);

    HiComboBox box ("Cab");
    box.addItem ("4x12", 1);
    box.setBounds (50, 100, 120, 24);
    parent.addAndMakeVisible (box);
    box.setTextFont (juce::Font (17.0f));
    juce::Label label;

    // The reference is asked of the parent's look directly, while the box has no alignment
    // property yet.
    const auto below = laf.getOptionsForComboBoxPopupMenu (box, label).getTargetScreenArea();

    struct Case
    {
        const char* alignment;
        juce::Point<int> shift;
    };

    // The shifts follow from the 120 by 24 box: "top" moves the area up by its height, "topRight"
    // also right by its width. An unknown word such as "sideways" keeps the default place below.
    const Case cases[] = {
        { "top", { 0, -24 } }, { "topRight", { 120, -24 } }, { "bottomRight", { 120, 0 } }, { "sideways", { 0, 0 } }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.alignment);
        box.getProperties().set ("popupAlignment", c.alignment);
        // Asked through the box's own look, which has to pass the question on with the box itself,
        // since the alignment is a property of the box.
        const auto area = box.getLookAndFeel().getOptionsForComboBoxPopupMenu (box, label).getTargetScreenArea();
        EXPECT_EQ (area, below + c.shift);
    }

    parent.removeChildComponent (&box);
    parent.setLookAndFeel (nullptr);
}

} // namespace
} // namespace vezu
