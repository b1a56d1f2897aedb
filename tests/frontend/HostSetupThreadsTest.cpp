// Hosts that build instances on a thread of their own. Ardour builds each instance on its main
// thread while the framework's message thread runs beside it and ticks the instances' interface
// timers; it destroys them there too, holding the message manager's lock as the VST3 wrapper
// does.

#include "FrontendTestSupport.h"
#include "engine/KillStateHandler.h"
#include "support/MessageLoop.h"

#include <map>
#include <thread>

namespace vezu::test
{

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 1024;

/** Runs the job on a thread of its own while this (the message) thread runs the loop. */
void onHostThread (const std::function<void()>& job)
{
    std::atomic<bool> done{ false };
    std::thread host (
        [&]
        {
            job();
            done.store (true);
        });
    EXPECT_TRUE (pumpUntil ([&] { return done.load(); }, 120000));
    host.join();
}

/** The peak of a quarter of a second of a 110 Hz sine played through the instance on this thread. */
float playSine (FrontendProcessor& p)
{
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (juce::AudioChannelSet::stereo());
    buses.outputBuses.add (juce::AudioChannelSet::stereo());
    p.setBusesLayout (buses);
    p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto omega = juce::MathConstants<double>::twoPi * 110.0 / sampleRate;
    float peak = 0.0f;

    for (int b = 0; b < (int) sampleRate / blockSize / 4; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, 0.25f * (float) std::sin (omega * (double) (b * blockSize + i)));

        p.processBlock (buffer, midi);
        peak = juce::jmax (peak, buffer.getMagnitude (0, 0, blockSize));
    }

    return peak;
}

} // namespace

TEST (HostSetupThreads, InstancesBuiltOnTheHostsThreadBesideTheRunningMessageLoopPlay)
{
    ScopedSettingsFolder settings;
    constexpr int numInstances = 6;
    std::vector<std::unique_ptr<FrontendProcessor>> instances;

    // One after another, as a host adds the plug-in to track after track.
    onHostThread (
        [&]
        {
            for (int i = 0; i < numInstances; ++i)
                instances.push_back (createProductProcessor());
        });

    ASSERT_EQ ((int) instances.size(), numInstances);

    for (size_t i = 0; i < instances.size(); ++i)
    {
        SCOPED_TRACE ("instance " + juce::String ((int) i));
        ASSERT_NE (instances[i], nullptr);
        EXPECT_GT (playSine (*instances[i]), 0.01f);
    }

    onHostThread (
        [&]
        {
            const juce::MessageManagerLock lock;
            instances.clear();
        });
}

// A host restores states on its own thread while the plug-in's message thread tells it of
// changes: nothing is told while a restore runs, so no value read before one lands after it,
// and what was told last is what each parameter holds.
TEST (HostSetupThreads, NoParameterIsToldToTheHostWhileItRestoresAStateOnItsOwnThread)
{
    ScopedSettingsFolder settings;
    auto p = createProductProcessor();
    ASSERT_NE (p, nullptr);

    struct Told final : juce::AudioProcessorListener
    {
        explicit Told (FrontendProcessor& o) : owner (o) {}

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            if (owner.getKillStateHandler().isStateLoadInProgress())
                ++duringRestore;

            last[index] = value;
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        FrontendProcessor& owner;
        int duringRestore = 0;
        std::map<int, float> last;
    } told (*p);

    juce::MemoryBlock before, moved;
    p->getStateInformation (before);

    // Every switch and list to another step, and every slider to another value.
    for (auto* parameter : p->getParameters())
        parameter->setValue (parameter->getValue() < 0.5f ? 0.9f : 0.1f);

    pumpUntil ([] { return false; }, 100); // the moved values reach the controls
    p->getStateInformation (moved);
    p->addListener (&told);

    // Back to back, so that the message thread's ticks fall inside restores.
    onHostThread (
        [&]
        {
            for (int i = 0; i < 600; ++i)
            {
                const auto& state = i % 2 == 0 ? before : moved;
                p->setStateInformation (state.getData(), (int) state.getSize());
            }
        });

    // What the message thread still tells after the last restore.
    pumpUntil ([] { return false; }, 300);
    p->removeListener (&told);

    EXPECT_EQ (told.duringRestore, 0);
    EXPECT_FALSE (told.last.empty());

    for (auto [index, value] : told.last)
        EXPECT_NEAR (value, p->getParameters()[index]->getValue(), 1.0e-6f) << p->getParameters()[index]->getName (64);
}

} // namespace vezu::test
