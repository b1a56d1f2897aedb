// The host parameters as a host and a plug-in validator see them, through JUCE's VST3 hosting of
// the built bundle: every value restored with the state at once, switches and lists stepped,
// values between steps taken as the controls take them, and a restored instance that sounds
// like its source. The same table runs for every factory preset.

#include "support/Sanitizers.h"
#include "support/TestPaths.h"
#include "FrontendTestSupport.h"
#include "hosting/PluginLoader.h"
#include "hosting/StateChunk.h"

#include "engine/userpresets/UserPresetHandler.h"
#include "scripting/content/ScriptedControlAudioParameter.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <thread>
#include <vector>

namespace
{

using vezu::ScriptedControlAudioParameter;

constexpr double hostParametersSampleRate = 44100.0;
constexpr int hostParametersBlockSize = 512;

std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
{
    vezu::hosting::LoadedPlugin loaded;
    const auto result = vezu::hosting::loadVst3 (juce::File (ORVALLIS_VST3_PATH), hostParametersSampleRate,
                                                 hostParametersBlockSize, loaded);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();

    // Unprepared, the hosted plug-in passes its input through: a comparison of two would hear
    // only the input.
    if (loaded.instance != nullptr)
        loaded.instance->prepareToPlay (hostParametersSampleRate, hostParametersBlockSize);

    return std::move (loaded.instance);
}

juce::MemoryBlock stateOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock block;
    plugin.getStateInformation (block);
    return block;
}

void restore (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
{
    plugin.setStateInformation (state.getData(), (int) state.getSize());
}

bool waitFor (const std::function<bool()>& done, int ms = 20000)
{
    for (int waited = 0; waited < ms; waited += 10)
    {
        if (done())
            return true;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return done();
}

juce::Array<juce::File> factoryPresets()
{
    auto files = juce::File (ORVALLIS_PRODUCT_SOURCE_DIR)
                     .getChildFile ("UserPresets")
                     .findChildFiles (juce::File::findFiles, true, "*.preset");
    files.sort();
    return files;
}

juce::ValueTree contentOf (const juce::File& presetFile)
{
    return juce::ValueTree::fromXml (presetFile.loadFileAsString()).getChildWithName ("Content");
}

/** What the plug-in's own parameters are, read in process: the table the hosted ones must match. */
struct Expected
{
    juce::String id, name;
    ScriptedControlAudioParameter::Type type;
    juce::NormalisableRange<float> range;
    int numSteps;
    juce::StringArray items;

    /** The normalised value of a control value; one beyond the range counts as its nearer end. */
    float normalise (double plain) const
    {
        return range.convertTo0to1 (juce::jlimit (range.start, range.end, (float) plain));
    }
};

const std::vector<Expected>& expectedParameters()
{
    static const auto table = []
    {
        vezu::test::ScopedSettingsFolder settings;
        auto p = vezu::test::createProductProcessor();
        std::vector<Expected> list;

        for (auto* parameter : p->getParameters())
        {
            auto* s = dynamic_cast<ScriptedControlAudioParameter*> (parameter);

            if (s == nullptr)
                continue;

            Expected e{
                s->getParameterID(), s->getName (64), s->getControlType(), s->getRange(), s->getNumSteps(), {}
            };

            for (int i = 0; s->getControlType() == ScriptedControlAudioParameter::ComboBox && i < e.numSteps; ++i)
                e.items.add (s->getText ((float) i / (float) (e.numSteps - 1), 64));

            list.push_back (e);
        }

        return list;
    }();

    return table;
}

/** The hosted parameters that are the plug-in's own (the wrapper adds bypass and MIDI ones). */
juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& plugin)
{
    juce::Array<juce::AudioProcessorParameter*> list;
    const auto& expected = expectedParameters();

    for (int i = 0; i < (int) expected.size() && i < plugin.getParameters().size(); ++i)
        list.add (plugin.getParameters()[i]);

    return list;
}

std::vector<float> valuesOf (const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    std::vector<float> values;

    for (auto* p : parameters)
        values.push_back (p->getValue());

    return values;
}

/** The differences beyond 1e-3, as text. */
juce::String differences (const juce::Array<juce::AudioProcessorParameter*>& parameters,
                          const std::vector<float>& expected, const std::vector<float>& read)
{
    juce::StringArray lines;

    for (int i = 0; i < parameters.size(); ++i)
        if (std::abs (read[(size_t) i] - expected[(size_t) i]) > 1.0e-3f)
            lines.add (parameters[i]->getName (64) + ": expected " + juce::String (expected[(size_t) i]) + ", read " +
                       juce::String (read[(size_t) i]));

    return lines.joinIntoString ("\n");
}

/** The host state with a user preset's interface values in place of the plug-in's own. */
juce::MemoryBlock withUserPreset (juce::AudioPluginInstance& plugin, const juce::File& presetFile)
{
    const auto host = stateOf (plugin);
    const auto component = vezu::hosting::componentStateOf (host);
    auto state = juce::ValueTree::readFromData (component.getData(), component.getSize());
    EXPECT_TRUE (state.hasType ("ControlData"));

    auto data = state.getOrCreateChildWithName ("InterfaceData", nullptr);
    data.removeAllChildren (nullptr);
    data.appendChild (contentOf (presetFile).createCopy(), nullptr);

    juce::MemoryOutputStream out;
    state.writeToStream (out);
    return vezu::hosting::withComponentState (host, out.getMemoryBlock());
}

/** A sine with a note, block by block; every output sample in order. */
std::vector<float> hostParametersRender (juce::AudioPluginInstance& plugin, int numBlocks)
{
    juce::AudioBuffer<float> buffer (2, hostParametersBlockSize);
    juce::MidiBuffer midi;
    std::vector<float> out;

    for (int block = 0; block < numBlocks; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < hostParametersBlockSize; ++i)
                buffer.setSample (ch, i,
                                  0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 110.0 *
                                                           (block * hostParametersBlockSize + i) /
                                                           hostParametersSampleRate));
        midi.clear();

        if (block == 1)
            midi.addEvent (juce::MidiMessage::noteOn (1, 40, 0.8f), 3);

        plugin.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + hostParametersBlockSize);
    }

    return out;
}

float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float largest = a.size() == b.size() ? 0.0f : 1.0e9f;

    for (size_t i = 0; i < juce::jmin (a.size(), b.size()); ++i)
        largest = juce::jmax (largest, std::abs (a[i] - b[i]));

    return largest;
}

// What a restored instance may differ by from its source, as the README gives it. An optimised
// build differs by a few float steps (single-precision filter states round by all they heard); the
// sanitizer build (unoptimised, clang) has been seen at up to 3.8e-5, varying from run to run.
constexpr float restoredTolerance = VEZU_BUILT_WITH_SANITIZER ? 1.0e-4f : 1.0e-5f;

/** The largest difference between a source and a fresh instance restored from its state, both
    rendering the test signal after the same second of it, by which time what the source heard
    before has died away. The responses load in the background (a preset without cabinet and
    room has no tail, both cabinet responses are of one length): wait for the same tail and give
    them time; on a busy machine, try again with more. Past the third try it goes on only while
    the difference is still beyond the tolerance, for a minute at most: a sanitizer build on a
    machine at a load of 60 and more may need that long to load the responses. */
float restoredDifference (juce::AudioPluginInstance& source, const juce::MemoryBlock& state)
{
    const auto oneSecond = (int) hostParametersSampleRate / hostParametersBlockSize;
    const auto parameters = ownParameters (source);
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;
    auto difference = 1.0f;

    const auto tryAgain = [&] (int attempt)
    {
        if (difference <= 1.0e-6f)
            return false;

        return attempt < 3 || (difference > restoredTolerance && juce::Time::getMillisecondCounter() < deadline);
    };

    for (int attempt = 0; tryAgain (attempt); ++attempt)
    {
        auto fresh = loadPlugin();
        EXPECT_NE (fresh, nullptr);

        if (fresh == nullptr)
            break;

        restore (*fresh, state);
        EXPECT_EQ (differences (parameters, valuesOf (parameters), valuesOf (ownParameters (*fresh))), "");

        // Slow under the sanitizers on a busy machine.
        EXPECT_TRUE (waitFor ([&] { return source.getTailLengthSeconds() == fresh->getTailLengthSeconds(); }, 30000));
        juce::Thread::sleep (300 + 1000 * juce::jmin (attempt, 3));

        std::vector<float> heard[2];

        for (auto* p : { &source, fresh.get() })
        {
            hostParametersRender (*p, oneSecond);
            heard[p == &source ? 0 : 1] = hostParametersRender (*p, oneSecond);
        }

        difference = largestDifference (heard[0], heard[1]);
    }

    return difference;
}

/** A validator's state test: take the state, move every parameter, restore, read at once. With
    processing the moved values also reach the plug-in through the audio thread. */
void moveAndRestore (juce::AudioPluginInstance& plugin, juce::Random& random, bool processInBetween)
{
    SCOPED_TRACE (processInBetween ? "moved values processed" : "moved values not processed");
    const auto parameters = ownParameters (plugin);
    const auto state = stateOf (plugin);
    const auto saved = valuesOf (parameters);

    for (auto* p : parameters)
        p->setValue (random.nextFloat());

    if (processInBetween)
        hostParametersRender (plugin, 2);

    restore (plugin, state);
    EXPECT_EQ (differences (parameters, saved, valuesOf (parameters)), "");
}

/** The validator's table for a factory preset applied as a state (for the default state without
    one), then the sound of a fresh instance restored from the result. */
void expectRestoredTable (const juce::File& presetFile)
{
    SCOPED_TRACE (presetFile.getFileName());
    const auto& expected = expectedParameters();
    const auto content = presetFile == juce::File() ? juce::ValueTree ("Content") : contentOf (presetFile);

    auto a = loadPlugin();
    ASSERT_NE (a, nullptr);
    const auto parameters = ownParameters (*a);

    // The preset, restored as a state: its values at once.
    if (presetFile != juce::File())
        restore (*a, withUserPreset (*a, presetFile));
    std::vector<float> fromPreset;

    for (const auto& e : expected)
    {
        const auto control = content.getChildWithProperty ("id", e.id);
        fromPreset.push_back (control.isValid() ? e.normalise ((double) control["value"]) : -1.0f);
    }

    // Controls the preset leaves out keep what they had: compare only those it stores.
    auto read = valuesOf (parameters);

    for (size_t i = 0; i < fromPreset.size(); ++i)
        if (fromPreset[i] < 0.0f)
            fromPreset[i] = read[i];

    EXPECT_EQ (differences (parameters, fromPreset, read), "");

    juce::Random random (presetFile.getFileName().hashCode() + 7);
    moveAndRestore (*a, random, false);
    moveAndRestore (*a, random, true);

    // A fresh instance restored from this one sounds like it.
    EXPECT_LE (restoredDifference (*a, stateOf (*a)), restoredTolerance);
}

} // namespace

TEST (HostParameters, SwitchesAndListsAreSteppedForTheHost)
{
    const auto& expected = expectedParameters();
    ASSERT_EQ (expected.size(), 26u);

    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto hosted = ownParameters (*plugin);
    int switches = 0, lists = 0;

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        auto* p = hosted[(int) i];
        SCOPED_TRACE (e.name);
        EXPECT_EQ (p->getName (64), e.name);
        EXPECT_TRUE (p->isDiscrete());

        switch (e.type)
        {
        case ScriptedControlAudioParameter::Button:
            ++switches;
            EXPECT_EQ (p->getNumSteps(), 2);
            EXPECT_EQ (p->getText (0.0f, 64), "Off");
            EXPECT_EQ (p->getText (1.0f, 64), "On");
            EXPECT_EQ (p->getText (0.83f, 64), "On");
            EXPECT_EQ (p->getValueForText ("On"), 1.0f);
            break;
        case ScriptedControlAudioParameter::ComboBox:
            ++lists;
            ASSERT_GE (e.items.size(), 2);
            EXPECT_EQ (p->getNumSteps(), e.items.size());

            for (int item = 0; item < e.items.size(); ++item)
            {
                const auto x = (float) item / (float) (e.items.size() - 1);
                EXPECT_EQ (p->getText (x, 64), e.items[item]);
                EXPECT_NEAR (p->getValueForText (e.items[item]), x, 1.0e-6f);
            }

            break;
        case ScriptedControlAudioParameter::Slider:
            // Both ends are steps: 0.01 over 24 dB is 2401 values.
            EXPECT_EQ (p->getNumSteps(), juce::roundToInt ((e.range.end - e.range.start) / e.range.interval) + 1);
            break;
        default:
            ADD_FAILURE() << "a host parameter of another control type";
        }
    }

    EXPECT_EQ (switches, 11);
    EXPECT_EQ (lists, 2);
}

// The plug-in's own parameters say what the VST3 wrapper cannot pass on (it has no boolean flag):
// switches are boolean; and a value between steps reads as its step at once, from any thread.
TEST (HostParameters, APluginParameterSetBetweenStepsReadsItsStepAtOnce)
{
    vezu::test::ScopedSettingsFolder settings;
    auto p = vezu::test::createProductProcessor();
    int checked = 0;

    for (auto* parameter : p->getParameters())
    {
        auto* s = dynamic_cast<ScriptedControlAudioParameter*> (parameter);

        if (s == nullptr)
            continue;

        SCOPED_TRACE (s->getName (64));
        EXPECT_EQ (s->isBoolean(), s->getControlType() == ScriptedControlAudioParameter::Button);

        if (s->getControlType() == ScriptedControlAudioParameter::Slider)
            continue;

        const auto steps = s->getNumSteps() - 1;
        const auto stepOf = [steps] (float x) { return std::round (x * (float) steps) / (float) steps; };

        for (const auto x : { 0.83f, 0.12f, 0.4f })
        {
            s->setValue (x);
            EXPECT_FLOAT_EQ (s->getValue(), stepOf (x)) << x << " on the message thread";

            std::thread ([s] { s->setValue (0.6f); }).join();
            EXPECT_FLOAT_EQ (s->getValue(), stepOf (0.6f)) << "from another thread";
            EXPECT_TRUE (waitFor ([&] { return std::abs (s->getValue() - stepOf (0.6f)) < 1.0e-6f; }));
        }

        ++checked;
    }

    EXPECT_EQ (checked, 13);
}

TEST (HostParameters, ASwitchSetBetweenItsStepsReadsTheStepThroughTheHostAndAfterARestore)
{
    auto a = loadPlugin();
    auto b = loadPlugin();
    ASSERT_TRUE (a != nullptr && b != nullptr);

    const auto& expected = expectedParameters();
    const auto parameters = ownParameters (*a);
    std::map<int, float> set;

    for (int i = 0; i < parameters.size(); ++i)
    {
        if (expected[(size_t) i].type == ScriptedControlAudioParameter::Button)
            set[i] = 0.83f;
        else if (expected[(size_t) i].name == "Oversampling")
            set[i] = 0.3f; // of "Off", "2x", "4x": "2x"
    }

    for (auto [i, x] : set)
        parameters[i]->setValue (x);

    // The host holds what it set until the plug-in tells it the step.
    const auto stepsReached = [&]
    {
        for (auto [i, x] : set)
            if (parameters[i]->getValue() != (x > 0.5f ? 1.0f : 0.5f))
                return false;

        return true;
    };

    EXPECT_TRUE (waitFor (stepsReached));

    restore (*b, stateOf (*a));
    restore (*a, stateOf (*a));

    for (auto* plugin : { a.get(), b.get() })
        for (auto [i, x] : set)
            EXPECT_EQ (ownParameters (*plugin)[i]->getValue(), x > 0.5f ? 1.0f : 0.5f) << parameters[i]->getName (64);
}

TEST (HostParameters, TheDefaultStateSurvivesAValidatorsRestoreAndRestoresIntoAFreshInstance)
{
    expectRestoredTable ({});
}

// A chunk that is not the plug-in's state changes no parameter, also after the host moved them.
TEST (HostParameters, AForeignOrDamagedStateChangesNoParameter)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto parameters = ownParameters (*plugin);
    juce::Random random (11);

    for (auto* p : parameters)
        p->setValue (random.nextFloat());

    // The host hears the step each moved value went to (every one of them is stepped).
    const auto onSteps = [&]
    {
        for (int i = 0; i < parameters.size(); ++i)
        {
            const auto steps = (float) (expectedParameters()[(size_t) i].numSteps - 1);
            const auto x = parameters[i]->getValue() * steps;

            if (std::abs (x - std::round (x)) > 1.0e-3f * steps)
                return false;
        }

        return true;
    };

    ASSERT_TRUE (waitFor (onSteps));
    const auto moved = valuesOf (parameters);

    juce::MemoryBlock junk (4096);
    random.fillBitsRandomly (junk.getData(), junk.getSize());
    juce::MemoryOutputStream foreign;
    juce::ValueTree ("SomeOtherPlugin").writeToStream (foreign);

    for (const auto& chunk : { junk, foreign.getMemoryBlock(), juce::MemoryBlock() })
    {
        restore (*plugin, vezu::hosting::withComponentState (stateOf (*plugin), chunk));
        EXPECT_EQ (differences (parameters, moved, valuesOf (parameters)), "") << chunk.getSize();
    }
}

TEST (HostParameters, EveryFactoryPresetSurvivesAValidatorsRestoreAndRestoresIntoAFreshInstance)
{
    if (juce::SystemStats::getEnvironmentVariable ("ORVALLIS_PRESET_TEST", {}) != "1")
        GTEST_SKIP() << "runs as the frontend_preset_restores test";

    const auto presets = factoryPresets();
    EXPECT_EQ (presets.size(), 36);

    for (const auto& file : presets)
        expectRestoredTable (file);
}

// Every parameter moved by the host while the source plays: the moves reach its audio through
// the smoothers, and a fresh instance restored from its state renders alike after the same
// warm-up. Gain ramps that summed float steps stopped a few hundred ulps off their targets, by
// an amount that depended on the way there, and equaliser bands that kept their state in float
// held rounding noise that depended on all the source had heard; what stays is rounding of the
// same order as the float signal's own.
TEST (HostParameters, EveryParameterMovedWhilePlayingRestoresIntoAnInstanceThatRendersAlike)
{
    for (const auto seed : { 0x5eed01, 0x7a11e5, 0x0b0e5 })
    {
        SCOPED_TRACE (seed);
        auto a = loadPlugin();
        ASSERT_NE (a, nullptr);
        const auto parameters = ownParameters (*a);
        ASSERT_EQ (parameters.size(), 26);
        juce::Random random (seed);

        hostParametersRender (*a, 8);

        for (auto* p : parameters)
            p->setValue (random.nextFloat());

        // The script applies what the host set on the message thread, while the audio goes on.
        for (int i = 0; i < 40; ++i)
        {
            hostParametersRender (*a, 4);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        EXPECT_LE (restoredDifference (*a, stateOf (*a)), restoredTolerance);
    }
}

// The plug-in's preset browser loads a user preset on the message thread: every host parameter
// reports the preset's value when the load returns, and the host hears each change.
TEST (HostParameters, AUserPresetLoadIsWhatEveryParameterReportsAndTheHostHears)
{
    vezu::test::ScopedSettingsFolder settings;
    auto p = vezu::test::createProductProcessor();
    const auto& expected = expectedParameters();

    struct Heard final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            last[index] = value;
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::map<int, float> last;
    } heard;

    p->addListener (&heard);

    for (const auto& file : factoryPresets())
    {
        SCOPED_TRACE (file.getFileName());
        const auto content = contentOf (file);
        heard.last.clear();
        const auto before = [&]
        {
            std::vector<float> v;
            for (int i = 0; i < (int) expected.size(); ++i)
                v.push_back (p->getParameters()[i]->getValue());
            return v;
        }();

        ASSERT_TRUE (p->getUserPresetHandler().loadUserPreset (file).wasOk());

        for (int i = 0; i < (int) expected.size(); ++i)
        {
            const auto& e = expected[(size_t) i];

            if (const auto control = content.getChildWithProperty ("id", e.id); control.isValid())
            {
                EXPECT_NEAR (p->getParameters()[i]->getValue(), e.normalise ((double) control["value"]), 1.0e-3f)
                    << e.name;
            }
        }

        const auto allHeard = [&]
        {
            for (int i = 0; i < (int) expected.size(); ++i)
            {
                const auto now = p->getParameters()[i]->getValue();

                if (now != before[(size_t) i] &&
                    (heard.last.count (i) == 0 || std::abs (heard.last[i] - now) > 1.0e-5f))
                    return false;
            }

            return true;
        };

        EXPECT_TRUE (waitFor (allHeard));
    }

    p->removeListener (&heard);
}

// A validator's restore, round after round with random values, as one runs its tests: on a thread
// of its own, the state calls handed to the message thread, random values reaching the plug-in
// just before as automation sends them, by the audio thread in short blocks. The state taken
// then holds what the host set, and a restore after other values gives every parameter back at
// once, the first one among them.
TEST (HostParameters, RandomValuesTakenIntoAStateComeBackAtOnceInEveryRound)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto parameters = ownParameters (*plugin);
    ASSERT_EQ (parameters.size(), 26);

    const auto onMessageThread = [] (const std::function<void()>& job)
    {
        juce::WaitableEvent done;
        juce::MessageManager::callAsync (
            [&]
            {
                job();
                done.signal();
            });
        done.wait();
    };

    std::vector<juce::String> failures;
    std::atomic<bool> finished{ false };

    std::thread validator (
        [&]
        {
            juce::Random random (0x4e57);
            juce::AudioBuffer<float> block (2, 32);
            juce::MidiBuffer midi;

            const auto moveAll = [&] (bool process)
            {
                for (auto* p : parameters)
                    p->setValue (random.nextFloat());

                if (process)
                {
                    block.clear();
                    plugin->processBlock (block, midi);
                }
            };

            for (int round = 0; round < 60; ++round)
            {
                moveAll (round % 3 != 0);

                // Now and then a pause, as between a validator's tests.
                if (round % 4 == 1)
                    juce::Thread::sleep (random.nextInt (40));

                juce::MemoryBlock state;
                onMessageThread ([&] { state = stateOf (*plugin); });
                auto taken = valuesOf (parameters);

                // The host holds a value between steps until it hears the step; a restore gives
                // the step.
                for (size_t i = 0; i < taken.size(); ++i)
                {
                    const auto& range = expectedParameters()[i].range;
                    taken[i] = range.convertTo0to1 (range.snapToLegalValue (range.convertFrom0to1 (taken[i])));
                }

                moveAll (round % 2 == 0);
                onMessageThread ([&] { restore (*plugin, state); });

                if (const auto text = differences (parameters, taken, valuesOf (parameters)); text.isNotEmpty())
                    failures.push_back ("round " + juce::String (round) + ":\n" + text);

                // The framework's host reads every value again after a restore, later, from the
                // edit controller: a value it sets before that would be lost on its own side.
                onMessageThread ([] {});
            }

            finished.store (true);
        });

    EXPECT_TRUE (waitFor ([&] { return finished.load(); }, 120000));
    validator.join();

    // The framework's host can still lose a round on its own side: it reads every value again
    // after a restore from the edit controller, later, over a value it set meanwhile and has not
    // passed on yet. Before the state held the values waiting for the scripting thread, and
    // before a late telling gave way to them, about 50 of the 60 rounds failed.
    EXPECT_LE (failures.size(), 3u);

    for (const auto& f : failures)
        std::cout << "a round the host lost: " << f << "\n";
}
