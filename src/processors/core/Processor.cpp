/*
 * Holds the state that the modules of the tree share and tells listeners when it changes. The id,
 * attribute and bypass setters store the value first and then send through the dispatcher, whose
 * source has this object as its owner, so that the nested listener classes can turn an event back
 * into the module. Parent links, audio activity and deletion marks travel down through the virtual
 * child accessors, while a deferred update looks upwards for an ancestor that already has one
 * pending. Delete listeners are copied under their lock and called outside it.
 */
#include "processors/core/Processor.h"

#include "control/ModuleHost.h"
#include "processors/chains/Chain.h"
#include "processors/chains/ChainTypeRecords.h"
#include "processors/modulators/ModulationQueries.h"
#include "processors/state/ModuleStateTree.h"

namespace vezu
{

namespace
{
// Casts by number, so it holds only while both enums give the same value to the same kind of
// notification.
dispatch::DispatchType toDispatchType (juce::NotificationType n)
{
    return static_cast<dispatch::DispatchType> ((int) n);
}

// The order has to follow the editor state indexes, since a state such as Solo finds its name by
// position. The static array builds the identifiers once for all modules.
const juce::Identifier& editorStateName (int index)
{
    static const juce::Identifier names[] = { "Folded", "BodyShown", "Visible", "Solo" };
    return names[index];
}
} // namespace

// Construction ---------------------------------------------------------------------------------

Processor::Processor (ModuleHost* mc, const juce::String& newId, int voices)
    : ControlledObject (mc), dispatcher (mc->getProcessorHandler(), this, dispatch::HashedCharPtr (newId)),
      destructionHook (mc->getModuleDestructionHook()), numVoices (voices), id (newId)
{
    for (auto& d : displayValues)
        d.store (0.0f);

    // Has to come before the defaults below: an index without an identifier yields a null one, and
    // setEditorState drops the value for it.
    for (int i = 0; i < numEditorStates; ++i)
        editorStateIdentifiers.add (editorStateName (i));

    setEditorState (BodyShown, true);
    setEditorState (Visible, true);
    setEditorState (Solo, false);

    idAsIdentifier = isValidId (newId) ? juce::Identifier (newId) : juce::Identifier();

    oldBroadcaster.attachToUpdater (mc->getGlobalUIUpdater());

    // The handle that weak references share exists from the start, so that the audio thread
    // (the debug log's entries) can take a reference without allocating.
    masterReference.getSharedPointer (this);
}

Processor::~Processor()
{
    oldBroadcaster.removeAllChangeListeners();

    // Before the weak references go: the host finds what refers to this module by them. A host
    // in its teardown has closed the hook and is never called.
    if (auto* host = destructionHook->load())
        host->moduleDestroyed (this);

    // From here on weak references to the module give null, which the listener destructors test
    // before they unregister from it.
    masterReference.clear();
}

// Identity -------------------------------------------------------------------------------------

bool Processor::isValidId (const juce::String& text)
{
    // The empty check is needed, as containsOnly accepts an empty string. "Sine_1" passes; "Sine
    // 1" fails because of the space, and such an id is kept as text with a null identifier.
    return text.isNotEmpty() &&
           text.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-:#@$%");
}

juce::String Processor::getId() const
{
    // The copy is made under the lock, so a caller on another thread gets either the old or the
    // new text while setId replaces it.
    const juce::SpinLock::ScopedLockType sl (idLock);
    return id;
}

juce::Identifier Processor::getIDAsIdentifier() const
{
    const juce::SpinLock::ScopedLockType sl (idLock);
    return idAsIdentifier;
}

void Processor::setId (const juce::String& newId)
{
    // Made before the lock is taken, as creating an identifier goes through the shared string pool
    // and threads waiting on a spin lock burn CPU time.
    const auto newIdentifier = isValidId (newId) ? juce::Identifier (newId) : juce::Identifier();

    {
        // Text and identifier change under one lock, so neither can be read while it is being
        // written. Two separate getter calls may still straddle a change.
        const juce::SpinLock::ScopedLockType sl (idLock);
        id = newId;
        idAsIdentifier = newIdentifier;
    }

    // The source keeps its own copy of the text.
    dispatcher.setId (dispatch::HashedCharPtr (newId));
}

// Attributes -----------------------------------------------------------------------------------

void Processor::updateNumAttributes (int numAttributes)
{
    // -1 asks the module for its own parameter count; other negative numbers end up as 0
    // attributes.
    if (numAttributes == -1)
        numAttributes = getNumParameters();

    dispatcher.setNumAttributes (juce::jmax (0, numAttributes));
}

void Processor::setAttribute (int index, float value, juce::NotificationType n)
{
    // Applied before any early return, so a suppressed or silent call still changes the value, and
    // a listener that reads the attribute back finds the new one.
    applyAttribute (index, value);

    // The message carries a 16-bit index. Without the range check, 65536 would wrap to 0 and
    // announce a change of the wrong attribute.
    if (suppressNotifications.load() || n == juce::dontSendNotification || !juce::isPositiveAndBelow (index, 65536))
        return;

    dispatcher.sendAttributeChange ((juce::uint16) index, toDispatchType (n));
}

juce::Identifier Processor::getIdentifierForParameterIndex (int index) const
{
    return juce::isPositiveAndBelow (index, parameterNames.size()) ? parameterNames.getReference (index)
                                                                   : juce::Identifier();
}

int Processor::getParameterIndexForIdentifier (const juce::Identifier& name) const
{
    // Gives -1 for an unknown name, and the first index if a name occurs twice.
    return parameterNames.indexOf (name);
}

// Bypass and preparation -----------------------------------------------------------------------

void Processor::setBypassed (bool shouldBeBypassed, juce::NotificationType n)
{
    // Setting the current state again neither resets the meters nor sends a message.
    if (bypassed.load() == shouldBeBypassed)
        return;

    bypassed.store (shouldBeBypassed);

    // Done in both directions, so that no level from before the switch stays on the meters.
    for (auto& d : displayValues)
        d.store (0.0f);

    dispatcher.setBypassed (shouldBeBypassed, toDispatchType (n));
}

void Processor::connectRuntimeTargets (const RuntimeTargetCallback& callback, bool connect)
{
    if (auto* mc = getModuleHost())
        mc->connectRuntimeTargets (callback, connect);
}

void Processor::prepareToPlay (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = newBlockSize;
}

// Slots 0 to 3 hold inL, outL, inR and outR, as setDisplayValues writes them. The four loads are
// independent, so one result may mix levels of two neighbouring blocks.
Processor::DisplayValues Processor::getDisplayValues() const noexcept
{
    constexpr auto order = std::memory_order_relaxed;
    return { displayValues[0].load (order), displayValues[1].load (order), displayValues[2].load (order),
             displayValues[3].load (order) };
}

void Processor::setDisplayValues (const DisplayValues& v) noexcept
{
    // Meter levels, each one on its own: no order with anything else is needed, and the audio
    // thread writes them for every effect in every block.
    constexpr auto order = std::memory_order_relaxed;
    displayValues[0].store (v.inL, order);
    displayValues[1].store (v.outL, order);
    displayValues[2].store (v.inR, order);
    displayValues[3].store (v.outR, order);
}

// Editor states --------------------------------------------------------------------------------

void Processor::setEditorState (const juce::Identifier& state, const juce::var& value)
{
    // A null identifier comes from getEditorStateForIndex for an index out of range; such a write
    // is ignored.
    if (state.isValid())
        editorStateValues.set (state, value);
}

void Processor::setEditorState (int index, bool value)
{
    setEditorState (getEditorStateForIndex (index), juce::var (value));
}

bool Processor::getEditorState (int index) const
{
    return (bool) getEditorState (getEditorStateForIndex (index));
}

juce::var Processor::getEditorState (const juce::Identifier& state) const
{
    if (auto* v = editorStateValues.getVarPointer (state))
        return *v;

    // A state that was never set gives a void var, which the bool overload reads as false.
    return {};
}

juce::Identifier Processor::getEditorStateForIndex (int index) const
{
    return juce::isPositiveAndBelow (index, editorStateIdentifiers.size()) ? editorStateIdentifiers.getReference (index)
                                                                           : juce::Identifier();
}

// Tree links -----------------------------------------------------------------------------------

void Processor::setParentProcessor (Processor* newParent)
{
    parent = newParent;

    // The children are linked to this module again, not to the new parent, and each call repeats
    // this for its own children, so the links of the whole subtree are renewed.
    for (int i = 0; i < getNumChildProcessors(); ++i)
        if (auto* c = getChildProcessor (i))
            c->setParentProcessor (this);
}

bool Processor::isConnectedToModuleTree() const
{
    // Only the direct parent counts here. The main synth chain has no parent, so it is recognised
    // by comparing it with the host's root module.
    if (parent.get() != nullptr)
        return true;

    auto* mc = const_cast<ModuleHost*> (getModuleHost());
    return mc != nullptr && mc->getMainSynthChainModule() == static_cast<const EngineModule*> (this);
}

void Processor::setConstrainerForInternalChains (FactoryType::Constrainer* c)
{
    static const auto modulatorChainType = ChainTypeRecords::modulatorChain.getType();

    // Relies on the internal chains being the first children: with two of them, indexes 0 and 1
    // are visited and later children are left alone.
    for (int i = 0; i < getNumInternalChains(); ++i)
    {
        auto* child = getChildProcessor (i);

        if (child == nullptr || child->getType() != modulatorChainType)
            continue;

        if (auto* chain = dynamic_cast<Chain*> (child))
        {
            if (auto* f = chain->getFactoryType())
                f->setConstrainer (c, false);

            // Modulators can have internal chains too, so the constrainer also reaches the chains
            // nested inside them.
            for (int m = 0; m < child->getNumChildProcessors(); ++m)
                if (auto* modulator = child->getChildProcessor (m))
                    modulator->setConstrainerForInternalChains (c);
        }
    }
}

void Processor::setAudioActiveRecursive (bool shouldBeActive)
{
    audioActive.store (shouldBeActive);

    for (int i = 0; i < getNumChildProcessors(); ++i)
        if (auto* c = getChildProcessor (i))
            c->setAudioActiveRecursive (shouldBeActive);
}

void Processor::markPendingDeletionRecursive()
{
    // Sets flags only, this module before its children; nothing is deleted or unlinked here.
    pendingDeletion.store (true);

    for (int i = 0; i < getNumChildProcessors(); ++i)
        if (auto* c = getChildProcessor (i))
            c->markPendingDeletionRecursive();
}

// Delete listeners and deferred update ----------------------------------------------------------

void Processor::addDeleteListener (DeleteListener* l)
{
    const juce::ScopedLock sl (deleteListenerLock);

    // A listener added twice is stored once, so it gets one call for each event.
    for (const auto& existing : deleteListeners)
        if (existing.get() == l)
            return;

    deleteListeners.add (l);
}

void Processor::removeDeleteListener (DeleteListener* l)
{
    const juce::ScopedLock sl (deleteListenerLock);
    deleteListeners.removeIf ([l] (const juce::WeakReference<DeleteListener>& w) { return w.get() == l; });
}

void Processor::sendDeleteMessage()
{
    // Calling from a copy lets a listener add or remove itself without the lock being held. The
    // weak references skip a listener that an earlier callback destroyed.
    juce::Array<juce::WeakReference<DeleteListener>> copy;

    {
        const juce::ScopedLock sl (deleteListenerLock);
        copy = deleteListeners;
    }

    for (int i = copy.size(); --i >= 0;)
        if (auto* l = copy.getReference (i).get())
            l->processorDeleted (this);
}

void Processor::postDeferredUpdate()
{
    // One pending update on this module or on an ancestor is enough: its job will refresh this
    // part too, so many requests in a row queue a single job.
    for (auto* p = this; p != nullptr; p = p->getParentProcessor())
        if (p->deferredUpdatePending.load())
            return;

    deferredUpdatePending.store (true);

    // The job captures nothing and gets the module as its argument. The cast back goes through
    // EngineModule, the same way the module became a Dispatchable.
    auto job = [] (Dispatchable* d)
    {
        auto* p = static_cast<Processor*> (static_cast<EngineModule*> (d));

        // The topmost module whose update is still pending covers everything below it.
        auto* top = p;

        // The walk does not stop at the first pending ancestor but goes on to the root, so the
        // last match is the topmost one, even with idle modules in between.
        for (auto* a = p->getParentProcessor(); a != nullptr; a = a->getParentProcessor())
            if (a->deferredUpdatePending.load())
                top = a;

        juce::Array<juce::WeakReference<DeleteListener>> listeners;

        {
            const juce::ScopedLock sl (top->deleteListenerLock);
            listeners = top->deleteListeners;
        }

        for (auto& l : listeners)
            if (auto* dl = l.get())
                dl->updateChildEditorList (true);

        // Cleared after the listeners ran, so a request this module makes from inside
        // updateChildEditorList returns early. Clearing goes up only while the parents are pending
        // without a gap: if C posts and then its grandparent A, C's job notifies A's listeners,
        // clears C and stops at the idle parent B, and A's flag waits for A's own job.
        if (p->deferredUpdatePending.load())
        {
            p->deferredUpdatePending.store (false);

            for (auto* a = p->getParentProcessor(); a != nullptr && a->deferredUpdatePending.load();
                 a = a->getParentProcessor())
                a->deferredUpdatePending.store (false);
        }

        return Dispatchable::Status::OK;
    };

    getModuleHost()->dispatchJob (this, job);
}

void Processor::postDeferredUpdateOfParent()
{
    if (auto* p = getParentProcessor())
        p->postDeferredUpdate();
}

void Processor::sendOtherChangeMessage (int changeType, juce::NotificationType n)
{
    // Valid change types are 0 to 5; others are dropped before the cast to 8 bits could turn them
    // into a different type.
    if (!juce::isPositiveAndBelow (changeType, 6))
        return;

    if (auto* sender = dispatcher.getSlotSender (2))
        sender->sendChange ((juce::uint8) changeType, toDispatchType (n));
}

void Processor::addBypassListener (BypassListener* l, dispatch::DispatchType n)
{
    // Remembered so that the listener's destructor can take it off this module, if the module
    // still exists by then.
    l->registeredAt = this;
    dispatcher.addBypassListener (l->listener, n);
}

void Processor::removeBypassListener (BypassListener* l)
{
    dispatcher.removeBypassListener (l->listener);
    l->registeredAt = nullptr;
}

// Listeners ------------------------------------------------------------------------------------

namespace
{
// Leads from the dispatch library's Processor, a different class of the same name, to the module
// that owns it. A null source or an owner of another kind gives null, and the callers then drop
// the event.
Processor* ownerOf (dispatch::library::Processor* source)
{
    return source != nullptr ? dynamic_cast<Processor*> (source->getOwner()) : nullptr;
}
} // namespace

Processor::BypassListener::BypassListener (dispatch::RootObject& root)
    : listener (root, this, [this] (dispatch::library::Processor* s, bool b) { onBypass (s, b); })
{
}

Processor::BypassListener::~BypassListener()
{
    if (auto* p = registeredAt.get())
        p->removeBypassListener (this);
}

void Processor::BypassListener::onBypass (dispatch::library::Processor* source, bool b)
{
    if (auto* p = ownerOf (source))
        bypassStateChanged (p, b);
}

juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction> Processor::getChainOutputQuery (int) const
{
    return nullptr;
}

Processor::AttributeListener::AttributeListener (dispatch::RootObject& root)
    : listener (root, this, [this] (dispatch::library::Processor* s, juce::uint16 i) { onAttribute (s, i); })
{
}

Processor::AttributeListener::~AttributeListener()
{
    unregister();
}

void Processor::AttributeListener::registerAt (Processor* p, const juce::Array<juce::uint16>& indexes,
                                               dispatch::DispatchType n)
{
    // A listener serves one module at a time, so the old registration goes first. A null module or
    // an empty index list therefore just unregisters.
    unregister();

    if (p == nullptr || indexes.isEmpty())
        return;

    p->getDispatcher().addAttributeListener (listener, indexes.begin(), indexes.size(), n);
    registeredAt = p;
}

void Processor::AttributeListener::unregister()
{
    // May be called repeatedly: without a registration, or once the module is gone, there is
    // nothing to detach.
    if (auto* p = registeredAt.get())
        p->getDispatcher().removeAttributeListener (listener);

    registeredAt = nullptr;
}

void Processor::AttributeListener::onAttribute (dispatch::library::Processor* source, juce::uint16 index)
{
    if (auto* p = ownerOf (source))
        attributeChanged (p, (int) index);
}

// Registered for its whole life, from here to the destructor. The module must not be null, as its
// dispatcher is read at once.
Processor::OtherListener::OtherListener (Processor* p, int slot)
    : processor (p), listener (p->getDispatcher().getManager().getRootObject(), this,
                               [this] (dispatch::library::Processor* s) { onOther (s); })
{
    // The slot is limited to 0 to 255 before the cast; 256 would otherwise wrap to slot 0.
    listener.registerAt (p->getDispatcher(), (juce::uint8) juce::jlimit (0, 255, slot),
                         dispatch::sendNotificationAsync);
}

Processor::OtherListener::~OtherListener()
{
    if (auto* p = processor.get())
        p->getDispatcher().removeListener (listener, dispatch::sendNotification);
}

void Processor::OtherListener::onOther (dispatch::library::Processor* source)
{
    if (auto* p = ownerOf (source))
        otherChange (p);
}

// RestorableObject -----------------------------------------------------------------------------

juce::ValueTree Processor::exportAsValueTree() const
{
    return ModuleStateTree::exportBase (*this);
}

void Processor::restoreFromValueTree (const juce::ValueTree& v)
{
    ModuleStateTree::restoreBase (*this, v);
}

} // namespace vezu
