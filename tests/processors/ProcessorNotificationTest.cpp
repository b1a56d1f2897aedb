// Attribute, bypass, name and other changes of a module reach their listeners through the
// module's dispatch source.

#include "TestModules.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

/** A module with many attributes, so that they span two attribute senders. */
struct WideModule : public TestModule
{
    // Starts behind the names the base class already has, so their indexes stay the same. With two
    // names in the base, 40 attributes would add P2 to P39.
    WideModule (ModuleHost* mc, int numAttributes) : TestModule (mc, "SimpleGain", "Wide")
    {
        for (int i = parameterNames.size(); i < numAttributes; ++i)
            parameterNames.add (juce::Identifier ("P" + juce::String (i)));

        // The dispatcher keeps its own attribute count, which has to match the list of names for
        // index 39 to be usable.
        getDispatcher().setNumAttributes (numAttributes);
    }
};

struct AttributeRecorder : public Processor::AttributeListener
{
    using Processor::AttributeListener::AttributeListener;
    void attributeChanged (Processor* p, int index) override { changes.push_back ({ p, index }); }
    std::vector<std::pair<Processor*, int>> changes;
};

struct BypassRecorder : public Processor::BypassListener
{
    using Processor::BypassListener::BypassListener;
    void bypassStateChanged (Processor*, bool b) override { states.push_back (b); }
    std::vector<bool> states;
};

struct OtherRecorder : public Processor::OtherListener
{
    using Processor::OtherListener::OtherListener;
    void otherChange (Processor*) override { ++count; }
    int count = 0;
};

// The recorders need the root object when they are constructed, before they are registered with a
// module.
dispatch::RootObject& rootOf (Processor& p)
{
    return p.getDispatcher().getManager().getRootObject();
}

struct ProcessorNotificationTest : public ::testing::Test
{
    BareModuleHost mc;
};

TEST_F (ProcessorNotificationTest, AttributeChangesReachTheirSenderAndSlot)
{
    WideModule m (mc.host(), 40);

    AttributeRecorder low (rootOf (m)), high (rootOf (m));
    low.registerAt (&m, { 1 }, dispatch::sendNotificationSync);
    high.registerAt (&m, { 39 }, dispatch::sendNotificationSync);

    struct Case
    {
        int index;
        juce::NotificationType n;
        int expectedLow;
        int expectedHigh;
    };

    // Attributes end at 39, so 40 and 71 must reach neither listener, not even by landing in a
    // slot that is in use.
    const Case cases[] = {
        { 1, juce::sendNotificationSync, 1, 0 },  { 39, juce::sendNotification, 0, 1 },
        { 1, juce::dontSendNotification, 0, 0 },  { 40, juce::sendNotificationSync, 0, 0 },
        { 71, juce::sendNotificationSync, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        // Cleared for each case, so the expected numbers are counts per call and not running
        // totals.
        low.changes.clear();
        high.changes.clear();

        m.setAttribute (c.index, 0.5f, c.n);

        EXPECT_EQ ((int) low.changes.size(), c.expectedLow);
        EXPECT_EQ ((int) high.changes.size(), c.expectedHigh);

        if (!high.changes.empty())
        {
            EXPECT_EQ (high.changes[0].first, &m);
            EXPECT_EQ (high.changes[0].second, 39);
        }
    }
}

TEST_F (ProcessorNotificationTest, SuppressedNotificationsStillApplyTheValue)
{
    TestModule m (mc.host(), "SimpleGain", "Gain");
    AttributeRecorder r (rootOf (m));
    r.registerAt (&m, { 0 }, dispatch::sendNotificationSync);

    m.setNotificationsSuppressed (true);
    m.setAttribute (0, 0.125f, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (m.getAttribute (0), 0.125f);
    EXPECT_TRUE (r.changes.empty());

    m.setNotificationsSuppressed (false);
    m.setAttribute (0, 0.25f, juce::sendNotificationSync);
    // One change and not two: the suppressed one is dropped, not kept and sent later.
    EXPECT_EQ (r.changes.size(), 1u);
}

TEST_F (ProcessorNotificationTest, AsynchronousAttributeChangesArriveOnTheMessageThread)
{
    TestModule m (mc.host(), "SimpleGain", "Gain");
    AttributeRecorder r (rootOf (m));
    r.registerAt (&m, { 0, 1 }, dispatch::sendNotificationAsync);

    m.setAttribute (0, 0.1f, juce::sendNotificationAsync);
    m.setAttribute (1, 0.2f, juce::sendNotificationAsync);
    // Nothing may arrive inside the setter. The changes wait until this thread runs its message
    // loop.
    EXPECT_TRUE (r.changes.empty());

    ASSERT_TRUE (pumpUntil ([&] { return r.changes.size() >= 2; }));
    // The wait ends at two or more, so the exact count is checked separately to catch duplicates.
    ASSERT_EQ (r.changes.size(), 2u);
    EXPECT_EQ (r.changes[0].second, 0);
    EXPECT_EQ (r.changes[1].second, 1);
}

TEST_F (ProcessorNotificationTest, BypassChangesAreSentOnceAndEvenWithoutNotification)
{
    TestModule m (mc.host(), "SimpleGain", "Gain");
    BypassRecorder sync (rootOf (m)), async (rootOf (m));
    m.addBypassListener (&sync, dispatch::sendNotificationSync);
    m.addBypassListener (&async, dispatch::sendNotificationAsync);

    m.setBypassed (true, juce::sendNotificationSync);
    m.setBypassed (true, juce::sendNotificationSync);
    // The second call sets the state the module already has, so it sends nothing.
    EXPECT_EQ (sync.states, std::vector<bool> ({ true }));

    m.setBypassed (false, juce::dontSendNotification);
    // Waits for the last state to be false and not for a number of calls, so it does not depend on
    // how many changes were delivered. The listener hears this change despite
    // dontSendNotification.
    ASSERT_TRUE (pumpUntil ([&] { return !async.states.empty() && !async.states.back(); }));

    // Taken at this point because the test leaves open whether the synchronous listener heard the
    // silent change.
    const auto heardBefore = sync.states.size();
    m.removeBypassListener (&sync);
    m.setBypassed (true, juce::sendNotificationSync);
    EXPECT_EQ (sync.states.size(), heardBefore);
}

TEST_F (ProcessorNotificationTest, OtherChangesReachListenersOfTheirSlot)
{
    TestModule m (mc.host(), "SimpleGain", "Gain");
    // The listener at slot 0 hears changes of every index sent here, while the other one hears
    // index 2 only.
    OtherRecorder any (&m, 0), second (&m, 2);

    m.sendOtherChangeMessage (3);
    ASSERT_TRUE (pumpUntil ([&] { return any.count >= 1; }));
    EXPECT_EQ (any.count, 1);
    EXPECT_EQ (second.count, 0);

    m.sendOtherChangeMessage (2);
    m.sendOtherChangeMessage (6);
    ASSERT_TRUE (pumpUntil ([&] { return any.count >= 2 && second.count >= 1; }));
    // Two messages were sent before the loop ran, yet the count goes from 1 to 2, so they arrive
    // as one call.
    EXPECT_EQ (any.count, 2);
    EXPECT_EQ (second.count, 1);
}

TEST_F (ProcessorNotificationTest, AudioThreadCallsDoNotAllocate)
{
    WideModule m (mc.host(), 40);
    AttributeRecorder r (rootOf (m));
    r.registerAt (&m, { 0, 39 }, dispatch::sendNotificationAsync);
    BypassRecorder b (rootOf (m));
    m.addBypassListener (&b, dispatch::sendNotificationAsync);

    // Created after the setup, so that building the module and registering the listeners is not
    // counted.
    ScopedAllocationCounter allocations;

    for (int i = 0; i < 8; ++i)
    {
        m.setAttribute (0, 0.1f * (float) i, juce::sendNotificationAsync);
        m.setAttribute (39, 0.1f * (float) i, juce::sendNotificationAsync);
        // Alternates between false and true, so from i = 1 on each call changes the state and
        // takes the sending path instead of stopping at an unchanged value.
        m.setBypassed ((i & 1) != 0, juce::sendNotificationAsync);
        m.setDisplayValues ({ 0.1f, 0.2f, 0.3f, 0.4f });
        juce::ignoreUnused (m.getId(), m.isBypassed(), m.getDisplayValues());
    }

    EXPECT_EQ (allocations.getCount(), 0);
}

TEST_F (ProcessorNotificationTest, ListenersOutlivingTheirModuleAreSafe)
{
    // Held by pointer so that the module can be destroyed while both listeners are still
    // registered.
    auto m = std::make_unique<TestModule> (mc.host(), "SimpleGain", "Gain");
    BypassRecorder b (rootOf (*m));
    AttributeRecorder a (rootOf (*m));
    m->addBypassListener (&b, dispatch::sendNotificationSync);
    a.registerAt (m.get(), { 0 }, dispatch::sendNotificationSync);

    m.reset();
    // Reaching this line is only part of the test, as the destructors of both listeners run after
    // it with their module already gone.
    SUCCEED();
}

} // namespace
} // namespace vezu::test
