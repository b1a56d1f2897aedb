// Base of the complex data objects (tables, slider packs, audio buffers, ring buffers, filter
// data): change events through the embedded updater, undo access, source tracking for
// objects that follow a data object when it is replaced, and the data editors' base.
#pragma once

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "runtime/threading/SimpleReadWriteLock.h"
#include "runtime/updaters/ComplexDataUIUpdaterBase.h"

namespace vezu
{

class ComplexDataUIBase : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ComplexDataUIBase>;

    ~ComplexDataUIBase() override;

    /** Message thread. Only the first updater is taken. */
    virtual void setGlobalUIUpdater (PooledUIUpdater* updater);

    virtual bool fromBase64String (const juce::String& b64) = 0;
    virtual juce::String toBase64String() const = 0;

    juce::UndoManager* getUndoManager (bool useUndoManager) const noexcept
    {
        return useUndoManager ? undoManager : nullptr;
    }
    void setUndoManager (juce::UndoManager* um) noexcept { undoManager = um; }

    /** Guards what nodes read of the object (values, channel pointers, lengths): writers that
        replace or resize them hold it for writing, audio code tries it for reading. */
    SimpleReadWriteLock& getDataLock() const noexcept { return dataLock; }

    /** A new editor component attached to the object, or null for kinds without one. Message
        thread. */
    static juce::Component* createEditor (ComplexDataUIBase* object);

    /** A short text saying what the object's data is for, set by its user; empty by default.
        Message thread. */
    void setUsageText (const juce::String& t) { usageText = t; }
    const juce::String& getUsageText() const noexcept { return usageText; }

    ComplexDataUIUpdaterBase& getUpdater() noexcept { return internalUpdater; }
    const ComplexDataUIUpdaterBase& getUpdater() const noexcept { return internalUpdater; }

    /** Audio thread: the play position for the displays, delivered on the next UI tick. */
    void setDisplayPosition (float position);

    /** Any thread that may post with this notification type. */
    void sendDisplayPositionMessage (float position, juce::NotificationType n, bool forceUpdate = false);

    /** Told when the data object it follows is replaced by another. The data objects' own
        description names these SourceListener::onSourceChanged and SourceNotifier::setSource;
        the runtime's helper summary calls them sourceHasChanged, SourceTracker and
        setNewSource, the data slots' summary onSourceChange, SourceAnnouncer and announce. */
    class SourceListener
    {
    public:
        virtual ~SourceListener() = default;
        virtual void onSourceChanged (ComplexDataUIBase* oldSource, ComplexDataUIBase* newSource) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (SourceListener)
    };

    /** Embedded in script data wrappers and node data holders. Editors register on the message
        thread while the source may change on the scripting thread: the list has its own lock,
        which is not held while the listeners are told. */
    class SourceNotifier
    {
    public:
        void addSourceListener (SourceListener* l);
        void removeSourceListener (SourceListener* l);

        /** Tells every live listener (old, new) and follows the new source; nothing when unchanged. */
        void setSource (ComplexDataUIBase* newSource);

        ComplexDataUIBase* getCurrentSource() const noexcept { return currentSource.get(); }

    private:
        juce::CriticalSection listenerLock;
        juce::Array<juce::WeakReference<SourceListener>> listeners;
        juce::WeakReference<ComplexDataUIBase> currentSource;
    };

    /** Base of the data editors. Message thread. */
    class EditorBase
    {
    public:
        virtual ~EditorBase();

        virtual void setComplexDataUIBase (ComplexDataUIBase* newData) = 0;

        /** Uses laf from now on (for the editor component and its children); with takeOwnership
            the editor deletes it when it is replaced or the editor goes. */
        virtual void setSpecialLookAndFeel (juce::LookAndFeel* laf, bool takeOwnership);

        juce::LookAndFeel* getSpecialLookAndFeel() const noexcept { return specialLookAndFeel.get(); }

        /** The look-and-feel the editor owns (its default, where it made one), or null. */
        juce::LookAndFeel* getOwnedLookAndFeel() const noexcept { return ownedLookAndFeel.get(); }

        /** One drawing interface of the editor: the special look-and-feel's when it offers it,
            else that of the look-and-feel the component uses (its own, a parent's or the
            default). Null when that one does not offer it either, or without a component. */
        template <typename Methods> Methods* getSpecialLookAndFeel (const juce::Component* c) const
        {
            if (auto* m = dynamic_cast<Methods*> (specialLookAndFeel.get()))
                return m;

            return c != nullptr ? dynamic_cast<Methods*> (&c->getLookAndFeel()) : nullptr;
        }

    private:
        std::unique_ptr<juce::LookAndFeel> ownedLookAndFeel;
        // Held weakly: the main look-and-feel it often is may be replaced while the editor lives,
        // and the component's own look (moved to the new one) then draws.
        juce::WeakReference<juce::LookAndFeel> specialLookAndFeel;

        // The editor as a component, found while it is whole: a base destructor cannot cast to it.
        juce::Component::SafePointer<juce::Component> component;
    };

protected:
    ComplexDataUIBase() = default;

    /** The first step of a derived destructor: weak references to the object read null while
        its members go. The base's master is the one every weak reference to it uses. */
    void clearWeakReferenceMaster() noexcept { masterReference.clear(); }

private:
    ComplexDataUIUpdaterBase internalUpdater;
    juce::UndoManager* undoManager = nullptr;
    mutable SimpleReadWriteLock dataLock;
    juce::String usageText;

    // Declared last, so it is cleared before the updater goes.
    JUCE_DECLARE_WEAK_REFERENCEABLE (ComplexDataUIBase)
};

} // namespace vezu
