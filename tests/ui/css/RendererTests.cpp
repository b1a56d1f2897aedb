// The renderer painting boxes, borders, pseudo-elements, images by their fit rules, shadows
// and text from style sheets, the pseudo-class state it reads from a component, and one sheet
// of styled boxes against its reference picture.

#include "support/ReferenceImages.h"
#include "support/TestPaths.h"
#include "ui/css/ComponentSelectors.h"
#include "ui/css/Parser.h"
#include "ui/css/Renderer.h"

#include "SheetsOfValues.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using namespace simple_css;
using Values = SheetValues;

// Built from a compile-time path before the tests run; the picture comparison at the end looks for
// its file here.
const juce::File rendererReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("css");

constexpr auto rendererNone = PseudoElementType::None;
constexpr auto rendererBefore = PseudoElementType::Before;
constexpr auto before2 = PseudoElementType::Before2;

// A blank picture with a Graphics that draws into it. Each check group makes its own, so paint
// from one drawing cannot satisfy a check on another.
struct Canvas
{
    // The last image argument clears the pixels to transparent, which lets alpha 0 in the checks
    // mean that nothing was painted there.
    Canvas (int w = 100, int h = 100) : image (juce::Image::ARGB, w, h, true), g (image) {}

    // Coordinates outside the image also read as transparent, so a mistyped position can make an
    // alpha 0 check pass by itself.
    juce::Colour at (int x, int y) const { return image.getPixelAt (x, y); }

    // Must stay declared above the Graphics: members are initialised in this order, and the
    // Graphics needs a finished image to draw into.
    juce::Image image;
    juce::Graphics g;
};

struct RendererFixture : ::testing::Test
{
    // With the timer stopped, no animation tick can change what a test is about to measure. The
    // root member is already constructed when this body runs.
    RendererFixture() { root.animator.stopTimer(); }

    // Being both a component and a CSS root, it supplies the state tracker that each Renderer
    // takes and the animator that a Renderer finds through its component's parents.
    struct Root : juce::Component, CSSRootComponent
    {
    } root;

    ComponentStateTracker& tracker() { return root.stateTracker; }
};

TEST_F (RendererFixture, BoxesFillStrokeAndHide)
{
    const juce::Rectangle<float> area (0, 0, 100, 100);

    {
        Canvas c;
        Renderer r (nullptr, tracker());
        r.drawBackground (
            c.g, area,
            sheetWith ({ { rendererNone, "background-color", "0xFFFF0000" }, { rendererNone, "opacity", "0.5" } }));
        // Half of 255 is 127.5, which rounds up to 128.
        EXPECT_EQ (c.at (50, 50).getAlpha(), 128);
    }

    {
        Canvas c;
        Renderer r (nullptr, tracker());
        // Both the box and its ::before have a colour, so either one being painted despite
        // display: none would show up.
        r.drawBackground (c.g, area,
                          sheetWith ({ { rendererNone, "background-color", "0xFFFF0000" },
                                       { rendererNone, "display", "none" },
                                       { rendererBefore, "content", "''" },
                                       { rendererBefore, "background-color", "0xFF00FF00" } }));
        EXPECT_EQ (c.at (50, 50).getAlpha(), 0);
        // Close to the left edge, where a ::before is placed.
        EXPECT_EQ (c.at (1, 50).getAlpha(), 0);
    }

    {
        Canvas c;
        Renderer r (nullptr, tracker());
        // Two borders of 60 pixels need 120, more than the 100 available, so the area left for the
        // fill has no positive size.
        r.drawBackground (c.g, area,
                          sheetWith ({ { rendererNone, "background-color", "0xFFFF0000" },
                                       { rendererNone, "box-sizing", "border-box" },
                                       { rendererNone, "border-width", "60px" },
                                       { rendererNone, "border-color", "0xFF0000FF" } }));
        EXPECT_EQ (c.at (5, 50), juce::Colours::blue) << "the stroke is drawn";
        EXPECT_NE (c.at (50, 50), juce::Colours::red) << "no fill inside a border wider than half the box";
    }

    {
        Canvas c;
        Renderer r (nullptr, tracker());
        // The margin takes columns 0 to 9 and the border 10 to 13, with the fill after it. The
        // checks at 5, 11 and 50 land in one zone each.
        r.drawBackground (c.g, area,
                          sheetWith ({ { rendererNone, "background-color", "0xFFFF0000" },
                                       { rendererNone, "margin-left", "10px" },
                                       { rendererNone, "border-width", "4px" },
                                       { rendererNone, "border-color", "0xFF0000FF" } }));
        EXPECT_EQ (c.at (5, 50).getAlpha(), 0) << "the margin";
        EXPECT_EQ (c.at (11, 50), juce::Colours::blue);
        EXPECT_EQ (c.at (50, 50), juce::Colours::red);
    }
}

TEST_F (RendererFixture, PseudoElementsTakeTheirPlaceInTurn)
{
    Canvas c (100, 20);
    Renderer r (nullptr, tracker());
    // The box itself gets no colour, so every painted pixel comes from a pseudo-element. ::before
    // covers columns 0 to 19, the second one 20 to 29, and the After2 element, 10 wide, covers 90
    // to 99 of the 100.
    r.drawBackground (c.g, { 0, 0, 100, 20 },
                      sheetWith ({ { rendererBefore, "content", "''" },
                                   { rendererBefore, "width", "20px" },
                                   { rendererBefore, "background-color", "0xFFFF0000" },
                                   { before2, "content", "''" },
                                   { before2, "width", "10px" },
                                   { before2, "background-color", "0xFF00FF00" },
                                   { PseudoElementType::After2, "content", "''" },
                                   { PseudoElementType::After2, "width", "10px" },
                                   { PseudoElementType::After2, "background-color", "0xFF0000FF" } }));

    EXPECT_EQ (c.at (5, 10), juce::Colours::red);
    EXPECT_EQ (c.at (25, 10), juce::Colour (0xFF00FF00)) << "after the room the first one took";
    // Column 35 lies beyond both leading elements and well before the trailing one.
    EXPECT_EQ (c.at (35, 10).getAlpha(), 0);
    EXPECT_EQ (c.at (95, 10), juce::Colours::blue) << "the last one at the right edge";
    EXPECT_EQ (c.at (21, 10), juce::Colour (0xFF00FF00)) << "the second one takes no room itself";

    Canvas off (100, 20);
    Renderer without (nullptr, tracker());
    // Has to be set before drawing. The renderer above never touched the flag and did paint its
    // pseudo-elements, so they are on unless switched off.
    without.drawPseudoElements = false;
    without.drawBackground (off.g, { 0, 0, 100, 20 },
                            sheetWith ({ { rendererBefore, "content", "''" },
                                         { rendererBefore, "width", "20px" },
                                         { rendererBefore, "background-color", "0xFFFF0000" } }));
    EXPECT_EQ (off.at (5, 10).getAlpha(), 0);
}

TEST_F (RendererFixture, ImagesFollowTheirFitRules)
{
    // One picture is twice as wide as the box is high and the other fits inside it, so the modes
    // have to shrink, crop or enlarge. Both are solid red, so these checks show only whether a
    // pixel is covered; the striped picture below tells which part landed there.
    juce::Image wide (juce::Image::ARGB, 200, 100, true), small (juce::Image::ARGB, 50, 50, true);
    wide.clear (wide.getBounds(), juce::Colours::red);
    small.clear (small.getBounds(), juce::Colours::red);

    struct Case
    {
        const char* fit;
        const juce::Image* image;
        // A clear point of -1, -1 means the case has no pixel that must stay empty.
        juce::Point<int> painted, clear;
    };

    // With contain, the 200 x 100 picture shrinks by half to 100 x 50 and is centred, covering
    // rows 25 to 74. That leaves row 10 empty and row 50 painted.
    const Case cases[] = {
        { "cover", &wide, { 1, 1 }, { -1, -1 } },       { "contain", &wide, { 50, 50 }, { 50, 10 } },
        { "none", &wide, { 1, 1 }, { -1, -1 } },        { "scale-down", &wide, { 1, 1 }, { -1, -1 } },
        { "scale-down", &small, { 1, 1 }, { -1, -1 } }, { "fill", &small, { 1, 1 }, { -1, -1 } },
    };

    for (const auto& cs : cases)
    {
        Canvas c;
        Renderer r (nullptr, tracker());
        r.drawImage (c.g, *cs.image, { 0, 0, 100, 100 }, sheetWith ({ { rendererNone, "object-fit", cs.fit } }), true);
        EXPECT_EQ (c.at (cs.painted.x, cs.painted.y), juce::Colours::red) << cs.fit;

        // Skips the -1 marker. Reading it as a pixel would return transparent and count as a pass
        // without testing anything.
        if (cs.clear.x >= 0)
        {
            EXPECT_EQ (c.at (cs.clear.x, cs.clear.y).getAlpha(), 0) << cs.fit;
        }
    }

    Canvas faded;
    Renderer r (nullptr, tracker());
    // An opacity below zero must paint nothing, the same as zero, and not wrap round to a visible
    // alpha.
    r.drawImage (faded.g, small, { 0, 0, 100, 100 }, sheetWith ({ { rendererNone, "opacity", "-1" } }), true);
    EXPECT_EQ (faded.at (50, 50).getAlpha(), 0);

    Canvas url;
    // This renderer was made without a component, so there is nothing through which the address
    // could be turned into a picture. The renderer can be reused here because the target Graphics
    // is passed with each call.
    r.drawBackground (url.g, { 0, 0, 100, 100 }, sheetWith ({ { rendererNone, "background-image", "url(a.png)" } }));
    EXPECT_EQ (url.at (50, 50).getAlpha(), 0) << "no component, no provider: nothing";
}

// Four upright stripes of 50 pixels (green, red, blue, yellow) show which part of the picture
// lands where, and at what scale.
juce::Image stripedPicture (int width, int height)
{
    juce::Image img (juce::Image::ARGB, width, height, true);
    const juce::Colour stripes[] = { juce::Colour (0xFF00FF00), juce::Colours::red, juce::Colours::blue,
                                     juce::Colours::yellow };

    // Each stripe starts at i * width / 4, so 200 gives 0, 50, 100 and 150. The width should
    // divide by four: 202 would start the third stripe at 101 after the second ended at 99,
    // leaving column 100 transparent.
    for (int i = 0; i < 4; ++i)
        img.clear ({ i * width / 4, 0, width / 4, height }, stripes[i]);

    return img;
}

// The painted pixels' bounds, and the first column of each opaque colour along row y.
struct PaintedExtent
{
    // Counts a pixel with any alpha above zero, and stays empty when nothing was painted.
    juce::Rectangle<int> bounds;
    // Each entry is the column where a run begins and its ARGB value. A colour that returns after
    // another one gets a second entry.
    std::vector<std::pair<int, juce::uint32>> columns;
};

PaintedExtent paintedExtentOf (const juce::Image& img, int y)
{
    PaintedExtent e;

    // The first painted pixel starts the bounds and each later one widens them, so separate
    // patches end up in one rectangle that includes the gap between them.
    for (int py = 0; py < img.getHeight(); ++py)
        for (int px = 0; px < img.getWidth(); ++px)
            if (img.getPixelAt (px, py).getAlpha() > 0)
                e.bounds =
                    e.bounds.isEmpty() ? juce::Rectangle<int> (px, py, 1, 1) : e.bounds.getUnion ({ px, py, 1, 1 });

    // A new entry is made only when the colour differs from the last one stored. A row with red in
    // 0 to 49 and blue in 50 to 99 therefore gives just two entries, at 0 and 50. Skipped pixels
    // do not end a run, so the same colour on both sides of a gap is listed once.
    for (int px = 0; px < img.getWidth(); ++px)
    {
        const auto argb = img.getPixelAt (px, y).getARGB();

        // Opaque pixels only: the clip's edge may leave the last column a shade transparent.
        if ((argb >> 24) == 0xFF && (e.columns.empty() || e.columns.back().second != argb))
            e.columns.emplace_back (px, argb);
    }

    return e;
}

TEST_F (RendererFixture, AWidePictureInASquareBoxIsPlacedByItsFitMode)
{
    // Width and height differ by a factor of two and the box is square, so cropping, shrinking and
    // squeezing give different columns or bounds.
    const auto picture = stripedPicture (200, 100);
    const juce::uint32 green = 0xFF00FF00, red = 0xFFFF0000, blue = 0xFF0000FF, yellow = 0xFFFFFF00;

    struct Case
    {
        const char* fit;
        juce::Rectangle<int> painted;
        std::vector<std::pair<int, juce::uint32>> columns; // along row 50
    };

    // For cover the scale is the larger of 100 / 200 and 100 / 100, which is 1. Centring then puts
    // the picture's left edge at (100 - 200) / 2 = -50, so its columns 50 to 149 show: red from 0,
    // blue from 50. For contain the smaller ratio, 0.5, makes each stripe 25 wide and the top edge
    // (100 - 50) / 2 = 25. Fill halves the width only, so the columns match contain but the bounds
    // reach the full height.
    const Case cases[] = {
        // 200 x 100 at its size, centred: the middle half shows, clipped to the box.
        { "cover", { 0, 0, 100, 100 }, { { 0, red }, { 50, blue } } },
        { "none", { 0, 0, 100, 100 }, { { 0, red }, { 50, blue } } },
        { "scale-down", { 0, 0, 100, 100 }, { { 0, red }, { 50, blue } } },
        // 100 x 50, centred.
        { "contain", { 0, 25, 100, 50 }, { { 0, green }, { 25, red }, { 50, blue }, { 75, yellow } } },
        // Squeezed into the box.
        { "fill", { 0, 0, 100, 100 }, { { 0, green }, { 25, red }, { 50, blue }, { 75, yellow } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fit);
        Canvas canvas;
        // A blended pixel between two stripes would be opaque with a colour of its own, and would
        // add an extra entry to the columns.
        canvas.g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality); // no blended stripe edges
        Renderer r (nullptr, tracker());
        r.drawImage (canvas.g, picture, { 0, 0, 100, 100 }, sheetWith ({ { rendererNone, "object-fit", c.fit } }),
                     true);

        // Row 50 crosses the painted area in every case, including contain, which covers only rows
        // 25 to 74.
        const auto e = paintedExtentOf (canvas.image, 50);
        EXPECT_EQ (e.bounds, c.painted);
        EXPECT_EQ (e.columns, c.columns);
    }
}

TEST_F (RendererFixture, ShadowsAndTextAreDrawn)
{
    Canvas c;
    Renderer r (nullptr, tracker());
    // The box covers 30 to 69 both ways and the shadow is moved 10 pixels right and down, to about
    // 40 to 79. Pixel 75, 75 is therefore shadow only and 25, 25 is neither. The shadow also lies
    // under the middle of the box, so white at 50, 50 shows that the box is painted over it.
    r.drawBackground (c.g, { 30, 30, 40, 40 },
                      sheetWith ({ { rendererNone, "background-color", "0xFFFFFFFF" },
                                   { rendererNone, "box-shadow", "t:outer;c:ff000000;p:[ 10px 10px 2px 0px ]|" } }));
    EXPECT_GT (c.at (75, 75).getAlpha(), 100) << "the shadow below and right of the box";
    EXPECT_EQ (c.at (25, 25).getAlpha(), 0);
    EXPECT_EQ (c.at (50, 50), juce::Colours::white);

    Canvas inner;
    // Without an offset the inset shadow darkens all four edges alike. The 6 pixel blur reaches
    // column 1 but not the centre, 50 pixels in.
    r.drawBackground (inner.g, { 0, 0, 100, 100 },
                      sheetWith ({ { rendererNone, "background-color", "0xFFFFFFFF" },
                                   { rendererNone, "box-shadow", "t:inset;c:ff000000;p:[ 0px 0px 6px 0px ]|" } }));
    // White has a brightness of 1, and the loose limit asks only for visible darkening, as the
    // exact falloff depends on the blur.
    EXPECT_LT (inner.at (1, 50).getBrightness(), 0.9f) << "darkened at the edge";
    EXPECT_EQ (inner.at (50, 50), juce::Colours::white);

    Canvas text;
    r.renderText (text.g, { 0, 0, 100, 100 }, "MMMM",
                  sheetWith ({ { rendererNone, "color", "0xFFFF0000" }, { rendererNone, "font-size", "40px" } }));
    bool painted = false;

    // The glyph shapes depend on the font, so the exact column is not fixed. The scan runs along
    // the middle row and stops at the first strongly red pixel.
    for (int x = 0; x < 100 && !painted; ++x)
        painted = text.at (x, 50).getRed() > 200;

    EXPECT_TRUE (painted);

    Canvas empty;
    // A colour is set, so the canvas stays blank because the text is empty and not for lack of a
    // style.
    r.renderText (empty.g, { 0, 0, 100, 100 }, "", sheetWith ({ { rendererNone, "color", "0xFFFF0000" } }));
    EXPECT_EQ (empty.at (50, 50).getAlpha(), 0);
}

TEST_F (RendererFixture, TheStateComesFromTheComponent)
{
    // Manual and expected are sets of state flags joined with |. The booleans describe the
    // component and its parent, from which the other flags must follow.
    struct Case
    {
        const char* name;
        int manual;
        bool isButton, toggled, enabled, parentEnabled, first, last;
        int expected;
    };

    // Columns: manual state, button, toggled, enabled, parent enabled, first-child, last-child.
    const Case cases[] = {
        { "plain", 0, false, false, true, true, false, false, 0 },
        { "manual hover", Hover, false, false, true, true, false, false, Hover },
        { "manual states stay as they are", Hover | Active | Focus, false, false, true, true, false, false,
          Hover | Active | Focus },
        { "first and last", 0, false, false, true, true, true, true, FirstChild | LastChild },
        { "only the last", 0, false, false, true, true, false, true, LastChild },
        { "untoggled button", 0, true, false, true, true, false, false, 0 },
        { "toggled button", 0, true, true, true, true, false, false, Checked },
        { "toggle state of a plain component", 0, false, true, true, true, false, false, 0 },
        { "disabled", 0, false, false, false, true, false, false, Disabled },
        { "disabled toggled button", 0, true, true, false, true, false, false, Checked | Disabled },
        { "inside a disabled parent", 0, true, true, true, false, true, false, Checked | Disabled | FirstChild },
        { "disabled keeps the manual state", Hover, false, false, false, true, false, false, Hover | Disabled },
    };

    for (const auto& cs : cases)
    {
        SCOPED_TRACE (cs.name);
        juce::Component parent, plain;
        juce::ToggleButton button;
        // Button and plain component are both made each time, and this reference picks the one
        // under test.
        juce::Component& c = cs.isButton ? button : plain;
        parent.addAndMakeVisible (c);
        // Set on the parent after the child was added, because a JUCE component counts as enabled
        // only while its parents are enabled too.
        parent.setEnabled (cs.parentEnabled);
        c.setEnabled (cs.enabled);

        // Always toggles the button, even when the plain component is under test. That case must
        // still give 0, since a plain component has no toggle state.
        if (cs.toggled)
            button.setToggleState (true, juce::dontSendNotification);

        // Left out for zero, so those cases run on a component that never had a manual state.
        if (cs.manual != 0)
            setManualPseudoState (&c, cs.manual);

        // Both properties are written even when false, so a property that exists but holds false
        // must not set its flag.
        c.getProperties().set ("first-child", cs.first);
        c.getProperties().set ("last-child", cs.last);
        EXPECT_EQ (Renderer::getPseudoClassState (&c), cs.expected);
        parent.removeChildComponent (&c);
    }

    // Here last-child is never written, so a missing property must read as not set, just like a
    // false one.
    juce::Component c;
    setManualPseudoState (&c, Hover);
    c.getProperties().set ("first-child", true);
    EXPECT_EQ (Renderer::getPseudoClassState (&c), Hover | FirstChild);
    // No component means no state, which lets the renderers above that were built with nullptr ask
    // for it as well.
    EXPECT_EQ (Renderer::getPseudoClassState (nullptr), 0);

    Renderer r (&c, tracker());
    EXPECT_EQ (r.getPseudoClassState(), Hover | FirstChild);
    // Forcing replaces the component's state and adds nothing to it: the Hover and FirstChild seen
    // a moment ago must be gone, leaving Active alone.
    r.stateIsForced = true;
    r.pseudoClassState = Active;
    EXPECT_EQ (r.getPseudoClassState(), (int) Active);

    // The animator is reached through the parents, so the component has to be inside the root
    // before the next renderer is made.
    root.addChildComponent (c);
    {
        // This renderer announces its component to the animator when constructed and withdraws it
        // when destroyed. The inner block ends its life before the check for nullptr that follows.
        Renderer inRoot (&c, tracker());
        EXPECT_EQ (root.animator.currentComponent.component.getComponent(), &c);
    }
    EXPECT_EQ (root.animator.currentComponent.component.getComponent(), nullptr);
    root.removeChildComponent (&c);
}

// One sheet of styled boxes: borders and radii, gradients, drop and inner shadows,
// pseudo-elements with content, the fit modes, transforms, text alignment and shadows, opacity,
// and buttons whose state comes from the component (disabled, toggled).
TEST (RendererSheet, StyledBoxesMatchTheirReference)
{
    struct Root : juce::Component, CSSRootComponent
    {
        // Stopped from the start, so that no timer tick changes a style while the picture is being
        // built.
        Root() { animator.stopTimer(); }
    } root;

    // Most boxes combine a base class, .box or .fit, with one that adds or replaces single
    // properties. The buttons are matched by element name, with their states as separate rules.
    Parser parser (R"(
        .box { background-color: #3a4656; color: #f0f0f0; font-size: 13px; }
        .rounded { border: 3px solid #e8c060; border-radius: 14px; }
        .pill { background-color: #6a3a8a; border-radius: 50%; border: 2px solid white; }
        .gradient { background-color: linear-gradient(to right, #ff4040, #4040ff); border-radius: 4px; }
        .diagonal { background-color: linear-gradient(45deg, #10c0a0, #103040 70%); }
        .drop { background-color: #d0d8e0; color: #202020; box-shadow: 5px 5px 6px #000000; }
        .inner { background-color: #d0d8e0; color: #202020; box-shadow: inset 0px 0px 10px #000000; }
        .pseudo::before { content: 'A'; width: 24px; background-color: #c04040; color: white; }
        .pseudo::after { content: 'Z'; width: 24px; background-color: #4060c0; color: white; }
        .fit { background-color: #101418; border: 2px solid #808080; }
        .fill { object-fit: fill; }
        .contain { object-fit: contain; }
        .cover { object-fit: cover; }
        .none { object-fit: none; }
        .scale-down { object-fit: scale-down; }
        .rotated { background-color: #40a060; transform: rotate(12deg); }
        .scaled { background-color: #a06040; transform: scale(0.7); }
        .left { text-align: left; vertical-align: top; padding: 6px; }
        .right { text-align: right; vertical-align: bottom; padding: 6px; }
        .shadowed { font-size: 20px; text-shadow: 2px 2px 2px #000000; color: #ffe080; }
        .faded { background-color: #ff8000; opacity: 0.5; }
        button { background-color: #305090; color: white; border: 2px solid #90b0f0; border-radius: 5px;
                 font-size: 14px; }
        button:checked { background-color: #30a050; }
        button:disabled { background-color: #505050; color: #909090; border-color: #707070; }
    )");
    // An assertion and not an expectation: a parser that fails keeps the rules before the error,
    // and drawing with half a sheet would only bury the cause under picture differences.
    ASSERT_TRUE (parser.parse().wasOk());
    root.css = parser.getCSSValues();
    // The animator is attached before the first sheet is asked for.
    root.css.setAnimator (&root.animator);

    struct Item
    {
        // Class names keep their leading dot and are separated by a single space, as they are
        // split on that space further down.
        const char* classes;
        const char* text;
        bool picture;
    };

    // Five columns of 100 x 70 boxes, 12 pixels apart.
    const Item items[] = {
        { ".box .rounded", "rounded", false },
        { ".box .pill", "pill", false },
        { ".box .gradient", "gradient", false },
        { ".box .diagonal", "diagonal", false },
        { ".box .drop", "drop", false },
        { ".box .inner", "inset", false },
        { ".box .pseudo", "both", false },
        { ".fit .fill", "", true },
        { ".fit .contain", "", true },
        { ".fit .cover", "", true },
        { ".fit .none", "", true },
        { ".fit .scale-down", "", true },
        { ".box .rotated", "rotated", false },
        { ".box .scaled", "scaled", false },
        { ".box .left", "left top", false },
        { ".box .right", "right bottom", false },
        { ".box .shadowed", "Shadow", false },
        { ".box .faded", "half", false },
    };

    constexpr int cellWidth = 100, cellHeight = 70, gap = 12, columns = 5;
    // Cells fill row by row. Item 7 is in column 2 of row 1, at x = 12 + 2 * 112 = 236 and y = 12
    // + 82 = 94.
    auto cell = [&] (int i)
    {
        return juce::Rectangle<int> (gap + (i % columns) * (cellWidth + gap), gap + (i / columns) * (cellHeight + gap),
                                     cellWidth, cellHeight);
    };

    // The vector owns the boxes, while the root only refers to them as children. Declared after
    // the root, it is destroyed first, and each box leaves its parent as it goes.
    std::vector<std::unique_ptr<juce::Component>> boxes;
    int index = 0;

    for (const auto& item : items)
    {
        auto box = std::make_unique<juce::Component>();
        // Classes have to be in place before the sheet is looked up, since they decide which rules
        // apply.
        setClassesOfComponent (box.get(), juce::StringArray::fromTokens (item.classes, " ", ""), false);
        root.addAndMakeVisible (*box);
        box->setBounds (cell (index++));
        boxes.push_back (std::move (box));
    }

    juce::TextButton plain ("Plain"), toggled ("Toggled"), disabled ("Disabled");
    // Toggled and disabled are set on the components themselves; the renderer must read :checked
    // and :disabled from there.
    toggled.setToggleState (true, juce::dontSendNotification);
    disabled.setEnabled (false);

    for (auto* b : { &plain, &toggled, &disabled })
    {
        root.addAndMakeVisible (*b);
        // The index runs on from the boxes: 18 of them fill cells 0 to 17, so the buttons take 18
        // to 20.
        b->setBounds (cell (index++));
    }

    // Rounds up, so a part-filled last row still counts: (21 + 4) / 5 = 5 rows. The root becomes
    // 12 + 5 * 112 = 572 wide and 12 + 5 * 82 = 422 high, with a gap on every side.
    const auto rows = (index + columns - 1) / columns;
    root.setSize (gap + columns * (cellWidth + gap), gap + rows * (cellHeight + gap));

    const auto picture = stripedPicture (200, 100);
    juce::Image img (juce::Image::ARGB, root.getWidth(), root.getHeight(), true);
    juce::Graphics g (img);
    // An opaque backdrop gives half-transparent parts, such as the faded box and the soft shadows,
    // a definite colour to compare.
    g.fillAll (juce::Colour (0xFF202428));

    // Draws one component at its own place in the shared picture. The assertion inside leaves only
    // this lambda, so a missing sheet is reported for its box and the others are still drawn.
    auto draw = [&] (juce::Component& c, const juce::String& text, bool isPicture)
    {
        auto sheet = root.css.getForComponent (&c);
        ASSERT_NE (sheet, nullptr) << text;

        // setOrigin moves relative to the current origin, so each call must undo its shift.
        // Otherwise the second box, at 124, 12, would land at 136, 24 after the first one's 12,
        // 12.
        juce::Graphics::ScopedSaveState s (g);
        g.setOrigin (c.getPosition());
        Renderer r (&c, root.stateTracker);
        // The tracker is given the component's sheet and current state before anything is painted
        // with them.
        root.stateTracker.checkChanges (CurrentComponentInfo (&c), sheet, r.getPseudoClassState());
        // Starts at 0, 0 because the origin has already been moved to the component.
        const auto area = c.getLocalBounds().toFloat();

        if (isPicture)
        {
            r.drawImage (g, picture, area, sheet, true);
        }
        else
        {
            // The background comes first, as it would cover text drawn before it.
            r.drawBackground (g, area, sheet);
            r.renderText (g, area, text, sheet);
        }
    };

    // Pairs boxes and items by index, which holds because the boxes were added in the order of the
    // table.
    for (size_t i = 0; i < boxes.size(); ++i)
        draw (*boxes[i], items[i].text, items[i].picture);

    for (auto* b : { &plain, &toggled, &disabled })
        draw (*b, b->getButtonText(), false);

    // Checked apart from the picture, so a wrong state is named directly and does not show up only
    // as differently coloured buttons.
    EXPECT_EQ (Renderer::getPseudoClassState (&toggled), Checked);
    EXPECT_EQ (Renderer::getPseudoClassState (&disabled), Disabled);
    expectMatchesReference (img, rendererReferenceFolder, "StyledBoxes", 0.002, 24, 1);
}

} // namespace
} // namespace vezu::test
