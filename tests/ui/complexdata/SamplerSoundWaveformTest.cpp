// The sampler sound waveform: time texts, which property a click sets, selecting the sound to
// show (what it resets, the crossfade gamma it follows, sounds it refuses), the hover line and
// its limits, the areas' ranges, and the drawing against a reference image.

#include "support/TestPaths.h"
#include "support/SamplerRig.h"
#include "support/MouseEvents.h"
#include "support/ReferenceImages.h"
#include "ui/complexdata/SamplerSoundWaveform.h"

#include <gtest/gtest.h>

#include <thread>

namespace vezu
{
namespace
{

// The drawing test compares its picture with the reference image kept in this folder.
const juce::File samplerSoundWaveformReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("complexdata");

using SSW = SamplerSoundWaveform;

// The position x is a fraction of the whole length, so 0.5 of 44100 samples gives sample 22050,
// and at 44100 Hz that is 500 ms. The seconds mode writes minutes, seconds and milliseconds:
// 65.042 s becomes 01:05:042. The hours are dropped, which is why 3725 s (one hour, two minutes,
// five seconds) reads 02:05:000. Milliseconds are rounded, not cut: 1000 samples at 48000 Hz last
// 20.83 ms and give 21.
TEST (SamplerSoundWaveformTime, TextsOfTheThreeModes)
{
    const struct
    {
        double numSamples, rate;
        int mode;
        double x;
        const char* text;
    } cases[] = {
        { 44100.0, 44100.0, SSW::Samples, 0.5, "22050" },
        { 44100.0, 44100.0, SSW::Milliseconds, 0.5, "500 ms" },
        { 44100.0, 44100.0, SSW::Seconds, 0.5, "00:00:500" },
        { 44100.0 * 65.042, 44100.0, SSW::Seconds, 1.0, "01:05:042" },
        { 44100.0 * 3725.0, 44100.0, SSW::Seconds, 1.0, "02:05:000" }, // minutes of the hour
        { 1000.0, 48000.0, SSW::Milliseconds, 1.0, "21 ms" },
        { 44100.0, 0.0, SSW::Samples, 0.5, "" }, // no rate: no text in any mode
        { 44100.0, -1.0, SSW::Seconds, 0.5, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SSW::getTimeText ({ c.numSamples, c.rate, c.mode }, c.x), c.text)
            << c.numSamples << " at " << c.rate << ", mode " << c.mode;
}

// One mono sound of 44100 samples at 44100 Hz, looped from 20000 to 40000 with a crossfade of
// 1000. The waveform is 441 pixels wide, so one pixel covers 100 samples. The sound is loaded but
// not yet selected; each test does that itself, after setting whatever has to be in place before.
struct SamplerWaveforms : public ::testing::Test
{
    SamplerWaveforms()
    {
        file = rig.writeSample ("a.wav", 44100);
        rig.load (test::SamplerRig::mapTree ("map", { test::SamplerRig::sampleTree (file, { { "Root", 60 },
                                                                                            { "SampleEnd", 44100 },
                                                                                            { "LoopStart", 20000 },
                                                                                            { "LoopEnd", 40000 },
                                                                                            { "LoopXFade", 1000 },
                                                                                            { "LoopEnabled", 1 } }) }));
        test::SamplerRig::settle (50);
        waveform.setSize (441, 100);
    }

    // Looked up again at each call and returned as a plain pointer, so it adds nothing to the
    // reference count and gives the new sound after another map is loaded.
    ModulatorSamplerSound* sound() const { return rig.sound (0); }

    // Declared before the waveform, which is built from the rig's sampler; members are destroyed
    // in reverse order, so the sampler also outlives the waveform.
    test::SamplerRig rig;
    juce::File file;
    SamplerSoundWaveform waveform{ rig.sampler.get() };
};

TEST_F (SamplerWaveforms, ClicksSetTheAreasProperties)
{
    // The mouse button picks the start or the end in areas 0 and 2. Area 1 has one property for
    // both buttons, and any other index, -1 included, gives an empty identifier.
    const struct
    {
        int area;
        bool right;
        const char* id;
    } cases[] = {
        { 0, false, "SampleStart" },
        { 0, true, "SampleEnd" },
        { 1, false, "SampleStartMod" },
        { 1, true, "SampleStartMod" },
        { 2, false, "LoopStart" },
        { 2, true, "LoopEnd" },
        { 3, false, "" },
        { 4, false, "" },
        { -1, true, "" },
    };

    for (const auto& c : cases)
    {
        const auto e = test::mouseEventAt (waveform, { 10.0f, 10.0f }, { 10.0f, 10.0f }, false, c.right);
        EXPECT_EQ (waveform.getSampleIdForArea (c.area, e).toString(), c.id) << c.area << (c.right ? " right" : "");
    }
}

TEST_F (SamplerWaveforms, SelectingASoundShowsItAndFollowsTheCrossfadeGamma)
{
    ASSERT_NE (sound(), nullptr);
    // Taken before the sound is shown, as the baseline for the two later counts: one more while it
    // is displayed, and this number again once it is let go.
    const int references = sound()->getReferenceCount();

    waveform.setSoundToDisplay (sound());
    waveform.setSoundToDisplay (sound());
    EXPECT_EQ (waveform.getCurrentSound(), sound());
    EXPECT_EQ (sound()->getReferenceCount(), references + 1) << "the same sound twice is held once";
    EXPECT_EQ (waveform.getTimeFormat().numSamples, 44100.0);
    EXPECT_EQ (waveform.getTimeFormat().sampleRate, 44100.0);
    EXPECT_EQ (waveform.getNumChannels(), 1);
    EXPECT_EQ (waveform.getSampleRate(), 44100.0);

    // Not reversed: area 1 grows at its right edge, the crossfade at its left one.
    EXPECT_TRUE (waveform.getSampleArea (1)->isEdgeVisible (false));
    EXPECT_FALSE (waveform.getSampleArea (1)->isEdgeVisible (true));
    EXPECT_TRUE (waveform.getSampleArea (3)->isEdgeVisible (true));
    EXPECT_FALSE (waveform.getSampleArea (3)->isEdgeVisible (false));

    EXPECT_EQ (waveform.getSampleArea (0)->getSampleRange(), juce::Range<int> (0, 44100));
    EXPECT_EQ (waveform.getSampleArea (2)->getSampleRange(), juce::Range<int> (20000, 40000));
    // The crossfade takes the 1000 samples that end at the loop start: 20000 - 1000 = 19000.
    EXPECT_EQ (waveform.getSampleArea (3)->getSampleRange(), juce::Range<int> (19000, 20000));
    EXPECT_TRUE (waveform.getSampleArea (2)->isVisible());

    // Reversed: the other edges, and the crossfade lies behind the loop end.
    sound()->setReversed (true);
    // The same sound is selected again after the change of direction, and the edges and the
    // crossfade range must be worked out anew although the pointer is the same.
    waveform.setSoundToDisplay (sound());
    EXPECT_TRUE (waveform.getSampleArea (1)->isEdgeVisible (true));
    EXPECT_FALSE (waveform.getSampleArea (1)->isEdgeVisible (false));
    EXPECT_TRUE (waveform.getSampleArea (3)->isEdgeVisible (false));
    EXPECT_FALSE (waveform.getSampleArea (3)->isEdgeVisible (true));
    // Now the crossfade starts at the loop end: 40000 + 1000 = 41000.
    EXPECT_EQ (waveform.getSampleArea (3)->getSampleRange(), juce::Range<int> (40000, 41000));
    sound()->setReversed (false);
    waveform.setSoundToDisplay (sound());

    auto map = rig.sampler->getSampleMap()->getValueTree();
    // The gamma is limited to 0.125 ... 16: 40 ends at the top, 0.01 at the bottom, and 2 passes
    // unchanged. These applied values are exact as floats, so the comparison below can use
    // equality.
    const struct
    {
        double gamma, applied;
    } gammas[] = { { 40.0, 16.0 }, { 0.01, 0.125 }, { 2.0, 2.0 } };

    for (const auto& g : gammas)
    {
        map.setProperty ("CrossfadeGamma", g.gamma, nullptr);
        EXPECT_TRUE (test::pumpUntil ([&] { return waveform.getSampleArea (3)->getGamma() == (float) g.applied; }))
            << g.gamma << " gave " << waveform.getSampleArea (3)->getGamma();
    }

    // None clears the areas and the thumbnail and lets the sound go.
    waveform.setSoundToDisplay (nullptr);
    // With no sound the two rates differ: the time format holds 0, while getSampleRate() gives -1.
    // A rate of 0 is also what makes the time text empty.
    EXPECT_EQ (waveform.getCurrentSound(), nullptr);
    EXPECT_EQ (sound()->getReferenceCount(), references);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (waveform.getSampleArea (i)->getBounds().isEmpty()) << i;
    EXPECT_EQ (waveform.getTimeFormat().sampleRate, 0.0);
    EXPECT_EQ (waveform.getSampleRate(), -1.0);
    EXPECT_EQ (waveform.getTimeText (0.5), "");
}

// The current gamma is there at once; a change from another thread reaches the area on the message thread.
TEST_F (SamplerWaveforms, TheCrossfadeGammaIsReadAtOnceAndOtherThreadsChangesArePosted)
{
    auto map = rig.sampler->getSampleMap()->getValueTree();
    // Set before the sound is selected, so the value has to be read during the selection; no later
    // change would bring it.
    map.setProperty ("CrossfadeGamma", 4.0, nullptr);
    waveform.setSoundToDisplay (sound());
    EXPECT_FLOAT_EQ (waveform.getSampleArea (3)->getGamma(), 4.0f);

    map.setProperty ("CrossfadeGamma", 0.5, nullptr);
    // This write comes from the test's own thread and must have arrived when setProperty()
    // returns, with no message loop run in between.
    EXPECT_FLOAT_EQ (waveform.getSampleArea (3)->getGamma(), 0.5f);

    std::thread writer ([&] { map.setProperty ("CrossfadeGamma", 8.0, nullptr); });
    // Joining proves that the write is finished. The message loop has not run since, so the area
    // must still have 0.5; the pump below then delivers the 8.
    writer.join();
    EXPECT_FLOAT_EQ (waveform.getSampleArea (3)->getGamma(), 0.5f) << "not touched off the message thread";
    EXPECT_TRUE (test::pumpUntil ([&] { return waveform.getSampleArea (3)->getGamma() == 8.0f; }));
}

// Both cases start from a sound that is on display, so a null result means that the refused sound
// cleared the view and did not merely leave an empty one alone.
TEST_F (SamplerWaveforms, SoundsThatCannotBeShownClearTheDisplay)
{
    waveform.setSoundToDisplay (sound());
    sound()->setPurged (true);
    // The pointer is the one already shown; its purged state has to be checked even so.
    waveform.setSoundToDisplay (sound());
    EXPECT_EQ (waveform.getCurrentSound(), nullptr) << "a purged sound";
    sound()->setPurged (false);

    waveform.setSoundToDisplay (sound());
    // Shows that the sound is accepted again once it is no longer purged, and that there is
    // something to clear in the next case.
    ASSERT_NE (waveform.getCurrentSound(), nullptr);

    rig.load (test::SamplerRig::mapTree (
        "gone", { test::SamplerRig::sampleTree (rig.folder.getChildFile ("gone.wav"), { { "Root", 60 } }) }));
    test::SamplerRig::settle (50);
    ASSERT_NE (sound(), nullptr);
    // Without this check the last expectation could pass for another reason than the missing file.
    ASSERT_TRUE (sound()->getReferenceToSound (0)->isMissing());
    waveform.setSoundToDisplay (sound());
    EXPECT_EQ (waveform.getCurrentSound(), nullptr) << "a sound whose file is missing";
}

// The sound is selected once; after that the gain follows each property change with no new
// selection.
TEST_F (SamplerWaveforms, TheDisplayGainFollowsVolumeAndNormalisation)
{
    waveform.setSoundToDisplay (sound());
    EXPECT_FLOAT_EQ (waveform.getDisplayGain(), 1.0f);

    sound()->setSampleProperty (SampleIds::Volume, -6, false);
    // The volume is in decibels: 10^(-6/20) = 0.501187.
    EXPECT_NEAR (waveform.getDisplayGain(), 0.501187f, 1.0e-5f);

    sound()->setSampleProperty (SampleIds::Volume, -100, false);
    // At -100 dB the gain is exactly zero, where the plain formula would leave 0.00001.
    EXPECT_EQ (waveform.getDisplayGain(), 0.0f);

    // The volume goes back to 0 dB first, so that the normalisation is the one factor left in the
    // gain.
    sound()->setSampleProperty (SampleIds::Volume, 0, false);
    sound()->setSampleProperty (SampleIds::Normalized, 1, false);
    EXPECT_NEAR (waveform.getDisplayGain(), sound()->getNormalizationGain(), 1.0e-6f);
    EXPECT_GT (waveform.getNormalisationGain(), 1.0f) << "the ramp peaks at 0.5";
}

TEST_F (SamplerWaveforms, HoveringShowsWhatAClickWouldSet)
{
    // 440 pixels for 44100 samples: x 220 is the middle.
    waveform.setSize (440, 100);
    waveform.setSoundToDisplay (sound());
    // With snapping on, the line could move to a zero crossing of the wave, and the expected
    // pixels below would no longer follow from the mouse position alone.
    waveform.setZeroCrossingSnap (false);

    // One pixel covers about 100.2 samples. The lowest loop end, 21000, lies at 21000 / 44100 *
    // 440 = 209.5, so the line stops at pixel 210, while the mouse at 100 gives 100 / 440 s = 227
    // ms in the text. In the same way the lowest loop start, 1000, lies at pixel 10. A hoverX of
    // -1 means that no line is shown.
    const struct
    {
        const char* name;
        int area;
        bool releaseMode;
        juce::ModifierKeys mods;
        float x;
        int hoverX;
        const char* tooltip;
    } cases[] = {
        { "the play range's start", 0, false, juce::ModifierKeys::leftButtonModifier, 220.0f, 220,
          "Set SampleStart to 00:00:500" },
        // The loop end is limited to its range (21000 ... 44100); the text still tells the time
        // under the mouse.
        { "the loop end, limited", 2, false, juce::ModifierKeys::rightButtonModifier, 100.0f, 210,
          "Set LoopEnd to 00:00:227" },
        // The loop start may go wherever the loop start or end may go (1000 ... 44100).
        { "the loop start, within both ranges", 2, false, juce::ModifierKeys::leftButtonModifier, 430.0f, 430,
          "Set LoopStart to 00:00:977" },
        { "the loop start, limited", 2, false, juce::ModifierKeys::leftButtonModifier, 5.0f, 10,
          "Set LoopStart to 00:00:011" },
        { "no property in the area", 3, false, juce::ModifierKeys::leftButtonModifier, 100.0f, -1, "00:00:227" },
        { "release start", 0, true, juce::ModifierKeys::leftButtonModifier, 300.0f, 300,
          "Click to set release start offset from 00:00:682" },
        { "a modifier previews", 0, false, juce::ModifierKeys::shiftModifier, 50.0f, 50,
          "Click to preview from 00:00:114" },
    };

    for (const auto& c : cases)
    {
        // All cases share one waveform, so the area and the release mode are set each time, before
        // the move that reads them.
        waveform.setCurrentAreaIndex (c.area);
        waveform.setReleaseStartMode (c.releaseMode);
        waveform.mouseMove (test::mouseEventWith (waveform, c.mods, { c.x, 50.0f }, { c.x, 50.0f }, false));
        EXPECT_EQ (waveform.getHoverX(), c.hoverX) << c.name;
        EXPECT_EQ (waveform.getTooltip(), c.tooltip) << c.name;
        // Shift is the one modifier in the table that asks for a preview.
        EXPECT_EQ (waveform.isPreviewHover(), c.mods.isShiftDown()) << c.name;
    }

    // The last case left the line at pixel 50, so this shows that leaving the component removes
    // it.
    waveform.mouseExit (test::mouseEventAt (waveform, { 0.0f, 0.0f }, { 0.0f, 0.0f }, false));
    EXPECT_EQ (waveform.getHoverX(), -1);

    // Embedded, the mouse changes nothing; disabled areas stay hidden after a resize.
    waveform.setShowOnlyEnabledAreas (true);
    waveform.setReleaseStartMode (false);
    waveform.mouseMove (test::mouseEventAt (waveform, { 200.0f, 50.0f }, { 200.0f, 50.0f }, false));
    // The exit above had already cleared the line, and the move at 200 must not bring it back.
    EXPECT_EQ (waveform.getHoverX(), -1);
    waveform.setSize (400, 100);
    EXPECT_FALSE (waveform.getSampleArea (0)->isVisible());
}

// The timer callback is called by hand, so each step is checked at once and nothing depends on
// real time.
TEST_F (SamplerWaveforms, TheTimerFollowsTheLastStartedVoice)
{
    waveform.setSoundToDisplay (sound());

    SSW::PlaybackState state;
    // The state is captured by reference; each timer call therefore sees what the test has changed
    // since the last one.
    waveform.playbackStateFunction = [&] { return state; };

    waveform.timerCallback();
    // -1 marks that there is no start position, as distinct from 0, the start of the sound.
    EXPECT_EQ (waveform.getStartPosition(), -1.0) << "no voice started yet";

    state.hasStartedVoice = true;
    state.voiceSound = sound();
    state.sampleStartPosition = 0.25;
    state.playbackPosition = 0.5;
    waveform.timerCallback();
    EXPECT_EQ (waveform.getStartPosition(), 0.25);
    EXPECT_EQ (waveform.getPlaybackPosition(), 0.5);

    state.voiceSound = nullptr; // the voice plays another sound
    waveform.timerCallback();
    // A started voice is not enough: its sound must be the displayed one, or the playback position
    // falls back to 0 even though the state still says 0.5.
    EXPECT_EQ (waveform.getPlaybackPosition(), 0.0);
}

TEST_F (SamplerWaveforms, DrawsTheSoundWithItsAreasAndMarkers)
{
    // These properties are set before the selection, so the areas and the release marker are laid
    // out from them.
    sound()->setSampleProperty (SampleIds::ReleaseStart, 30000, false);
    sound()->setSampleProperty (SampleIds::SampleStartMod, 8000, false);
    waveform.setSoundToDisplay (sound());
    waveform.getThumbnail()->requestRecalculation (true);

    SSW::PlaybackState state;
    state.hasStartedVoice = true;
    state.voiceSound = sound();
    state.sampleStartPosition = 0.5;
    // The release start at 30000 plus this length ends at 36000, which leaves the whole fade
    // inside the 44100 samples.
    state.releaseFadeLength = 6000;
    state.releaseFadeGamma = 2.0f;
    waveform.playbackStateFunction = [&] { return state; };
    waveform.timerCallback();

    waveform.setZeroCrossingSnap (false);
    waveform.setCurrentAreaIndex (2);
    // Adds the hover line to the picture. It comes after the area is chosen, because the move
    // takes its property and limits from the current area.
    waveform.mouseMove (test::mouseEventAt (waveform, { 300.0f, 50.0f }, { 300.0f, 50.0f }, false));

    auto img = vezu::test::renderComponent (waveform);

    test::expectMatchesReference (img, samplerSoundWaveformReferenceFolder, "sampler-sound-waveform", 0.004, 24, 1);
}

TEST_F (SamplerWaveforms, TheTimelineLaysOutTheWaveformAndChangesItsUnit)
{
    waveform.setSoundToDisplay (sound());
    juce::Component overlay;
    SampleTimelineComponent timeline (waveform, &overlay);
    timeline.setSize (500, 124);
    // The top 24 pixels belong to the timeline and the waveform gets the remaining 100. The
    // overlay starts at the same corner but is one pixel wider and higher.
    EXPECT_EQ (waveform.getBounds(), juce::Rectangle<int> (0, 24, 500, 100));
    EXPECT_EQ (overlay.getBounds(), juce::Rectangle<int> (0, 24, 501, 101));

    timeline.setTimeMode (SSW::Samples);
    // The unit is set on the timeline and has to reach the waveform as well, so that the two show
    // the same kind of text.
    EXPECT_EQ (waveform.getTimeFormat().mode, SSW::Samples);
    EXPECT_EQ (timeline.getTimeFormat().mode, SSW::Samples);

    auto img = vezu::test::renderComponent (timeline);
    // The length is checked after the rendering because painting is what fetches it.
    EXPECT_EQ (timeline.getTimeFormat().numSamples, 44100.0) << "painting takes the sound's length";
    // The waveform belongs to the fixture and outlives the local timeline, so it is detached
    // before the timeline goes.
    timeline.removeChildComponent (&waveform);
}

} // namespace
} // namespace vezu
