// Every widget the default look-and-feels draw, in its states, rendered in process and compared
// with the reference image kept in the project (support/ReferenceImages.h: VEZU_UPDATE_REFERENCES=1
// writes it anew).

#include "support/TestPaths.h"
#include "support/ReferenceImages.h"
#include "ui/look/CustomColourIds.h"
#include "ui/look/GlobalVezuLookAndFeel.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

// Paints a fixed set of widgets onto one 420 by 400 image and compares the whole of it with a
// stored reference. Real components go through one helper that lends them the look-and-feel for
// the paint; menu items, the tooltip, the progress bar and the alert are drawn by calling its
// methods inside a clipped area. Positions are set by hand without overlaps, so a new widget needs
// free space or a larger sheet, and any visible change needs a new reference.
const juce::File defaultWidgetSheetReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("look");

class Sheet
{
public:
    // The opaque fill gives translucent colours a known background to blend with.
    Sheet (int w, int h) : image (juce::Image::ARGB, w, h, true), g (image) { g.fillAll (juce::Colour (0xff202020)); }

    void add (juce::Component& c, int x, int y)
    {
        // The look is lent for this one paint and removed below, because JUCE expects that no
        // component still uses a look-and-feel when that is destroyed.
        c.setLookAndFeel (&laf);
        juce::Graphics::ScopedSaveState s (g);
        g.setOrigin (x, y);
        g.reduceClipRegion (c.getLocalBounds()); // as a parent would: sliders fill their whole clip
        // Paints the children too, such as the label inside a combo box. The flag makes it ignore
        // the component's own transparency.
        c.paintEntireComponent (g, true);
        c.setLookAndFeel (nullptr);
    }

    // The callback works in coordinates relative to the area: in the menu area at (4, 180), an
    // item at y = 26 lands at y = 206 on the sheet. Anything outside the area is clipped, so one
    // drawing cannot spill into its neighbours.
    template <typename Fn> void draw (juce::Rectangle<int> area, Fn&& fn)
    {
        juce::Graphics::ScopedSaveState s (g);
        g.setOrigin (area.getPosition());
        g.reduceClipRegion (area.withZeroOrigin());
        fn (g);
    }

    GlobalVezuLookAndFeel laf;
    // Must stay before the graphics context, which is built on it; members are initialised in
    // order of declaration.
    juce::Image image;
    juce::Graphics g;
};

std::unique_ptr<juce::Slider> knob (double min, double max, double value, const juce::String& name)
{
    auto s = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    s->setName (name);
    // The range has to come before the value. A new slider runs from 0 to 10, so setting -0.5
    // first would be clamped to 0.
    s->setRange (min, max, 0.01);
    s->setValue (value, juce::dontSendNotification);
    s->setSize (128, 48);
    return s;
}

TEST (DefaultWidgetSheet, MatchesItsReference)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Sheet sheet (420, 400);

    // Knobs: plain, bipolar (centre and below), modulated by an amount and by a range.
    auto plain = knob (0, 1, 0.7, "Plain");
    auto centre = knob (-1, 1, 0, "Centre");
    auto below = knob (-1, 1, -0.5, "Below");
    auto modulated = knob (0, 1, 0.4, "Mod");
    // Modulation is handed over as properties on the slider, under plain string names. A
    // misspelled name raises no error, it just sets a different property. The normalised value
    // repeats the slider's 0.4 because the range is 0 to 1.
    auto& p = modulated->getProperties();
    p.set ("modulationActive", true);
    p.set ("valueNormalized", 0.4);
    p.set ("scaledValue", 0.3);
    p.set ("addValue", 0.35);
    auto ranged = knob (0, 1, 0.5, "Range");
    ranged->getProperties().set ("modMinValue", 0.2);
    ranged->getProperties().set ("modMaxValue", 0.6);
    auto disabled = knob (0, 1, 0.5, "Off");
    disabled->setEnabled (false);

    sheet.add (*plain, 4, 4);
    sheet.add (*centre, 140, 4);
    sheet.add (*below, 276, 4);
    sheet.add (*modulated, 4, 56);
    sheet.add (*ranged, 140, 56);
    sheet.add (*disabled, 276, 56);

    // Bar and two-value sliders.
    juce::Slider bar (juce::Slider::LinearBar, juce::Slider::NoTextBox),
        vbar (juce::Slider::LinearBarVertical, juce::Slider::NoTextBox);
    for (auto* s : { &bar, &vbar })
    {
        s->setColour (juce::Slider::backgroundColourId, juce::Colour (0xff333333));
        s->setColour (juce::Slider::thumbColourId, juce::Colour (0xff90ffb1));
        s->setColour (juce::Slider::trackColourId, juce::Colours::white);
        s->setRange (0.0, 1.0);
        s->setValue (0.6, juce::dontSendNotification);
    }
    bar.setBounds (0, 0, 128, 20);
    vbar.setBounds (0, 0, 20, 60);
    juce::Slider range (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox);
    range.setRange (0, 10, 0.1);
    // A slider with two thumbs takes its values this way rather than through setValue. The thumbs
    // are at a quarter and three quarters of the range.
    range.setMinAndMaxValues (2.5, 7.5, juce::dontSendNotification);
    range.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff333333));
    range.setColour (juce::Slider::thumbColourId, juce::Colour (0x8090ffb1));
    range.setColour (juce::Slider::trackColourId, juce::Colours::white);
    range.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    range.setSize (160, 20);

    sheet.add (bar, 4, 112);
    sheet.add (range, 140, 112);
    sheet.add (vbar, 320, 112);

    // Toggle buttons and a combo box.
    juce::ToggleButton on ("Enabled"), off ("Disabled");
    on.setToggleState (true, juce::dontSendNotification);
    for (auto* b : { &on, &off })
    {
        GlobalVezuLookAndFeel::setDefaultColours (*b);
        b->setSize (128, 32);
    }
    juce::ComboBox combo;
    // Ids count up from 1, since 0 means that nothing is selected in a combo box; id 2 below is
    // therefore "Saw".
    combo.addItemList ({ "Sine", "Saw", "Square" }, 1);
    combo.setSelectedId (2, juce::dontSendNotification);
    GlobalVezuLookAndFeel::setDefaultColours (combo);
    combo.setSize (128, 30);

    sheet.add (on, 4, 140);
    sheet.add (off, 140, 140);
    sheet.add (combo, 276, 180);

    // A popup menu: plain, highlighted, separator, ticked, sub-menu, shortcut and an inactive item.
    sheet.draw (
        { 4, 180, 200, 150 },
        [&] (juce::Graphics& g)
        {
            auto& laf = sheet.laf;
            laf.drawPopupMenuBackground (g, 200, 150);
            // Passed as a null text colour for all the items, so none of them asks for a colour of
            // its own.
            const juce::Colour* noColour = nullptr;
            // The five flags are separator, active, highlighted, ticked and sub-menu, in that
            // order. Each item starts where the one before it ends: 4, 26, 48, then 58 after the
            // 10 pixel separator, and the last ends at 146 of 150.
            laf.drawPopupMenuItem (g, { 0, 4, 200, 22 }, false, true, false, false, false, "Plain item", {}, nullptr,
                                   noColour);
            laf.drawPopupMenuItem (g, { 0, 26, 200, 22 }, false, true, true, false, false, "Highlighted", {}, nullptr,
                                   noColour);
            laf.drawPopupMenuItem (g, { 0, 48, 200, 10 }, true, true, false, false, false, {}, {}, nullptr, noColour);
            laf.drawPopupMenuItem (g, { 0, 58, 200, 22 }, false, true, false, true, false, "Ticked", {}, nullptr,
                                   noColour);
            laf.drawPopupMenuItem (g, { 0, 80, 200, 22 }, false, true, false, false, true, "Sub-menu", {}, nullptr,
                                   noColour);
            laf.drawPopupMenuItem (g, { 0, 102, 200, 22 }, false, true, false, false, false, "Save", "Ctrl+S", nullptr,
                                   noColour);
            laf.drawPopupMenuItem (g, { 0, 124, 200, 22 }, false, false, false, false, false, "Inactive", {}, nullptr,
                                   noColour);
        });

    // A tooltip and a progress bar.
    sheet.draw ({ 216, 220, 190, 24 }, [&] (juce::Graphics& g) { sheet.laf.drawTooltip (g, "A tooltip", 190, 24); });
    // The bar refers to this variable, so it must outlive it. The "40%" in the text is written by
    // hand and has to be changed along with it.
    double progress = 0.4;
    juce::ProgressBar bar2 (progress);
    sheet.draw ({ 216, 252, 190, 20 },
                [&] (juce::Graphics& g) { sheet.laf.drawProgressBar (g, bar2, 190, 20, progress, "Loading 40%"); });

    // An alert box with two buttons.
    sheet.draw ({ 4, 336, 412, 60 },
                [&] (juce::Graphics& g)
                {
                    juce::Component alertArea;
                    alertArea.setSize (260, 60);
                    juce::AttributedString text ("Overwrite the preset?");
                    text.setFont (sheet.laf.getAlertWindowMessageFont());
                    juce::TextLayout layout;
                    // The layout width matches the 240 pixel text area passed to the alert box, so
                    // the text is wrapped for the space it is drawn in.
                    layout.createLayout (text, 240.0f);

                    sheet.laf.drawAlertBoxArea (g, 260, 60, { 10, 8, 240, 20 }, layout);

                    juce::TextButton ok ("OK"), cancel ("Cancel");
                    ok.setSize (60, 24);
                    cancel.setSize (60, 24);

                    // The box is 260 wide, so the buttons stand to its right, the last ending at
                    // 340 + 60 = 400 within the 412 pixel area.
                    for (auto [b, x] : { std::pair{ &ok, 270 }, std::pair{ &cancel, 340 } })
                    {
                        // setOrigin adds to the current origin. Without restoring it after each
                        // button, the second would start at 270 + 340 = 610, outside the clip.
                        juce::Graphics::ScopedSaveState s (g);
                        g.setOrigin (x, 18);
                        // Only Cancel is drawn as highlighted, so the image holds the button
                        // background in both states.
                        sheet.laf.drawButtonBackground (g, *b, {}, b == &cancel, false);
                        sheet.laf.drawButtonText (g, *b, false, false);
                    }
                });

    // All widgets share one image, so a failure has to be traced to its widget by looking at where
    // the images differ.
    test::expectMatchesReference (sheet.image, defaultWidgetSheetReferenceFolder, "default-widgets");
}

} // namespace
} // namespace vezu
