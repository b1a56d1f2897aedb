// The renderer painting boxes, borders, pseudo-elements, images by their fit rules, shadows
// and text from style sheets, and the pseudo-class state it reads from a component.

#include "ui/css/Renderer.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using namespace simple_css;

using Values = std::vector<std::tuple<PseudoElementType, const char*, const char*>>;

StyleSheet::Ptr rendererSheetWith (const Values& values)
{
    StyleSheet::Ptr s = new StyleSheet ("div");

    for (const auto& [element, name, text] : values)
    {
        Property p (name);
        p.setValue (0, { getPropertyType (name), text });
        s->getProperties (element).push_back (p);
    }

    return s;
}

constexpr auto rendererNone = PseudoElementType::None;
constexpr auto rendererBefore = PseudoElementType::Before;
constexpr auto before2 = PseudoElementType::Before2;

struct Canvas
{
    Canvas (int w = 100, int h = 100) : image (juce::Image::ARGB, w, h, true), g (image) {}

    juce::Colour at (int x, int y) const { return image.getPixelAt (x, y); }

    juce::Image image;
    juce::Graphics g;
};

struct RendererFixture : ::testing::Test
{
    RendererFixture() { root.animator.stopTimer(); }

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
        r.drawBackground (c.g, area,
                          rendererSheetWith ({ { rendererNone, "background-color", "0xFFFF0000" },
                                               { rendererNone, "opacity", "0.5" } }));
        EXPECT_EQ (c.at (50, 50).getAlpha(), 128);
    }

    {
        Canvas c;
        Renderer r (nullptr, tracker());
        r.drawBackground (c.g, area,
                          rendererSheetWith ({ { rendererNone, "background-color", "0xFFFF0000" },
                                               { rendererNone, "display", "none" },
                                               { rendererBefore, "content", "''" },
                                               { rendererBefore, "background-color", "0xFF00FF00" } }));
        EXPECT_EQ (c.at (50, 50).getAlpha(), 0);
        EXPECT_EQ (c.at (1, 50).getAlpha(), 0);
    }

    {
        Canvas c;
        Renderer r (nullptr, tracker());
        r.drawBackground (c.g, area,
                          rendererSheetWith ({ { rendererNone, "background-color", "0xFFFF0000" },
                                               { rendererNone, "box-sizing", "border-box" },
                                               { rendererNone, "border-width", "60px" },
                                               { rendererNone, "border-color", "0xFF0000FF" } }));
        EXPECT_EQ (c.at (5, 50), juce::Colours::blue) << "the stroke is drawn";
        EXPECT_NE (c.at (50, 50), juce::Colours::red) << "no fill inside a border wider than half the box";
    }

    {
        Canvas c;
        Renderer r (nullptr, tracker());
        r.drawBackground (c.g, area,
                          rendererSheetWith ({ { rendererNone, "background-color", "0xFFFF0000" },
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
    r.drawBackground (c.g, { 0, 0, 100, 20 },
                      rendererSheetWith ({ { rendererBefore, "content", "''" },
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
    EXPECT_EQ (c.at (35, 10).getAlpha(), 0);
    EXPECT_EQ (c.at (95, 10), juce::Colours::blue) << "the last one at the right edge";
    EXPECT_EQ (c.at (21, 10), juce::Colour (0xFF00FF00)) << "the second one takes no room itself";

    Canvas off (100, 20);
    Renderer without (nullptr, tracker());
    without.drawPseudoElements = false;
    without.drawBackground (off.g, { 0, 0, 100, 20 },
                            rendererSheetWith ({ { rendererBefore, "content", "''" },
                                                 { rendererBefore, "width", "20px" },
                                                 { rendererBefore, "background-color", "0xFFFF0000" } }));
    EXPECT_EQ (off.at (5, 10).getAlpha(), 0);
}

TEST_F (RendererFixture, ImagesFollowTheirFitRules)
{
    juce::Image wide (juce::Image::ARGB, 200, 100, true), small (juce::Image::ARGB, 50, 50, true);
    wide.clear (wide.getBounds(), juce::Colours::red);
    small.clear (small.getBounds(), juce::Colours::red);

    struct Case
    {
        const char* fit;
        const juce::Image* image;
        juce::Point<int> painted, clear;
    };

    const Case cases[] = {
        { "cover", &wide, { 1, 1 }, { -1, -1 } },       { "contain", &wide, { 50, 50 }, { 50, 10 } },
        { "none", &wide, { 1, 1 }, { -1, -1 } },        { "scale-down", &wide, { 1, 1 }, { -1, -1 } },
        { "scale-down", &small, { 1, 1 }, { -1, -1 } }, { "fill", &small, { 1, 1 }, { -1, -1 } },
    };

    for (const auto& cs : cases)
    {
        Canvas c;
        Renderer r (nullptr, tracker());
        r.drawImage (c.g, *cs.image, { 0, 0, 100, 100 }, rendererSheetWith ({ { rendererNone, "object-fit", cs.fit } }),
                     true);
        EXPECT_EQ (c.at (cs.painted.x, cs.painted.y), juce::Colours::red) << cs.fit;

        if (cs.clear.x >= 0)
        {
            EXPECT_EQ (c.at (cs.clear.x, cs.clear.y).getAlpha(), 0) << cs.fit;
        }
    }

    Canvas faded;
    Renderer r (nullptr, tracker());
    r.drawImage (faded.g, small, { 0, 0, 100, 100 }, rendererSheetWith ({ { rendererNone, "opacity", "-1" } }), true);
    EXPECT_EQ (faded.at (50, 50).getAlpha(), 0);

    Canvas url;
    r.drawBackground (url.g, { 0, 0, 100, 100 },
                      rendererSheetWith ({ { rendererNone, "background-image", "url(a.png)" } }));
    EXPECT_EQ (url.at (50, 50).getAlpha(), 0) << "no component, no provider: nothing";
}

TEST_F (RendererFixture, ShadowsAndTextAreDrawn)
{
    Canvas c;
    Renderer r (nullptr, tracker());
    r.drawBackground (
        c.g, { 30, 30, 40, 40 },
        rendererSheetWith ({ { rendererNone, "background-color", "0xFFFFFFFF" },
                             { rendererNone, "box-shadow", "t:outer;c:ff000000;p:[ 10px 10px 2px 0px ]|" } }));
    EXPECT_GT (c.at (75, 75).getAlpha(), 100) << "the shadow below and right of the box";
    EXPECT_EQ (c.at (25, 25).getAlpha(), 0);
    EXPECT_EQ (c.at (50, 50), juce::Colours::white);

    Canvas inner;
    r.drawBackground (
        inner.g, { 0, 0, 100, 100 },
        rendererSheetWith ({ { rendererNone, "background-color", "0xFFFFFFFF" },
                             { rendererNone, "box-shadow", "t:inset;c:ff000000;p:[ 0px 0px 6px 0px ]|" } }));
    EXPECT_LT (inner.at (1, 50).getBrightness(), 0.9f) << "darkened at the edge";
    EXPECT_EQ (inner.at (50, 50), juce::Colours::white);

    Canvas text;
    r.renderText (
        text.g, { 0, 0, 100, 100 }, "MMMM",
        rendererSheetWith ({ { rendererNone, "color", "0xFFFF0000" }, { rendererNone, "font-size", "40px" } }));
    bool painted = false;

    for (int x = 0; x < 100 && !painted; ++x)
        painted = text.at (x, 50).getRed() > 200;

    EXPECT_TRUE (painted);

    Canvas empty;
    r.renderText (empty.g, { 0, 0, 100, 100 }, "", rendererSheetWith ({ { rendererNone, "color", "0xFFFF0000" } }));
    EXPECT_EQ (empty.at (50, 50).getAlpha(), 0);
}

TEST_F (RendererFixture, TheStateComesFromTheComponent)
{
    juce::ToggleButton button;
    button.setToggleState (true, juce::dontSendNotification);
    button.setEnabled (false);
    EXPECT_EQ (Renderer::getPseudoClassState (&button), Checked | Disabled);

    juce::Component c;
    setManualPseudoState (&c, Hover);
    c.getProperties().set ("first-child", true);
    EXPECT_EQ (Renderer::getPseudoClassState (&c), Hover | FirstChild);
    EXPECT_EQ (Renderer::getPseudoClassState (nullptr), 0);

    Renderer r (&c, tracker());
    EXPECT_EQ (r.getPseudoClassState(), Hover | FirstChild);
    r.stateIsForced = true;
    r.pseudoClassState = Active;
    EXPECT_EQ (r.getPseudoClassState(), (int) Active);

    root.addChildComponent (c);
    {
        Renderer inRoot (&c, tracker());
        EXPECT_EQ (root.animator.currentComponent.component.getComponent(), &c);
    }
    EXPECT_EQ (root.animator.currentComponent.component.getComponent(), nullptr);
    root.removeChildComponent (&c);
}

} // namespace
} // namespace vezu::test
