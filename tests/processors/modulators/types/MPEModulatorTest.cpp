// The MPE modulator: each gesture reaches only the voices of its channel, start values and the
// stroke glide, the monophonic channel store, release and playing, the active list's limit,
// smoothing, units per modulation mode, the stored state, bypass by the MPE data, and an audio
// path that does not allocate.

#include "processors/TestModules.h"
#include "processors/modulators/types/MPEModulator.h"
#include "support/AllocationCounter.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vezu::test
{
namespace
{

// Wraps a JUCE MIDI message in the event type that handleVezuEvent takes, so the tests can build
// their input with JUCE's factories, which count channels from 1 to 16.
VezuEvent event (const juce::MidiMessage& m)
{
    return VezuEvent (m);
}

// Gives each test a fresh host and an eight-voice modulator in gain mode. Tests send MIDI through
// handleVezuEvent, start voices, then render a few samples to see which voices moved and how far.
struct MPEModulatorTest : public ::testing::Test
{
    // At 1000 Hz one millisecond is one sample.
    MPEModulatorTest() { prepare (mpe); }

    // Static, so tests that build a modulator of their own can prepare it with the same rate. No
    // test renders more than the 16 samples announced here.
    static void prepare (MPEModulator& m) { m.prepareToPlay (1000.0, 16); }

    // Renders n samples of one voice, of the fixture's modulator unless m is given. The modulator
    // writes straight into the vector through referToScratch, so the vector must stay alive and
    // keep its size until calculateBlock returns. It is filled with -1, which lies outside the
    // expected range, so a sample that was never written shows up in the comparison.
    std::vector<float> block (int voice, int n, MPEModulator* m = nullptr)
    {
        auto& target = m != nullptr ? *m : mpe;
        std::vector<float> out ((size_t) n, -1.0f);
        target.setCurrentVoice (voice);
        target.referToScratch (out.data(), n);
        target.calculateBlock (0, n);
        target.clearCurrentVoice();
        return out;
    }

    // Takes one sample and thereby moves the voice's smoothing on by one step. With a smoothing
    // time of 0 that single sample already equals the target.
    float next (int voice) { return block (voice, 1)[0]; }

    /** The table's value at x: every gesture value is read through it. */
    float mapped (float x)
    {
        // Asking the modulator's own table keeps the expectations valid for whatever curve it
        // starts with.
        return mpe.getGestureTable()->getInterpolatedValue ((double) x, juce::dontSendNotification);
    }

    void set (int index, float value) { mpe.setAttribute (index, value, juce::dontSendNotification); }

    /** A note-on on the channel, then the voice that it starts. */
    float play (int voice, int channel, int velocity = 100)
    {
        // The note-on has to come first: startVoice gets only a voice index, so the channel and
        // velocity must come from the event handled before it. Adding the voice to 60 gives every
        // voice its own key, for example key 61 for voice 1, which the note-off in the gesture
        // cases matches.
        mpe.handleVezuEvent (event (juce::MidiMessage::noteOn (channel, 60 + voice, (juce::uint8) velocity)));
        return mpe.startVoice (voice);
    }

    // The host is declared before the modulator that uses it, so it is constructed first and
    // destroyed last.
    BareModuleHost mc;
    MPEModulator mpe{ mc.host(), "mpe", 8, Modulation::GainMode };
};

TEST_F (MPEModulatorTest, EachGestureMovesOnlyTheVoicesOnItsChannel)
{
    const struct
    {
        int gesture;
        juce::MidiMessage message; // on channel 3
        // The value before the table. For the pitch wheel it is (position - 8192) / 2048 * 0.5 +
        // 0.5, limited to 0 ... 1: 9216 gives 1024 / 2048 = 0.5 and so 0.75, while 16383 lies past
        // the upper end and gives 1.
        float expected;
    } cases[] = {
        { MPEModulator::Press, juce::MidiMessage::channelPressureChange (3, 64), 64.0f / 127.0f },
        { MPEModulator::Slide, juce::MidiMessage::controllerEvent (3, 74, 32), 32.0f / 127.0f },
        { MPEModulator::Glide, juce::MidiMessage::pitchWheel (3, 8192), 0.5f },
        { MPEModulator::Glide, juce::MidiMessage::pitchWheel (3, 9216), 0.75f },
        { MPEModulator::Glide, juce::MidiMessage::pitchWheel (3, 10240), 1.0f },
        { MPEModulator::Glide, juce::MidiMessage::pitchWheel (3, 16383), 1.0f },
        { MPEModulator::Glide, juce::MidiMessage::pitchWheel (3, 6144), 0.0f },
        { MPEModulator::Lift, juce::MidiMessage::noteOff (3, 61, (juce::uint8) 90), 90.0f / 127.0f },
    };

    // Without this the single sample that is read after each gesture would still be on its way to
    // the target.
    set (MPEModulator::SmoothingTime, 0.0f);

    for (const auto& c : cases)
    {
        set (MPEModulator::GestureCC, (float) c.gesture);
        // Voice 0 waits on channel 2 as the one that must not move. Both voices start with the
        // same velocity, so its start value also serves as the reference for voice 1.
        const auto start = play (0, 2);
        play (1, 3);

        // Events of other kinds (and controllers but 74) are no gesture.
        mpe.handleVezuEvent (event (juce::MidiMessage::controllerEvent (3, 1, 127)));
        EXPECT_FLOAT_EQ (next (1), start) << c.gesture;

        mpe.handleVezuEvent (event (c.message));
        EXPECT_NEAR (next (1), mapped (c.expected), 1.0e-6f) << c.message.getDescription();
        EXPECT_FLOAT_EQ (next (0), start) << c.message.getDescription();

        // Both voices are let go before the next gesture, so no case inherits a state, and the
        // active list has to be empty after the loop.
        mpe.reset (0);
        mpe.reset (1);
    }

    EXPECT_EQ (mpe.getNumActiveStates(), 0);
}

TEST_F (MPEModulatorTest, GestureValuesGoThroughTheTable)
{
    // A falling curve turns an input x into about 1 - x, so a value that skipped the table would
    // be far off. The wheel position 9216 is 0.75 before the table and 0.25 after it.
    juce::Array<Table::CurvePoint> falling;
    falling.add ({ 0.0f, 1.0f, 0.5f });
    falling.add ({ 1.0f, 0.0f, 0.5f });
    mpe.getGestureTable()->setPoints (falling);
    set (MPEModulator::SmoothingTime, 0.0f);

    set (MPEModulator::GestureCC, MPEModulator::Glide);
    play (0, 1);
    mpe.handleVezuEvent (event (juce::MidiMessage::pitchWheel (1, 9216)));
    EXPECT_NEAR (next (0), 0.25f, 0.01f);
    mpe.reset (0);

    // The stroke velocity is read through the table at the note-on.
    set (MPEModulator::GestureCC, MPEModulator::Stroke);
    // Full velocity is 1 before the table and 0 behind the falling curve.
    play (0, 1, 127);
    EXPECT_NEAR (next (0), 0.0f, 0.01f);
}

TEST_F (MPEModulatorTest, StartValuesFollowTheDefaultAndTheStrokeGlidesOverTheSmoothingTime)
{
    // Press starts at the default scaled by the velocity.
    set (MPEModulator::GestureCC, MPEModulator::Press);
    // With a default of 1 the returned start value is the velocity share itself, here 64 / 127.
    set (MPEModulator::DefaultValue, 1.0f);
    EXPECT_FLOAT_EQ (play (0, 1, 64), 64.0f / 127.0f);
    mpe.reset (0);

    // Stroke glides from the default to the velocity, one pole at 1000 / 10 ms.
    set (MPEModulator::GestureCC, MPEModulator::Stroke);
    set (MPEModulator::DefaultValue, 0.2f);
    set (MPEModulator::SmoothingTime, 10.0f);
    // startVoice returns the default and not the velocity, because the glide only begins with the
    // first rendered sample.
    EXPECT_FLOAT_EQ (play (1, 1, 127), 0.2f);

    // The feedback of the one-pole filter: exp (-0.628) is about 0.533. The first sample is then
    // 0.2 * 0.533 + 0.467, about 0.573, and after 16 samples the remaining distance is 0.8 * b^16,
    // about 0.00003, well inside the tolerance below.
    const auto b = (float) std::exp (-2.0 * juce::MathConstants<double>::pi * 100.0 / 1000.0);
    const auto values = block (1, 16);
    EXPECT_NEAR (values[0], 0.2f * b + (1.0f - b), 1.0e-5f);

    for (size_t i = 1; i < values.size(); ++i)
        EXPECT_GT (values[i], values[i - 1]);

    EXPECT_NEAR (values.back(), 1.0f, 1.0e-3f);
    mpe.reset (1);

    // Without smoothing it jumps.
    set (MPEModulator::SmoothingTime, 0.0f);
    play (2, 1, 127);
    EXPECT_FLOAT_EQ (next (2), 1.0f);
}

TEST_F (MPEModulatorTest, MonophonicModeCombinesTheChannels)
{
    // From here on all voices share one state, and each gesture value is combined over the
    // channels before it reaches that state.
    set (EnvelopeModulator::Monophonic, 1.0f);
    set (MPEModulator::SmoothingTime, 0.0f);
    set (MPEModulator::GestureCC, MPEModulator::Press);

    play (0, 2);
    play (1, 3);
    mpe.handleVezuEvent (event (juce::MidiMessage::channelPressureChange (2, 40)));
    mpe.handleVezuEvent (event (juce::MidiMessage::channelPressureChange (3, 90)));
    // Voice 0 was started on channel 2 but follows the 90 from channel 3, since the largest
    // pressure of all channels counts.
    EXPECT_NEAR (next (0), mapped (90.0f / 127.0f), 1.0e-6f);

    // Channel 3 going to 0 must bring back the 40 of channel 2. This works only if each channel's
    // last value is stored, as a single running maximum would have lost it.
    mpe.handleVezuEvent (event (juce::MidiMessage::channelPressureChange (3, 0)));
    EXPECT_NEAR (next (1), mapped (40.0f / 127.0f), 1.0e-6f);

    // Glide keeps the bend farthest from the centre.
    set (MPEModulator::GestureCC, MPEModulator::Glide);
    play (0, 2);
    mpe.handleVezuEvent (event (juce::MidiMessage::pitchWheel (2, 8192 + 1000)));
    mpe.handleVezuEvent (event (juce::MidiMessage::pitchWheel (5, 8192 - 1500)));
    // The bend of -1500 gives about 0.134, which is 0.366 from the centre, and beats the +1000 of
    // channel 2 at about 0.744, only 0.244 away. No voice was started on channel 5, yet its bend
    // counts.
    EXPECT_NEAR (next (0), mapped ((-1500.0f / 2048.0f) * 0.5f + 0.5f), 1.0e-6f);

    // The last reset lets the shared state go and forgets the channels.
    mpe.reset (0);
    // Voice 0 was started twice without a reset between, and still one reset per voice is enough
    // to end the shared state, which is reached as voice -1.
    mpe.reset (1);
    EXPECT_FALSE (mpe.getStateForVoice (-1)->isActive);
    EXPECT_FLOAT_EQ (mpe.getStateForVoice (-1)->target, 0.0f);
}

// Tests the channel store by itself. Each update stores a value for one channel and returns the
// combination of all channels, so a call with a channel outside 1 ... 16 is also a way to read the
// combination without changing it.
TEST (MPEModulatorChannels, ChannelsOutsideTheRangeStoreNothing)
{
    MPEModulator::ChannelValues store;
    EXPECT_FLOAT_EQ (store.update (MPEModulator::Slide, 4, 0.3f), 0.3f);
    // The answer stays 0.3: the 0.9 is neither stored nor returned.
    EXPECT_FLOAT_EQ (store.update (MPEModulator::Slide, 0, 0.9f), 0.3f);
    EXPECT_FLOAT_EQ (store.update (MPEModulator::Slide, 17, 0.9f), 0.3f);
    // Stroke is not combined from the channels: 0.3 goes in and 1 comes back.
    EXPECT_FLOAT_EQ (store.update (MPEModulator::Stroke, 4, 0.3f), 1.0f);

    // A tie goes to the later channel.
    store.update (MPEModulator::Glide, 1, 0.25f);
    // 0.25 and 0.75 are both 0.25 away from the centre, so only the order of the channels decides.
    EXPECT_FLOAT_EQ (store.update (MPEModulator::Glide, 2, 0.75f), 0.75f);

    store.clear();
    EXPECT_FLOAT_EQ (store.update (MPEModulator::Slide, 0, 0.0f), 0.0f);
    // A cleared store rests at the centre for Glide and at 0 for Slide, so clearing must not write
    // the same value for every gesture.
    EXPECT_FLOAT_EQ (store.update (MPEModulator::Glide, 0, 0.0f), 0.5f);
}

TEST_F (MPEModulatorTest, AReleasedVoiceStopsOnceItsOutputReachesZero)
{
    set (MPEModulator::GestureCC, MPEModulator::Press);
    set (MPEModulator::SmoothingTime, 0.0f);

    // Target 0 at the note-off: released, and done once the output is 0.
    play (0, 1);
    // Rendering one sample brings the voice's output to its target of 0 before the note-off,
    // because isPlaying looks at the output and not at the note-off alone.
    next (0);
    mpe.stopVoice (0);
    EXPECT_TRUE (mpe.getStateForVoice (0)->stopped);
    EXPECT_FALSE (mpe.isPlaying (0));

    // A target above 0 keeps the voice going.
    set (MPEModulator::GestureCC, MPEModulator::Slide);
    play (1, 1);
    next (1);
    mpe.stopVoice (1);
    EXPECT_TRUE (mpe.isPlaying (1));

    // Below full intensity (and in the monophonic mode) it never reports stopping.
    set (MPEModulator::SmoothedIntensity, 0.5f);
    EXPECT_TRUE (mpe.isPlaying (0));
    set (MPEModulator::SmoothedIntensity, 1.0f);
    EXPECT_FALSE (mpe.isPlaying (0));
    set (EnvelopeModulator::Monophonic, 1.0f);
    EXPECT_TRUE (mpe.isPlaying (0));
}

TEST_F (MPEModulatorTest, TheActiveListHoldsAtMost255Voices)
{
    MPEModulator many (mc.host(), "many", 300, Modulation::GainMode);
    prepare (many);

    // Starting more voices than the list can hold has to be harmless: the last 45 starts add no
    // entry.
    for (int i = 0; i < 300; ++i)
        many.startVoice (i);

    EXPECT_EQ (many.getNumActiveStates(), MPEModulator::maxActiveStates);

    // Starting a voice again adds no second entry.
    many.reset (0);
    // Voice 1 is still in the list. The reset of voice 0 left 254 entries, and a duplicate would
    // bring the count back to 255.
    many.startVoice (1);
    EXPECT_EQ (many.getNumActiveStates(), MPEModulator::maxActiveStates - 1);
}

TEST_F (MPEModulatorTest, SmoothingReachesEveryStateAndAnEqualTimeChangesNothing)
{
    // The time is set while the shared state is in use, and the check after switching back shows
    // that the voices' own states were given it as well.
    set (EnvelopeModulator::Monophonic, 1.0f);
    set (MPEModulator::SmoothingTime, 30.0f);
    EXPECT_FLOAT_EQ (mpe.getStateForVoice (-1)->getSmoothingTime(), 30.0f);

    set (EnvelopeModulator::Monophonic, 0.0f);

    for (int v = 0; v < 8; ++v)
        EXPECT_FLOAT_EQ (mpe.getStateForVoice (v)->getSmoothingTime(), 30.0f) << v;

    // The feedback is compared exactly, so even a small change from setting the same time again
    // would fail.
    const auto b = mpe.getStateForVoice (3)->getFeedback();
    set (MPEModulator::SmoothingTime, 30.0f);
    EXPECT_EQ (mpe.getStateForVoice (3)->getFeedback(), b);

    set (MPEModulator::SmoothingTime, 0.0f);
    // A feedback of 0 keeps nothing of the previous output, which is why a smoothing time of 0
    // makes the value jump.
    EXPECT_EQ (mpe.getStateForVoice (3)->getFeedback(), 0.0f);
}

TEST (MPEModulatorModes, DefaultsAndUnitsFollowTheModulationMode)
{
    BareModuleHost mc;

    const struct
    {
        int mode;
        int gesture;
        float defaultValue, intensity; // in the mode's units
        // What is set in the mode's units beside what is kept. In pitch mode a default of 6 is
        // stored as 6 / 12 * 0.5 + 0.5 = 0.75, and -24 would fall below 0 and is limited to it.
        // The intensity keeps its sign, so -6 is stored as -0.5. In pan mode 100 takes the place
        // of 12.
        float defaultIn, storedDefault, intensityIn, storedIntensity;
    } cases[] = {
        { Modulation::GainMode, MPEModulator::Press, 0.0f, 1.0f, 0.25f, 0.25f, 0.5f, 0.5f },
        { Modulation::GainMode, MPEModulator::Press, 0.0f, 1.0f, 3.0f, 1.0f, 0.5f, 0.5f },
        { Modulation::PitchMode, MPEModulator::Glide, 0.0f, 0.0f, 6.0f, 0.75f, 12.0f, 1.0f },
        { Modulation::PitchMode, MPEModulator::Glide, 0.0f, 0.0f, -24.0f, 0.0f, -6.0f, -0.5f },
        { Modulation::PanMode, MPEModulator::Glide, 0.5f, 0.0f, 50.0f, 0.75f, 50.0f, 0.5f },
        { Modulation::GlobalMode, MPEModulator::Glide, 0.5f, 0.0f, 0.6f, 0.6f, 0.2f, 0.2f },
    };

    for (const auto& c : cases)
    {
        // The mode is fixed by the constructor, so each case needs a modulator of its own.
        MPEModulator m (mc.host(), "m", 4, c.mode);
        EXPECT_EQ (m.getGesture(), c.gesture) << c.mode;
        EXPECT_FLOAT_EQ (m.getDefaultValue (MPEModulator::GestureCC), (float) c.gesture);
        EXPECT_FLOAT_EQ (m.getDefaultValue (MPEModulator::DefaultValue), c.defaultValue) << c.mode;
        EXPECT_FLOAT_EQ (m.getDefaultValue (MPEModulator::SmoothedIntensity), c.intensity) << c.mode;
        EXPECT_FLOAT_EQ (m.getDefaultValue (MPEModulator::SmoothingTime), 200.0f);

        // Press scales the start by the velocity: full velocity leaves the default.
        m.handleVezuEvent (event (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127)));
        m.setAttribute (MPEModulator::DefaultValue, c.defaultIn, juce::dontSendNotification);
        m.setAttribute (MPEModulator::SmoothedIntensity, c.intensityIn, juce::dontSendNotification);
        // startVoice returns the stored 0 ... 1 value and getIntensity the stored intensity, while
        // getAttribute converts back to the mode's units.
        EXPECT_FLOAT_EQ (m.startVoice (0), c.storedDefault) << c.mode << " " << c.defaultIn;
        EXPECT_FLOAT_EQ (m.getIntensity(), c.storedIntensity) << c.mode << " " << c.intensityIn;
        EXPECT_NEAR (m.getAttribute (MPEModulator::SmoothedIntensity), c.intensityIn, 1.0e-5f);
    }
}

TEST_F (MPEModulatorTest, TheStateRoundTripsAndMissingPropertiesReadAsZero)
{
    set (MPEModulator::GestureCC, MPEModulator::Lift);
    set (MPEModulator::SmoothingTime, 75.0f);
    set (MPEModulator::DefaultValue, 0.4f);
    set (MPEModulator::SmoothedIntensity, 0.6f);
    juce::Array<Table::CurvePoint> curve;
    curve.add ({ 0.0f, 0.3f, 0.5f });
    curve.add ({ 1.0f, 0.9f, 0.5f });
    mpe.getGestureTable()->setPoints (curve);

    const auto stored = mpe.exportAsValueTree();
    EXPECT_EQ (stored["Type"].toString(), "MPEModulator");

    // The copy has the same mode as the source, as attributes are read back in the units of the
    // mode.
    MPEModulator copy (mc.host(), "mpe", 8, Modulation::GainMode);
    copy.restoreFromValueTree (stored);

    // Counting from 0 includes the parameters inherited from the envelope base, such as
    // "Monophonic".
    for (int i = 0; i < MPEModulator::numTotalParameters; ++i)
        EXPECT_FLOAT_EQ (copy.getAttribute (i), mpe.getAttribute (i)) << i;

    EXPECT_EQ (copy.getGestureTable()->toBase64String(), mpe.getGestureTable()->toBase64String());
    EXPECT_EQ (copy.exportAsValueTree()["Table"], stored["Table"]);

    // A ValueTree is a reference to shared data, so without createCopy the removals would also
    // change the stored tree.
    auto partial = stored.createCopy();
    partial.removeProperty ("SmoothedIntensity", nullptr);
    partial.removeProperty ("GestureCC", nullptr);
    // The copy already holds an intensity of 0.6 and the Lift gesture. A missing property must
    // overwrite them with 0 or no gesture, and not leave them as they were.
    copy.restoreFromValueTree (partial);
    EXPECT_FLOAT_EQ (copy.getIntensity(), 0.0f);
    EXPECT_EQ (copy.getGesture(), MPEModulator::NoGesture);

    // Without a gesture nothing but the start value reaches the voice.
    copy.setAttribute (MPEModulator::SmoothingTime, 0.0f, juce::dontSendNotification);
    // The copy has not been prepared so far, which it must be before it renders.
    prepare (copy);
    copy.handleVezuEvent (event (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
    const auto start = copy.startVoice (0);
    // A note-off with velocity 100 would move a voice under Lift, the gesture the copy had before,
    // so an unchanged output shows that the gesture is really off.
    copy.handleVezuEvent (event (juce::MidiMessage::noteOff (1, 60, (juce::uint8) 100)));
    EXPECT_FLOAT_EQ (block (0, 1, &copy)[0], start);

    // The defaults come back on reset, "Monophonic" stays.
    copy.setAttribute (EnvelopeModulator::Monophonic, 1.0f, juce::dontSendNotification);
    copy.resetToDefaults();

    // The loop begins at the modulator's first own parameter, since resetToDefaults leaves
    // "Monophonic" alone.
    for (int i = MPEModulator::GestureCC; i < MPEModulator::numTotalParameters; ++i)
        EXPECT_FLOAT_EQ (copy.getAttribute (i), copy.getDefaultValue (i)) << i;

    EXPECT_EQ (copy.getAttribute (EnvelopeModulator::Monophonic), 1.0f);
    // The curve is reset too: its first point was at 0.3.
    EXPECT_EQ (copy.getGestureTable()->getPointsCopy().getFirst().y, 0.0f);
}

TEST_F (MPEModulatorTest, TheTableNamesInputsAsPitchBendForGlideAndAsControllerValuesOtherwise)
{
    auto* table = mpe.getGestureTable();
    set (MPEModulator::GestureCC, MPEModulator::Glide);
    // Under Glide the text is a signed distance from the wheel's centre, so the middle of the
    // table reads 0. Under Slide the same axis runs up to 127, and the output is shown in percent.
    EXPECT_EQ (table->getXValueText (1.0f), "8192");
    EXPECT_EQ (table->getXValueText (0.5f), "0");
    set (MPEModulator::GestureCC, MPEModulator::Slide);
    EXPECT_EQ (table->getXValueText (1.0f), "127");
    EXPECT_EQ (table->getYValueText (0.5f), "50%");
}

TEST_F (MPEModulatorTest, ALinkedTableReadsMidiValuesUntilAGestureIsApplied)
{
    MPEModulator other{ mc.host(), "other", 8, Modulation::GainMode };
    set (MPEModulator::GestureCC, MPEModulator::Glide);
    ASSERT_TRUE (mpe.linkTo (diza::ExternalData::DataType::Table, other, 0, 0));

    // Fetched after linking, because the modulator now uses the table of the other one and a
    // pointer taken earlier would name the old table.
    auto* table = mpe.getGestureTable();
    ASSERT_EQ (table, other.getGestureTable());
    EXPECT_EQ (table->getXValueText (1.0f), "127");
    EXPECT_EQ (table->getXValueText (0.5f), "64");

    // The gesture is the same as before, but setting it has to be carried out again: this is what
    // gives the newly linked table its pitch-bend text.
    set (MPEModulator::GestureCC, MPEModulator::Glide);
    EXPECT_EQ (table->getXValueText (0.5f), "0");
}

TEST_F (MPEModulatorTest, TheAudioPathDoesNotAllocate)
{
    set (MPEModulator::GestureCC, MPEModulator::Slide);
    // The events and the output buffer are built before the counter, so that only the modulator's
    // own allocations and frees are counted.
    const auto noteOn = event (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100));
    const auto slide = event (juce::MidiMessage::controllerEvent (2, 74, 100));
    const auto noteOff = event (juce::MidiMessage::noteOff (2, 60, (juce::uint8) 0));
    std::vector<float> out (16);

    ScopedAllocationCounter allocations;

    for (int i = 0; i < 4; ++i)
    {
        mpe.handleVezuEvent (noteOn);
        mpe.startVoice (i);
        mpe.handleVezuEvent (slide);
        mpe.setCurrentVoice (i);
        mpe.referToScratch (out.data(), 16);
        mpe.calculateBlock (0, 16);
        mpe.handleVezuEvent (noteOff);
        mpe.stopVoice (i);
        // The result does not matter here. The call is made because it belongs to the audio path
        // and must not allocate either.
        mpe.isPlaying (i);
        mpe.reset (i);
    }

    EXPECT_EQ (allocations.getCount(), 0);
    EXPECT_EQ (allocations.getFreeCount(), 0);
}

TEST (MPEModulatorConnection, TheMpeDataBypassesItUnlessTheModeIsOnAndItIsConnected)
{
    BareModuleHost mc;
    auto& data = mc.host()->getMidiAutomationHandler()->getMPEData();
    // Held by pointer so that the test can destroy it while the MPE data lives on.
    auto mpe = std::make_unique<MPEModulator> (mc.host(), "mpe", 4, Modulation::GainMode);

    EXPECT_TRUE (mpe->isBypassed());

    data.setMpeMode (true);
    EXPECT_TRUE (mpe->isBypassed());

    data.addConnection (mpe.get(), juce::dontSendNotification);
    EXPECT_FALSE (mpe->isBypassed());

    // Switching the mode off bypasses the modulator but keeps its connection, so switching it on
    // again is enough to bring it back.
    data.setMpeMode (false);
    EXPECT_TRUE (mpe->isBypassed());
    data.setMpeMode (true);
    EXPECT_FALSE (mpe->isBypassed());

    // A stored "Bypassed" does not decide either way.
    auto stored = mpe->exportAsValueTree();
    stored.setProperty ("Bypassed", true, nullptr);
    mpe->restoreFromValueTree (stored);
    EXPECT_FALSE (mpe->isBypassed());

    MPEModulator unconnected (mc.host(), "other", 4, Modulation::GainMode);
    // The opposite case: a stored "not bypassed" cannot wake a modulator that has no connection.
    stored.setProperty ("Bypassed", false, nullptr);
    unconnected.restoreFromValueTree (stored);
    EXPECT_TRUE (unconnected.isBypassed());

    // Destroying it leaves the connections.
    mpe.reset();
    EXPECT_EQ (data.getNumConnectedModulators(), 0);
}

TEST (MPEModulatorConnection, ClearingTheMpeDataBypassesItsModulatorsAndTellsOfTheirDefaultValue)
{
    BareModuleHost mc;
    auto& data = mc.host()->getMidiAutomationHandler()->getMPEData();
    MPEModulator mpe (mc.host(), "mpe", 4, Modulation::GainMode);
    data.setMpeMode (true);
    data.addConnection (&mpe, juce::dontSendNotification);
    ASSERT_FALSE (mpe.isBypassed());

    // Attribute 4 sits in slot 4 of the first attribute sender (sender 3).
    auto* sender = mpe.getDispatcher().getSlotSender (3);
    ASSERT_NE (sender, nullptr);
    // Empties what the setup above left waiting, so that a mark on slot 4 after the clear can only
    // come from the clear.
    sender->flush (dispatch::DispatchType::sendNotificationAsync);
    ASSERT_FALSE (sender->getPending (dispatch::DispatchType::sendNotificationAsync).isSet (4));

    data.clear();
    EXPECT_TRUE (mpe.isBypassed());
    EXPECT_EQ (data.getNumConnectedModulators(), 0);
    // The change is looked for among the waiting ones, so the test does not depend on asynchronous
    // messages being delivered.
    EXPECT_TRUE (sender->getPending (dispatch::DispatchType::sendNotificationAsync).isSet (4));
}

} // namespace
} // namespace vezu::test
