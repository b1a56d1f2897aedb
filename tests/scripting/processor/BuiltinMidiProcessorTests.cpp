// The seven small built-in MIDI processors: event sequences in, the events that pass and the
// events they queue out.

#include "scripting/processor/BuiltinMidiProcessors.h"
#include "scripting/processor/HardcodedTestSupport.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/sampler/ModulatorSamplerSoundPool.h"
#include "scripting/content/ScriptingContent.h"

#include <algorithm>
#include <future>

namespace vezu::test
{
namespace
{
// Feeds event sequences to built-in MIDI processors and compares the outcome as text, so that a
// whole sequence reads as one line. A test creates a processor by its factory index, turns its
// controls by name, and passes the events through output(), which lists what got through and then
// what was queued, marked with a plus. A processor keeps its memory of keys between calls, so
// several tests send events in stages to the same one. The group test works differently: it builds
// its own sampler as the owner and reads the group that is active after a rendered block.
juce::String builtinMidiProcessorDescribe (const VezuEvent& e)
{
    const auto c = " c" + juce::String (e.getChannel());

    if (e.isNoteOn())
        return "on " + juce::String (e.getNoteNumber()) + " " + juce::String (e.getVelocity()) + c;

    // A note-off's velocity is left out, so no expectation here depends on it.
    if (e.isNoteOff())
        return "off " + juce::String (e.getNoteNumber()) + c;

    if (e.isController())
        return "cc " + juce::String (e.getNumber()) + " " + juce::String (e.getValue()) + c;

    // An event of another kind still leaves a word in the text, so it cannot slip through a
    // comparison unnoticed.
    return "other";
}

struct BuiltinFixture : HardcodedFixture
{
    void set (HardcodedScriptProcessor& p, const char* name, float value)
    {
        const auto index = p.getControlIndex (name);
        ASSERT_GE (index, 0) << name;
        p.setControlValue (index, value);
    }

    /** The events that passed (not ignored), then what was queued (sorted, as ids vary). */
    juce::StringArray output (HardcodedScriptProcessor& p, const std::vector<VezuEvent>& in)
    {
        juce::StringArray result;

        // run() returns the events as the processor left them, so a changed number or channel
        // shows here. The queue is read after the last event, which puts the queued ones at the
        // end even if they arose earlier.
        for (const auto& e : run (p, in))
            if (!e.isIgnored())
                result.add (builtinMidiProcessorDescribe (e));

        juce::StringArray extra;

        for (const auto& e : queued())
            if (!e.isIgnored())
                extra.add ("+" + builtinMidiProcessorDescribe (e));

        // Sorting puts "+off" before "+on", so the expectations say which events were queued but
        // not in what order.
        extra.sort (false);
        result.addArray (extra);
        return result;
    }
};

// The values are factory indexes, 4 for legato up to 10 for muter, and have to follow the
// factory's order. The enum is unscoped so that they convert to the int that create() takes.
enum Index
{
    legato = 4,
    swapper,
    releaseTrigger,
    ccToNote,
    channelFilter,
    channelSetter,
    muter
};
} // namespace

TEST_F (BuiltinFixture, EventSequencesGiveTheirOutputPerType)
{
    using Settings = std::vector<std::pair<const char*, float>>;

    struct Case
    {
        const char* what;
        int type;
        Settings settings;
        // Sent in one run to one processor, so later events meet the state that earlier ones left.
        std::vector<VezuEvent> in;
        juce::StringArray expected;
    };

    // In the second legato row 64 is released after 60, 62, 64: 62 returns, not 60, with 64's
    // velocity of 80. In the generator's row key 60 is held and controller 2 at 50 plays it with
    // velocity 50; the value 0, controller 3 and the 70 after the release play nothing. The keys
    // themselves are swallowed there, while the controllers pass.
    const Case cases[] = {
        { "legato: B's release brings A back with B's velocity",
          legato,
          {},
          { noteOn (60, 100), noteOn (64, 80), noteOff (64) },
          { "on 60 100 c1", "on 64 80 c1", "+off 60 c1", "+off 64 c1", "+on 60 80 c1" } },
        { "legato: the memory is one key deep",
          legato,
          {},
          { noteOn (60, 100), noteOn (62, 90), noteOn (64, 80), noteOff (64) },
          { "on 60 100 c1", "on 62 90 c1", "on 64 80 c1", "+off 60 c1", "+off 62 c1", "+off 64 c1", "+on 62 80 c1" } },
        { "swapper: both numbers swap, others pass",
          swapper,
          { { "FirstCC", 1 }, { "SecondCC", 7 } },
          { cc (1, 10), cc (7, 20), cc (3, 30) },
          { "cc 7 10 c1", "cc 1 20 c1", "cc 3 30 c1" } },
        { "swapper: equal numbers stay",
          swapper,
          { { "FirstCC", 5 }, { "SecondCC", 5 } },
          { cc (5, 1) },
          { "cc 5 1 c1" } },
        { "release trigger: the release plays the note-on's velocity",
          releaseTrigger,
          {},
          { noteOn (60, 90), noteOff (60) },
          { "+on 60 90 c1" } },
        { "cc to note: the selected controller plays the last key",
          ccToNote,
          { { "ccSelector", 2 } },
          { noteOn (60), cc (2, 50), cc (2, 0), cc (3, 40), noteOff (60), cc (2, 70) },
          { "cc 2 50 c1", "cc 2 0 c1", "cc 3 40 c1", "cc 2 70 c1", "+on 60 50 c1" } },
        { "channel filter: only its channel passes",
          channelFilter,
          { { "channelNumber", 2 } },
          { noteOn (60, 100, 1), noteOn (61, 100, 2), cc (1, 1, 3), cc (1, 2, 2) },
          { "on 61 100 c2", "cc 1 2 c2" } },
        { "channel setter: every event moves",
          channelSetter,
          { { "channelNumber", 5 } },
          { noteOn (60, 100, 1), noteOff (60, 3), cc (1, 1, 16) },
          { "on 60 100 c5", "off 60 c5", "cc 1 1 c5" } },
        { "muter: note-ons go, the rest passes",
          muter,
          { { "ignoreButton", 1 } },
          { noteOn (60), cc (1, 1), noteOff (60) },
          { "cc 1 1 c1" } },
    };

    for (const auto& c : cases)
    {
        auto p = create (c.type);
        // Leaves the test before the null pointer is used.
        ASSERT_NE (p, nullptr) << c.what;

        for (const auto& [name, value] : c.settings)
            set (*p, name, value);

        EXPECT_EQ (output (*p, c.in).joinIntoString (", "), c.expected.joinIntoString (", ")) << c.what;
    }
}

TEST_F (BuiltinFixture, TheMuterLetsTheNoteOffsOfSeenKeysThroughOnlyWhileFixingStuckNotes)
{
    for (const auto fix : { false, true })
    {
        auto p = create (muter);
        // Set before the first key, so that key 60 is noted while its note-on still passes.
        set (*p, "fixStuckNotes", fix ? 1.0f : 0.0f);
        EXPECT_EQ (output (*p, { noteOn (60) }).joinIntoString (", "), "on 60 100 c1");
        set (*p, "ignoreButton", 1);
        // 60 sounded before muting and 62 was muted but seen, so both note-offs pass with the fix
        // on. 64 was never pressed, so its note-off is dropped either way.
        EXPECT_EQ (output (*p, { noteOn (62), noteOff (60), noteOff (62), noteOff (64) }).joinIntoString (", "),
                   fix ? "off 60 c1, off 62 c1" : "")
            << fix;
    }
}

TEST_F (BuiltinFixture, TheChannelFilterInMpeModePassesTheMemberChannelsAndChannelOneAfterAControlChange)
{
    auto p = create (channelFilter);
    auto& filter = dynamic_cast<ChannelFilterScriptProcessor&> (*p);
    // Called directly in place of a host that switches MPE on.
    filter.mpeModeChanged (true);

    auto passing = [&]
    {
        juce::StringArray channels;

        // One note-on for each MIDI channel; a channel counts as passing when its event comes back
        // not ignored.
        for (int c = 1; c <= 16; ++c)
            if (!run (*p, { noteOn (60, 100, c) })[0].isIgnored())
                channels.add (juce::String (c));

        return channels.joinIntoString (" ");
    };

    EXPECT_EQ (passing(), "2 3 4 5 6 7 8 9 10 11 12 13 14 15 16");

    set (*p, "mpeStart", 3);
    set (*p, "mpeEnd", 5);
    // Channel 1 was blocked above and now passes beside the members 3 to 5, as the two control
    // changes also update that part of the filter.
    EXPECT_EQ (passing(), "1 3 4 5");
}

TEST_F (BuiltinFixture, TheReleaseTriggerLowersTheVelocityByTheTimeHeldAndSendsNothingBelowOne)
{
    auto p = create (releaseTrigger);
    set (*p, "TimeAttenuate", 1);
    set (*p, "Time", 1.0f);

    // The default table is the rising line; a table at 0 everywhere sends nothing.
    EXPECT_EQ (output (*p, { noteOn (60, 100), noteOff (60) }).joinIntoString (", "), "");

    auto* table = dynamic_cast<SampleLookupTable*> (p->getTable (0));
    ASSERT_NE (table, nullptr);
    // Two points at height 0.5 make the table read 0.5 wherever it is looked up, so the hold time
    // no longer matters: 100 * 0.5 = 50. With the rising line a key held for no time reads 0,
    // which gives velocity 0 and no note.
    juce::Array<Table::CurvePoint> flat;
    flat.add ({ 0.0f, 0.5f, 0.5f });
    flat.add ({ 1.0f, 0.5f, 0.5f });
    table->setPoints (flat);
    EXPECT_EQ (output (*p, { noteOn (60, 100), noteOff (60) }).joinIntoString (", "), "+on 60 50 c1");
}

TEST_F (BuiltinFixture, TheReleaseTriggerMakesItsHoldersOnceWhateverTheRestores)
{
    auto p = create (releaseTrigger);
    auto& trigger = dynamic_cast<ReleaseTriggerScriptProcessor&> (*p);
    const auto state = p->exportAsValueTree();

    // A restore runs onInit again. If each run added its holders to the old ones, three restores
    // would leave 4 * 128 = 512.
    for (int i = 0; i < 3; ++i)
        p->restoreFromValueTree (state);

    EXPECT_EQ (trigger.getNumMessageHolders(), 128);
}

TEST_F (BuiltinFixture, TheControllerToNoteGeneratorWithOnePairTakesPairZeroInsteadOfDrawingForever)
{
    auto p = create (ccToNote);
    auto& generator = dynamic_cast<CCToNoteProcessor&> (*p);

    // Selected number 0 and the starting group count of 1: the second controller draws a pair.
    auto done = std::async (std::launch::async, [&] { return output (*p, { noteOn (60), cc (0, 10), cc (0, 20) }); });
    // The events run on another thread, so a draw that never ends becomes a failed assertion after
    // 20 seconds at this line.
    ASSERT_EQ (done.wait_for (std::chrono::seconds (20)), std::future_status::ready);
    EXPECT_EQ (done.get().joinIntoString (", "), "cc 0 10 c1, cc 0 20 c1, +on 60 10 c1, +on 60 20 c1");
    EXPECT_EQ (generator.getCurrentPair(), 0);
}

TEST_F (BuiltinFixture, TheControllerToNoteGeneratorPicksItsSamplersGroupsInsteadOfTheRoundRobin)
{
    ModulatorSamplerSoundPool::install();
    ModulatorSampler sampler (mc.host(), "Sampler", 8);
    // Four groups make two pairs, so a draw that must differ from the current pair has one
    // possible result and the groups below are predictable.
    sampler.setRRGroupAmount (4);
    sampler.prepareToPlay (48000.0, 256);

    // The factory hands over the sampler as owner. create() would use the root chain, which has no
    // groups to choose from.
    MidiProcessorFactoryType factory (&sampler);
    std::unique_ptr<Processor> made (factory.createProcessor (ccToNote, "P"));
    auto* p = dynamic_cast<HardcodedScriptProcessor*> (made.get());
    ASSERT_NE (p, nullptr);
    // create() does this for the other tests; here the processor is made by hand.
    p->prepareToPlay (48000.0, 256);
    EXPECT_FALSE (sampler.isRoundRobinEnabled()) << "switched off when it starts";

    // Bypassing gives the round robin back to the sampler, and ending the bypass takes it away
    // again.
    set (*p, "Bypass", 1);
    EXPECT_TRUE (sampler.isRoundRobinEnabled());
    set (*p, "Bypass", 0);
    EXPECT_FALSE (sampler.isRoundRobinEnabled());

    // The selector's first item is controller 1; it also reads the sampler's 4 groups (2 pairs).
    set (*p, "ccSelector", 1);

    // Flipped: 2 p + 2; then a new pair (the other one) unflipped: 2 p + 1.
    const std::pair<std::vector<VezuEvent>, int> steps[] = { { { noteOn (60), cc (1, 10) }, 2 },
                                                             { { cc (1, 20) }, 3 },
                                                             { { cc (1, 30) }, 4 } };

    // With p counted from 0, the first controller plays pair 0 flipped, 2 * 0 + 2 = 2. The second
    // draws pair 1 unflipped, 2 * 1 + 1 = 3, and the third flips it, 2 * 1 + 2 = 4.
    for (const auto& [events, group] : steps)
    {
        // No expected group is -1, so a render that did not reach the assignment fails the
        // comparison.
        int active = -1;
        run (*p, events);
        runOnOtherThread (
            [&]
            {
                mc.getKillStateHandler().registerAudioThread();
                VezuEventList none;
                juce::AudioSampleBuffer out (2, 256);
                out.clear();
                // The group is read after the sampler has rendered a block. The block gets no
                // events of its own, so the choice comes from the run before it.
                sampler.renderNextBlock (out, none);
                active = sampler.getActiveGroupForEvent (-1);
                mc.getKillStateHandler().unregisterAudioThread();
            });
        EXPECT_EQ (active, group);
    }
}

TEST_F (BuiltinFixture, TheReleaseTriggersContentHasItsOwnColour)
{
    auto p = create (releaseTrigger);
    EXPECT_EQ (p->getContent()->getContentColour(), juce::Colour (0xff8c78c8));
    // The swapper stands for the colour of a processor that sets none of its own.
    EXPECT_EQ (create (swapper)->getContent()->getContentColour(), juce::Colour (0xff777777));
}

} // namespace vezu::test
