// A sound's envelope tables come and go on the message thread while a voice of the sound renders
// on an audio thread: the voice keeps playing through every swap.
#include "support/SamplerRig.h"

#include "support/SimulatedAudioThread.h"
#include "modules/sampler/SamplerEnvelopeFilter.h"
#include "processors/modulators/types/SimpleEnvelope.h"
#include "radedodade/core/NodePropertyRegistry.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace vezu::test
{
namespace
{

// One looped note keeps a voice rendering on the simulated audio thread while this thread
// installs, edits and removes the sound's three tables. The two sides meet only in the sound and
// in the atomic counters, so progress is measured in audible blocks: at least 4 before the swaps
// begin, 10 or more during them and 4 after the tables are back in place.
TEST (SamplerEnvelopeTables, ComeAndGoWhileAVoiceOfTheirSoundRendersOnTheAudioThread)
{
    constexpr int blockSize = 128;
    SamplerRig rig;
    auto& sampler = *rig.sampler;
    sampler.addDefaultGainEnvelope();
    sampler.getGainChain()->getChildProcessor (0)->setAttribute (SimpleEnvelope::Attack, 0.0f,
                                                                 juce::dontSendNotification);

    // Looped, so the one note plays for as long as the test runs.
    const auto file = rig.writeSample ("loop.wav", 2000);
    // At its original pitch the file fills fewer than 16 blocks of 128 samples, so an unlooped
    // voice would end early in the 150 rounds below.
    rig.load (SamplerRig::oneSampleMap ("Env", file, 127,
                                        { { "LoopStart", 200 }, { "LoopEnd", 1800 }, { "LoopEnabled", 1 } }));
    auto* sound = rig.sound (0);
    ASSERT_NE (sound, nullptr);
    sampler.prepareToPlay (44100.0, blockSize);
    sampler.setNonRealtime (false);

    // The audio callback writes these while the test reads them, hence the atomics. `blocks` only
    // serves the failure message.
    std::atomic<int> blocks{ 0 }, audible{ 0 }, notFinite{ 0 };
    bool noteStarted = false; // audio thread only

    SimulatedAudioThread audio (*rig.mc.host(), blockSize,
                                [&] (juce::AudioSampleBuffer& b)
                                {
                                    VezuEventList events;

                                    // Only the first callback sends a note-on and no note-off
                                    // follows, which is why exactly one active voice is expected
                                    // at the end.
                                    if (!noteStarted)
                                    {
                                        VezuEvent e (VezuEvent::Type::NoteOn, 60, 127, 1);
                                        e.setEventId (1);
                                        events.addEvent (e);
                                        noteStarted = true;
                                    }

                                    b.clear();
                                    sampler.renderNextBlock (b, events);

                                    // Counts samples, not blocks, so a single NaN or infinity in
                                    // either channel is enough to fail the check at the end.
                                    for (int c = 0; c < b.getNumChannels(); ++c)
                                        for (int i = 0; i < b.getNumSamples(); ++i)
                                            if (!std::isfinite (b.getSample (c, i)))
                                                ++notFinite;

                                    if (b.getMagnitude (0, 0, b.getNumSamples()) > 0.0f)
                                        ++audible;

                                    ++blocks;
                                });

    audio.startFreeRunning();
    // The swaps must hit a voice that already sounds, so the test waits for audible blocks while
    // the message loop keeps running.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return audible.load() >= 4; }))
        << blocks.load() << " blocks, " << sampler.getNumActiveVoices() << " voices";

    // The added point sets the curve apart from the default one, which would not keep a table, as
    // the reset further down shows.
    SampleLookupTable curve;
    curve.addTablePoint (0.5f, 0.75f);
    const auto text = curve.toBase64String();
    const juce::Identifier ids[] = { SampleIds::GainTable, SampleIds::PitchTable, SampleIds::LowPassTable };
    const int audibleBefore = audible.load();

    for (int i = 0; i < 150; ++i)
    {
        for (const auto& id : ids)
            sound->setSampleProperty (id, text, false);

        // The table has to exist as soon as the property is set, without a turn of the message
        // loop.
        EXPECT_NE (sound->getEnvelope (ModulatorSamplerSound::Gain), nullptr);
        // Waits 0, 500, 1000 and 1500 microseconds in turn, so the removal falls at varying points
        // of the audio thread's work.
        std::this_thread::sleep_for (std::chrono::microseconds (500 * (i % 4)));

        // True for i = 0, 25, 50, 75, 100 and 125.
        if (i % 25 == 0)
        {
            // An edit back to the default curve removes the table from within its own edit.
            sound->getEnvelope (ModulatorSamplerSound::Gain)->getTable().reset();
            // The removal may come after reset() has returned, so the loop runs until the getter
            // gives null.
            EXPECT_TRUE (
                runMessageLoopUntil ([&] { return sound->getEnvelope (ModulatorSamplerSound::Gain) == nullptr; }));
        }

        // Empty text removes a table. After a reset round the gain table is already gone, so
        // clearing it again must do no harm.
        for (const auto& id : ids)
            sound->setSampleProperty (id, juce::String(), false);

        EXPECT_EQ (sound->getEnvelope (ModulatorSamplerSound::LowPass), nullptr);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    // The voice went on rendering through the swaps, and still renders with the tables in place.
    EXPECT_GE (audible.load() - audibleBefore, 10);

    for (const auto& id : ids)
        sound->setSampleProperty (id, text, false);

    // A block already under way may still add one to the count, so several further blocks are
    // awaited.
    const int audibleWithTables = audible.load();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return audible.load() >= audibleWithTables + 4; }));
    // Rendering stops first, so the final counts and the voice number no longer change while they
    // are read.
    audio.stopFreeRunning();

    EXPECT_EQ (notFinite.load(), 0);
    EXPECT_EQ (sampler.getNumActiveVoices(), 1);
    EXPECT_NE (sampler.getEnvelopeFilter(), nullptr);
    SamplerRig::settle();
}

} // namespace
} // namespace vezu::test

namespace vezu
{
namespace
{

// The low-pass envelope runs five 256-voice one-pole filter nodes through a voice handler of its
// own: the voice named to it is the only one its cutoff and its reset reach.
TEST (SamplerEnvelopeFilterNodes, FiveFilterNodesFilterOnlyTheNamedVoice)
{
    // Declared before the filter, so it is destroyed after the nodes that the filter holds.
    radedodade::NodePropertyRegistry::Holder registry;
    ModulatorSampler::EnvelopeFilter filter;
    filter.prepare (44100.0, 64, 2);

    // Voices 0 and 255 are the two ends of each node's range.
    for (int i = 0; i < ModulatorSampler::EnvelopeFilter::numFilters; ++i)
    {
        auto& node = filter.getNode (i);
        EXPECT_TRUE (node.isPolyphonic());
        EXPECT_EQ (node.getFilter (0).getTargetFrequency(), 20000.0);
        EXPECT_EQ (node.getFilter (255).getTargetFrequency(), 20000.0);
    }

    // The impulse sits in the left channel only, so any signal on the right would have leaked
    // across.
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    // Voice 3 runs two poles at 1000 Hz: nodes 0 and 1 take the new cutoff, node 2 stays at 20000.
    filter.process (3, 1000.0f, 2, buffer, 0, 64);

    EXPECT_EQ (filter.getNode (0).getFilter (3).getTargetFrequency(), 1000.0);
    EXPECT_EQ (filter.getNode (1).getFilter (3).getTargetFrequency(), 1000.0);
    EXPECT_EQ (filter.getNode (2).getFilter (3).getTargetFrequency(), 20000.0) << "only the poles that run";
    EXPECT_EQ (filter.getNode (0).getFilter (4).getTargetFrequency(), 20000.0) << "another voice keeps its own";
    EXPECT_LT (buffer.getSample (0, 0), 1.0f) << "the impulse is low-passed";
    EXPECT_GT (buffer.getSample (0, 1), 0.0f);
    EXPECT_EQ (buffer.getSample (1, 0), 0.0f);

    // Without the reset, node 0 would still hold the impulse's tail and the first sample of
    // silence would not come out as zero.
    filter.resetVoice (3);
    juce::AudioBuffer<float> silence (2, 64);
    silence.clear();
    filter.process (3, 1000.0f, 1, silence, 0, 64);
    EXPECT_EQ (silence.getSample (0, 0), 0.0f) << "the reset voice starts from a cleared state";
}

} // namespace
} // namespace vezu
