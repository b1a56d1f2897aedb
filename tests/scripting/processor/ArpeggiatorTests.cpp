// The arpeggiator: held keys and settings in, the notes of each step (number, channel, length)
// out, at the default tempo of 120 BPM with 48 kHz blocks of 512 samples; and its controls
// turned from another thread while notes play.

#include "scripting/processor/Arpeggiator.h"
#include "scripting/processor/HardcodedTestSupport.h"

#include <atomic>
#include <thread>

namespace vezu::test
{
namespace
{
// Drives an arpeggiator one event at a time and turns what it queues into short text that a table
// of expected steps can match. make() has to come first, since the other helpers work on the
// processor it stores; settings and slider packs follow, then the key presses, then hand-made
// timer events that stand in for the running clock. Reading the queue also empties it, so the text
// of a step holds that step's events alone. The last test leaves the text aside and runs the
// processor directly against a second thread.
struct ArpFixture : HardcodedFixture
{
    Arpeggiator& make()
    {
        // The owner's four timer slots are free for each new arpeggiator.
        processor = nullptr;

        // The old processor is destroyed before its slots are stopped, so it cannot take one
        // again, and the new one starts with no interval left over from the previous case.
        for (int i = 0; i < 4; ++i)
            mc.root().stopSynthTimer (i);

        processor = create (11);
        // A reference cast throws std::bad_cast when the factory made another type, so no test
        // goes on with the wrong processor.
        return dynamic_cast<Arpeggiator&> (*processor);
    }

    void set (const char* name, float value)
    {
        const auto index = processor->getControlIndex (name);
        // ASSERT_GE needs a void function and returns only from here. A wrong name is reported and
        // its value is not set, but the calling test goes on.
        ASSERT_GE (index, 0) << name;
        processor->setControlValue (index, value);
    }

    /** What one event made the arpeggiator queue: "60/1" for a note-on of note 60 on channel 1,
        "-4500" for a note-off that many samples after the event. */
    juce::String step (VezuEvent e)
    {
        run (*processor, { e });
        juce::StringArray parts;

        for (const auto& q : queued())
        {
            // Velocities are left out of the text, and the parts keep the order of the queue.
            if (q.isNoteOn())
                parts.add (juce::String (q.getNoteNumber()) + "/" + juce::String (q.getChannel()));
            else if (q.isNoteOff())
                parts.add ("-" + juce::String ((int) q.getTimeStamp() - (int) e.getTimeStamp()));
        }

        return parts.joinIntoString (" ");
    }

    juce::String timerStep()
    {
        auto& arp = dynamic_cast<Arpeggiator&> (*processor);
        // The event carries the arpeggiator's own slot, because a timer event for another slot
        // does not reach its callback. Each call advances exactly one step, whatever the tempo.
        return step (VezuEvent::makeTimerEvent ((juce::uint8) arp.getIndex(), 0));
    }

    std::unique_ptr<HardcodedScriptProcessor> processor;
};
} // namespace

TEST_F (ArpFixture, KeysAndSettingsGiveTheNotesChannelsAndLengthsOfEachStep)
{
    using Settings = std::vector<std::pair<const char*, float>>;

    struct Case
    {
        const char* what;
        std::vector<int> keys;
        // Applied in this order before any key is pressed. OutputChannelSelector counts one above
        // the channel: 6 sends on channel 5.
        Settings settings;
        // Semitones go to pack 0 and are added to the key: 60 with 0, 1, 2, 3 and a stride of -1
        // plays 60, 63, 62, 61, 60. Lengths go to pack 2 as percentages of a step: 50 gives 3000
        // samples. At 100 the note is tied and gets no note-off until the step before a rest,
        // which queues -6000. An empty list leaves its pack as it was made.
        std::vector<float> semitones, lengths;
        int numTimerSteps;
        // Holds numTimerSteps + 1 entries; a rest is an empty string, not a left-out entry.
        juce::StringArray expected; // the key presses' step, then each timer step
    };

    // A step of 1/16 at 120 BPM is 6000 samples: 75 % gives 4500.
    const Case cases[] = {
        { "two octaves down, in press order",
          { 60, 64 },
          { { "OctaveRange", -2 } },
          {},
          {},
          5,
          { "60/1 -4500", "64/1 -4500", "48/1 -4500", "52/1 -4500", "36/1 -4500", "40/1 -4500" } },
        { "stride -1 over four steps walks the packs backwards",
          { 60 },
          { { "NumStepSlider", 4 }, { "StepSkipSlider", -1 } },
          { 0, 1, 2, 3 },
          {},
          4,
          { "60/1 -4500", "63/1 -4500", "62/1 -4500", "61/1 -4500", "60/1 -4500" } },
        { "up-down bounces at both ends",
          { 60, 64, 67 },
          { { "SequenceComboBox", 3 } },
          {},
          {},
          5,
          { "60/1 -4500", "64/1 -4500", "67/1 -4500", "64/1 -4500", "60/1 -4500", "64/1 -4500" } },
        { "a rest plays nothing", { 60, 64 }, {}, {}, { 75, 0, 50, 0 }, 3, { "60/1 -4500", "", "60/1 -3000", "" } },
        { "another output channel",
          { 60, 64 },
          { { "OutputChannelSelector", 6 } },
          {},
          {},
          1,
          { "60/5 -4500", "64/5 -4500" } },
        { "a note raised past 127 plays nothing, the step still advances",
          { 120 },
          { { "NumStepSlider", 2 } },
          { 0, 12 },
          {},
          2,
          { "120/1 -4500", "", "120/1 -4500" } },
        { "one key tied over 100 % steps ends at the rest with the tied step's length",
          { 60 },
          {},
          {},
          { 100, 100, 0, 100 },
          3,
          { "60/1", "-6000", "", "60/1" } },
    };

    for (const auto& c : cases)
    {
        auto& arp = make();

        for (const auto& [name, value] : c.settings)
            set (name, value);

        for (size_t i = 0; i < c.semitones.size(); ++i)
            arp.getSliderPack (0)->setValue ((int) i, c.semitones[i], juce::sendNotificationSync);

        for (size_t i = 0; i < c.lengths.size(); ++i)
            arp.getSliderPack (2)->setValue ((int) i, c.lengths[i], juce::sendNotificationSync);

        // The presses go through in one run, before the queue is read. Keys 60 and 64 must give a
        // single "60/1", so the second press may join the held keys but not play a step itself.
        std::vector<VezuEvent> presses;

        for (auto k : c.keys)
            presses.push_back (noteOn (k));

        run (*processor, presses);
        juce::StringArray actual;
        juce::StringArray firstStep;

        for (const auto& q : queued())
        {
            // The presses carry time stamp 0, so a note-off's stamp is already its distance from
            // them and nothing is subtracted as in step().
            if (q.isNoteOn())
                firstStep.add (juce::String (q.getNoteNumber()) + "/" + juce::String (q.getChannel()));
            else if (q.isNoteOff())
                firstStep.add ("-" + juce::String ((int) q.getTimeStamp()));
        }

        actual.add (firstStep.joinIntoString (" "));

        for (int i = 0; i < c.numTimerSteps; ++i)
            actual.add (timerStep());

        // Joined with bars, a silent step stays visible as a gap, and a mismatch prints the whole
        // sequence.
        EXPECT_EQ (actual.joinIntoString (" | "), c.expected.joinIntoString (" | ")) << c.what;
    }
}

TEST_F (ArpFixture, ThePressedKeysAreConsumedUnlessAnotherOutputChannelIsSet)
{
    make();
    EXPECT_TRUE (run (*processor, { noteOn (60) })[0].isIgnored());

    make();
    // The keys now pass because the arpeggio goes out on a channel other than theirs.
    set ("OutputChannelSelector", 3);
    EXPECT_FALSE (run (*processor, { noteOn (60) })[0].isIgnored());
}

TEST_F (ArpFixture, ReleasingTheLastKeyStopsTheTimerAndResetsTheStep)
{
    auto& arp = make();
    run (*processor, { noteOn (60) });
    timerStep();
    EXPECT_TRUE (arp.isTimerRunning());
    // The press played step 0 and left the index at 1; the timer step played 1 and left it at 2.
    EXPECT_EQ (arp.getStepIndex(), 2);

    run (*processor, { noteOff (60) });
    EXPECT_FALSE (arp.isTimerRunning());
    EXPECT_EQ (arp.getStepIndex(), 0);
    // Asks the owner's slot as well as the arpeggiator, since it is the slot that would go on
    // sending timer events.
    EXPECT_EQ (mc.root().getTimerInterval (arp.getIndex()), 0.0);
}

TEST_F (ArpFixture, EveryPackShowsTheStepThatPlays)
{
    auto& arp = make();

    for (const float mode : { 1.0f, 6.0f })
    {
        set ("SequenceComboBox", mode);
        run (*processor, { noteOn (60) });

        for (int expected : { 0, 1 })
        {
            // The key press itself shows step 0, so only index 1 needs a timer event.
            if (expected == 1)
                timerStep();

            for (int pack = 0; pack < 3; ++pack)
                EXPECT_EQ (arp.getSliderPack (pack)->getHighlightedIndex(), expected)
                    << "mode " << mode << ", pack " << pack;
        }

        // The same arpeggiator serves both modes. This release resets the step, so the second mode
        // starts at index 0 again.
        run (*processor, { noteOff (60) });
    }
}

TEST_F (ArpFixture, ItsParameterIdentifiersNameTheComponentsOfTheirRows)
{
    auto& arp = make();
    // The numbers are positions among the components, so adding or moving one in onInit shifts
    // those after it. -1 means that the identifier names no component.
    const std::pair<const char*, int> rows[] = { { "Bypass", 0 },        { "NumSteps", 2 },
                                                 { "Tempo", 6 },         { "CurrentStep", 10 },
                                                 { "InputChannel", 16 }, { "MPEStartChannel", 18 },
                                                 { "Hold", 20 },         { "MPEEndChannel", -1 } };

    for (const auto& [id, index] : rows)
        EXPECT_EQ (arp.getParameterIndexForIdentifier (id), index) << id;

    EXPECT_EQ (arp.getContent()->getNumComponents(), 28);
}

// Controls turned on one thread while the audio thread plays: the key lists and the sequence
// belong to the audio thread, so ThreadSanitizer sees no race.
TEST_F (ArpFixture, ThreadsTurningTheControlsWhileNotesPlayShareNoState)
{
    auto& arp = make();
    std::atomic<bool> stop{ false };

    std::thread controls (
        [&]
        {
            const std::pair<const char*, float> turns[] = {
                { "SequenceComboBox", 3 },
                { "OctaveRange", 2 },
                { "NumStepSlider", 7 },
                { "Hold", 1 },
                { "StepSkipSlider", -1 },
                { "ChannelSelector", 1 },
                { "ResetButton", 1 },
                { "SequenceComboBox", 5 },
                { "Hold", 0 },
                { "NumStepSlider", 3 },
                { "CurrentValue", 1 },
                { "MPEStartChannel", 4 },
            };

            for (int round = 0; !stop.load(); ++round)
            {
                const auto& [name, value] = turns[(size_t) round % std::size (turns)];
                processor->setControlValue (processor->getControlIndex (name), value);
                // MPE is on for one round in 17. As 17 and the 12 turns share no factor, the
                // switch meets a different control each time until 12 * 17 = 204 rounds have
                // passed.
                arp.mpeModeChanged (round % 17 == 0);
                std::this_thread::yield();
            }
        });

    runOnOtherThread (
        [&]
        {
            // processEvent is called directly here, without run(), so the thread registers itself
            // once around the whole loop.
            mc.getKillStateHandler().registerAudioThread();

            for (int i = 0; i < 3000; ++i)
            {
                // Multiples of 5 press a key, other multiples of 7 release one and the rest are
                // timer steps: i = 35 presses 48 + 11 = 59 and i = 42 releases it. i = 0 takes the
                // first branch, so i - 7 never goes below 0. jmax keeps a negative timer index
                // from wrapping, as -1 would become slot 255.
                auto e = (i % 5 == 0)   ? noteOn (48 + i % 24)
                         : (i % 7 == 0) ? noteOff (48 + (i - 7) % 24)
                                        : VezuEvent::makeTimerEvent ((juce::uint8) juce::jmax (0, arp.getIndex()), 0);
                processor->processEvent (e);

                if (i % 16 == 0)
                {
                    processor->addEventsQueuedElsewhere();
                    // Nothing renders here, so the queue is emptied by hand or it would grow over
                    // the 3000 events.
                    mc.root().getMidiProcessorChain()->getFutureEvents().clear();
                }
            }

            mc.getKillStateHandler().unregisterAudioThread();
        });

    stop.store (true);
    // The lambda holds references to locals of this test, and destroying a std::thread that was
    // not joined ends the program.
    controls.join();
    SUCCEED();
}

} // namespace vezu::test
