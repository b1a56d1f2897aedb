// The built Orvallis.vst3 bundle, loaded and driven through JUCE's own VST3 hosting: the
// path every host takes, so every end-to-end behaviour is checked here.

#include "support/TestPaths.h"
#include "support/AllocationCounter.h"
#include "FrontendTestSupport.h"
#include "support/ScopedTemporaryHome.h"
#include "support/SleepUntil.h"
#include "hosting/PluginLoader.h"
#include "hosting/StateChunk.h"

#include "modules/effects/ConvolutionEffect.h"
#include "processors/core/ProcessorIterator.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// The local static is built on the first call, and later calls return a reference to the same
// object.
const juce::File& hostBundle()
{
    static const juce::File file (ORVALLIS_VST3_PATH);
    return file;
}

// A failed load is recorded as a non-fatal failure with the loader's message, because a gtest
// ASSERT cannot be used in a function that returns a value. The caller must therefore check the
// pointer before using it, as the tests below do with ASSERT_NE.
std::unique_ptr<juce::AudioPluginInstance> hostLoadPlugin (double sampleRate = 44100.0, int blockSize = 512,
                                                           juce::PluginDescription* description = nullptr)
{
    vezu::hosting::LoadedPlugin loaded;
    const auto result = vezu::hosting::loadVst3 (hostBundle(), sampleRate, blockSize, loaded);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    if (description != nullptr)
        *description = loaded.description;
    // The explicit move is needed: a member of a local object is not moved implicitly on return,
    // and a unique_ptr cannot be copied.
    return std::move (loaded.instance);
}

// Writes a 110 Hz sine of amplitude 0.5, the same in every channel. The phase comes from
// startSample, so consecutive blocks join without a step only if the caller passes the running
// position: block 3 of 512 samples starts at 1536.
void fillSine (juce::AudioBuffer<float>& buffer, double sampleRate, int startSample)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i,
                              0.5f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 110.0 *
                                                                   (startSample + i) / sampleRate)));
}

// NaN and both infinities count as failures; a buffer without samples passes.
bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

// Returns the whole chunk as the host would save it. The plug-in's own tree sits inside it and is
// reached with componentStateOf, while whole chunks are compared to see whether anything in the
// state changed.
juce::MemoryBlock hostStateOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock block;
    plugin.getStateInformation (block);
    return block;
}

/** Renders the same sine with a note through both, block by block; the largest difference. */
float hostLargestDifference (juce::AudioProcessor& a, juce::AudioProcessor& b, double sampleRate, int blockSize,
                             int numBlocks)
{
    // processBlock works in place, so each processor gets its own audio and MIDI buffers, refilled
    // with identical input before every block. Sharing one pair would feed the second processor
    // the first one's output.
    juce::AudioBuffer<float> ba (2, blockSize), bb (2, blockSize);
    juce::MidiBuffer ma, mb;
    float largest = 0.0f;

    for (int block = 0; block < numBlocks; ++block)
    {
        fillSine (ba, sampleRate, block * blockSize);
        fillSine (bb, sampleRate, block * blockSize);
        ma.clear();
        mb.clear();
        // The note arrives in the second block, at sample 3, so it starts neither with the stream
        // nor on a block boundary. It is never released here and stays held to the end; a run of
        // one block would contain no note at all.
        if (block == 1)
        {
            ma.addEvent (juce::MidiMessage::noteOn (1, 40, 0.8f), 3);
            mb.addEvent (juce::MidiMessage::noteOn (1, 40, 0.8f), 3);
        }

        a.processBlock (ba, ma);
        b.processBlock (bb, mb);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                largest = juce::jmax (largest, std::abs (ba.getSample (ch, i) - bb.getSample (ch, i)));
    }

    return largest;
}

// Searches depth first, testing each child before its descendants, and returns the first match. A
// ValueTree is a handle to shared data, so changing the result changes the tree that was searched.
// An invalid parent has no children and yields an invalid tree, which callers can test with
// isValid.
juce::ValueTree childWithId (const juce::ValueTree& parent, const juce::String& id)
{
    for (const auto& c : parent)
    {
        if (c["id"].toString() == id)
            return c;

        if (auto found = childWithId (c, id); found.isValid())
            return found;
    }

    return {};
}

/** The test sine with a note, block by block; every output sample in order. */
std::vector<float> hostRender (juce::AudioPluginInstance& plugin, int numBlocks)
{
    // The format is fixed at stereo, 512 samples and 44100 Hz, so the plug-in must have been
    // prepared with those values. Rendering does not reset the instance: a second call continues
    // from whatever the first one left in it.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    std::vector<float> out;

    for (int block = 0; block < numBlocks; ++block)
    {
        fillSine (buffer, 44100.0, block * 512);
        midi.clear();

        if (block == 1)
            midi.addEvent (juce::MidiMessage::noteOn (1, 40, 0.8f), 3);

        plugin.processBlock (buffer, midi);

        // Each block adds 512 left samples followed by 512 right ones, not interleaved frames, so
        // 20 blocks give 20480 values. Two results compare sample by sample because both use this
        // order.
        for (int ch = 0; ch < 2; ++ch)
            out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + 512);
    }

    return out;
}

/** Restores the plug-in's own state with one interface control's value changed, as a host
    restoring a saved session does. */
void setInterfaceValue (juce::AudioPluginInstance& plugin, const juce::String& id, double value)
{
    // The edit goes through the saved form: take the host's chunk, extract the plug-in's part,
    // parse it, change one property and wrap the result back into the same chunk. Everything but
    // that value stays as the plug-in wrote it.
    const auto state = hostStateOf (plugin);
    const auto component = vezu::hosting::componentStateOf (state);
    auto chunk = juce::ValueTree::readFromData (component.getData(), component.getSize());
    auto control = childWithId (chunk.getChildWithName ("InterfaceData"), id);
    // A failed ASSERT leaves only this helper, and the calling test carries on. A caller that
    // depends on the change can compare the state before and after.
    ASSERT_TRUE (control.isValid()) << id;
    // control shares its data with chunk, so writing chunk out below includes this value. The null
    // argument means that no undo manager records the change.
    control.setProperty ("value", value, nullptr);

    juce::MemoryOutputStream changed;
    chunk.writeToStream (changed);
    const auto restored = vezu::hosting::withComponentState (state, changed.getMemoryBlock());
    plugin.setStateInformation (restored.getData(), static_cast<int> (restored.getSize()));
}

} // namespace

TEST (HostedPlugin, DescribesItselfAsTheOrvallisDynamicsEffect)
{
    juce::PluginDescription description;
    // The description is filled in by the load itself, so the fields below are what a host learns
    // about the plug-in, while the name and MIDI checks further down ask the running instance.
    auto plugin = hostLoadPlugin (44100.0, 512, &description);
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (description.name, "Orvallis");
    EXPECT_EQ (description.manufacturerName, "Quorvane");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_EQ (description.category, "Fx|Dynamics");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.version, "1.0.1");

    EXPECT_EQ (plugin->getName(), "Orvallis");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());

    // The VST3 wrapper lists programs only when there are several; the one program "Default" is
    // checked in process (FrontendHostInterface).
    EXPECT_LE (plugin->getNumPrograms(), 1);
}

TEST (HostedPlugin, OffersMonoAndStereoOnly)
{
    auto plugin = hostLoadPlugin();
    ASSERT_NE (plugin, nullptr);

    // The counts are fatal checks because the next lines dereference bus 0 in each direction.
    ASSERT_EQ (plugin->getBusCount (true), 1);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");

    // Puts the same channel set on the input and the output. The mixed layouts further down are
    // built by hand because they need different sets on the two sides.
    auto layoutOf = [] (const juce::AudioChannelSet& set)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        return layout;
    };

    // checkBusesLayoutSupported only asks and leaves the current layout alone. The accepted
    // layouts have equal input and output, mono or stereo; 5.1 is refused even though both sides
    // match.
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layoutOf (juce::AudioChannelSet::stereo())));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layoutOf (juce::AudioChannelSet::mono())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layoutOf (juce::AudioChannelSet::create5point1())));

    juce::AudioProcessor::BusesLayout monoToStereo;
    monoToStereo.inputBuses.add (juce::AudioChannelSet::mono());
    monoToStereo.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (monoToStereo));

    juce::AudioProcessor::BusesLayout stereoToMono;
    stereoToMono.inputBuses.add (juce::AudioChannelSet::stereo());
    stereoToMono.outputBuses.add (juce::AudioChannelSet::mono());
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (stereoToMono));
}

TEST (HostedPlugin, MonoInStereoOutIsRefusedAndTheLayoutStays)
{
    auto plugin = hostLoadPlugin (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    // Taken before the attempt: unlike the query in the previous test, setBusesLayout tries to
    // apply the layout, so a refusal must also be shown to have changed nothing.
    const auto before = plugin->getBusesLayout();

    juce::AudioProcessor::BusesLayout monoToStereo;
    monoToStereo.inputBuses.add (juce::AudioChannelSet::mono());
    monoToStereo.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_FALSE (plugin->setBusesLayout (monoToStereo));
    EXPECT_EQ (plugin->getBusesLayout(), before);
}

// The host's side of the call allocates nothing either, so every count here is the wrapper's.
TEST (HostedPlugin, TheWrappersProcessNeitherAllocatesNorFreesAfterTheFirstBlocks)
{
    // Each layout gets a new instance, so the mono count starts from its own warm-up and owes
    // nothing to the stereo run.
    for (const auto mono : { false, true })
    {
        SCOPED_TRACE (mono ? "mono" : "stereo");
        auto plugin = hostLoadPlugin (48000.0, 256);
        ASSERT_NE (plugin, nullptr);

        const auto set = mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        // The layout is set before prepareToPlay, so that preparation already sees the channel
        // count the blocks will have. The buffer below takes its size from the same set.
        ASSERT_TRUE (plugin->setBusesLayout (layout));
        plugin->prepareToPlay (48000.0, 256);

        juce::AudioBuffer<float> buffer (set.size(), 256);
        juce::MidiBuffer midi;
        // Reserves room up front so that the host's MIDI buffer has no reason to grow while
        // allocations are counted.
        midi.ensureSize (1024);

        // Sixteen warm-up blocks, 4096 samples, give first-use allocations time to happen before
        // counting starts.
        for (int block = 0; block < 16; ++block)
        {
            fillSine (buffer, 48000.0, block * 256);
            plugin->processBlock (buffer, midi);
        }

        int allocations = 0, frees = 0;

        {
            // The counter covers just the 48 blocks from 16 to 63. The counts are copied out
            // before the scope closes and checked after it, because test macros may allocate
            // themselves. fillSine runs inside the scope, so it must not allocate either.
            vezu::test::ScopedAllocationCounter counter;

            for (int block = 16; block < 64; ++block)
            {
                fillSine (buffer, 48000.0, block * 256);
                plugin->processBlock (buffer, midi);
            }

            allocations = counter.getCount();
            frees = counter.getFreeCount();
        }

        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (frees, 0);
        EXPECT_TRUE (allFinite (buffer));
        plugin->releaseResources();
    }
}

TEST (HostedPlugin, TwentyInstancesComeAndGoInOneProcess)
{
    // Under AddressSanitizer the leak check at exit covers every instance made here.
    for (int i = 0; i < 20; ++i)
    {
        // The instances live one after another: each is destroyed at the end of its pass, before
        // the next is loaded.
        SCOPED_TRACE (i);
        auto plugin = hostLoadPlugin (48000.0, 256);
        ASSERT_NE (plugin, nullptr);

        plugin->prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        fillSine (buffer, 48000.0, 0);
        plugin->processBlock (buffer, midi);
        ASSERT_TRUE (allFinite (buffer));
        plugin->releaseResources();
    }
}

TEST (HostedPlugin, ProcessesAudioAndMidiAtEveryRateAndBlockSize)
{
    // One instance goes through all 21 combinations, so this also covers preparing again at
    // another rate and size after releaseResources.
    auto plugin = hostLoadPlugin();
    ASSERT_NE (plugin, nullptr);

    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto blockSize : { 32, 64, 128, 256, 512, 1024, 2048 })
        {
            SCOPED_TRACE (juce::String (sampleRate) + " Hz, " + juce::String (blockSize) + " samples");

            plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
            plugin->prepareToPlay (sampleRate, blockSize);

            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            double energy = 0.0;

            // Half a second of audio with a note in the first block and its release later.
            const auto numBlocks = juce::jmax (1, static_cast<int> (sampleRate * 0.5) / blockSize);
            // With 44100 Hz and 2048 samples, 22050 / 2048 gives 10 blocks: the note starts in
            // block 0 and ends in block 5. With 32 samples there are 689 blocks.
            for (int b = 0; b < numBlocks; ++b)
            {
                fillSine (buffer, sampleRate, b * blockSize);
                midi.clear();
                if (b == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 40, 0.8f), 0);
                // The release sits on the last valid sample position of its block, the opposite
                // edge from the note-on at sample 0.
                if (b == numBlocks / 2)
                    midi.addEvent (juce::MidiMessage::noteOff (1, 40), blockSize - 1);

                plugin->processBlock (buffer, midi);

                ASSERT_EQ (buffer.getNumSamples(), blockSize);
                ASSERT_TRUE (allFinite (buffer));
                // This adds up RMS levels and serves only to tell sound from silence. The finite
                // check comes first, so a NaN cannot reach the sum.
                for (int ch = 0; ch < 2; ++ch)
                    energy += buffer.getRMSLevel (ch, 0, blockSize);
            }

            EXPECT_GT (energy, 0.0) << "a sine in gave silence out";
            plugin->releaseResources();
        }
    }
}

TEST (HostedPlugin, RendersTheResponseOfTheChainBuiltInProcess)
{
    vezu::test::ScopedSettingsFolder settings;

    for (const auto& [sampleRate, blockSize] : { std::pair{ 48000.0, 512 }, std::pair{ 44100.0, 64 } })
    {
        SCOPED_TRACE (juce::String (sampleRate) + " Hz, " + juce::String (blockSize) + " samples");

        // The reference must not process anything before the final comparison, because its
        // internal state has to match that of the freshly prepared plug-in.
        auto reference = vezu::test::referenceProcessor (sampleRate, blockSize);
        ASSERT_GT (reference->getTailLengthSeconds(), 0.05);

        auto plugin = hostLoadPlugin (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (sampleRate, blockSize);
        // The convolution responses arrive in the background. Rendering before the plug-in's tail
        // matches the reference's would compare a chain with its responses against one still
        // without them.
        ASSERT_TRUE (vezu::test::waitForTail (*plugin, reference->getTailLengthSeconds()));

        // The chain changes the signal (a pass-through would be far off) and the host hears
        // exactly what the chain renders.
        juce::AudioBuffer<float> dry (2, blockSize);
        fillSine (dry, sampleRate, 0);
        juce::AudioBuffer<float> wet (dry);
        juce::MidiBuffer midi;
        auto probe = vezu::test::referenceProcessor (sampleRate, blockSize);
        for (int i = 0; i < 4; ++i)
        {
            fillSine (wet, sampleRate, i * blockSize);
            probe->processBlock (wet, midi);
        }
        // After the loop wet holds the output for block 3, so dry is refilled with the input of
        // that same block. Comparing it with block 0 would measure the sine's phase shift instead
        // of the chain's effect.
        fillSine (dry, sampleRate, 3 * blockSize);
        float change = 0.0f;
        for (int i = 0; i < blockSize; ++i)
            change = juce::jmax (change, std::abs (wet.getSample (0, i) - dry.getSample (0, i)));
        EXPECT_GT (change, 0.05f);

        // Forty blocks, including the held note from the second block on, may differ by less than
        // 0.00001 at any sample: 20480 samples per channel in the first setup, 2560 in the second.
        EXPECT_LT (hostLargestDifference (*plugin, *reference, sampleRate, blockSize, 40), 1.0e-5f);
        plugin->releaseResources();
    }
}

TEST (HostedPlugin, AQuietBassToneComesOutWithTheAmpsHarmonics)
{
    vezu::test::ScopedSettingsFolder settings;
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 64, window = 24000; // half a second: whole periods of 110 and 330 Hz

    auto plugin = hostLoadPlugin (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    // The drive up from the default preset's 1.5 to the middle of its range.
    setInterfaceValue (*plugin, "Drive", 5.0);
    plugin->prepareToPlay (sampleRate, blockSize);

    // -18 dB is an amplitude of about 0.126, roughly a quarter of the level fillSine uses.
    const auto amplitude = juce::Decibels::decibelsToGain (-18.0);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> out;

    // 2 * 24000 / 64 gives 750 blocks, one second of sound. The level is taken from the second
    // half only, which leaves the first half second for the start-up to settle.
    for (int b = 0; b < 2 * window / blockSize; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (ch, i,
                                 (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * 110.0 *
                                                                (b * blockSize + i) / sampleRate)));
        plugin->processBlock (block, midi);
        for (int i = 0; i < blockSize; ++i)
            out.push_back (block.getSample (0, i));
    }

    // Measures one frequency by correlating the last window samples with a cosine and a sine, so
    // the phase of the output does not matter. The window holds 55 periods of 110 Hz and 165 of
    // 330 Hz; with whole periods the strong fundamental does not leak into the weaker harmonic's
    // reading.
    auto level = [&] (double f)
    {
        double re = 0.0, im = 0.0;
        for (size_t i = out.size() - window; i < out.size(); ++i)
        {
            re += out[i] * std::cos (juce::MathConstants<double>::twoPi * f * (double) i / sampleRate);
            im += out[i] * std::sin (juce::MathConstants<double>::twoPi * f * (double) i / sampleRate);
        }
        // 2 / window turns the correlation into the sine's amplitude, so an unchanged input tone
        // would read -18 dB. The floor of -200 dB keeps silence from becoming minus infinity.
        return juce::Decibels::gainToDecibels (2.0 * std::sqrt (re * re + im * im) / window, -200.0);
    };

    // The fundamental is checked first, since a ratio to a vanished tone would mean nothing. The
    // input contains no 330 Hz, so a third harmonic within 40 dB of the fundamental, at least a
    // hundredth of its amplitude, must come from the plug-in.
    EXPECT_GT (level (110.0), -40.0);
    EXPECT_GT (level (330.0) - level (110.0), -40.0);
    plugin->releaseResources();
}

TEST (HostedPlugin, TheHostSeesTheTailAndTheLatency)
{
    auto plugin = hostLoadPlugin (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    // The room's response is longer than a tenth of a second.
    for (int i = 0; i < 2000 && plugin->getTailLengthSeconds() == 0.0; ++i)
        juce::Thread::sleep (10);
    EXPECT_GT (plugin->getTailLengthSeconds(), 0.1);

    // The default preset starts with the limiter off; switched on through its host parameter it
    // looks 1 ms ahead, and the host takes the change up on its own message thread.
    EXPECT_EQ (plugin->getLatencySamples(), 0);

    juce::AudioProcessorParameter* limiter = nullptr;
    // The host sees the parameter only through the generic list, so it is found by its displayed
    // name; without a match the pointer stays null and the test stops below.
    for (auto* p : plugin->getParameters())
        if (p->getName (64) == "Limiter")
            limiter = p;

    ASSERT_NE (limiter, nullptr);
    // Host parameters are normalised from 0 to 1, so 1 is the switch's on position.
    limiter->setValueNotifyingHost (1.0f);

    // Sleeping would not do here: the change is delivered on the message thread, which is this
    // one, so the loop has to run for it to arrive. 1 ms at 48000 Hz is 48 samples, and the wait
    // ends after 2000 rounds at the latest.
    for (int i = 0; i < 2000 && plugin->getLatencySamples() != 48; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (plugin->getLatencySamples(), 48);
}

TEST (HostedPlugin, StateRestoresIntoASecondInstance)
{
    auto first = hostLoadPlugin();
    auto second = hostLoadPlugin();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // A restore that did nothing would leave the second instance's own state: change a value
    // in the first one's chunk first.
    const auto defaults = hostStateOf (*second);
    auto chunk = juce::ValueTree::readFromData (vezu::hosting::componentStateOf (defaults).getData(),
                                                vezu::hosting::componentStateOf (defaults).getSize());
    ASSERT_TRUE (chunk.hasType ("ControlData"));
    // Confirms that 3 will be a real change. A chunk without the property also reads as 0 through
    // the default argument.
    ASSERT_EQ ((int) chunk.getProperty ("Program", 0), 0);
    chunk.setProperty ("Program", 3, nullptr);
    juce::MemoryOutputStream changedChunk;
    chunk.writeToStream (changedChunk);
    const auto changed = vezu::hosting::withComponentState (defaults, changedChunk.getMemoryBlock());
    first->setStateInformation (changed.getData(), static_cast<int> (changed.getSize()));

    const auto saved = hostStateOf (*first);
    // Without this check the comparison below could pass with two untouched instances.
    ASSERT_NE (saved, defaults) << "the first instance ignored the changed chunk";

    second->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_EQ (hostStateOf (*second), saved);

    // Both instances render alike from the restored state.
    for (auto* p : { first.get(), second.get() })
    {
        // Preparation comes first, then the wait for a tail, so that neither instance renders
        // before its responses are known.
        p->prepareToPlay (44100.0, 512);
        for (int i = 0; i < 2000 && p->getTailLengthSeconds() == 0.0; ++i)
            juce::Thread::sleep (10);
    }
    EXPECT_LT (hostLargestDifference (*first, *second, 44100.0, 512, 20), 1.0e-4f);
}

// Interface values off their defaults: the state saved from them renders bit for bit alike in a
// second instance, unlike a fresh one, and junk or an empty chunk restored afterwards leaves the
// second instance with that state and that sound.
TEST (HostedPlugin, AChangedStateRendersBitForBitInASecondInstanceAndOutlastsJunk)
{
    // a gets the edited value, b receives a's saved state, and fresh keeps the defaults to show
    // that the edit can be heard at all.
    auto a = hostLoadPlugin();
    auto b = hostLoadPlugin();
    auto fresh = hostLoadPlugin();
    ASSERT_TRUE (a != nullptr && b != nullptr && fresh != nullptr);

    const auto defaults = hostStateOf (*a);
    setInterfaceValue (*a, "Drive", 9.0); // the default preset has 1.5

    const auto saved = hostStateOf (*a);
    ASSERT_NE (saved, defaults) << "the first instance ignored the changed chunk";
    b->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_EQ (hostStateOf (*b), saved);

    for (auto* p : { a.get(), b.get(), fresh.get() })
    {
        p->prepareToPlay (44100.0, 512);
        // The responses load in the background: the comparison needs them all in place.
        for (int i = 0; i < 2000 && p->getTailLengthSeconds() == 0.0; ++i)
            juce::Thread::sleep (10);
        ASSERT_GT (p->getTailLengthSeconds(), 0.0);
    }

    // All three have only been prepared, so each render starts from the same point. Rendering one
    // of them earlier would break the exact match.
    const auto fromA = hostRender (*a, 20);
    // Comparing inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would try to print the two
    // vectors of 20480 samples.
    EXPECT_TRUE (hostRender (*b, 20) == fromA) << "not bit for bit";
    EXPECT_FALSE (hostRender (*fresh, 20) == fromA) << "the changed value made no difference";

    juce::MemoryBlock junk (4096);
    // The fixed seed produces the same junk on every run, so a failure can be repeated.
    juce::Random (3).fillBitsRandomly (junk.getData(), junk.getSize());

    for (const auto& bad : { junk, juce::MemoryBlock() })
    {
        b->setStateInformation (bad.getData(), static_cast<int> (bad.getSize()));
        EXPECT_EQ (hostStateOf (*b), saved) << bad.getSize();
        // Both instances render 10 blocks in each pass and so stay in step: they have played 20
        // blocks before the junk and 30 before the empty chunk. Rendering only one of them would
        // make the next comparison fail even with equal states.
        EXPECT_TRUE (hostRender (*b, 10) == hostRender (*a, 10)) << bad.getSize();
    }
}

TEST (HostedPlugin, AMidiLearnAssignmentToAControlRoundTripsThroughTheState)
{
    auto first = hostLoadPlugin();
    auto second = hostLoadPlugin();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    const auto defaults = hostStateOf (*first);
    const auto component = vezu::hosting::componentStateOf (defaults);
    auto chunk = juce::ValueTree::readFromData (component.getData(), component.getSize());
    ASSERT_TRUE (chunk.hasType ("ControlData"));

    auto automation = chunk.getChildWithName ("MidiAutomation");
    ASSERT_TRUE (automation.isValid());
    // Starting from an empty list makes the single entry found later the one added here.
    ASSERT_EQ (automation.getNumChildren(), 0);

    // automation is a handle into chunk, so the entry is part of what is written out below. It
    // ties controller 21, with channel -1, to the Drive control over the range 0 to 10.
    automation.appendChild (vezu::test::midiLearnEntry ("Interface", "Drive", 21, -1, { 0.0, 10.0 }, 0.01), nullptr);

    juce::MemoryOutputStream changedChunk;
    chunk.writeToStream (changedChunk);
    const auto changed = vezu::hosting::withComponentState (defaults, changedChunk.getMemoryBlock());
    first->setStateInformation (changed.getData(), static_cast<int> (changed.getSize()));

    const auto saved = hostStateOf (*first);
    second->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

    // Checks the state the first instance wrote after its restore, then the one the second wrote
    // after loading that, so a loss shows at the step where it happens.
    for (const auto& state : { saved, hostStateOf (*second) })
    {
        const auto c = vezu::hosting::componentStateOf (state);
        const auto tree = juce::ValueTree::readFromData (c.getData(), c.getSize()).getChildWithName ("MidiAutomation");
        ASSERT_EQ (tree.getNumChildren(), 1);
        const auto back = tree.getChild (0);
        EXPECT_EQ (back["Processor"].toString(), "Interface");
        EXPECT_EQ (back["Attribute"].toString(), "Drive");
        EXPECT_EQ ((int) back["Controller"], 21);
        EXPECT_EQ ((int) back["Channel"], -1);
        EXPECT_EQ ((double) back["End"], 10.0);
    }
}

TEST (HostedPlugin, LeavesTheGlobalSettingsFileWhenItGoes)
{
    // Declared before the plug-in so that it outlives it: the temporary home must still be in
    // place while the plug-in is destroyed and when the file is read afterwards.
    vezu::test::ScopedTemporaryHome home;
    const auto file = home.settingsFolder().getChildFile ("GeneralSettings.xml");

    {
        auto plugin = hostLoadPlugin();
        ASSERT_NE (plugin, nullptr);
    }

    // parseXML returns null for a missing file as well as for one it cannot parse, so the message
    // names the path.
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr) << file.getFullPathName();
    EXPECT_TRUE (xml->hasTagName ("GLOBAL_SETTINGS"));

    const juce::StringArray keys{ "DISK_MODE",     "SCALE_FACTOR",  "VOICE_AMOUNT_MULTIPLIER",
                                  "MIDI_CHANNELS", "SAMPLES_FOUND", "OPEN_GL" };
    // The exact count comes first and is fatal; the loop then compares names by position, so an
    // extra, missing or reordered attribute fails the test.
    ASSERT_EQ (xml->getNumAttributes(), keys.size());

    for (int i = 0; i < keys.size(); ++i)
        EXPECT_EQ (xml->getAttributeName (i), keys[i]);

    EXPECT_EQ (xml->getIntAttribute ("MIDI_CHANNELS"), 1) << "the channel filter of a fresh instance: all channels";
    EXPECT_EQ (xml->getStringAttribute ("SCALE_FACTOR"), "1.0");
}

TEST (HostedPlugin, TheFirstLoadInstallsTheFactoryBanksAndAnExistingFolderIsLeftAlone)
{
    vezu::test::ScopedTemporaryHome home;
    const auto folder = home.settingsFolder().getChildFile ("User Presets");

    // Loading and destroying the instance at once is enough: the banks must appear without any
    // processing or state call.
    hostLoadPlugin().reset();

    for (auto* bank : { "FACTORY", "QUORVANE", "USER" })
        EXPECT_TRUE (folder.getChildFile (bank).isDirectory()) << bank;

    // This search is recursive and counts the presets of all banks together. USER has to be empty,
    // so none of the 36 may lie there.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, true, "*.preset").size(), 36);
    EXPECT_EQ (folder.getChildFile ("USER").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // Even an empty folder is the user's: a later start writes nothing into it.
    ASSERT_TRUE (folder.deleteRecursively());
    ASSERT_TRUE (folder.createDirectory().wasOk());

    // The second load finds the folder present but empty. Were the banks installed whenever
    // presets are missing, rather than when the folder is, they would reappear here.
    hostLoadPlugin().reset();
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (HostedPlugin, SurvivesCorruptState)
{
    auto plugin = hostLoadPlugin();
    ASSERT_NE (plugin, nullptr);

    const auto before = hostStateOf (*plugin);

    juce::Random random (42);
    // The sizes run from nothing, through a few bytes too short for a real chunk, to a block of
    // several kilobytes. All go into the same instance one after another, so any damage would
    // still show in the single comparison afterwards.
    for (const auto size : { 0, 1, 7, 64, 4096 })
    {
        juce::MemoryBlock garbage (static_cast<size_t> (size));
        random.fillBitsRandomly (garbage.getData(), garbage.getSize());
        plugin->setStateInformation (garbage.getData(), size);
    }

    // A chunk that is not ours loses nothing: the plug-in keeps its state and still renders.
    EXPECT_EQ (hostStateOf (*plugin), before);

    // Preparing and rendering after the junk shows that the instance still works, beyond reporting
    // an unchanged state.
    plugin->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    fillSine (buffer, 48000.0, 0);
    plugin->processBlock (buffer, midi);
    EXPECT_TRUE (allFinite (buffer));
}

TEST (HostedPlugin, MissingBundleIsAClearError)
{
    // Calls the loader directly because hostLoadPlugin would count the expected failure as a test
    // failure. The error must arrive through the result, with the instance left null.
    vezu::hosting::LoadedPlugin loaded;
    const auto result = vezu::hosting::loadVst3 (juce::File ("/nonexistent/Orvallis.vst3"), 44100.0, 512, loaded);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("not found"));
    EXPECT_EQ (loaded.instance, nullptr);
}
