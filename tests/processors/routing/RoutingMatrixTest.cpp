// The routing matrix: connection rules, cached channels, peaks and the "RoutingMatrix" tree.

#include "processors/routing/RoutableProcessor.h"

#include <gtest/gtest.h>

#include <vector>

namespace vezu
{
namespace
{

// A routable module that counts the calls its matrix makes to it. The tests edit the matrix and
// then look at the connections, at the left and right channels cached by the owner, or at these
// counters. Two allowed connections, the default here, put the matrix under the stereo-pair rule,
// while tests of the free matrix pass 16 or set a larger number.
struct CountingOwner : public RoutableProcessor
{
    CountingOwner (int allowed = 2) { getMatrix().setNumAllowedConnections (allowed); }

    void numSourceChannelsChanged() override { ++sourceCalls; }
    void numDestinationChannelsChanged() override { ++destinationCalls; }
    void connectionChanged() override { ++connectionCalls; }

    int sourceCalls = 0, destinationCalls = 0, connectionCalls = 0;
};

TEST (RoutingMatrix, ANewMatrixRoutesAStereoPair)
{
    CountingOwner o;
    auto& m = o.getMatrix();

    EXPECT_EQ (m.getNumSourceChannels(), 2);
    EXPECT_EQ (m.getNumDestinationChannels(), 2);
    EXPECT_EQ (m.getConnectionForSourceChannel (0), 0);
    EXPECT_EQ (m.getConnectionForSourceChannel (1), 1);
    EXPECT_EQ (m.getSendForSourceChannel (0), -1);
    // A source that does not exist is answered with -1, the same as one that is not connected.
    EXPECT_EQ (m.getConnectionForSourceChannel (2), -1);
    EXPECT_EQ (o.getLeftSourceChannel(), 0);
    EXPECT_EQ (o.getLeftDestinationChannel(), 0);
    EXPECT_EQ (o.getRightSourceChannel(), 1);
    EXPECT_EQ (o.getRightDestinationChannel(), 1);
}

TEST (RoutingMatrix, ChannelCountsAreLimitedAndNotifyAsDocumented)
{
    CountingOwner o;
    auto& m = o.getMatrix();

    // Counts are limited to 1 ... 16, so 0 becomes 1, 40 becomes 16 and -3 becomes 1.
    m.setNumDestinationChannels (0);
    EXPECT_EQ (m.getNumDestinationChannels(), 1);
    EXPECT_EQ (o.destinationCalls, 1);

    m.setNumDestinationChannels (1);
    EXPECT_EQ (o.destinationCalls, 2); // the same count still notifies

    m.setNumSourceChannels (40);
    EXPECT_EQ (m.getNumSourceChannels(), 16);
    EXPECT_EQ (o.sourceCalls, 1);

    m.setNumSourceChannels (16);
    EXPECT_EQ (o.sourceCalls, 1); // but the source side does not

    m.setNumSourceChannels (-3);
    EXPECT_EQ (m.getNumSourceChannels(), 1);
}

TEST (RoutingMatrix, ConnectionRulesRefuseOutOfRangeRequests)
{
    CountingOwner o;
    auto& m = o.getMatrix();

    struct Case
    {
        int source, destination;
        bool accepted;
    };

    // The matrix is 2 by 2, so the valid indices are 0 and 1 on both sides. The first two pairs
    // are already connected in a new matrix, and adding them again is still accepted.
    const Case cases[] = { { 0, 0, true },   { 1, 1, true },  { 2, 0, false },
                           { -1, 0, false }, { 0, 2, false }, { 0, -1, false } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (m.addConnection (c.source, c.destination), c.accepted) << c.source << " -> " << c.destination;
        EXPECT_EQ (m.addSendConnection (c.source, c.destination), c.accepted) << c.source << " -> " << c.destination;
    }

    EXPECT_FALSE (m.removeConnection (5, 0));
    // The send set by the second case has survived the refused requests after it.
    EXPECT_EQ (m.getSendForSourceChannel (1), 1);
}

TEST (RoutingMatrix, StereoPairModeKeepsOneConnectionPerParity)
{
    CountingOwner o;
    auto& m = o.getMatrix();
    m.setNumSourceChannels (3);

    // Source 2 is even like source 0, so it takes over that place, and the odd source 1 keeps its
    // connection.
    ASSERT_TRUE (m.addConnection (2, 0));
    EXPECT_EQ (m.getConnectionForSourceChannel (0), -1);
    EXPECT_EQ (m.getConnectionForSourceChannel (1), 1);
    EXPECT_EQ (m.getConnectionForSourceChannel (2), 0);
    // Left and right follow the order of the connected sources and not their parity: of sources 1
    // and 2 the odd one comes first and is the left.
    EXPECT_EQ (o.getLeftSourceChannel(), 1);
    EXPECT_EQ (o.getRightSourceChannel(), 2);

    // Removing one of the last two reconnects the pair channel of its parity.
    ASSERT_TRUE (m.removeConnection (1, 1));
    EXPECT_EQ (m.getConnectionForSourceChannel (1), 1);
}

TEST (RoutingMatrix, FreeModeTakesTheFirstTwoConnectedSources)
{
    CountingOwner o (16);
    auto& m = o.getMatrix();
    m.setNumSourceChannels (4);
    m.setNumDestinationChannels (4);

    // Removes the default pair, so that only the connections made below count.
    m.clearAllConnections();
    m.addConnection (3, 0);
    EXPECT_EQ (o.getLeftSourceChannel(), 3);
    // With a single connected source there is no right channel, which the cache reports as -1.
    EXPECT_EQ (o.getRightSourceChannel(), -1);

    m.addConnection (1, 2);
    m.addConnection (2, 3);
    // Sources 1, 2 and 3 are connected now, in an order that differs from the calls. The lowest
    // two are used, so source 3, which was the left channel before, is no longer cached.
    EXPECT_EQ (o.getLeftSourceChannel(), 1);
    EXPECT_EQ (o.getLeftDestinationChannel(), 2);
    EXPECT_EQ (o.getRightSourceChannel(), 2);
}

// The stereo-pair rule (two allowed connections) and the free matrix, edited directly.
TEST (RoutingMatrix, TheStereoPairRuleKeepsOneEvenAndOneOddSource)
{
    // One edit on a prepared matrix: what is connected first, the request, its return value, and
    // the destination of each source afterwards, with -1 for none.
    struct Case
    {
        const char* name;
        int numSources, numAllowed;
        std::vector<std::pair<int, int>> start; // connections after a cleared matrix
        bool add;
        int source, destination;
        bool result;
        std::vector<int> after; // destination per source
    };

    const Case cases[] = {
        { "adding 2 -> 0 drops 0", 4, 2, { { 0, 0 }, { 1, 1 } }, true, 2, 0, true, { -1, 1, 0, -1 } },
        { "adding 3 -> 1 drops 1", 4, 2, { { 0, 0 }, { 1, 1 } }, true, 3, 1, true, { 0, -1, -1, 1 } },
        { "the pair stays whole", 2, 2, { { 0, 0 }, { 1, 1 } }, false, 1, 1, true, { 0, 1 } },
        { "with three the removal stands",
          4,
          2,
          { { 0, 0 }, { 1, 1 }, { 3, 1 } },
          false,
          3,
          1,
          true,
          { 0, 1, -1, -1 } },
        { "a free matrix adds", 4, 4, { { 0, 0 }, { 1, 1 } }, true, 2, 0, true, { 0, 1, 0, -1 } },
        { "a free matrix removes", 2, 4, { { 0, 0 }, { 1, 1 } }, false, 1, 1, true, { 0, -1 } },
        { "a source out of range", 2, 2, { { 0, 0 }, { 1, 1 } }, true, 5, 0, false, { 0, 1 } },
        { "a destination out of range", 2, 2, { { 0, 0 }, { 1, 1 } }, true, 0, 2, false, { 0, 1 } },
        { "a removal out of range", 2, 2, { { 0, 0 }, { 1, 1 } }, false, 0, -1, false, { 0, 1 } },
    };

    CountingOwner o;
    auto& matrix = o.getMatrix();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The start connections are laid out under the free rule. With two allowed connections the
        // three of "with three the removal stands" could not be built, since adding 3 -> 1 would
        // drop 1 -> 1.
        matrix.setNumAllowedConnections (16);
        matrix.setNumSourceChannels (c.numSources);
        matrix.clearAllConnections();

        for (const auto& [s, d] : c.start)
            matrix.addConnection (s, d);

        // Only now does the rule under test apply, and it must not change the start connections by
        // itself.
        matrix.setNumAllowedConnections (c.numAllowed);
        EXPECT_EQ (c.add ? matrix.addConnection (c.source, c.destination)
                         : matrix.removeConnection (c.source, c.destination),
                   c.result);

        for (int s = 0; s < (int) c.after.size(); ++s)
            EXPECT_EQ (matrix.getConnectionForSourceChannel (s), c.after[(size_t) s]) << "source " << s;
    }

    // Peaks of sources beyond the destination count are there to read.
    matrix.setNumSourceChannels (4);
    // The other entries are zero. There are four sources but still two destinations, so index 3
    // shows that the reading is not cut off at the destination count.
    const float peaks[RoutableProcessor::maxChannels] = { 0.125f, 0.25f, 0.5f, 0.75f };
    matrix.setGainValues (peaks, true);
    EXPECT_EQ (matrix.getGainValue (3, true), 0.75f);
    EXPECT_EQ (matrix.getGainValue (4, true), 0.0f);
    // Sources and destinations keep separate peaks: false asks for the destination side, which was
    // never set.
    EXPECT_EQ (matrix.getGainValue (3, false), 0.0f);

    matrix.resetToDefault();
    // The default is the stereo pair alone, so sources above 1 are left unconnected.
    EXPECT_EQ (matrix.getConnectionForSourceChannel (0), 0);
    EXPECT_EQ (matrix.getConnectionForSourceChannel (3), -1);

    // Scripts resize only a matrix whose owner allows it.
    EXPECT_FALSE (matrix.resizingIsAllowed());
    matrix.setAllowResizing();
    EXPECT_TRUE (matrix.resizingIsAllowed());
}

TEST (RoutingMatrix, PresetsConnectThroughTheConnectionRules)
{
    CountingOwner o;
    auto& m = o.getMatrix();
    m.setNumSourceChannels (4);

    m.applyPreset (10004);
    // Under the pair rule each new connection drops the one of its own parity, so after the preset
    // only sources 2 and 3 are left.
    EXPECT_EQ (m.getConnectionForSourceChannel (0), -1);
    EXPECT_EQ (m.getConnectionForSourceChannel (1), -1);
    EXPECT_EQ (m.getConnectionForSourceChannel (2), 0);
    EXPECT_EQ (m.getConnectionForSourceChannel (3), 1);

    // This number connects nothing, and the connections of the preset before it are gone as well.
    m.applyPreset (12345);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (m.getConnectionForSourceChannel (i), -1);
}

TEST (RoutingMatrix, PeaksRiseAtOnceAndFallByThreePercent)
{
    CountingOwner o;
    auto& m = o.getMatrix();

    const float first[16] = { 0.5f, 0.2f };
    const float second[16] = { 0.2f, 0.5f };
    m.setGainValues (first, true);
    m.setGainValues (second, true);

    // The peak moves 3 percent of the way down per call: 0.97 * 0.5 + 0.03 * 0.2 = 0.491. Channel
    // 1 goes the other way and takes its new 0.5 at once.
    EXPECT_NEAR (m.getGainValue (0, true), 0.491f, 1e-6f);
    EXPECT_FLOAT_EQ (m.getGainValue (1, true), 0.5f);
    EXPECT_FLOAT_EQ (m.getGainValue (5, true), 0.0f);

    const float tiny[16] = { 1e-5f };
    m.setGainValues (tiny, false);
    // A peak as small as 0.00001 reads as exactly 0.
    EXPECT_FLOAT_EQ (m.getGainValue (0, false), 0.0f);
}

TEST (RoutingMatrix, BufferPeaksAreMeasuredOnlyForShownChannels)
{
    CountingOwner o;
    auto& m = o.getMatrix();

    // The buffers differ in length on purpose: only the 32 samples that both have are measured, so
    // the 0.9 at position 40 must not count. The peak of channel 0 is then 0.8, the magnitude of
    // -0.8.
    juce::AudioSampleBuffer source (2, 64), destination (2, 32);
    source.clear();
    destination.clear();
    source.setSample (0, 10, -0.8f);
    source.setSample (1, 10, 0.6f);
    source.setSample (0, 40, 0.9f); // beyond the shorter buffer
    destination.setSample (0, 5, 0.3f);

    // With no channel on display nothing is measured, and the peaks stay 0 in spite of the samples
    // above.
    m.setGainValuesFromBuffers (source, &destination, true);
    EXPECT_FALSE (m.isDisplayEnabled());
    EXPECT_EQ (m.getGainValue (0, true), 0.0f);

    // The flag means up or down here, not source or destination: the one counter of channel 0
    // turns on the measuring of both sides.
    m.increaseDisplayCounter (0, true);
    ASSERT_TRUE (m.isDisplayEnabled());
    m.setGainValuesFromBuffers (source, &destination, true);

    EXPECT_FLOAT_EQ (m.getGainValue (0, true), 0.8f);
    // Channel 1 holds a sample of 0.6 but is not on display, so its peak stays 0.
    EXPECT_EQ (m.getGainValue (1, true), 0.0f);
    EXPECT_FLOAT_EQ (m.getGainValue (0, false), 0.3f);

    m.increaseDisplayCounter (0, false);
    // One call more than was raised, which must not take the counter below 0.
    m.increaseDisplayCounter (0, false);
    EXPECT_FALSE (m.isDisplayEnabled());
}

TEST (RoutingMatrix, StateTreeRoundTripAndForeignTrees)
{
    CountingOwner o;
    auto& m = o.getMatrix();

    juce::ValueTree v ("RoutingMatrix");
    v.setProperty ("NumSourceChannels", 4, nullptr);
    v.setProperty ("Channel0", 0, nullptr);
    v.setProperty ("Channel1", 1, nullptr);
    v.setProperty ("Channel2", -1, nullptr);
    v.setProperty ("Channel3", -1, nullptr);

    m.restoreFromValueTree (v);
    EXPECT_EQ (m.getNumSourceChannels(), 4);
    EXPECT_EQ (o.getLeftSourceChannel(), 0);
    EXPECT_EQ (o.getRightDestinationChannel(), 1);

    const auto exported = m.exportAsValueTree();
    EXPECT_EQ (exported.getPropertyName (0).toString(), "NumSourceChannels");
    EXPECT_EQ (exported.getPropertyName (1).toString(), "Channel0");
    EXPECT_EQ (exported.getPropertyName (2).toString(), "Send0");
    // One channel count plus a "Channel" and a "Send" entry for each of the four sources: 1 + 4 *
    // 2 = 9.
    EXPECT_EQ (exported.getNumProperties(), 9);

    // This connection is in no tree, so it is still there afterwards only if the tree of another
    // type is ignored completely.
    m.addConnection (3, 1);
    m.restoreFromValueTree (juce::ValueTree ("Something"));
    EXPECT_EQ (m.getConnectionForSourceChannel (3), 1);
}

TEST (RoutingMatrix, MetersShareChannelsThroughTheirDisplayCounters)
{
    CountingOwner o;
    auto& m = o.getMatrix();

    juce::Array<int> first{ 0, 1 };
    juce::Array<int> second{ 0, 16, -1 }; // only channels 0 ... 15 count
    // The call empties the list it is given, so every call below needs a list of its own. After
    // both meters the counter of channel 0 is 2 and that of channel 1 is 1; 16 and -1 are skipped.
    m.setDisplayedChannels (first, true);
    m.setDisplayedChannels (second, true);
    EXPECT_TRUE (first.isEmpty());
    EXPECT_TRUE (second.isEmpty());

    EXPECT_TRUE (m.isChannelDisplayed (0));
    EXPECT_TRUE (m.isChannelDisplayed (1));
    EXPECT_FALSE (m.isChannelDisplayed (16));
    EXPECT_TRUE (m.isDisplayEnabled());

    // The first meter moves to channel 1 alone: old list down, new list up.
    juce::Array<int> oldList{ 0, 1 }, newList{ 1 };
    // This lowers channel 0 to 1 and channel 1 to 0, and the next call raises channel 1 to 1
    // again. Channel 0 remains visible through the second meter's count.
    m.setDisplayedChannels (oldList, false);
    m.setDisplayedChannels (newList, true);
    EXPECT_TRUE (m.isChannelDisplayed (0)) << "the second meter still shows it";
    EXPECT_TRUE (m.isChannelDisplayed (1));

    // Channel 0 appears twice but has only one count left, so the second lowering finds it at 0.
    juce::Array<int> gone{ 0, 0, 1 }; // lowering below 0 stays at 0
    m.setDisplayedChannels (gone, false);
    EXPECT_FALSE (m.isChannelDisplayed (0));
    EXPECT_FALSE (m.isChannelDisplayed (1));
    EXPECT_FALSE (m.isDisplayEnabled());

    // If the counter had fallen to -1 above, a single raise would only bring it to 0 and the
    // channel would stay hidden.
    juce::Array<int> again{ 0 };
    m.setDisplayedChannels (again, true);
    EXPECT_TRUE (m.isChannelDisplayed (0));
}

TEST (RoutingMatrix, PeakFactorsAreKeptWithinZeroAndOneAndSmoothThePeaks)
{
    CountingOwner o;
    auto& m = o.getMatrix();
    m.increaseDisplayCounter (0, true);

    m.setPeakFactors (1.5f, -0.2f);
    EXPECT_EQ (m.getRiseFactor(), 1.0f);
    EXPECT_EQ (m.getFallFactor(), 0.0f);

    // Both factors are the share of the distance covered per call: from 0 halfway to 0.8 gives
    // 0.4, and from 0.4 halfway to 0 gives 0.2.
    m.setPeakFactors (0.5f, 0.5f);
    const float loud[2] = { 0.8f, 0.8f };
    const float quiet[2] = { 0.0f, 0.0f };
    m.setGainValues (loud, true);
    EXPECT_FLOAT_EQ (m.getGainValue (0, true), 0.4f);
    m.setGainValues (quiet, true);
    EXPECT_FLOAT_EQ (m.getGainValue (0, true), 0.2f);
}

TEST (RoutingMatrix, ANewOwnerStartsFromTheDefaultRouting)
{
    CountingOwner o;
    auto& m = o.getMatrix();
    m.clearAllConnections();
    ASSERT_EQ (m.getConnectionForSourceChannel (0), -1);

    // Passing null still puts the default routing back, and the module's cached channels follow
    // it.
    m.setOwnerProcessor (nullptr); // no routable module: the owner stays
    EXPECT_EQ (m.getConnectionForSourceChannel (0), 0);
    EXPECT_EQ (o.getLeftSourceChannel(), 0);
}

} // namespace
} // namespace vezu
