// The shared record of which interface components are selected for editing, in which script
// processor, and which component waits to be linked to a module parameter. It tells the
// registered editing views of selection and property changes and owns the undo manager of
// property edits. In the plug-in no view registers: every compilation clears the selection.
//
// The interface components live in the scripting area above the engine; the broadcaster sees
// them through EditableScriptComponent, which the component base implements. Message thread.
#pragma once

#include "runtime/updaters/LambdaBroadcaster.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace vezu
{

class Processor;

/** What the edit broadcaster needs of an interface component. */
class EditableScriptComponent
{
public:
    virtual ~EditableScriptComponent() = default;

    /** The reference-counted object that the selection keeps alive. */
    virtual juce::ReferenceCountedObject* getComponentObject() = 0;

    /** The component named by its "parentComponent", or null. */
    virtual EditableScriptComponent* getParentScriptComponent() = 0;

    /** The script processor that owns the component's content. */
    virtual Processor* getOwningProcessor() = 0;

    virtual juce::var getPropertyValue (const juce::Identifier& id) const = 0;

    /** The change-message setter (notification kind as the content defines it). */
    virtual void setPropertyWithChangeMessage (const juce::Identifier& id, const juce::var& value,
                                               int notificationKind) = 0;

    virtual void setComponentValue (const juce::var& value) = 0;
    virtual void clearControlCallback() = 0;

    /** The content's property update of this component from a value (undoable). */
    virtual void updatePropertiesFromValue (const juce::var& value, juce::UndoManager* um) = 0;

    /** Holds the owning content's tree-structure notices back while the returned object lives;
        at its end one coalesced notice goes out. Null where nothing watches. */
    virtual std::shared_ptr<void> holdBackTreeUpdates() { return {}; }

    virtual bool isSlider() const { return false; }
    virtual bool isComboBox() const { return false; }

    JUCE_DECLARE_WEAK_REFERENCEABLE (EditableScriptComponent)
};

/** An editing view of the interface components of one processor. */
class ScriptComponentEditListener
{
public:
    explicit ScriptComponentEditListener (Processor* editedProcessor);
    virtual ~ScriptComponentEditListener();

    virtual void scriptComponentSelectionChanged() = 0;
    virtual void scriptComponentPropertyChanged (EditableScriptComponent* c, const juce::Identifier& id,
                                                 const juce::var& value) = 0;

    Processor* getEditedProcessor() const;

private:
    juce::WeakReference<Processor> editedProcessor;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ScriptComponentEditListener)
};

class ScriptComponentEditBroadcaster
{
public:
    ScriptComponentEditBroadcaster();
    ~ScriptComponentEditBroadcaster();

    void clearSelection (bool notify = true);

    /** Null clears the selection (notifying); else the selection becomes this one component. */
    void setSelection (EditableScriptComponent* c);

    /** The list becomes the selection; nothing happens when it equals the selection. */
    void setSelection (const juce::Array<EditableScriptComponent*>& list);

    /** Appended unless it or its parent is selected; selected children of it are removed. */
    void addToSelection (EditableScriptComponent* c);

    void sendSelectionChangeMessage();

    /** After a content rebuild: drops the selection (telling nobody) and tells the listeners that
        edit that processor that their selection changed. */
    void dropSelectionAndRefresh (const Processor* p);
    void sendPropertyChange (const juce::Identifier& id, const juce::var& value);

    void setComponentProperty (EditableScriptComponent* c, const juce::Identifier& id, const juce::var& value,
                               bool notify);

    /** Sets the property on every listed component as one undoable step (notification kind 1). */
    bool setPropertiesUndoable (const juce::Array<EditableScriptComponent*>& list, const juce::Identifier& id,
                                const juce::var& value, bool notify);

    /** The i-th element of an array goes to the i-th selected component; anything else does nothing. */
    void applyValuesToSelection (const juce::var& values);

    bool isCurrentProcessor (const Processor* p) const;
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }

    void addScriptComponentEditListener (ScriptComponentEditListener* l) { listeners.addIfNotAlreadyThere (l); }
    void removeScriptComponentEditListener (ScriptComponentEditListener* l) { listeners.removeAllInstancesOf (l); }
    int getNumListeners() const noexcept { return listeners.size(); }

    int getNumSelected() const noexcept { return selection.size(); }
    EditableScriptComponent* getSelected (int index) const { return selection[index]; }

    /** What a node parameter slider hands over when it is linked to the pending component. */
    struct ParameterDescription
    {
        juce::String processorId, parameterId, displayName, sliderMode;
        double value = 0.0, minimum = 0.0, maximum = 1.0, skew = 1.0;
        juce::StringArray valueNames;
    };

    void setPendingLinkTarget (EditableScriptComponent* c);
    EditableScriptComponent* getPendingLinkTarget() const { return pendingLinkTarget.get(); }
    void linkPendingComponentToParameter (const ParameterDescription& d);

    /** Sends the pending link target (null once the link is made). */
    LambdaBroadcaster<EditableScriptComponent*> linkTargetBroadcaster;

private:
    bool isSelected (const EditableScriptComponent* c) const;

    template <typename F> void forEachListenerOfCurrentProcessor (F&& f)
    {
        forEachListenerOf (currentProcessor.get(), f);
    }
    template <typename F> void forEachListenerOf (const Processor* p, F&& f);

    juce::WeakReference<EditableScriptComponent> pendingLinkTarget;
    juce::WeakReference<Processor> currentProcessor;
    juce::UndoManager undoManager{ 30000, 30 };
    juce::Array<juce::WeakReference<ScriptComponentEditListener>> listeners;

    // The selection keeps its components alive through their reference-counted objects.
    juce::Array<EditableScriptComponent*> selection;
    juce::ReferenceCountedArray<juce::ReferenceCountedObject> selectionObjects;

    JUCE_DECLARE_NON_COPYABLE (ScriptComponentEditBroadcaster)
};

} // namespace vezu
