/*
 * Tests the smoothed parameter as a bare node, under two threads, and inside a network where it
 * drives a gain. Setters only leave requests; the next processing call takes them up, moves the
 * smoother on by one step of the control rate, and handleModulation then hands out the result if
 * it is new. Most tests therefore count calls instead of samples, and many of them process an
 * empty block. The control rate is the sample rate divided by the block size, and the expected
 * numbers follow from it. The network tests change the same settings through value tree properties
 * and read the wrapped object back.
 */
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/nodes/control/SmoothedParameter.h"
#include "radedodade/nodes/core/Gain.h"
#include "support/AllocationCounter.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace radedodade::control
{
namespace
{

// Without a handler there are no voices, which suits the monophonic nodes and also the threaded
// test. Two channels match the StereoFrame used below.
PrepareSpecs specs (double sampleRate, int blockSize, PolyHandler* handler = nullptr)
{
    PrepareSpecs ps;
    ps.sampleRate = sampleRate;
    ps.blockSize = blockSize;
    ps.numChannels = 2;
    ps.voiceIndex = handler;
    return ps;
}

/** What a node sends: the value after reset, then each processing call's new value. */
template <typename Node>
std::vector<float> smoothedParameterRun (Node& node, int numCalls, std::vector<std::pair<int, double>> targets)
{
    std::vector<float> sent;
    double v = 0.0;

    // The reset comes first so that its value, 0, opens the list; the expected lists begin with
    // it.
    node.reset();
    if (node.handleModulation (v))
        sent.push_back ((float) v);

    // No channels and no samples: a step belongs to a call, not to the audio in it.
    ProcessDataDyn block;
    StereoFrame frame{};

    for (int call = 0; call < numCalls; ++call)
    {
        // Targets are set just before their call, so that call is the one that takes them up.
        for (auto& t : targets)
            if (t.first == call)
                node.setValue (t.second);

        // Blocks and frames take turns, which requires both to advance the same smoother by the
        // same step.
        if (call % 2 == 0)
            node.process (block);
        else
            node.processFrame (frame);

        // Calls that give nothing new add nothing, so the list can be much shorter than the number
        // of calls.
        if (node.handleModulation (v))
            sent.push_back ((float) v);
    }

    return sent;
}

struct SmoothingCase
{
    const char* mode;
    double time, sampleRate;
    int blockSize;
    // Several pairs give a change of target during the run; calls count from 0.
    std::vector<std::pair<int, double>> targets; // (call, target)
    std::vector<float> expected;
};

TEST (SmoothedParameterNode, SendsEachNewSmoothedValueOnce)
{
    // The number of steps is time * control rate, rounded. 49.1 ms * 86.13 Hz = 4.23 gives 4, 100
    // ms gives 8.6 and so 9, and 5 ms gives 0.43 and so 0, a jump. The mid-ramp case is still at
    // 0.5 when its target becomes 0, and goes down in 4 steps of 0.125.
    const SmoothingCase cases[] = {
        // 44.1 kHz / 512: control rate 86.1328125 Hz, 49.1 ms are 4 steps; repeats are not sent.
        { "Linear Ramp", 49.1, 44100.0, 512, { { 0, 1.0 } }, { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f } },
        { "linear", 49.1, 44100.0, 512, { { 0, 1.0 } }, { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f } },
        { "Bogus", 49.1, 44100.0, 512, { { 0, 1.0 } }, { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f } },
        // 100 ms there are 9 steps: the ninth call reaches the target.
        { "Linear Ramp",
          100.0,
          44100.0,
          512,
          { { 0, 0.9 } },
          { 0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f } },
        // Frame processing: the control rate is the sample rate.
        { "Linear Ramp", 1.0, 4000.0, 1, { { 0, 1.0 } }, { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f } },
        // A new target mid-ramp starts a full ramp from where the value is.
        { "Linear Ramp",
          49.1,
          44100.0,
          512,
          { { 0, 1.0 }, { 2, 0.0 } },
          { 0.0f, 0.25f, 0.5f, 0.375f, 0.25f, 0.125f, 0.0f } },
        // Shorter than half a control period: the ramp jumps.
        { "Linear Ramp", 5.0, 44100.0, 512, { { 0, 1.0 } }, { 0.0f, 1.0f } },
        { "NoSmoothing", 100.0, 44100.0, 512, { { 0, 1.0 }, { 3, 0.5 } }, { 0.0f, 1.0f, 0.5f } },
        // The same value twice sends nothing the second time.
        { "NoSmoothing", 100.0, 44100.0, 512, { { 0, 1.0 }, { 3, 1.0 } }, { 0.0f, 1.0f } },
    };

    // 44100 / 512 is exact in binary, so no tolerance is needed.
    EXPECT_EQ (smoothers::base::getControlRate (specs (44100.0, 512)), 86.1328125);
    EXPECT_EQ (smoothers::base::getControlRate (specs (44100.0, 1)), 44100.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.mode << " " << c.time << " ms " << c.sampleRate << "/" << c.blockSize);
        smoothed_parameter<1> node;
        // Mode and time are set before prepare, which has to turn them into steps for the rate it
        // is given.
        node.getSmoother().onModeChange (c.mode);
        node.setSmoothingTime (c.time);
        node.prepare (specs (c.sampleRate, c.blockSize));

        // 16 calls outlast the longest ramp of 9 steps, so a node that repeats its target would
        // give too many values.
        const auto sent = smoothedParameterRun (node, 16, c.targets);
        ASSERT_EQ (sent.size(), c.expected.size());

        for (size_t i = 0; i < sent.size(); ++i)
            EXPECT_NEAR (sent[i], c.expected[i], 1.0e-6f) << "value " << i;
    }
}

TEST (SmoothedParameterNode, LowPassApproachesTheTargetAndThenReturnsItExactly)
{
    smoothed_parameter<1> node;
    node.getSmoother().onModeChange ("Low Pass");
    node.setSmoothingTime (100.0);
    node.prepare (specs (44100.0, 441)); // control rate 100 Hz

    const auto sent = smoothedParameterRun (node, 200, { { 0, 1.0 } });
    // The coefficient for a cutoff of 10 Hz, one over the 100 ms, at a control rate of 100 Hz:
    // about 0.533. From 0 towards 1 the output is 1 - c^n after n steps, so 0.467 and then 0.715.
    const double c = std::exp (-2.0 * juce::MathConstants<double>::pi * 10.0 / 100.0);

    ASSERT_GT (sent.size(), 3u);
    EXPECT_EQ (sent[0], 0.0f);
    EXPECT_NEAR (sent[1], 1.0 - c, 1.0e-5);
    EXPECT_NEAR (sent[2], 1.0 - c * c, 1.0e-5);
    // Exact equality: the filter alone would only come closer and closer, so the output has to be
    // set to the target at some point.
    EXPECT_EQ (sent.back(), 1.0f);
    // That last step goes upwards and is small, so the end of the approach is not heard as a jump.
    EXPECT_GT (sent.back() - sent[sent.size() - 2], 0.0f);
    EXPECT_LT (sent.back() - sent[sent.size() - 2], 0.002f);

    // A target equal to the output starts nothing.
    double v = 0.0;
    node.setValue (1.0);
    ProcessDataDyn block;
    node.process (block);
    EXPECT_FALSE (node.handleModulation (v));
}

TEST (SmoothedParameterNode, DisabledFreezesTheOutputAndEnablingJumpsToTheLatestTarget)
{
    smoothed_parameter<1> node;
    node.setSmoothingTime (49.1);
    node.prepare (specs (44100.0, 512));
    // Two calls end at 0.25: the first still gives the start of the ramp, 0, and the second the
    // first of its 4 steps.
    auto sent = smoothedParameterRun (node, 2, { { 0, 1.0 } });
    EXPECT_EQ (sent.back(), 0.25f);

    node.setEnabled (0.0);
    // Set while disabled: it must be remembered but not sent.
    node.setValue (0.6);
    ProcessDataDyn block;
    double v = 0.0;
    // Six blocks are more than the whole ramp takes, so one that went on unseen would have sent
    // something.
    for (int i = 0; i < 6; ++i)
    {
        node.process (block);
        EXPECT_FALSE (node.handleModulation (v));
    }

    // A single block is enough to arrive at 0.6; neither the old target of 1 nor a ramp from 0.25
    // appears.
    node.setEnabled (1.0);
    node.process (block);
    ASSERT_TRUE (node.handleModulation (v));
    EXPECT_FLOAT_EQ ((float) v, 0.6f);
}

TEST (SmoothedParameterNode, AModeChangeJumpsToTheTargetAtTheNextCall)
{
    smoothed_parameter<1> node;
    node.setSmoothingTime (100.0);
    node.prepare (specs (44100.0, 512));
    auto sent = smoothedParameterRun (node, 3, { { 0, 1.0 } });
    // 100 ms are 9 steps here, so after three calls the ramp is far from its target and a jump can
    // be told from a step.
    ASSERT_LT (sent.back(), 0.5f);

    node.getSmoother().onModeChange ("Low Pass");
    ProcessDataDyn block;
    double v = 0.0;
    node.process (block);
    ASSERT_TRUE (node.handleModulation (v));
    EXPECT_EQ (v, 1.0);
    EXPECT_EQ (node.getSmoother().getActiveSmoother(), &node.getSmoother().lowPass);
    // The time was set while the linear ramp was active, yet the newly chosen smoother has it too.
    EXPECT_EQ (node.getSmoother().lowPass.smoothingTime, 100.0);
}

TEST (SmoothedParameterNode, APolyphonicValueSetWhileVoiceThreeRendersChangesOnlyThatVoice)
{
    PolyHandler handler (true);
    smoothed_parameter<256> node;
    // No smoothing time, so one call brings a voice to its target and the values can be compared
    // directly.
    node.setSmoothingTime (0.0);
    node.prepare (specs (44100.0, 512, &handler));
    node.reset();

    ProcessDataDyn block;
    // Set outside a voice, it is meant for all voices; the one inside the scope below is for voice
    // 3 alone and must win there.
    node.setValue (0.5);
    {
        PolyHandler::ScopedVoiceSetter voice (handler, 3);
        node.setValue (0.8);
        node.process (block); // the requests are taken up at the next call
    }

    // The mode was not changed, so the linear ramp is the active smoother. Its get() reads the
    // voice that is current.
    auto& ramp = node.getSmoother().linearRamp;
    // 200 stands for voices that have not rendered yet: they must hold the common value as well.
    for (int v : { 0, 3, 200 })
    {
        PolyHandler::ScopedVoiceSetter voice (handler, v);
        node.process (block);
        EXPECT_FLOAT_EQ (ramp.get(), v == 3 ? 0.8f : 0.5f) << "voice " << v;
    }

    // A mode change jumps every voice of the new smoother to the target.
    node.setValue (0.6);
    node.getSmoother().onModeChange ("Low Pass");
    {
        PolyHandler::ScopedVoiceSetter voice (handler, 7);
        node.process (block);
    }
    // Voice 9 has not processed since the change. It reads 0.6 because the block of voice 7 moved
    // the whole smoother over.
    PolyHandler::ScopedVoiceSetter voice (handler, 9);
    EXPECT_FLOAT_EQ (node.getSmoother().lowPass.get(), 0.6f);
}

TEST (SmoothedParameterNode, SettersOnAnotherThreadWhileTheAudioThreadAdvancesAreRaceFree)
{
    smoothed_parameter<256> node;
    node.prepare (specs (44100.0, 64));
    node.reset();
    std::atomic<bool> done{ false };

    // Plays the control thread: targets from 0 to 0.9, times from 0 to 299 ms, and the node
    // disabled on every seventh round, all while the loop below processes.
    std::thread setter (
        [&]
        {
            for (int i = 0; !done.load(); ++i)
            {
                node.setValue ((double) (i % 10) * 0.1);
                node.setSmoothingTime ((double) (i % 300));
                node.setEnabled (i % 7 == 0 ? 0.0 : 1.0);
            }
        });

    // Every value sent lies among the targets set (0 ... 0.9).
    ProcessDataDyn block;
    double v = 0.0, lowest = 1.0, highest = 0.0;
    // Starts after the thread is created, so that the creation is not counted.
    vezu::test::ScopedAllocationCounter allocations;

    for (int i = 0; i < 5000; ++i)
    {
        node.process (block);

        if (node.handleModulation (v))
        {
            // std::min and std::max would drop a NaN, since comparisons with it are false. A value
            // that is not finite is therefore turned into one outside the limits checked below.
            lowest = std::isfinite (v) ? std::min (lowest, v) : -1.0;
            highest = std::isfinite (v) ? std::max (highest, v) : 2.0;
        }

        // The reset runs on the processing thread, between blocks, while requests keep coming in.
        if (i % 500 == 0)
            node.reset();
    }

    EXPECT_EQ (allocations.getCount(), 0);
    // The thread has to be joined before the test returns, or its destructor ends the program; the
    // checks up to here are therefore EXPECTs, which do not return early. After the join no other
    // request can follow the two below.
    done = true;
    setter.join();
    // A ramp towards 0 may end a rounding step below it.
    EXPECT_GE (lowest, -1.0e-9);
    EXPECT_LE (highest, 0.9 + 1.0e-9);

    // The last requests are the ones in force: enabled again, the output jumps to the target.
    node.setValue (0.45);
    // The thread may have stopped on a round that disabled the node.
    node.setEnabled (1.0);
    double last = -1.0;

    // Only new values are reported, so the last one seen is kept across the blocks.
    for (int i = 0; i < 4; ++i)
    {
        node.process (block);

        if (node.handleModulation (v))
            last = v;
    }

    EXPECT_NEAR (last, 0.45, 1.0e-7) << "the smoother's single-precision target";
}

TEST (SmoothedParameterNode, DeclaresItsFactsAndParameters)
{
    NodePropertyRegistry::Holder registry;
    smoothed_parameter<1> scaled;
    smoothed_parameter_unscaled<256> unscaled;

    EXPECT_TRUE (scaled.isNormalisedModulation());
    EXPECT_FALSE (unscaled.isNormalisedModulation());
    EXPECT_EQ (NodePropertyRegistry::getModeNamespace ("smoothed_parameter"), "smoothers");

    for (auto id : { "smoothed_parameter", "smoothed_parameter_unscaled" })
        for (auto p : { PropertyIds::HasModeTemplateArgument, PropertyIds::IsPolyphonic,
                        PropertyIds::TemplateArgumentIsPolyphonic })
            EXPECT_TRUE (NodePropertyRegistry::nodeHasProperty (id, p)) << id << " " << p.toString();

    EXPECT_TRUE (
        NodePropertyRegistry::nodeHasProperty ("smoothed_parameter_unscaled", PropertyIds::UseUnnormalisedModulation));
    EXPECT_FALSE (NodePropertyRegistry::nodeHasProperty ("smoothed_parameter", PropertyIds::UseUnnormalisedModulation));

    ParameterDataList list;
    scaled.createParameters (list);
    ASSERT_EQ (list.size(), 3);
    EXPECT_EQ (list[0].info.getId(), "Value");
    EXPECT_EQ (list[1].info.getId(), "SmoothingTime");
    // The lower limit belongs to the parameter's range. The setter itself also takes 0, as the
    // polyphonic test does.
    EXPECT_FLOAT_EQ (list[1].info.min, 0.1f);
    EXPECT_EQ (list[1].info.defaultValue, 100.0f);
    EXPECT_EQ (list[2].info.getId(), "Enabled");
    // With a step of 1 the parameter acts as a switch, on by default.
    EXPECT_EQ (list[2].info.interval, 1.0f);
    EXPECT_EQ (list[2].info.defaultValue, 1.0f);
}

//==============================================================================

struct NetworkTest : public ::testing::Test
{
    // Wrapper chooses how the network sees the object T, with or without a modulation output. The
    // returned pointer is not owned: the network's node list holds the node.
    template <typename Wrapper, typename T> NodeBase* add (const juce::String& id, const juce::String& path)
    {
        auto tree = radedodade::testing::makeNodeTree (id, path);
        network.getValueTree().appendChild (tree, nullptr);
        // In the network's node list, where connections look their targets up.
        network.nodes.add (Wrapper::template create<T> (&network, tree));
        return network.nodes.getLast().get();
    }

    // Declared before the network, so it is constructed earlier and destroyed later than the
    // network and its nodes.
    NodePropertyRegistry::Holder registry;
    DspNetwork network{ juce::ValueTree (PropertyIds::Network) };
};

TEST_F (NetworkTest, AModeChangedOnTheMessageThreadWhileTheAudioThreadAdvancesIsRaceFree)
{
    auto* node = add<InterpretedModNode, smoothed_parameter<1>> ("smoother", "control.smoothed_parameter");
    // The mode is not a parameter but a child of the node's Properties tree, found by its ID.
    auto modeTree =
        node->getValueTree().getChildWithName (PropertyIds::Properties).getChildWithProperty (PropertyIds::ID, "Mode");
    ASSERT_TRUE (modeTree.isValid());
    EXPECT_EQ (modeTree[PropertyIds::Value].toString(), "Linear Ramp");

    node->prepare (specs (44100.0, 64));
    // Done before the audio thread starts; from then until the join only that thread processes the
    // node.
    node->reset();

    std::atomic<bool> done{ false };
    std::thread audio (
        [&]
        {
            ProcessDataDyn block;
            for (int i = 0; !done.load(); ++i)
                node->process (block);
        });

    // The last entry is no known mode. 400 changes end at index 399, and 399 % 4 = 3, so this text
    // is the one left in force.
    const char* modes[] = { "Low Pass", "NoSmoothing", "Linear Ramp", "unknown" };
    for (int i = 0; i < 400; ++i)
        modeTree.setProperty (PropertyIds::Value, modes[i % 4], nullptr);

    done = true;
    // Only after the join may this thread call the node's processing side again.
    audio.join();
    node->reset(); // takes up a change made after the last block

    // The last text was not in the list: the linear ramp.
    auto* object = static_cast<smoothed_parameter<1>*> (dynamic_cast<WrapperNode&> (*node).getWrappedObject());
    EXPECT_EQ (object->getSmoother().getActiveSmoother(), &object->getSmoother().linearRamp);
    // An unknown text has no index, although the linear ramp does the work.
    EXPECT_EQ (object->getSmoother().getModeIndex(), -1);
}

TEST_F (NetworkTest, ASmoothedParameterRampsAGainBlockByBlock)
{
    auto* smoother = add<InterpretedModNode, smoothed_parameter<1>> ("smoother", "control.smoothed_parameter");
    auto* gainNode = add<InterpretedNode, core::gain<1>> ("gain", "core.gain");

    auto* gainParameter = gainNode->getParameterFromName ("Gain");
    ASSERT_NE (gainParameter, nullptr);
    // From here each value the smoother sends sets the gain's parameter, with no further call in
    // the test.
    smoother->addModulationConnection ({}, gainParameter);

    auto& gainObject = *static_cast<core::gain<1>*> (dynamic_cast<WrapperNode&> (*gainNode).getWrappedObject());
    // Again 4 steps at a control rate of 86.13 Hz.
    smoother->getParameterFromName ("SmoothingTime")->setValueProperty (49.1);
    // Turns off the gain's own smoothing, which would otherwise lay a second ramp over the one
    // measured.
    gainNode->getParameterFromName ("Smoothing")->setValueProperty (0.0);

    const auto ps = specs (44100.0, 512);
    smoother->prepare (ps);
    gainNode->prepare (ps);
    smoother->reset();
    gainNode->reset();

    // Full drive from silence: the normalised output runs 0, 0.25 ... 1 through the gain's range.
    smoother->getParameterFromName ("Value")->setValueProperty (1.0);

    std::vector<float> l (512), r (512);
    float* channels[] = { l.data(), r.data() };
    ProcessDataDyn block;
    block.channels = channels;
    block.numChannels = 2;
    block.numSamples = 512;

    std::vector<float> levels;
    // Reserved ahead of the counter, so that push_back does not allocate during the loop.
    levels.reserve (7);
    vezu::test::ScopedAllocationCounter allocations;

    for (int i = 0; i < 7; ++i)
    {
        // The gain works in place, so the buffers are filled again for each block. With an input
        // of 1 the output is the gain itself.
        std::fill (l.begin(), l.end(), 1.0f);
        std::fill (r.begin(), r.end(), 1.0f);
        // The smoother runs first so that its value reaches the gain within the same block.
        smoother->process (block);
        gainNode->process (block);
        // The last sample shows the gain the block ends with.
        levels.push_back (l[511]);
    }

    EXPECT_EQ (allocations.getCount(), 0);

    ASSERT_EQ (levels.size(), 7u);
    // The first block gives the start of the ramp, the lowest value of the gain's range, which
    // comes out as silence.
    EXPECT_EQ (levels[0], 0.0f);
    // The levels between are checked only for rising, because the gain's range decides how the
    // even steps turn into levels.
    for (size_t i = 1; i < 5; ++i)
        EXPECT_GT (levels[i], levels[i - 1]) << i;
    EXPECT_FLOAT_EQ (levels[4], 1.0f);
    // The target is reached with the fifth block, so the two after it change nothing.
    EXPECT_EQ (levels[5], levels[4]);
    EXPECT_EQ (gainObject.getCurrentRamp().getTarget(), levels[4]);
}

} // namespace
} // namespace radedodade::control
