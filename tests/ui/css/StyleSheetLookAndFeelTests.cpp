// The style-sheet look-and-feel: widgets drawn from their rules or, without one, exactly as the
// base look draws them; the states it records for transitions; popup menu items and their sizes.

#include "support/TestPaths.h"
#include "support/MouseEvents.h"
#include "support/ReferenceImages.h"
#include "ui/complexdata/SliderPack.h"
#include "ui/css/ComponentSelectors.h"
#include "ui/css/Parser.h"
#include "ui/css/StyleSheetLookAndFeel.h"
#include "ui/scriptcomponents/ImageComponentWithMouseCallback.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using namespace simple_css;

// Holds the stored picture for the last test; the other tests compare with the base look or with
// single pixels and need no file.
const juce::File styleSheetLookAndFeelReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("css");

// Fully opaque, because the pixel checks compare for equality: a translucent or antialiased pixel
// of the same hue does not count as a match.
const juce::Colour red (0xffff0000), green (0xff00ff00), blue (0xff0000ff);

// The root the look-and-feel reads its rules from. Tests declare it first, so that it outlives the
// look and the widgets that refer to it.
struct StyleSheetLookAndFeelRoot : juce::Component, CSSRootComponent
{
    StyleSheetLookAndFeelRoot()
    {
        // With the timer off, a transition stays where painting left it, so a test can look at its
        // first frame without racing the clock.
        animator.stopTimer();
        setSize (400, 400);
    }

    // Replaces the whole collection, and the cached sheets of the former one go with it. The
    // animator has to be set again each time, since the new collection knows nothing of it.
    void install (const juce::String& code)
    {
        Parser p (code);
        EXPECT_TRUE (p.parse().wasOk()) << code;
        css = p.getCSSValues();
        css.setAnimator (&animator);
    }

    // Gives -1 when nothing was recorded, so that "never painted" differs from the plain state 0.
    int recordedState (juce::Component& c)
    {
        auto* e = stateTracker.getEntry ({ &c });
        return e != nullptr ? e->state : -1;
    }
};

/** The base look with the menu font a sheet-less style-sheet look uses. */
struct BaseLook : GlobalVezuLookAndFeel
{
    // The comparisons with this look allow no pixel difference, so its menu and combo box text has
    // to use the same typeface and height as the style-sheet look does when no rule applies.
    juce::Font getPopupMenuFont() override { return juce::Font().withHeight (14.0f); }
    juce::Font getComboBoxFont (juce::ComboBox&) override { return getPopupMenuFont(); }
};

using Painter = std::function<void (juce::Graphics&, juce::LookAndFeel_V2&)>;

juce::Image paint (int w, int h, juce::LookAndFeel_V2& laf, const Painter& p)
{
    // The image starts cleared. Several tests rely on an alpha of 0 meaning that nothing was drawn
    // at that pixel.
    juce::Image img (juce::Image::ARGB, w, h, true);
    juce::Graphics g (img);
    p (g, laf);
    return img;
}

/** Paints the component and its children as a window would, with the look-and-feel. */
Painter whole (juce::Component& c)
{
    return [&c] (juce::Graphics& g, juce::LookAndFeel_V2& laf)
    {
        // Setting the look also lets the component rebuild the parts its look supplies. It is
        // taken off again after painting because the look can be destroyed before the component.
        // The lambda holds a reference, so the component must outlive the painter.
        c.setLookAndFeel (&laf);
        // The flag makes JUCE ignore the component's own alpha.
        c.paintEntireComponent (g, true);
        c.setLookAndFeel (nullptr);
    };
}

/** Paints only the component itself: the base look gives sliders a text box while it paints. */
Painter own (juce::Component& c)
{
    return [&c] (juce::Graphics& g, juce::LookAndFeel_V2& laf)
    {
        // Same steps as in whole(), but paint() leaves out the children. A text box that one look
        // adds and the other does not would otherwise spoil the comparison.
        c.setLookAndFeel (&laf);
        c.paint (g);
        c.setLookAndFeel (nullptr);
    };
}

/** One widget of every kind the look-and-feel draws, inside the root, with the class ".w". */
struct Widgets
{
    // Adding the widgets to the root is what lets the look find their rules. In the tests the root
    // is declared before this object, so the widgets leave it before it goes.
    explicit Widgets (StyleSheetLookAndFeelRoot& root)
    {
        for (auto* c : std::initializer_list<juce::Component*>{ &button, &toggle, &linear, &rotary, &box, &label,
                                                                &progress, &header, &editor, &bar })
        {
            root.addAndMakeVisible (c);
            c->setBounds (0, 0, 120, 40);
            setClassesOfComponent (c, { ".w" }, false);
        }

        box.addItem ("One", 1);
        box.addItem ("Two", 2);
        box.setSelectedId (2, juce::dontSendNotification);
        linear.setRange (0.0, 10.0);
        // Half of the range, and the rotary slider below stands at a quarter of its own. The
        // slider test expects these positions as "0.5000" and "0.2500".
        linear.setValue (5.0, juce::dontSendNotification);
        rotary.setRange (0.0, 1.0);
        rotary.setValue (0.25, juce::dontSendNotification);
        header.addColumn ("Name", 1, 60);
        header.addColumn ("Size", 2, 60);
        header.addColumn ("Hidden", 3, 60);
        // Column 3 exists but is hidden, which makes column 2 the last visible one. The header
        // test depends on this.
        header.setColumnVisible (3, false);
        editor.setText ("typed", false);
        // Overrides the common size set in the loop: the bar is upright, 12 wide and 100 high.
        bar.setBounds (0, 0, 12, 100);
        bar.setRangeLimits (0.0, 100.0);
        // The arguments are start and size, so the thumb covers 10 to 40 of 100. The tests pass
        // the same 10 and 30 as pixels when they call drawScrollbar() directly.
        bar.setCurrentRange (10.0, 30.0);
    }

    juce::TextButton button{ "Press" };
    juce::ToggleButton toggle{ "Toggle" };
    juce::Slider linear{ juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    juce::Slider rotary{ juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
    juce::ComboBox box;
    juce::Label label{ {}, "Text" };
    // Must stay ahead of "progress", which keeps a reference to it from construction on.
    double progressValue = 0.5;
    juce::ProgressBar progress{ progressValue };
    juce::TableHeaderComponent header;
    juce::TextEditor editor;
    juce::ScrollBar bar{ true };
};

struct WidgetCase
{
    const char* name;
    // Null for the popup menu cases, which are drawn from an item or from options and have no
    // component.
    juce::Component* widget;
    Painter painter;
    juce::String selector;           // the rule that styles it
    bool usesAnySheet;               // drawn from any sheet, not only one that draws a box
    juce::LookAndFeel_V2* reference; // the look it falls back to, null for the base look
    juce::Point<int> probe;          // a pixel that shows the rule's background
};

// The painters refer to "w" and the cases point to "fader", so both must outlive the returned
// list. The menu item and the options are locals and are therefore captured by copy.
std::vector<WidgetCase> widgetCases (Widgets& w, juce::LookAndFeel_V2& fader)
{
    const juce::PopupMenu::Options options;
    juce::PopupMenu::Item item ("Item");
    // JUCE uses 0 as the result of a menu that was closed without a choice, so an item that can be
    // chosen needs another id.
    item.itemID = 1;

    return {
        // Its text comes from any sheet: only the background needs a box rule.
        { "text button", &w.button, whole (w.button), ".w", true, nullptr, { 2, 2 } },
        { "toggle button", &w.toggle, whole (w.toggle), ".w", false, nullptr, { 2, 2 } },
        { "linear slider", &w.linear, own (w.linear), ".w", false, nullptr, { 2, 2 } },
        { "rotary slider", &w.rotary, own (w.rotary), ".w", false, nullptr, { 2, 2 } },
        { "combo box",
          &w.box,
          [&w] (juce::Graphics& g, juce::LookAndFeel_V2& laf)
          { laf.drawComboBox (g, 120, 40, false, 95, 0, 25, 40, w.box); },
          ".w",
          false,
          nullptr,
          { 2, 2 } },
        { "label", &w.label, whole (w.label), ".w", true, nullptr, { 2, 2 } },
        { "progress bar",
          &w.progress,
          [&w] (juce::Graphics& g, juce::LookAndFeel_V2& laf)
          { laf.drawProgressBar (g, w.progress, 120, 40, 0.5, "50%"); },
          ".w",
          true,
          nullptr,
          { 2, 2 } },
        { "table header column",
          &w.header,
          [&w] (juce::Graphics& g, juce::LookAndFeel_V2& laf)
          { laf.drawTableHeaderColumn (g, w.header, "Name", 1, 60, 40, false, false, 0); },
          ".w",
          true,
          nullptr,
          { 2, 2 } },
        { "text editor",
          &w.editor,
          [&w] (juce::Graphics& g, juce::LookAndFeel_V2& laf)
          {
              // Background and outline are two separate hooks of the look; both are called so that
              // the picture holds what an editor's box consists of.
              laf.fillTextEditorBackground (g, 120, 40, w.editor);
              laf.drawTextEditorOutline (g, 120, 40, w.editor);
          },
          ".w",
          false,
          nullptr,
          { 2, 2 } },
        { "scrollbar",
          &w.bar,
          [&w] (juce::Graphics& g, juce::LookAndFeel_V2& laf)
          { laf.drawScrollbar (g, w.bar, 0, 0, 12, 100, true, 10, 30, false, false); },
          "scrollbar",
          true,
          &fader,
          { 6, 20 } },
        { "popup menu item",
          nullptr,
          [item, options] (juce::Graphics& g, juce::LookAndFeel_V2& laf) {
              laf.drawPopupMenuItemWithOptions (g, { 0, 0, 120, 24 }, false, item, options);
          },
          ".popup-item",
          true,
          nullptr,
          { 2, 2 } },
        { "popup menu background",
          nullptr,
          [options] (juce::Graphics& g, juce::LookAndFeel_V2& laf)
          { laf.drawPopupMenuBackgroundWithOptions (g, 120, 40, options); },
          ".popup",
          true,
          nullptr,
          { 2, 2 } },
    };
}

TEST (StyleSheetLookAndFeel, WidgetsDrawFromTheirRuleAndOtherwiseAsTheBaseLook)
{
    StyleSheetLookAndFeelRoot root;
    Widgets w (root);
    StyleSheetLookAndFeel laf (root);
    BaseLook base;
    ScrollbarFader::Laf fader;

    for (const auto& c : widgetCases (w, fader))
    {
        SCOPED_TRACE (c.name);
        auto& reference = c.reference != nullptr ? *c.reference : base;
        // The canvas is as wide as the widest case and as high as the upright scrollbar, so one
        // size serves the whole list.
        const auto expected = paint (120, 100, reference, c.painter);

        // A sheet is present but matches none of the widgets. The final 0.0 and 0 ask for an exact
        // match, so falling back has to give the very same pixels as the reference look.
        root.install (".unrelated { background-color: #ff0000; }");
        expectMatchesImage (paint (120, 100, laf, c.painter), expected, juce::String (c.name) + " without a rule", 0.0,
                            0);

        if (!c.usesAnySheet)
        {
            // A rule that only lays the widget out draws no box: the base look draws.
            root.install (c.selector + " { width: 10px; }");
            expectMatchesImage (paint (120, 100, laf, c.painter), expected,
                                juce::String (c.name) + " with a layout rule", 0.0, 0);
        }

        // The same selector with a background now counts as a box rule. Installing it replaces the
        // layout rule, so nothing of the previous step is left.
        root.install (c.selector + " { background-color: #ff0000; }");
        const auto styled = paint (120, 100, laf, c.painter);
        // The probes keep clear of the text: (2, 2) lies in the corner of a widget, and (6, 20)
        // lies in the scrollbar's thumb, which covers y 10 to 40.
        EXPECT_EQ (styled.getPixelAt (c.probe.x, c.probe.y), red);
    }
}

// The scrollbar metrics are the style-sheet look's own, with a root or without one: a minimum
// thumb of twice the bar's smaller side and a default width of 13.
TEST (StyleSheetLookAndFeel, ScrollbarMetricsHoldWithAndWithoutARoot)
{
    // Default-constructed, so getRoot() returns null; the trace message below tells the two looks
    // apart by that.
    struct Rootless : StyleSheetLookAndFeel
    {
    };

    StyleSheetLookAndFeelRoot root;
    StyleSheetLookAndFeel rooted (root);
    Rootless rootless;

    struct Case
    {
        int width, height, minimumThumb;
    };

    // The casts give both pointers one type, without which the list could not be deduced.
    for (auto* laf : { static_cast<StyleSheetLookAndFeel*> (&rooted), static_cast<StyleSheetLookAndFeel*> (&rootless) })
    {
        SCOPED_TRACE (laf->getRoot() != nullptr ? "with a root" : "without a root");
        EXPECT_EQ (laf->getDefaultScrollbarWidth(), 13);

        // The smaller side counts whichever way the bar runs: 12 x 100 gives 24, the flat 100 x 9
        // gives 18, and 20 x 20 gives 40.
        for (const auto& c : { Case{ 12, 100, 24 }, Case{ 100, 9, 18 }, Case{ 20, 20, 40 } })
        {
            juce::ScrollBar bar (c.height > c.width);
            bar.setSize (c.width, c.height);
            EXPECT_EQ (laf->getMinimumScrollbarThumbSize (bar), c.minimumThumb) << c.width << " x " << c.height;
        }
    }
}

TEST (StyleSheetLookAndFeel, WithoutARootAboveItATextEditorGetsNoBackground)
{
    StyleSheetLookAndFeelRoot root;
    StyleSheetLookAndFeel laf (root);
    root.install ("input { background-color: #ff0000; }");
    // Never added to the root, although the installed "input" rule would fit a text editor. Having
    // the look is not enough: the rules are found through the component's parents.
    juce::TextEditor loose;
    loose.setSize (50, 20);

    const auto img = paint (50, 20, laf,
                            [&loose] (juce::Graphics& g, juce::LookAndFeel_V2& l)
                            {
                                l.fillTextEditorBackground (g, 50, 20, loose);
                                l.drawTextEditorOutline (g, 50, 20, loose);
                            });

    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ (img.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

TEST (StyleSheetLookAndFeel, AComboBoxDrawsTheTextItShowsAndNoPlaceholder)
{
    StyleSheetLookAndFeelRoot root;
    StyleSheetLookAndFeel laf (root);
    // Blue has no red in it, so red pixels can come from nothing but the text. Another background
    // would break the count below.
    root.install ("select { background-color: #0000ff; color: #ff0000; font-size: 20px; }");
    juce::ComboBox box;
    root.addAndMakeVisible (box);
    box.setBounds (0, 0, 150, 30);
    box.addItem ("Clean", 1);
    box.setTextWhenNothingSelected ("Choose one");

    // Counts pixels whose red channel is above half, which keeps most antialiased glyph edges in.
    // The test needs only zero or not zero.
    const auto reddish = [] (const juce::Image& img)
    {
        int n = 0;
        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < img.getWidth(); ++x)
                n += img.getPixelAt (x, y).getRed() > 0x80 ? 1 : 0;
        return n;
    };

    struct Case
    {
        int selectedId;
        bool textDrawn;
    };

    // Id 0 means that nothing is selected, the moment when JUCE would show "Choose one". The
    // sheet-drawn box must stay without text then and show "Clean" for id 1.
    for (const auto& c : { Case{ 0, false }, Case{ 1, true } })
    {
        box.setSelectedId (c.selectedId, juce::dontSendNotification);
        EXPECT_EQ (reddish (paint (150, 30, laf, whole (box))) > 0, c.textDrawn) << c.selectedId;
    }

    // The placeholder hook of the box draws nothing either.
    juce::Label label ({}, {});
    const auto hook = paint (150, 30, laf,
                             [&] (juce::Graphics& g, juce::LookAndFeel_V2& l)
                             {
                                 // An opaque black ground, so a red pixel could only come from the
                                 // hook.
                                 g.fillAll (juce::Colours::black);
                                 l.drawComboBoxTextWhenNothingSelected (g, box, label);
                             });
    EXPECT_EQ (reddish (hook), 0);
}

TEST (StyleSheetLookAndFeel, AToggleButtonWithABoxRuleIsOnlyItsBoxAndText)
{
    StyleSheetLookAndFeelRoot root;
    // Created without a text, so the sheet's box is all there is to see and each pixel can be
    // checked.
    juce::ToggleButton toggle;
    root.addAndMakeVisible (toggle);
    toggle.setBounds (0, 0, 60, 20);
    StyleSheetLookAndFeel laf (root);
    // There is no separate type for toggle buttons here: the "button" rule applies to them as
    // well.
    root.install ("button { background-color: #ff0000; }");

    const auto img = paint (60, 20, laf, whole (toggle));

    // Red everywhere (the right edge of the filled path is a little short of opaque).
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_TRUE (img.getPixelAt (x, y).withAlpha (1.0f) == red && img.getPixelAt (x, y).getAlpha() > 250)
                << "no tick box at " << x << ", " << y;
}

TEST (StyleSheetLookAndFeel, ASingleMatchingRuleDrawsTheWidget)
{
    // The collection hands a widget that matches one rule the rule itself: it must still count
    // as a sheet that draws a box.
    StyleSheetLookAndFeelRoot root;
    juce::TextButton button ("b");
    root.addAndMakeVisible (button);
    button.setBounds (0, 0, 40, 20);
    StyleSheetLookAndFeel laf (root);
    root.install ("button { background-color: #00ff00; }");

    // Makes sure of the precondition first: should the collection start to return a merged copy
    // for one match, the check after it would no longer test what the name says.
    ASSERT_EQ (root.css.getForComponent (&button), root.css.getRules().getFirst());
    EXPECT_EQ (paint (40, 20, laf, whole (button)).getPixelAt (2, 2), green);

    // The same for a sheet of one selector, as script components ask for it.
    juce::Component image;
    root.addAndMakeVisible (image);
    image.setBounds (0, 0, 20, 20);
    root.install ("img { background-color: #00ff00; }");
    juce::Image canvas (juce::Image::ARGB, 20, 20, true);
    juce::Graphics g (canvas);
    // With an explicit selector the sheet is looked up for "img" and not for the component's own
    // type, which would be "div". True tells the caller that the background has been drawn.
    EXPECT_TRUE (laf.drawComponentBackground (g, image, Selector (ElementType::Image)));
    EXPECT_EQ (canvas.getPixelAt (10, 10), green);
}

TEST (StyleSheetLookAndFeel, WidgetStatesAreRecordedForTheirTransitions)
{
    StyleSheetLookAndFeelRoot root;
    Widgets w (root);
    StyleSheetLookAndFeel laf (root);
    // One colour per state, so a single pixel shows which block was used. The scrollbar has rules
    // of its own because its case is selected by type, not by the ".w" class.
    root.install (".w { background-color: #ff0000; } .w:hover { background-color: #00ff00; }"
                  ".w:active { background-color: #0000ff; }"
                  "scrollbar { background-color: #ff0000; } scrollbar:hover { background-color: #00ff00; }"
                  "scrollbar:active { background-color: #0000ff; }");

    // Scrollbars: hover while the mouse is over or down, active while it is down.
    struct ScrollCase
    {
        bool over, down;
        int state;
        juce::Colour thumb;
    };

    // In the third row the mouse is down but not over the bar, and hover is recorded all the same.
    // Both state rules then match and the ":active" blue wins.
    for (const auto& c : { ScrollCase{ false, false, 0, red }, ScrollCase{ true, false, Hover, green },
                           ScrollCase{ false, true, Hover | Active, blue } })
    {
        const auto img = paint (12, 100, laf,
                                [&] (juce::Graphics& g, juce::LookAndFeel_V2& l)
                                { l.drawScrollbar (g, w.bar, 0, 0, 12, 100, true, 10, 30, c.over, c.down); });
        EXPECT_EQ (root.recordedState (w.bar), c.state);
        EXPECT_EQ (img.getPixelAt (6, 20), c.thumb);
        EXPECT_EQ (img.getPixelAt (6, 60).getAlpha(), 0) << "the track gets nothing";
    }

    // Buttons and sliders record the computed state, which takes the forced flags in.
    setManualPseudoState (&w.button, Hover);
    paint (120, 40, laf, whole (w.button));
    EXPECT_EQ (root.recordedState (w.button), Hover);

    setManualPseudoState (&w.button, Hover | Active);
    // The same precedence for a button: with hover and active both set, the pixel is blue and not
    // the green of ":hover".
    EXPECT_EQ (paint (120, 40, laf, whole (w.button)).getPixelAt (2, 2), blue);
    EXPECT_EQ (root.recordedState (w.button), Hover | Active);

    // The toggle state alone yields Checked; no flag is forced for this widget.
    w.toggle.setToggleState (true, juce::dontSendNotification);
    paint (120, 40, laf, whole (w.toggle));
    EXPECT_EQ (root.recordedState (w.toggle), Checked);

    setManualPseudoState (&w.linear, Hover);
    paint (120, 40, laf, whole (w.linear));
    EXPECT_EQ (root.recordedState (w.linear), Hover);

    // A label: empty gets ":empty"; being edited gets ":focus" and no text of its own.
    w.label.setText ({}, juce::dontSendNotification);
    paint (120, 40, laf, whole (w.label));
    EXPECT_EQ (root.recordedState (w.label), Empty);

    w.label.setText ("Text", juce::dontSendNotification);
    w.label.showEditor();
    // The focus check means nothing if the editor did not open, so the test stops here in that
    // case.
    ASSERT_TRUE (w.label.isBeingEdited());
    // Calls the hook directly. Painting the whole label would also draw the open editor, which is
    // a child of it.
    paint (120, 40, laf, [&] (juce::Graphics& g, juce::LookAndFeel_V2& l) { l.drawLabel (g, w.label); });
    // Masked, because this check is about the focus flag alone and leaves other flags open.
    EXPECT_EQ (root.recordedState (w.label) & Focus, Focus);
    // The argument discards what the editor holds, so the label's text stays as it was.
    w.label.hideEditor (true);

    // A combo box without items is ":empty", and a box that draws itself hides its label.
    juce::ComboBox empty;
    root.addAndMakeVisible (empty);
    empty.setBounds (0, 0, 100, 30);
    setClassesOfComponent (&empty, { ".w" }, false);
    // Set on the box itself and not through a painter, since the label child belongs to the look
    // in use and has to be there for the check after the drawing.
    empty.setLookAndFeel (&laf);
    paint (100, 30, laf,
           [&] (juce::Graphics& g, juce::LookAndFeel_V2& l)
           { l.drawComboBox (g, 100, 30, false, 75, 0, 25, 30, empty); });
    EXPECT_EQ (root.recordedState (empty), Empty);

    // The label is the box's first child. It has to be hidden because the look has already drawn
    // the text, which would otherwise appear twice.
    auto* boxLabel = dynamic_cast<juce::Label*> (empty.getChildComponent (0));
    ASSERT_NE (boxLabel, nullptr);
    EXPECT_FALSE (boxLabel->isVisible());
    empty.setLookAndFeel (nullptr);
}

TEST (StyleSheetLookAndFeel, TableHeaderColumnsKnowTheirPlaceAmongTheVisibleOnes)
{
    StyleSheetLookAndFeelRoot root;
    Widgets w (root);
    StyleSheetLookAndFeel laf (root);
    root.install (".w { background-color: #ff0000; } .w:first-child { background-color: #00ff00; }"
                  ".w:last-child { background-color: #0000ff; }");

    struct Case
    {
        int columnId;
        bool over;
        juce::Colour colour;
    };

    // Places are counted among the visible columns. Column 1 is first and stays green even under
    // the mouse, column 2 is last since 3 is hidden, and 3 itself has no place and takes the plain
    // red.
    for (const auto& c : { Case{ 1, true, green }, Case{ 2, false, blue }, Case{ 3, false, red } })
    {
        const auto img = paint (60, 40, laf,
                                [&] (juce::Graphics& g, juce::LookAndFeel_V2& l)
                                { l.drawTableHeaderColumn (g, w.header, "c", c.columnId, 60, 40, c.over, false, 0); });
        EXPECT_EQ (img.getPixelAt (2, 2), c.colour) << c.columnId;
        // One header component stands for several columns, so the recorded state is the header's.
        // A first or last flag in it would change with each column drawn and look like a state
        // change.
        EXPECT_EQ (root.recordedState (w.header), c.over ? Hover : 0) << "no child flags for the header itself";
    }
}

TEST (StyleSheetLookAndFeel, SlidersAndProgressBarsHandTheirValueToTheSheet)
{
    StyleSheetLookAndFeelRoot root;
    Widgets w (root);
    StyleSheetLookAndFeel laf (root);
    root.install (".w { background-color: #ff0000; }");

    auto variable = [&root] (juce::Component& c, const char* name)
    {
        auto sheet = root.css.getForComponent (&c);
        return sheet != nullptr && sheet->varProperties != nullptr ? sheet->varProperties->getProperty (name).toString()
                                                                   : juce::String ("<none>");
    };

    paint (120, 40, laf, whole (w.linear));
    // 5 in a range of 0 to 10, written with four decimals.
    EXPECT_EQ (variable (w.linear, "value"), "0.5000");

    // The rotary mapping ignores the skew; the linear one takes it.
    w.rotary.setSkewFactor (0.5);
    paint (120, 40, laf, whole (w.rotary));
    // With the skew applied, 0.25 raised to 0.5 would read "0.5000"; the plain quarter shows that
    // it is left out.
    EXPECT_EQ (variable (w.rotary, "value"), "0.2500");

    w.linear.setSkewFactor (0.5);
    // 2.5 of 10 is 0.25, and raised to the skew of 0.5 that becomes 0.5. The value differs from
    // the first linear check although the expected text is the same.
    w.linear.setValue (2.5, juce::dontSendNotification);
    paint (120, 40, laf, whole (w.linear));
    EXPECT_EQ (variable (w.linear, "value"), "0.5000");

    // An empty range has no position rather than a division by zero.
    juce::Slider flat (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    root.addAndMakeVisible (flat);
    flat.setBounds (0, 0, 50, 10);
    setClassesOfComponent (&flat, { ".w" }, false);
    // Start and end are equal, so the length the position would be divided by is zero.
    flat.setRange (3.0, 3.0);
    paint (50, 10, laf, whole (flat));
    EXPECT_EQ (variable (flat, "value"), "0.0000");

    for (const auto& c : { std::pair{ 0.25, "25%" }, std::pair{ 0.5, "50%" }, std::pair{ 1.0 / 3.0, "33.3333%" },
                           std::pair{ 1.0, "100%" } })
    {
        const double progress = c.first;
        paint (120, 40, laf,
               [&] (juce::Graphics& g, juce::LookAndFeel_V2& l)
               { l.drawProgressBar (g, w.progress, 120, 40, progress, {}); });
        // Percentages carry up to four decimals without trailing zeros: a third gives "33.3333%"
        // and a quarter "25%". The unit is part of the value, so a rule can use it directly as a
        // width.
        EXPECT_EQ (variable (w.progress, "progress"), c.second);
    }
}

TEST (StyleSheetLookAndFeel, AHoverChangeStartsTheTransitionOfTheRule)
{
    StyleSheetLookAndFeelRoot root;
    juce::TextButton button ("b");
    root.addAndMakeVisible (button);
    button.setBounds (0, 0, 40, 20);
    StyleSheetLookAndFeel laf (root);
    root.install ("button { background-color: #ff0000; transition: background-color 1s; }"
                  "button:hover { background-color: #00ff00; }");

    // The first paint stores state 0 for the button. A transition needs a former state to start
    // from, so without this call the hover paint below would be the one that only records.
    paint (40, 20, laf, whole (button));
    EXPECT_EQ (root.animator.items.size(), 0) << "the first paint only records";

    setManualPseudoState (&button, Hover);
    const auto img = paint (40, 20, laf, whole (button));
    // The size is asserted before the first item is accessed.
    ASSERT_EQ (root.animator.items.size(), 1);
    EXPECT_EQ (root.animator.items[0]->target.component.getComponent(), &button);
    // The target colour is green, but the stopped timer keeps the transition at its start.
    EXPECT_EQ (img.getPixelAt (2, 2), red) << "the transition starts from the plain colour";
}

TEST (StyleSheetLookAndFeel, SlidersOfAPackTakeTheirStateFromThePack)
{
    StyleSheetLookAndFeelRoot root;
    SliderPackData::Ptr data = new SliderPackData();
    data->setNumSliders (4);
    SliderPack pack (data.get());
    root.addAndMakeVisible (pack);
    pack.setBounds (0, 0, 100, 40);
    StyleSheetLookAndFeel laf (root);
    root.install (".w { background-color: #ff0000; } .w:hover { background-color: #00ff00; }");

    ASSERT_EQ (pack.getNumSliders(), 4);

    for (int i = 0; i < 4; ++i)
        setClassesOfComponent (pack.getSlider (i), { ".w" }, false);

    // The event goes to the pack at x 30. Four sliders share 100 pixels, about 25 each, so that is
    // the second one, index 1.
    pack.mouseMove (mouseEventAt (pack, { 30.0f, 20.0f }, { 30.0f, 20.0f }, false));
    ASSERT_EQ (pack.getCurrentlyHoveredSliderIndex(), 1);

    for (int i = 0; i < 4; ++i)
    {
        auto& s = *pack.getSlider (i);
        const auto img = paint (s.getWidth(), s.getHeight(), laf, own (s));
        // The sliders themselves received no mouse event. The hover flag comes from the pack's
        // hovered index and must mark that one slider and leave the other three plain.
        EXPECT_EQ (root.recordedState (s), i == 1 ? Hover : 0) << i;
        EXPECT_EQ (img.getPixelAt (2, 2), i == 1 ? green : red) << i;
    }
}

TEST (StyleSheetLookAndFeel, ScriptComponentsDrawRowsTextsAndBackgroundsFromTheirRules)
{
    StyleSheetLookAndFeelRoot root;
    StyleSheetLookAndFeel laf (root);
    juce::ListBox list;
    juce::Component row, plain;
    root.addAndMakeVisible (list);
    list.setBounds (0, 0, 100, 100);
    // The row sits in the list and the list in the root, so its rules are found through two levels
    // of parents.
    list.addAndMakeVisible (row);
    root.addAndMakeVisible (plain);
    row.setBounds (0, 0, 100, 20);
    plain.setBounds (0, 0, 60, 20);

    juce::Image canvas (juce::Image::ARGB, 100, 20, true);
    juce::Graphics g (canvas);

    // Nothing applies: the callers draw their own way.
    root.install (".unrelated { color: red; }");
    EXPECT_FALSE (laf.drawListRow (g, "row", { &row, 100, 20, true, false }));
    // A row without a component has nothing to look a sheet up for and is declined too, instead of
    // being dereferenced.
    EXPECT_FALSE (laf.drawListRow (g, "row", { nullptr, 100, 20, true, false }));
    EXPECT_FALSE (laf.drawComponentBackground (g, plain, {}));
    EXPECT_FALSE (laf.drawImageOnComponent (g, plain, {}));
    EXPECT_FALSE (laf.drawStyledComponent (g, plain, { 0.0f, 0.0f, 60.0f, 20.0f }));

    root.install ("tr { background-color: #ff0000; } tr:checked { background-color: #00ff00; }"
                  "tr:hover { background-color: #0000ff; }");

    struct Case
    {
        bool selected, hovered;
        int state;
        juce::Colour colour;
    };

    // Selection becomes ":checked" and the row under the mouse ":hover". The canvas is not cleared
    // in between; each opaque background covers the one before.
    for (const auto& c :
         { Case{ false, false, 0, red }, Case{ true, false, Checked, green }, Case{ false, true, Hover, blue } })
    {
        ASSERT_TRUE (laf.drawListRow (g, "row", { &row, 100, 20, c.selected, c.hovered }));
        EXPECT_EQ (root.recordedState (row), c.state);
        EXPECT_EQ (canvas.getPixelAt (2, 2), c.colour);
    }

    // The component's own sheet for an empty selector; ":empty" reaches the text only.
    setClassesOfComponent (&plain, { ".p" }, false);
    // The plain text would be green and the empty one blue, so the colour found below tells which
    // block drew it.
    root.install (".p { background-color: #ff0000; color: #00ff00; }"
                  ".p:empty { color: #0000ff; content: 'none'; font-size: 18px; }");
    // The rows above were painted onto the same canvas. Clearing it makes sure that the pixel
    // comes from the call that follows.
    canvas.clear (canvas.getBounds());
    ASSERT_TRUE (laf.drawComponentBackground (g, plain, {}));
    EXPECT_EQ (canvas.getPixelAt (2, 2), red);

    canvas.clear (canvas.getBounds());
    // The flag marks the text as empty, and the sheet is then read in its ":empty" state, where
    // "content" supplies the word to draw.
    laf.drawComponentText (g, {}, true, plain, {});
    // Still 0 from the background call. Had the text stored Empty here, the next background paint
    // would see a change of state that never took place.
    EXPECT_EQ (root.recordedState (plain), 0) << "the text records no state";

    // Equality with opaque blue needs a pixel fully covered by a glyph, as the edges are
    // translucent on the cleared canvas.
    bool bluePixel = false;

    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x)
            bluePixel = bluePixel || canvas.getPixelAt (x, y) == blue;

    EXPECT_TRUE (bluePixel) << "the empty text draws its content in the :empty colour";
}

// Popup menus ------------------------------------------------------------------------------------

struct Menu
{
    // The look is created in the constructor's body, when the root exists. Being declared after
    // the root, it is also destroyed before it.
    Menu() { laf = std::make_unique<StyleSheetLookAndFeel> (root); }

    /** An odd height puts a one-pixel separator line on whole pixels. */
    juce::Image draw (const juce::PopupMenu::Item& item, bool highlighted, int height = 31)
    {
        return paint (100, height, *laf,
                      [&] (juce::Graphics& g, juce::LookAndFeel_V2& l) {
                          // The item fills the canvas from its origin, so pixel positions in the
                          // tests are positions within the item.
                          l.drawPopupMenuItemWithOptions (g, { 0, 0, 100, height }, highlighted, item, {});
                      });
    }

    StyleSheetLookAndFeelRoot root;
    std::unique_ptr<StyleSheetLookAndFeel> laf;
};

juce::PopupMenu::Item menuItem (const char* text)
{
    juce::PopupMenu::Item i (text);
    i.itemID = 1;
    return i;
}

TEST (StyleSheetLookAndFeel, PopupItemsTakeTheStatesOfWhatTheyAre)
{
    Menu m;
    // Six distinct backgrounds, so the pixel at (1, 1) tells which state was chosen. That pixel
    // lies inside the 5px padding, away from text and separator line.
    m.root.install (".popup-item { background-color: #101010; color: #ff0000; padding: 5px; }"
                    ".popup-item:hover { background-color: #00ff00; }"
                    ".popup-item:active { background-color: #0000ff; }"
                    ".popup-item:disabled { background-color: #808080; }"
                    ".popup-item:root { background-color: #ffff00; }"
                    ".popup-item:focus { background-color: #00ffff; }");

    juce::PopupMenu sub;
    sub.addItem (5, "inner");

    auto plain = menuItem ("a"), ticked = menuItem ("b"), disabled = menuItem ("c"), parent = menuItem ("d"),
         separator = menuItem ("");
    ticked.isTicked = true;
    disabled.isEnabled = false;
    // A sub-menu is what gives an item the ":root" state; the inner menu's content does not
    // matter.
    parent.subMenu = std::make_unique<juce::PopupMenu> (sub);
    separator.isSeparator = true;

    struct Case
    {
        const char* what;
        // A reference, because the items are locals that outlive the loop.
        const juce::PopupMenu::Item& item;
        bool highlighted;
        juce::Colour background;
    };

    for (const auto& c :
         { Case{ "plain", plain, false, juce::Colour (0xff101010) }, Case{ "highlighted", plain, true, green },
           Case{ "ticked", ticked, false, blue }, Case{ "disabled", disabled, false, juce::Colour (0xff808080) },
           Case{ "with a sub-menu", parent, false, juce::Colour (0xffffff00) },
           Case{ "highlighted separator", separator, true, juce::Colour (0xff101010) } })
        EXPECT_EQ (m.draw (c.item, c.highlighted).getPixelAt (1, 1), c.background) << c.what;

    // Without an "hr" rule a separator is a one-pixel line in the item's colour, centred in the
    // padded area.
    const auto line = m.draw (separator, false);
    EXPECT_EQ (line.getPixelAt (50, 14), juce::Colour (0xff101010));
    // Of the height 31, the padding of 5 leaves 5 to 26, whose centre is 15.5. A line one pixel
    // high covers exactly row 15, and rows 14 and 16 keep the background.
    EXPECT_EQ (line.getPixelAt (50, 15), red);
    EXPECT_EQ (line.getPixelAt (50, 16), juce::Colour (0xff101010));
    EXPECT_EQ (line.getPixelAt (3, 15), juce::Colour (0xff101010)) << "inside the padding";

    // With one, its border width and colour, inside its margin.
    m.root.install (".popup-item { background-color: #101010; padding: 5px; }"
                    "hr { border-width: 4px; border-color: #0000ff; margin: 0px 10px; }");
    const auto ruled = m.draw (separator, false);
    // The same centre with 4px covers 13.5 to 17.5, so rows 14 and 16 are fully blue and row 19 is
    // clear of the line.
    EXPECT_EQ (ruled.getPixelAt (50, 14), blue);
    EXPECT_EQ (ruled.getPixelAt (50, 16), blue);
    EXPECT_EQ (ruled.getPixelAt (50, 19), juce::Colour (0xff101010));
    // Padding and margin add up: the line starts at 5 + 10 = 15, so x 12 still shows the
    // background. With the margin alone it would start at 10 and cover this pixel.
    EXPECT_EQ (ruled.getPixelAt (12, 15), juce::Colour (0xff101010)) << "inside the margin";

    // A section header is an item in the focus state.
    m.root.install (".popup-item { background-color: #101010; } .popup-item:focus { background-color: #00ffff; }");
    const auto header = paint (100, 30, *m.laf,
                               [] (juce::Graphics& g, juce::LookAndFeel_V2& l) {
                                   l.drawPopupMenuSectionHeaderWithOptions (g, { 0, 0, 100, 30 }, "Head", {});
                               });
    EXPECT_EQ (header.getPixelAt (1, 1), juce::Colour (0xff00ffff));
}

TEST (StyleSheetLookAndFeel, PopupItemSizesComeFromThePopupItemRule)
{
    Menu m;
    BaseLook base;

    // Turns the two output parameters into a point, so that width and height are compared, and
    // printed on failure, together.
    auto size = [] (juce::LookAndFeel_V2& l, const char* text, bool separator, int standardHeight)
    {
        int w = 0, h = 0;
        l.getIdealPopupMenuItemSizeWithOptions (text, separator, standardHeight, w, h, {});
        return juce::Point<int> (w, h);
    };

    // Without a rule: the default font of height 14 and the inherited sizes.
    m.root.install (".unrelated { color: red; }");
    EXPECT_EQ (m.laf->getPopupMenuFont().getHeight(), 14.0f);
    EXPECT_EQ (m.laf->getPopupMenuFont().getTypefaceName(), juce::Font().getTypefaceName());
    // Without a rule the sizes are those of the base look with the same 14px font, for items and
    // separators alike.
    EXPECT_EQ (size (*m.laf, "Open file", false, 24), size (base, "Open file", false, 24));
    EXPECT_EQ (size (*m.laf, "", true, 24), size (base, "", true, 24));

    m.root.install (".popup-item { font-size: 20px; padding: 4px 6px; margin: 1px; }"
                    ".popup-item:focus { padding: 10px; }");
    const auto font = m.laf->getPopupMenuFont();
    EXPECT_EQ (font.getHeight(), 20.0f);
    // Measured with the font the look reports. The expected sizes below therefore follow the
    // machine's typeface and are not tied to fixed numbers.
    const auto textWidth = font.getStringWidthFloat ("Open file");

    // Padding and margin count on both sides: 2 * (6 + 1) = 14 is added to the width and 2 * (4 +
    // 1) = 10 to the height. The standard height of 24 plays no part once a rule exists.
    EXPECT_EQ (size (*m.laf, "Open file", false, 24),
               juce::Point<int> (juce::roundToInt (textWidth + 14.0f), juce::roundToInt (20.0f + 10.0f)));
    // A standard height of -1 selects the ":focus" block, whose padding is 10 on each side, so 2 *
    // (10 + 1) = 22 is added in both directions.
    EXPECT_EQ (size (*m.laf, "Open file", false, -1),
               juce::Point<int> (juce::roundToInt (textWidth + 22.0f), juce::roundToInt (20.0f + 22.0f)))
        << "section headers measure in the focus state";
    // No text means a width of 0 + 14, while the height is still the font's 20 + 10.
    EXPECT_EQ (size (*m.laf, "", true, 24), juce::Point<int> (14, 30)) << "separators take the same path";

    // A height relative to the font, and pseudo-elements beside the text.
    m.root.install (".popup-item { font-size: 20px; height: 150%; }"
                    ".popup-item::before { content: ''; width: 12px; }");
    // 150% of the 20px font gives 30, and the 12px of "::before" is added to the text width. The
    // width measured earlier still holds because the font size is the same.
    EXPECT_EQ (size (*m.laf, "Open file", false, 24), juce::Point<int> (juce::roundToInt (textWidth + 12.0f), 30));
}

// The reference picture --------------------------------------------------------------------------

TEST (StyleSheetLookAndFeel, AnImageRuleDrawsTheScriptImageInPlaceOfItsPlainDrawing)
{
    // The plain drawing takes the component's alpha, here 0; the sheet's drawing does not.
    const struct
    {
        const char* sheet; // null: the base look
        bool drawn;
    } cases[] = {
        { nullptr, false },
        { ".unrelated { background-color: #ff0000; }", false },
        { "img { background-color: #ff0000; }", true },
    };

    juce::Image picture (juce::Image::ARGB, 10, 10, true);
    picture.clear (picture.getBounds(), blue);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sheet != nullptr ? c.sheet : "base look");
        // Root and look are rebuilt for each case, so neither a cached sheet nor a recorded state
        // is carried over.
        StyleSheetLookAndFeelRoot root;
        StyleSheetLookAndFeel laf (root);
        GlobalVezuLookAndFeel base;

        if (c.sheet != nullptr)
            root.install (c.sheet);

        // Set on the root and inherited by the image, which therefore finds either the style-sheet
        // look or the base look without being told.
        root.setLookAndFeel (c.sheet != nullptr ? static_cast<juce::LookAndFeel*> (&laf) : &base);
        ImageComponentWithMouseCallback image;
        root.addAndMakeVisible (image);
        image.setBounds (0, 0, 40, 40);
        image.setImage (picture);
        // This separates the two ways of drawing: at alpha 0 the plain drawing leaves no trace, so
        // a visible pixel must come from the sheet.
        image.setAlpha (0.0f);
        // Gives pending asynchronous messages a moment to be handled before the snapshot is taken.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        const auto shown = image.createComponentSnapshot (image.getLocalBounds());
        EXPECT_EQ (shown.getPixelAt (20, 20).getAlpha() != 0, c.drawn);
        root.removeChildComponent (&image);
        // Both looks were declared after the root and are destroyed before it, so the root must
        // let go of them while they still exist.
        root.setLookAndFeel (nullptr);
    }
}

TEST (StyleSheetLookAndFeel, StyledWidgetsMatchTheirReference)
{
    StyleSheetLookAndFeelRoot root;
    root.setSize (300, 200);
    // The rules for the knob and the progress bar take a width from "--value" and "--progress",
    // variables the look sets while drawing. The picture thus also covers that hand-over, not just
    // colours and borders.
    root.install (R"(
        button { background-color: #303848; color: #e0e0e0; border-radius: 6px; border: 2px solid #6080c0;
                 font-size: 14px; }
        button:checked { background-color: #4070d0; color: white; }
        .knob { background-color: #202020; border-radius: 50%; }
        .knob::before { content: ''; background-color: #40c080; width: calc(var(--value) * 100%); }
        label { background-color: #402020; color: #ffd0a0; font-size: 16px; text-align: left; padding-left: 6px; }
        progress { background-color: #181818; color: white; font-size: 13px; }
        progress::before { content: ''; background-color: #c04040; width: var(--progress); }
        select { background-color: #e0e0e0; color: #202020; border-radius: 3px; font-size: 14px; }
    )");

    StyleSheetLookAndFeel laf (root);
    juce::TextButton button ("Apply");
    juce::ToggleButton toggle ("Bypass");
    juce::Slider knob (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    juce::Label label ({}, "Gain");
    // Left at 0, since the drawing below passes its own 0.4. The variable is declared before the
    // bar that refers to it.
    double value = 0.0;
    juce::ProgressBar progress (value);
    juce::ComboBox box;

    setClassesOfComponent (&knob, { ".knob" }, false);
    toggle.setToggleState (true, juce::dontSendNotification);
    knob.setRange (0.0, 1.0);
    // Gives "--value" as 0.7, so the "::before" fill covers 70% of the knob's 260 pixels, 182 of
    // them.
    knob.setValue (0.7, juce::dontSendNotification);
    box.addItem ("Clean", 1);
    box.setSelectedId (1, juce::dontSendNotification);

    // Each component with its area, used by the three loops below to place, paint and detach.
    const std::pair<juce::Component*, juce::Rectangle<int>> placed[] = {
        { &button, { 10, 10, 120, 32 } }, { &toggle, { 150, 10, 120, 32 } }, { &knob, { 10, 55, 260, 20 } },
        { &label, { 10, 90, 120, 28 } },  { &box, { 150, 90, 120, 28 } },    { &progress, { 10, 135, 260, 24 } },
    };

    juce::Image img (juce::Image::ARGB, 300, 180, true);
    juce::Graphics g (img);
    g.fillAll (juce::Colour (0xff101010));

    for (const auto& [c, area] : placed)
    {
        root.addAndMakeVisible (c);
        // The look is in place before the bounds, so the layout done on resizing already runs with
        // it.
        c->setLookAndFeel (&laf);
        c->setBounds (area);
    }

    for (const auto& [c, area] : placed)
    {
        // Restores the origin at the end of each pass. Without it the offsets would add up and
        // later widgets would land outside their areas.
        juce::Graphics::ScopedSaveState s (g);
        g.setOrigin (area.getPosition());

        // Drawn through the hook with a fixed 0.4, so the picture does not depend on the value the
        // bar shows at that moment.
        if (c == &progress)
            laf.drawProgressBar (g, progress, area.getWidth(), area.getHeight(), 0.4, "40%");
        else
            c->paintEntireComponent (g, true);
    }

    for (const auto& [c, area] : placed)
        c->setLookAndFeel (nullptr);

    // Unlike the comparisons with the base look, which pass 0.0 and 0, this one leaves some room
    // for difference from the stored picture.
    expectMatchesReference (img, styleSheetLookAndFeelReferenceFolder, "StyledWidgets", 0.002, 24, 1);
}

} // namespace
} // namespace vezu::test
