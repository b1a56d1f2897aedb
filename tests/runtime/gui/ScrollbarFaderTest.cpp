// Faded scroll bars: opaque after a move, then stepped down to the rest level; the thumb's
// geometry and the timer's end once no bar is left.

#include "runtime/gui/ScrollbarFader.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

void makeScrollable (juce::ScrollBar& b)
{
    // A tenth of the range is visible, so there is something to scroll. The setters send no
    // notification, so preparing a bar never counts as a move.
    b.setBounds (0, 0, 12, 200);
    b.setRangeLimits (0.0, 1000.0, juce::dontSendNotification);
    b.setCurrentRange (0.0, 100.0, juce::dontSendNotification);
}

TEST (ScrollbarFader, ThumbAreas)
{
    struct Case
    {
        int x, y, w, h;
        bool vertical;
        int start, size;
        juce::Rectangle<float> expected;
    };

    // The inset is taken off both ends: a length of 40 leaves 32 with 4 px and 36 with 2 px. The
    // bar's thickness chooses the inset, not its length. In the clamped row the start 300 becomes
    // 7 + 100 = 107, plus 4 is 111. A thumb shorter than its two insets collapses onto its middle,
    // so 6 px from 0 gives length 0 at 3.
    const Case cases[] = {
        { 0, 0, 14, 200, true, 0, 40, { 4.0f, 4.0f, 6.0f, 32.0f } },     // wide enough: 4 px inset
        { 0, 0, 8, 200, true, 0, 40, { 2.0f, 2.0f, 4.0f, 36.0f } },      // 10 px or less: 2 px
        { 0, 0, 10, 200, true, 0, 40, { 2.0f, 2.0f, 6.0f, 36.0f } },     // exactly 10 is narrow
        { 5, 7, 14, 100, true, 300, 20, { 9.0f, 111.0f, 6.0f, 12.0f } }, // start clamped to the end
        { 0, 0, 200, 14, false, 50, 40, { 54.0f, 4.0f, 32.0f, 6.0f } },  // horizontal bars
        { 0, 0, 200, 14, false, 10, -5, { 10.0f, 4.0f, 0.0f, 6.0f } },   // negative size counts as 0
        { 0, 0, 200, 8, false, 50, 40, { 52.0f, 2.0f, 36.0f, 4.0f } },   // thin horizontal, long thumb: 2 px
        { 0, 0, 14, 200, true, 0, 6, { 4.0f, 3.0f, 6.0f, 0.0f } },       // never below 0
    };

    for (const auto& c : cases)
    {
        const auto r = ScrollbarFader::Laf::getThumbArea (c.x, c.y, c.w, c.h, c.vertical, c.start, c.size);
        EXPECT_EQ (c.expected, r) << c.w << "x" << c.h << " start " << c.start << " size " << c.size;
        EXPECT_GE (r.getWidth(), 0.0f);
        EXPECT_GE (r.getHeight(), 0.0f);
    }
}

TEST (ScrollbarFader, ThumbColourFollowsTheMouseAndTheBackgroundStaysUntouched)
{
    juce::ScopedJuceInitialiser_GUI gui;
    ScrollbarFader::Laf laf;
    juce::ScrollBar bar (true);

    // Returns two pixels despite its name. The thumb runs from 20 to 60, less the inset, so y = 40
    // lies in its middle and y = 90 well outside it.
    auto centreAlpha = [&] (bool over, bool down)
    {
        juce::Image img (juce::Image::ARGB, 14, 100, true);
        // A strong colour underneath, so that a background painted by the look would show at the
        // outer pixel.
        img.clear (img.getBounds(), juce::Colours::red);
        juce::Graphics g (img);
        laf.drawScrollbar (g, bar, 0, 0, 14, 100, true, 20, 40, over, down);
        return std::make_pair (img.getPixelAt (7, 40), img.getPixelAt (7, 90));
    };

    // Idle, mouse over, and mouse over with the button down, in the order of the alphas below.
    const std::pair<bool, bool> states[] = { { false, false }, { true, false }, { true, true } };
    const float expectedAlpha[] = { 0.3f, 0.4f, 0.5f };

    for (int i = 0; i < 3; ++i)
    {
        auto [thumb, outside] = centreAlpha (states[i].first, states[i].second);
        EXPECT_EQ (juce::Colour (juce::Colours::red), outside);
        // White over red: the green channel is the thumb's alpha.
        EXPECT_NEAR (expectedAlpha[i] * 255.0f, thumb.getGreen(), 2.0f) << i;
    }
}

TEST (ScrollbarFader, MovedBarsStayOpaqueThenFadeToTheRestLevelIn18Steps)
{
    juce::ScopedJuceInitialiser_GUI gui;
    ScrollbarFader fader;
    juce::ScrollBar a (true), b (true);
    makeScrollable (a);
    makeScrollable (b);

    fader.addScrollBarToAnimate (a);
    fader.addScrollBarToAnimate (b);
    EXPECT_EQ (2, fader.getNumAnimatedBars());
    EXPECT_EQ (&fader.laf, &a.getLookAndFeel());

    // Both bars are put at the rest level first, so that the jump to full opacity can be seen.
    a.setAlpha (0.1f);
    b.setAlpha (0.1f);
    // The synchronous notification reaches the fader before this returns, without a message loop.
    // Only a moves, yet b lights up with it.
    a.setCurrentRangeStart (50.0, juce::sendNotificationSync);

    EXPECT_FLOAT_EQ (1.0f, a.getAlpha());
    EXPECT_FLOAT_EQ (1.0f, b.getAlpha());
    ASSERT_TRUE (fader.isTimerRunning());
    EXPECT_EQ (ScrollbarFader::holdMilliseconds, fader.getTimerInterval());

    // The way from 1.0 down to 0.1 in steps of 0.05 takes 0.9 / 0.05 = 18 ticks. The test makes
    // the ticks itself.
    for (int step = 1; step <= 18; ++step)
    {
        fader.timerCallback();
        if (step == 1)
        {
            // The first tick ends the hold and changes the timer to the shorter rhythm of the
            // fade.
            EXPECT_EQ (ScrollbarFader::fadeIntervalMilliseconds, fader.getTimerInterval());
        }

        if (step < 18)
        {
            // A component keeps its alpha in 8 bits, so 0.1 does not come back exactly; half a
            // level is allowed for that.
            EXPECT_GT (a.getAlpha(), 0.1f + 0.5f / 255.0f) << step;
            EXPECT_TRUE (fader.isTimerRunning()) << step;
        }
    }

    EXPECT_NEAR (0.1f, a.getAlpha(), 1.0f / 255.0f);
    EXPECT_FLOAT_EQ (a.getAlpha(), b.getAlpha());
    EXPECT_FALSE (fader.isTimerRunning());

    // Another move starts over from full opacity and the hold time.
    b.setCurrentRangeStart (10.0, juce::sendNotificationSync);
    // The move was b's, but a goes back to full opacity too: the bars share one fade.
    EXPECT_FLOAT_EQ (1.0f, a.getAlpha());
    EXPECT_EQ (ScrollbarFader::holdMilliseconds, fader.getTimerInterval());
}

TEST (ScrollbarFader, ABarRegisteredTwiceHasTwoEntriesAndOneListener)
{
    juce::ScopedJuceInitialiser_GUI gui;

    // Counts the notifications and passes them on, so the fader behaves as usual.
    struct CountingFader : public ScrollbarFader
    {
        void scrollBarMoved (juce::ScrollBar* bar, double start) override
        {
            ++moves;
            ScrollbarFader::scrollBarMoved (bar, start);
        }

        int moves = 0;
    } fader;

    juce::ScrollBar a (true);
    makeScrollable (a);
    fader.addScrollBarToAnimate (a);
    fader.addScrollBarToAnimate (a);
    EXPECT_EQ (2, fader.getNumAnimatedBars());

    a.setCurrentRangeStart (50.0, juce::sendNotificationSync);
    EXPECT_EQ (1, fader.moves);
    EXPECT_FLOAT_EQ (1.0f, a.getAlpha());

    // Both entries fade the one bar: one step of 0.05 per tick, not two.
    fader.timerCallback();
    fader.timerCallback();
    // Two ticks take 1.0 to 0.9. Stepping once per entry would have reached 0.8.
    EXPECT_NEAR (0.9f, a.getAlpha(), 1.0f / 255.0f);
}

TEST (ScrollbarFader, ABarWhoseContentFitsNeverLightsUp)
{
    juce::ScopedJuceInitialiser_GUI gui;
    ScrollbarFader fader;
    juce::ScrollBar a (true);
    a.setBounds (0, 0, 12, 200);
    a.setRangeLimits (0.0, 100.0, juce::dontSendNotification);
    a.setCurrentRange (0.0, 100.0, juce::dontSendNotification);
    fader.addScrollBarToAnimate (a);
    a.setAlpha (0.1f);

    // Called directly, because a bar whose visible range fills its limits has nowhere to move and
    // would send nothing.
    fader.scrollBarMoved (&a, 0.0);

    EXPECT_NEAR (0.1f, a.getAlpha(), 1.0f / 255.0f);
    EXPECT_FALSE (fader.isTimerRunning());
}

TEST (ScrollbarFader, TimerStopsOnceEveryBarIsGoneAndTheNextBarLeadsWhenTheFirstGoes)
{
    juce::ScopedJuceInitialiser_GUI gui;
    ScrollbarFader fader;
    auto first = std::make_unique<juce::ScrollBar> (true);
    auto second = std::make_unique<juce::ScrollBar> (true);
    makeScrollable (*first);
    makeScrollable (*second);
    fader.addScrollBarToAnimate (*first);
    fader.addScrollBarToAnimate (*second);

    first->setCurrentRangeStart (20.0, juce::sendNotificationSync);
    // The bar is deleted without telling the fader, which must notice by itself before it next
    // touches its bars.
    first.reset();

    fader.timerCallback();
    EXPECT_LT (second->getAlpha(), 1.0f); // the fade goes on for the bar that is left
    EXPECT_TRUE (fader.isTimerRunning());

    // Starts the hold again, so the timer is running when the last bar goes and the next tick has
    // something to stop.
    second->setCurrentRangeStart (30.0, juce::sendNotificationSync);
    second.reset();

    fader.timerCallback();
    EXPECT_FALSE (fader.isTimerRunning());
}

TEST (ScrollbarFader, DestructionGivesTheBarsBackTheirLook)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::ScrollBar a (true);
    makeScrollable (a);

    {
        // The inner block ends the fader's life before the bar's, which is the order under test.
        ScrollbarFader fader;
        fader.addScrollBarToAnimate (a);
        ASSERT_EQ (&fader.laf, &a.getLookAndFeel());
    }

    // With no look of its own and no parent, a component answers with the default one.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &a.getLookAndFeel());
    a.setCurrentRangeStart (40.0, juce::sendNotificationSync); // no listener left to call

    // A look given to the bar after it was registered goes too: the fader leaves no bar with one.
    juce::LookAndFeel_V4 other;

    {
        ScrollbarFader fader;
        fader.addScrollBarToAnimate (a);
        // The second look is declared after the bar and so is destroyed before it. Left on the
        // bar, it would be a pointer to a dead object.
        a.setLookAndFeel (&other);
    }

    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &a.getLookAndFeel());
}

} // namespace
} // namespace vezu
