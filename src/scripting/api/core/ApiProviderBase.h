// What a script engine offers the development tools (its debug entries), and the owner side
// that holds the engine: the lock that guards the entries while they are rebuilt, the tool
// components that show them and an asynchronous repaint of registered editors.
#pragma once

#include "runtime/updaters/SafeChangeBroadcaster.h"
#include "scripting/completion/DebugInformationBase.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace vezu
{

class ApiProviderBase
{
public:
    virtual ~ApiProviderBase() = default;

    virtual int getNumEntries() = 0;
    virtual DebugInformationBase::Ptr getEntry (int index) = 0;

    /** The colour and one-letter badge of an entry type: white 'U' by default. */
    virtual void getTypeBadge (int type, juce::Colour& colour, char& letter) const;

    /** The object of the first top-level entry whose object's debug name or instance name is
        the token; null for an empty token or when none matches. */
    virtual DebugableObjectBase* findDebugObject (const juce::String& token);

    /** The text the code editor shows over a token: the found object's data type, its name and
        ": " and its value; empty when no object is found. */
    virtual juce::String getHoverText (const juce::String& token);

    class Holder;
    class ApiComponentBase;
};

/** The entry, or the first of its descendants (depth-first, children in order), that stands
    for the object (the same pointer; a value entry for the object its value holds); null when
    none does. An entry whose object is already above it is not walked again. */
DebugInformationBase::Ptr findDebugInformationInTree (DebugInformationBase::Ptr entry, DebugableObjectBase* object);

/** The first entry of the provider's tree, in depth-first order, that stands for the object. */
DebugInformationBase::Ptr findDebugInformationForObject (ApiProviderBase& provider, DebugableObjectBase* object);

/** The call to insert for an API method description ("name", "arguments"): the object name, "."
    and the name, then the arguments text; the callback setters get an empty function with their
    parameter instead ("Panel1.setPaintRoutine(function(g)\n{\n\t\n});\n"). */
juce::String createCodeToInsert (const juce::ValueTree& method, const juce::String& objectName);

/** The help text of an API method description: its "description", then its "returnType" when
    it has one. */
juce::AttributedString createApiHelpText (const juce::ValueTree& method, juce::Colour colour);

/** Mix-in of a tool component that shows a provider's data; registers with its holder for its
    lifetime (message thread). */
class ApiProviderBase::ApiComponentBase
{
public:
    explicit ApiComponentBase (Holder* h);
    virtual void providerWasRebuilt() {}
    virtual void providerWasCleared() {}
    virtual ~ApiComponentBase();

    /** The holder's provider, or null when the holder is gone. */
    ApiProviderBase* getProvider();

    /** Null once the holder is gone. */
    Holder* getHolder() const noexcept { return holder.get(); }

private:
    void registerAtHolder();
    void unregisterFromHolder();

    juce::WeakReference<Holder> holder;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ApiComponentBase)
};

class ApiProviderBase::Holder
{
public:
    Holder();
    virtual ~Holder();

    virtual ApiProviderBase* getProvider() = 0;
    virtual void* getAuxiliaryObject() { return nullptr; }
    virtual int getCodeFontSize() const { return 15; }
    virtual void activeEditorChanged (juce::Component*, const juce::CodeDocument::Position&) {}
    virtual juce::Component* getCurrentEditor() { return nullptr; }
    virtual juce::ValueTree getApiDescription() const { return {}; }
    virtual void jumpToDefinition (const juce::String&, const juce::String&) {}

    /** Every registered component still alive, in order: providerWasRebuilt. Message thread. */
    virtual void notifyComponentsRebuilt();

    virtual bool handleEditorKeyPress (const juce::KeyPress&, juce::Component*) { return false; }
    virtual void addEditorPopupMenuItems (juce::PopupMenu&, juce::Component*, const juce::MouseEvent*) {}
    virtual bool performEditorPopupMenuAction (int, juce::Component*) { return false; }
    virtual void paintEditorOverlay (const juce::Identifier&, juce::Graphics&, juce::Component*) {}
    virtual void handleEditorGutterClick (const juce::Identifier&, juce::Component*, const juce::MouseEvent&) {}

    /** What tells editors that getCodeFontSize changed; none by default. */
    virtual SafeChangeBroadcaster* getCodeFontSizeBroadcaster() { return nullptr; }

    void notifyComponentsCleared();

    juce::ReadWriteLock& getDebugLock() noexcept { return debugLock; }
    bool isDebugWriteLockHeld() const noexcept { return debugWriteLockHeld.load(); }

    /** Holds the debug lock for writing and raises the flag that searching views look at. */
    class ScopedDebugWriteLock
    {
    public:
        explicit ScopedDebugWriteLock (Holder& h);
        ~ScopedDebugWriteLock();

    private:
        Holder& holder;
        const bool previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedDebugWriteLock)
    };

    void addRepaintTarget (juce::Component* c);
    void removeRepaintTarget (juce::Component* c);

    /** Repaints every live target later, on the message thread. */
    void triggerRepaint() { repaintUpdater.triggerAsyncUpdate(); }

    int getNumRegisteredComponents() const noexcept { return registeredComponents.size(); }

private:
    friend class ApiComponentBase;

    struct RepaintUpdater : public juce::AsyncUpdater
    {
        void handleAsyncUpdate() override;
        juce::Array<juce::Component::SafePointer<juce::Component>> repaintTargets;
    };

    juce::ReadWriteLock debugLock;
    std::atomic<bool> debugWriteLockHeld{ false };
    juce::Array<juce::WeakReference<ApiComponentBase>> registeredComponents;
    RepaintUpdater repaintUpdater;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Holder)
};

} // namespace vezu
