#include "runtime/containers/ComplexDataUIBase.h"

#include "runtime/containers/ComplexDataEditorFactory.h"

#include <atomic>

namespace vezu
{

ComplexDataUIBase::~ComplexDataUIBase() = default;

void ComplexDataUIBase::setGlobalUIUpdater (PooledUIUpdater* u)
{
    updater.setGlobalUIUpdater (u);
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
    if (auto f = editorFactory.load(); f != nullptr && object != nullptr)
        return f (object);

    return nullptr;
}

void ComplexDataUIBase::setDisplayPosition (float position)
{
    updater.postComplexDataEvent (ComplexDataUIUpdaterBase::EventType::DisplayPosition, position,
                                  juce::sendNotificationAsync);
}

void ComplexDataUIBase::sendDisplayPositionMessage (float position, juce::NotificationType n, bool forceUpdate)
{
    updater.postComplexDataEvent (ComplexDataUIUpdaterBase::EventType::DisplayPosition, position, n, forceUpdate);
}

void ComplexDataUIBase::SourceTracker::addSourceListener (SourceListener* l)
{
    for (const auto& existing : listeners)
        if (existing.get() == l)
            return;

    listeners.add (l);
}

void ComplexDataUIBase::SourceTracker::removeSourceListener (SourceListener* l)
{
    for (int i = listeners.size(); --i >= 0;)
        if (listeners.getReference (i).get() == l)
            listeners.remove (i);
}

void ComplexDataUIBase::SourceTracker::setNewSource (ComplexDataUIBase* newSource)
{
    auto* oldSource = currentSource.get();

    if (oldSource == newSource)
        return;

    // The old source stays alive while the listeners look at it.
    Ptr keepOld (oldSource), keepNew (newSource);

    for (int i = 0; i < listeners.size(); ++i)
        if (auto* l = listeners.getReference (i).get())
            l->sourceHasChanged (oldSource, newSource);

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
        if (ownedLookAndFeel.get() != laf)
            ownedLookAndFeel.reset (laf);
    }
}

} // namespace vezu
