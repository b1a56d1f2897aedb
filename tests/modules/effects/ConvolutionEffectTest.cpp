// The convolution effect module: restore of the embedded project's two instances, attribute
// rules and fallbacks, an impulse through the module, thread attachment, the release of
// replaced convolvers and an allocation-free render.

#include "support/TestPaths.h"
#include "../../processors/synth/AudioRoadTestModules.h"
#include "modules/effects/ConvolutionEffect.h"
#include "modules/effects/CurveEq.h"
#include "modules/effects/EffectModuleTypes.h"
#include "pools/pools/PoolCollection.h"
#include "processors/factory/ProcessorCreators.h"
#include "support/AllocationCounter.h"
#include "support/AudioFiles.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

#include <complex>
#include <map>
#include <random>
#include <vector>

namespace vezu::test
{
namespace
{

// The range ends at 1024, half of the 2048 samples the fake pool returns, so a test can tell a
// restored range from the whole file.
const char* cabXml =
    R"(<Processor Type="Convolution" ID="CabIr" Bypassed="0" FileName="{PROJECT_FOLDER}Amp/TUBE.wav" min="0" max="1024" DryGain="-100" WetGain="0" Latency="0" ImpulseLength="1" ProcessInput="1" UseBackgroundThread="0" Predelay="0" HiCut="20000" Damping="0" FFTType="5">
  <EditorStates BodyShown="1" Visible="1" Solo="0" />
  <ChildProcessors />
  <RoutingMatrix NumSourceChannels="4" Channel0="-1" Send0="-1" Channel1="-1" Send1="-1" Channel2="2" Send2="-1" Channel3="3" Send3="-1" />
</Processor>)";

// Its HiCut of 2509 filters the response; tests that compare it sample by sample raise the cutoff
// first.
const char* reverbXml =
    R"(<Processor Type="Convolution" ID="Convolution Reverb1" Bypassed="0" FileName="{PROJECT_FOLDER}Room/SWEEP.wav" min="0" max="20045" DryGain="-100" WetGain="0" Latency="0" ImpulseLength="1" ProcessInput="1" UseBackgroundThread="0" Predelay="0" HiCut="2509" Damping="0" FFTType="5">
  <EditorStates BodyShown="1" Visible="1" Solo="0" />
  <ChildProcessors />
  <RoutingMatrix NumSourceChannels="4" Channel0="0" Send0="-1" Channel1="1" Send1="-1" Channel2="-1" Send2="-1" Channel3="-1" Send3="-1" />
</Processor>)";

// Noise under an envelope that falls from 1 to about e^-4 = 0.018. The fixed seed repeats the same
// samples on every run, and since the generator runs on from one channel to the next, the channels
// differ and a swap of left and right would show.
juce::AudioBuffer<float> decayingNoise (int numChannels, int length, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    juce::AudioBuffer<float> b (numChannels, length);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < length; ++i)
            b.setSample (c, i, dist (rng) * std::exp (-4.0f * static_cast<float> (i) / static_cast<float> (length)));

    return b;
}

// Stands in for the audio pool: two project files, everything else unresolved.
struct FakePool
{
    // Both files are longer than the ranges stored in the two XML states: 2048 against 1024
    // samples, and 22050 against 20045.
    FakePool() : tube (decayingNoise (2, 2048, 1)), sweep (decayingNoise (2, 22050, 2)) {}

    // The returned function holds a pointer to this pool, so the pool must outlive the effects
    // that use it. It hands out copies, which leaves tube and sweep unchanged as references when a
    // test edits an effect's buffer.
    ConvolutionEffect::ImpulseResponseLoader loader()
    {
        return [this] (const juce::String& ref, juce::AudioBuffer<float>& samples, double& rate)
        {
            ++numLoads;

            if (ref == "{PROJECT_FOLDER}Amp/TUBE.wav")
                samples.makeCopyOf (tube);
            else if (ref == "{PROJECT_FOLDER}Room/SWEEP.wav")
                samples.makeCopyOf (sweep);
            else
                return false;

            rate = 44100.0;
            return true;
        };
    }

    juce::AudioBuffer<float> tube, sweep;
    int numLoads = 0;
};

struct ConvolutionEffectTest : public ::testing::Test
{
    // The effect types must be known also when these tests run on their own.
    ConvolutionEffectTest() { registerEffectModuleTypes(); }

    // Builds the module through the factory, as a restored project does, and hands it out by its
    // own type. The loader is attached before the effect leaves here, so a following restore finds
    // the fake files.
    std::unique_ptr<ConvolutionEffect> create (const juce::String& id)
    {
        ProcessorCreationArgs args;
        args.mainController = mc.host();
        args.id = id;
        std::unique_ptr<Processor> p (ProcessorCreators::create ("Convolution", args));
        auto* fx = dynamic_cast<ConvolutionEffect*> (p.get());

        if (fx == nullptr)
            return nullptr;

        // Ownership moves only once the cast has succeeded; on a failed cast, p still owns the
        // processor and deletes it.
        p.release();
        fx->setImpulseResponseLoader (pool.loader());
        return std::unique_ptr<ConvolutionEffect> (fx);
    }

    // Prepares before restoring, so the response already exists when the effect is returned. In
    // the opposite order it would be built only by the prepare call.
    std::unique_ptr<ConvolutionEffect> restored (const char* xml, int blockSize = 64)
    {
        const auto state = juce::ValueTree::fromXml (xml);
        auto fx = create (state["ID"].toString());
        fx->prepareToPlay (44100.0, blockSize);
        fx->restoreFromValueTree (state);
        return fx;
    }

    // Silence past the 20 ms cross-fade of the last rebuild.
    static void renderSilence (ConvolutionEffect& fx, int blockSize, double seconds = 0.03)
    {
        juce::AudioBuffer<float> b (2, blockSize);

        // The default 0.03 seconds are 1323 samples. In blocks of 64 that makes 21 blocks or 1344
        // samples, past the 882 samples of the cross-fade.
        for (int done = 0; done < static_cast<int> (44100.0 * seconds); done += blockSize)
        {
            // The effect renders in place, so the block must be cleared again or the last output
            // would become the next input.
            b.clear();
            fx.processEffectRange (b, 0, blockSize);
        }
    }

    // Returns the module's impulse response, with the same impulse on both channels. The silence
    // rendered first lets the last rebuild finish fading in; otherwise the output would mix the
    // old and the new response.
    static juce::AudioBuffer<float> impulseThrough (ConvolutionEffect& fx, int length, int blockSize)
    {
        renderSilence (fx, blockSize);
        juce::AudioBuffer<float> b (2, length);
        b.clear();
        b.setSample (0, 0, 1.0f);
        b.setSample (1, 0, 1.0f);

        // The last block may be shorter: 20557 samples in blocks of 512 end with one of 77.
        for (int start = 0; start < length; start += blockSize)
            fx.processEffectRange (b, start, juce::jmin (blockSize, length - start));

        return b;
    }

    RootChainHost mc;
    FakePool pool;
};

TEST_F (ConvolutionEffectTest, TheEmbeddedInstancesRestoreAndRoundTripTheirState)
{
    for (auto* xml : { cabXml, reverbXml })
    {
        const auto stored = juce::ValueTree::fromXml (xml);
        auto fx = restored (xml);

        EXPECT_EQ (fx->getType().toString(), "Convolution");
        EXPECT_EQ (fx->getName(), "Convolution Reverb");
        EXPECT_EQ (fx->getFileName(), stored["FileName"].toString());
        EXPECT_EQ (fx->getSampleRange(), juce::Range<int> (stored["min"], stored["max"]));
        // Writing 5 changes nothing, and an untouched start type also reads as 5, so the stored
        // value survives the round trip.
        EXPECT_FLOAT_EQ (fx->getAttribute (ConvolutionEffect::FFTType), 5.0f) << "5 keeps the start type";
        // File and engine both run at 44.1 kHz, so the response is as long as the stored range.
        EXPECT_EQ (fx->getImpulseLength(), static_cast<int> (stored["max"]));

        const auto exported = fx->exportAsValueTree();

        for (auto* name : { "DryGain", "WetGain", "Latency", "ImpulseLength", "ProcessInput", "UseBackgroundThread",
                            "Predelay", "HiCut", "Damping", "FFTType", "min", "max" })
            EXPECT_DOUBLE_EQ (static_cast<double> (exported[name]), static_cast<double> (stored[name])) << name;

        EXPECT_EQ (exported["FileName"].toString(), stored["FileName"].toString());

        // The stored states have no loop properties; the loop then ends where the sample range
        // ends.
        EXPECT_EQ (static_cast<int> (exported["loopEnd"]), static_cast<int> (stored["max"]));
        EXPECT_NE (exported.getChildWithName ("RoutingMatrix"), juce::ValueTree());

        // The second effect restores from the export, not from the stored XML, which proves the
        // export complete enough to rebuild the module.
        auto copy = create ("Copy");
        copy->prepareToPlay (44100.0, 64);
        copy->restoreFromValueTree (exported);

        for (int i = 0; i < ConvolutionEffect::numParameters; ++i)
            EXPECT_FLOAT_EQ (copy->getAttribute (i), fx->getAttribute (i)) << i;

        EXPECT_EQ (copy->getSampleRange(), fx->getSampleRange());
    }
}

TEST_F (ConvolutionEffectTest, TheEmbeddedEffectChainRestoresEqualisersAndConvolutions)
{
    const auto file = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("../../../product/ModuleTree.xml");
    auto project = juce::ValueTree::fromXml (file.loadFileAsString());
    ASSERT_TRUE (project.isValid()) << file.getFullPathName();

    // The copy takes the removals below, so the loaded project tree stays whole.
    auto fxTree = project.getChildWithName ("ChildProcessors").getChildWithProperty ("ID", "FX").createCopy();
    ASSERT_TRUE (fxTree.isValid());

    // Only the two kinds of this test: the other effect types have their own tests.
    auto children = fxTree.getChildWithName ("ChildProcessors");
    // Runs backwards because a removal shifts the children behind it; a forward loop would skip
    // the one after each removed child.
    for (int i = children.getNumChildren(); --i >= 0;)
    {
        const auto type = children.getChild (i)["Type"].toString();
        if (type != "CurveEq" && type != "Convolution")
            children.removeChild (i, nullptr);
    }

    ASSERT_EQ (children.getNumChildren(), 4);

    auto& root = mc.root();
    root.prepareToPlay (44100.0, 512);
    root.getEffectChain()->restoreFromValueTree (fxTree);

    const auto& effects = root.getEffectChain()->getMasterEffects();
    ASSERT_EQ (effects.size(), 4);

    juce::StringArray ids;
    for (auto* fx : effects)
        ids.add (fx->getId());

    // The joined text checks order and exact names at once, including the space at the end of the
    // first ID.
    EXPECT_EQ (ids.joinIntoString ("|"), "Parametriq EQ2 |Parametriq EQ1|CabIr|Convolution Reverb1");

    auto* eq2 = dynamic_cast<CurveEq*> (effects[0]);
    auto* cab = dynamic_cast<ConvolutionEffect*> (effects[2]);
    auto* reverb = dynamic_cast<ConvolutionEffect*> (effects[3]);
    ASSERT_TRUE (eq2 != nullptr && cab != nullptr && reverb != nullptr);

    EXPECT_EQ (eq2->getNumFilterBands(), 1);
    EXPECT_NEAR (eq2->getAttribute (0), 7.78f, 1e-3f);
    EXPECT_FLOAT_EQ (reverb->getAttribute (ConvolutionEffect::HiCut), 2509.0f);
    EXPECT_FLOAT_EQ (cab->getAttribute (ConvolutionEffect::DryGain), -100.0f);
    EXPECT_EQ (cab->getFileName(), "{PROJECT_FOLDER}Amp/TUBE.wav");
    EXPECT_EQ (eq2->getMatrix().getConnectionForSourceChannel (0), 0);

    // Without an installed file resolver the chain's instances hold no response. The reference
    // they hold is not read again; once another one was loaded, loading it rebuilds at once.
    EXPECT_EQ (cab->getImpulseLength(), 0);
    cab->setImpulseResponseLoader (pool.loader());
    // The name is kept in a local because loading the empty reference below replaces the one the
    // effect holds.
    const auto name = cab->getFileName();
    EXPECT_FALSE (cab->loadFile (name));
    EXPECT_EQ (cab->getImpulseLength(), 0);
    EXPECT_FALSE (cab->loadFile (""));
    EXPECT_TRUE (cab->loadFile (name));
    // A plain load takes the whole file, here 2048 samples at the engine's own rate, rather than a
    // range from the restored state.
    EXPECT_EQ (cab->getImpulseLength(), 2048);
}

TEST_F (ConvolutionEffectTest, MissingPropertiesFallBackWithoutLeakingTheDrySignal)
{
    // Only type and ID are given, so each value below is a fallback of the restore.
    auto fx = restored (R"(<Processor Type="Convolution" ID="Bare"/>)");

    struct Case
    {
        int index;
        float expected;
    } cases[] = {
        { ConvolutionEffect::DryGain, -100.0f }, // silence, not 0 dB
        { ConvolutionEffect::WetGain, 0.0f },
        { ConvolutionEffect::Latency, 0.0f },
        { ConvolutionEffect::ImpulseLength, 1.0f },
        { ConvolutionEffect::ProcessInput, 0.0f },
        { ConvolutionEffect::UseBackgroundThread, 0.0f },
        { ConvolutionEffect::Predelay, 0.0f },
        { ConvolutionEffect::HiCut, 20000.0f },
        { ConvolutionEffect::Damping, 0.0f },
        { ConvolutionEffect::FFTType, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (fx->getAttribute (c.index), c.expected) << c.index;

    EXPECT_EQ (fx->getFileName(), "");
    EXPECT_EQ (fx->getImpulseLength(), 0);

    // Without "DryGain" and with an empty response, the output is silent once processing
    // has faded out.
    fx->setAttribute (ConvolutionEffect::ProcessInput, 1.0f, juce::dontSendNotification);
    juce::AudioBuffer<float> b (2, 64);
    float peak = 0.0f;

    // 100 blocks of 64 samples are 6400 samples, about 145 ms. The input is refilled for each
    // block since rendering overwrites it, and peak is overwritten too, so only the last block is
    // judged, after the fades.
    for (int block = 0; block < 100; ++block)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (b.getWritePointer (c), 0.5f, 64);

        fx->processEffectRange (b, 0, 64);
        peak = b.getMagnitude (0, 64);
    }

    // Exact zero is required: a dry gain of -100 dB taken literally would still pass 0.5 x
    // 0.00001.
    EXPECT_EQ (peak, 0.0f);
}

TEST_F (ConvolutionEffectTest, AnImpulseThroughTheModuleReturnsTheResponse)
{
    // The length is the end of the stored range and also tells the loop which pool file to compare
    // with. The cabinet runs at two block sizes because the result must not depend on how the
    // signal is cut up.
    struct Case
    {
        const char* xml;
        int blockSize;
        int length;
    } cases[] = { { cabXml, 64, 1024 }, { cabXml, 512, 1024 }, { reverbXml, 512, 20045 } };

    for (const auto& c : cases)
    {
        auto fx = restored (c.xml, c.blockSize);
        // The cutoff is raised and the response rebuilt from the file, so that the reverb's stored
        // 2509 Hz does not colour a comparison with the raw samples.
        fx->setAttribute (ConvolutionEffect::HiCut, 20000.0f, juce::dontSendNotification);
        fx->reloadImpulseResponse();

        const auto& source = c.length == 1024 ? pool.tube : pool.sweep;
        // The 512 samples past the range must be silent. For the cabinet this shows that the
        // file's second half, samples 1024 to 2047, was really cut off.
        const auto out = impulseThrough (*fx, c.length + 512, c.blockSize);

        // Wet only at unity wet gain: half the convolved signal.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.length + 512; ++i)
                ASSERT_NEAR (out.getSample (ch, i), i < c.length ? 0.5f * source.getSample (ch, i) : 0.0f, 1e-4f)
                    << c.blockSize << " " << ch << " " << i;

        const auto d = fx->getDisplayValues();
        EXPECT_GE (d.inL, 0.0f);

        // The engine reads the module's own audio file, through either form.
        const ConvolutionEffect& constant = *fx;
        EXPECT_EQ (fx->getImpulseData().get(), &fx->getBuffer());
        EXPECT_EQ (constant.getImpulseData().get(), &fx->getBuffer());
    }
}

// Both content notifications of the audio file rebuild the response: samples edited in place
// and a replaced content; the display position does not.
TEST_F (ConvolutionEffectTest, EitherContentNotificationOfTheAudioFileRebuildsTheResponse)
{
    using E = ComplexDataUIUpdaterBase::EventType;

    // The samples are halved in each case. After a rebuild the output is 0.5 x 0.5 = 0.25 of the
    // original; if the event rebuilds nothing, the old response stays at 0.5.
    struct Case
    {
        E event;
        float expectedScale;
    } cases[] = { { E::ValueChange, 0.25f }, { E::ContentReplaced, 0.25f }, { E::DisplayPosition, 0.5f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.event);
        auto fx = restored (cabXml);
        fx->setAttribute (ConvolutionEffect::HiCut, 20000.0f, juce::dontSendNotification);
        fx->reloadImpulseResponse();

        auto& file = fx->getBuffer();
        {
            // The lock covers the edit alone; the inner scope releases it before the event below
            // starts a rebuild that reads the same buffer.
            const juce::ScopedLock sl (file.getBufferLock());
            for (int ch = 0; ch < file.getBuffer().getNumChannels(); ++ch)
                juce::FloatVectorOperations::multiply (file.getDataPtrs()[ch], 0.5f, file.getBuffer().getNumSamples());
        }

        // Sent synchronously, so the listeners have run before the impulse is rendered.
        file.getUpdater().postComplexDataEvent (c.event, c.event == E::ValueChange ? juce::var (-1) : juce::var(),
                                                juce::sendNotificationSync, true);

        const auto out = impulseThrough (*fx, 1024, 64);

        for (int i = 0; i < 1024; ++i)
            ASSERT_NEAR (out.getSample (0, i), c.expectedScale * pool.tube.getSample (0, i), 1e-4f) << i;
    }
}

TEST_F (ConvolutionEffectTest, AttributeRules)
{
    auto fx = restored (cabXml);

    // The cases run in order on one effect, and some build on the one before: FFTType 5 reads back
    // 0 because the previous case set 0. ImpulseLength ignores its write, Latency drops the
    // fraction, DryGain stops at -100, the switch turns on from 0.5 upwards, and unknown indices
    // read 1.
    struct Case
    {
        int index;
        float value;
        float readBack;
    } cases[] = {
        { ConvolutionEffect::ImpulseLength, 0.25f, 1.0f },
        { ConvolutionEffect::Latency, 128.7f, 128.0f },
        { ConvolutionEffect::DryGain, -150.0f, -100.0f },
        { ConvolutionEffect::WetGain, -6.0f, -6.0f },
        { ConvolutionEffect::Damping, -12.0f, -12.0f },
        { ConvolutionEffect::Predelay, 20.0f, 20.0f },
        { ConvolutionEffect::HiCut, 8000.0f, 8000.0f },
        { ConvolutionEffect::ProcessInput, 0.5f, 1.0f },
        { ConvolutionEffect::ProcessInput, 0.49f, 0.0f },
        { ConvolutionEffect::FFTType, 0.0f, 0.0f },
        { ConvolutionEffect::FFTType, 5.0f, 0.0f }, // 5 leaves the current type
        { ConvolutionEffect::FFTType, 3.0f, 3.0f },
        { 42, 7.0f, 1.0f },
        { -1, 7.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        fx->setAttribute (c.index, c.value, juce::sendNotificationAsync);
        EXPECT_NEAR (fx->getAttribute (c.index), c.readBack, 1e-4f) << c.index << " " << c.value;
    }

    // These defaults are separate from the restore's fallbacks and from the current values, which
    // the cases above have already changed.
    struct DefaultCase
    {
        int index;
        float value;
    } defaults[] = {
        { 0, -100.0f }, { 1, 0.0f }, { 3, 1.0f }, { 4, 1.0f }, { 7, 20000.0f }, { 9, 0.0f }, { 10, 1.0f }
    };

    for (const auto& d : defaults)
        EXPECT_FLOAT_EQ (fx->getDefaultValue (d.index), d.value) << d.index;

    EXPECT_TRUE (fx->hasTail());
    EXPECT_TRUE (fx->isSuspendableOnSilence());
}

TEST_F (ConvolutionEffectTest, DryGainAtTheFloorRemovesTheDrySignal)
{
    // The wet path is turned down fully and no file is given, so what comes out is the dry signal
    // alone.
    auto fx = restored (R"(<Processor Type="Convolution" ID="Dry" WetGain="-100" ProcessInput="1"/>)");

    for (float dB : { -100.0f, -99.9f, 0.0f })
    {
        fx->setAttribute (ConvolutionEffect::DryGain, dB, juce::dontSendNotification);
        // Resetting after the change clears what the previous gain left behind, so the block that
        // follows shows the new one.
        fx->resetConvolution();

        juce::AudioBuffer<float> b (2, 64);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (b.getWritePointer (c), 1.0f, 64);

        fx->processEffectRange (b, 0, 64);
        // The floor of -101 keeps the conversion itself from cutting anything off at -100; the
        // condition does that instead. At -99.9 dB the gain is about 0.0000101, a hundred times
        // the tolerance, so it is clearly told apart from silence.
        const float expected = dB <= -100.0f ? 0.0f : juce::Decibels::decibelsToGain (dB, -101.0f);
        EXPECT_NEAR (b.getSample (0, 63), expected, 1e-7f) << dB;
        EXPECT_NEAR (b.getSample (1, 63), expected, 1e-7f) << dB;
    }
}

// The attribute reports whether the thread is attached, not what was last written, and the state
// changes during a render. Each step therefore renders a block before it reads the attribute.
TEST_F (ConvolutionEffectTest, TheBackgroundSwitchReadsTheAttachedThread)
{
    auto fx = restored (cabXml);
    EXPECT_FLOAT_EQ (fx->getAttribute (ConvolutionEffect::UseBackgroundThread), 0.0f);

    fx->setAttribute (ConvolutionEffect::UseBackgroundThread, 1.0f, juce::dontSendNotification);
    juce::AudioBuffer<float> b (2, 64);
    b.clear();
    fx->processEffectRange (b, 0, 64); // the audio thread takes up the attachment
    EXPECT_FLOAT_EQ (fx->getAttribute (ConvolutionEffect::UseBackgroundThread), 1.0f);

    fx->onNonRealtimeChange (true);
    fx->processEffectRange (b, 0, 64);
    EXPECT_FLOAT_EQ (fx->getAttribute (ConvolutionEffect::UseBackgroundThread), 0.0f) << "wanted, but offline";

    fx->onNonRealtimeChange (false);
    fx->processEffectRange (b, 0, 64);
    // The wish outlives the offline phase: returning to real time attaches the thread again
    // without another write.
    EXPECT_FLOAT_EQ (fx->getAttribute (ConvolutionEffect::UseBackgroundThread), 1.0f);
}

TEST_F (ConvolutionEffectTest, ReplacedConvolversAreReleasedWithoutTheBackgroundSwitch)
{
    // The counter is shared by all effects in the process, so the test compares with its value at
    // the start instead of with zero.
    const int before = MultithreadedConvolver::getNumLiveInstances();
    {
        // Created in an inner scope, so that the last check counts after the effect's destructor
        // has run.
        auto fx = restored (cabXml);
        ASSERT_FLOAT_EQ (fx->getAttribute (ConvolutionEffect::UseBackgroundThread), 0.0f);

        juce::AudioBuffer<float> b (2, 64);

        for (int i = 0; i < 10; ++i)
        {
            // New ranges and FFT types rebuild at once, as a new microphone choice does.
            fx->setSampleRange ({ 0, 512 + 100 * i });
            // Alternating 3 and 4 makes every write a real change of type, on top of the new
            // range, so each pass replaces the convolvers twice.
            fx->setAttribute (ConvolutionEffect::FFTType, static_cast<float> (i % 2 == 0 ? 3 : 4),
                              juce::dontSendNotification);

            // Integer division gives 1102 / 64 = 17, plus one makes 18 blocks or 1152 samples.
            // That is about 26 ms, enough to finish the cross-fade before the next change.
            for (int block = 0; block < 44100 / 40 / 64 + 1; ++block)
            {
                b.clear();
                fx->processEffectRange (b, 0, 64);
            }
        }

        // The release need not be finished when rendering returns, so the count is polled, for at
        // most 4000 x 5 ms = 20 seconds, and the loop ends as soon as two remain.
        for (int i = 0; i < 4000 && MultithreadedConvolver::getNumLiveInstances() > before + 2; ++i)
            juce::Thread::sleep (5);

        EXPECT_EQ (MultithreadedConvolver::getNumLiveInstances(), before + 2) << "only the active pair is alive";
    }
    EXPECT_EQ (MultithreadedConvolver::getNumLiveInstances(), before);
}

TEST_F (ConvolutionEffectTest, ChangesBeforePrepareWaitForIt)
{
    auto fx = create ("Early");
    // Before prepareToPlay the effect only keeps the samples and the cutoff; the response is built
    // when the sample rate becomes known.
    fx->setImpulseResponse (pool.tube, 44100.0, "{PROJECT_FOLDER}Amp/TUBE.wav");
    fx->setAttribute (ConvolutionEffect::HiCut, 3000.0f, juce::dontSendNotification);
    EXPECT_EQ (fx->getImpulseLength(), 0);

    fx->prepareToPlay (44100.0, 64);
    EXPECT_EQ (fx->getImpulseLength(), 2048);
    EXPECT_FLOAT_EQ (fx->getAttribute (ConvolutionEffect::HiCut), 3000.0f);

    // An unresolved file leaves an empty response.
    EXPECT_FALSE (fx->loadFile ("{PROJECT_FOLDER}Amp/MISSING.wav"));
    EXPECT_EQ (fx->getImpulseLength(), 0);
    // The reference is kept even though the load failed, so saving the module afterwards does not
    // lose the name of its file.
    EXPECT_EQ (fx->getFileName(), "{PROJECT_FOLDER}Amp/MISSING.wav");
}

// A handler over a temporary folder, for loads through a real audio-file pool.
class TemporaryFolderHandler final : public FileHandlerBase
{
public:
    TemporaryFolderHandler()
        : FileHandlerBase (false),
          root (
              juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("eqconv", {}, false))
    {
        // getNonexistentChildFile merely picks a free name, so the folder still has to be created.
        root.createDirectory();
    }

    // Takes the files written by the test with it.
    ~TemporaryFolderHandler() override { root.deleteRecursively(); }

    juce::File getRootFolder() const override { return root; }

    juce::File writeWav (const juce::String& name, const juce::AudioBuffer<float>& audio, double rate)
    {
        const auto f = root.getChildFile (name);
        writeWavFile (f, audio, rate, 32);
        return f;
    }

    const juce::File root;
};

TEST_F (ConvolutionEffectTest, ResponsesLoadThroughTheAudioFilePool)
{
    // Declared before the effect and so destroyed after it: the effect's loader reads from the
    // pool that this handler owns.
    TemporaryFolderHandler handler;
    auto* audioPool = handler.getPoolCollection()->getAudioSampleBufferPool();
    ASSERT_NE (audioPool, nullptr);

    const auto file = handler.writeWav ("cab.wav", pool.tube, 48000.0);

    auto fx = create ("Cab");
    fx->setImpulseResponseLoader (ConvolutionEffect::makePoolLoader (*audioPool));
    fx->prepareToPlay (44100.0, 64);

    auto state = juce::ValueTree::fromXml (cabXml);
    // A full path replaces the project reference, as the file lies in the temporary folder.
    state.setProperty ("FileName", file.getFullPathName(), nullptr);
    fx->restoreFromValueTree (state);

    // The range counts samples of the file at 48 kHz and stays as stored, while the response
    // length below counts samples at the engine's rate: 1024 x 44100 / 48000 gives 940.
    EXPECT_EQ (fx->getSampleRange(), juce::Range<int> (0, 1024));
    // 1024 samples at 48 kHz, resampled to the engine's 44.1 kHz.
    EXPECT_NEAR (fx->getImpulseLength(), 1024 * 44100 / 48000, 2);

    EXPECT_FALSE (fx->loadFile (handler.root.getChildFile ("missing.wav").getFullPathName()));
    EXPECT_EQ (fx->getImpulseLength(), 0);
}

TEST_F (ConvolutionEffectTest, RenderingAllocatesNothing)
{
    auto fx = restored (reverbXml, 256);
    // Dry signal and predelay are switched on so that their paths are rendered under the counter
    // too.
    fx->setAttribute (ConvolutionEffect::DryGain, -6.0f, juce::dontSendNotification);
    fx->setAttribute (ConvolutionEffect::Predelay, 10.0f, juce::dontSendNotification);

    juce::AudioBuffer<float> stereo (2, 256), mono (1, 256);
    stereo.clear();
    mono.clear();
    stereo.setSample (0, 0, 1.0f);

    // Counting starts after the effect and both buffers have been built, so what it sees is the
    // rendering: a full stereo block, a mono one, and a part of a block that starts at sample 31.
    vezu::test::ScopedAllocationCounter allocations;
    fx->processEffectRange (stereo, 0, 256);
    fx->processEffectRange (mono, 0, 256);
    fx->processEffectRange (stereo, 31, 200);
    EXPECT_EQ (allocations.getCount(), 0);
}

// The product's cabinets and room from their 48 kHz files, at the rates hosts run: at 100 Hz,
// 1 kHz and 5 kHz they answer within 0.5 dB of what they answer at 48 kHz, the room also where
// the Room knob mixes it beside the dry signal after its predelay. A response resampled with
// its sample values kept was 6 dB louder at 96 kHz.
TEST_F (ConvolutionEffectTest, TheProductsCabinetsAndRoomRespondAtEveryRateAsAt48kHz)
{
    const juce::File folder (ORVALLIS_PRODUCT_AUDIO_FILES);
    const ConvolutionEffect::ImpulseResponseLoader fromFiles =
        [folder] (const juce::String& ref, juce::AudioBuffer<float>& samples, double& rate)
    {
        juce::WavAudioFormat wav;
        const auto file = folder.getChildFile (ref.fromFirstOccurrenceOf ("{PROJECT_FOLDER}", false, false));
        // The reader takes over the stream, and with the flag set the stream is also deleted when
        // no reader can be made. A missing file ends in the null check below.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
        if (reader == nullptr)
            return false;
        samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&samples, 0, samples.getNumSamples(), 0, true, true);
        rate = reader->sampleRate;
        return true;
    };

    // A dry gain of -100 leaves the response alone to be measured. The last two cases add the dry
    // signal at 0 dB, so a change in the level of the wet part alone also shifts the balance
    // between the two.
    const struct
    {
        const char* what;
        const char* xml;
        const char* file;
        float dryDecibels, wetDecibels, predelayMs;
    } cases[] = {
        { "cabinet TUBE", cabXml, "{PROJECT_FOLDER}Amp/TUBE.wav", -100.0f, 0.0f, 0.0f },
        { "cabinet DYN7B", cabXml, "{PROJECT_FOLDER}Amp/DYN7B.wav", -100.0f, 0.0f, 0.0f },
        { "room", reverbXml, "{PROJECT_FOLDER}Room/SWEEP.wav", -100.0f, 0.0f, 0.0f },
        { "Room 7, size 3", reverbXml, "{PROJECT_FOLDER}Room/SWEEP.wav", 0.0f, -3.1f, 15.0f },
        { "Room 3, size 6", reverbXml, "{PROJECT_FOLDER}Room/SWEEP.wav", 0.0f, -10.5f, 30.0f },
    };
    const double frequencies[] = { 100.0, 1000.0, 5000.0 };
    constexpr int block = 64;

    for (const auto& c : cases)
    {
        // Results are collected for all rates first and compared afterwards, because the map is
        // walked from 44100 upwards, before its reference at 48000.
        std::map<double, std::vector<double>> decibels;

        for (const double rate : { 48000.0, 44100.0, 88200.0, 96000.0, 192000.0 })
        {
            auto state = juce::ValueTree::fromXml (c.xml);
            state.setProperty ("FileName", c.file, nullptr);
            auto fx = create (state["ID"].toString());
            // Replaces the fake pool's loader before the restore, so the real files are read.
            fx->setImpulseResponseLoader (fromFiles);
            fx->prepareToPlay (rate, block);
            fx->restoreFromValueTree (state);
            // An empty response would be equally silent at each rate and pass the wet-only
            // comparisons, so the test stops here instead.
            ASSERT_GT (fx->getImpulseLength(), 0) << c.file;
            fx->setAttribute (ConvolutionEffect::DryGain, c.dryDecibels, juce::dontSendNotification);
            fx->setAttribute (ConvolutionEffect::WetGain, c.wetDecibels, juce::dontSendNotification);
            fx->setAttribute (ConvolutionEffect::Predelay, c.predelayMs, juce::dontSendNotification);

            // Past the rebuild's cross-fade, the gain ramps and the predelay's change fade.
            const int length = (int) (rate * (0.5 + c.predelayMs / 1000.0));
            juce::AudioBuffer<float> b (2, length);
            for (int start = 0; start < (int) (rate * 0.1); start += block)
            {
                b.clear();
                fx->processEffectRange (b, 0, block);
            }

            // The loop above left its output in the first block; it must go before the impulse is
            // set.
            b.clear();
            b.setSample (0, 0, 1.0f);
            b.setSample (1, 0, 1.0f);
            for (int start = 0; start < length; start += block)
                fx->processEffectRange (b, start, std::min (block, length - start));

            for (const double hz : frequencies)
            {
                // Sums the response against one complex oscillation, which is its Fourier
                // transform at that single frequency. The input is one sample of height 1, so the
                // magnitude is directly the module's gain there and needs no division by the
                // length.
                std::complex<double> sum;
                for (int i = 0; i < length; ++i)
                    sum += (double) b.getSample (0, i) *
                           std::polar (1.0, -juce::MathConstants<double>::twoPi * hz * i / rate);
                decibels[rate].push_back (juce::Decibels::gainToDecibels (std::abs (sum)));
            }
        }

        // The lookup of 48000 finds an existing entry, so it adds nothing to the map while the
        // loop walks it. The reference rate is also compared with itself, which passes trivially.
        for (const auto& [rate, values] : decibels)
            for (size_t k = 0; k < values.size(); ++k)
                EXPECT_NEAR (values[k], decibels[48000.0][k], 0.5)
                    << c.what << " at " << rate << " Hz, " << frequencies[k] << " Hz";
    }
}

} // namespace
} // namespace vezu::test
