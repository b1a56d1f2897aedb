/*
 * Carries global cable values over OSC in both directions. An incoming message must start with the
 * connection's domain; its arguments are then handled one by one, mapped to 0...1 and sent to the
 * cables whose id equals the rest of the address. Outgoing values leave through a target attached
 * to a cable, sent at once or, from the audio thread, left for the sender's own thread to pick up.
 * The connection data, receiver and sender are swapped together under oscLock, while a link shared
 * by the sender and its targets guards the socket sends and tells a target when its sender is
 * gone.
 */
#include "radedodade/routing/OSCBridge.h"

#include "runtime/threading/AudioThreadMark.h"

#include <cstring>

namespace radedodade::routing
{

using Manager = GlobalRoutingManager;

// Receiver ---------------------------------------------------------------------------------------

VezuOSCReceiver::VezuOSCReceiver (GlobalRoutingManager* m, OSCConnectionData::Ptr d)
    : OSCBase (m), juce::OSCReceiver ("OSC Receive: " + d->domain), data (d), domain (d->domain),
      sourcePort (d->sourcePort)
{
    registerFormatErrorHandler (
        [this] (const char* bytes, int size)
        {
            if (auto mgr = manager.get())
                mgr->onOSCParsingError (bytes, size);
        });

    // Before the thread starts: the listener list is not guarded against it.
    addListener (&internalListener);

    socket = std::make_unique<juce::DatagramSocket> (false);

    // One receiver per address and port: a second one fails instead of sharing the messages.
    socket->setEnablePortReuse (false);

    // Bound to the source address, not to every interface: the receiver cannot see who sent a
    // packet, so listening everywhere would let any machine on the network set the cables while
    // the data names one source (by default this machine). OSC from another machine comes in
    // when the source names this machine's address on that network, or "0.0.0.0" for all.
    if (socket->bindToPort (sourcePort, data->sourceURL) && connectToSocket (*socket))
        connected = true;
}

VezuOSCReceiver::~VezuOSCReceiver()
{
    // Messages that still arrive while the thread winds down are turned away at the top of
    // handleMessage.
    connected = false;

    // The socket is ours: the thread must be gone before it is.
    disconnect();
    // Only after disconnect, for the same reason the listener was added before the thread started.
    removeListener (&internalListener);
    socket = nullptr;
}

bool VezuOSCReceiver::isConnectedTo (const juce::String& domainToCompare, int port) const
{
    // Compares the values copied at construction; the source address takes no part.
    return domain == domainToCompare && sourcePort == port;
}

int VezuOSCReceiver::getBoundPort() const
{
    return socket != nullptr ? socket->getBoundPort() : -1;
}

void VezuOSCReceiver::InternalListener::oscMessageReceived (const juce::OSCMessage& message)
{
    owner.handleMessage (message);
}

void VezuOSCReceiver::InternalListener::oscBundleReceived (const juce::OSCBundle& bundle)
{
    // Nested bundles are flattened by recursion and handled in order at once; the bundle's time
    // tag is not read.
    for (auto& e : bundle)
    {
        if (e.isBundle())
            oscBundleReceived (e.getBundle());
        else if (e.isMessage())
            oscMessageReceived (e.getMessage());
    }
}

void VezuOSCReceiver::handleMessage (const juce::OSCMessage& message)
{
    auto m = manager.get();

    if (!connected || m == nullptr)
        return;

    // Script callbacks match whole addresses themselves.
    m->sendToOSCMessageListeners (message);

    const auto address = message.getAddressPattern().toString();

    if (!address.startsWith (domain))
        return;

    // With the domain "/synth", "/synth/cutoff" leaves "/cutoff". The test above is a plain prefix
    // match, so "/synth2/x" also passes it and leaves "2/x", which handleOSCValue drops for want
    // of a leading slash.
    const auto subAddress = address.substring (domain.length());
    const int numArguments = message.size();

    for (int i = 0; i < numArguments; ++i)
    {
        // A lone argument uses the bare address, several are told apart by index: "/xy" with two
        // arguments sets the cables "/xy[0]" and "/xy[1]".
        const auto name = numArguments == 1 ? subAddress : subAddress + "[" + juce::String (i) + "]";
        const auto& a = message[i];
        double value = 0.0;

        if (a.isFloat32())
            value = (double) a.getFloat32();
        else if (a.isInt32())
            value = (double) a.getInt32();
        else if (!a.isBlob())
        {
            // The type is reported as its character code, so a string ('s') shows as 115. Only
            // this argument is skipped, the ones after it still go through.
            m->sendOSCError ("Illegal OSC type: " + juce::String ((int) a.getType()));
            continue;
        }

        m->handleOSCValue (name, value);
    }
}

// Sender -----------------------------------------------------------------------------------------

VezuOSCSender::VezuOSCSender (GlobalRoutingManager* m, OSCConnectionData::Ptr d)
    : OSCBase (m), juce::Thread ("OSC Send: " + d->domain), data (d), domain (d->domain), targetURL (d->targetURL),
      targetPort (d->targetPort), link (new Link())
{
    // The link and the connection must be in place before startThread, as run() sends through
    // both.
    link->sender = this;
    connected = connect (targetURL, targetPort);
    startThread();
}

VezuOSCSender::~VezuOSCSender()
{
    // The thread goes first because run() sends through this object.
    stopThread (2000);

    {
        // Taking the lock waits for a target that is in the middle of a send; later ones find a
        // null sender and send nothing.
        const juce::ScopedLock sl (link->lock);
        link->sender = nullptr;
    }

    disconnect();
}

bool VezuOSCSender::isConnectedTo (const juce::String& url, int port) const
{
    return targetURL == url && targetPort == port;
}

bool VezuOSCSender::sendLocked (const juce::OSCMessage& m)
{
    // The same lock that run() and the cable targets hold while sending, so one message at a time
    // uses the socket.
    const juce::ScopedLock sl (link->lock);
    return send (m);
}

std::unique_ptr<VezuOSCSender::OSCCableTarget> VezuOSCSender::createOutput (const juce::String& cableId)
{
    return std::make_unique<OSCCableTarget> (*this, cableId);
}

void VezuOSCSender::run()
{
    // Values sent on the audio thread wait here: the audio thread only sets flags, since a
    // send there would take the sender's lock and block in the socket's write.
    while (!threadShouldExit())
    {
        // Polls, since the audio thread only sets flags: a value waits about 5 ms at most before a
        // pass starts. stopThread ends the wait early.
        wait (5);

        // Cleared before the scan, so a value stored during the scan raises it again and is found
        // in the next round.
        if (!link->anyPending.exchange (false))
            continue;

        const juce::ScopedLock sl (link->lock);

        // The pending flag is cleared before the value is read, so a value stored in between is
        // sent now or again next round, never lost. Values arriving between two passes collapse
        // into the latest: 0.2, 0.5 and 0.7 send only 0.7.
        for (auto* t : link->outputs)
            if (t->pending.exchange (false))
                t->sendNow (*this, t->pendingValue.load());
    }
}

// Cable output -----------------------------------------------------------------------------------

VezuOSCSender::OSCCableTarget::OSCCableTarget (VezuOSCSender& s, const juce::String& cableId)
    : link (s.link), fullAddress (s.getDomain() + cableId)
{
    // A cable id without an entry in the data keeps the default range.
    if (const auto* r = s.getData().getRangeFor (cableId))
        range = *r;

    try
    {
        pattern = std::make_unique<juce::OSCAddressPattern> (fullAddress);
    }
    catch (const juce::OSCFormatError& e)
    {
        // A cable id OSC cannot carry: the output stays silent.
        if (auto m = s.manager.get())
            m->sendOSCError (e.description);
    }

    // Joins the list last: from here on run() may use this target, so its range and pattern must
    // be complete.
    const juce::ScopedLock sl (link->lock);
    link->outputs.add (this);
}

VezuOSCSender::OSCCableTarget::~OSCCableTarget()
{
    // Waits for a pass of run() over the list, which could otherwise still be using this target.
    const juce::ScopedLock sl (link->lock);
    link->outputs.removeAllInstancesOf (this);
}

bool VezuOSCSender::OSCCableTarget::hasSender() const
{
    // False once the sender has been destroyed; addOSCOutputTarget uses this to find outputs left
    // from an earlier connection.
    const juce::ScopedLock sl (link->lock);
    return link->sender != nullptr;
}

void VezuOSCSender::OSCCableTarget::sendValue (double normalisedValue)
{
    if (pattern == nullptr)
        return;

    if (vezu::AudioThreadMark::isCurrentThreadAudio())
    {
        // Value first, then the flags, the reverse of the order in which run() takes them. With a
        // flag set first, run() could consume it and send the previous value.
        pendingValue.store (normalisedValue);
        pending.store (true);
        link->anyPending.store (true);
        return;
    }

    // Held through the send, so the sender's destructor cannot get past clearing its pointer
    // meanwhile.
    const juce::ScopedLock sl (link->lock);

    if (link->sender != nullptr)
        sendNow (*link->sender, normalisedValue);
}

void VezuOSCSender::OSCCableTarget::sendNow (VezuOSCSender& s, double normalisedValue)
{
    // Callers hold link->lock.
    if (pattern == nullptr)
        return;

    const auto v = range.convertFrom0to1 (normalisedValue, true);
    s.send (juce::OSCMessage (*pattern, (float) v));
}

juce::Path VezuOSCSender::OSCCableTarget::getTargetIcon() const
{
    // Waves leaving a point.
    juce::Path p;
    p.addEllipse (0.0f, 5.0f, 2.0f, 2.0f);

    // Three arcs around the dot's centre (1, 6). The angles run clockwise from the top, about 40
    // to 140 degrees, so the waves open to the right.
    for (float r : { 4.0f, 7.0f, 10.0f })
        p.addCentredArc (1.0f, 6.0f, r, r, 0.0f, 0.7f, 2.44f, true);

    return p;
}

// Manager's side of the bridge -------------------------------------------------------------------

bool Manager::connectToOSC (OSCConnectionData::Ptr newData)
{
    if (newData == nullptr)
        return false;

    auto isConnectedNow = [this]
    {
        // A receive-only connection has no sender, so a null one does not count as a failure.
        const juce::ScopedLock sl (oscLock);
        return oscReceiver != nullptr && oscReceiver->connected && (oscSender == nullptr || oscSender->connected);
    };

    {
        OSCConnectionData::Ptr current;

        {
            const juce::ScopedLock sl (oscLock);
            current = oscData;
        }

        if (current != nullptr && *current == *newData)
        {
            // Gives cables added since the last call their output; those with a live one are left
            // as they are.
            if (!newData->isReceiveOnly)
                for (auto* c : getCables())
                    addOSCOutputTarget (*c);

            // The same data again keeps what is there, and reports how it is: true here would
            // report a receiver that never bound its port, or a sender that never connected, as
            // a working connection.
            return isConnectedNow();
        }
    }

    {
        OSCBase::Ptr oldReceiver, oldSender;

        {
            const juce::ScopedLock sl (oscLock);
            oscData = newData;
            oldReceiver = std::move (oscReceiver);
            oldSender = std::move (oscSender);
        }

        // Released outside the lock: their threads may be waiting for it. The old socket
        // goes first, so the new receiver can bind the same port.
    }

    // oscData already holds the new data, so a message arriving as soon as the receiver's thread
    // runs is converted with the new ranges.
    OSCBase::Ptr receiver = new VezuOSCReceiver (this, newData);
    OSCBase::Ptr sender;

    if (!newData->isReceiveOnly)
        sender = new VezuOSCSender (this, newData);

    {
        const juce::ScopedLock sl (oscLock);
        oscReceiver = receiver;
        oscSender = sender;
    }

    // Only after oscSender is stored, because addOSCOutputTarget fetches the sender from there.
    if (sender != nullptr)
        for (auto* c : getCables())
            addOSCOutputTarget (*c);

    // Sent even when the connection failed; the return value tells the outcome.
    oscConnectionBroadcaster.sendMessage (juce::sendNotificationAsync, newData);
    return isConnectedNow();
}

bool Manager::sendOSCMessageToOutput (const juce::String& subAddress, const juce::var& data)
{
    // This reference keeps the sender alive until the send is done, even if connectToOSC replaces
    // it meanwhile. A malformed address or an unsupported type leaves this method as a thrown
    // juce::String.
    auto s = getOSCSender();
    auto* sender = dynamic_cast<VezuOSCSender*> (s.get());

    if (sender == nullptr)
        return false;

    std::unique_ptr<juce::OSCMessage> m;

    try
    {
        m = std::make_unique<juce::OSCMessage> (juce::OSCAddressPattern (sender->getDomain() + subAddress));
    }
    catch (const juce::OSCFormatError& e)
    {
        throw juce::String (e.description);
    }

    auto add = [&m] (const juce::var& v)
    {
        if (v.isDouble())
            m->addFloat32 ((float) (double) v);
        else if (v.isInt() || v.isInt64() || v.isBool())
            m->addInt32 ((juce::int32) (int) v);
        else if (v.isString())
            m->addString (v.toString());
        else
            throw juce::String ("illegal var type for OSC data");
    };

    // An array becomes one message with an argument per element, and an empty one a message
    // without arguments. An array inside the array throws, as add() takes plain values only.
    if (auto* a = data.getArray())
    {
        for (const auto& v : *a)
            add (v);
    }
    else
        add (data);

    return sender->sendLocked (*m);
}

void Manager::addOSCOutputTarget (Cable& cable)
{
    auto s = getOSCSender();
    auto* sender = dynamic_cast<VezuOSCSender*> (s.get());

    if (sender == nullptr || !cable.id.toString().startsWithChar ('/'))
        return;

    bool hasLiveOutput = false;

    // Drops outputs whose sender is gone and notes the first live one, so repeated calls do not
    // stack up outputs on a cable. Targets of other kinds stay.
    cable.removeOwnedTargets (
        [&hasLiveOutput] (CableTargetBase& t)
        {
            auto* o = dynamic_cast<VezuOSCSender::OSCCableTarget*> (&t);

            if (o == nullptr || hasLiveOutput)
                return false;

            if (o->hasSender())
            {
                hasLiveOutput = true;
                return false;
            }

            return true;
        });

    if (!hasLiveOutput)
        cable.addOwnedTarget (sender->createOutput (cable.id.toString()));
}

void Manager::handleOSCValue (const juce::String& argumentName, double value)
{
    // Converted before the range check, so the limits below apply to the normalised value. An
    // address without a range must already arrive as 0...1.
    if (auto d = getOSCConnectionData())
        if (const auto* r = d->getRangeFor (argumentName))
            value = r->convertTo0to1 (value, true);

    // Leaves a margin of 0.1 on both sides: 1.05 passes and goes on unclamped, 1.2 is reported and
    // dropped.
    if (value < -0.1 || value > 1.1)
    {
        sendOSCError ("OSC value outside the 0...1 range");
        return;
    }

    if (!argumentName.startsWithChar ('/'))
        return;

    // A value equal to the cable's last one is not sent again.
    for (auto* c : getCables())
        if (c->id.toString() == argumentName && value != c->getLastValue())
            c->sendValue (nullptr, value);
}

void Manager::onOSCParsingError (const char* data, int dataSize)
{
    juce::String text ("OSC parsing error: ");

    if (data != nullptr && dataSize > 0 && juce::CharPointer_UTF8::isValidString (data, dataSize))
    {
        // The bytes need not end in a zero, so the length is bounded by dataSize; text after an
        // embedded zero is left out.
        const auto length = (int) ::strnlen (data, (size_t) dataSize);
        text << juce::String::fromUTF8 (data, length);
    }
    else
    {
        text << juce::MemoryBlock (data, data != nullptr ? (size_t) juce::jmax (0, dataSize) : 0).toBase64Encoding()
             << "(converted to Base64)";
    }

    sendOSCError (text);
}

void Manager::sendOSCError (const juce::String& message)
{
    // Held during the callback, which runs on the thread that met the error.
    const juce::ScopedLock sl (oscErrorLock);

    if (auto* h = oscErrorHandler.get())
        h->onOSCError (message);
}

void Manager::setOSCErrorHandler (OSCErrorHandler* h)
{
    // Waits for an error being delivered, so a handler that leaves is not called after.
    const juce::ScopedLock sl (oscErrorLock);
    oscErrorHandler = h;
}

void Manager::removeOSCErrorHandler (OSCErrorHandler* h)
{
    const juce::ScopedLock sl (oscErrorLock);

    // A handler that has already been replaced does not clear its successor.
    if (oscErrorHandler.get() == h)
        oscErrorHandler = nullptr;
}

void Manager::addOSCMessageListener (OSCMessageListener* l)
{
    const juce::ScopedLock sl (oscListenerLock);

    if (l != nullptr && !oscMessageListeners.contains (l))
        oscMessageListeners.add (l);
}

void Manager::removeOSCMessageListener (OSCMessageListener* l)
{
    const juce::ScopedLock sl (oscListenerLock);
    oscMessageListeners.removeAllInstancesOf (l);
    // Also clears out entries whose listener no longer exists.
    oscMessageListeners.removeAllInstancesOf (nullptr);
}

void Manager::sendToOSCMessageListeners (const juce::OSCMessage& message)
{
    // Held over the callbacks, so a removal on another thread returns only after the current round
    // of calls.
    const juce::ScopedLock sl (oscListenerLock);

    for (auto& l : oscMessageListeners)
        if (auto* listener = l.get())
            listener->oscMessageReceived (message);
}

void Manager::addScriptOSCAddress (const juce::String& address)
{
    const juce::ScopedLock sl (oscLock);
    scriptOSCAddresses.add (address);
}

void Manager::removeScriptOSCAddress (const juce::String& address)
{
    const juce::ScopedLock sl (oscLock);
    // Removes every occurrence, so an address added twice is gone after one call.
    scriptOSCAddresses.removeString (address);
}

juce::StringArray Manager::getScriptOSCAddresses() const
{
    const juce::ScopedLock sl (oscLock);
    return scriptOSCAddresses;
}

OSCConnectionData::Ptr Manager::getOSCConnectionData() const
{
    // Returns a counted reference, so the data stays valid for the caller after a reconnect swaps
    // it.
    const juce::ScopedLock sl (oscLock);
    return oscData;
}

Manager::OSCBase::Ptr Manager::getOSCReceiver() const
{
    const juce::ScopedLock sl (oscLock);
    return oscReceiver;
}

Manager::OSCBase::Ptr Manager::getOSCSender() const
{
    const juce::ScopedLock sl (oscLock);
    return oscSender;
}

} // namespace radedodade::routing
