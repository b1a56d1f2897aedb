// Preset switches and the host's bypass while a tone plays, through the built bundle in JUCE's
// VST3 hosting (the preset browser's load in the plug-in itself) and paced to real time: a switch
// may duck, but it is never louder than the louder of the two presets, and the bypass crossfades
// instead of stepping. A switch in this process, its threads held in the order that lost the
// race, shows the same for a network that another thread holds when the sound fades back in.

#include "PlayingHost.h"
#include "SettingsFolder.h"

#include "support/SleepUntil.h"
#include "support/TestPaths.h"
#include "hosting/PluginLoader.h"
#include "hosting/StateChunk.h"

#include "engine/KillStateHandler.h"
#include "engine/automation/VezuPluginParameterBase.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "processors/core/ProcessorHelpers.h"
#include "radedodade/containers/OversampleNode.h"
#include "runtime/threading/SimpleReadWriteLock.h"
#include "scripting/processor/JavascriptMasterEffect.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <thread>
#include <vector>

namespace
{

using vezu::test::PlayingHost;

// A bass tone of 55 and 165 Hz, 18 dB below full scale.
float bassTone (juce::int64 sample)
{
    const auto t = (double) sample / PlayingHost::sampleRate;
    const auto w = juce::MathConstants<double>::twoPi * t;
    return (float) (0.125 * std::sin (w * 55.0) + 0.125 * std::sin (w * 165.0));
}

std::unique_ptr<juce::AudioPluginInstance> presetSwitchLoad (int blockSize)
{
    vezu::hosting::LoadedPlugin loaded;
    const auto result =
        vezu::hosting::loadVst3 (juce::File (ORVALLIS_VST3_PATH), PlayingHost::sampleRate, blockSize, loaded);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    return std::move (loaded.instance);
}

juce::MemoryBlock presetSwitchStateOf (juce::AudioProcessor& plugin)
{
    juce::MemoryBlock block;
    plugin.getStateInformation (block);
    return block;
}

/** The factory presets in the browser's order (Clean DI first). */
juce::Array<juce::File> presetSwitchFactoryPresets()
{
    auto files = juce::File (ORVALLIS_PRODUCT_SOURCE_DIR)
                     .getChildFile ("UserPresets")
                     .findChildFiles (juce::File::findFiles, true, "*.preset");
    files.sort();
    return files;
}

constexpr int windowLength = 480; // 10 ms
constexpr int windowHop = 48;

/** The loudest 10 ms window (RMS, dB) that starts in [from, to). */
double loudestWindow (const std::vector<float>& out, juce::int64 from, juce::int64 to)
{
    double loudest = -200.0;

    for (auto start = juce::jmax ((juce::int64) 0, from);
         start < to && start + windowLength <= (juce::int64) out.size(); start += windowHop)
    {
        double sum = 0.0;

        for (int i = 0; i < windowLength; ++i)
            sum += (double) out[(size_t) (start + i)] * out[(size_t) (start + i)];

        loudest = juce::jmax (loudest, juce::Decibels::gainToDecibels (std::sqrt (sum / windowLength), -200.0));
    }

    return loudest;
}

void pumpMessages (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** A preset as a second instance gives it to the host: its state once the preset was set, and
    the values its own host parameters then hold. With the loudest window of its own answer to
    the tone starting (over 50 ms, as a note does) from rest: a room filling up and a compressor
    catching up swell above the level they settle at, and that swell is the preset's own. */
struct PresetAsHostSeesIt
{
    juce::String name;
    juce::File file;
    juce::MemoryBlock state;
    std::vector<float> values;
    double onsetLevel = -200.0;
};

double loudestOnset (juce::AudioProcessor& plugin)
{
    constexpr int blockSize = 512;
    const auto length = (int) (2.0 * PlayingHost::sampleRate);
    const auto ramp = (int) (0.05 * PlayingHost::sampleRate);
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    plugin.reset();

    for (int start = 0; start < length; start += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto n = start + i;
            const auto v = bassTone (n) * (float) juce::jmin (1.0, (double) n / ramp);
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v);
        }

        midi.clear();
        plugin.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }

    return loudestWindow (out, 0, (juce::int64) out.size());
}

std::vector<PresetAsHostSeesIt> measurePresetsAsHostSeesThem (int numOwnParameters)
{
    auto source = presetSwitchLoad (512);
    std::vector<PresetAsHostSeesIt> list;

    if (source == nullptr)
        return list;

    source->prepareToPlay (PlayingHost::sampleRate, 512);

    for (const auto& file : presetSwitchFactoryPresets())
    {
        const auto host = presetSwitchStateOf (*source);
        const auto component = vezu::hosting::componentStateOf (host);
        auto state = juce::ValueTree::readFromData (component.getData(), component.getSize());
        auto data = state.getOrCreateChildWithName ("InterfaceData", nullptr);
        data.removeAllChildren (nullptr);
        data.appendChild (juce::ValueTree::fromXml (file.loadFileAsString()).getChildWithName ("Content").createCopy(),
                          nullptr);

        juce::MemoryOutputStream out;
        state.writeToStream (out);
        const auto withPreset = vezu::hosting::withComponentState (host, out.getMemoryBlock());

        // Long after the last block: no sound plays, and the restore does not duck. Then time for
        // the responses it loads.
        pumpMessages (100);
        source->setStateInformation (withPreset.getData(), (int) withPreset.getSize());
        pumpMessages (300);

        PresetAsHostSeesIt p;
        p.name = file.getFileNameWithoutExtension();
        p.file = file;
        p.state = presetSwitchStateOf (*source);

        for (int i = 0; i < numOwnParameters; ++i)
            p.values.push_back (source->getParameters()[i]->getValue());

        p.onsetLevel = loudestOnset (*source);

        list.push_back (std::move (p));
    }

    return list;
}

/** Measured once per test program: every switch test plays the same presets. */
const std::vector<PresetAsHostSeesIt>& presetsAsHostSeesThem (int numOwnParameters)
{
    static const auto presets = measurePresetsAsHostSeesThem (numOwnParameters);
    return presets;
}

constexpr int numOwnParameters = 26;

// The stalled snapshot: Input and Drive told, the rest 100 ms later.
constexpr int stalledAfter = 1;
constexpr int stallMs = 100;

/** How the host drives the instance. */
enum class Threading
{
    AudioThread,        // an audio thread plays; the calls come from the main thread
    PrimedOnMainThread, // the main thread first ran 3 s of blocks (priming, an offline render),
                        // then an audio thread plays and the main thread calls
    OneThread           // one thread plays and calls, between two blocks
};

enum class Route
{
    StateChunk,              // setStateInformation with the chunk of the second instance, from the main thread
    SnapshotFromMain,        // every parameter set with setValueNotifyingHost from the main thread
    SnapshotFromMainStalled, // the same, the main thread stalled between the second and the
                             // third (preempted on a loaded machine) for 100 ms while the audio plays on
    SnapshotOnAudio,         // every parameter set on the audio thread just before one block
    UserPreset               // the preset browser's load, in the plug-in itself
};

const char* threadingName (Threading t)
{
    switch (t)
    {
    case Threading::AudioThread:
        return "AudioThread";
    case Threading::PrimedOnMainThread:
        return "PrimedOnMainThread";
    case Threading::OneThread:
        return "OneThread";
    }

    return "";
}

const char* routeName (Route r)
{
    switch (r)
    {
    case Route::StateChunk:
        return "StateChunk";
    case Route::SnapshotFromMain:
        return "SnapshotFromMain";
    case Route::SnapshotFromMainStalled:
        return "SnapshotFromMainStalled";
    case Route::SnapshotOnAudio:
        return "SnapshotOnAudio";
    case Route::UserPreset:
        return "UserPreset";
    }

    return "";
}

struct SwitchResult
{
    juce::String from, to;
    double over;     // the loudest window after the switch over the louder preset's, dB
    double returnMs; // how long until a window within 3 dB of the new preset's level
    double silentMs; // how long until a window within 20 dB of it, after the duck's silence
    bool checked;    // false: a stalled snapshot whose values after the stall are no snapshot
};

class PresetSwitchWhilePlaying : public ::testing::TestWithParam<std::tuple<Threading, Route, int>>
{
};

} // namespace

TEST_P (PresetSwitchWhilePlaying, IsNeverLouderThanTheLouderPreset)
{
    const auto [threading, route, blockSize] = GetParam();
    const auto& presets = presetsAsHostSeesThem (numOwnParameters);
    ASSERT_GE (presets.size(), 30u);

    vezu::test::ScopedSettingsFolder settings;
    std::unique_ptr<juce::AudioProcessor> plugin;
    vezu::FrontendProcessor* product = nullptr;

    if (route == Route::UserPreset)
    {
        auto p = vezu::test::createProductProcessor();
        product = p.get();
        plugin = std::move (p);
    }
    else
    {
        plugin = presetSwitchLoad (blockSize);
    }

    ASSERT_NE (plugin, nullptr);
    ASSERT_GE (plugin->getParameters().size(), numOwnParameters);
    if (product != nullptr)
        ASSERT_TRUE (product->getUserPresetHandler().loadUserPreset (presets[0].file).wasOk());
    else
        plugin->setStateInformation (presets[0].state.getData(), (int) presets[0].state.getSize());

    // Long enough for a room to fill and a compressor to settle; the level a preset settles at is
    // its loudest window of the last part.
    const auto spanSeconds = 1.4, steadySeconds = 0.6, checkedSeconds = 0.4;
    const auto spanBlocks = (int) (spanSeconds * PlayingHost::sampleRate / blockSize);
    const auto numSwitches = (int) presets.size() - 1;
    PlayingHost host (*plugin, (int) std::ceil (spanSeconds * (numSwitches + 2)) + 2, blockSize, bassTone);

    // The jump of every parameter happens between two blocks, as a host's snapshot does.
    std::atomic<int> jumpTo{ -1 }, jumpBlock{ -1 };
    std::vector<int> switchBlocks;
    auto& parameters = plugin->getParameters();

    host.hook = [&] (int block, juce::MidiBuffer&)
    {
        if (const auto index = jumpTo.exchange (-1); index >= 0)
        {
            for (int i = 0; i < numOwnParameters; ++i)
                parameters[i]->setValue (presets[(size_t) index].values[(size_t) i]);

            jumpBlock.store (block);
        }
    };

    if (threading == Threading::PrimedOnMainThread)
        host.prime ((int) (3.0 * PlayingHost::sampleRate / blockSize));

    if (threading == Threading::OneThread)
        host.startOnThisThread();
    else
        host.start();

    ASSERT_TRUE (host.playFor (spanBlocks));

    for (int i = 1; i <= numSwitches; ++i)
    {
        const auto& next = presets[(size_t) i];

        switch (route)
        {
        case Route::StateChunk:
            switchBlocks.push_back (host.getNumBlocks());
            plugin->setStateInformation (next.state.getData(), (int) next.state.getSize());
            break;
        case Route::UserPreset:
            switchBlocks.push_back (host.getNumBlocks());
            ASSERT_TRUE (product->getUserPresetHandler().loadUserPreset (next.file).wasOk());
            break;
        case Route::SnapshotFromMain:
            switchBlocks.push_back (host.getNumBlocks());

            for (int p = 0; p < numOwnParameters; ++p)
                parameters[p]->setValueNotifyingHost (next.values[(size_t) p]);

            break;
        case Route::SnapshotFromMainStalled:
            switchBlocks.push_back (host.getNumBlocks());

            for (int p = 0; p < numOwnParameters; ++p)
            {
                parameters[p]->setValueNotifyingHost (next.values[(size_t) p]);

                if (p == stalledAfter)
                    std::this_thread::sleep_for (std::chrono::milliseconds (stallMs));
            }

            break;
        case Route::SnapshotOnAudio:
            jumpBlock.store (-1);
            jumpTo.store (i);
            ASSERT_TRUE (host.playUntil ([&] { return jumpBlock.load() >= 0; }));
            switchBlocks.push_back (jumpBlock.load());
            break;
        }

        ASSERT_TRUE (host.playFor (spanBlocks));
    }

    host.stop();
    const auto& out = host.getOutput();
    const auto end = (juce::int64) host.getNumBlocks() * blockSize;
    const auto steady = (juce::int64) (steadySeconds * PlayingHost::sampleRate);
    const auto checked = (juce::int64) (checkedSeconds * PlayingHost::sampleRate);
    std::vector<SwitchResult> results;

    for (int k = 0; k < numSwitches; ++k)
    {
        const auto at = (juce::int64) switchBlocks[(size_t) k] * blockSize;
        const auto next = k + 1 < numSwitches ? (juce::int64) switchBlocks[(size_t) k + 1] * blockSize : end;
        const auto before = loudestWindow (out, at - steady, at - windowLength);
        const auto after = loudestWindow (out, next - steady, next - windowLength);
        const auto louder =
            juce::jmax (before, after, presets[(size_t) k].onsetLevel, presets[(size_t) k + 1].onsetLevel);

        SwitchResult r{ presets[(size_t) k].name,
                        presets[(size_t) k + 1].name,
                        loudestWindow (out, at, at + checked) - louder,
                        -1.0,
                        -1.0,
                        true };

        // A host that stalls in the middle of its snapshot tells two: what it tells after the
        // stall is a snapshot only with five jumps of its own; with fewer it is automation.
        if (route == Route::SnapshotFromMainStalled)
        {
            int jumpsAfterStall = 0;

            for (int p = stalledAfter + 1; p < numOwnParameters; ++p)
                if (std::abs (presets[(size_t) k + 1].values[(size_t) p] - presets[(size_t) k].values[(size_t) p]) >
                    vezu::VezuPluginParameterBase::snapshotJumpSize)
                    ++jumpsAfterStall;

            r.checked = jumpsAfterStall >= 5;
        }

        // From the first window of the duck's silence, when it ducked.
        auto from = at;

        while (from < at + checked && loudestWindow (out, from, from + 1) > after - 40.0)
            from += windowHop;

        if (from >= at + checked)
            from = at;

        const auto firstWindowAbove = [&] (double level)
        {
            for (auto s = from; s < at + checked; s += windowHop)
                if (loudestWindow (out, s, s + 1) > level)
                    return 1000.0 * (double) (s + windowLength - at) / PlayingHost::sampleRate;

            return -1.0;
        };

        r.returnMs = firstWindowAbove (after - 3.0);
        r.silentMs = firstWindowAbove (after - 20.0);

        results.push_back (r);
    }

    const auto snapshot =
        route == Route::SnapshotFromMain || route == Route::SnapshotFromMainStalled || route == Route::SnapshotOnAudio;
    const auto limit = snapshot ? 3.0 : 1.0;
    double worst = -200.0, slowest = 0.0;

    for (const auto& r : results)
    {
        std::printf ("  %-18s -> %-18s %+6.2f dB, silent for %4.0f ms, back in %4.0f ms%s\n", r.from.toRawUTF8(),
                     r.to.toRawUTF8(), r.over, r.silentMs, r.returnMs,
                     r.checked ? "" : " (automation after the stall: not checked)");
        slowest = juce::jmax (slowest, r.returnMs < 0.0 ? 1000.0 * checkedSeconds : r.returnMs);

        if (!r.checked)
            continue;

        worst = juce::jmax (worst, r.over);
        EXPECT_LE (r.over, limit) << r.from << " -> " << r.to;
        EXPECT_GE (r.returnMs, 0.0) << r.from << " -> " << r.to << ": no sound within " << checkedSeconds << " s";
    }

    std::printf ("[ preset switch ] %s, %s, %d samples: loudest window %+.2f dB over the louder preset, sound "
                 "back within %.0f ms\n",
                 threadingName (threading), routeName (route), blockSize, worst, slowest);

    if (product != nullptr)
        vezu::test::drainConsole (*product);
}

const auto presetSwitchCaseName = [] (const auto& info)
{
    return std::string (threadingName (std::get<0> (info.param))) + "_" + routeName (std::get<1> (info.param)) +
           std::to_string (std::get<2> (info.param));
};

INSTANTIATE_TEST_SUITE_P (ThreadingsAndRoutes, PresetSwitchWhilePlaying,
                          ::testing::Combine (::testing::Values (Threading::AudioThread, Threading::PrimedOnMainThread,
                                                                 Threading::OneThread),
                                              ::testing::Values (Route::StateChunk, Route::SnapshotFromMain,
                                                                 Route::SnapshotOnAudio, Route::UserPreset),
                                              ::testing::Values (64)),
                          presetSwitchCaseName);

// A host stalled in the middle of its snapshot: the values it told before the stall must not
// play before the rest (a new drive into the old output level played up to 8 dB louder).
INSTANTIATE_TEST_SUITE_P (StalledHost, PresetSwitchWhilePlaying,
                          ::testing::Combine (::testing::Values (Threading::AudioThread, Threading::PrimedOnMainThread),
                                              ::testing::Values (Route::SnapshotFromMainStalled),
                                              ::testing::Values (64)),
                          presetSwitchCaseName);

INSTANTIATE_TEST_SUITE_P (LongBlocks, PresetSwitchWhilePlaying,
                          ::testing::Combine (::testing::Values (Threading::AudioThread),
                                              ::testing::Values (Route::StateChunk, Route::SnapshotOnAudio,
                                                                 Route::UserPreset),
                                              ::testing::Values (512)),
                          presetSwitchCaseName);

namespace
{

/** A preset switch of the fixture below: from one factory preset to another. */
struct BusyNetworkSwitch
{
    const char* from;
    const char* to;
};

std::ostream& operator<< (std::ostream& s, const BusyNetworkSwitch& p)
{
    return s << p.from << " -> " << p.to;
}

class PresetSwitchWithABusyNetwork : public ::testing::TestWithParam<BusyNetworkSwitch>
{
};

/** A factory preset's state as a second instance gives it (its user preset loaded), with that
    instance's loudest window of its answer to the tone starting from rest. */
juce::MemoryBlock busyNetworkStateOf (const juce::String& name, double& onsetLevel)
{
    auto source = vezu::test::createProductProcessor();
    source->prepareToPlay (PlayingHost::sampleRate, 512);

    for (const auto& file : presetSwitchFactoryPresets())
    {
        if (file.getFileNameWithoutExtension() == name)
        {
            EXPECT_TRUE (source->getUserPresetHandler().loadUserPreset (file).wasOk());
        }
    }

    pumpMessages (300);
    const auto state = presetSwitchStateOf (*source);
    onsetLevel = loudestOnset (*source);
    vezu::test::drainConsole (*source);
    return state;
}

} // namespace

// A one-thread host restores a state between two blocks while a tone plays; the switch changes
// the preamp's drive and level and its oversampling, whose rebuild the restore leaves to the
// message thread. Here the host's thread is held at the block that fades back in, the message
// thread (the test's) ends the duck, and then holds the preamp's network as that rebuild does
// (or any other edit of the network) while the fade-in block starts the effects afresh. The new
// preset must still start from its own values: gliding from the old drive and level behind the
// fade-in came out up to 5 dB louder than either preset.
TEST_P (PresetSwitchWithABusyNetwork, IsNeverLouderThanTheLouderPreset)
{
    constexpr int blockSize = 64;
    vezu::test::ScopedSettingsFolder settings;
    double onsetFrom = -200.0, onsetTo = -200.0;
    const auto from = busyNetworkStateOf (GetParam().from, onsetFrom);
    const auto to = busyNetworkStateOf (GetParam().to, onsetTo);

    auto product = vezu::test::createProductProcessor();
    ASSERT_NE (product, nullptr);
    auto& ksh = product->getKillStateHandler();
    auto* preamp = dynamic_cast<vezu::JavascriptMasterEffect*> (
        vezu::ProcessorHelpers::findProcessorById (&product->getRootChain(), "Preamp"));
    ASSERT_NE (preamp, nullptr);

    const auto blocksOf = [] (double seconds) { return (int) (seconds * PlayingHost::sampleRate / blockSize); };
    PlayingHost host (*product, 6, blockSize, bassTone);
    product->setStateInformation (from.getData(), (int) from.getSize());
    pumpMessages (300);

    // The host's thread: restores between two blocks, then holds itself before the block that
    // comes after the silence until told, and once more after that block.
    enum Step
    {
        playing,
        restoreNow,
        silent,
        heldBeforeFadeIn,
        fadeInRendered,
        playingOn
    };

    std::atomic<int> step{ playing }, switchBlock{ -1 }, stateAfterHeldBlock{ -1 };
    std::atomic<bool> release{ false };

    host.hook = [&] (int block, juce::MidiBuffer&)
    {
        const auto waitForRelease = [&]
        {
            const auto end = juce::Time::getMillisecondCounter() + 20000;

            while (!release.exchange (false) && juce::Time::getMillisecondCounter() < end)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        };

        switch (step.load())
        {
        case restoreNow:
            switchBlock.store (block);
            product->setStateInformation (to.getData(), (int) to.getSize());
            step.store (silent);
            break;
        case silent:
            // Once the block after the restore faded out the last one heard (the next fades in as
            // soon as the duck ends).
            if (ksh.getState() == vezu::KillStateTypes::Suspended || block >= switchBlock.load() + 8)
            {
                step.store (heldBeforeFadeIn);
                waitForRelease();
            }

            break;
        case heldBeforeFadeIn:
            stateAfterHeldBlock.store ((int) ksh.getState());
            step.store (fadeInRendered);
            waitForRelease();
            step.store (playingOn);
            break;
        default:
            break;
        }
    };

    host.start();
    ASSERT_TRUE (host.playFor (blocksOf (1.4)));
    step.store (restoreNow);
    ASSERT_TRUE (host.playUntil ([&] { return step.load() == heldBeforeFadeIn; }));

    // No block renders now: the message loop ends the duck.
    ASSERT_TRUE (host.playUntil ([&] { return !ksh.isDucking(); }));

    {
        const vezu::SimpleReadWriteLock::ScopedWriteLock held (preamp->getNetworkLock());
        release.store (true);
        ASSERT_TRUE (vezu::test::sleepUntil ([&] { return step.load() == fadeInRendered; }));
    }

    release.store (true);
    ASSERT_TRUE (host.playUntil ([&] { return step.load() == playingOn; }));
    ASSERT_TRUE (host.playFor (blocksOf (1.4)));
    host.stop();

    EXPECT_EQ (stateAfterHeldBlock.load(), (int) vezu::KillStateTypes::FadingIn)
        << "the block rendered while the network was held is the one that fades in";

    const auto& out = host.getOutput();
    const auto at = (juce::int64) switchBlock.load() * blockSize;
    const auto end = (juce::int64) host.getNumBlocks() * blockSize;
    const auto steady = (juce::int64) (0.6 * PlayingHost::sampleRate);
    const auto before = loudestWindow (out, at - steady, at - windowLength);
    const auto after = loudestWindow (out, end - steady, end - windowLength);
    const auto louder = juce::jmax (before, after, onsetFrom, onsetTo);
    const auto over = loudestWindow (out, at, at + (juce::int64) (0.4 * PlayingHost::sampleRate)) - louder;

    std::printf ("[ busy network ] %s -> %s: before %.2f dB, after %.2f dB, loudest window %+.2f dB over the louder "
                 "preset\n",
                 GetParam().from, GetParam().to, before, after, over);
    EXPECT_GT (after, -40.0) << "the new preset plays";
    EXPECT_LE (over, 1.0);

    vezu::test::drainConsole (*product);
}

INSTANTIATE_TEST_SUITE_P (NetworkHeldAtTheFadeIn, PresetSwitchWithABusyNetwork,
                          ::testing::Values (BusyNetworkSwitch{ "Thrash Rhythm", "Velvet Solo" },
                                             BusyNetworkSwitch{ "Warm Tube", "Ambient Wash" }),
                          [] (const auto& info)
                          {
                              auto name = juce::String (info.param.from) + "To" + info.param.to;
                              return name.removeCharacters (" ").toStdString();
                          });

// A one-thread host restores a state between two blocks while a tone plays; the switch changes
// the preamp's oversampling, whose rebuild the restore leaves to the message thread. Here that
// rebuild comes late: its tick is held for 150 ms, longer than the duck lasts without it. The
// sound stays silent until the rebuild is in (within the duck's 400 ms), so the new preset never
// fades in while it is still on its way, and the switch is no louder than the louder preset.
TEST (PresetSwitchWithALateRebuild, FadesInOnlyOnceTheRebuildIsInAndIsNeverLouderThanTheLouderPreset)
{
    constexpr int blockSize = 64;
    vezu::test::ScopedSettingsFolder settings;
    double onsetFrom = -200.0, onsetTo = -200.0;
    const auto from = busyNetworkStateOf ("Thrash Rhythm", onsetFrom);
    const auto to = busyNetworkStateOf ("Velvet Solo", onsetTo);

    auto product = vezu::test::createProductProcessor();
    ASSERT_NE (product, nullptr);
    auto& ksh = product->getKillStateHandler();
    auto* preamp = dynamic_cast<vezu::JavascriptMasterEffect*> (
        vezu::ProcessorHelpers::findProcessorById (&product->getRootChain(), "Preamp"));
    ASSERT_NE (preamp, nullptr);
    auto* network = preamp->getActiveNetwork();
    ASSERT_NE (network, nullptr);
    auto* shaper = dynamic_cast<radedodade::OversampleBase*> (network->getNodeWithId ("shaper"));
    ASSERT_NE (shaper, nullptr);

    const auto blocksOf = [] (double seconds) { return (int) (seconds * PlayingHost::sampleRate / blockSize); };
    const auto maxSeconds = 6;
    PlayingHost host (*product, maxSeconds, blockSize, bassTone);
    product->setStateInformation (from.getData(), (int) from.getSize());
    pumpMessages (300);

    // Per block, before it: the state the last block left, and the preparations of the network.
    const auto maxBlocks = blocksOf (maxSeconds);
    std::vector<std::atomic<int>> stateBefore ((size_t) maxBlocks), preparationsBefore ((size_t) maxBlocks);
    std::atomic<bool> restoreNow{ false }, restored{ false };
    std::atomic<int> switchBlock{ -1 };

    host.hook = [&] (int block, juce::MidiBuffer&)
    {
        stateBefore[(size_t) block].store ((int) ksh.getState());
        preparationsBefore[(size_t) block].store (network->getNumPreparations());

        if (restoreNow.exchange (false))
        {
            switchBlock.store (block);
            product->setStateInformation (to.getData(), (int) to.getSize());
            restored.store (true);
        }
    };

    host.start();
    ASSERT_TRUE (host.playFor (blocksOf (1.4)));
    shaper->getRebuildTimer().suspendTimer (true);
    restoreNow.store (true);
    ASSERT_TRUE (host.playUntil ([&] { return restored.load(); }));
    EXPECT_TRUE (shaper->isRebuildPending()) << "the restore left the rebuild to the message thread";
    ASSERT_TRUE (host.playFor (blocksOf (0.15)));
    shaper->getRebuildTimer().suspendTimer (false);
    ASSERT_TRUE (host.playFor (blocksOf (1.4)));
    host.stop();

    // The block that faded in is the one whose successor found the state FadingIn.
    const auto at = switchBlock.load();
    const auto preparationsAtSwitch = preparationsBefore[(size_t) at].load();
    int fadeIn = -1;

    for (int b = at + 1; b + 1 < host.getNumBlocks() && fadeIn < 0; ++b)
        if (stateBefore[(size_t) b + 1].load() == (int) vezu::KillStateTypes::FadingIn)
            fadeIn = b;

    ASSERT_GE (fadeIn, 0) << "the sound never faded back in";
    EXPECT_GT (preparationsBefore[(size_t) fadeIn].load(), preparationsAtSwitch)
        << "the sound faded in " << (fadeIn - at) * blockSize * 1000.0 / PlayingHost::sampleRate
        << " ms after the switch, before the rebuild of the oversampling";

    const auto& out = host.getOutput();
    const auto start = (juce::int64) at * blockSize;
    const auto end = (juce::int64) host.getNumBlocks() * blockSize;
    const auto steady = (juce::int64) (0.6 * PlayingHost::sampleRate);
    const auto before = loudestWindow (out, start - steady, start - windowLength);
    const auto after = loudestWindow (out, end - steady, end - windowLength);
    const auto louder = juce::jmax (before, after, onsetFrom, onsetTo);
    const auto over = loudestWindow (out, start, start + (juce::int64) (0.6 * PlayingHost::sampleRate)) - louder;

    std::printf ("[ late rebuild ] faded in %.0f ms after the switch; loudest window %+.2f dB over the louder preset\n",
                 (fadeIn - at) * blockSize * 1000.0 / PlayingHost::sampleRate, over);
    EXPECT_GT (after, -40.0) << "the new preset plays";
    EXPECT_LE (over, 1.0);

    vezu::test::drainConsole (*product);
}

// The host's bypass button pressed and released while a sine plays: the output crossfades
// between the processed and the dry (latency-delayed) signal, so no step between two samples is
// larger than twice the largest step either state makes on its own.
TEST (HostBypassWhilePlaying, CrossfadesBothWaysWithoutAStep)
{
    constexpr int blockSize = 64;
    auto plugin = presetSwitchLoad (blockSize);
    ASSERT_NE (plugin, nullptr);
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);

    const auto blocksOf = [] (double seconds) { return (int) (seconds * PlayingHost::sampleRate / blockSize); };
    PlayingHost host (*plugin, 5, blockSize);
    std::atomic<float> wanted{ 0.0f };
    std::atomic<int> switchedAt{ -1 };

    host.hook = [&] (int block, juce::MidiBuffer&)
    {
        if (const auto v = wanted.load(); v != bypass->getValue())
        {
            bypass->setValue (v);
            switchedAt.store (block);
        }
    };

    const auto switchTo = [&] (float v)
    {
        switchedAt.store (-1);
        wanted.store (v);
        EXPECT_TRUE (host.playUntil ([&] { return switchedAt.load() >= 0; }));
        return switchedAt.load();
    };

    host.start();
    ASSERT_TRUE (host.playFor (blocksOf (1.5)));
    const auto bypassedAt = switchTo (1.0f);
    ASSERT_TRUE (host.playFor (blocksOf (0.6)));
    const auto processedAt = switchTo (0.0f);
    ASSERT_TRUE (host.playFor (blocksOf (0.6)));
    host.stop();

    const auto settled = blocksOf (0.1), around = blocksOf (0.1);
    const auto processedStep = host.largestStep (bypassedAt - blocksOf (0.5), bypassedAt - 1);
    const auto bypassedStep = host.largestStep (bypassedAt + settled, processedAt - 1);
    const auto limit = 2.0 * juce::jmax (processedStep, bypassedStep);
    const auto intoBypass = host.largestStep (bypassedAt - 1, bypassedAt + around);
    const auto outOfBypass = host.largestStep (processedAt - 1, processedAt + around);

    std::printf ("[ host bypass ] largest step processed %.4f, bypassed %.4f, into bypass %.4f, out of it %.4f\n",
                 processedStep, bypassedStep, intoBypass, outOfBypass);
    EXPECT_GT (bypassedStep, 0.001) << "the dry signal plays while bypassed";
    EXPECT_LE (intoBypass, limit);
    EXPECT_LE (outOfBypass, limit);
    EXPECT_EQ (host.countDryBlocks (processedAt + settled, host.getNumBlocks()), 0) << "processed again";
}

// A host that primed the instance on its main thread (3 s of blocks, as for an offline render or
// a validation) and then plays it on an audio thread: the main thread is a caller like any other
// once its blocks ended, so a state it restores ducks the sound that plays.
TEST (PresetSwitchThreads, AMainThreadThatPrimedTheInstanceIsNoAudioThreadOnceItsBlocksEnded)
{
    constexpr int blockSize = 64;
    vezu::test::ScopedSettingsFolder settings;
    auto product = vezu::test::createProductProcessor();
    ASSERT_NE (product, nullptr);
    auto& ksh = product->getKillStateHandler();
    PlayingHost host (*product, 8, blockSize, bassTone);

    const auto clean = presetSwitchStateOf (*product);
    const auto files = presetSwitchFactoryPresets();
    ASSERT_FALSE (files.isEmpty());
    ASSERT_TRUE (product->getUserPresetHandler().loadUserPreset (files.getLast()).wasOk());
    pumpMessages (300);
    const auto other = presetSwitchStateOf (*product);
    product->setStateInformation (clean.getData(), (int) clean.getSize());
    pumpMessages (300);

    std::atomic<bool> primed{ false }, restore{ false }, restored{ false };
    std::atomic<int> kindAfterPriming{ -1 }, switchBlock{ -1 }, duckedBlocks{ 0 };

    host.hook = [&] (int, juce::MidiBuffer&)
    {
        if (ksh.isDucking())
            duckedBlocks.fetch_add (1);
    };

    std::thread hostMain (
        [&]
        {
            host.prime ((int) (3.0 * PlayingHost::sampleRate / blockSize));
            kindAfterPriming.store (ksh.getCurrentThread());
            primed.store (true);

            while (!restore.load())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

            switchBlock.store (host.getNumBlocks());
            product->setStateInformation (other.getData(), (int) other.getSize());
            restored.store (true);
        });

    ASSERT_TRUE (vezu::test::pumpUntil ([&] { return primed.load(); }, 60000));
    host.start();
    const auto blocksOf = [] (double seconds) { return (int) (seconds * PlayingHost::sampleRate / blockSize); };
    EXPECT_TRUE (host.playFor (blocksOf (1.0)));
    restore.store (true);
    EXPECT_TRUE (host.playUntil ([&] { return restored.load(); }));
    EXPECT_TRUE (host.playFor (blocksOf (0.6)));
    host.stop();
    hostMain.join();

    EXPECT_NE (kindAfterPriming.load(), vezu::KillStateTypes::AudioThread);
    EXPECT_EQ (ksh.getNumRegisteredAudioThreads(), 0) << "no thread processes any more";

    // The switch ducked, and the sound came back.
    EXPECT_GT (duckedBlocks.load(), 0) << "the restore from the main thread did not duck";
    EXPECT_GT (host.peak (switchBlock.load() + blocksOf (0.45), host.getNumBlocks()), 0.01);

    vezu::test::drainConsole (*product);
}

namespace
{

/** One pattern of host automation: which controls it moves and when. */
struct AutomationPattern
{
    const char* name;
    enum Moves
    {
        together,   // every lane each step
        inTurn,     // one lane per step, the lanes in turn
        oneAtRandom // one lane per step, at random, to a random value
    };

    std::vector<const char*> lanes; // empty: the thirteen continuous knobs
    double everyMs;
    Moves moves;
};

std::ostream& operator<< (std::ostream& s, const AutomationPattern& p)
{
    return s << p.name;
}

class AutomationWhilePlaying : public ::testing::TestWithParam<AutomationPattern>
{
};

int automationParameterIndex (juce::AudioProcessor& plugin, const juce::String& name)
{
    for (int i = 0; i < numOwnParameters; ++i)
        if (plugin.getParameters()[i]->getName (64) == name)
            return i;

    return -1;
}

/** Plays the pattern through the bundle for four seconds while a bass tone plays, the host
    setting the values from its main thread (automation read ahead of the blocks); the knobs step
    between middle settings that make no silence of their own. Gives, per 10 ms window after the
    first second, whether it was silent (below -80 dBFS). */
std::vector<bool> silentWindowsUnder (const AutomationPattern& pattern)
{
    constexpr int blockSize = 128;
    constexpr double seconds = 4.0;
    std::vector<bool> silent;

    vezu::test::ScopedSettingsFolder settings;
    auto plugin = presetSwitchLoad (blockSize);

    if (plugin == nullptr || plugin->getParameters().size() < numOwnParameters)
    {
        ADD_FAILURE() << "no plug-in";
        return silent;
    }

    std::vector<int> lanes;
    const auto allKnobs = { "Drive", "Pre EQ",    "Bass",       "Treble", "Presence", "Depth",    "Power Amp",
                            "Sag",   "Ultra Low", "Ultra High", "Room",   "Width",    "Room Size" };

    for (const auto* name : pattern.lanes.empty() ? std::vector<const char*> (allKnobs) : pattern.lanes)
    {
        lanes.push_back (automationParameterIndex (*plugin, name));

        if (lanes.back() < 0)
        {
            ADD_FAILURE() << "no control named " << name;
            return silent;
        }
    }

    PlayingHost host (*plugin, (int) seconds + 2, blockSize, bassTone);
    auto& parameters = plugin->getParameters();
    juce::Random random (271);
    host.start();

    const auto blocksAt = [&] (double ms) { return (int) (ms * 0.001 * PlayingHost::sampleRate / blockSize); };
    int step = 0;

    for (double at = 500.0; at < 1000.0 * seconds; at += pattern.everyMs, ++step)
    {
        const auto due = blocksAt (at);
        EXPECT_TRUE (host.playUntil ([&] { return host.getNumBlocks() >= due; }));

        if (pattern.moves == AutomationPattern::oneAtRandom)
            parameters[lanes[(size_t) random.nextInt ((int) lanes.size())]]->setValueNotifyingHost (
                0.3f + 0.4f * random.nextFloat());
        else if (pattern.moves == AutomationPattern::inTurn)
            parameters[lanes[(size_t) step % lanes.size()]]->setValueNotifyingHost (
                (step / (int) lanes.size()) % 2 == 0 ? 0.35f : 0.65f);
        else
            for (auto index : lanes)
                parameters[index]->setValueNotifyingHost (step % 2 == 0 ? 0.35f : 0.65f);
    }

    EXPECT_TRUE (host.playUntil ([&] { return host.getNumBlocks() >= blocksAt (1000.0 * seconds); }));
    host.stop();

    const auto& out = host.getOutput();
    const auto end = (juce::int64) host.getNumBlocks() * blockSize;

    for (auto start = (juce::int64) PlayingHost::sampleRate; start + windowLength <= end; start += windowLength)
        silent.push_back (loudestWindow (out, start, start + 1) < -80.0);

    return silent;
}

} // namespace

// A host's automation plays on: lanes stepped together, lanes set in turn a few milliseconds
// apart and single knobs moved at random never duck, so the output has no silent 10 ms window.
TEST_P (AutomationWhilePlaying, NeverFallsSilent)
{
    const auto silent = silentWindowsUnder (GetParam());
    const auto numSilent = std::count (silent.begin(), silent.end(), true);

    std::printf ("[ automation ] %s: %d of %d windows of 10 ms silent\n", GetParam().name, (int) numSilent,
                 (int) silent.size());
    EXPECT_GT (silent.size(), 250u);
    EXPECT_EQ (numSilent, 0);
}

// Snapshots faster than a duck lasts (every continuous knob jumping every 200 ms): each may
// duck, but no duck starts within a second of the last, so the sound comes back in between
// instead of staying silent.
TEST (AutomationWhilePlayingSnapshots, DucksDoNotChainIntoSilence)
{
    const auto silent = silentWindowsUnder ({ "AllKnobsEvery200ms", {}, 200.0, AutomationPattern::together });
    ASSERT_GT (silent.size(), 250u);

    int ducks = 0, longest = 0, run = 0;

    for (size_t i = 0; i < silent.size(); ++i)
    {
        run = silent[i] ? run + 1 : 0;
        longest = juce::jmax (longest, run);
        ducks += silent[i] && (i == 0 || !silent[i - 1]) ? 1 : 0;
    }

    std::printf ("[ automation ] snapshots every 200 ms: %d silent runs, the longest %d ms\n", ducks, 10 * longest);
    EXPECT_LE (ducks, 4) << "more than one duck a second";
    EXPECT_LE (longest, 40) << "a duck lasts 400 ms at most";
}

INSTANTIATE_TEST_SUITE_P (
    HostLanes, AutomationWhilePlaying,
    ::testing::Values (
        AutomationPattern{ "OneLaneEvery125ms", { "Drive" }, 125.0, AutomationPattern::together },
        AutomationPattern{ "TwoLanesEvery125ms", { "Drive", "Treble" }, 125.0, AutomationPattern::together },
        AutomationPattern{
            "FourLanesEvery125ms", { "Drive", "Treble", "Bass", "Presence" }, 125.0, AutomationPattern::together },
        AutomationPattern{ "TwoLanesInTurnEvery15ms", { "Drive", "Treble" }, 15.0, AutomationPattern::inTurn },
        AutomationPattern{ "RandomKnobEvery20ms", {}, 20.0, AutomationPattern::oneAtRandom }),
    [] (const auto& info) { return std::string (info.param.name); });
