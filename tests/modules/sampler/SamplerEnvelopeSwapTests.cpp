// A sound's envelope tables come and go on the message thread while a voice of the sound renders
// on an audio thread: the voice keeps playing through every swap.
#include "support/SamplerRig.h"

#include "support/SimulatedAudioThread.h"
#include "processors/modulators/types/SimpleEnvelope.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace vezu::test
{
namespace
{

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
    rig.load (SamplerRig::oneSampleMap ("Env", file, 127,
                                        { { "LoopStart", 200 }, { "LoopEnd", 1800 }, { "LoopEnabled", 1 } }));
    auto* sound = rig.sound (0);
    ASSERT_NE (sound, nullptr);
    sampler.prepareToPlay (44100.0, blockSize);
    sampler.setNonRealtime (false);

    std::atomic<int> blocks{ 0 }, audible{ 0 }, notFinite{ 0 };
    bool noteStarted = false; // audio thread only

    SimulatedAudioThread audio (*rig.mc.host(), blockSize,
                                [&] (juce::AudioSampleBuffer& b)
                                {
                                    VezuEventList events;

                                    if (!noteStarted)
                                    {
                                        VezuEvent e (VezuEvent::Type::NoteOn, 60, 127, 1);
                                        e.setEventId (1);
                                        events.addEvent (e);
                                        noteStarted = true;
                                    }

                                    b.clear();
                                    sampler.renderNextBlock (b, events);

                                    for (int c = 0; c < b.getNumChannels(); ++c)
                                        for (int i = 0; i < b.getNumSamples(); ++i)
                                            if (!std::isfinite (b.getSample (c, i)))
                                                ++notFinite;

                                    if (b.getMagnitude (0, 0, b.getNumSamples()) > 0.0f)
                                        ++audible;

                                    ++blocks;
                                });

    audio.startFreeRunning();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return audible.load() >= 4; }))
        << blocks.load() << " blocks, " << sampler.getNumActiveVoices() << " voices";

    SampleLookupTable curve;
    curve.addTablePoint (0.5f, 0.75f);
    const auto text = curve.toBase64String();
    const juce::Identifier ids[] = { SampleIds::GainTable, SampleIds::PitchTable, SampleIds::LowPassTable };
    const int audibleBefore = audible.load();

    for (int i = 0; i < 150; ++i)
    {
        for (const auto& id : ids)
            sound->setSampleProperty (id, text, false);

        EXPECT_NE (sound->getEnvelope (ModulatorSamplerSound::Gain), nullptr);
        std::this_thread::sleep_for (std::chrono::microseconds (500 * (i % 4)));

        if (i % 25 == 0)
        {
            // An edit back to the default curve removes the table from within its own edit.
            sound->getEnvelope (ModulatorSamplerSound::Gain)->getTable().reset();
            EXPECT_TRUE (
                runMessageLoopUntil ([&] { return sound->getEnvelope (ModulatorSamplerSound::Gain) == nullptr; }));
        }

        for (const auto& id : ids)
            sound->setSampleProperty (id, juce::String(), false);

        EXPECT_EQ (sound->getEnvelope (ModulatorSamplerSound::LowPass), nullptr);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    // The voice went on rendering through the swaps, and still renders with the tables in place.
    EXPECT_GE (audible.load() - audibleBefore, 10);

    for (const auto& id : ids)
        sound->setSampleProperty (id, text, false);

    const int audibleWithTables = audible.load();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return audible.load() >= audibleWithTables + 4; }));
    audio.stopFreeRunning();

    EXPECT_EQ (notFinite.load(), 0);
    EXPECT_EQ (sampler.getNumActiveVoices(), 1);
    EXPECT_NE (sampler.getEnvelopeFilter(), nullptr);
    SamplerRig::settle();
}

} // namespace
} // namespace vezu::test
