// filters.convolution: its parameters, the response from its audio-file slot, the gate, the
// reloads a setting asks for, and the refusal of frame processing.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NetworkError.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/nodes/filters/ConvolutionNode.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace radedodade::filters
{
namespace
{

/** Counts the reloads that read the response. */
class CountingConvolution : public convolution
{
public:
    // Reloads stop here, while numLoads and the override still exist. Left to the base destructor,
    // a reload could run after the derived part of the object is gone.
    ~CountingConvolution() override { stopReloads(); }

    // Atomic, so the count can be read whichever thread runs a reload.
    std::atomic<int> numLoads{ 0 };

    using convolution::getImpulseData;

    // Overrides the non-const form alone; the using-declaration keeps the const form visible,
    // which this declaration would otherwise hide. The count rises before the base call, so a load
    // that finds no file counts too.
    vezu::MultiChannelAudioBuffer::Ptr getImpulseData() override
    {
        ++numLoads;
        return convolution::getImpulseData();
    }
};

// The default rate equals the 44100 Hz that the tests prepare with, so file and playback rate
// agree.
vezu::MultiChannelAudioBuffer::Ptr convolutionNodeFile (const juce::AudioBuffer<float>& b, double rate = 44100.0)
{
    vezu::MultiChannelAudioBuffer::Ptr file (new vezu::MultiChannelAudioBuffer());
    file->loadBuffer (b, rate);
    return file;
}

/** Left: a unit impulse; right: the impulse one sample later at half level. */
juce::AudioBuffer<float> convolutionNodeResponse()
{
    // A new juce::AudioBuffer holds uninitialised samples, so clear() has to come before the two
    // setSample calls. The sides differ in both position and level, which makes swapped or summed
    // channels show up in the results.
    juce::AudioBuffer<float> b (2, 64);
    b.clear();
    b.setSample (0, 0, 1.0f);
    b.setSample (1, 1, 0.5f);
    return b;
}

// Sets a value through the callback that createParameters registers, not through a setter, so the
// parameter's name and its wiring are tested along with its effect. It returns void because FAIL()
// expands to a plain return.
void setConvolutionParameter (convolution& c, const juce::String& name, double value)
{
    ParameterDataList list;
    c.createParameters (list);

    for (auto& p : list)
        if (p.info.getId() == name)
            return p.callback.call (value);

    // Reached when no id matches. The fatal failure ends this helper alone; the calling test
    // carries on.
    FAIL() << "no parameter " << name;
}

/** Runs silence past the first load's 20 ms fade, then an impulse on each channel. */
juce::AudioBuffer<float> impulseThrough (const std::function<void (float**, int, int)>& process, int numChannels)
{
    juce::AudioBuffer<float> silence (numChannels, 64);

    // 40 blocks of 64 are 2560 samples, about 58 ms at 44.1 kHz, while a 20 ms fade takes 882.
    for (int i = 0; i < 40; ++i)
    {
        // process writes its output into the same buffer, so without clearing it every round the
        // output would be fed back in as input.
        silence.clear();
        process (const_cast<float**> (silence.getArrayOfWritePointers()), numChannels, 64);
    }

    juce::AudioBuffer<float> b (numChannels, 64);
    b.clear();

    for (int c = 0; c < numChannels; ++c)
        b.setSample (c, 0, 1.0f);

    // The cast drops only the const of the pointer array, as the samples are writable already.
    // Processing is in place, so b then holds the response to the impulse.
    process (const_cast<float**> (b.getArrayOfWritePointers()), numChannels, 64);
    return b;
}

//==============================================================================
TEST (ConvolutionNode, HasTheFiveParametersOfTheReverb)
{
    struct Expected
    {
        const char* name;
        float min, max, interval, defaultValue;
        double skew;
        juce::StringArray valueNames;
    };

    // The skew that puts a chosen value at the middle of the control is log(0.5) / log(its
    // proportion of the range). For -12 dB in -100..0 the proportion is 0.88, which gives 5.42227;
    // for 1000 Hz in 20..20000 it is about 0.049, which gives 0.22990.
    const double dampingSkew = std::log (0.5) / std::log ((-12.0 + 100.0) / 100.0);
    const double hiCutSkew = std::log (0.5) / std::log ((1000.0 - 20.0) / (20000.0 - 20.0));

    const Expected expected[] = {
        { "Gate", 0.0f, 1.0f, 1.0f, 1.0f, 1.0, { "Off", "On" } },
        { "Predelay", 0.0f, 1000.0f, 1.0f, 0.0f, 1.0, {} },
        { "Damping", -100.0f, 0.0f, 0.1f, 0.0f, dampingSkew, {} },
        { "HiCut", 20.0f, 20000.0f, 1.0f, 20000.0f, hiCutSkew, {} },
        { "Multithread", 0.0f, 1.0f, 1.0f, 0.0f, 1.0, { "Off", "On" } },
    };

    convolution c;
    ParameterDataList list;
    c.createParameters (list);
    // Fatal on purpose: the loop uses the list's index on the expected array, and a longer list
    // would read past its end.
    ASSERT_EQ (list.size(), (int) std::size (expected));

    for (int i = 0; i < list.size(); ++i)
    {
        const auto& p = list.getReference (i).info;
        const auto& e = expected[i];
        SCOPED_TRACE (e.name);
        EXPECT_EQ (p.getId(), e.name);
        EXPECT_EQ (p.index, i);
        EXPECT_FLOAT_EQ (p.min, e.min);
        EXPECT_FLOAT_EQ (p.max, e.max);
        EXPECT_FLOAT_EQ (p.interval, e.interval);
        EXPECT_FLOAT_EQ (p.defaultValue, e.defaultValue);
        EXPECT_NEAR (p.skew, e.skew, 1.0e-4);
        EXPECT_EQ (p.mode, 0);
        EXPECT_EQ (list.getReference (i).valueNames, e.valueNames);
    }

    // Pins the two formulas to literal numbers, so a slip in the expected values cannot pass
    // together with the same slip in the node.
    EXPECT_NEAR (dampingSkew, 5.42227, 1.0e-4);
    EXPECT_NEAR (hiCutSkew, 0.22990, 1.0e-4);
    // With no parameter set, the output is the convolved signal alone, without the dry input.
    EXPECT_FLOAT_EQ (c.getDryGain(), 0.0f);
    EXPECT_FLOAT_EQ (c.getWetGain(), 1.0f);
}

TEST (ConvolutionNode, ConvolvesEachOfTwoChannelsWithItsSideOfTheFileAtHalfLevel)
{
    convolution c;
    auto file = convolutionNodeFile (convolutionNodeResponse());
    c.setExternalData (diza::ExternalData (file.get()), 0);
    EXPECT_EQ (c.getImpulseLength(), 0) << "nothing loads before the first prepare";

    // The order is sample rate, block size, channel count and voice handler. The length is checked
    // straight afterwards, so the load has to finish within prepare.
    c.prepare ({ 44100.0, 64, 2, nullptr });
    EXPECT_EQ (c.getImpulseLength(), 64);

    auto out = impulseThrough ([&] (float** ch, int n, int s) { c.processConvolution (ch, n, s); }, 2);
    // Left: 1.0 at half level gives 0.5 in sample 0. Right: 0.5 at half level gives 0.25 in sample
    // 1. The left response starts in the very sample of the impulse, so added latency would fail
    // here too.
    EXPECT_NEAR (out.getSample (0, 0), 0.5f, 1.0e-4f);
    EXPECT_NEAR (out.getSample (0, 1), 0.0f, 1.0e-4f);
    EXPECT_NEAR (out.getSample (1, 0), 0.0f, 1.0e-4f);
    EXPECT_NEAR (out.getSample (1, 1), 0.25f, 1.0e-4f);

    // One channel: only the left side of the response, on channel 0.
    convolution mono;
    mono.setExternalData (diza::ExternalData (file.get()), 0);
    mono.prepare ({ 44100.0, 64, 1, nullptr });
    auto monoOut = impulseThrough ([&] (float** ch, int n, int s) { mono.processConvolution (ch, n, s); }, 1);
    EXPECT_NEAR (monoOut.getSample (0, 0), 0.5f, 1.0e-4f);
    EXPECT_NEAR (monoOut.getSample (0, 1), 0.0f, 1.0e-4f);

    // Frames pass unchanged.
    StereoFrame frame{ 0.3f, -0.7f };
    // Compared exactly below, since a frame must not even be scaled.
    c.processFrame (frame);
    EXPECT_EQ (frame[0], 0.3f);
    EXPECT_EQ (frame[1], -0.7f);
}

// Both forms hand the engine the audio file bound to the slot itself (none before one is, and
// none again once the slot holds other data), so the reload reads its current range.
TEST (ConvolutionNode, BothFormsOfTheImpulseDataAreTheBoundFile)
{
    convolution c;
    const convolution& constant = c;
    EXPECT_EQ (c.getImpulseData(), nullptr);
    EXPECT_EQ (constant.getImpulseData(), nullptr);

    auto file = convolutionNodeFile (convolutionNodeResponse());
    c.setExternalData (diza::ExternalData (file.get()), 0);
    // Compares addresses, so a copy with the same content would fail.
    EXPECT_EQ (c.getImpulseData().get(), file.get());
    EXPECT_EQ (constant.getImpulseData().get(), file.get());

    c.prepare ({ 44100.0, 64, 2, nullptr });
    EXPECT_EQ (c.getImpulseLength(), 64);

    // The range shrinks from 64 samples to 16, and the reload is complete when
    // reloadImpulseResponse returns, as the next line reads the new length.
    file->setRange ({ 0, 16 });
    c.reloadImpulseResponse();
    EXPECT_EQ (c.getImpulseLength(), 16) << "the reload copies the file's current range";

    c.setExternalData (diza::ExternalData(), 0);
    EXPECT_EQ (c.getImpulseData(), nullptr);
}

TEST (ConvolutionNode, TheGateOpensAtHalfAndTheMultithreadSwitchAboveHalf)
{
    // Both switches get the same values but compare differently: 0.5 already opens the gate, while
    // the background thread needs more than 0.5. The 0.5 row is the one that tells them apart.
    const struct
    {
        double value;
        bool gateOpen, threaded;
    } cases[] = {
        { 0.0, false, false }, { 0.49, false, false }, { 0.5, true, false }, { 0.51, true, true }, { 1.0, true, true }
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.value);
        // A new node for every value, so no switch position carries over from the case before.
        convolution c;
        c.prepare ({ 44100.0, 64, 2, nullptr });
        setConvolutionParameter (c, "Gate", k.value);
        setConvolutionParameter (c, "Multithread", k.value);
        EXPECT_EQ (c.isProcessingInput(), k.gateOpen);
        EXPECT_EQ (c.isUsingBackgroundThread(), k.threaded);
    }
}

TEST (ConvolutionNode, OnlyChangedDampingAndHiCutReloadOnTheMessageThread)
{
    CountingConvolution c;
    auto file = convolutionNodeFile (convolutionNodeResponse());
    c.setExternalData (diza::ExternalData (file.get()), 0);
    c.prepare ({ 44100.0, 64, 2, nullptr });
    // Binding the file before prepare loads nothing, so prepare accounts for the single load. The
    // totals in the table build on this 1.
    ASSERT_EQ (c.numLoads.load(), 1);

    // Waits for reloads in two stages. The loop ends once the expected total is reached, or after
    // 2000 turns of 5 ms, about 10 s.
    auto settle = [&c] (int expected)
    {
        // The reload runs on a tick of the shared updater, which a busy machine may deliver late.
        for (int i = 0; i < 2000 && c.numLoads.load() < expected; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        // Runs on for another 100 ms so that a surplus reload is caught. For a step that expects
        // no new load the loop above ends at once, and this is the whole wait.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    };

    // The rows build on one another: loadsAfter is a running total, and a setting stays until a
    // later row changes it. Damping is a gain, so -6 dB becomes about 0.501. At -100 dB it must be
    // 0 and not the 0.00001 of the plain formula, which the 1.0e-6 tolerance can tell apart.
    const struct
    {
        const char* name;
        double value;
        int loadsAfter;
        float damping;
        double hiCut;
    } steps[] = {
        { "Damping", -6.0, 2, std::pow (10.0f, -6.0f / 20.0f), 20000.0 },
        { "Damping", -6.0, 2, std::pow (10.0f, -6.0f / 20.0f), 20000.0 }, // the same value: no reload
        { "Damping", -100.0, 3, 0.0f, 20000.0 },
        { "HiCut", 5000.0, 4, 0.0f, 5000.0 },
        { "HiCut", 5000.0, 4, 0.0f, 5000.0 },
        { "HiCut", 20000.0, 5, 0.0f, 20000.0 },
        { "Predelay", 500.0, 5, 0.0f, 20000.0 }, // the lines change, the response stays
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (juce::String (s.name) + " " + juce::String (s.value));
        setConvolutionParameter (c, s.name, s.value);
        settle (s.loadsAfter);
        EXPECT_EQ (c.numLoads.load(), s.loadsAfter);
        EXPECT_NEAR (c.getDamping(), s.damping, 1.0e-6f);
        EXPECT_EQ (c.getHiCut(), s.hiCut);
    }

    EXPECT_FLOAT_EQ (c.getPredelay(), 500.0f);

    // A new usable file reloads at once, on the calling thread; an empty record does not.
    c.setExternalData (diza::ExternalData (file.get()), 0);
    // Checked without settle(), because this load must be over when setExternalData returns.
    EXPECT_EQ (c.numLoads.load(), 6);
    c.setExternalData (diza::ExternalData(), 0);
    EXPECT_EQ (c.numLoads.load(), 6);
}

TEST (ConvolutionNode, AFileOfTheSlotIsUsedAndFrameProcessingIsRefused)
{
    // Declared first, so that it is destroyed after both networks.
    NodePropertyRegistry::Holder registry;

    // Through the network: the slot's own file reaches the node, which convolves it.
    DspNetwork network (testing::makeNetwork ("net", { testing::makeNode ("conv", "filters.convolution") }));
    network.setNumChannels (2);
    network.prepareToPlay (44100.0, 64);

    auto* node = network.getNodeWithId ("conv");
    ASSERT_NE (node, nullptr);
    EXPECT_EQ (node->getNodeDescription(), "A convolution reverb node");
    EXPECT_EQ (network.getErrorHandler().getNumErrors(), 0);

    // The dynamic_cast throws if the node is no WrapperNode, but the static_cast is unchecked: the
    // type named here must be the one the node really wraps.
    auto& object = *static_cast<convolution_node*> (dynamic_cast<WrapperNode&> (*node).getWrappedObject());
    ASSERT_NE (object.slot.getOwnObject(), nullptr);
    // The network is prepared already, so filling the slot's own file must load the response
    // without a further call to the node.
    object.slot.getOwnObject()->loadBuffer (convolutionNodeResponse(), 44100.0);
    EXPECT_EQ (object.node.getImpulseLength(), 64);

    auto out = impulseThrough (
        [&] (float** ch, int n, int s)
        {
            // The sample count comes before the channel count in ProcessDataDyn, so s and n change
            // places here.
            ProcessDataDyn d{ ch, nullptr, s, 0, n };
            network.process (d);
        },
        2);
    EXPECT_NEAR (out.getSample (0, 0), 0.5f, 1.0e-4f);
    EXPECT_NEAR (out.getSample (1, 1), 0.25f, 1.0e-4f);

    // Inside a frame container its preparation fails with error 5.
    auto frames = testing::makeNode ("frames", "container.frame2_block");
    // The inner node is added to the container's tree before the network is built from it.
    frames.getOrCreateChildWithName (PropertyIds::Nodes, nullptr)
        .appendChild (testing::makeNode ("framed", "filters.convolution"), nullptr);
    DspNetwork framed (testing::makeNetwork ("net2", { frames }));
    framed.setNumChannels (2);
    // The failure does not leave prepareToPlay as an exception; it is recorded in the error
    // handler under the node that caused it.
    framed.prepareToPlay (44100.0, 64);
    EXPECT_EQ (framed.getErrorHandler().getErrorForNode (framed.getNodeWithId ("framed")).code,
               Error::IllegalFrameCall);
    EXPECT_EQ (Error::getErrorMessage ({ Error::IllegalFrameCall, 0, 0 }),
               "**Can't be used in frame processing context");
}

} // namespace
} // namespace radedodade::filters
