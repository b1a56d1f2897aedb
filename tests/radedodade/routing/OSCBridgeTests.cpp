// The OSC bridge over the loopback address: the connection data's keys and defaults, messages
// that set cables (with ranges, several arguments, bundles), the texts of what is refused, cable
// outputs, script messages, and a receiver that listens on the source address only.

#include "radedodade/routing/OSCBridge.h"
#include "support/SleepUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace radedodade::routing
{
namespace
{

using Manager = GlobalRoutingManager;

/** A port nobody used a moment ago on the loopback address, for data that must name its port
    before anything binds it; the rest let the socket pick one and read it back. */
int freeLocalPort()
{
    juce::DatagramSocket s (false);
    s.bindToPort (0, "127.0.0.1");
    return s.getBoundPort();
}

/** Waits (bounded) for the condition the receiver thread brings about. */
bool eventually (const std::function<bool()>& condition)
{
    return vezu::test::sleepUntil (condition);
}

struct Errors final : Manager::OSCErrorHandler
{
    void onOSCError (const juce::String& m) override
    {
        const std::lock_guard<std::mutex> l (lock);
        texts.add (m);
    }

    juce::StringArray get()
    {
        const std::lock_guard<std::mutex> l (lock);
        return texts;
    }

    bool contains (const juce::String& t)
    {
        return eventually ([&] { return get().contains (t); });
    }

    std::mutex lock;
    juce::StringArray texts;
};

/** A plain OSC socket on its own port that records what arrives. */
struct Listener final : juce::OSCReceiver, juce::OSCReceiver::Listener<juce::OSCReceiver::RealtimeCallback>
{
    Listener()
    {
        addListener (this);
        socket.bindToPort (0, "127.0.0.1");
        port = socket.getBoundPort();
        connectToSocket (socket);
    }

    ~Listener() override
    {
        disconnect();
        removeListener (this);
    }

    void oscMessageReceived (const juce::OSCMessage& m) override
    {
        const std::lock_guard<std::mutex> l (lock);
        juce::String text = m.getAddressPattern().toString();

        for (auto& a : m)
            text << " "
                 << (a.isFloat32()  ? juce::String (a.getFloat32())
                     : a.isInt32()  ? "i" + juce::String (a.getInt32())
                     : a.isString() ? "s" + a.getString()
                                    : "?");

        received.add (text);
    }

    juce::StringArray get()
    {
        const std::lock_guard<std::mutex> l (lock);
        return received;
    }

    bool contains (const juce::String& t)
    {
        return eventually ([&] { return get().contains (t); });
    }

    int port = -1;
    juce::DatagramSocket socket{ false };
    std::mutex lock;
    juce::StringArray received;
};

juce::var parse (const juce::String& json)
{
    return juce::JSON::parse (json);
}

OSCConnectionData::Ptr dataFor (const juce::String& json)
{
    return new OSCConnectionData (parse (json));
}

bool sendTo (int port, const juce::OSCMessage& m)
{
    juce::OSCSender s;
    return s.connect ("127.0.0.1", port) && s.send (m);
}

TEST (OSCConnectionData, KeysDefaultsAndTheDomainsSlashes)
{
    auto empty = dataFor ("{}");
    EXPECT_EQ (empty->domain, "/vezu_osc_receiver");
    EXPECT_EQ (empty->sourceURL, "127.0.0.1");
    EXPECT_EQ (empty->sourcePort, 9000);
    EXPECT_EQ (empty->targetURL, "127.0.0.1");
    EXPECT_EQ (empty->targetPort, -1);
    EXPECT_TRUE (empty->isReceiveOnly);
    EXPECT_TRUE (empty->parameterRanges.empty());
    EXPECT_TRUE (*empty == OSCConnectionData (juce::var ("no object")));

    const struct
    {
        const char* given;
        const char* domain;
    } domains[] = { { "myprefix", "/myprefix" }, { "/myprefix/", "/myprefix" }, { "/", "" }, { "/a/b", "/a/b" } };

    for (const auto& d : domains)
        EXPECT_EQ (dataFor (juce::String (R"({"Domain": ")") + d.given + "\"}")->domain, d.domain) << d.given;

    EXPECT_FALSE (dataFor (R"({"TargetPort": 9001})")->isReceiveOnly);
    EXPECT_TRUE (dataFor (R"({"TargetPort": -1})")->isReceiveOnly);

    auto withRange = dataFor (R"({"Parameters": {"gain": {"MinValue": -100, "MaxValue": 0}}})");
    ASSERT_EQ (withRange->parameterRanges.size(), 1u);
    EXPECT_EQ (withRange->parameterRanges[0].subAddress, "gain");
    EXPECT_EQ (withRange->parameterRanges[0].range.range.start, -100.0);
    EXPECT_EQ (withRange->parameterRanges[0].range.range.end, 0.0);
    EXPECT_FALSE (*withRange == *empty);
    EXPECT_TRUE (*withRange == *dataFor (R"({"Parameters": {"gain": {"MinValue": -100, "MaxValue": 0}}})"));
}

struct OSCLoopback : public ::testing::Test
{
    Manager::Ptr m = new Manager();
    Errors errors;
    // The port the data names; 0 lets the receiver's socket pick a free one.
    int sourcePort = 0;
    // The port the receiver is bound to, once connected.
    int port = -1;

    void SetUp() override { m->setOSCErrorHandler (&errors); }
    void TearDown() override { m->setOSCErrorHandler (nullptr); }

    bool connect (const juce::String& extra = {})
    {
        const auto ok = m->connectToOSC (dataFor ("{\"SourcePort\": " + juce::String (sourcePort) + extra + "}"));

        if (auto* r = dynamic_cast<VezuOSCReceiver*> (m->getOSCReceiver().get()))
            port = r->getBoundPort();

        return ok;
    }

    bool send (const juce::OSCMessage& msg) { return sendTo (port, msg); }

    static juce::OSCMessage message (const juce::String& address)
    {
        return juce::OSCMessage (juce::OSCAddressPattern (address));
    }
};

TEST_F (OSCLoopback, MessagesUnderTheDomainSetCablesAndTheRestIsReported)
{
    auto gain = m->getCable ("/gain");
    auto x0 = m->getCable ("/xy[0]");
    auto x1 = m->getCable ("/xy[1]");
    auto plain = m->getCable ("gain");
    ASSERT_TRUE (connect());

    auto one = message ("/vezu_osc_receiver/gain");
    one.addFloat32 (0.5f);
    ASSERT_TRUE (send (one));
    EXPECT_TRUE (eventually ([&] { return gain->getLastValue() == 0.5; }));
    EXPECT_EQ (plain->getLastValue(), 0.0); // ids without "/" get nothing

    auto two = message ("/vezu_osc_receiver/xy");
    two.addFloat32 (0.25f);
    two.addInt32 (1);
    send (two);
    EXPECT_TRUE (eventually ([&] { return x0->getLastValue() == 0.25 && x1->getLastValue() == 1.0; }));

    // 1.05 is taken as 1; 1.2 is reported and dropped; a string is reported by its type tag.
    auto near = message ("/vezu_osc_receiver/gain");
    near.addFloat32 (1.05f);
    send (near);
    EXPECT_TRUE (eventually ([&] { return gain->getLastValue() == 1.0; }));

    auto far = message ("/vezu_osc_receiver/gain");
    far.addFloat32 (1.2f);
    send (far);
    EXPECT_TRUE (errors.contains ("OSC value outside the 0...1 range"));

    auto text = message ("/vezu_osc_receiver/gain");
    text.addString ("loud");
    send (text);
    EXPECT_TRUE (errors.contains ("Illegal OSC type: 115"));
    EXPECT_EQ (gain->getLastValue(), 1.0);

    // Another domain is ignored; a bundle is taken apart.
    auto other = message ("/elsewhere/gain");
    other.addFloat32 (0.1f);
    send (other);

    juce::OSCBundle bundle;
    auto inBundle = message ("/vezu_osc_receiver/gain");
    inBundle.addFloat32 (0.75f);
    bundle.addElement (inBundle);
    juce::OSCSender s;
    ASSERT_TRUE (s.connect ("127.0.0.1", port));
    ASSERT_TRUE (s.send (bundle));
    EXPECT_TRUE (eventually ([&] { return gain->getLastValue() == 0.75; }));

    // Bytes that are no OSC packet.
    juce::DatagramSocket raw (false);
    const char junk[] = "junk";
    raw.write ("127.0.0.1", port, junk, 4);
    EXPECT_TRUE (errors.contains ("OSC parsing error: junk"));
}

TEST_F (OSCLoopback, RangesMapInputAndCableOutputs)
{
    Listener target;
    auto freq = m->getCable ("/freq");
    auto noSlash = m->getCable ("freq");

    ASSERT_TRUE (connect (", \"TargetPort\": " + juce::String (target.port) +
                          R"(, "Parameters": {"/freq": {"MinValue": 20, "MaxValue": 20000}})"));

    // Cables whose id starts with "/" send; a cable made after the connection gets its output too.
    auto hasOutput = [] (Manager::Cable& c)
    {
        for (auto& t : c.getCableTargets())
            if (t != nullptr && t->getTargetId() == "OSC Output")
                return true;

        return false;
    };

    EXPECT_TRUE (hasOutput (*freq));
    EXPECT_FALSE (hasOutput (*noSlash));
    auto later = m->getCable ("/later");
    EXPECT_TRUE (hasOutput (*later));
    m->removeUnconnectedSlots (Manager::SlotType::Cable);
    EXPECT_TRUE (m->getIdList (Manager::SlotType::Cable).contains ("/later"));

    auto in = message ("/vezu_osc_receiver/freq");
    in.addFloat32 (20000.0f);
    send (in);
    EXPECT_TRUE (eventually ([&] { return freq->getLastValue() == 1.0; }));
    EXPECT_TRUE (target.contains ("/vezu_osc_receiver/freq 20000"));

    freq->sendValue (nullptr, 0.0);
    EXPECT_TRUE (target.contains ("/vezu_osc_receiver/freq 20"));

    // The same data again keeps the receiver and the sender.
    auto receiver = m->getOSCReceiver();
    auto sender = m->getOSCSender();
    EXPECT_TRUE (connect (", \"TargetPort\": " + juce::String (target.port) +
                          R"(, "Parameters": {"/freq": {"MinValue": 20, "MaxValue": 20000}})"));
    EXPECT_EQ (m->getOSCReceiver(), receiver);
    EXPECT_EQ (m->getOSCSender(), sender);
    receiver = nullptr; // the port is free once nobody holds the old receiver
    sender = nullptr;

    // Script messages: one argument per element, with their types.
    EXPECT_TRUE (m->sendOSCMessageToOutput ("/list", parse (R"([0.5, 3, true, "on"])")));
    EXPECT_TRUE (target.contains ("/vezu_osc_receiver/list 0.5 i3 i1 son"));
    EXPECT_THROW (m->sendOSCMessageToOutput ("/obj", parse (R"({"a": 1})")), juce::String);
    EXPECT_THROW (m->sendOSCMessageToOutput ("bad address", 1), juce::String);

    // Receive-only data: no sender, and the old outputs send nothing.
    EXPECT_TRUE (connect());
    EXPECT_EQ (m->getOSCSender(), nullptr);
    EXPECT_FALSE (m->sendOSCMessageToOutput ("/x", 1));
    EXPECT_TRUE (hasOutput (*freq));
    freq->sendValue (nullptr, 0.5);
}

TEST_F (OSCLoopback, OneLocalPortForSourceAndTarget)
{
    auto x0 = m->getCable ("/xy[0]");
    auto x1 = m->getCable ("/xy[1]");
    sourcePort = freeLocalPort();
    ASSERT_TRUE (connect (", \"TargetPort\": " + juce::String (sourcePort)));
    ASSERT_EQ (port, sourcePort);

    EXPECT_TRUE (m->sendOSCMessageToOutput ("/xy", parse ("[0.25, 0.5]")));
    EXPECT_TRUE (eventually ([&] { return x0->getLastValue() == 0.25 && x1->getLastValue() == 0.5; }));

    EXPECT_TRUE (m->sendOSCMessageToOutput ("/xy[0]", 1.2));
    EXPECT_TRUE (errors.contains ("OSC value outside the 0...1 range"));
    EXPECT_EQ (x0->getLastValue(), 0.25);
}

TEST_F (OSCLoopback, AReceiverListensOnItsSourceAddressOnlyAndABusyPortFails)
{
    sourcePort = freeLocalPort();
    ASSERT_TRUE (connect());
    auto* r = dynamic_cast<VezuOSCReceiver*> (m->getOSCReceiver().get());
    ASSERT_NE (r, nullptr);
    EXPECT_TRUE (r->isConnectedTo ("/vezu_osc_receiver", sourcePort));
    EXPECT_EQ (r->getBoundPort(), sourcePort);

    // Bound to 127.0.0.1: what goes to another local address does not arrive.
    auto gain = m->getCable ("/gain");
    auto elsewhere = message ("/vezu_osc_receiver/gain");
    elsewhere.addFloat32 (0.5f);
    juce::OSCSender s;

    if (s.connect ("127.0.0.2", port))
    {
        s.send (elsewhere);
        juce::Thread::sleep (100);
        EXPECT_EQ (gain->getLastValue(), 0.0);
    }

    // "0.0.0.0" names every interface: what goes to 127.0.0.1 arrives there too.
    Manager::Ptr everywhere = new Manager();
    ASSERT_TRUE (everywhere->connectToOSC (dataFor (R"({"SourceURL": "0.0.0.0", "SourcePort": 0})")));
    auto* any = dynamic_cast<VezuOSCReceiver*> (everywhere->getOSCReceiver().get());
    ASSERT_NE (any, nullptr);
    auto anyGain = everywhere->getCable ("/gain");
    EXPECT_TRUE (sendTo (any->getBoundPort(), elsewhere));
    EXPECT_TRUE (eventually ([&] { return anyGain->getLastValue() == 0.5; }));

    // A second receiver on the same address and port, or one on an address this machine does
    // not have, fails (also when asked again with the same data).
    Manager::Ptr second = new Manager();
    const auto samePort = "{\"SourcePort\": " + juce::String (port) + "}";
    EXPECT_FALSE (second->connectToOSC (dataFor (samePort)));
    EXPECT_FALSE (second->connectToOSC (dataFor (samePort)));
    EXPECT_FALSE (second->connectToOSC (dataFor (R"({"SourceURL": "192.0.2.1", "SourcePort": 0})")));
}

// Cables are made and dropped on one thread while messages arrive on the receiver's.
TEST_F (OSCLoopback, CablesChangeWhileMessagesArrive)
{
    ASSERT_TRUE (connect());
    std::atomic<bool> stop{ false };

    std::thread sender (
        [&]
        {
            juce::OSCSender s;
            s.connect ("127.0.0.1", port);

            for (int i = 0; i < 2000 && !stop; ++i)
            {
                auto msg = message ("/vezu_osc_receiver/c" + juce::String (i % 8));
                msg.addFloat32 ((float) (i % 100) / 100.0f);
                s.send (msg);
            }
        });

    for (int i = 0; i < 500; ++i)
    {
        m->getCable ("/c" + juce::String (i % 8));
        m->removeUnconnectedSlots (Manager::SlotType::Cable);
    }

    stop = true;
    sender.join();
    SUCCEED();
}

} // namespace
} // namespace radedodade::routing
