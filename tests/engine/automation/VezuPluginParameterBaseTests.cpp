// Host parameters forward engine values to the host: normalised, once per change, and only
// from the message thread, whichever thread the value came from.

#include "engine/automation/PluginParameterAudioProcessor.h"
#include "engine/automation/VezuPluginParameterBase.h"
#include "support/ModuleHostFixtures.h"
#include "support/JuceAssertions.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <thread>

namespace vezu
{
namespace
{
/** A host parameter over the plain range 0 to 10 that records what the host side hears. */
class TestHostParameter : public juce::AudioProcessorParameter, public VezuPluginParameterBase
{
public:
    TestHostParameter (MainController* mc, int index) : VezuPluginParameterBase (mc, index) {}

    float getValue() const override { return value; }

    void setValue (float v) override
    {
        EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
        EXPECT_TRUE (isNotifyingHost()) << "the host's own setValue would be ignored here";
        value = v;
        ++numHostCalls;
    }

    float getDefaultValue() const override { return 0.0f; }
    juce::String getName (int) const override { return "Test"; }
    juce::String getLabel() const override { return {}; }
    float getValueForText (const juce::String& t) const override { return t.getFloatValue(); }

    bool isAutomatableByHost() const override { return true; }
    juce::NormalisableRange<double> getParameterRange() const override { return range; }
    int getControlledAttributeIndex() const override { return 0; }
    ValueToTextConverter getValueToTextConverter() const override { return {}; }
    juce::String getValueAsText() const override { return juce::String (value); }
    juce::String getParameterIdText() const override { return "Test"; }
    float getCurrentValue() const override { return value; }

    float value = 0.0f;
    int numHostCalls = 0;
    juce::NormalisableRange<double> range{ 0.0, 10.0 };
};

struct PluginParameterBaseTest : public ::testing::Test
{
    void runMessageLoop() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

    test::BareModuleHost mc;
};

TEST_F (PluginParameterBaseTest, EachChangeReachesTheHostOnceAndNonNormalValuesCountAsZero)
{
    struct Case
    {
        std::vector<float> values;
        int expectedHostCalls;
        float expectedLastValue;
    };

    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        { { 5.0f, 5.0f }, 1, 0.5f },
        { { 5.0f, 2.5f, 2.5f, 5.0f }, 3, 0.5f },
        { { 0.0f }, 0, 0.0f }, // equals the initial value
        { { 5.0f, std::nanf ("") }, 2, 0.0f },
        { { 5.0f, inf }, 2, 0.0f },
        { { 5.0f, -inf, 0.0f }, 2, 0.0f },
        { { 5.0f, std::numeric_limits<float>::denorm_min() }, 2, 0.0f },
        { { 20.0f }, 1, 1.0f }, // beyond the range: the range clamps
    };

    for (const auto& c : cases)
    {
        TestHostParameter p (mc.controller(), 0);

        for (auto v : c.values)
            p.sendValueToHost (-1, v);

        runMessageLoop();
        EXPECT_EQ (p.numHostCalls, c.expectedHostCalls) << c.values.size() << " values, first " << c.values[0];
        EXPECT_EQ (p.getLastValue(), c.expectedLastValue);
        EXPECT_EQ (p.numHostCalls > 0 ? p.value : 0.0f, c.expectedLastValue);
        EXPECT_FALSE (p.isNotifyingHost());
    }
}

// A value beyond the range is its nearer end, quietly: an interface combo box over 1 ... 3 reads 0
// before its first choice, and host parameters take that value while the instance starts.
TEST_F (PluginParameterBaseTest, ValuesBeyondTheRangeAreItsNearerEndWithoutAnAssertion)
{
    const struct
    {
        double start, end;
        float plain, normalised;
    } cases[] = {
        { 1.0, 3.0, 0.0f, 0.0f },           { 1.0, 3.0, 2.0f, 0.5f },      { 1.0, 3.0, 7.0f, 1.0f },
        { 1.0, 3.0, std::nanf (""), 0.0f }, { -12.0, 12.0, -30.0f, 0.0f }, { 0.0, 10.0, 20.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        TestHostParameter p (mc.controller(), 0);
        p.range = { c.start, c.end };
        p.setSendToHost (false);

        EXPECT_EQ (test::countJuceAssertions ([&] { p.sendValueToHost (-1, c.plain); }), 0) << c.plain;
        EXPECT_FLOAT_EQ (p.getLastValue(), c.normalised) << c.start << " .. " << c.end << ": " << c.plain;
    }
}

TEST_F (PluginParameterBaseTest, WithoutSendingToTheHostTheLastValueStillFollows)
{
    TestHostParameter p (mc.controller(), 0);
    p.setSendToHost (false);
    p.sendValueToHost (-1, 2.0f);
    p.sendValueToHost (-1, 4.0f);
    runMessageLoop();

    EXPECT_FLOAT_EQ (p.getLastValue(), 0.4f);
    EXPECT_EQ (p.numHostCalls, 0);
}

TEST_F (PluginParameterBaseTest, ValuesFromOtherThreadsReachTheHostOnlyFromTheMessageThread)
{
    TestHostParameter p (mc.controller(), 0);

    std::thread audio (
        [&p]
        {
            for (int i = 1; i <= 200; ++i)
                p.sendValueToHost (-1, (float) (i % 10) + 0.5f);
        });
    std::thread scripting (
        [&p]
        {
            for (int i = 1; i <= 200; ++i)
                p.sendValueToHost (-1, (float) (i % 7) + 0.25f);
        });

    audio.join();
    scripting.join();

    EXPECT_EQ (p.numHostCalls, 0) << "nothing reaches the host before the message thread runs";

    // At the lock-free updater's next tick.
    EXPECT_TRUE (test::pumpUntil ([&] { return p.numHostCalls >= 1; }));
    EXPECT_EQ (p.value, p.getLastValue()) << "the host ends on the last value";
}

TEST_F (PluginParameterBaseTest, TheValueListenerForwardsTheSourcesValue)
{
    dispatch::library::CustomAutomationSourceManager automation (mc.host()->getRootDispatcher());
    dispatch::SourceOwner owner;
    dispatch::SingleValueSource<float> slot (automation, &owner, dispatch::HashedCharPtr ("Volume"));

    TestHostParameter p (mc.controller(), 0);
    p.getValueListener().registerAt (slot, dispatch::sendNotificationSync);
    slot.setValue (7.5f, dispatch::sendNotificationSync);

    EXPECT_FLOAT_EQ (p.getLastValue(), 0.75f);
    EXPECT_EQ (p.numHostCalls, 1);
}

// A control callback run by a script's changed() moves the parameter while the script waits: the
// host hears the value afterwards, from the message loop, not from inside the call.
TEST_F (PluginParameterBaseTest, InsideAChangedCallbackTheHostHearsTheValueLater)
{
    TestHostParameter p (mc.controller(), 0);

    mc.host()->setChangedCallbackRunning (true);
    p.sendValueToHost (-1, 5.0f);
    mc.host()->setChangedCallbackRunning (false);
    EXPECT_EQ (p.numHostCalls, 0);

    EXPECT_TRUE (test::pumpUntil ([&] { return p.numHostCalls == 1; }));
    EXPECT_FLOAT_EQ (p.value, 0.5f);

    // Outside one, on the message thread, at once.
    p.sendValueToHost (-1, 2.5f);
    EXPECT_EQ (p.numHostCalls, 2);
    EXPECT_FLOAT_EQ (p.value, 0.25f);
}

TEST_F (PluginParameterBaseTest, ParametersCompareByIndexAndDisconnectRaisesTheFlag)
{
    TestHostParameter a (mc.controller(), 1), b (mc.controller(), 2), c (mc.controller(), 1);
    EXPECT_EQ (VezuPluginParameterBase::compareIndex (&a, &b), -1);
    EXPECT_EQ (VezuPluginParameterBase::compareIndex (&b, &a), 1);
    EXPECT_EQ (VezuPluginParameterBase::compareIndex (&a, &c), 0);

    // The processor's default order is this comparison.
    EXPECT_EQ (PluginParameterAudioProcessor::compareHostIndices (&b, &a), 1);
    EXPECT_EQ (PluginParameterAudioProcessor::compareHostIndices (&a, &c), 0);

    EXPECT_FALSE (a.isDisconnected());
    a.disconnect();
    EXPECT_TRUE (a.isDisconnected());
}
} // namespace
} // namespace vezu
