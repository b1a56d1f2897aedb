// The routing matrix effect: sends in channel order on a four-channel buffer.

#include "EffectTestRoot.h"

#include "modules/effects/RouteEffect.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace vezu::test
{
namespace
{

// The fixture runs a four-by-four matrix over 16-sample blocks. Both channel counts are set before
// prepareToPlay, and every test changes the sends on this one effect.
struct RouteEffectTest : public ::testing::Test
{
    RouteEffectTest()
    {
        route.getMatrix().setNumSourceChannels (4);
        route.getMatrix().setNumDestinationChannels (4);
        route.prepareToPlay (44100.0, 16);
    }

    /** Channel c starts as c + 1 (1, 2, 3, 4), so every sum tells its parts apart. */
    juce::AudioSampleBuffer render()
    {
        juce::AudioSampleBuffer b (4, 16);

        for (int c = 0; c < 4; ++c)
            fillConstant (b, c, (float) (c + 1));

        route.renderMasterBlock (b);
        return b;
    }

    // The host is declared before the effect because members are built in this order and route
    // takes mc.host() in its initialiser; destruction runs the other way round, so the effect goes
    // first.
    RootChainHost mc{ 16 };
    RouteEffect route{ mc.host(), "CabRout" };
};

TEST_F (RouteEffectTest, SendsAddIntoTheirTargetsInChannelOrder)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> sends;
        float expected[4];
    };

    // Sends run in place by ascending source channel, whatever order they were added in. With 0 to
    // 2 and 2 to 3, channel 2 becomes 3 + 1 = 4 before it is passed on, so channel 3 ends at 4 + 4
    // = 8. With 2 to 0 and 0 to 1, channel 0 has already sent its own 1 when it receives 3, so
    // channel 1 ends at 3 and not at 6.
    const Case cases[] = {
        { "no sends", {}, { 1, 2, 3, 4 } },
        { "main pair to the cabinet pair", { { 0, 2 }, { 1, 3 } }, { 1, 2, 4, 6 } },
        { "cabinet pair back to the main pair", { { 2, 0 }, { 3, 1 } }, { 4, 6, 3, 4 } },
        { "two sources into one target", { { 0, 3 }, { 1, 3 } }, { 1, 2, 3, 7 } },
        { "a send to the own channel doubles it", { { 2, 2 } }, { 1, 2, 6, 4 } },
        { "a received send is passed on", { { 0, 2 }, { 2, 3 } }, { 1, 2, 4, 8 } },
        { "a send made before receiving passes only its own signal", { { 2, 0 }, { 0, 1 } }, { 4, 3, 3, 4 } },
    };

    for (const auto& c : cases)
    {
        // The effect is shared by the cases, so sends left over from the previous one would add to
        // the sums.
        route.getMatrix().clearAllConnections();

        for (auto [source, target] : c.sends)
            ASSERT_TRUE (route.getMatrix().addSendConnection (source, target)) << c.name;

        const auto b = render();

        // Sample 15 is the last of the block, so a sum that stopped early would show here.
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_FLOAT_EQ (b.getSample (ch, 15), c.expected[ch]) << c.name << ", channel " << ch;
    }
}

TEST_F (RouteEffectTest, SendsBeyondTheBufferOrTheDestinationsAreIgnored)
{
    // Both targets, 3 and 2, are valid while the sends are added; they fall out of range only when
    // the destination count drops to 2.
    route.getMatrix().clearAllConnections();
    route.getMatrix().addSendConnection (0, 3);
    route.getMatrix().addSendConnection (1, 2);

    // Fewer destinations than the send targets: both sends are out of range.
    route.getMatrix().setNumDestinationChannels (2);

    auto b = render();
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_FLOAT_EQ (b.getSample (ch, 0), (float) (ch + 1));

    // A buffer with fewer channels than the matrix: nothing is read or written past it.
    route.getMatrix().setNumDestinationChannels (4);
    // The targets 3 and 2 lie past this buffer's channels 0 and 1, so both constants must come
    // back as they were filled in.
    juce::AudioSampleBuffer two (2, 16);
    fillConstant (two, 0, 1.0f);
    fillConstant (two, 1, 2.0f);
    route.renderMasterBlock (two);
    EXPECT_FLOAT_EQ (two.getSample (0, 0), 1.0f);
    EXPECT_FLOAT_EQ (two.getSample (1, 0), 2.0f);
}

TEST_F (RouteEffectTest, OnlyChannelsAMeterShowsAreMeasured)
{
    auto& m = route.getMatrix();
    m.clearAllConnections();
    m.addSendConnection (0, 2);
    // With both factors at 1 the readings below equal the plain channel levels.
    m.setPeakFactors (1.0f, 1.0f);

    // A meter shows channels 1 and 2; 0 and 3 are left at 0 before and after the sends.
    m.increaseDisplayCounter (1, true);
    m.increaseDisplayCounter (2, true);
    ASSERT_TRUE (m.isDisplayEnabled());

    render();

    // Source levels are taken before the sends and destination levels after them: channel 2 reads
    // 3 first, then 3 + 1 = 4. Channel 1 takes part in no send and reads 2 both times.
    const float source[4] = { 0.0f, 2.0f, 3.0f, 0.0f };
    const float destination[4] = { 0.0f, 2.0f, 4.0f, 0.0f };

    for (int ch = 0; ch < 4; ++ch)
    {
        EXPECT_FLOAT_EQ (m.getGainValue (ch, true), source[ch]) << "source " << ch;
        EXPECT_FLOAT_EQ (m.getGainValue (ch, false), destination[ch]) << "destination " << ch;
    }
}

TEST_F (RouteEffectTest, BypassingTheModuleKeepsTheRoutingRunning)
{
    route.getMatrix().clearAllConnections();
    route.getMatrix().addSendConnection (0, 2);

    // The bypass flag is stored and reported, but the soft-bypass state stays active and no fade
    // begins, so channel 2 still receives 3 + 1 = 4.
    route.setBypassed (true);
    EXPECT_TRUE (route.isBypassed());
    EXPECT_EQ (route.getSoftBypassState(), MasterEffectProcessor::Active);
    EXPECT_FALSE (route.isFadingOut());

    EXPECT_FLOAT_EQ (render().getSample (2, 0), 4.0f);
}

TEST_F (RouteEffectTest, StateCarriesTheSendsAndNoAttributes)
{
    route.getMatrix().clearAllConnections();
    route.getMatrix().addSendConnection (2, 0);
    route.getMatrix().addSendConnection (3, 1);

    const auto state = route.exportAsValueTree();
    EXPECT_EQ (state.getProperty ("Type").toString(), "RouteFX");

    RouteEffect restored (mc.host(), "Routing Matrix1");
    restored.getMatrix().setNumSourceChannels (4);
    restored.getMatrix().setNumDestinationChannels (4);
    restored.restoreFromValueTree (state);

    EXPECT_EQ (restored.getMatrix().getSendForSourceChannel (2), 0);
    EXPECT_EQ (restored.getMatrix().getSendForSourceChannel (3), 1);
    // A source channel without a send reads as -1, since 0 is a valid target.
    EXPECT_EQ (restored.getMatrix().getSendForSourceChannel (0), -1);
    EXPECT_EQ (restored.getNumParameters(), 0);
    EXPECT_EQ (restored.getAttribute (0), 1.0f);
}

} // namespace
} // namespace vezu::test
