// A component of the interface that shows a whole tree of light child components described by
// data (setData) instead of one script component per control. Scripts reach single children
// through child references ("ContainerChild"): one per child tree, kept by the container,
// reading and writing the shared data object's trees.
//
// Threads: script methods run where the script runs (scripting or message thread). Listeners of
// the trees run synchronously on the thread that changes them and queue script callbacks as
// scripting-thread jobs; removals of trees and snapshot restores run later on the message
// thread.
#pragma once

#include "processors/core/UserPresetStateManager.h"
#include "runtime/scripting/AssignableObject.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/scripting/ScriptObjectTypeNames.h"
#include "runtime/text/ObjectWithJSONConverter.h"
#include "runtime/valuetree/ValueTreeListeners.h"
#include "scripting/api/core/WeakCallbackHolder.h"
#include "scripting/content/DynamicContainerData.h"
#include "scripting/content/ScriptingContent.h"

#include <atomic>
#include <memory>

namespace vezu::ScriptingApi
{

class Content::ScriptDynamicContainer final : public Content::ScriptComponent
{
public:
    class ChildReference;

    ScriptDynamicContainer (Content& content, const juce::Identifier& name, juce::ValueTree properties);
    ~ScriptDynamicContainer() override;

    /** Invalidates every reference handed out, builds a new data object from the description
        (an object is one child, an array the children) and returns the reference of the new
        root, or of the single child when an object was passed. */
    juce::var setData (const juce::var& description);

    /** f (id, value) for every value change of the current data; nothing without data or
        without a callable. The listener stays on the data that was current here. */
    void setValueCallback (const juce::var& f);

    /** The one reference of that tree, made when there is none (stale ones are dropped first). */
    juce::ReferenceCountedObjectPtr<ChildReference> getOrCreateChildReference (const juce::ValueTree& tree);

    dyncomp::Data::Ptr getData() const { return data; }

    /** The reference of the nearest dynamic child above the on-screen component (its parent
        first); this container when there is none. Message thread. */
    juce::var getReferenceForComponent (juce::Component* onScreen) override;

    JavascriptProcessor* getProcessor() const;
    MainController* getMainController() const;

    /** The current data object, told to the on-screen wrappers (null before the first data). */
    LambdaBroadcaster<dyncomp::Data::Ptr> dataBroadcaster;

protected:
    void collectDeactivatedProperties() override;

private:
    juce::ReferenceCountedArray<ChildReference> childReferences;
    std::unique_ptr<WeakCallbackHolder> valueCallback;
    valuetree::AnyPropertyListener valueListener;
    dyncomp::Data::Ptr data;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ScriptDynamicContainer)
};

class Content::ScriptDynamicContainer::ChildReference final : public ConstScriptingObject,
                                                              public AssignableDotObject,
                                                              public ObjectWithJSONConverter,
                                                              public UserPresetStateManager
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ChildReference>;

    ChildReference (ScriptDynamicContainer& container, dyncomp::Data::Ptr data, const juce::ValueTree& tree);
    ~ChildReference() override;

    VEZU_SCRIPT_OBJECT_TYPE (ChildReference)

    bool objectExists() const override { return isValid(); }
    bool objectDeleted() const override { return !objectExists(); }

    /** Inside the current data tree of a living container. A reference found outside leaves
        the refresh broadcaster and stays invalid. */
    bool isValid() const;

    /** isValid, reporting "component was removed" when it is not. */
    bool isValidOrReported() const;

    /** The container drops its data: callbacks and listeners go, and the value of the id. */
    void invalidate();

    const juce::ValueTree& getTree() const noexcept { return tree; }

    // Properties and structure ----------------------------------------------------------------

    void set (const juce::String& name, const juce::var& value);
    juce::var get (const juce::String& name) const;
    void setBounds (const juce::var& area);
    juce::var getLocalBounds (int reduction) const;
    juce::var getParent();
    juce::var getComponent (const juce::String& id);
    juce::var getAllComponents (const juce::String& pattern);
    juce::var addChildComponent (const juce::var& description);
    void removeFromParent();
    void removeAllChildren();
    bool isEqual (const juce::var& other) const;
    int getNumChildComponents() const { return tree.getNumChildren(); }
    int getChildComponentIndex (const juce::var& childOrId) const;

    // Values, callbacks and refresh messages --------------------------------------------------

    /** The value of the id, else the tree's "defaultValue". */
    juce::var getValue() const;

    /** Every listener of the values hears it but this reference's own control callback. */
    void setValue (const juce::var& value);
    void setValueWithUndo (const juce::var& value);

    /** Runs the control callback with the current value unless it ran with it last. */
    void changed();

    void setControlCallback (const juce::var& f);
    void setChildCallback (const juce::var& f);
    void setPaintRoutine (const juce::var& f);
    void sendRefreshMessage (dyncomp::Data::RefreshType type, bool recursive);

    // Snapshots and user presets --------------------------------------------------------------

    /** The tree with its children (and the values of its walk) as compressed base-64 text. */
    juce::String toBase64 (bool includeValues) const;

    /** Rebuilds the tree from a snapshot later, on the message thread. A text that is no
        snapshot changes nothing and fails. */
    juce::Result fromBase64 (const juce::String& text);

    void addStateToUserPreset (bool shouldAdd);

    juce::Identifier getUserPresetStateId() const override { return dyncomp::getIdOf (tree); }
    void resetUserPresetState() override;
    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    // Dot access and JSON ----------------------------------------------------------------------

    bool assignDotProperty (const juce::Identifier& name, const juce::var& newValue) override;
    juce::var getDotProperty (const juce::Identifier& name) const override;

    void writeAsJSON (juce::OutputStream& out, int indentLevel, bool allOnOneLine,
                      int maximumDecimalPlaces) const override;

private:
    void addScriptMethods();
    void onRefreshMessage (const juce::ValueTree& node, dyncomp::Data::RefreshType type);
    void controlCallbackStep (const juce::var& newValue);
    void repaint();
    juce::Identifier getValueKey() const { return dyncomp::getIdOf (tree); }
    juce::UndoManager* getInterfaceUndoManager() const;
    void removeChildrenNow();
    void reportError (const juce::String& message) const;

    /** A refused snapshot text: on the console, as nothing was changed. */
    void reportFailure (const juce::String& message) const;

    juce::WeakReference<ScriptDynamicContainer> container;
    juce::UndoManager* undoManager = nullptr;
    // Read by the refresh delivery on the message thread too.
    mutable std::atomic<bool> removed{ false };
    juce::var lastValue;
    std::unique_ptr<WeakCallbackHolder> controlCallback, paintRoutine;
    ScriptingObjects::GraphicsObject* graphics = nullptr;
    valuetree::PropertyListener valueSyncer;
    juce::ValueTree tree;
    dyncomp::Data::Ptr data;
    std::unique_ptr<WeakCallbackHolder> childCallback;
    valuetree::ChildListener childListener;
    bool registeredInPresets = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ChildReference)
};

} // namespace vezu::ScriptingApi
