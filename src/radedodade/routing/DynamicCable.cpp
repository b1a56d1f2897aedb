/*
 * Keeps a send's live links to its receives in step with the ids stored in its "Connection"
 * property, and checks that both ends run with equal specs. Connecting sets the receive's source,
 * lists the receive and writes its id to the property. A change of the property queues a
 * post-initialisation function, which connects the listed receives and cuts the unlisted ones.
 * Specs arrive from either end in any order, and a mismatch queues a check that throws until they
 * agree.
 */
#include "radedodade/routing/DynamicCable.h"

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NamespacedIdentifier.h"
#include "radedodade/core/PropertyIds.h"

#include <cmath>
#include <optional>

namespace radedodade::cable
{

namespace
{
NamespacedIdentifier receivePath()
{
    return NamespacedIdentifier::fromString ("routing::receive");
}

using WriteLock = vezu::SimpleReadWriteLock::ScopedWriteLock;
} // namespace

dynamic::EditorFactory dynamic::editorFactory = nullptr;

dynamic::dynamic() : connectionProperty (PropertyIds::Connection, juce::String()) {}

dynamic::~dynamic()
{
    // Queued functions hold weak references to this cable. Once cleared, these read null and the
    // functions return true without touching it.
    masterReference.clear();
}

Error dynamic::compareSpecs (const PrepareSpecs& s, const PrepareSpecs& r) noexcept
{
    if (s.isEmpty() || r.isEmpty())
        return {};

    if (s.numChannels != r.numChannels)
        return { Error::ChannelMismatch, s.numChannels, r.numChannels };

    if (s.sampleRate != r.sampleRate)
        return { Error::SampleRateMismatch, (int) s.sampleRate, (int) r.sampleRate };

    if (s.blockSize != r.blockSize)
        return { Error::BlockSizeMismatch, s.blockSize, r.blockSize };

    return {};
}

juce::StringArray dynamic::parseConnectionText (const juce::String& text)
{
    // An example: "a;;b;a" splits into "a", "", "b" and "a", and the result is "a" and "b".
    auto list = juce::StringArray::fromTokens (text, ";", "");
    juce::StringArray result;

    for (auto& s : list)
        if (s.trim().isNotEmpty())
            result.addIfNotAlreadyThere (s);

    return result;
}

void dynamic::initialiseConnection (NodeBase* node)
{
    parentNode = node;
    network = node != nullptr ? node->getRootNetwork() : nullptr;

    if (node == nullptr)
        return;

    connectionProperty.initialise (node);
    connectionProperty.setAdditionalCallback ([this] (const juce::Identifier& id, const juce::var& v)
                                              { connectionPropertyChanged (id, v); });

    // A loaded network connects its receives once they exist.
    connectionPropertyChanged (PropertyIds::Value, connectionProperty.getPropertyTree()[PropertyIds::Value]);
}

void dynamic::connectionPropertyChanged (const juce::Identifier& id, const juce::var& value)
{
    auto* n = network.get();

    if (n == nullptr)
        return;

    // The queued function may run after the cable has gone, hence the weak reference. The id and
    // value are captured as copies, so it works with the text as it was at the time of the change.
    juce::WeakReference<dynamic> self (this);
    n->addPostInitFunction ([self, id, value] { return restoreConnections (self, id, value); }, parentNode.get());
}

// Returns true when the cable is gone, when no ids are stored, or when at least one receive was
// connected or cut. It returns false for a change other than of the value, without a node or
// network, or when no receive needed work, such as when the listed ones are not found.
bool dynamic::restoreConnections (juce::WeakReference<dynamic> cable, const juce::Identifier& id,
                                  const juce::var& value)
{
    auto* c = cable.get();

    if (c == nullptr)
        return true;

    if (id != PropertyIds::Value)
        return false;

    auto* parent = c->parentNode.get();
    auto* n = c->network.get();

    if (parent == nullptr || n == nullptr)
        return false;

    const auto ids = parseConnectionText (value.toString());

    if (ids.isEmpty())
        return true;

    bool changed = false;

    for (auto& w : n->findNodesWithPath (receivePath(), false))
    {
        auto* node = w.get();

        if (dynamic_cast<InterpretedNode*> (node) == nullptr)
            continue;

        auto* r = getReceiveOfNode (node);

        if (r == nullptr)
            continue;

        // With "a;b" stored and receive c still reading this cable, a and b are connected and c is
        // cut. An unlisted receive that reads another send's cable is left alone.
        if (ids.contains (node->getValueTree()[PropertyIds::ID].toString()))
        {
            c->getCableBase().connect (*r);
            changed = true;
        }
        else if (r->getSource() == &c->getCableBase())
        {
            c->getCableBase().disconnect (*r);
            changed = true;
        }
    }

    return changed;
}

void dynamic::connectReceive (routing::receive_base& r)
{
    auto& self = getCableBase();

    // As the block cable: a receive of another voice count would mix up the voices' rings.
    if (r.numVoices != self.getNumVoices())
        return;

    // A receive reads one cable: the send it read before loses it from its list.
    auto* previous = r.getSource();

    // When the old source is another send's cable of this kind, this also takes the id out of that
    // send's stored text, so a later load does not bring the old link back.
    if (previous != &self && previous != r.getIdleCable() && previous != nullptr)
        previous->disconnect (r);

    r.setSource (&self);
    receivers.addIfNotAlreadyThere (&r);
    updateConnectionProperty (r, true);
}

void dynamic::disconnectReceive (routing::receive_base& r)
{
    // A receive that already reads another cable keeps it; only the list and the text here are
    // cleaned up.
    if (r.getSource() == &getCableBase())
        r.setSource (r.getIdleCable());

    receivers.removeAllInstancesOf (&r);
    updateConnectionProperty (r, false);
}

// Has to be called from the derived destructor, because getCableBase() is pure virtual in this
// class and no longer usable in ~dynamic. The stored ids are left as they are, so only the live
// links end.
void dynamic::releaseReceivers()
{
    if (receivers.isEmpty())
        return;

    // The audio thread may be reading this cable through a receive: wait for it to leave.
    auto* n = network.get();
    std::optional<WriteLock> sl;

    if (n != nullptr)
        sl.emplace (n->getNetworkLock());

    for (auto* r : receivers)
        if (r->getSource() == &getCableBase())
            r->setSource (r->getIdleCable());

    receivers.clear();
}

void dynamic::updateConnectionProperty (routing::receive_base& r, bool add)
{
    auto* n = network.get();

    // Prepares the cable again for the changed set of receives, once the send has valid specs. The
    // write lock keeps the audio thread out meanwhile, and the inner scope releases it before the
    // property is written.
    if (isValid (sendSpecs))
    {
        std::optional<WriteLock> sl;

        if (n != nullptr)
            sl.emplace (n->getNetworkLock());

        getCableBase().prepare (sendSpecs);
    }

    // The live link stands even without a node or network; only the stored text stays unchanged.
    if (parentNode == nullptr || n == nullptr)
        return;

    for (auto& w : n->findNodesWithPath (receivePath(), true))
    {
        auto* node = w.get();

        auto* wrapper = dynamic_cast<WrapperNode*> (node);

        // The receive is identified by its object: the node whose wrapper holds that same object
        // supplies the id.
        if (wrapper == nullptr || wrapper->getWrappedObject() != r.getNodeObject())
            continue;

        auto list = parseConnectionText (connectionProperty.getValue());
        // Sorting comes before the change, so a new id goes to the end: "b;a" plus "c" becomes
        // "a;b;c", while "b" plus "a" becomes "b;a".
        list.sort (false);

        const auto nodeId = node->getId();

        if (add)
            list.addIfNotAlreadyThere (nodeId);
        else
            list.removeString (nodeId);

        connectionProperty.setValue (list.joinIntoString (";"), n->getUndoManager());
        return;
    }
}

void dynamic::storeSendSpecs (const PrepareSpecs& specs)
{
    sendSpecs = specs;
    channelCount = specs.numChannels;
    // Must follow the assignment of sendSpecs, which the check reads.
    checkSpecs();
    frameMode = specs.blockSize == 1;
}

void dynamic::storeReceiveSpecs (const PrepareSpecs& specs)
{
    receiveSpecs = specs;
    checkSpecs();
}

void dynamic::checkSpecs()
{
    // Nothing is compared until both ends have been prepared. While a check is pending no second
    // one is queued; later specs only replace the records, and the pending check compares the
    // latest ones.
    if (!isValid (sendSpecs) || !isValid (receiveSpecs) || checkPending)
        return;

    auto* parent = parentNode.get();
    auto* n = network.get();

    if (parent == nullptr || n == nullptr)
        return;

    if (sendSpecs.numChannels != receiveSpecs.numChannels || sendSpecs.sampleRate != receiveSpecs.sampleRate ||
        sendSpecs.blockSize != receiveSpecs.blockSize)
    {
        checkPending = true;
        juce::WeakReference<dynamic> self (this);

        // It stays queued while it throws, so the check runs again until both ends agree.
        n->addPostInitFunction (
            [self]
            {
                auto* c = self.get();
                return c == nullptr || c->validateSpecs();
            },
            parent);
    }
}

bool dynamic::validateSpecs()
{
    auto* n = network.get();

    // Clears the node's earlier error first, so that an agreement leaves none behind and a new
    // mismatch replaces the old one.
    if (n != nullptr)
        n->getErrorHandler().removeError (parentNode.get(), Error::AllClearable);

    const auto e = compareSpecs (sendSpecs, receiveSpecs);

    // With 512 samples on the send side and 256 on the receive side, this reports a block size
    // mismatch, expected 512 and actual 256. The throw skips the reset of checkPending, which
    // therefore stays true while the check is queued.
    if (e.code != Error::OK)
        Error::throwError (e.code, e.expected, e.actual);

    checkPending = false;
    return true;
}

//==============================================================================
template <int NV> void dynamic_cable<NV>::connect (routing::receive_base& r)
{
    connectReceive (r);
}

template <int NV> void dynamic_cable<NV>::disconnect (routing::receive_base& r)
{
    disconnectReceive (r);
}

template <int NV> std::pair<float, float> dynamic_cable<NV>::getPeakValues() const
{
    const auto& v = this->getFirstVoice();
    const int numChannels = this->getNumPreparedChannels();

    if (numChannels == 0)
        return { 0.0f, 0.0f };

    if (isFrameMode())
        return { v.frame[0], numChannels == 2 ? v.frame[1] : v.frame[0] };

    auto peak = [&v] (int c)
    {
        // A channel without a buffer counts as silent.
        if (v.capacity == 0 || v.channels[(size_t) c] == nullptr)
            return 0.0f;

        auto r = juce::FloatVectorOperations::findMinAndMax (v.channels[(size_t) c], v.length);
        // The largest magnitude may lie on the negative side: a minimum of -0.8 and a maximum of
        // 0.5 give 0.8.
        return juce::jmax (std::abs (r.getStart()), std::abs (r.getEnd()));
    };

    const float l = peak (0);
    return { l, numChannels == 2 ? peak (1) : l };
}

// These voice counts match the send and receive instantiations, which need the bodies defined
// here.
template class dynamic_cable<1>;
template class dynamic_cable<256>;

} // namespace radedodade::cable
