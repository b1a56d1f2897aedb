// The look-and-feels single editors install, each widget in its states, rendered in process and
// compared with the reference image kept in the project (support/ReferenceImages.h).

#include "support/TestPaths.h"
#include "support/ReferenceImages.h"
#include "ui/look/BiPolarSliderLookAndFeel.h"
#include "ui/look/BlackTextButtonLookAndFeel.h"
#include "ui/look/HiPropertyPanelLookAndFeel.h"
#include "ui/look/NumberTag.h"
#include "ui/look/RadedodadeComboBoxLookAndFeel.h"
#include "ui/look/TableHeaderLookAndFeel.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

// Resolved from the test data folder defined at build time, so the reference is found whatever the
// working directory is.
const juce::File smallWidgetSheetReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("look");

// One canvas for the whole test. Every widget is painted into the same picture at a fixed place,
// so a single comparison at the end covers them all.
struct SmallWidgetSheetSheet
{
    // The image starts cleared, and the opaque fill then gives translucent colours a known
    // background to blend with.
    SmallWidgetSheetSheet (int w, int h) : image (juce::Image::ARGB, w, h, true), g (image)
    {
        g.fillAll (juce::Colour (0xff202020));
    }

    // Paints a widget straight into the sheet, with no window or message loop. The widget must
    // have its size and state before the call, because its local bounds become the clip and
    // nothing is repainted later. The look is attached only while painting, so no widget still
    // points at it when the two are destroyed.
    void add (juce::Component& c, juce::LookAndFeel& laf, int x, int y)
    {
        c.setLookAndFeel (&laf);
        // Restores origin and clip on return. Without it offsets would add up: a widget asked for
        // at (4, 120) after one at (4, 4) would land at (8, 124).
        juce::Graphics::ScopedSaveState s (g);
        g.setOrigin (x, y);
        // Must follow setOrigin, since the local bounds are relative to the new origin.
        g.reduceClipRegion (c.getLocalBounds());
        c.paintEntireComponent (g, true);
        c.setLookAndFeel (nullptr);
    }

    // Declared before the graphics context, which is constructed from it: members are initialised
    // in declaration order.
    juce::Image image;
    juce::Graphics g;
};

TEST (SmallWidgetSheet, MatchesItsReference)
{
    // Comes first so that JUCE is set up before any component exists and is shut down only after
    // they are all gone.
    juce::ScopedJuceInitialiser_GUI gui;
    SmallWidgetSheetSheet sheet (420, 330);

    // Property panel: a section header and rows with a text, a toggle and a bar slider.
    HiPropertyPanelLookAndFeel property;
    juce::PropertyPanel panel;
    juce::Array<juce::PropertyComponent*> rows;
    juce::Value text ("Some text"), flag (true), amount (0.5);
    // The rows are raw pointers here; addSection hands them to the panel, which deletes them.
    rows.add (new juce::TextPropertyComponent (text, "Name", 40, false));
    rows.add (new juce::BooleanPropertyComponent (flag, "Enabled", "On"));
    rows.add (new juce::SliderPropertyComponent (amount, "Amount", -1.0, 1.0, 0.01));
    panel.addSection ("Section", rows);
    panel.setSize (300, 110);
    sheet.add (panel, property, 4, 4);

    // A table header with three columns.
    TableHeaderLookAndFeel headerLaf;
    juce::TableHeaderComponent header;
    header.addColumn ("Name", 1, 120);
    header.addColumn ("Value", 2, 80);
    // The columns take 120 + 80 + 40 = 240 of the 260 pixels, so the sheet also shows the header's
    // empty area on the right.
    header.addColumn ("", 3, 40);
    header.setSize (260, 24);
    sheet.add (header, headerLaf, 4, 120);

    // A dark combo box.
    RadedodadeComboBoxLookAndFeel dark;
    juce::ComboBox combo;
    combo.setColour (juce::ComboBox::textColourId, juce::Colour (0xffaaaaaa));
    // Item ids count up from 1, because a combo box uses 0 for "nothing selected". Lowpass gets 1
    // and Highpass 2.
    combo.addItemList ({ "Lowpass", "Highpass" }, 1);
    combo.setSelectedId (1, juce::dontSendNotification);
    combo.setSize (128, 24);
    sheet.add (combo, dark, 280, 120);

    // Black-text buttons plain, toggled and disabled, and tick boxes on and off.
    BlackTextButtonLookAndFeel black;
    juce::TextButton plain ("Apply"), toggled ("Toggled"), disabled ("Disabled");
    toggled.setToggleState (true, juce::dontSendNotification);
    disabled.setEnabled (false);
    int x = 4;
    for (auto* b : { &plain, &toggled, &disabled })
    {
        b->setSize (90, 26);
        sheet.add (*b, black, x, 156);
        x += 96;
    }
    juce::ToggleButton tickOn ("Ticked"), tickOff ("Not ticked");
    tickOn.setToggleState (true, juce::dontSendNotification);
    tickOn.setSize (120, 24);
    tickOff.setSize (120, 24);
    sheet.add (tickOn, black, 4, 190);
    sheet.add (tickOff, black, 130, 190);

    // Bipolar bars: around zero both ways, a plain range, and vertical ones.
    BiPolarSliderLookAndFeel bipolar;
    juce::OwnedArray<juce::Slider> bars;
    const struct
    {
        // The value -0.4 in -1..1 and the value 0.3 in 0..1 both lie 30% along their range. The
        // second and third bars have the same size and colours, so a difference between them comes
        // from the range alone.
        juce::Slider::SliderStyle style;
        double min, max, value;
        int x, y, w, h;
    } barCases[] = {
        { juce::Slider::LinearBar, -1, 1, 0.6, 4, 222, 120, 18 },
        { juce::Slider::LinearBar, -1, 1, -0.4, 130, 222, 120, 18 },
        { juce::Slider::LinearBar, 0, 1, 0.3, 256, 222, 120, 18 },
        { juce::Slider::LinearBarVertical, -1, 1, 0.5, 384, 150, 14, 90 },
        { juce::Slider::LinearBarVertical, 0, 1, 0.8, 402, 150, 14, 90 },
    };
    for (const auto& c : barCases)
    {
        auto* s = bars.add (new juce::Slider (c.style, juce::Slider::NoTextBox));
        // The range has to be set before the value: a new slider runs from 0 to 10 and would clamp
        // -0.4 to 0.
        s->setRange (c.min, c.max);
        s->setValue (c.value, juce::dontSendNotification);
        s->setColour (juce::Slider::backgroundColourId, juce::Colour (0xff333333));
        s->setColour (juce::Slider::thumbColourId, juce::Colour (0xff90ffb1));
        s->setColour (juce::Slider::trackColourId, juce::Colours::white.withAlpha (0.5f));
        s->setSize (c.w, c.h);
        sheet.add (*s, bipolar, c.x, c.y);
    }

    // Number tags, one squeezed to four pixels.
    juce::LookAndFeel_V3 plainLaf;
    const struct
    {
        int number, w;
    } tags[] = { { 1, 48 }, { 8, 48 }, { 3, 10 } };
    x = 4;
    for (const auto& t : tags)
    {
        NumberTag tag (3.0f, 14.0f, juce::Colour (0xff90ffb1));
        tag.setNumber (t.number);
        tag.setSize (t.w, 30);
        // Tags are painted by hand rather than through add, because a grey rectangle has to go
        // behind each one in the same coordinates.
        juce::Graphics::ScopedSaveState s (sheet.g);
        sheet.g.setOrigin (x, 260);
        sheet.g.setColour (juce::Colour (0xff303030));
        sheet.g.fillRect (tag.getLocalBounds());
        tag.paintEntireComponent (sheet.g, true);
        // Advances by the tag's own width plus a gap of 8, giving x = 4, 60 and 116.
        x += t.w + 8;
    }

    test::expectMatchesReference (sheet.image, smallWidgetSheetReferenceFolder, "small-widgets");
}

} // namespace
} // namespace vezu

namespace vezu
{
namespace
{
TEST (BlackTextButtonLookAndFeel, WritesInThePlainDefaultTypefaceAt14)
{
    const BlackTextButtonLookAndFeel laf;
    const juce::Font expected (14.0f);

    // Name, style and numbers are compared one by one, so a failure tells which property of the
    // font differs.
    EXPECT_EQ (laf.buttonFont.getTypefaceName(), expected.getTypefaceName());
    EXPECT_EQ (laf.buttonFont.getTypefaceStyle(), expected.getTypefaceStyle());
    EXPECT_FLOAT_EQ (laf.buttonFont.getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (laf.buttonFont.getHorizontalScale(), 1.0f);
    EXPECT_FLOAT_EQ (laf.buttonFont.getExtraKerningFactor(), 0.0f);
    EXPECT_EQ (laf.buttonTextColour, juce::Colours::white);
}

// The tick box images come from the image cache: every instance draws with the same two images,
// made once, 18 x 18 each.
TEST (BlackTextButtonLookAndFeel, TakesBothTickImagesFromTheImageCache)
{
    // These copies keep both images referenced for the whole test, so the cache can't drop and
    // reload them before the later comparisons.
    const auto on = BlackTextButtonLookAndFeel::getTickImage (true);
    const auto off = BlackTextButtonLookAndFeel::getTickImage (false);

    for (const auto& image : { on, off })
    {
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 18, 18));
    }

    // Comparing juce::Image objects checks whether they share the same pixel data, not whether
    // they look alike.
    EXPECT_NE (on, off);

    const BlackTextButtonLookAndFeel a, b;
    // Still the same pixel data after two instances were constructed, so a constructor neither
    // reloads nor replaces the images.
    EXPECT_EQ (BlackTextButtonLookAndFeel::getTickImage (true), on);
    EXPECT_EQ (BlackTextButtonLookAndFeel::getTickImage (false), off);
}
} // namespace
} // namespace vezu
