// Global cables: values limited to 0..1 and never echoed to their sender, targets joining with
// the current value, one manager per main controller, the event-data table, a send of a value
// or of data that meets a writer on another thread, and custom automation slots on a cable.

#include "engine/automation/CustomAutomationData.h"
#include "radedodade/routing/GlobalRoutingManager.h"
#include "runtime/threading/AudioThreadMark.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace radedodade::routing
{
namespace
{

using Manager = GlobalRoutingManager;

struct Recorder final : Manager::CableTargetBase
{
    explicit Recorder (Manager::Cable::Ptr c = nullptr) : cable (std::move (c))
    {
        if (cable != nullptr)
            cable->addTarget (this);
    }

    ~Recorder() override
    {
        if (cable != nullptr)
            cable->removeTarget (this);
    }

    juce::String getTargetId() const override { return "Recorder"; }

    void sendValue (double v) override
    {
        last.store (v);
        ++count;
    }

    void sendData (const void* data, size_t numBytes) override { bytes.append (data, numBytes); }

    Manager::Cable::Ptr cable;
    std::atomic<double> last{ -1.0 };
    std::atomic<int> count{ 0 };
    juce::MemoryBlock bytes;
};

TEST (GlobalCables, ValuesAreLimitedAndReachEveryTargetButTheSender)
{
    Manager::Cable::Ptr cable = new Manager::Cable ("c");
    Recorder a (cable), b (cable);

    const struct
    {
        double sent, stored;
    } cases[] = { { -0.5, 0.0 }, { 0.25, 0.25 }, { 3.0, 1.0 }, { std::numeric_limits<double>::quiet_NaN(), 0.0 } };

    for (const auto& c : cases)
    {
        a.last = b.last = -1.0;
        cable->sendValue (static_cast<Manager::CableTargetBase*> (&a), c.sent);
        EXPECT_EQ (cable->getLastValue(), c.stored) << c.sent;
        EXPECT_EQ (b.last.load(), c.stored) << c.sent;
        EXPECT_EQ (a.last.load(), -1.0) << "the sender hears itself, " << c.sent;
    }

    // Without a sender everyone hears it; data goes to every target, the sender included.
    cable->sendValue (nullptr, 0.5);
    EXPECT_EQ (a.last.load(), 0.5);
    const char text[] = "xy";
    cable->sendData (text, 2);
    EXPECT_EQ (a.bytes.toString(), "xy");
    EXPECT_EQ (b.bytes.toString(), "xy");
}

TEST (GlobalCables, TargetsJoinOnceWithTheCurrentValueAndLeaveCleanly)
{
    Manager::Cable::Ptr cable = new Manager::Cable ("c");
    EXPECT_FALSE (cable->isConnected());
    cable->sendValue (nullptr, 0.75);

    Recorder r;
    cable->addTarget (&r);
    cable->addTarget (&r);
    EXPECT_EQ (cable->getNumTargets(), 1);
    EXPECT_EQ (r.count.load(), 2);
    EXPECT_EQ (r.last.load(), 0.75);
    EXPECT_TRUE (cable->isConnected());

    cable->removeTarget (&r);
    EXPECT_FALSE (cable->isConnected());

    {
        Recorder gone;
        cable->addTarget (&gone);
    }

    // A target that died without leaving is a dead entry until a cleanup drops it.
    EXPECT_EQ (cable->getNumTargets(), 1);
    cable->sendValue (nullptr, 0.1);
    EXPECT_TRUE (cable->cleanup());
    EXPECT_EQ (cable->getNumTargets(), 0);
}

TEST (GlobalCables, OneManagerPerControllerWithEachCableOnce)
{
    vezu::test::RootChainHost mc;
    EXPECT_EQ (Manager::getIfExists (mc.controller()), nullptr);

    auto m = Manager::getOrCreate (mc.controller());
    ASSERT_NE (m, nullptr);
    EXPECT_EQ (Manager::getOrCreate (mc.controller()), m);
    EXPECT_EQ (Manager::getIfExists (mc.controller()), m);

    auto a = m->getCable ("A");
    EXPECT_EQ (m->getCable ("A"), a);
    EXPECT_NE (m->getCable ("a"), a);
    EXPECT_EQ (m->getCable (""), nullptr);
    EXPECT_EQ (m->getIdList (Manager::SlotType::Cable).joinIntoString ("|"), "A|a");
    EXPECT_TRUE (m->getIdList (Manager::SlotType::Signal).isEmpty());

    Recorder keep (a);
    m->removeUnconnectedSlots (Manager::SlotType::Cable);
    EXPECT_EQ (m->getIdList (Manager::SlotType::Cable).joinIntoString ("|"), "A");
}

TEST (GlobalCables, EventDataBelongsToTheEventThatWroteIt)
{
    Manager::Ptr m = new Manager();
    double v = -1.0;

    m->setEventData (1, 3, 0.5);
    ASSERT_TRUE (m->getEventData (1, 3, v));
    EXPECT_EQ (v, 0.5);

    m->setEventData (1025, 3, 0.25); // same row: takes the entry over
    EXPECT_FALSE (m->getEventData (1, 3, v));
    ASSERT_TRUE (m->getEventData (1025, 3, v));
    EXPECT_EQ (v, 0.25);

    m->setEventData (7, 16, 0.125); // slot 16 is slot 0
    ASSERT_TRUE (m->getEventData (7, 0, v));
    EXPECT_EQ (v, 0.125);

    m->setEventData (0, 2, 0.9);
    EXPECT_FALSE (m->getEventData (0, 2, v));
}

// A sender that meets a writer adding and removing targets neither waits nor loses its value:
// once both stop, a target that stayed all along has heard the cable's last value.
TEST (GlobalCables, ASendThatMeetsAWriterIsDeliveredByTheWriter)
{
    Manager::Cable::Ptr cable = new Manager::Cable ("c");
    Recorder stays (cable);
    std::atomic<bool> stop{ false };

    std::thread writer (
        [&]
        {
            while (!stop.load())
            {
                Recorder passing;
                cable->addTarget (&passing);
                cable->removeTarget (&passing);
            }
        });

    for (int i = 1; i <= 20000; ++i)
        cable->sendValue (nullptr, i / 20000.0);

    stop = true;
    writer.join();

    EXPECT_EQ (cable->getLastValue(), 1.0);
    EXPECT_EQ (stays.last.load(), 1.0);
}

// The same for the compiled nodes behind the cable's runtime target: a value sent while another
// thread connects and disconnects a node reaches the node that stays connected, at the latest
// when that connect or disconnect is over, and the sender never waits for it.
TEST (GlobalCables, ARuntimeValueThatMeetsAConnectionChangeIsDeliveredByIt)
{
    struct Compiled final : Manager::Cable::RuntimeValueTarget
    {
        void onValue (const double& v) override { last.store (v); }
        std::atomic<double> last{ -1.0 };
    };

    Manager::Cable::Ptr cable = new Manager::Cable ("c");
    auto c = cable->createConnection();
    Compiled stays, passing;
    c.connect (&stays);

    std::atomic<bool> stop{ false };
    std::atomic<int> numChanges{ 0 };

    std::thread writer (
        [&]
        {
            while (!stop.load())
            {
                c.connect (&passing);
                c.disconnect (&passing);
                ++numChanges;
            }
        });

    int numLost = 0;

    for (int i = 1; i <= 2000; ++i)
    {
        const auto v = i / 2000.0;
        Manager::Cable::getSendValueFunction (c) (c.source, v);

        // Two more rounds of the writer: whatever change the send met is over by then.
        for (const auto seen = numChanges.load(); numChanges.load() < seen + 2;)
            std::this_thread::yield();

        numLost += stays.last.load() != v ? 1 : 0;
    }

    stop = true;
    writer.join();

    EXPECT_EQ (numLost, 0);
    EXPECT_EQ (stays.last.load(), 1.0);
}

// A target that joins holds the cable's write lock while it hears the current value: here it
// stays inside until the test lets it go (or a second has passed).
struct SlowJoiner final : Manager::CableTargetBase
{
    juce::String getTargetId() const override { return "SlowJoiner"; }

    void sendValue (double) override
    {
        inside = true;

        for (int i = 0; i < 1000 && !release.load(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    std::atomic<bool> inside{ false }, release{ false };
};

// Data sent while a target joins: the audio thread drops the block at once, any other sender
// waits for the join and delivers it.
TEST (GlobalCables, DataThatMeetsAWriterIsDroppedOnlyByTheAudioThread)
{
    for (const bool onAudioThread : { true, false })
    {
        Manager::Cable::Ptr cable = new Manager::Cable ("c");
        Recorder r (cable);
        SlowJoiner joiner;

        std::thread writer ([&] { cable->addTarget (&joiner); });

        while (!joiner.inside.load())
            std::this_thread::yield();

        std::atomic<bool> sent{ false };
        std::thread sender (
            [&]
            {
                const bool wasAudio = vezu::AudioThreadMark::isCurrentThreadAudio();
                vezu::AudioThreadMark::setCurrentThreadIsAudio (onAudioThread);
                cable->sendData ("ab", 2);
                vezu::AudioThreadMark::setCurrentThreadIsAudio (wasAudio);
                sent = true;
            });

        // The audio sender is back before the writer leaves; the other one is still waiting.
        for (int i = 0; i < 500 && !sent.load(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        EXPECT_EQ (sent.load(), onAudioThread) << onAudioThread;

        joiner.release = true;
        writer.join();
        sender.join();

        EXPECT_EQ (r.bytes.toString(), onAudioThread ? "" : "ab") << onAudioThread;
        cable->removeTarget (&joiner);
    }
}

TEST (GlobalCables, CustomAutomationSlotsSendAndFollowTheirCable)
{
    using Slot = vezu::UserPresetHandler::CustomAutomationData;
    vezu::test::RootChainHost mc;

    Slot::Ptr slot =
        new Slot ({}, mc.controller(), 0,
                  juce::JSON::parse (R"({"ID": "S", "min": 20, "max": 220, "connections": [{"cableId": "c"}]})"));
    ASSERT_TRUE (slot->getResult().wasOk()) << slot->getResult().getErrorMessage();
    ASSERT_EQ (slot->getConnections().size(), 1);
    EXPECT_EQ (slot->getConnections()[0]->getDisplayString(), "Cable: c");

    auto cable = Manager::getOrCreate (mc.controller())->getCable ("c");
    Recorder other (cable);

    // From the cable: the slot maps it into its range and does not echo it back.
    other.count = 0;
    cable->sendValue (static_cast<Manager::CableTargetBase*> (&other), 0.5);
    EXPECT_FLOAT_EQ (slot->getLastValue(), 120.0f);
    EXPECT_EQ (other.count.load(), 0);

    // To the cable: the slot's value, normalised with its range, reaches the other targets.
    slot->setValueAndCallConnections (170.0f, vezu::dispatch::sendNotificationSync);
    EXPECT_DOUBLE_EQ (other.last.load(), 0.75);
    slot->setValueAndCallConnections (0.0f, vezu::dispatch::sendNotificationSync);
    EXPECT_EQ (other.last.load(), 0.0);
    EXPECT_FLOAT_EQ (slot->getLastValue(), 20.0f);

    // A later connection that fails leaves the slot deaf to the cable it already joined.
    Slot::Ptr failed =
        new Slot ({}, mc.controller(), 1,
                  juce::JSON::parse (
                      R"({"ID": "F", "connections": [{"cableId": "c"}, {"processorId": "Nope", "parameterId": 0}]})"));
    ASSERT_TRUE (failed->getResult().failed());
    ASSERT_EQ (failed->getConnections().size(), 1);
    cable->sendValue (static_cast<Manager::CableTargetBase*> (&other), 0.5);
    EXPECT_FLOAT_EQ (failed->getLastValue(), 0.0f);
    EXPECT_FLOAT_EQ (slot->getLastValue(), 120.0f);
}

} // namespace
} // namespace radedodade::routing
