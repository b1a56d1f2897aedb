// The frontend's side of the audio road: the host-block splitter, mono hosts, blocks before the
// first prepare, the bypassed path and outgoing MIDI.

#include "FrontendTestSupport.h"

#include "processors/midi/MidiControllerAutomationHandler.h"
#include "runtime/events/VezuEvent.h"
#include "support/ChunkProbe.h"

namespace
{

using namespace vezu;

// Drives the product processor through its audio and MIDI entry points as a host would, then
// compares what the effect chain received with what the host got back. The fixture puts a
// recording probe in the chain as its one effect, so each rendered chunk leaves its length,
// offset, level and notes for the test to read. The usual order is prepare, clear the probe,
// process a block in place, then read the probe and the buffer. The two plain tests at the end
// build their own processor to check the host-facing properties and when the interface timers
// pause.
struct FrontendAudio : ::testing::Test
{
    // Members are built top down and destroyed in reverse, so the settings scope exists before the
    // processor is created and outlives it, and the probe can be installed into a finished
    // processor.
    test::ScopedSettingsFolder settings;
    std::unique_ptr<FrontendProcessor> processor = test::createProductProcessor();
    // The root chain's only effect: what the chain renders is the host's audio, chunk by chunk.
    test::ChunkProbe& probe = test::ChunkProbe::installAsOnlyEffect (*processor);

    // The left channel rises and the right is its negative, so swapped or shifted samples show.
    // With four samples the left holds 0.25, 0.5, 0.75 and 1; no sample is zero, which keeps the
    // ramp apart from silence, and the peak of 1 sits on the last sample.
    static void fillRamp (juce::AudioBuffer<float>& b)
    {
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (c, i, (float) (i + 1) / (float) b.getNumSamples() * (c == 0 ? 1.0f : -1.0f));
    }
};

} // namespace

TEST_F (FrontendAudio, HostBlocksAreCutIntoChunksAndAnExportsNotesFallIntoTheirChunk)
{
    // A controller learned to the probe's level: the host's controllers reach no assignment, so
    // every chunk renders at the old level (the MIDI player is the only source of learned
    // controllers).
    auto& learn = *processor->getMidiAutomationHandler();
    learn.restoreFromValueTree (test::interfaceMidiAutomation ("Level", "ChunkProbe"));
    // Without a live connection the unchanged level checked below would prove nothing.
    ASSERT_EQ (learn.getNumActiveConnections(), 1);

    struct Case
    {
        // The size announced to prepareToPlay, and the length of the block then handed over, which
        // may be larger or smaller.
        int prepared, hostBlock;
        // The chunk lengths the probe must report, and where each starts in the host block.
        std::vector<int> chunks, offsets;
        // The event's position in the host block and the index of the chunk it belongs to; -1
        // stands for no event and no chunk.
        int midiAt, midiChunk;
    };

    // A 700-sample block prepared for 512 is cut into 512 and 188, and an event at 600 lands in
    // chunk 1. The last two rows sit on either side of a boundary: position 128 is the first
    // sample of chunk 1, position 127 the last of chunk 0.
    const Case cases[] = {
        { 512, 1024, { 512, 512 }, { 0, 512 }, -1, -1 },
        { 512, 700, { 512, 188 }, { 0, 512 }, 600, 1 },
        { 512, 300, { 300 }, { 0 }, 10, 0 },
        { 2048, 2048, { 512, 512, 512, 512 }, { 0, 512, 1024, 1536 }, 1600, 3 },
        { 128, 300, { 128, 128, 44 }, { 0, 128, 256 }, 128, 1 },
        { 128, 300, { 128, 128, 44 }, { 0, 128, 256 }, 127, 0 },
    };

    // Goes up by 20 per case, from 20 to 120 over the six cases. It stays inside the MIDI range
    // and differs each time, so a controller that got through would move the level.
    int controllerValue = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.prepared) + " prepared, " + juce::String (c.hostBlock) + " in");

        processor->prepareToPlay (48000.0, c.prepared);
        // The chunk length is the prepared size capped at 512: 2048 gives 512, 128 stays 128.
        EXPECT_EQ (processor->getChunkLength(), juce::jmin (512, c.prepared));
        // Leaves the probe with nothing but the chunks of the block processed next.
        probe.clearChunks();

        juce::AudioBuffer<float> buffer (2, c.hostBlock);
        fillRamp (buffer);
        juce::MidiBuffer midi;
        controllerValue += 20;
        if (c.midiAt >= 0)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, controllerValue), c.midiAt);

        // Read before the call, because a controller that took effect during the block would
        // already show in a later reading.
        const auto levelBefore = probe.getAttribute (0);
        processor->processBlock (buffer, midi);

        const auto chunks = probe.getChunks();
        // Has to stop the test on a mismatch, as the loop below indexes the recorded chunks by the
        // expected count.
        ASSERT_EQ (chunks.size(), c.chunks.size());
        for (size_t i = 0; i < c.chunks.size(); ++i)
        {
            EXPECT_EQ (chunks[i].numSamples, c.chunks[i]);
            EXPECT_EQ (chunks[i].offset, c.offsets[i]);
            EXPECT_NEAR (chunks[i].level, levelBefore, 1.0e-4f) << "chunk " << i;
        }

        // The offset moves from chunk to chunk while a block is rendered and must be back at zero
        // once the call returns.
        EXPECT_EQ (processor->getChunkOffset(), 0);

        // The pass-through root leaves every sample where it was.
        juce::AudioBuffer<float> expected (2, c.hostBlock);
        // The block was processed in place, so the input is generated again for the comparison.
        fillRamp (expected);
        // A step of 37 is shorter than the shortest chunk in the table, 44 samples, so every chunk
        // is sampled at least once. The comparison is exact because nothing may be computed on the
        // way through.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.hostBlock; i += 37)
                ASSERT_EQ (buffer.getSample (ch, i), expected.getSample (ch, i)) << ch << ":" << i;

        // An offline render's notes reach the chain: each at its place in the chunk it falls in.
        juce::MidiBuffer notes;
        if (c.midiAt >= 0)
            notes.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), c.midiAt);

        probe.clearChunks();
        // Declares the calling thread to be the export thread, which makes the next processBlock
        // count as an offline render.
        processor->getKillStateHandler().setAudioExportThread (juce::Thread::getCurrentThreadId());
        processor->processBlock (buffer, notes);
        // Taken back at once, since the next case begins with a block that must be treated as
        // live.
        processor->getKillStateHandler().setAudioExportThread (nullptr);

        const auto exported = probe.getChunks();
        ASSERT_EQ (exported.size(), c.chunks.size());
        for (size_t i = 0; i < c.chunks.size(); ++i)
        {
            // Positions count from the start of the chunk: 1600 in the chunk starting at 1536
            // becomes 64. The other chunks expect an empty list, so a note delivered twice fails
            // too.
            const auto expectedNotes = (int) i == c.midiChunk
                                           ? std::vector<std::pair<int, int>>{ { 60, c.midiAt - c.offsets[i] } }
                                           : std::vector<std::pair<int, int>>{};
            EXPECT_EQ (exported[i].getNotes(), expectedNotes) << "chunk " << i;
        }
    }
}

// There is deliberately no prepareToPlay here. The call has to return, hand back zeros instead of
// the host's own ramp, and leave the chain alone.
TEST_F (FrontendAudio, ABlockBeforeTheFirstPrepareIsSilencedNotLoopedOn)
{
    for (const auto channels : { 1, 2 })
    {
        juce::AudioBuffer<float> buffer (channels, 700);
        fillRamp (buffer);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);

        processor->processBlock (buffer, midi);

        // The ramp has no zero sample, so a magnitude of zero means the whole block was cleared.
        EXPECT_EQ (buffer.getMagnitude (0, 700), 0.0f);
        EXPECT_EQ (probe.getNumChunks(), 0u);
    }
}

TEST_F (FrontendAudio, MonoHostsGetTheLeftChannelOfTwoIdenticalOnesEvenBeyondThePreparedSize)
{
    processor->prepareToPlay (44100.0, 256);
    // The stereo work buffer is as long as the prepared block, so the 1000-sample block below
    // cannot pass through it in one piece.
    ASSERT_EQ (processor->getStereoWorkBuffer().getNumSamples(), 256);

    // Counted in the callback and checked after each block. It is not reset between sizes, so it
    // must stay zero throughout.
    int numUnequalChunks = 0;
    probe.process = [&] (juce::AudioSampleBuffer& b, int)
    {
        // A wrong channel count is a failure of its own, and testing it first keeps the loop from
        // reading a channel that is not there.
        if (b.getNumChannels() != 2)
            ++numUnequalChunks;
        else
            for (int i = 0; i < b.getNumSamples(); ++i)
                if (b.getSample (0, i) != b.getSample (1, i))
                {
                    ++numUnequalChunks;
                    // One differing sample is enough, so a chunk counts once at most.
                    break;
                }

        // Halving the signal tells rendered output apart from a host buffer that was left
        // untouched.
        b.applyGain (0.5f);
    };

    for (const auto n : { 100, 256, 1000 })
    {
        SCOPED_TRACE (n);
        probe.clearChunks();

        juce::AudioBuffer<float> buffer (1, n);
        fillRamp (buffer);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), n - 1);

        processor->processBlock (buffer, midi);

        // Division rounded up: 100 and 256 samples make one chunk, 1000 makes four.
        EXPECT_EQ (probe.getNumChunks(), (size_t) ((n + 255) / 256));
        EXPECT_EQ (numUnequalChunks, 0) << "the chain hears two identical channels";
        for (int i = 0; i < n; ++i)
            ASSERT_FLOAT_EQ (buffer.getSample (0, i), 0.5f * (float) (i + 1) / (float) n) << i;
    }
}

TEST_F (FrontendAudio, TheMetersReadThePeakOfEachChannelOfTheLastHostBlock)
{
    processor->prepareToPlay (44100.0, 256);
    // Lowering the right channel alone gives the two channels different peaks, so a swap or a
    // shared value would show.
    probe.process = [] (juce::AudioSampleBuffer& b, int) { b.applyGain (1, 0, b.getNumSamples(), 0.25f); };

    // Whole, then cut into chunks: the peak is the whole host block's.
    for (const auto n : { 100, 1000 })
    {
        SCOPED_TRACE (n);
        juce::AudioBuffer<float> buffer (2, n);
        fillRamp (buffer);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);

        EXPECT_FLOAT_EQ (processor->getMainPeakLevel (0), 1.0f);
        // The right ramp runs down to -1 and is scaled to -0.25; the meter gives the magnitude.
        EXPECT_FLOAT_EQ (processor->getMainPeakLevel (1), 0.25f);
        // Index 2 lies past the two channels and reads as silence.
        EXPECT_EQ (processor->getMainPeakLevel (2), 0.0f);

        buffer.clear();
        processor->processBlock (buffer, midi);
        // One silent block brings the reading to zero, so no peak is held over from the block
        // before.
        EXPECT_EQ (processor->getMainPeakLevel (0), 0.0f);
    }
}

TEST_F (FrontendAudio, TheBypassedPathDelaysEachChannelByTheReportedLatency)
{
    // Without a latency the host's audio passes unchanged.
    processor->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    fillRamp (buffer);
    juce::MidiBuffer midi;
    processor->processBlockBypassed (buffer, midi);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 1.0f / 256.0f);

    // The new latency is set before the prepare that follows, so the next bypassed block runs with
    // both in place.
    processor->setLatencySamples (64);
    processor->prepareToPlay (48000.0, 256);

    fillRamp (buffer);
    // The bypass works in place, so the input has to be copied to compare against.
    juce::AudioBuffer<float> input (buffer);
    processor->processBlockBypassed (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
    {
        // These must be zeros although a ramp went through before the second prepare: none of that
        // older audio may come out.
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), 0.0f);
        // Output sample 64 carries input sample 0, and sample 255 carries input sample 191.
        for (int i = 64; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i - 64));
    }

    EXPECT_EQ (probe.getNumChunks(), 0u);
}

TEST_F (FrontendAudio, TheBypassDelayFollowsTheReportedLatencyUpAndDownToZero)
{
    // Samples until an impulse at the start of a bypassed block comes out, per channel.
    auto measureDelays = [this] (int numChannels)
    {
        // -1 means the impulse did not come out, which matches no expected delay.
        std::vector<int> found ((size_t) numChannels, -1);
        juce::AudioBuffer<float> buffer (numChannels, 256);
        juce::MidiBuffer midi;

        // Feeds 157 blocks, 40192 samples, enough to see the longest expected delay of 32767. It
        // keeps feeding silence after the impulse is found.
        for (int start = 0; start < 40000; start += 256)
        {
            buffer.clear();
            if (start == 0)
                for (int ch = 0; ch < numChannels; ++ch)
                    buffer.setSample (ch, 0, 1.0f);

            processor->processBlockBypassed (buffer, midi);

            // The first sample above 0.5 wins. A delay of 4800 is found in the block starting at
            // 4608, at index 192.
            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < 256; ++i)
                    if (found[(size_t) ch] < 0 && buffer.getSample (ch, i) > 0.5f)
                        found[(size_t) ch] = start + i;
        }

        return found;
    };

    struct Step
    {
        // The latency reported to the host and the delay measured. They agree in every step but
        // the one of 40000, where the delay stops at 32767.
        int latency, delay;
    };

    // The limiter's look-ahead going on and off, script latencies, one beyond the ring; the
    // last latency stays while the layout changes, so the new layout starts with it.
    const Step steps[] = {
        { 64, 64 }, { 0, 0 },       { 48, 48 },   { 0, 0 }, { 0, 0 },         { 64, 64 }, { 64, 64 },
        { 48, 48 }, { 4800, 4800 }, { 240, 240 }, { 0, 0 }, { 40000, 32767 }, { 0, 0 },   { 64, 64 }
    };

    for (const auto numChannels : { 1, 2 })
    {
        const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        ASSERT_TRUE (processor->setBusesLayout (layout));

        for (const auto& step : steps)
        {
            SCOPED_TRACE (juce::String (numChannels) + " channels, latency " + juce::String (step.latency));
            processor->setLatencySamples (step.latency);
            processor->prepareToPlay (48000.0, 256);

            EXPECT_EQ (measureDelays (numChannels), std::vector<int> ((size_t) numChannels, step.delay));
        }
    }
}

TEST_F (FrontendAudio, QueuedOutgoingMidiReachesTheHostInTheBlockItIsDueIn)
{
    processor->prepareToPlay (44100.0, 512);

    // Time 700 lies beyond the first 512-sample block, so the event has to wait in the queue and
    // come out in the second one at 700 - 512 = 188.
    VezuEvent due (VezuEvent::Type::NoteOn, 64, 100, 1);
    due.setTimeStamp (700);
    ASSERT_TRUE (processor->addOutgoingMidiEvent (due));

    // The queue accepts an ignored event, and its time of 20 would put it into the first block,
    // yet nothing may reach the host.
    VezuEvent ignored (VezuEvent::Type::NoteOn, 65, 100, 1);
    ignored.setTimeStamp (20);
    ignored.setIgnored (true);
    ASSERT_TRUE (processor->addOutgoingMidiEvent (ignored));

    juce::AudioBuffer<float> buffer (2, 512);
    std::vector<std::vector<std::pair<int, int>>> received;

    for (int block = 0; block < 2; ++block)
    {
        buffer.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 10, 0.5f), 5); // the host's MIDI is not echoed
        processor->processBlock (buffer, midi);

        std::vector<std::pair<int, int>> events;
        // The buffer that brought the host's note in now holds what the plug-in sends out, so the
        // note 10 put in above must be gone.
        for (const auto m : midi)
            events.emplace_back (m.samplePosition, m.getMessage().getNoteNumber());
        received.push_back (events);
    }

    EXPECT_TRUE (received[0].empty());
    EXPECT_EQ (received[1], (std::vector<std::pair<int, int>>{ { 188, 64 } }));
    // Both events have left the queue, the ignored one included.
    EXPECT_TRUE (processor->getOutgoingEventBuffer().isEmpty());
}

TEST (FrontendHostInterface, OffersOneProgramAndMonoOrStereoOnly)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();

    EXPECT_EQ (p->getNumPrograms(), 1);
    EXPECT_EQ (p->getCurrentProgram(), 0);
    // Indices outside the single program get the same name instead of failing.
    for (const auto index : { 0, 3, -1 })
        EXPECT_EQ (p->getProgramName (index), "Default");

    EXPECT_EQ (p->getOutputChannelName (0), "Left");
    EXPECT_EQ (p->getOutputChannelName (1), "Right");

    auto layout = [] (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };

    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool supported;
    };
    // A layout is accepted when input and output are the same set and that set is mono or stereo.
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::disabled(), Set::disabled(), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (p->checkBusesLayoutSupported (layout (c.in, c.out)), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST (FrontendInterfaceTimers, PauseHalfASecondAfterTheLastEditorClosesUnlessOneReopens)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    auto* updater = p->getGlobalUIUpdater();
    ASSERT_NE (updater, nullptr);

    // Timers and posted messages are delivered by the message loop, so the test has to run it; a
    // plain sleep would hold them back.
    auto spin = [] (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); };

    // No editor ever opened: paused shortly after start.
    spin (700);
    EXPECT_TRUE (updater->isSuspended());

    p->editorOpened();
    EXPECT_FALSE (updater->isSuspended());

    // Closed and reopened within the half second: never paused.
    p->editorClosed();
    spin (200);
    p->editorOpened();
    // By now 700 ms have passed since the editor closed, so a pause that reopening had not called
    // off would show.
    spin (500);
    EXPECT_FALSE (updater->isSuspended());

    p->editorClosed();
    // Still inside the half second; the 500 ms spin after it goes past it.
    spin (200);
    EXPECT_FALSE (updater->isSuspended());
    spin (500);
    EXPECT_TRUE (updater->isSuspended());
}
