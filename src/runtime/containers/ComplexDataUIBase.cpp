/*
 * Passes position and updater calls of a data object on to its embedded updater, holds the one
 * function that builds editors for the whole process, and tracks which data object a follower
 * uses. Editors can be built only after ComplexDataEditorFactory::set has stored a function. A
 * source change tells the listeners first and switches afterwards, with the list's lock released.
 * EditorBase keeps the component's look-and-feel valid when it is replaced or the editor goes.
 */
#include "runtime/containers/ComplexDataUIBase.h"

#include "runtime/containers/ComplexDataEditorFactory.h"

#include <atomic>

namespace vezu
{

ComplexDataUIBase::~ComplexDataUIBase() = default;

void ComplexDataUIBase::setGlobalUIUpdater (PooledUIUpdater* u)
{
    internalUpdater.setPooledUpdater (u);
}

namespace
{
std::atomic<ComplexDataEditorFactory::Function> editorFactory{ nullptr };
} // namespace

void ComplexDataEditorFactory::set (Function f) noexcept
{
    editorFactory.store (f);
}

ComplexDataEditorFactory::Function ComplexDataEditorFactory::get() noexcept
{
    return editorFactory.load();
}

juce::Component* ComplexDataUIBase::createEditor (ComplexDataUIBase* object)
{
    // Loaded once, so the test and the call use the same function even if another thread stores a
    // new one in between.
    if (auto f = editorFactory.load(); f != nullptr && object != nullptr)
        return f (object);

    return nullptr;
}

void ComplexDataUIBase::setDisplayPosition (float position)
{
    internalUpdater.setDisplayPosition (position);
}

void ComplexDataUIBase::sendDisplayPositionMessage (float position, juce::NotificationType n, bool forceUpdate)
{
    internalUpdater.sendDisplayPositionMessage (position, n, forceUpdate);
}

void ComplexDataUIBase::SourceNotifier::addSourceListener (SourceListener* l)
{
    const juce::ScopedLock sl (listenerLock);

    for (const auto& existing : listeners)
        if (existing.get() == l)
            return;

    listeners.add (l);
}

void ComplexDataUIBase::SourceNotifier::removeSourceListener (SourceListener* l)
{
    const juce::ScopedLock sl (listenerLock);

    // Runs backwards, so removing an entry shifts only entries already visited.
    for (int i = listeners.size(); --i >= 0;)
        if (listeners.getReference (i).get() == l)
            listeners.remove (i);
}

void ComplexDataUIBase::SourceNotifier::setSource (ComplexDataUIBase* newSource)
{
    auto* oldSource = currentSource.get();

    if (oldSource == newSource)
        return;

    // The old source stays alive while the listeners look at it.
    Ptr keepOld (oldSource), keepNew (newSource);

    juce::Array<juce::WeakReference<SourceListener>> toTell;

    {
        const juce::ScopedLock sl (listenerLock);
        // The copy lets a listener register or unregister from its callback without changing the
        // array being walked; one removed meanwhile is still told if it is alive.
        toTell = listeners;
    }

    for (auto& entry : toTell)
        if (auto* l = entry.get())
            l->onSourceChanged (oldSource, newSource);

    // Switched last: during the callbacks getCurrentSource still returns the old source.
    currentSource = newSource;
}

ComplexDataUIBase::EditorBase::~EditorBase()
{
    // Detach before the owned look-and-feel goes, so the component never points at a dead one.
    if (auto* c = component.getComponent())
        if (ownedLookAndFeel != nullptr && &c->getLookAndFeel() == ownedLookAndFeel.get())
            c->setLookAndFeel (nullptr);
}

void ComplexDataUIBase::EditorBase::setSpecialLookAndFeel (juce::LookAndFeel* laf, bool takeOwnership)
{
    specialLookAndFeel = laf;

    if (auto* c = dynamic_cast<juce::Component*> (this))
    {
        component = c;

        if (&c->getLookAndFeel() != laf)
            c->setLookAndFeel (laf); // children without their own look-and-feel follow it
    }

    if (takeOwnership)
    {
        // Resetting to the pointer already owned would delete the look-and-feel in use.
        if (ownedLookAndFeel.get() != laf)
            ownedLookAndFeel.reset (laf);
    }
}

} // namespace vezu
