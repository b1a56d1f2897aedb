/*
 * Keeps a module's networks, decides which one is active and converts them to and from the
 * module's saved state. The reference-counted list owns the networks, while a weak pointer and an
 * atomic raw pointer name the active one for the message and audio sides. Creating, finding and
 * restoring a network all end in selectActiveNetwork, which changes both pointers under the write
 * lock shared with the audio thread. Networks are built and released outside that lock, so audio
 * is not held up by node construction or destruction.
 */
#include "radedodade/core/DspNetwork.h"

#include "control/ModuleHost.h"
#include "engine/expansions/Expansion.h"
#include "engine/expansions/ExpansionHandler.h"
#include "engine/files/FrontendHandler.h"
#include "processors/core/Processor.h"

namespace radedodade
{

namespace
{
const juce::Identifier networksId ("Networks");

/** The file handler embedded networks come from: the current expansion, else the project's. */
vezu::FileHandlerBase* getActiveFileHandler (vezu::MainController* mc)
{
    if (mc == nullptr)
        return nullptr;

    if (auto* eh = hostOf (mc)->getExpansionHandler())
        if (auto* e = eh->getCurrentExpansion())
            return e;

    return hostOf (mc)->getFrontendHandler();
}
} // namespace

DspNetwork::Holder::Holder() = default;

DspNetwork::Holder::~Holder()
{
    // Weak references to the holder read null from here on, so code that runs while the networks
    // are destroyed can't reach a half-destroyed holder through them. The raw audio pointer is
    // cleared before the list lets go of its networks.
    masterReference.clear();
    audioNetwork.store (nullptr);
    networks.clear();
    activeNetwork = nullptr;
    voiceResetter = nullptr;
}

vezu::MainController* DspNetwork::Holder::getHolderMainController()
{
    // The holder class is not a controlled object itself; the cast finds that base in the module's
    // full type.
    if (auto* c = dynamic_cast<vezu::ControlledObject*> (this))
        return c->getMainController();

    return nullptr;
}

DspNetwork* DspNetwork::Holder::addNetwork (juce::ValueTree description)
{
    // Built outside the lock: construction builds nodes and may take a while.
    DspNetwork::Ptr n (new DspNetwork (description, this, isPolyphonic()));

    // The holder remembers a resetter set earlier, so a polyphonic network created afterwards
    // still receives it.
    if (auto* r = voiceResetter.get(); r != nullptr && n->isPolyphonic())
        n->getPolyHandler()->voiceResetter = r;

    // The list must own the network before it is selected: neither active pointer keeps it alive
    // once the local reference ends.
    networks.add (n.get());
    selectActiveNetwork (n.get());
    return n.get();
}

DspNetwork* DspNetwork::Holder::getOrCreate (const juce::String& id)
{
    // If two networks share an id, the first in the list is taken.
    for (auto* n : networks)
    {
        if (n->getValueTree().getProperty (PropertyIds::ID).toString() == id)
        {
            selectActiveNetwork (n);
            return n;
        }
    }

    juce::ValueTree description (PropertyIds::Network);
    description.setProperty (PropertyIds::ID, id, nullptr);

    juce::ValueTree rootNode (PropertyIds::Node);
    rootNode.setProperty (PropertyIds::FactoryPath, "container.chain", nullptr);
    // The root takes the network's own id, because preparing checks the root's id and keeps a
    // renamed root in error.
    rootNode.setProperty (PropertyIds::ID, id, nullptr);
    description.appendChild (rootNode, nullptr);

    return addNetwork (description);
}

juce::StringArray DspNetwork::Holder::getIdList() const
{
    juce::StringArray ids;

    for (auto* n : networks)
        ids.add (n->getValueTree().getProperty (PropertyIds::ID).toString());

    return ids;
}

void DspNetwork::Holder::updateAttributeCount()
{
    if (auto* p = dynamic_cast<vezu::Processor*> (this))
        p->getDispatcher().setNumAttributes (p->getNumParameters());
}

void DspNetwork::Holder::selectActiveNetwork (DspNetwork* n)
{
    // Both pointers change in one write section, so a reader holding the read lock doesn't see the
    // switch half done.
    vezu::SimpleReadWriteLock::ScopedWriteLock sl (networkLock);
    activeNetwork = n;
    audioNetwork.store (n, std::memory_order_release);
    updateAttributeCount();
}

void DspNetwork::Holder::clearAllNetworks()
{
    // Swapping with an empty list keeps the write section short: the old networks stay alive in
    // this local until both pointers are null and the lock is released.
    juce::ReferenceCountedArray<DspNetwork> released;

    {
        vezu::SimpleReadWriteLock::ScopedWriteLock sl (networkLock);
        released.swapWith (networks);
        activeNetwork = nullptr;
        audioNetwork.store (nullptr, std::memory_order_release);
    }

    // Networks are destroyed here, outside the lock.
    released.clear();
}

void DspNetwork::Holder::restoreNetworks (const juce::ValueTree& state)
{
    const auto list = state.getChildWithName (networksId);

    // A state without the child leaves the present networks in place, whereas an empty "Networks"
    // child clears them.
    if (!list.isValid())
        return;

    clearAllNetworks();

    for (const auto& child : list)
    {
        auto description = child;

        // An entry with only an id, such as "reverb", is looked up among the embedded networks;
        // one with children already carries its whole description.
        if (child.getNumChildren() == 0)
        {
            const auto id = child[PropertyIds::ID].toString();
            auto* mc = getHolderMainController();

            if (auto* fh = getActiveFileHandler (mc))
                description = fh->getEmbeddedNetworkTree (id);
            else
                description = {};

            if (!description.isValid())
            {
                // One missing network must not take the others with it.
                if (mc != nullptr)
                    hostOf (mc)->writeToConsole ("Can't find the DSP network `" + id + "`: it is left out", 1);

                continue;
            }
        }

        // A ValueTree is a handle to shared data, so without the copy later edits of the network
        // would also change the saved state or the embedded tree. Since addNetwork selects what it
        // adds, the last restored network ends up active.
        addNetwork (description.createCopy());
    }
}

void DspNetwork::Holder::saveNetworks (juce::ValueTree& state) const
{
    if (networks.isEmpty())
        return;

    juce::ValueTree list (networksId);

    // A tree can have only one parent, and the copy also keeps the saved state apart from later
    // edits.
    for (auto* n : networks)
        list.appendChild (n->getValueTree().createCopy(), nullptr);

    state.appendChild (list, nullptr);
}

void DspNetwork::Holder::setVoiceKillerToUse (diza::Types::VoiceResetter* r)
{
    if (!isPolyphonic())
        return;

    // Stored even when no network is active yet, for addNetwork to pass on.
    voiceResetter = r;

    if (auto* n = activeNetwork.get(); n != nullptr && n->isPolyphonic())
        n->getPolyHandler()->voiceResetter = r;
}

void DspNetwork::Holder::connectRuntimeTargets (vezu::Processor*)
{
    // Reaches the nodes of the active network alone; the other networks in the list are left as
    // they are.
    if (auto* n = activeNetwork.get())
        for (auto* node : n->nodes)
            node->connectToRuntimeTarget (true);
}

void DspNetwork::Holder::disconnectRuntimeTargets (vezu::Processor*)
{
    if (auto* n = activeNetwork.get())
        for (auto* node : n->nodes)
            node->connectToRuntimeTarget (false);
}

// The default is returned both without an active network and when that network doesn't forward its
// controls.
vezu::ScriptParameterHandler*
DspNetwork::Holder::getCurrentParameterHandler (vezu::ScriptParameterHandler* defaultHandler)
{
    // Asked by attribute changes on any thread, the audio thread included.
    if (auto* n = getActiveNetworkForAudio(); n != nullptr && n->isForwardingControlsToParameters())
        return &n->getParameterHandler();

    return defaultHandler;
}

} // namespace radedodade
