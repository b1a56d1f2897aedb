/*
 * Carries named values and audio blocks between senders and receivers that don't know each other,
 * and keeps a small shared table of per-event values. Callers reach one manager per main
 * controller through getOrCreate, ask it for a slot by id, and then talk to the cable or signal
 * directly. Control threads change target lists and buffer layouts under a slot's write lock.
 * Senders only try that lock: a cable value that finds it taken is owed and handed over once the
 * writer is done, while a signal block is skipped. Targets and nodes are held by weak reference,
 * so a dead one reads as null until a cleanup drops it.
 */
#include "radedodade/routing/GlobalRoutingManager.h"

#include "radedodade/routing/AutomationCableConnection.h"
#include "radedodade/routing/OSCBridge.h"

#include "control/ModuleHost.h"
#include "engine/ProcessorChangeHandler.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "radedodade/core/NodeBase.h"

#include <cmath>

namespace radedodade::routing
{

using Manager = GlobalRoutingManager;

Manager::DebugComponentFactory Manager::debugComponentFactory = nullptr;

namespace
{
// Wherever the routing layer is linked, custom automation slots reach the cables.
struct AutomationCableInstaller
{
    // Runs from the constructor of a static object, so the hook is installed during static
    // initialisation, without a call from elsewhere.
    AutomationCableInstaller() { vezu::UserPresetHandler::CustomAutomationData::CableConnection::install(); }
};

// Nothing refers to this object by name; it exists for its constructor, and removing it would
// leave custom automation slots without their cable connection.
const AutomationCableInstaller automationCableInstaller;
} // namespace

juce::Path Manager::CableTargetBase::getTargetIcon() const
{
    // A plug: two prongs over a rounded body.
    juce::Path p;
    p.addRoundedRectangle (2.0f, 4.0f, 6.0f, 5.0f, 1.0f);
    p.addRectangle (3.0f, 0.0f, 1.0f, 4.0f);
    p.addRectangle (6.0f, 0.0f, 1.0f, 4.0f);
    // The cord leaves the body at its centre; the whole icon spans x from 2 to 8 and y from 0 to
    // 12.
    p.addRectangle (4.5f, 9.0f, 1.0f, 3.0f);
    return p;
}

juce::Path Manager::CableTargetBase::getParameterIcon()
{
    juce::Path p;
    p.addEllipse (15.0f, 15.0f, 70.0f, 70.0f);
    p.addRectangle (46.0f, 0.0f, 8.0f, 30.0f);
    // With even-odd filling, an area covered by both shapes stays empty. The pointer runs from y 0
    // to 30 and the knob starts at about 15, so the pointer's lower half shows as a notch in the
    // disc.
    p.setUsingNonZeroWinding (false);
    return p;
}

// Cable ------------------------------------------------------------------------------------------

void Manager::Cable::addTarget (CableTargetBase* t)
{
    if (t == nullptr)
        return;

    {
        vezu::SimpleReadWriteLock::ScopedWriteLock sl (lock);

        if (!targets.contains (t))
            targets.add (t);

        // Sent inside the write section and also for a target that was already listed, so a
        // newcomer starts from the current value instead of waiting for the next send.
        t->sendValue (lastValue.load());
    }

    // Runs after the write scope has closed. A send that was turned away meanwhile has stored its
    // value, and this thread now hands it on; without this call the targets would keep the older
    // value until another send.
    deliverMissedValue();
}

Manager::Cable::~Cable()
{
    // Done here rather than left to the members' own destruction: delivery is declared after
    // ownedTargets and would be gone first, yet a target that removes itself in its destructor
    // still needs it.
    removeOwnedTargets ([] (CableTargetBase&) { return true; });
}

void Manager::Cable::addOwnedTarget (std::unique_ptr<CableTargetBase> t)
{
    if (t == nullptr)
        return;

    // Ownership is taken before the target is listed, because the target list holds just a weak
    // reference and would not keep it alive.
    ownedTargets.push_back (std::move (t));
    addTarget (ownedTargets.back().get());
}

void Manager::Cable::removeOwnedTargets (const std::function<bool (CableTargetBase&)>& shouldRemove)
{
    for (auto it = ownedTargets.begin(); it != ownedTargets.end();)
    {
        if (shouldRemove (**it))
        {
            // Unlisted before it is deleted, so that no later send picks it up. erase then returns
            // the next element, which is why the iterator advances only in the other branch.
            removeTarget (it->get());
            it = ownedTargets.erase (it);
        }
        else
            ++it;
    }
}

void Manager::Cable::removeTarget (CableTargetBase* t)
{
    {
        vezu::SimpleReadWriteLock::ScopedWriteLock sl (lock);

        // Counting down keeps the indices still to be visited valid after a removal. A dead weak
        // reference yields null, so passing a null target sweeps out the dead entries.
        for (int i = targets.size(); --i >= 0;)
            if (targets.getReference (i).get() == t)
                targets.remove (i);

        targets.minimiseStorageOverheads();
    }

    deliverMissedValue();
}

void Manager::Cable::sendValue (const void* sender, double v) noexcept
{
    // A NaN would reach every target as it is; it carries no value, so it counts as 0.
    v = std::isnan (v) ? 0.0 : juce::jlimit (0.0, 1.0, v);
    // Stored before delivery is tried: a refused send leaves its value here for the writer. The
    // delivery reads lastValue again, so of two sends that overlap, the newer value may go out
    // twice but an overwritten one is not brought back.
    lastValue.store (v);

    // The second function notes who sent the value that was missed, so that the later delivery can
    // still leave out the sender.
    delivery.sendValue ([this, sender] { deliver (sender, lastValue.load()); },
                        [this, sender] { missedSender.store (sender); });
}

void Manager::Cable::deliver (const void* sender, double v) noexcept
{
    // Callers run this through delivery, which guards the list. The sender is compared by address
    // only and never dereferenced, so it may be null, in which case no live target is skipped.
    for (auto& w : targets)
        if (auto* t = w.get(); t != nullptr && static_cast<const void*> (t) != sender)
            t->sendValue (v);
}

void Manager::Cable::deliverMissedValue() noexcept
{
    delivery.deliverOwedValue (lastValue, [this] (double v) { deliver (missedSender.load(), v); });
}

void Manager::Cable::sendData (const void* data, size_t numBytes)
{
    // The block lives only for this call and a copy would allocate, so the audio thread, which
    // never waits, drops it while a writer is inside. Other senders wait for the short write
    // section rather than lose their data.
    delivery.sendData (
        [&]
        {
            for (auto& w : targets)
                if (auto* t = w.get())
                    t->sendData (data, numBytes);
        });
}

int Manager::Cable::getNumTargets() const
{
    vezu::SimpleReadWriteLock::ScopedReadLock sl (lock);
    return targets.size();
}

bool Manager::Cable::cleanup()
{
    // A null target drops the dead entries, so the connection test that follows counts living
    // ones.
    removeTarget (nullptr);
    return !isConnected();
}

bool Manager::Cable::isConnected() const
{
    return getNumTargets() > 0;
}

juce::Array<juce::WeakReference<Manager::CableTargetBase>> Manager::Cable::getCableTargets() const
{
    vezu::SimpleReadWriteLock::ScopedReadLock sl (lock);
    return targets;
}

juce::Array<juce::WeakReference<Manager::SelectableTargetBase>> Manager::Cable::getTargetList() const
{
    juce::Array<juce::WeakReference<SelectableTargetBase>> list;

    // Works on a copy taken under the lock. A target that has died stays in the result as an empty
    // entry, so positions match getCableTargets.
    for (auto& t : getCableTargets())
        list.add (static_cast<SelectableTargetBase*> (t.get()));

    return list;
}

Manager::Cable::RuntimeTarget& Manager::Cable::getOrCreateRuntimeTarget()
{
    if (runtimeTarget == nullptr)
    {
        // Made once and kept for the life of the cable. The target list refers to it weakly; this
        // member is what owns it.
        runtimeTarget = std::make_unique<RuntimeTarget>();
        addTarget (runtimeTarget.get());
    }

    return *runtimeTarget;
}

int Manager::Cable::getRuntimeHash() const
{
    // Unsigned arithmetic lets the hash wrap on overflow, which signed integers may not do. For
    // the id "ab" it goes 97, then 97 * 31 + 98 = 3105.
    juce::uint32 h = 0;

    for (auto p = id.toString().getCharPointer(); !p.isEmpty();)
        h = h * 31u + (juce::uint32) p.getAndAdvance();

    return (int) h;
}

vezu::runtime_target::connection Manager::Cable::createConnection()
{
    using vezu::runtime_target::source_base;
    using vezu::runtime_target::target_base;

    auto c = source_base::createConnection();
    c.connectFunction = [] (source_base* s, target_base* t)
    {
        // The target arrives as a general runtime target. One that is not a RuntimeValueTarget
        // gives null here and is refused with false, before any forwarder is made.
        auto* node = dynamic_cast<RuntimeValueTarget*> (t);
        return node != nullptr && static_cast<Cable*> (s)->getOrCreateRuntimeTarget().connect (node);
    };
    c.disconnectFunction = [] (source_base* s, target_base* t)
    {
        auto* node = dynamic_cast<RuntimeValueTarget*> (t);
        return node != nullptr && static_cast<Cable*> (s)->getOrCreateRuntimeTarget().disconnect (node);
    };

    // Passes no sender, so a value from a compiled node goes to every live target, including the
    // forwarder back to the compiled nodes.
    SendValueFunction valueSender = [] (source_base* s, double v) { static_cast<Cable*> (s)->sendValue (nullptr, v); };
    SendDataFunction dataSender = [] (source_base* s, const void* data, size_t numBytes)
    { static_cast<Cable*> (s)->sendData (data, numBytes); };

    // The data words are plain pointers: the platforms we build for keep functions in them.
    c.data = { reinterpret_cast<void*> (valueSender), reinterpret_cast<void*> (dataSender) };
    return c;
}

Manager::Cable::SendValueFunction
Manager::Cable::getSendValueFunction (const vezu::runtime_target::connection& c) noexcept
{
    // The cast checks that the source really is a cable before the data word is read as a
    // function, since another source may keep something else there. Word 0 must stay the value
    // sender, as createConnection writes it.
    return dynamic_cast<Cable*> (c.source) != nullptr ? reinterpret_cast<SendValueFunction> (c.data[0]) : nullptr;
}

Manager::Cable::SendDataFunction
Manager::Cable::getSendDataFunction (const vezu::runtime_target::connection& c) noexcept
{
    // Word 1 holds the data sender; the order must match createConnection.
    return dynamic_cast<Cable*> (c.source) != nullptr ? reinterpret_cast<SendDataFunction> (c.data[1]) : nullptr;
}

// Cable::RuntimeTarget -----------------------------------------------------------------------------

juce::String Manager::Cable::RuntimeTarget::getTargetId() const
{
    return "RuntimeTargets (" + juce::String (getNumConnected()) + ")";
}

void Manager::Cable::RuntimeTarget::sendValue (double v)
{
    // A compiled node being connected or disconnected on another thread holds the list: the
    // value is owed and the writer delivers it as it leaves, as the cable does for its own list.
    latestValue.store (v);
    // The refused case has nothing to note: unlike the cable, this list has no sender to leave
    // out, and the value is already stored.
    delivery.sendValue ([this] { deliver (latestValue.load()); }, [] {});
}

void Manager::Cable::RuntimeTarget::deliver (double v)
{
    for (auto* t : connected)
        t->onValue (v);
}

void Manager::Cable::RuntimeTarget::deliverMissedValue()
{
    delivery.deliverOwedValue (latestValue, [this] (double v) { deliver (v); });
}

void Manager::Cable::RuntimeTarget::sendData (const void* data, size_t numBytes)
{
    // The audio thread never waits for a connection that is being made: it drops the block.
    delivery.sendData (
        [&]
        {
            for (auto* t : connected)
                t->onData (data, numBytes);
        });
}

juce::Path Manager::Cable::RuntimeTarget::getTargetIcon() const
{
    // A chip: a square body with two pins on each side.
    juce::Path p;
    p.addRectangle (2.0f, 2.0f, 8.0f, 8.0f);

    for (float y : { 3.5f, 7.5f })
    {
        p.addRectangle (0.0f, y, 2.0f, 1.0f);
        p.addRectangle (10.0f, y, 2.0f, 1.0f);
    }

    return p;
}

bool Manager::Cable::RuntimeTarget::connect (RuntimeValueTarget* t)
{
    if (t == nullptr)
        return false;

    bool added;

    {
        // The scope ends before deliverMissedValue, so the owed value goes out once the list is
        // free again.
        vezu::SimpleReadWriteLock::ScopedWriteLock sl (targetLock);
        added = connected.addIfNotAlreadyThere (t);
    }

    // Delivers only a value that was owed. A newly connected node is not sent the current value by
    // this call, unlike a target given to Cable::addTarget.
    deliverMissedValue();
    return added;
}

bool Manager::Cable::RuntimeTarget::disconnect (RuntimeValueTarget* t)
{
    bool removed;

    {
        vezu::SimpleReadWriteLock::ScopedWriteLock sl (targetLock);
        removed = connected.removeAllInstancesOf (t) > 0;
    }

    deliverMissedValue();
    return removed;
}

int Manager::Cable::RuntimeTarget::getNumConnected() const
{
    vezu::SimpleReadWriteLock::ScopedReadLock sl (targetLock);
    return connected.size();
}

// Signal -----------------------------------------------------------------------------------------

Manager::Signal::Signal (const juce::Identifier& signalId) : SlotBase (signalId, SlotType::Signal) {}

Manager::Signal::~Signal() = default;

juce::String Manager::Signal::setSendNode (NodeBase* node, PrepareSpecs ps)
{
    {
        vezu::SimpleReadWriteLock::ScopedWriteLock sl (lock);

        // The same node may come again to lay the buffer out for new specs, and a node that has
        // died no longer blocks the slot.
        if (auto* existing = sendNode.get(); existing != nullptr && node != nullptr && existing != node)
            return "Slot already has a send node";

        sendNode = node;
        specs = ps;
        // The old layout is dropped first. If the new specs are incomplete or the block size is 1,
        // numLaidOut stays 0, and push and pull then leave early instead of using old pointers.
        numLaidOut = 0;
        channels.fill (nullptr);

        if (isConfigured())
        {
            const int numChannels = juce::jmin (specs.numChannels, maxChannels);

            // A block size of 1 gets no buffer and no layout; the specs are still stored, so
            // receivers can be checked against them.
            if (specs.blockSize != 1)
            {
                const int needed = specs.blockSize * numChannels;

                // The buffer only grows, so a send node that comes back smaller keeps it.
                if (capacity < needed)
                {
                    buffer.free();
                    buffer.calloc ((size_t) needed);
                    capacity = needed;
                }

                // The whole capacity is shared out, not just what is needed. After 2 channels of
                // 1024 the capacity is 2048; 4 channels of 256 then get parts of 512, starting at
                // 0, 512, 1024 and 1536. Since capacity is at least blockSize * numChannels, a
                // part is never shorter than a block.
                const int part = capacity / numChannels;

                for (int i = 0; i < numChannels; ++i)
                    channels[(size_t) i] = buffer.get() + i * part;

                numLaidOut = numChannels;
            }
            else
            {
                buffer.free();
                capacity = 0;
            }
        }
    }

    // calloc zeroes a new buffer only; a reused one still holds samples of the earlier layout. The
    // peaks are reset here too.
    clear();
    return {};
}

void Manager::Signal::removeSendNode (NodeBase* node)
{
    vezu::SimpleReadWriteLock::ScopedWriteLock sl (lock);

    if (sendNode.get() == node)
    {
        // With numLaidOut at 0 nothing is read or written any more, but the buffer and its
        // capacity stay for the next send node.
        sendNode = nullptr;
        specs = {};
        numLaidOut = 0;
        channels.fill (nullptr);
    }
}

juce::String Manager::Signal::addReceiveNode (NodeBase* node, PrepareSpecs ps)
{
    bool hasSender = false;

    {
        vezu::SimpleReadWriteLock::ScopedWriteLock sl (lock);

        bool found = false;

        for (auto& r : receiveNodes)
            found |= r.get() == node;

        if (!found && node != nullptr)
            receiveNodes.add (node);

        // Taken under the lock but acted on after it, because checkSpecs takes the lock itself.
        hasSender = sendNode.get() != nullptr && !receiveNodes.isEmpty();
    }

    if (!hasSender)
        return "Unconnected";

    // A mismatch is only reported: the node stays in the list, and pull turns it away when it is
    // given the receiver's specs.
    const auto e = checkSpecs (ps);
    return e.code == Error::OK ? juce::String() : Error::getErrorMessage (e);
}

void Manager::Signal::removeReceiveNode (NodeBase* node)
{
    vezu::SimpleReadWriteLock::ScopedWriteLock sl (lock);

    for (int i = receiveNodes.size(); --i >= 0;)
        if (receiveNodes.getReference (i).get() == node)
            receiveNodes.remove (i);
}

juce::String Manager::Signal::connectNode (NodeBase* node, bool add, PrepareSpecs ps, bool isSend)
{
    // The add flag is not looked at for a send node.
    if (isSend)
        return setSendNode (node, ps);

    if (add)
        return addReceiveNode (node, ps);

    removeReceiveNode (node);
    return {};
}

Error Manager::Signal::checkSpecs (PrepareSpecs ps) const
{
    vezu::SimpleReadWriteLock::ScopedReadLock sl (lock);
    Error e;

    // Later tests overwrite earlier ones. With 44100 Hz and 2 channels against 48000 Hz and 1
    // channel, the channel mismatch is what comes back. A receiver with a smaller block is fine,
    // since pull can read the signal in pieces.
    if (specs.sampleRate != ps.sampleRate)
        e = { Error::SampleRateMismatch, (int) specs.sampleRate, (int) ps.sampleRate };

    if (specs.numChannels != ps.numChannels)
        e = { Error::ChannelMismatch, specs.numChannels, ps.numChannels };

    if (specs.blockSize < ps.blockSize)
        e = { Error::BlockSizeMismatch, specs.blockSize, ps.blockSize };

    return e;
}

bool Manager::Signal::fits (const PrepareSpecs& receiver) const noexcept
{
    // Takes no lock, so the caller must hold it. It must agree with checkSpecs, or a receiver
    // would show a good status and stay silent.
    return specs.sampleRate == receiver.sampleRate && specs.blockSize >= receiver.blockSize &&
           specs.numChannels == receiver.numChannels;
}

void Manager::Signal::push (const NodeBase* sender, const ProcessDataDyn& block, float gain) noexcept
{
    vezu::SimpleReadWriteLock::ScopedTryReadLock sl (lock);

    // A failed try still counts when this thread is itself the writer, as it then has the layout
    // to itself. Otherwise the block is skipped rather than making the audio thread wait.
    if (!sl.holdsLock() && !lock.writeAccessIsLockedByCurrentThread())
        return;

    // A refused second send node keeps its reference but writes nothing.
    if (numLaidOut == 0 || sender == nullptr || sendNode.get() != sender)
        return;

    // Both counts are limited to the layout, so a larger block cannot write into the next
    // channel's part or past the buffer.
    const int numChannels = juce::jmin (block.numChannels, numLaidOut);
    const int numSamples = juce::jmin (block.numSamples, specs.blockSize);

    for (int c = 0; c < numChannels; ++c)
    {
        auto* dst = channels[(size_t) c];
        juce::FloatVectorOperations::copyWithMultiply (dst, block.channels[c], gain, numSamples);
        // The largest magnitude, not the largest value: a channel whose samples all lie below
        // zero would show no level on the meters at all.
        const auto r = juce::FloatVectorOperations::findMinAndMax (dst, numSamples);
        // Measured after the gain. Samples between -0.8 and -0.2 give a peak of 0.8.
        peaks[(size_t) c].store (juce::jmax (std::abs (r.getStart()), std::abs (r.getEnd())),
                                 std::memory_order_relaxed);
    }
}

int Manager::Signal::pull (ProcessDataDyn& block, float gain, int readOffset,
                           const PrepareSpecs* receiverSpecs) noexcept
{
    vezu::SimpleReadWriteLock::ScopedTryReadLock sl (lock);

    if (!sl.holdsLock() && !lock.writeAccessIsLockedByCurrentThread())
        return 0;

    // Also ensures a block size above zero, which the modulo operations below divide by.
    if (!isConfigured() || numLaidOut == 0)
        return 0;

    if (receiverSpecs != nullptr && !fits (*receiverSpecs))
        return readOffset;

    const int size = specs.blockSize;
    const int numSamples = block.numSamples;

    // An offset from an event can lie anywhere: read inside the channel's part, wrapping.
    int start = numSamples == size ? 0 : readOffset % size;

    // In C++ the remainder keeps the sign of the offset: -10 with a size of 512 gives -10, which
    // becomes 502.
    if (start < 0)
        start += size;

    const int numToRead = juce::jmin (numSamples, size);
    // The read is split at the end of the part. With size 512, a block of 128 and offset 448, the
    // first piece is 64 samples from 448, the second 64 samples from 0, and the returned offset is
    // 64.
    const int first = juce::jmin (numToRead, size - start);
    const int numChannels = juce::jmin (block.numChannels, numLaidOut);

    for (int c = 0; c < numChannels; ++c)
    {
        const auto* src = channels[(size_t) c];
        auto* dst = block.channels[c];
        juce::FloatVectorOperations::addWithMultiply (dst, src + start, gain, first);

        if (first < numToRead)
            juce::FloatVectorOperations::addWithMultiply (dst + first, src, gain, numToRead - first);
    }

    // Widened to 64 bits so the sum cannot overflow. A block as long as the signal starts at 0 and
    // so returns 0.
    return (int) (((juce::int64) start + numSamples) % size);
}

void Manager::Signal::clear (const NodeBase* sender) noexcept
{
    vezu::SimpleReadWriteLock::ScopedTryReadLock sl (lock);

    if (!sl.holdsLock() && !lock.writeAccessIsLockedByCurrentThread())
        return;

    if (!isConfigured() || (sender != nullptr && sendNode.get() != sender))
        return;

    for (int c = 0; c < numLaidOut; ++c)
        juce::FloatVectorOperations::clear (channels[(size_t) c], specs.blockSize);

    for (auto& p : peaks)
        p.store (0.0f, std::memory_order_relaxed);
}

bool Manager::Signal::isConfigured() const noexcept
{
    // Reads the specs without locking; setSendNode, pull and clear call it while they hold the
    // lock.
    return specs.sampleRate > 0.0 && specs.blockSize > 0 && specs.numChannels > 0;
}

PrepareSpecs Manager::Signal::getSpecs() const
{
    vezu::SimpleReadWriteLock::ScopedReadLock sl (lock);
    return specs;
}

int Manager::Signal::getNumLaidOutChannels() const
{
    vezu::SimpleReadWriteLock::ScopedReadLock sl (lock);
    return numLaidOut;
}

int Manager::Signal::getBufferSize() const
{
    vezu::SimpleReadWriteLock::ScopedReadLock sl (lock);
    return capacity;
}

int Manager::Signal::getChannelOffset (int channel) const
{
    vezu::SimpleReadWriteLock::ScopedReadLock sl (lock);

    if (!juce::isPositiveAndBelow (channel, numLaidOut))
        return -1;

    return (int) (channels[(size_t) channel] - buffer.get());
}

float Manager::Signal::getPeak (int channel) const noexcept
{
    // Needs no lock because the peaks are atomics in a fixed array. Relaxed order is enough, as no
    // other data depends on a peak.
    return juce::isPositiveAndBelow (channel, maxChannels) ? peaks[(size_t) channel].load (std::memory_order_relaxed)
                                                           : 0.0f;
}

bool Manager::Signal::hasSendNode() const
{
    vezu::SimpleReadWriteLock::ScopedReadLock sl (lock);
    return sendNode.get() != nullptr;
}

int Manager::Signal::getNumReceiveNodes() const
{
    vezu::SimpleReadWriteLock::ScopedReadLock sl (lock);
    int n = 0;

    for (auto& r : receiveNodes)
        n += r.get() != nullptr ? 1 : 0;

    return n;
}

bool Manager::Signal::cleanup()
{
    vezu::SimpleReadWriteLock::ScopedWriteLock sl (lock);

    for (int i = receiveNodes.size(); --i >= 0;)
        if (receiveNodes.getReference (i).get() == nullptr)
            receiveNodes.remove (i);

    // A slot with only a sender or only receivers is kept, so a half-made connection survives a
    // sweep, although isConnected asks for both ends.
    return receiveNodes.isEmpty() && sendNode.get() == nullptr;
}

bool Manager::Signal::isConnected() const
{
    return hasSendNode() && getNumReceiveNodes() > 0;
}

juce::Array<juce::WeakReference<Manager::SelectableTargetBase>> Manager::Signal::getTargetList() const
{
    vezu::SimpleReadWriteLock::ScopedReadLock sl (lock);
    juce::Array<juce::WeakReference<SelectableTargetBase>> list;

    // Nodes are listed only if they are also selectable targets; a dead one casts to null and is
    // left out. Receivers come first, the send node last.
    for (auto& r : receiveNodes)
        if (auto* t = dynamic_cast<SelectableTargetBase*> (r.get()))
            list.add (t);

    if (auto* t = dynamic_cast<SelectableTargetBase*> (sendNode.get()))
        list.add (t);

    return list;
}

// Manager ----------------------------------------------------------------------------------------

Manager::GlobalRoutingManager() : eventData (std::make_unique<std::array<EventEntry, numEventRows * numEventSlots>>())
{
}

Manager::~GlobalRoutingManager()
{
    // The bridge's threads call into the manager: they end before anything else goes.
    {
        OSCBase::Ptr r, s;

        {
            const juce::ScopedLock sl (oscLock);
            // Moved out under the lock but released after it, when the outer block ends. A bridge
            // thread that needs oscLock to finish could otherwise never end while this thread
            // holds it.
            r = std::move (oscReceiver);
            s = std::move (oscSender);
        }
    }

    // From here weak references to the manager read as null, before its tables are taken down.
    masterReference.clear();
    oscData = nullptr;
    eventDataBroadcaster.removeAllListeners();
    eventData = nullptr;
    oscConnectionBroadcaster.removeAllListeners();
    oscErrorHandler = nullptr;
    slotListBroadcaster.removeAllListeners();
    cables.clear();
    signals.clear();
}

Manager::Ptr Manager::getIfExists (vezu::MainController* mc)
{
    if (mc == nullptr)
        return nullptr;

    return dynamic_cast<Manager*> (hostOf (mc)->getGlobalRoutingObject().get());
}

void Manager::registerEventDataStorage()
{
    // The main controller keeps the manager it makes for as long as it lives.
    vezu::EventDataStorage::setProvider ([] (vezu::ModuleHost* host) -> vezu::EventDataStorage*
                                         { return getOrCreate (vezu::controllerOf (host)).get(); });
}

Manager::Ptr Manager::getOrCreate (vezu::MainController* mc)
{
    if (mc == nullptr)
        return nullptr;

    Ptr m;

    {
        // Covers both the check and the store, so two threads asking at once get the same manager.
        const juce::ScopedLock sl (hostOf (mc)->getGlobalRoutingLock());

        if (auto existing = getIfExists (mc))
            return existing;

        m = new Manager();
        // Set before the manager is stored in the controller, so whoever finds it there finds a
        // broadcaster that is ready to use.
        m->eventDataBroadcaster.setLockFreeUpdater (hostOf (mc)->getGlobalUIUpdater());
        hostOf (mc)->setGlobalRoutingObject (m.get());
    }

    // Compiled nodes find the cables among the main controller's runtime targets.
    hostOf (mc)->addRuntimeTargetSource (m.get());

    // Editors of the module tree show the routing once it exists.
    if (auto* chain = hostOf (mc)->getMainSynthChain())
        hostOf (mc)->getProcessorChangeHandler().sendProcessorChangeMessage (chain, 2, false);

    return m;
}

Manager::SlotBase::Ptr Manager::getSlotBase (const juce::String& id, SlotType type)
{
    if (id.isEmpty())
        return nullptr;

    // Built after the empty check, since a JUCE Identifier must not be made from an empty string.
    const juce::Identifier slotId (id);
    Cable::Ptr newCable;
    SlotBase::Ptr slot;

    {
        const juce::ScopedLock sl (slotLock);

        if (type == SlotType::Cable)
        {
            if (auto* existing = findSlot (cables, slotId))
                return existing;

            newCable = cables.add (new Cable (slotId));
            slot = newCable.get();
        }
        else
        {
            if (auto* existing = findSlot (signals, slotId))
                return existing;

            slot = signals.add (new Signal (slotId));
        }

        // Under the slot lock: one thread at a time sends the list.
        slotListBroadcaster.sendMessage (juce::sendNotificationAsync, type, getIdList (type));
    }

    // Only a cable made just now needs its output, and it is added after slotLock is released, so
    // the OSC work does not run inside that lock.
    if (newCable != nullptr)
        addOSCOutputTarget (*newCable);

    return slot;
}

Manager::Cable::Ptr Manager::getCable (const juce::String& id)
{
    // An empty id gives a null slot, and the cast passes that null on.
    return dynamic_cast<Cable*> (getSlotBase (id, SlotType::Cable).get());
}

Manager::Signal::Ptr Manager::getSignal (const juce::String& id)
{
    return dynamic_cast<Signal*> (getSlotBase (id, SlotType::Signal).get());
}

juce::StringArray Manager::getIdList (SlotType type) const
{
    juce::StringArray ids;
    // getSlotBase and removeUnconnectedSlots call this while holding slotLock; JUCE's
    // CriticalSection lets the same thread enter again.
    const juce::ScopedLock sl (slotLock);

    if (type == SlotType::Cable)
    {
        for (auto* c : cables)
            ids.addIfNotAlreadyThere (c->id.toString());
    }
    else
    {
        for (auto* s : signals)
            ids.addIfNotAlreadyThere (s->id.toString());
    }

    return ids;
}

juce::ReferenceCountedArray<Manager::Cable> Manager::getCables() const
{
    const juce::ScopedLock sl (slotLock);
    return cables;
}

void Manager::removeUnconnectedSlots (SlotType type)
{
    const juce::ScopedLock sl (slotLock);
    bool removed = false;

    // A generic lambda, because the cable and signal lists have different element types. The index
    // moves on only when a slot stays, as a removal shifts the next one into its place.
    auto sweep = [&removed] (auto& list)
    {
        for (int i = 0; i < list.size();)
        {
            if (list.getObjectPointerUnchecked (i)->cleanup())
            {
                // Drops the list's own reference. An object still held elsewhere lives on, but a
                // later request for its id makes a new slot.
                list.remove (i);
                removed = true;
            }
            else
                ++i;
        }
    };

    if (type == SlotType::Cable)
        sweep (cables);
    else
        sweep (signals);

    if (removed)
        slotListBroadcaster.sendMessage (juce::sendNotificationAsync, type, getIdList (type));
}

void Manager::offerRuntimeTargets (const vezu::RuntimeTargetCallback& callback, bool connect)
{
    if (!callback)
        return;

    // Goes through a copy of the list, so the callback runs without slotLock and the cables stay
    // alive during the loop.
    for (auto* c : getCables())
        callback (connect, c->createConnection());
}

void Manager::setEventData (int eventId, int slot, double value)
{
    // The row is the low ten bits of the id. Id 1030 with slot 3 gives row 6 and index 6 * 16 + 3
    // = 99, the same entry as id 6 with slot 3, so the later write takes it over.
    auto& e = (*eventData)[(size_t) getEventIndex (eventId, slot)];
    e.eventId.store ((juce::uint16) eventId);
    e.value.store (value);
    eventDataBroadcaster.sendMessage (juce::sendNotificationAsync, (juce::uint16) eventId, (juce::uint8) slot, value);
}

void Manager::writeEventData (int eventId, int slot, double value) noexcept
{
    auto& e = (*eventData)[(size_t) getEventIndex (eventId, slot)];
    e.eventId.store ((juce::uint16) eventId);
    e.value.store (value);
    // Same storage as setEventData, but listeners are not notified, which keeps their work off the
    // audio thread.
    eventDataBroadcaster.sendMessage (juce::dontSendNotification, (juce::uint16) eventId, (juce::uint8) slot, value);
}

bool Manager::getEventData (int eventId, int slot, double& value) const noexcept
{
    const auto id = (juce::uint16) eventId;

    // An entry that was never written holds event id 0: for id 0 it would read as a stored 0.
    if (id == 0)
        return false;

    const auto& e = (*eventData)[(size_t) getEventIndex (eventId, slot)];

    // The stored id tells whether the entry still belongs to this event: once id 1030 has written
    // a slot of row 6, asking for id 6 gives false and leaves value untouched.
    if (e.eventId.load() != id)
        return false;

    value = e.value.load();
    return true;
}

} // namespace radedodade::routing
