// The Lottie component (playback interval, looping, progress) and the developer panel (loading,
// compressing, playing and scrubbing), with a picture of the panel at a fixed frame.

#include "support/ModuleHostFixtures.h"
#include "support/MessageLoop.h"
#include "support/ReferenceImages.h"
#include "support/TestPaths.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/RLottieDevPanel.h"
#include "ui/lottie/RLottieDevComponent.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

const juce::File lottieFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("lottie");

// Gives an empty string if the file can't be read, so a missing data file shows up as failed loads
// in the tests.
juce::String squareAndDot()
{
    return lottieFolder.getChildFile ("square-and-dot.json").loadFileAsString();
}

// Works on the raw text and relies on the file spelling the rate exactly as "fr":25, without a
// space. If the file were reformatted, nothing would be replaced and the 30 fps case would still
// get an interval of 40.
juce::String withFrameRate (double fps)
{
    return squareAndDot().replace ("\"fr\":25", "\"fr\":" + juce::String (fps));
}

// A manager ready for use. Calling init() from this constructor means the override below is
// already in effect; during the base constructor a virtual call would not reach it.
struct ReadyManager final : RLottieManager
{
    ReadyManager() { init(); }
    juce::File getLibraryFolder() const override { return {}; }
};

juce::Image snapshot (juce::Component& c)
{
    return vezu::test::renderComponent (c);
}

// The initialiser is declared before the manager, so JUCE is running when the manager is built and
// until it is destroyed. Each test gets a fresh pair.
struct Lottie : public ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    ReadyManager manager;
};

} // namespace

TEST_F (Lottie, PlaybackTicksOncePerFrameAndNeedsAFrameRate)
{
    struct Case
    {
        juce::String data;
        bool plays;
        // Milliseconds per frame as a whole number: 1000 / 25 = 40 and 1000 / 30 = 33.3, cut to
        // 33. It is 0 while the timer is stopped, as for a rate of 0 or text that is no animation.
        int interval;
    };

    for (const auto& c : { Case{ withFrameRate (25), true, 40 }, Case{ withFrameRate (30), true, 33 },
                           Case{ withFrameRate (0), false, 0 }, Case{ "no animation", false, 0 } })
    {
        RLottieComponent player (&manager);
        player.setSize (80, 60);
        player.play(); // nothing loaded yet
        EXPECT_FALSE (player.isPlaying());

        player.loadAnimation (c.data);
        player.play();
        EXPECT_EQ (player.isPlaying(), c.plays) << c.data.substring (0, 40);
        EXPECT_EQ (player.getTimerInterval(), c.interval) << c.data.substring (0, 40);
        // Also runs for the cases that never started, where stopping must do no harm.
        player.stop();
        EXPECT_FALSE (player.isPlaying());
    }
}

TEST_F (Lottie, LoadingAnotherAnimationKeepsPlaying)
{
    RLottieComponent player (&manager);
    player.setSize (80, 60);
    player.loadAnimation (withFrameRate (25));
    player.play();
    ASSERT_TRUE (player.isPlaying());

    player.loadAnimation (squareAndDot());
    EXPECT_TRUE (player.isPlaying()) << "the panel's button still reads Stop";
    // Exactly 0 can be expected although the timer is on: timer callbacks are delivered by the
    // message loop, which doesn't run between the load and this check.
    EXPECT_EQ (player.getCurrentFrame(), 0);
    player.stop();
}

TEST_F (Lottie, PlaybackLoopsAndProgressOneShowsTheLastFrame)
{
    RLottieComponent player (&manager);
    player.setSize (80, 60);
    // Moves the animation's end frame from 25 to 10, so that a full loop takes only a few ticks.
    player.loadAnimation (squareAndDot().replace ("\"op\":25", "\"op\":10"));
    ASSERT_EQ (player.getAnimation()->getNumFrames(), 10);
    EXPECT_EQ (player.getAnimation()->getScaleFactor(), 2.0f);
    // The canvas is the component's size times the scale factor: 80 x 60 at 2.0 gives 160 x 120.
    EXPECT_EQ (player.getAnimation()->getCanvasBounds(), juce::Rectangle<int> (0, 0, 160, 120));

    juce::Array<int> frames;

    for (int i = 0; i < 11; ++i)
    {
        // The callback is called directly, so each pass is one tick and no real time is involved.
        // The ninth tick reaches frame 9, the tenth wraps to 0 and the eleventh gives 1.
        player.timerCallback();
        frames.add (player.getCurrentFrame());
    }

    EXPECT_EQ (frames, juce::Array<int> ({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1 }));

    player.setProgress (0.5);
    // Progress is a share of the frame count: 0.5 of 10 frames is frame 5. By the same rule 1.0
    // gives 10, one past the last index, 9.
    EXPECT_EQ (player.getCurrentFrame(), 5);
    EXPECT_DOUBLE_EQ (player.getProgress(), 0.5);

    player.setProgress (1.0);
    EXPECT_EQ (player.getCurrentFrame(), 10); // kept as set; painting shows the last frame
    const auto atOne = snapshot (player);
    player.setCurrentFrame (9);
    test::expectMatchesImage (atOne, snapshot (player), "progress-one", 0.0, 0);
    player.setCurrentFrame (0);
    // Guards the comparison above, which would also pass if every frame were drawn alike.
    EXPECT_NE (atOne.getPixelAt (40, 30), snapshot (player).getPixelAt (40, 30));
}

TEST_F (Lottie, CompressedJsonLoadsAgainAsTheSameAnimation)
{
    RLottieDevComponent dev (&manager);
    dev.setSize (400, 300);
    dev.loadFromText (squareAndDot());
    EXPECT_TRUE (dev.getStatusMessage().isEmpty()) << dev.getStatusMessage();
    // The space after the colon shows that the panel prints the parsed JSON anew instead of
    // keeping the loaded text.
    EXPECT_TRUE (dev.getDocument().getAllContent().contains ("\"nm\": \"square and dot\""));
    // Sent synchronously, so the preview has already moved to frame 10 (0.4 of 25) when the
    // snapshot is taken.
    dev.getTimeline().setValue (0.4, juce::sendNotificationSync);
    const auto fromJson = snapshot (dev.getPreview());

    dev.compressDocument();
    const auto compressed = dev.getDocument().getAllContent();
    EXPECT_FALSE (compressed.containsChar ('{'));
    // The compressed text holds the JSON printed on one line, so the source is put through the
    // same printing before comparing.
    EXPECT_EQ (RLottieAnimation::decompressIfNeeded (compressed),
               juce::JSON::toString (juce::JSON::parse (squareAndDot()), true, 15));

    // Undo brings the JSON back in one step.
    dev.getDocument().getUndoManager().undo();
    EXPECT_TRUE (dev.getDocument().getAllContent().startsWith ("{"));
    dev.getDocument().getUndoManager().redo();

    // Compressed text goes in through the same call as plain JSON, and the preview must then draw
    // the same picture.
    dev.loadFromText (compressed);
    EXPECT_EQ (dev.getPreview().getAnimation()->getNumFrames(), 25);
    dev.getTimeline().setValue (0.4, juce::sendNotificationSync);
    test::expectMatchesImage (snapshot (dev.getPreview()), fromJson, "compressed-and-loaded", 0.0, 0);
}

TEST_F (Lottie, TextThatIsNoJsonKeepsTheDocumentAndSaysWhy)
{
    RLottieDevComponent dev (&manager);
    dev.setSize (400, 300);
    dev.loadFromText (squareAndDot());
    const auto json = dev.getDocument().getAllContent();
    // Kept as a pointer: finding the same address later shows that a refused text leaves the
    // loaded animation object in place.
    auto* animation = dev.getPreview().getAnimation();

    // "[1, 2]" is valid JSON but its root is an array; it is refused like plain words and empty
    // text.
    for (const juce::String text : { "just words", "[1, 2]", "" })
    {
        dev.loadFromText (text);
        EXPECT_EQ (dev.getDocument().getAllContent(), json) << text;
        EXPECT_EQ (dev.getPreview().getAnimation(), animation) << text;
        EXPECT_TRUE (dev.getStatusMessage().startsWith ("Nothing loaded: ")) << text;
    }

    // Writes to the document directly, past the check in loadFromText, so that compressDocument
    // itself meets text it can't parse.
    dev.getDocument().replaceAllContent ("no json at all");
    dev.compressDocument();
    EXPECT_EQ (dev.getDocument().getAllContent(), "no json at all");
    EXPECT_TRUE (dev.getStatusMessage().contains ("no JSON")) << dev.getStatusMessage();

    // JSON that rlottie can't play is loaded: the preview shows only its background and the
    // earlier refusal goes away.
    dev.loadFromText ("just words");
    dev.loadFromText ("{\"layers\": 3}");
    EXPECT_EQ (dev.getDocument().getAllContent(),
               juce::JSON::toString (juce::JSON::parse ("{\"layers\": 3}"), false, 15));
    // An animation object exists even for content that can't be played. Having a pointer is
    // therefore no sign of success; the frame count of 0 is.
    ASSERT_NE (dev.getPreview().getAnimation(), nullptr);
    EXPECT_EQ (dev.getPreview().getAnimation()->getNumFrames(), 0);
    EXPECT_EQ (dev.getStatusMessage(), "");
}

TEST_F (Lottie, PlayingDisablesTheTimelineAndScrubbingStopsIt)
{
    RLottieDevComponent dev (&manager);
    dev.setSize (400, 300);
    dev.loadFromText (squareAndDot());

    auto& play = dev.getPlayButton();
    play.triggerClick();
    // triggerClick only posts the click, so the message loop has to run until the button has
    // changed.
    ASSERT_TRUE (test::pumpUntil ([&] { return play.getToggleState(); }));
    EXPECT_EQ (play.getButtonText(), "Stop");
    EXPECT_FALSE (dev.getTimeline().isEnabled());
    EXPECT_TRUE (dev.getPreview().isPlaying());
    EXPECT_EQ (dev.getPreview().getTimerInterval(), 40);
    // The panel has its own 50 ms timer that moves the timeline, separate from the preview's 40 ms
    // one.
    EXPECT_EQ (dev.getTimerInterval(), 50);

    // The timeline follows the preview.
    for (int i = 0; i < 5; ++i)
        dev.getPreview().timerCallback();

    dev.timerCallback();
    // At least 5 rather than exactly 5, since the preview's real timer may have ticked while
    // messages were pumped.
    EXPECT_GE (dev.getPreview().getCurrentFrame(), 5);
    EXPECT_NEAR (dev.getTimeline().getValue(), dev.getPreview().getProgress(), 1e-9);

    // Moving the timeline stops playback and shows the chosen frame.
    dev.getTimeline().setValue (0.8, juce::sendNotificationSync);
    EXPECT_FALSE (play.getToggleState());
    EXPECT_EQ (play.getButtonText(), "Play");
    EXPECT_TRUE (dev.getTimeline().isEnabled());
    EXPECT_FALSE (dev.getPreview().isPlaying());
    EXPECT_FALSE (dev.isTimerRunning());
    // 0.8 of 25 frames is frame 20.
    EXPECT_EQ (dev.getPreview().getCurrentFrame(), 20);
}

TEST_F (Lottie, AManagerThatIsNotReadyHidesTheControlsAndSaysWhy)
{
    // Differs from ReadyManager only in that init() is never called.
    struct Unready final : RLottieManager
    {
        juce::File getLibraryFolder() const override { return {}; }
    } unready;

    RLottieDevComponent dev (&unready);
    dev.setSize (400, 300);

    for (auto* c : dev.getChildren())
        EXPECT_FALSE (c->isVisible());

    // A null manager is accepted and treated like one that isn't ready.
    RLottieDevComponent orphan (nullptr);
    EXPECT_FALSE (orphan.getLoadButton().isVisible());
}

TEST_F (Lottie, TheTileShowsThePanelWithTheMainControllersManager)
{
    test::BareModuleHost mc;
    FloatingTile tile (mc.controller(), nullptr, juce::JSON::parse (R"({"Type": "RLottieDevPanel"})"));
    tile.setSize (500, 400);
    auto* panel = dynamic_cast<RLottieFloatingTile*> (tile.getCurrentFloatingPanel());
    ASSERT_NE (panel, nullptr);
    ASSERT_NE (panel->getDevComponent(), nullptr);
    EXPECT_TRUE (panel->getDevComponent()->getLoadButton().isVisible());
    // The tile was sized before this, so an empty area would mean that its size is not passed down
    // to the panel.
    EXPECT_FALSE (panel->getDevComponent()->getBounds().isEmpty());

    panel->getDevComponent()->loadFromText (squareAndDot());
    EXPECT_TRUE (panel->getDevComponent()->getPreview().getAnimation()->isValid());

    // Without a main controller there is no manager to give.
    FloatingTile bare (nullptr, nullptr, juce::JSON::parse (R"({"Type": "RLottieDevPanel"})"));
    auto* barePanel = dynamic_cast<RLottieFloatingTile*> (bare.getCurrentFloatingPanel());
    ASSERT_NE (barePanel, nullptr);
    // The tile still creates its panel; only the component inside is absent, so callers must check
    // getDevComponent for null.
    EXPECT_EQ (barePanel->getDevComponent(), nullptr);
}

TEST_F (Lottie, Picture)
{
    RLottieDevComponent dev (&manager);
    dev.setSize (480, 360);
    dev.loadFromText (squareAndDot());
    // Halfway through 25 frames is 12.5, which shows as frame 12.
    dev.getTimeline().setValue (0.5, juce::sendNotificationSync);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50); // the editor lays out its lines
    test::expectMatchesReference (snapshot (dev), lottieFolder, "dev-panel-frame-12", 0.004, 24, 1);
}

} // namespace vezu
