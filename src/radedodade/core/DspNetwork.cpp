/*
 * Sets up a network from its description, keeps it in step with later edits and takes it down
 * again. The constructor fills in missing properties, makes the factories, builds the root node
 * from the first child tree and only then starts listening to the description, runs the queued
 * post-init functions and refreshes the modulation. Nodes and connections that need something not
 * built yet queue a function, which is tried at each run until it succeeds. The parameter handler
 * passes the holder's indexed parameter access on to the root node. Destruction cuts the listeners
 * before the nodes go, because nodes still reach into the network while they are released.
 */
#include "radedodade/core/DspNetwork.h"
#include "radedodade/containers/DeferredRebuild.h"
#include "radedodade/core/RingBufferPropertyObjects.h"
#include "radedodade/core/DspNetworkFaustManager.h"
#include "radedodade/core/DspNetworkSelection.h"
#include "radedodade/routing/GlobalRoutingManager.h"
#include "radedodade/routing/LocalCable.h"

#include "control/ModuleHost.h"
#include "runtime/containers/ExternalDataHolder.h"

namespace radedodade
{

namespace
{
const juce::Identifier versionId ("Version");
constexpr int numConstantSlots = 2;
// The length of one undo step: edits between two ticks of this timer are undone together.
constexpr int undoTransactionMilliseconds = 1500;

vezu::MainController* getMainControllerOf (DspNetwork::Holder* h)
{
    return h != nullptr ? h->getHolderMainController() : nullptr;
}
} // namespace

/** Writes the console line for control sends that spent their budget. A send may be cut on the
    audio thread, which only sets a flag: one timer, shared by every network alive, looks at it
    on the message thread and writes once to the console of a network that has one. */
class DspNetwork::SendCutMonitor final : private juce::Timer
{
public:
    SendCutMonitor() { startTimer (100); }
    ~SendCutMonitor() override { stopTimer(); }

    void add (DspNetwork* n)
    {
        // The lock is held by the timer during its whole pass, so a network that removes itself
        // waits until the pass has finished and is not used after its destructor goes on.
        const juce::ScopedLock sl (lock);
        networks.addIfNotAlreadyThere (n);
    }

    void remove (DspNetwork* n)
    {
        const juce::ScopedLock sl (lock);
        networks.removeFirstMatchingValue (n);
    }

private:
    void timerCallback() override
    {
        // The flag is shared by all networks, so it is looked at once per tick, before the list is
        // locked.
        if (!parameter::send_scope::takeCutReport())
            return;

        const juce::ScopedLock sl (lock);

        for (auto* n : networks)
        {
            if (auto* host = n->getModuleHost())
            {
                host->writeToConsole (n->getId() + ": control nodes drive each other along too many paths: a "
                                                   "value stopped on its way, the targets past that point "
                                                   "keep their last values",
                                      1);
                // One line is enough for one report; without this return each network with a
                // console would repeat it.
                return;
            }
        }
    }

    juce::CriticalSection lock;
    juce::Array<DspNetwork*> networks;
};

//==============================================================================
// Watches the whole description synchronously: node lists (order, errors of removed nodes),
// the root's parameter list, "Connections" lists and "ExternalModulation" (modulation record).
class DspNetwork::DescriptionListener : private juce::ValueTree::Listener
{
public:
    explicit DescriptionListener (DspNetwork& n) : network (n) { network.data.addListener (this); }
    ~DescriptionListener() override { network.data.removeListener (this); }

private:
    bool isRootParameterList (const juce::ValueTree& t) const
    {
        // The root is null while its constructor-time build has not finished or has failed; no
        // list counts as the root's then.
        return network.root != nullptr && t == network.root->getValueTree().getChildWithName (PropertyIds::Parameters);
    }

    bool isRootConnectionList (const juce::ValueTree& t) const
    {
        // Climbs from the Connections list over its Parameter to the Parameters list, so only
        // connections of the root's own parameters match, not those of nested containers.
        return t.getType() == PropertyIds::Connections && isRootParameterList (t.getParent().getParent());
    }

    void childChanged (juce::ValueTree& parent, juce::ValueTree& child, bool wasAdded)
    {
        if (parent.getType() == PropertyIds::Nodes)
        {
            // Only a node that exists: with a creation target active, allowing creation would
            // build a new node for the tree that is leaving, into the target's list, just to
            // clear errors it cannot have.
            if (!wasAdded)
                if (auto* n = network.getNodeForValueTree (child, false))
                    network.errorHandler.removeError (n, Error::AllClearable);

            // Runs for added and removed nodes alike, since both change the order of the signal
            // path.
            network.sortNodeList();
        }
        else if (isRootParameterList (parent))
        {
            // The holder shows the parameters of its active network only, so a network in the
            // background must not change its attribute count.
            if (auto* h = network.getParentHolder(); h != nullptr && h->getActiveNetwork() == &network)
                h->updateAttributeCount();

            network.refreshModulation();
        }
        else if (isRootConnectionList (parent) && child.getType() == PropertyIds::Connection)
        {
            network.refreshModulation();
        }
    }

    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override
    {
        childChanged (parent, child, true);
    }

    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int) override
    {
        childChanged (parent, child, false);
    }

    void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override
    {
        // Moving a node within its list sends neither an add nor a remove, so the order is
        // refreshed here as well.
        if (parent.getType() == PropertyIds::Nodes)
            network.sortNodeList();
    }

    void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& id) override
    {
        // Accepted on any tree of the description, while the block size below counts only on the
        // network's own top tree.
        if (id == PropertyIds::ExternalModulation)
            network.refreshModulation();
        else if (id == PropertyIds::ModulationBlockSize && t == network.data)
            network.updateModulationBlockSize();
    }

    DspNetwork& network;
};

//==============================================================================
DspNetwork::DspNetwork (juce::ValueTree d, Holder* parent, bool isPoly)
    : ConstScriptingObject (parent != nullptr ? parent->getHolderScriptProcessor() : ProcessorReference(),
                            numConstantSlots),
      ControlledObject (getMainControllerOf (parent)), data (d), polyphonic (isPoly), errorHandler (this),
      polyHandler (isPoly)
{
    // Every display buffer a node hands out gets the property object its writer asks for.
    vezu::registerRingBufferPropertyObjects();

    parentHolder = parent;
    builtWithHolder = parent != nullptr;
    // Null both without a holder and for a holder that offers no external data.
    externalDataHolder = dynamic_cast<diza::ExternalDataHolder*> (parent);

    // Before the nodes: their rebuilds count into it.
    pendingRebuilds = parent != nullptr ? parent->pendingRebuilds : new DeferredRebuild::PendingCount();
    faustManager = std::make_unique<FaustManager> (*this);
    selection = new Selection();

    // Without a main controller no routing manager can ever appear, so nothing waits for one.
    if (auto* mc = getMainController())
        addPostInitFunction (
            [this, mc]
            {
                // False while there is no routing manager yet, which keeps the function queued, so
                // the link is made at the first post-init run after one appears.
                globalRoutingLink = routing::GlobalRoutingManager::getIfExists (mc);
                return globalRoutingLink != nullptr;
            });

    if (auto* host = getModuleHost())
    {
        host->addTempoListener (&tempoSyncer);
        // Remembered so that the destructor only unregisters what was registered.
        tempoSyncerRegistered = true;
    }

    polyHandler.tempoSyncer = &tempoSyncer;

    const auto setDefault = [this] (const juce::Identifier& id, const juce::var& v)
    {
        // Only fills gaps: a value stored in the description wins. The null undo manager keeps
        // these defaults out of the undo history.
        if (!data.hasProperty (id))
            data.setProperty (id, v, nullptr);
    };

    setDefault (PropertyIds::AllowCompilation, false);
    setDefault (PropertyIds::AllowPolyphonic, polyphonic);
    setDefault (PropertyIds::CompileChannelAmount, 2);
    setDefault (PropertyIds::ModulationBlockSize, 0);
    setDefault (PropertyIds::HasTail, true);
    setDefault (PropertyIds::SuspendOnSilence, false);

    // Bound after the defaults above, so both values find their property in place.
    hasTailValue.referTo (data, PropertyIds::HasTail, getUndoManager(), true);
    suspendOnSilenceValue.referTo (data, PropertyIds::SuspendOnSilence, getUndoManager(), false);

    setDefault (versionId, "0.0.0");

    // Has to come before the root is built, since nodes are created through the factories.
    ownedFactories = NodeFactory::createFactories (this, parent != nullptr);

    // factoryList holds plain pointers; ownedFactories keeps the objects alive.
    for (auto& f : ownedFactories)
        factoryList.add (f.get());

    // Creates the shared cable manager up front, before any node of the tree is built.
    getSharedObject<routing::local_cable_base::Manager>();

    // Taken once from the description. Later root renames are compared with this copy in
    // checkRootId.
    networkId = data[PropertyIds::ID].toString();

    registerScriptMethods();
    selectionUpdater = std::make_unique<SelectionUpdater> (*this);
    sendCutMonitor = std::make_unique<juce::SharedResourcePointer<SendCutMonitor>>();
    (*sendCutMonitor)->add (this);

    const auto rootTree = data.getChild (0);

    if (rootTree.isValid())
        root = buildNodeFromTree (true, rootTree, true);

    // A bare description (a context for nodes made by hand) asks for nothing; a root that cannot
    // be built keeps the network silent through its error.
    if (rootTree.isValid() && root == nullptr)
    {
        // Nothing can run without a root: the error keeps the network silent.
        const auto path = rootTree[PropertyIds::FactoryPath].toString();
        reportBuildError ("Error at node `" + networkId + "`:  \n> Can't create node with factory path `" + path + "`");
    }
    else if (root != nullptr)
    {
        sortNodeList();
        rootIdListener.setCallback (root->getValueTree(), { PropertyIds::ID },
                                    vezu::valuetree::AsyncMode::Asynchronously,
                                    [this] (const juce::Identifier&, const juce::var& v) { checkRootId (v); });
    }

    // Created after the root, so tree changes made while building do not arrive here as edits.
    descriptionListener = std::make_unique<DescriptionListener> (*this);
    modulationRetry = std::make_unique<DeferredRebuild> (this, [this] { applyModulationChange (0); });

    // The root is set by now, so an error thrown by a queued function without an owner can be
    // shown on it.
    runPostInitFunctions();
    refreshModulation();
}

DspNetwork::~DspNetwork()
{
    modulationDestroyed = true;
    modulationRetry = nullptr;
    modulationRecord.reset();
    // Goes before the nodes: their clean-up may still write to the description, and that must not
    // start a modulation refresh or a sort in a network that is being taken down.
    descriptionListener = nullptr;
    rootIdListener.clear();

    stopTimer();
    (*sendCutMonitor)->remove (this);

    // Nodes reach back into the network while they go; release them before its members.
    root = nullptr;
    selectionUpdater = nullptr;
    // The remaining references to nodes go after the root, and before the factories and shared
    // objects those nodes may use.
    nodes.clear();
    factoryList.clear();
    sharedObjects.clear();

    if (tempoSyncerRegistered)
        if (auto* host = getModuleHost())
            host->removeTempoListener (&tempoSyncer);

    masterReference.clear();
    currentHolder = nullptr;
    faustManager = nullptr;

    // A change message may be on its way: the selection goes where it is delivered.
    if (!juce::MessageManager::existsAndIsCurrentThread())
        juce::MessageManager::callAsync ([s = std::move (selection)] {});

    // Releases the selection directly on the message thread. Elsewhere it was moved into the
    // message above and nothing is left to release here.
    selection = nullptr;
}

DspNetwork::Holder* DspNetwork::getParentHolder() const
{
    return parentHolder.get();
}

diza::ExternalDataHolder* DspNetwork::getExternalDataHolder() const
{
    return externalDataHolder.get();
}

bool DspNetwork::isBeingDebugged() const
{
    auto* h = getParentHolder();
    // Compares with the holder's active network, so a network without a holder answers false.
    return h != nullptr && h->getActiveNetwork() == this;
}

juce::UndoManager* DspNetwork::getUndoManager (bool returnIfPending)
{
    if (!undoEnabled)
        return nullptr;

    // While an undo or redo runs, listeners react with edits of their own. Recording those would
    // disturb the history being replayed, so they get null and write directly, unless the caller
    // asks for the manager anyway.
    if (undoManager.isPerformingUndoRedo() && !returnIfPending)
        return nullptr;

    return &undoManager;
}

void DspNetwork::setEnableUndoManager (bool shouldBeEnabled)
{
    undoEnabled = shouldBeEnabled;

    // The timer exists only to split the history into steps, so it runs only while undo is
    // enabled.
    if (undoEnabled)
        startTimer (undoTransactionMilliseconds);
    else
        stopTimer();
}

void DspNetwork::timerCallback()
{
    // The ticks are not tied to the edits: two edits shortly after one another become two steps if
    // a tick falls between them.
    undoManager.beginNewTransaction();
}

NodeBase::Holder* DspNetwork::getCurrentHolder() noexcept
{
    // A creation target set for the moment takes new nodes; otherwise the network itself holds
    // them.
    if (auto* h = currentHolder.get())
        return h;

    return this;
}

void DspNetwork::runPostInitFunctions()
{
    // Failed functions are collected apart from the queue. Putting them back inside the loop would
    // run them again at once and it might never end.
    juce::Array<PostInitFunction> waiting;

    // Functions queued by the ones that run (or by another thread meanwhile) run in this run too.
    for (;;)
    {
        juce::Array<PostInitFunction> batch;

        {
            // The lock covers only the swap. The functions run without it, so they can queue more
            // functions themselves.
            const juce::ScopedLock sl (postInitLock);
            batch.swapWith (postInitFunctions);
        }

        if (batch.isEmpty())
            break;

        for (auto& item : batch)
        {
            bool done = false;

            // A check that fails stays queued and runs again at the next run; the others go on.
            try
            {
                done = item.f();
            }
            catch (const Error& e)
            {
                // The error goes to the node that queued the function if it still exists, else to
                // the root, and to the network as a whole when there is no root either.
                auto* node = item.owner != nullptr ? item.owner.get() : root.get();

                if (node != nullptr)
                    errorHandler.addError (node, e);
                else
                    errorHandler.addNetworkError (e, Error::getErrorMessage (e));
            }

            // A function that threw counts as not done as well, because the flag was never set.
            if (!done)
                waiting.add (std::move (item));
        }
    }

    if (waiting.isEmpty())
        return;

    const juce::ScopedLock sl (postInitLock);
    // The unfinished functions go in front of those queued meanwhile, so the next run keeps the
    // order of queuing.
    waiting.addArray (postInitFunctions);
    postInitFunctions.swapWith (waiting);
}

void DspNetwork::checkRootId (const juce::var& rootId)
{
    if (root == nullptr)
        return;

    // With a network id of "delay1", renaming the root to "main" raises the error and renaming it
    // back to "delay1" clears it.
    if (rootId.toString() != networkId)
    {
        errorHandler.addError (root.get(), Error{ Error::ValueMismatch, 0, 0 },
                               "ID mismatch between DSP network file and root container.  \n> Rename the root "
                               "container back to `" +
                                   networkId + "` in order to clear this error.");
    }
    else
    {
        errorHandler.removeError (root.get(), Error::ValueMismatch);
    }
}

void DspNetwork::reportBuildError (const juce::String& text)
{
    // The error is stored even without a module host; the console line is an extra for networks
    // that have one.
    errorHandler.addNetworkError (Error{ Error::InitialisationError, 0, 0 }, text);

    if (auto* host = getModuleHost())
        host->writeToConsole (networkId + ": " + text, 1);
}

void DspNetwork::showChildBuildError (const juce::String& text)
{
    // A message window belongs to the message thread, so a call from another thread shows nothing.
    if (!juce::MessageManager::existsAndIsCurrentThread())
        return;

    if (auto* host = getModuleHost())
        host->showMessageWindow ("Error", text, 3);
}

//==============================================================================
// A gone network answers like one without a root node: no parameters.
static NodeBase* getNetworkParameterHandlerRoot (const juce::WeakReference<DspNetwork>& n)
{
    return n != nullptr ? n->getRootNode() : nullptr;
}

juce::Identifier DspNetwork::NetworkParameterHandler::getParameterId (int index) const
{
    if (auto* r = getNetworkParameterHandlerRoot (network))
        if (auto* p = r->getParameterFromIndex (index))
            return juce::Identifier (p->getId());

    return {};
}

int DspNetwork::NetworkParameterHandler::getParameterIndexForId (const juce::Identifier& id) const
{
    if (auto* r = getNetworkParameterHandlerRoot (network))
        for (int i = 0; i < r->getNumParameters(); ++i)
            if (r->getParameterFromIndex (i)->getId() == id.toString())
                return i;

    return -1;
}

int DspNetwork::NetworkParameterHandler::getNumParameters() const
{
    auto* r = getNetworkParameterHandlerRoot (network);
    return r != nullptr ? r->getNumParameters() : 0;
}

void DspNetwork::NetworkParameterHandler::setParameter (int index, float newValue)
{
    // Goes to the parameter's dynamic target, so what the parameter drives gets the value. An
    // index without a parameter is ignored.
    if (auto* r = getNetworkParameterHandlerRoot (network))
        if (auto* p = r->getParameterFromIndex (index))
            p->forwardToDynamicTarget ((double) newValue);
}

float DspNetwork::NetworkParameterHandler::getParameter (int index) const
{
    if (auto* r = getNetworkParameterHandlerRoot (network))
        if (auto* p = r->getParameterFromIndex (index))
            return (float) p->getValue();

    // The same value a parameter at zero gives, so callers that must tell the two apart have to
    // check the index first.
    return 0.0f;
}

std::optional<juce::Range<double>> DspNetwork::NetworkParameterHandler::getParameterRange (int index) const
{
    if (auto* r = getNetworkParameterHandlerRoot (network))
        if (auto* p = r->getParameterFromIndex (index))
        {
            // Only the two limits are passed on; step size and skew stay with the parameter.
            const auto range = p->getRangeObject();
            return juce::Range<double> ((double) range[PropertyIds::MinValue], (double) range[PropertyIds::MaxValue]);
        }

    // An empty optional means there is no such parameter or no root, which a default range could
    // not express.
    return std::nullopt;
}

} // namespace radedodade
