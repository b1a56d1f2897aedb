// The tooltip bar: which components it listens to (those of its own editor only), how a text
// holds and fades, and its drawing with and without the info icon.

#include "support/TestPaths.h"
#include "support/ReferenceImages.h"
#include "ui/modal/ModalBaseWindow.h"
#include "ui/widgets/TooltipBar.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

const juce::File tooltipBarReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("widgets");

struct Editor final : public juce::Component, public ModalBaseWindow
{
    MainController* getMainControllerToUse() override { return nullptr; }
};

struct Tipped final : public juce::Component, public juce::SettableTooltipClient
{
    explicit Tipped (const juce::String& tip) { setTooltip (tip); }
};

struct TooltipBarFixture : public ::testing::Test
{
    TooltipBarFixture()
    {
        bar.stopTimer(); // the test is the mouse
        editor.setBounds (0, 0, 400, 300);

        for (auto* c : std::initializer_list<juce::Component*>{ &bar, &gain, &unnamed, &plain })
            editor.addAndMakeVisible (c);

        bar.setBounds (0, 270, 400, 30);
    }

    // Ticks until the text is gone, at most limit.
    int ticksUntilCleared (juce::Component& under, int limit = 100)
    {
        for (int i = 1; i <= limit; ++i)
        {
            bar.updateFromComponent (&under);

            if (bar.getText().isEmpty())
                return i;
        }

        return -1;
    }

    Editor editor;
    TooltipBar bar;
    Tipped gain{ "Turns the gain up" }, unnamed{ "" };
    juce::Component plain;
};

TEST_F (TooltipBarFixture, AHoveredTooltipShowsAtFullStrengthAndFadesAfterAPause)
{
    bar.updateFromComponent (&gain);
    EXPECT_EQ (bar.getText(), "Turns the gain up");
    EXPECT_FLOAT_EQ (bar.getAlpha(), 3.0f);
    EXPECT_FALSE (bar.isFading());

    // Off the tooltip: the colours stay at full strength while the alpha is 1 or more (about
    // 0.6 s at 30 ms a tick), then fade over about 0.3 s.
    int fullStrengthTicks = 0;

    while (bar.getText().isNotEmpty() && fullStrengthTicks < 100)
    {
        bar.updateFromComponent (&plain);

        if (bar.getAlpha() >= 1.0f - 1.0e-4f)
            ++fullStrengthTicks;
        else
            break;
    }

    EXPECT_TRUE (bar.isFading());
    EXPECT_NEAR (fullStrengthTicks * 30, 600, 60);
    EXPECT_EQ (bar.getText(), "Turns the gain up") << "still fading";
    EXPECT_NEAR (ticksUntilCleared (plain) * 30, 300, 60);
    EXPECT_EQ (bar.getAlpha(), 0.0f);
    EXPECT_FALSE (bar.isFading());

    // Idle: fade steps change nothing.
    bar.fadeOutText();
    EXPECT_EQ (bar.getAlpha(), 0.0f);
    EXPECT_FALSE (bar.isFading());
}

TEST_F (TooltipBarFixture, WhatTheBarDoesDependsOnWhereTheMouseIs)
{
    Tipped outside ("Somewhere else");
    outside.setBounds (0, 0, 10, 10);

    struct Step
    {
        const char* what;
        juce::Component* under;
        const char* text;
        bool fading;
        float alpha;
    };

    // One sequence: each step starts where the last one left the bar.
    const Step steps[] = {
        { "outside the editor: nothing", &outside, "", false, 0.0f },
        { "a tooltip", &gain, "Turns the gain up", false, 3.0f },
        { "an empty tooltip starts the fade, it does not clear", &unnamed, "Turns the gain up", true, 3.0f },
        { "a fade step", &plain, "Turns the gain up", true, 2.9f },
        { "outside the editor freezes the fade", &outside, "Turns the gain up", true, 2.9f },
        { "no component freezes it too", nullptr, "Turns the gain up", true, 2.9f },
        { "the editor itself has no tooltip", &editor, "Turns the gain up", true, 2.8f },
        { "a tooltip again: full strength at once", &gain, "Turns the gain up", false, 3.0f },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        bar.updateFromComponent (s.under);
        EXPECT_EQ (bar.getText(), s.text);
        EXPECT_EQ (bar.isFading(), s.fading);
        EXPECT_NEAR (bar.getAlpha(), s.alpha, 1.0e-5);
    }

    // A bar outside any modal base window never shows anything.
    TooltipBar loose;
    loose.stopTimer();
    juce::Component holder;
    holder.addAndMakeVisible (loose);
    holder.addAndMakeVisible (gain);
    loose.updateFromComponent (&gain);
    EXPECT_TRUE (loose.getText().isEmpty());
}

juce::Image renderBars (std::initializer_list<TooltipBar*> bars)
{
    const int w = 240, h = 24;
    juce::Image img (juce::Image::ARGB, w, h * (int) bars.size(), true);
    juce::Graphics g (img);
    g.fillAll (juce::Colour (0xff808080)); // an empty or faded bar lets this through
    int y = 0;

    for (auto* b : bars)
    {
        b->setSize (w, h);
        juce::Graphics::ScopedSaveState s (g);
        g.setOrigin (0, y);
        g.reduceClipRegion (0, 0, w, h);
        b->paintEntireComponent (g, true);
        y += h;
    }

    return img;
}

TEST (TooltipBarDrawing, TheIconTheTextIndentAndTheFadeDrawAsTheReferenceShows)
{
    TooltipBar withIcon, withoutIcon, halfFaded, empty;

    for (auto* b : { &withIcon, &withoutIcon, &halfFaded })
        b->updateText ("Sets the cabinet's low cut");

    withoutIcon.showInfoIcon = false;

    // Fade steps down to an alpha of 0.5.
    halfFaded.fadeOutText();

    while (halfFaded.getAlpha() > 0.5f + 1.0e-4f)
        halfFaded.fadeOutText();

    expectMatchesReference (renderBars ({ &withIcon, &withoutIcon, &halfFaded, &empty }), tooltipBarReferenceFolder,
                            "tooltip-bar", 0.01, 24, 1);
}

TEST (TooltipBarDrawing, TheInfoIconIsARingWithTheLetterInItsHole)
{
    TooltipBar::DefaultLookAndFeel laf;
    const auto& icon = laf.getInfoIcon();
    EXPECT_TRUE (icon.isUsingNonZeroWinding());
    EXPECT_NEAR (icon.getBounds().getCentreX(), 140.0f, 0.01f);
    EXPECT_NEAR (icon.getBounds().getCentreY(), 887.4f, 0.01f);
    EXPECT_NEAR (icon.getBounds().getWidth(), 73.0f, 0.01f);

    struct Point
    {
        float x, y;
        bool filled;
    };

    for (const auto& p : { Point{ 140.0f, 887.4f - 33.0f, true },  // the ring
                           Point{ 140.0f, 887.4f - 25.0f, false }, // its hole, above the dot
                           Point{ 140.0f, 873.5f, true },          // the dot
                           Point{ 140.0f, 880.5f, false },         // between dot and stem
                           Point{ 140.0f, 895.0f, true },          // the stem
                           Point{ 133.0f, 885.0f, true },          // the serif
                           Point{ 133.0f, 895.0f, false },         // beside the stem
                           Point{ 147.0f, 903.0f, true } })        // the foot
        EXPECT_EQ (icon.contains (p.x, p.y), p.filled) << p.x << ", " << p.y;
}

TEST (TooltipBarDrawing, ALookAndFeelThatImplementsTheMethodsDrawsTheBar)
{
    struct Recording final : public juce::LookAndFeel_V4, public TooltipBar::LookAndFeelMethods
    {
        void drawTooltipBar (juce::Graphics&, TooltipBar&, float alpha, const juce::String& text) override
        {
            calls.add (text + " " + juce::String (alpha, 1));
        }

        juce::StringArray calls;
    } recording;

    juce::LookAndFeel_V4 other;
    TooltipBar bar;
    bar.setSize (100, 20);
    bar.setLookAndFeel (&recording);
    renderBars ({ &bar });
    EXPECT_TRUE (recording.calls.isEmpty()) << "nothing to draw without a text";

    bar.updateText ("Gain");
    bar.fadeOutText();
    bar.fadeOutText();
    renderBars ({ &bar });
    EXPECT_EQ (recording.calls, juce::StringArray ({ "Gain 2.9" }));

    // A look-and-feel without the methods draws nothing (the bar stays transparent).
    bar.setLookAndFeel (&other);
    juce::Image img (juce::Image::ARGB, 100, 20, true);
    {
        juce::Graphics g (img);
        bar.paintEntireComponent (g, true);
    }
    EXPECT_EQ (img.getPixelAt (50, 10).getAlpha(), 0);
    bar.setLookAndFeel (nullptr);
}

} // namespace
} // namespace vezu::test
