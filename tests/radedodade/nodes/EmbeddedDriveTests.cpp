// The embedded preamp's drive path as its network stores it: a macro "Drive" into a
// control.smoothed_parameter ("Linear Ramp", 49.1 ms) whose output drives a core.gain "Gain".

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "support/AllocationCounter.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

#include <vector>

namespace radedodade
{
namespace
{

using testing::makeNetwork;
using testing::makeNode;

// Sends a macro value through a smoother into a gain and checks the resulting level block by
// block. drivePath assembles the stored form of that chain from two small tree builders; the test
// restores it into a network, prepares it for blocks of 512 and feeds it ones, so an output sample
// equals the gain itself. The macro first rests at 0, then jumps to 1, after which the levels must
// climb and then hold. Both runs share one network, so the second goes on from the state the first
// left.
juce::ValueTree embeddedDriveParameter (const juce::String& id, double value)
{
    juce::ValueTree p (PropertyIds::Parameter);
    p.setProperty (PropertyIds::ID, id, nullptr);
    p.setProperty (PropertyIds::Value, value, nullptr);
    return p;
}

// Names a target by node id and parameter id. The same shape serves both links: under
// ModulationTargets for the smoother's output, under Connections for the macro. Each call makes a
// new tree because a ValueTree can have one parent at a time.
juce::ValueTree connection (const juce::String& node, const juce::String& parameterId)
{
    juce::ValueTree c (PropertyIds::Connection);
    c.setProperty (PropertyIds::NodeId, node, nullptr);
    c.setProperty (PropertyIds::ParameterId, parameterId, nullptr);
    return c;
}

juce::ValueTree drivePath()
{
    auto smoother = makeNode ("drive_smoother", "control.smoothed_parameter");
    smoother.getOrCreateChildWithName (PropertyIds::ModulationTargets, nullptr)
        .appendChild (connection ("drive", "Gain"), nullptr);
    juce::ValueTree mode (PropertyIds::Property);
    mode.setProperty (PropertyIds::ID, "Mode", nullptr);
    mode.setProperty (PropertyIds::Value, "Linear Ramp", nullptr);
    smoother.getOrCreateChildWithName (PropertyIds::Properties, nullptr).appendChild (mode, nullptr);
    // The returned tree is a handle on shared data, so appending to sp changes smoother itself.
    auto sp = smoother.getOrCreateChildWithName (PropertyIds::Parameters, nullptr);
    sp.appendChild (embeddedDriveParameter ("Value", 0.0), nullptr);
    sp.appendChild (embeddedDriveParameter ("SmoothingTime", 49.1), nullptr);
    sp.appendChild (embeddedDriveParameter ("Enabled", 1.0), nullptr);

    auto gain = makeNode ("drive", "core.gain");
    auto gp = gain.getOrCreateChildWithName (PropertyIds::Parameters, nullptr);
    // Macro and smoother work from 0 to 1 while this range is in decibels: 0 lands on -100 and 1
    // on 0 dB, a factor of 1. The skew bends the steps between, not the two ends.
    auto g = embeddedDriveParameter ("Gain", 0.0);
    g.setProperty (PropertyIds::MinValue, -100.0, nullptr);
    g.setProperty (PropertyIds::MaxValue, 0.0, nullptr);
    g.setProperty (PropertyIds::SkewFactor, 5.42227, nullptr);
    gp.appendChild (g, nullptr);
    gp.appendChild (embeddedDriveParameter ("Smoothing", 0.0), nullptr); // steps show block by block
    gp.appendChild (embeddedDriveParameter ("ResetValue", 0.0), nullptr);

    auto network = makeNetwork ("fx", { smoother, gain });
    auto drive = embeddedDriveParameter ("Drive", 0.0);
    drive.setProperty (PropertyIds::MinValue, 0.0, nullptr);
    drive.setProperty (PropertyIds::MaxValue, 1.0, nullptr);
    drive.getOrCreateChildWithName (PropertyIds::Connections, nullptr)
        .appendChild (connection ("drive_smoother", "Value"), nullptr);
    // Child 0 is the root node, on which the test later looks the macro up by name.
    network.getChild (0).getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (drive, nullptr);
    return network;
}

TEST (EmbeddedDrive, TheSmoothedDriveRampsTheGainBlockByBlock)
{
    // Declared first, so it is destroyed after the holder and its networks.
    NodePropertyRegistry::Holder registry;
    testing::TestHolder holder;
    juce::ValueTree state ("Processor");
    state.getOrCreateChildWithName ("Networks", nullptr).appendChild (drivePath(), nullptr);
    holder.restoreNetworks (state);

    auto* network = holder.getActiveNetwork();
    ASSERT_NE (network, nullptr);
    ASSERT_EQ (network->getErrorHandler().getNumErrors(), 0)
        << network->getErrorHandler().getNetworkErrors().joinIntoString ("\n");
    network->setNumChannels (2);
    network->prepareToPlay (44100.0, 512);

    std::vector<float> l (512), r (512);
    float* channels[] = { l.data(), r.data() };
    ProcessDataDyn block;
    block.channels = channels;
    block.numChannels = 2;
    block.numSamples = 512;

    auto run = [&] (int numBlocks)
    {
        std::vector<float> levels;
        levels.reserve ((size_t) numBlocks);
        for (int i = 0; i < numBlocks; ++i)
        {
            std::fill (l.begin(), l.end(), 1.0f);
            std::fill (r.begin(), r.end(), 1.0f);
            // Starts after the buffers are filled, and its count is read before push_back, so the
            // number covers what process does.
            vezu::test::ScopedAllocationCounter allocations;
            network->process (block);
            EXPECT_EQ (allocations.getCount(), 0) << "block " << i;
            // The last left sample against the first right one: the gain is the same on both
            // channels and at both ends of the block.
            EXPECT_EQ (l[511], r[0]);
            levels.push_back (l[0]);
        }
        return levels;
    };

    const auto silent = run (3);
    EXPECT_EQ (silent.back(), 0.0f); // drive 0: the gain's bottom, -100 dB

    // Full drive from the macro (the message thread): four control steps of 11.6 ms each.
    auto* drive = network->getRootNode()->getParameterFromName ("Drive");
    ASSERT_NE (drive, nullptr);
    drive->setValueProperty (1.0);

    const auto levels = run (8);
    // A block lasts 512 / 44.1 = 11.61 ms and 49.1 / 11.61 is about 4.2, which gives four whole
    // steps: levels[0] is the start, levels[4] the end.
    for (size_t i = 1; i < 5; ++i)
        EXPECT_GT (levels[i], levels[i - 1]) << "block " << i;
    EXPECT_FLOAT_EQ (levels[4], 1.0f);
    for (size_t i = 5; i < levels.size(); ++i)
        EXPECT_EQ (levels[i], levels[4]) << "block " << i;
}

} // namespace
} // namespace radedodade
