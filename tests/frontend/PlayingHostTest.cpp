// The product played as a host plays it: an audio thread renders in real time while the
// message thread edits. MIDI learn and host automation run no script on the audio thread,
// restores, preset loads and an oversampling switch never let the input through, and the
// host's offline switch costs the audio thread nothing.

#include "PlayingHost.h"

#include "engine/KillStateHandler.h"
#include "engine/automation/VezuPluginParameterBase.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "modules/effects/ConvolutionEffect.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/midi/MidiControllerAutomationHandler.h"

namespace
{

using namespace vezu;
using test::PlayingHost;

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& p, const juce::String& name)
{
    for (auto* parameter : p.getParameters())
        if (parameter->getName (64) == name)
            return parameter;

    return nullptr;
}

Processor* playingHostFindModule (FrontendProcessor& p, const juce::String& id)
{
    return ProcessorHelpers::findProcessorById (&p.getRootChain(), id);
}

float playingHostAttributeOf (Processor& p, const juce::String& name)
{
    return p.getAttribute (p.getParameterIndexForIdentifier (name));
}

/** A state whose MIDI learn drives "Drive" (0 ... 10) from controller 21. */
juce::MemoryBlock stateWithDriveLearned (FrontendProcessor& p)
{
    juce::MemoryBlock current;
    p.getStateInformation (current);
    auto state = juce::ValueTree::readFromData (current.getData(), current.getSize());

    auto automation = test::interfaceMidiAutomation ("Drive");
    state.removeChild (state.getChildWithName ("MidiAutomation"), nullptr);
    state.appendChild (automation, nullptr);

    juce::MemoryOutputStream out;
    state.writeToStream (out);
    return out.getMemoryBlock();
}

constexpr int blocksPerChange = 100, settledBlocks = 20;

/** What a step may be across a change: the steady sound's own largest change between two
    samples with room for the chain's settling (up to 1.2 times it was seen under load), plus what
    a one-block fade of its peak adds. A reset network or a rebuilt filter steps by 15 times that. */
double allowedStep (const PlayingHost& host, int steadyFrom, int steadyTo)
{
    return 2.5 * host.largestStep (steadyFrom, steadyTo) + host.peak (steadyFrom, steadyTo) / host.blockSize;
}

} // namespace

TEST (PlayingHost, HostAutomationReachesTheScriptWithoutAllocatingAndHostControllersMoveNoLearnedKnob)
{
    test::ScopedSettingsFolder settings;
    auto processor = test::createProductProcessor();
    const auto state = stateWithDriveLearned (*processor);
    processor->setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_EQ (processor->getMidiAutomationHandler()->getNumActiveConnections(), 1);

    auto* bass = findParameter (*processor, "Bass");
    auto* preamp = playingHostFindModule (*processor, "Preamp");
    auto* interface = test::findInterfaceScript (*processor);
    ASSERT_NE (bass, nullptr);
    ASSERT_NE (preamp, nullptr);
    ASSERT_NE (interface, nullptr);

    const auto driveIndex = interface->getParameterIndexForIdentifier ("Drive");
    const auto driveBefore = interface->getAttribute (driveIndex);
    const auto preampDriveBefore = playingHostAttributeOf (*preamp, "Drive");

    PlayingHost host (*processor, 20);
    std::atomic<int> lastController{ -1 };
    std::atomic<float> lastBass{ -1.0f };

    // Every block turns the learned controller and the host's "Bass" a little further.
    host.hook = [&] (int block, juce::MidiBuffer& midi)
    {
        const auto value = 20 + block % 90;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, value), 0);
        lastController.store (value);

        const auto x = (float) (block % 50) / 49.0f;
        bass->setValue (x);
        lastBass.store (x);
    };

    host.start();
    ASSERT_TRUE (host.playFor (100));

    // One block more than counted: the block under way when counting starts read it as off.
    host.counting.store (true);
    ASSERT_TRUE (host.playFor (301));
    host.counting.store (false);
    host.stop();

    EXPECT_GE (host.getCountedBlocks(), 300);
    EXPECT_EQ (host.getAllocations(), 0) << "allocator calls in " << host.getCountedBlocks() << " blocks";

    // The host's automation reached the script; its controllers reached no learned knob (the
    // engine reads no MIDI from the host), so the knob and the preamp's drive stay.
    EXPECT_TRUE (test::pumpUntil ([&] { return std::abs (bass->getValue() - lastBass.load()) < 1.0e-3f; }));
    EXPECT_GE (lastController.load(), 20);
    EXPECT_FLOAT_EQ (interface->getAttribute (driveIndex), driveBefore);
    EXPECT_FLOAT_EQ (playingHostAttributeOf (*preamp, "Drive"), preampDriveBefore);

    test::drainConsole (*processor);
}

TEST (PlayingHost, RestoresAndPresetLoadsDuringPlaybackFadeInsteadOfPassingTheInput)
{
    test::ScopedSettingsFolder settings;
    auto processor = test::createProductProcessor();
    auto& presets = processor->getUserPresetHandler();
    const auto files = presets.getPresetFiles();
    ASSERT_GE (files.size(), 3);

    juce::MemoryBlock start;
    processor->getStateInformation (start);

    PlayingHost host (*processor, 30);
    host.start();
    ASSERT_TRUE (host.playFor (150));
    const auto restoresFrom = host.getNumBlocks();
    for (int i = 0; i < 5; ++i)
    {
        processor->setStateInformation (start.getData(), (int) start.getSize());
        ASSERT_TRUE (host.playFor (blocksPerChange));
    }
    const auto restoresTo = host.getNumBlocks();

    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE (presets.loadUserPreset (files[i]).wasOk()) << files[i].getFullPathName();
        ASSERT_TRUE (host.playFor (blocksPerChange));
    }

    // A slow build may still hold the audio for the last load.
    const auto& kill = processor->getKillStateHandler();
    ASSERT_TRUE (host.playUntil ([&] { return kill.isClear() && kill.isAudioRunning(); }));
    ASSERT_TRUE (host.playFor (settledBlocks));
    host.stop();
    const auto end = host.getNumBlocks();

    EXPECT_EQ (host.countDryBlocks (0, end), 0);
    EXPECT_GT (host.peak (end - settledBlocks, end), 0.001) << "the chain plays again after the loads";

    // A restore of the state that plays fades out and in: no step beyond the fades' own.
    const auto limit = allowedStep (host, restoresFrom - 50, restoresFrom);
    EXPECT_LE (host.largestStep (restoresFrom, restoresTo), limit);

    test::drainConsole (*processor);
}

TEST (PlayingHost, AnOversamplingSwitchWhilePlayingFadesTheRebuiltNetworks)
{
    test::ScopedSettingsFolder settings;
    auto processor = test::createProductProcessor();
    auto* oversampling = findParameter (*processor, "Oversampling");
    ASSERT_NE (oversampling, nullptr);

    PlayingHost host (*processor, 20);
    host.start();
    ASSERT_TRUE (host.playFor (150));
    const auto switchesFrom = host.getNumBlocks();
    // "Off", "2x", "4x" as a host sets them, normalised.
    for (const auto x : { 1.0f, 0.0f, 0.5f, 1.0f, 0.5f })
    {
        oversampling->setValueNotifyingHost (x);
        ASSERT_TRUE (host.playFor (blocksPerChange));
    }

    host.stop();

    EXPECT_EQ (host.countDryBlocks (0, host.getNumBlocks()), 0);
    // The rebuilt filters start from zero: the block after each rebuild fades, it never steps.
    EXPECT_LE (host.largestStep (switchesFrom, host.getNumBlocks()),
               allowedStep (host, switchesFrom - 50, switchesFrom));
    EXPECT_GT (host.peak (host.getNumBlocks() - settledBlocks, host.getNumBlocks()), 0.001);

    test::drainConsole (*processor);
}

TEST (PlayingHost, TheHostsOfflineSwitchIsAFlagOnTheAudioThreadAndTheRoomFollowsIt)
{
    test::ScopedSettingsFolder settings;
    auto processor = test::createProductProcessor();
    auto* room = dynamic_cast<ConvolutionEffect*> (playingHostFindModule (*processor, "Convolution Reverb1"));
    ASSERT_NE (room, nullptr);

    PlayingHost host (*processor, 20);
    std::atomic<int> offline{ 0 };

    // As JUCE's VST3 wrapper does: the process mode goes to the processor inside process().
    host.hook = [&] (int, juce::MidiBuffer&) { processor->setNonRealtime (offline.load() != 0); };

    host.start();
    ASSERT_TRUE (host.playFor (50));

    for (const auto mode : { 1, 0, 1, 0 })
    {
        host.counting.store (true);
        offline.store (mode);
        ASSERT_TRUE (host.playFor (20));
        host.counting.store (false);

        EXPECT_TRUE (host.playUntil ([&] { return room->isNonRealtime() == (mode != 0); })) << "mode " << mode;
        EXPECT_EQ (static_cast<MainController&> (*processor).isNonRealtime(), mode != 0);
        // Offline, the room computes its tail in place; back online, on its thread again.
        EXPECT_EQ (room->getAttachedThread() == nullptr, mode != 0 || !room->isUsingBackgroundThread());
    }

    host.stop();
    EXPECT_EQ (host.getAllocations(), 0) << "allocator calls in " << host.getCountedBlocks() << " blocks";
    EXPECT_EQ (host.countDryBlocks (0, host.getNumBlocks()), 0);

    test::drainConsole (*processor);
}

// A host's jump of every parameter in one block (as the VST3 wrapper hands them over, on the audio
// thread before the block) ducks the sound: the block fades out, silence follows until the values
// are in place, and the sound returns, faded in. One knob, moved in steps or in a ramp, never ducks.
TEST (PlayingHost, AJumpOfSeveralParametersDucksTheSoundOnceAndOneKnobNever)
{
    test::ScopedSettingsFolder settings;
    auto processor = test::createProductProcessor();
    auto* bass = findParameter (*processor, "Bass");
    ASSERT_NE (bass, nullptr);

    std::vector<juce::AudioProcessorParameter*> parameters;
    for (auto* p : processor->getParameters())
        if (dynamic_cast<VezuPluginParameterBase*> (p) != nullptr)
            parameters.push_back (p);
    ASSERT_GE (parameters.size(), 20u);

    PlayingHost host (*processor, 20);
    std::atomic<bool> turnKnob{ false }, jumpAll{ false };
    std::atomic<int> jumpedAt{ -1 };

    host.hook = [&] (int block, juce::MidiBuffer&)
    {
        // As JUCE's VST3 wrapper passes on a change that came with the block.
        if (turnKnob.load())
            bass->setValueNotifyingHost (block % 40 < 20 ? (float) (block % 20) / 19.0f
                                                         : (block % 80 < 40 ? 0.0f : 1.0f));

        if (jumpAll.exchange (false))
        {
            for (auto* p : parameters)
                p->setValueNotifyingHost (p->getValue() < 0.5f ? 1.0f : 0.0f);

            jumpedAt.store (block);
        }
    };

    const auto silentBlocks = [&] (int from, int to)
    {
        int n = 0;
        for (int b = from; b < to; ++b)
            n += host.peak (b, b + 1) == 0.0 ? 1 : 0;
        return n;
    };

    host.start();
    ASSERT_TRUE (host.playFor (150));

    turnKnob.store (true);
    const auto knobFrom = host.getNumBlocks();
    ASSERT_TRUE (host.playFor (200));
    turnKnob.store (false);
    ASSERT_TRUE (host.playFor (100));
    EXPECT_EQ (silentBlocks (knobFrom, host.getNumBlocks()), 0) << "one knob ducked the sound";

    host.counting.store (true);
    jumpAll.store (true);
    ASSERT_TRUE (host.playUntil ([&] { return jumpedAt.load() >= 0; }));
    const auto blockMs = 1000.0 * host.blockSize / PlayingHost::sampleRate;
    const auto blocksOf = [&] (double ms) { return (int) std::ceil (ms / blockMs); };
    ASSERT_TRUE (host.playFor (blocksOf (KillStateHandler::maxDuckMs + 300.0)));
    host.counting.store (false);
    host.stop();

    // The block that brought the jump fades out; the next one is silent.
    const auto at = jumpedAt.load();
    EXPECT_GT (host.peak (at, at + 1), 0.0);
    EXPECT_EQ (host.peak (at + 1, at + 2), 0.0);

    int back = at + 1;
    while (back < host.getNumBlocks() && host.peak (back, back + 1) == 0.0)
        ++back;

    const auto duckMs = (back - at) * blockMs;
    std::printf ("[ duck ] silent for %.0f ms after the jump\n", duckMs);

    // Loose: the values reach the script through its timers and thread, which a busy machine slows.
    EXPECT_LT (duckMs, KillStateHandler::maxDuckMs + 50.0);
    EXPECT_EQ (silentBlocks (back, host.getNumBlocks()), 0) << "ducked once";
    EXPECT_LT (host.peak (back, back + 1), 0.5 * host.peak (host.getNumBlocks() - 20, host.getNumBlocks()))
        << "the sound fades in";
    EXPECT_EQ (host.getAllocations(), 0) << "allocator calls in " << host.getCountedBlocks() << " blocks";

    test::drainConsole (*processor);
}
