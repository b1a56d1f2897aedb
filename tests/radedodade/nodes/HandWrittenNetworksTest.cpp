// Each of the product's networks gives the samples of the same DSP called by hand, so the
// network-against-hand benchmark compares equal work.

#include "support/TestPaths.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "support/radedodade/HandWrittenNetworks.h"

#include <gtest/gtest.h>

#include <vector>

namespace radedodade
{
namespace
{

// The path goes three levels up from the test data folder into product/Networks. A file that
// cannot be read gives an empty string, and JUCE turns text it cannot parse into an invalid tree,
// so nothing fails at this point.
juce::ValueTree loadProductNetwork (const juce::String& name)
{
    const auto file =
        juce::File (VEZU_TEST_DATA_DIR).getChildFile ("../../../product/Networks").getChildFile (name + ".xml");
    return juce::ValueTree::fromXml (file.loadFileAsString());
}

// A level-swept two-tone signal, loud enough to drive the shapers into saturation.
void fillBlock (std::vector<float>& left, std::vector<float>& right, int blockIndex)
{
    for (size_t i = 0; i < left.size(); ++i)
    {
        // Time comes from the absolute sample index, so the sines run on without a jump between
        // blocks: block 1 starts at sample 64, not at 0.
        const double t = (double) (blockIndex * (int) left.size() + (int) i) / 48000.0;
        // A sawtooth level that climbs from 0.05 towards 0.95 in half a second, 24000 samples, and
        // then drops back.
        const double amplitude = 0.05 + 0.9 * std::fmod (t * 2.0, 1.0);
        left[i] = (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t));
        right[i] = (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * 3300.0 * t));
    }
}

template <typename Hand> float largestDifference (const char* networkName)
{
    constexpr int blockSize = 64;
    constexpr int numBlocks = 1500; // two seconds: every ramp and fade has ended

    DspNetwork network (loadProductNetwork (networkName));
    network.setNumChannels (2);
    network.prepareToPlay (48000.0, blockSize);
    EXPECT_EQ (network.getErrorHandler().getNumErrors(), 0) << networkName;

    Hand hand;
    hand.prepare (48000.0, blockSize);

    std::vector<float> nl (blockSize), nr (blockSize), hl (blockSize), hr (blockSize);
    float worst = 0.0f;

    for (int b = 0; b < numBlocks; ++b)
    {
        fillBlock (nl, nr, b);
        // Both sides work in place, so the hand-written DSP needs its own copy of the input, taken
        // before the network overwrites it.
        hl = nl;
        hr = nr;

        float* nc[] = { nl.data(), nr.data() };
        float* hc[] = { hl.data(), hr.data() };
        auto d = hand::block (nc, blockSize);
        network.process (d);
        hand.process (hc, blockSize);

        for (int i = 0; i < blockSize; ++i)
            worst = juce::jmax (worst, std::abs (nl[(size_t) i] - hl[(size_t) i]),
                                std::abs (nr[(size_t) i] - hr[(size_t) i]));
    }

    return worst;
}

TEST (HandWrittenNetworks, EachNetworkGivesTheSamplesOfItsHandWrittenDsp)
{
    NodePropertyRegistry::Holder registry;

    // The bound is absolute and covers the worst sample of both channels; each call builds and
    // prepares its own pair, so no state carries over from one comparison to the next.
    EXPECT_LE (largestDifference<hand::UltraEqs> ("script_fx1"), 1.0e-6f);
    EXPECT_LE (largestDifference<hand::Preamp> ("script_fx2"), 1.0e-6f);
    EXPECT_LE (largestDifference<hand::PowerAmp> ("script_fx3"), 1.0e-6f);
    EXPECT_LE (largestDifference<hand::CabMic> ("script_fx4"), 1.0e-6f);
    EXPECT_LE (largestDifference<hand::Boost> ("script_fx5"), 1.0e-6f);
}

} // namespace
} // namespace radedodade
