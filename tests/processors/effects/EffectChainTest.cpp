// The effect chain and the master-effect frame: order, soft bypass, silence suspension, tails.

#include "../modulators/TestModulators.h"
#include "../synth/AudioRoadTestModules.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

namespace vezu::test
{
namespace
{

// Runs a real effect chain inside a test host and reads its behaviour back from rendered samples,
// call counts and bypass states. The fixture prepares the root at 44100 Hz with blocks of 512, and
// the block counts in the tests follow from that pair. Effects are added through the chain's
// handler, and a block of constant input is then rendered in place through one reused buffer. The
// test effects do simple arithmetic, scaling and adding an offset, so one output number shows
// which effects ran and in which order. Later fixtures and effects extend this to custom orders,
// voice effects and changes made from a second thread.
struct EffectChainTest : public ::testing::Test
{
    EffectChainTest() { root.prepareToPlay (44100.0, 512); }

    // The returned pointer lets a test inspect the effect while it is in the chain; nothing here
    // deletes it. The sibling goes to the handler as the insertion point, and null appends.
    LinearMasterEffect* addEffect (const juce::String& id, float gain = 1.0f, float offset = 0.0f,
                                   Processor* sibling = nullptr)
    {
        auto* fx = new LinearMasterEffect (mc.host(), id, gain, offset);
        chain().getHandler()->add (fx, sibling);
        return fx;
    }

    EffectProcessorChain& chain() { return *root.getEffectChain(); }

    /** Renders one block of constant input through the chain's master effects. */
    float renderBlock (float input = 0.0f)
    {
        // The effects write into this same buffer, so without the clear a block would start from
        // the previous block's output. Only channels 0 and 1 are filled afterwards, so further
        // channels stay silent.
        buffer.clear();

        if (input != 0.0f)
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), input, 512);

        chain().renderMasterEffects (buffer);
        // The last sample of the block is read, so a gain that ramps within the block is seen at
        // its end.
        return buffer.getSample (0, 511);
    }

    // Must stay declared before root, whose reference is initialised from it.
    RootChainHost mc;
    ModulatorSynthChain& root{ mc.root() };
    juce::AudioSampleBuffer buffer{ 2, 512 };
};

TEST_F (EffectChainTest, MasterEffectsRenderTheWholeBufferInListOrder)
{
    addEffect ("Double", 2.0f);
    addEffect ("PlusOne", 1.0f, 1.0f);

    // The gain applies before the offset: 1 * 2 = 2 from the first effect, then 2 * 1 + 1 = 3 from
    // the second.
    EXPECT_FLOAT_EQ (renderBlock (1.0f), 3.0f);

    // Moving the second effect to the front reverses the law.
    chain().getHandler()->moveProcessor (chain().getMasterEffects()[1], -1);
    // Now the offset comes first: (1 + 1) * 2 = 4.
    EXPECT_FLOAT_EQ (renderBlock (1.0f), 4.0f);
}

TEST_F (EffectChainTest, EveryMasterEffectSharesOneIcon)
{
    LinearMasterEffect linear (mc.host(), "Linear", 1.0f, 0.0f);
    AttributeEffect attributes (mc.host(), "Attributes");

    const auto icon = linear.getSpecialSymbol();
    EXPECT_FALSE (icon.isEmpty());
    EXPECT_TRUE (icon.getBounds().getWidth() <= 40.0f && icon.getBounds().getHeight() <= 40.0f);
    // Comparing the paths as text shows that two different effect classes return the same shape,
    // not merely one of equal size.
    EXPECT_EQ (attributes.getSpecialSymbol().toString(), icon.toString());
}

TEST_F (EffectChainTest, AnEffectAddedBeforeASiblingLandsBeforeItOnlyInTheMasterList)
{
    auto* a = addEffect ("A");
    auto* b = addEffect ("B", 1.0f, 0.0f, a);

    // The sibling placed B ahead of A in the master list, while the list of all effects keeps the
    // order of adding.
    EXPECT_EQ (chain().getMasterEffects()[0], b);
    EXPECT_EQ (chain().getMasterEffects()[1], a);
    EXPECT_EQ (chain().getAllEffects()[0], a);
    EXPECT_EQ (chain().getAllEffects()[1], b);
    // With two effects, index 2 is just past the end and yields null.
    EXPECT_EQ (chain().getHandler()->getProcessor (2), nullptr);
}

TEST_F (EffectChainTest, TheInternalChainsOfAnAddedEffectTakeItsColour)
{
    struct WithChains final : public MasterEffectProcessor
    {
        explicit WithChains (ModuleHost* mc) : MasterEffectProcessor (mc, "WithChains")
        {
            // Both chains are added before completeModulationChains() runs; the two modes differ
            // so that the colour is checked on more than one kind of chain.
            addModulationChain ("First", Modulation::GainMode);
            addModulationChain ("Second", Modulation::PanMode);
            completeModulationChains();
        }

        juce::Identifier getType() const override { return "TestFX"; }
        juce::String getDescription() const override { return "chains"; }
        float getAttribute (int) const override { return 0.0f; }
        juce::Colour getColour() const override { return juce::Colour (0xff654321); }
        bool hasTail() const override { return false; }
        void processEffectRange (juce::AudioSampleBuffer&, int, int) override {}

    protected:
        void applyAttribute (int, float) override {}
    };

    auto* fx = new WithChains (mc.host());
    ASSERT_EQ (fx->getNumInternalChains(), 2);
    // Before the add the chain still has another colour, which proves that adding the effect is
    // what passes its colour on.
    EXPECT_NE (fx->getModulationChain (0)->getColour(), fx->getColour());

    chain().getHandler()->add (fx, nullptr);

    for (int i = 0; i < 2; ++i)
        EXPECT_EQ (fx->getModulationChain (i)->getColour(), juce::Colour (0xff654321)) << i;
}

// The master and the monophonic base each name their render of a range.
template <class Base> struct RangeRender;

// The two bases ask for differently named render methods. Filling in that one method here lets
// OneChainEffect be written once for both.
template <> struct RangeRender<MasterEffectProcessor> : public MasterEffectProcessor
{
    using MasterEffectProcessor::MasterEffectProcessor;
    void processEffectRange (juce::AudioSampleBuffer&, int, int) override {}
};

template <> struct RangeRender<MonophonicEffectProcessor> : public MonophonicEffectProcessor
{
    using MonophonicEffectProcessor::MonophonicEffectProcessor;
    void applyEffect (juce::AudioSampleBuffer&, int, int) override {}
};

template <class Base> struct OneChainEffect final : public RangeRender<Base>
{
    explicit OneChainEffect (ModuleHost* mc) : RangeRender<Base> (mc, "OneChain")
    {
        // The base class depends on the template argument, so the inherited method is only found
        // through this->.
        this->addModulationChain ("Gain", Modulation::GainMode);
        this->completeModulationChains();
    }

    juce::Identifier getType() const override { return "TestFX"; }
    juce::String getDescription() const override { return "one chain"; }
    float getAttribute (int) const override { return 0.0f; }
    bool hasTail() const override { return false; }

protected:
    void applyAttribute (int, float) override {}
};

TEST_F (EffectChainTest, NotesStartAndStopVoiceZeroOfTheInternalChainsOfMasterAndMonophonicEffects)
{
    struct Case
    {
        const char* name;
        bool master, bypassed;
        // A bypassed master is expected not to start its envelope, so the last case differs from
        // the first only in its bypass state.
        bool playingAfterStart;
    };

    const Case cases[] = {
        { "master", true, false, true },
        { "monophonic", false, false, true },
        { "bypassed master", true, true, false },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        // Each case gets its own host, so no effect or envelope of an earlier case takes part in
        // the note.
        RootChainHost host;
        auto& r = host.root();
        r.prepareToPlay (44100.0, 512);

        EffectProcessor* fx = nullptr;

        if (k.master)
            fx = new OneChainEffect<MasterEffectProcessor> (host.host());
        else
            fx = new OneChainEffect<MonophonicEffectProcessor> (host.host());

        r.getEffectChain()->getHandler()->add (fx, nullptr);

        // The soft bypass is reached through the master type, hence the cast. Without a fade the
        // effect is already bypassed when the note starts, rather than still fading.
        if (auto* m = dynamic_cast<MasterEffectProcessor*> (fx); m != nullptr && k.bypassed)
            m->setSoftBypass (true, false);

        auto* env = new TestEnvelope (host.host(), "env", 4, Modulation::GainMode, 0.5f);
        fx->getModulationChain (0)->getHandler()->add (env, nullptr);
        // The envelope joined after the root was prepared, so the effect is prepared again before
        // a voice starts.
        fx->prepareToPlay (44100.0, 512);

        // The note uses voice 3 on purpose while the checks look at voice 0: these effects run one
        // shared modulation for the whole signal, not one for each voice.
        r.getEffectChain()->startVoice (3, makeNote (true, 60, 0, 1));
        EXPECT_EQ (env->isPlaying (0), k.playingAfterStart);

        if (k.playingAfterStart)
        {
            // The start value has also reached the buffered chain that the effect reads, again
            // under voice 0.
            EXPECT_FLOAT_EQ (fx->getBufferedChain (0)->getInitialVoiceValue (0), 0.5f);
        }

        // Stopping voice 3 must likewise reach voice 0. In the bypassed case the envelope never
        // started, so the check holds from the outset.
        r.getEffectChain()->stopVoice (3);
        EXPECT_FALSE (env->isPlaying (0));
    }
}

TEST_F (EffectChainTest, TailLengthAndSilenceLimitFollowTheProcessingSpec)
{
    struct Case
    {
        double sampleRate;
        int blockSize;
        int tailLength;
        int silenceLimit;
    };

    // The tail is 0.12 seconds in samples whatever the block size: 44100 * 0.12 = 5292 and 48000 *
    // 0.12 = 5760. The silence limit is half a second in blocks, rounded to the nearest: 44100 /
    // 512 / 2 = 43.07 gives 43, and 48000 / 512 / 2 = 46.9 gives 47.
    const Case cases[] = { { 44100.0, 512, 5292, 43 }, { 44100.0, 256, 5292, 86 }, { 48000.0, 512, 5760, 47 } };

    auto* fx = addEffect ("FX");

    for (const auto& c : cases)
    {
        // The effect was added before this call, so preparing the root has to pass each new
        // specification down to the effects already in the chain.
        root.prepareToPlay (c.sampleRate, c.blockSize);
        EXPECT_EQ (chain().getTailLength(), c.tailLength) << c.sampleRate;
        EXPECT_EQ (fx->getSilenceLimit(), c.silenceLimit) << c.blockSize;
    }
}

TEST_F (EffectChainTest, SoftBypassFadesOverOneHundredMillisecondsOfBlocks)
{
    auto* fx = addEffect ("Double", 2.0f);
    ASSERT_EQ (fx->getFadeLength(), 8); // floor (44100 / 512 * 0.1)

    // The plain bypass switch goes through the fade too, instead of cutting the effect off.
    fx->setBypassed (true);
    EXPECT_EQ (fx->getSoftBypassState(), MasterEffectProcessor::Fading);
    EXPECT_TRUE (fx->isFadingOut());

    // During the fade the output lies between the dry input, 1, and the processed signal, 2.
    float previous = renderBlock (1.0f);
    EXPECT_LT (previous, 2.0f);
    EXPECT_GT (previous, 1.0f);

    // Counting starts at 1 because one fade block is already rendered; seven more complete the
    // fade length of 8.
    for (int i = 1; i < 8; ++i)
    {
        const float out = renderBlock (1.0f);
        EXPECT_LT (out, previous);
        previous = out;
    }

    EXPECT_EQ (fx->getSoftBypassState(), MasterEffectProcessor::Bypassed);
    // The effect is processed in each of the eight fade blocks, and its voices are killed once,
    // when the fade-out completes.
    EXPECT_EQ (fx->numCalls, 8);
    EXPECT_EQ (fx->numVoicesKilled, 1);

    // Fully faded out: the chain skips it and the input passes untouched.
    EXPECT_FLOAT_EQ (renderBlock (1.0f), 1.0f);
    EXPECT_EQ (fx->numCalls, 8);
}

TEST_F (EffectChainTest, SoftBypassEdgeCases)
{
    auto* fx = addEffect ("Double", 2.0f);

    // Activating an active effect changes nothing.
    fx->setSoftBypass (false, true);
    EXPECT_EQ (fx->getSoftBypassState(), MasterEffectProcessor::Active);
    EXPECT_FLOAT_EQ (fx->getBypassGain(), 1.0f);

    // Reversing a fade-out continues from the current gain.
    fx->setSoftBypass (true, true);
    // Two of the eight fade blocks leave the gain part of the way down, which is the state the
    // reversal has to start from.
    renderBlock (1.0f);
    renderBlock (1.0f);
    const float reachedGain = fx->getBypassGain();
    fx->setSoftBypass (false, true);
    EXPECT_EQ (fx->getSoftBypassState(), MasterEffectProcessor::Fading);
    // Reversing only changes the direction. The gain itself moves with the next rendered block, so
    // there is no jump in level.
    EXPECT_FLOAT_EQ (fx->getBypassGain(), reachedGain);

    // A whole fade takes eight blocks, so eight are enough to climb back from any gain reached on
    // the way.
    for (int i = 0; i < 8; ++i)
        renderBlock (1.0f);

    EXPECT_EQ (fx->getSoftBypassState(), MasterEffectProcessor::Active);
    EXPECT_FLOAT_EQ (renderBlock (1.0f), 2.0f);

    // Without a fade, and with a fade length of 0 (a block longer than 100 ms), it switches at once.
    fx->setSoftBypass (true, false);
    EXPECT_EQ (fx->getSoftBypassState(), MasterEffectProcessor::Bypassed);

    // The effect must be active again first, or the bypass below would find it already bypassed
    // and prove nothing.
    fx->setSoftBypass (false, false);
    // 44100 / 8192 * 0.1 is about 0.54, which rounds down to no fade blocks at all.
    root.prepareToPlay (44100.0, 8192);
    EXPECT_EQ (fx->getFadeLength(), 0);
    fx->setSoftBypass (true, true);
    EXPECT_EQ (fx->getSoftBypassState(), MasterEffectProcessor::Bypassed);
}

TEST_F (EffectChainTest, SuspendableEffectsStopProcessingAfterTheSilenceLimit)
{
    auto* fx = addEffect ("EQ");
    // Suspension has to be switched on for the effect; the one added further down leaves it off
    // and is never skipped.
    fx->suspendable = true;

    for (int i = 0; i < 60; ++i)
        renderBlock();

    // The counter must exceed 43 silent blocks before the effect is skipped.
    EXPECT_EQ (fx->numCalls, 44);
    EXPECT_TRUE (fx->isCurrentlySuspended());

    // A block with signal ends the suspension and is itself processed, so the first audible block
    // is not lost.
    renderBlock (0.5f);
    EXPECT_EQ (fx->numCalls, 45);
    EXPECT_FALSE (fx->isCurrentlySuspended());

    // An effect that may not suspend keeps processing silence.
    auto* other = addEffect ("Gain");

    for (int i = 0; i < 60; ++i)
        renderBlock();

    // All 60 blocks are counted, well past the 44 after which the suspendable effect stopped.
    EXPECT_EQ (other->numCalls, 60);
}

TEST_F (EffectChainTest, ASoftBypassFromAnotherThreadWakesASuspendedEffectWhileItRenders)
{
    // The scripting thread switches the bypass while the audio thread renders silence: the
    // silence count is handed over, never written from two threads (ThreadSanitizer checks).
    auto* fx = addEffect ("EQ");
    fx->suspendable = true;

    for (int i = 0; i < 60; ++i)
        renderBlock();

    // The effect has to be asleep before the second thread starts, otherwise the calls below would
    // have nothing to wake.
    ASSERT_TRUE (fx->isCurrentlySuspended());

    // Tells the render loop when the other thread has finished; it is atomic because one thread
    // writes it while the other polls it.
    std::atomic<bool> done{ false };
    std::thread scripting (
        [&]
        {
            for (int i = 0; i < 500; ++i)
            {
                // The effect is already active, so this leaves the bypass state as it is and only
                // restarts the silence count.
                fx->setSoftBypass (false, false);
                // Giving way after each call helps the two threads interleave, so that switches
                // land between and during blocks.
                std::this_thread::yield();
            }

            done = true;
        });

    while (!done)
        renderBlock();

    // The lambda captures by reference, so the thread must end before the function goes on and its
    // locals go away.
    scripting.join();

    // Woken, the effect counts its silence from the start again.
    for (int i = 0; i < 60; ++i)
        renderBlock();

    ASSERT_TRUE (fx->isCurrentlySuspended());
    fx->setSoftBypass (false, false);
    // The effect reports itself awake straight after the call, before another block has been
    // rendered.
    EXPECT_FALSE (fx->isCurrentlySuspended());

    const auto calls = fx->numCalls;
    renderBlock();
    // The next block is processed although it is silent, and one silent block is far below the
    // limit that would suspend the effect again.
    EXPECT_EQ (fx->numCalls, calls + 1);
    EXPECT_FALSE (fx->isCurrentlySuspended());
}

TEST_F (EffectChainTest, KillingTheVoicesRunsTheTailThenRestoresTheEffects)
{
    auto* reverb = addEffect ("Reverb");
    // One effect with a tail is enough to start the tail for the chain; the gain effect has none
    // and is still faded with it.
    reverb->tail = true;
    auto* gain = addEffect ("Gain", 2.0f);

    root.killAllVoices();
    EXPECT_EQ (chain().getTailCounter(), 5292);
    // With the voices gone, the running tail is what keeps the root active; it goes inactive when
    // the tail ends.
    EXPECT_TRUE (root.isActive());
    EXPECT_EQ (reverb->getSoftBypassState(), MasterEffectProcessor::Fading);
    EXPECT_EQ (gain->getSoftBypassState(), MasterEffectProcessor::Fading);

    // 5292 samples are 10 blocks and a bit.
    for (int i = 0; i < 10; ++i)
        renderBlock (1.0f);

    // Ten blocks cover 5120 of the 5292 samples, so 172 remain and the eleventh block finishes the
    // tail.
    EXPECT_TRUE (chain().isTailing());
    // Taken after the fade-out, which needed only eight of the ten blocks, so the kill at its end
    // is already included.
    const int killedDuringFade = reverb->numVoicesKilled;

    renderBlock (1.0f);
    EXPECT_FALSE (chain().isTailing());
    EXPECT_FALSE (root.isActive());
    // The end of the tail kills the reverb's voices once more, while the gain effect keeps the
    // single kill from its fade.
    EXPECT_EQ (reverb->numVoicesKilled, killedDuringFade + 1);
    EXPECT_EQ (gain->numVoicesKilled, 1);
    // Fading while not fading out means that the effect is on its way back in.
    EXPECT_EQ (reverb->getSoftBypassState(), MasterEffectProcessor::Fading);
    EXPECT_FALSE (reverb->isFadingOut());
}

TEST_F (EffectChainTest, NoTailMeansKillingTheVoicesLeavesTheEffectsAlone)
{
    auto* gain = addEffect ("Gain", 2.0f);

    root.killAllVoices();
    // The counter reads -1 when no tail is running, which keeps it apart from a tail with samples
    // left.
    EXPECT_EQ (chain().getTailCounter(), -1);
    EXPECT_EQ (gain->getSoftBypassState(), MasterEffectProcessor::Active);
}

TEST_F (EffectChainTest, RoutedChannelsPickTheProcessedPair)
{
    // Set before the effect is added, because the effect takes its number of source channels from
    // here; the buffer is widened to match.
    root.getMatrix().setNumSourceChannels (4);
    buffer.setSize (4, 512);

    // Gain 0 and offset 1 write a constant 1 whatever the input, so on a cleared buffer each
    // processed channel shows up.
    auto* cab = addEffect ("Cab", 0.0f, 1.0f);
    ASSERT_EQ (cab->getMatrix().getNumSourceChannels(), 4);

    cab->getMatrix().addConnection (2, 2);
    cab->getMatrix().addConnection (3, 3);
    ASSERT_EQ (cab->getLeftSourceChannel(), 2);
    ASSERT_EQ (cab->getRightSourceChannel(), 3);

    buffer.clear();
    chain().renderMasterEffects (buffer);

    // The first pair stays silent: connecting channels 2 and 3 moved the processing there instead
    // of adding a second pair.
    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 0.0f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 0), 0.0f);
    EXPECT_FLOAT_EQ (buffer.getSample (2, 0), 1.0f);
    EXPECT_FLOAT_EQ (buffer.getSample (3, 0), 1.0f);
}

TEST_F (EffectChainTest, CorruptRestoredChannelsNeverReachTheRenderer)
{
    auto* fx = addEffect ("FX", 0.0f, 1.0f);

    // A matrix with a channel far too high, a negative one and a huge send, as a damaged saved
    // state might hold.
    juce::ValueTree matrix ("RoutingMatrix");
    matrix.setProperty ("NumSourceChannels", 2, nullptr);
    matrix.setProperty ("Channel0", 9999, nullptr);
    matrix.setProperty ("Channel1", -7, nullptr);
    matrix.setProperty ("Send0", 1 << 30, nullptr);

    // Starting from a real export and swapping only the matrix child keeps the rest of the state
    // valid, so the restore does reach the matrix.
    auto state = fx->exportAsValueTree();
    state.removeChild (state.getChildWithName ("RoutingMatrix"), nullptr);
    state.addChild (matrix, -1, nullptr);
    fx->restoreFromValueTree (state);

    // Both values count as "not connected"; a stereo pair without connections keeps the
    // channels it had, which are valid ones.
    for (int d : { fx->getLeftDestinationChannel(), fx->getRightDestinationChannel(), fx->getLeftSourceChannel(),
                   fx->getRightSourceChannel() })
        EXPECT_TRUE (juce::isPositiveAndBelow (d, 2)) << d;

    // Offering more destinations must not bring a restored number back: the connections stay at
    // -1, and so does the value that is exported again.
    fx->getMatrix().setNumDestinationChannels (16);
    EXPECT_EQ (fx->getMatrix().getConnectionForSourceChannel (0), -1);
    EXPECT_EQ (fx->getMatrix().getConnectionForSourceChannel (1), -1);
    EXPECT_EQ (fx->getMatrix().getSendForSourceChannel (0), -1);
    EXPECT_EQ (fx->getMatrix().exportAsValueTree().getProperty ("Channel0"), juce::var (-1));

    // The count returns to the two channels of the buffer before anything is rendered.
    fx->getMatrix().setNumDestinationChannels (2);
    renderBlock (0.5f);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 1.0f);
}

TEST_F (EffectChainTest, ABypassedChainRendersNothingAndRemovingCleansTheCustomOrder)
{
    auto* a = addEffect ("A", 2.0f);
    auto* b = addEffect ("B", 3.0f);

    chain().setCustomMasterOrder ({ b });
    // An effect that the custom order leaves out is bypassed, so only B runs and the output is 1 *
    // 3.
    EXPECT_TRUE (a->isBypassed());
    EXPECT_FLOAT_EQ (renderBlock (1.0f), 3.0f);

    chain().getHandler()->remove (b, true);
    // Removing B leaves the custom order empty. A does not step in for it, or the output would be
    // 2.
    EXPECT_FLOAT_EQ (renderBlock (1.0f), 1.0f);

    chain().setBypassed (true);
    EXPECT_FLOAT_EQ (renderBlock (1.0f), 1.0f);
    // A is still a child: being left out of an order or bypassed never removes an effect.
    EXPECT_EQ (chain().getNumChildProcessors(), 1);
}

TEST_F (EffectChainTest, ACustomOrderNamingAnEffectTwiceRendersItOnceAtItsFirstPlace)
{
    auto* a = addEffect ("A", 2.0f);
    auto* b = addEffect ("B", 3.0f);

    chain().setCustomMasterOrder ({ b, a, b });
    EXPECT_FALSE (a->isBypassed());
    EXPECT_FALSE (b->isBypassed());
    // 1 * 3 * 2 = 6; rendering B a second time would give 18.
    EXPECT_FLOAT_EQ (renderBlock (1.0f), 6.0f);
}

// Each effect appends its digit: the output of a block of zeros spells the order it ran in.
class DigitVoiceEffect : public VoiceEffectProcessor
{
public:
    DigitVoiceEffect (ModuleHost* mc, const juce::String& id, float d) : VoiceEffectProcessor (mc, id, 4), digit (d)
    {
        completeModulationChains();
    }

    juce::Identifier getType() const override { return "TestDigitPoly"; }
    juce::String getDescription() const override { return "digit voice test effect"; }
    float getAttribute (int) const override { return 0.0f; }
    bool hasTail() const override { return false; }

    void applyEffect (int, juce::AudioSampleBuffer& b, int startSample, int numSamples) override
    {
        // Shifts the number one decimal place and adds the digit, so zeros passing effects 1, 2
        // and 3 become 1, 12 and 123. Both accesses name the same sample, as the write pointer
        // already includes startSample.
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < numSamples; ++i)
                b.getWritePointer (c, startSample)[i] = b.getSample (c, startSample + i) * 10.0f + digit;
    }

protected:
    void applyAttribute (int, float) override {}

private:
    float digit;
};

struct PositionalOrderTest : public EffectChainTest
{
    // The effect at position i multiplies by 10 and adds i + 1, so the chain's own order spells
    // 12345 and FX3 is seen as the digit 4.
    PositionalOrderTest()
    {
        for (int i = 0; i < 5; ++i)
            effects.add (addEffect ("FX" + juce::String (i), 10.0f, (float) (i + 1)));
    }

    /** Renders until the bypass fades have settled. */
    float settledOutput()
    {
        float out = 0.0f;

        // Twelve blocks exceed the fade length of 8, so an effect that an order brings back has
        // reached full gain in the last one.
        for (int i = 0; i < 12; ++i)
            out = renderBlock (0.0f);

        return out;
    }

    // Lists the bypassed ids in the order of adding, joined by commas, and is empty when none is
    // bypassed.
    juce::String bypassedEffects() const
    {
        juce::StringArray ids;

        for (auto* e : effects)
            if (e->isBypassed())
                ids.add (e->getId());

        return ids.joinIntoString (",");
    }

    juce::Array<LinearMasterEffect*> effects;
};

TEST_F (PositionalOrderTest, MasterEffectsRenderTheHeadTheNamedPositionsAndTheTail)
{
    struct Case
    {
        // Positions below first form the head, and the tail starts at last, which is itself
        // outside the range. When last is not above first the range is empty and there is no tail.
        int first, last;
        juce::Array<juce::var> order;
        float output;
        const char* bypassed;
    };

    // In the first row the head is FX0, then come FX3 and FX2, and the tail is FX4: 0 becomes 1,
    // 14, 143 and 1435. Effects that end up in none of the three parts are bypassed. Positions 7
    // and -1 name no effect and are ignored.
    const Case cases[] = {
        { 1, 4, { 3, 2 }, 1435.0f, "FX1" },
        { 1, 1, { 3, 2 }, 143.0f, "FX1,FX4" },
        { 1, 3, { 2, 1 }, 13245.0f, "" },
        { 1, 4, { 3, 7, -1 }, 145.0f, "FX1,FX2" },
        { 3, 1, { 1 }, 123.0f, "FX3,FX4" }, // last below first: an empty range; FX1 keeps its head place
        // Named twice: rendered once, at its first place.
        { 1, 2, { 1, 1 }, 12345.0f, "" },
        { 0, 0, { 4, 0, 4 }, 51.0f, "FX1,FX2,FX3" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.first) + " " + juce::String (c.last) + " " +
                      juce::JSON::toString (juce::var (c.order), true));

        // The orders are applied one after another to the same chain, so each must also bring back
        // effects that an earlier one bypassed.
        chain().setCustomMasterEffectOrder (c.first, c.last, juce::var (c.order));
        EXPECT_TRUE (chain().hasCustomMasterOrder());
        EXPECT_FLOAT_EQ (settledOutput(), c.output);
        EXPECT_EQ (bypassedEffects(), juce::String (c.bypassed));
    }

    // Not an array: the chain's own order again, the bypass states as the last order left them.
    chain().setCustomMasterEffectOrder (1, 4, juce::var ("3, 2"));
    EXPECT_FALSE (chain().hasCustomMasterOrder());
    EXPECT_EQ (bypassedEffects(), "FX1,FX2,FX3");
    // FX0 and FX4 are the only ones not bypassed, which leaves the digits 1 and 5.
    EXPECT_FLOAT_EQ (settledOutput(), 15.0f);
}

TEST_F (PositionalOrderTest, AStoredOrderPicksTheListAndTheRangeFromItsProperties)
{
    auto* v0 = new DigitVoiceEffect (mc.host(), "V0", 1.0f);
    auto* v1 = new DigitVoiceEffect (mc.host(), "V1", 2.0f);
    auto* v2 = new DigitVoiceEffect (mc.host(), "V2", 3.0f);

    for (auto* v : std::initializer_list<DigitVoiceEffect*>{ v0, v1, v2 })
        chain().getHandler()->add (v, nullptr);

    // Takes voice 0 through start, preparation and rendering on a buffer of zeros of its own, and
    // returns the last sample of the right channel.
    auto renderVoice = [this]
    {
        juce::AudioSampleBuffer b (2, 128);
        b.clear();
        chain().startVoice (0, {});
        chain().preVoiceRendering (0, 128);
        chain().renderVoice (0, b, 0, 128);
        return b.getSample (1, 127);
    };

    EXPECT_FLOAT_EQ (renderVoice(), 123.0f);

    juce::ValueTree data ("DragContainer");
    // This flag selects the voice effects; "min" and "max" serve as the first and last position of
    // the range.
    data.setProperty ("polyFX", true, nullptr);
    data.setProperty ("min", 0, nullptr);
    data.setProperty ("max", 2, nullptr);

    chain().applyDragContainerOrder (data, juce::Array<juce::var> ({ 1, 0, 1 }));
    EXPECT_TRUE (chain().hasCustomVoiceOrder());
    EXPECT_FALSE (chain().hasCustomMasterOrder());
    // V1 and V0 are named, the repeated 1 is dropped, and V2 follows as the tail from position 2:
    // the digits 2, 1, 3.
    EXPECT_FLOAT_EQ (renderVoice(), 213.0f);
    EXPECT_FALSE (v2->isBypassed());

    // "max" below "min" is the empty range: only the head and the named positions.
    data.setProperty ("min", 1, nullptr);
    data.setProperty ("max", 0, nullptr);
    chain().applyDragContainerOrder (data, juce::Array<juce::var> ({ 2 }));
    EXPECT_FLOAT_EQ (renderVoice(), 13.0f);
    EXPECT_TRUE (v1->isBypassed());

    // A removed effect leaves the custom order with it.
    chain().getHandler()->remove (v2, true);
    // Only V0 is left in the order. V1 stays bypassed although its neighbour is gone.
    EXPECT_FLOAT_EQ (renderVoice(), 1.0f);

    // The master list, when "polyFX" is off or absent.
    chain().applyDragContainerOrder (juce::ValueTree ("DragContainer"), juce::Array<juce::var> ({ 4, 3, 2, 1, 0 }));
    EXPECT_TRUE (chain().hasCustomMasterOrder());
    EXPECT_FLOAT_EQ (settledOutput(), 54321.0f);
    EXPECT_EQ (bypassedEffects(), "");

    data.setProperty ("polyFX", true, nullptr);
    chain().applyDragContainerOrder (data, {});
    // The two lists keep separate orders: dropping the one for voices leaves the master order in
    // force.
    EXPECT_FALSE (chain().hasCustomVoiceOrder());
    EXPECT_TRUE (chain().hasCustomMasterOrder());
}

// Writes its digit into a shared log for every call the chain makes of it.
class LoggingVoiceEffect final : public VoiceEffectProcessor
{
public:
    // The string is held by reference, so several effects can write to one log and their relative
    // order can be read from it.
    LoggingVoiceEffect (ModuleHost* mc, const juce::String& id, char d, std::string& l)
        : VoiceEffectProcessor (mc, id, 4), digit (d), log (l)
    {
        completeModulationChains();
    }

    juce::Identifier getType() const override { return "TestLoggingPoly"; }
    juce::String getDescription() const override { return "logging voice test effect"; }
    float getAttribute (int) const override { return 0.0f; }
    bool hasTail() const override { return false; }

    void preRenderRange (int startSample, int numSamples) override
    {
        log += digit;
        VoiceEffectProcessor::preRenderRange (startSample, numSamples);
    }

    void startVoice (int voiceIndex, const VezuEvent& e) override
    {
        log += digit;
        VoiceEffectProcessor::startVoice (voiceIndex, e);
    }

    // Only records the call and does not pass it on to the base class, unlike the start and reset
    // overrides.
    void stopVoice (int) override { log += digit; }

    void resetVoice (int voiceIndex) override
    {
        log += digit;
        VoiceEffectProcessor::resetVoice (voiceIndex);
    }

    void applyEffect (int, juce::AudioSampleBuffer&, int, int) override { log += digit; }

protected:
    void applyAttribute (int, float) override {}

private:
    char digit;
    std::string& log;
};

// A custom voice order is walked where the voices render; starting, stopping, resetting and
// preparing the voices keep to the chain's own list.
TEST_F (EffectChainTest, OnlyRenderingWalksTheCustomVoiceOrder)
{
    std::string log;
    juce::Array<VoiceEffectProcessor*> effects;

    for (const char d : { '0', '1', '2' })
    {
        auto* v = new LoggingVoiceEffect (mc.host(), juce::String ("V") + d, d, log);
        chain().getHandler()->add (v, nullptr);
        effects.add (v);
    }

    // The custom order 2, 0, 1 differs from the list in each position, so a log tells at once
    // which of the two was walked.
    chain().setCustomVoiceOrder ({ effects[2], effects[0], effects[1] });
    ASSERT_TRUE (chain().hasCustomVoiceOrder());

    struct Case
    {
        const char* what;
        // The call is stored and runs only inside the loop, after the log has been cleared for its
        // case.
        std::function<void()> call;
        const char* order;
    };

    juce::AudioSampleBuffer b (2, 64);
    b.clear();

    const Case cases[] = {
        { "start", [&] { chain().startVoice (0, {}); }, "012" },
        { "prepare", [&] { chain().preVoiceRendering (0, 64); }, "012" },
        { "stop", [&] { chain().stopVoice (0); }, "012" },
        { "reset", [&] { chain().resetVoice (0); }, "012" },
        { "render", [&] { chain().renderVoice (0, b, 0, 64); }, "201" },
    };

    for (const auto& c : cases)
    {
        log.clear();
        c.call();
        EXPECT_EQ (log, c.order) << c.what;
    }
}

TEST_F (EffectChainTest, ChangesThatAreRefusedTheirLocksAreNotMadeUnlessTheInstanceShutsDown)
{
    auto* a = addEffect ("A", 2.0f);
    auto* b = addEffect ("B", 1.0f, 1.0f);
    // The changes are attempted on a chain whose audio is marked active, so that they have locks
    // to ask for.
    root.setAudioActiveRecursive (true);

    // A thread that holds the message manager's lock is refused every other lock.
    auto onLockedWorker = [] (std::function<void()> f)
    {
        std::atomic<bool> done{ false };
        std::thread worker (
            [&]
            {
                const juce::MessageManagerLock mml;
                f();
                done = true;
            });

        // The worker can only obtain the message manager's lock while this thread dispatches
        // messages. Joining straight away would leave both threads waiting for each other.
        while (!done)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        worker.join();
    };

    onLockedWorker (
        [&]
        {
            // All four kinds of change are tried, and each would alter the list or its order if it
            // went through.
            chain().getHandler()->add (new LinearMasterEffect (mc.host(), "C", 3.0f, 0.0f), nullptr);
            chain().getHandler()->moveProcessor (b, -1);
            chain().getHandler()->remove (a, true);
            chain().getHandler()->clear();
        });

    // Nothing changed (the guard wrote each refusal to the console).
    EXPECT_EQ (chain().getMasterEffects().size(), 2);
    EXPECT_EQ (chain().getMasterEffects()[0], a);
    EXPECT_EQ (chain().getMasterEffects()[1], b);
    // 1 * 2 + 1 = 3 shows that A still runs before B; after the move it would be 4, and without A
    // it would be 2.
    EXPECT_FLOAT_EQ (renderBlock (1.0f), 3.0f);

    // A teardown goes on: nothing renders any more.
    mc.setIsBeingShutDown();
    // The same removal on the same kind of thread now goes through, since the host reports that it
    // is shutting down.
    onLockedWorker ([&] { chain().getHandler()->remove (a, true); });
    EXPECT_EQ (chain().getMasterEffects().size(), 1);
}

} // namespace
} // namespace vezu::test
