// The broadcaster items that hang on interface components: sources that make a broadcaster send
// when a component's properties, visibility, value, mouse state, radio group, context menu or
// the interface size change, and targets that write values and properties into components or
// refresh them.
//
// Components call back through a hook object owned by the source (a callable the component
// holds weakly), never through the broadcaster itself: removing the source silences the
// component, and the hook drops the call a component makes at once while it is registered (the
// source replays its state through its initial calls instead).
#pragma once

#include "runtime/valuetree/ValueTreeListeners.h"
#include "scripting/api/broadcasters/ScriptBroadcaster.h"
#include "scripting/content/ScriptingContent.h"

#include <functional>
#include <memory>

namespace vezu::ScriptingObjects
{

namespace BroadcasterComponents
{
using ScriptComponent = ScriptingApi::Content::ScriptComponent;

/** The interface content of the broadcaster's script processor; null when it has none. */
ScriptingApi::Content* getContent (const ScriptBroadcaster& b);

/** An id, a component or an array of them, resolved in order; what names no component is
    dropped. */
juce::Array<juce::var> getComponentsFromVar (const ScriptBroadcaster& b, const juce::var& ids);

/** A text or an array, each element as text. */
juce::Array<juce::Identifier> getIdsFromVar (const juce::var& ids);

/** The mouse callback levels in index order. */
const juce::StringArray& getCallbackLevels();

/** What a component calls: forwards the call unless muted (while it is being registered). */
class Hook final : public WeakCallbackHolder::CallableObject
{
public:
    using Function = std::function<juce::Result (VezuJavascriptEngine*, const juce::var::NativeFunctionArgs&)>;

    Hook (ScriptBroadcaster& b, Function f);
    ~Hook() override;

    juce::Result call (VezuJavascriptEngine* engine, const juce::var::NativeFunctionArgs& args,
                       juce::var* returnValue) override;
    bool isRealtimeSafe() const override { return false; }
    bool allowRefCount() const override { return false; }
    juce::Identifier getName() const override;

    std::atomic<bool> muted{ false };

private:
    juce::WeakReference<ScriptBroadcaster> broadcaster;
    Function function;
};

// The attach and add operations behind the script methods.
void attachToComponentProperties (ScriptBroadcaster& b, const juce::var& componentIds, const juce::var& propertyIds,
                                  const juce::var& metadata);
void attachToComponentVisibility (ScriptBroadcaster& b, const juce::var& componentIds, const juce::var& metadata);
void attachToComponentValue (ScriptBroadcaster& b, const juce::var& componentIds, const juce::var& metadata);
void attachToComponentMouseEvents (ScriptBroadcaster& b, const juce::var& componentIds, const juce::var& level,
                                   const juce::var& metadata);
void attachToRadioGroup (ScriptBroadcaster& b, int radioGroup, const juce::var& metadata);
void attachToContextMenu (ScriptBroadcaster& b, const juce::var& componentIds, const juce::var& stateFunction,
                          const juce::var& itemList, const juce::var& metadata, bool useLeftClick);
void attachToInterfaceSize (ScriptBroadcaster& b, const juce::var& metadata);
void refreshContextMenuState (ScriptBroadcaster& b);

bool addComponentValueListener (ScriptBroadcaster& b, const juce::var& componentIds, const juce::var& metadata,
                                const juce::var& function);
bool addComponentPropertyListener (ScriptBroadcaster& b, const juce::var& componentIds, const juce::var& propertyIds,
                                   const juce::var& metadata, const juce::var& function);
bool addComponentRefreshListener (ScriptBroadcaster& b, const juce::var& componentIds, const juce::String& mode,
                                  const juce::var& metadata);
} // namespace BroadcasterComponents

//==============================================================================
/** (component, property id, value) whenever a listed property of a component changes. */
class ScriptBroadcaster::ComponentPropertyListener final : public ListenerBase
{
public:
    ComponentPropertyListener (ScriptBroadcaster& b, const juce::Array<juce::var>& components,
                               const juce::Array<juce::Identifier>& ids, const juce::var& metadataValue);
    ~ComponentPropertyListener() override;

    juce::Identifier getItemId() const override { return "ComponentProperties"; }
    juce::Array<juce::var> createChildArray() const override;
    int getNumInitialCalls() const override;
    juce::Array<juce::var> getInitialArgs (int index) const override;

    /** The first id (components in order, then ids) some component lacks; null when none. */
    const juce::Identifier illegalProperty;

private:
    struct InternalListener;

    juce::Array<juce::Identifier> propertyIds;
    juce::OwnedArray<InternalListener> listeners;
};

/** (component id, effective visibility) when "visible" of a component or an ancestor changes. */
class ScriptBroadcaster::ComponentVisibilityListener final : public ListenerBase
{
public:
    ComponentVisibilityListener (ScriptBroadcaster& b, const juce::Array<juce::var>& components,
                                 const juce::var& metadataValue);
    ~ComponentVisibilityListener() override;

    juce::Identifier getItemId() const override { return "ComponentVisibility"; }
    juce::Array<juce::var> createChildArray() const override;
    int getNumInitialCalls() const override;
    juce::Array<juce::var> getInitialArgs (int index) const override;

    /** [the tree's "id", visible unless the tree or a component tree above it is hidden]. */
    static juce::Array<juce::var> getCurrentValues (const juce::ValueTree& componentTree);

private:
    struct InternalListener;
    juce::OwnedArray<InternalListener> listeners;
};

/** (component, value) when a component's value changes. */
class ScriptBroadcaster::ComponentValueListener final : public ListenerBase
{
public:
    ComponentValueListener (ScriptBroadcaster& b, const juce::Array<juce::var>& components,
                            const juce::var& metadataValue);

    juce::Identifier getItemId() const override { return "ComponentValue"; }
    juce::Array<juce::var> createChildArray() const override;
    int getNumInitialCalls() const override;
    juce::Array<juce::var> getInitialArgs (int index) const override;

private:
    /** The components that still exist, in order. */
    juce::Array<juce::var> liveComponents() const;

    juce::Array<juce::WeakReference<BroadcasterComponents::ScriptComponent>> components;
    BroadcasterComponents::Hook hook;
};

/** (component, event object) at the mouse events the callback level selects. */
class ScriptBroadcaster::MouseEventListener final : public ListenerBase
{
public:
    MouseEventListener (ScriptBroadcaster& b, const juce::Array<juce::var>& components, int callbackLevel,
                        const juce::var& metadataValue);
    ~MouseEventListener() override;

    juce::Identifier getItemId() const override { return "MouseEvents"; }
    juce::Array<juce::var> createChildArray() const override;
    juce::Result callItem (TargetBase*) override { return juce::Result::ok(); }

private:
    juce::Array<juce::WeakReference<BroadcasterComponents::ScriptComponent>> components;
    BroadcasterComponents::Hook hook;
};

/** (index of the selected button) of the buttons of one radio group; a message selects the
    button at its index. */
class ScriptBroadcaster::RadioGroupListener final : public ListenerBase
{
public:
    /** The buttons are the content's components whose "radioGroup" is the number. */
    RadioGroupListener (ScriptBroadcaster& b, int radioGroup, const juce::var& metadataValue);

    juce::Identifier getItemId() const override { return "RadioGroup"; }
    juce::Array<juce::var> createChildArray() const override;
    int getNumInitialCalls() const override { return 1; }
    juce::Array<juce::var> getInitialArgs (int) const override { return { currentIndex.load() }; }
    juce::Result callItem (TargetBase* target) override;
    void deliveryEnded (ScriptBroadcaster& b) override;
    int getRadioButtonIndex (const juce::var& component) const override;

    int getNumButtons() const noexcept { return buttons.size(); }
    int getCurrentIndex() const noexcept { return currentIndex.load(); }

private:
    std::atomic<int> currentIndex{ -1 };
    const int radioGroup;
    juce::Array<juce::WeakReference<BroadcasterComponents::ScriptComponent>> buttons;
    BroadcasterComponents::Hook hook;
};

/** (component, chosen item index) of a popup menu the source puts on its components. */
class ScriptBroadcaster::ContextMenuListener final : public ListenerBase
{
public:
    ContextMenuListener (ScriptBroadcaster& b, const juce::Array<juce::var>& components, const juce::var& stateFunction,
                         const juce::StringArray& items, bool useLeftClick, const juce::var& metadataValue);
    ~ContextMenuListener() override;

    juce::Identifier getItemId() const override { return "ContextMenu"; }
    juce::Array<juce::var> createChildArray() const override;
    juce::Result callItem (TargetBase*) override { return juce::Result::ok(); }
    void deliveryEnded (ScriptBroadcaster&) override { refreshState(); }

    /** Asks the state function for "active", "enabled" and "text" of every item. */
    void refreshState();

    /** What the menus show; read on the message thread while the scripting thread refreshes. */
    struct State
    {
        juce::StringArray getItems() const;
        juce::var getText (int index) const;
        bool isEnabled (int index) const;
        bool isActive (int index) const;

        mutable juce::SpinLock lock;
        juce::StringArray items, texts;
        juce::Array<bool> active, enabled;
    };

    const State& getState() const noexcept { return *state; }

private:
    std::shared_ptr<State> state = std::make_shared<State>();
    std::unique_ptr<WeakCallbackHolder> stateFunction;
    juce::Array<juce::WeakReference<BroadcasterComponents::ScriptComponent>> components;
    BroadcasterComponents::Hook hook;
};

/** (width, height) whenever the interface is resized. */
class ScriptBroadcaster::InterfaceSizeListener final : public ListenerBase
{
public:
    InterfaceSizeListener (ScriptBroadcaster& b, const juce::var& metadataValue);
    ~InterfaceSizeListener() override;

    juce::Identifier getItemId() const override { return "InterfaceSizeListener"; }
    juce::Array<juce::var> createChildArray() const override { return getLastSize(); }
    int getNumInitialCalls() const override { return 1; }
    juce::Array<juce::var> getInitialArgs (int) const override;

    /** The target gets the last size sent (nothing before the first resize). */
    juce::Result callItem (TargetBase* target) override;

private:
    juce::Array<juce::var> getLastSize() const;

    juce::WeakReference<ScriptBroadcaster> broadcaster;
    juce::WeakReference<ScriptingApi::Content> content;
    mutable juce::SpinLock sizeLock;
    juce::Array<juce::var> lastSize;

    JUCE_DECLARE_WEAK_REFERENCEABLE (InterfaceSizeListener)
};

//==============================================================================
/** Sets the components' values: to the last message value, or to what the function returns
    for each component (its index first, then the message values). */
class ScriptBroadcaster::ComponentValueItem final : public TargetBase
{
public:
    ComponentValueItem (ScriptBroadcaster& b, const juce::var& object, const juce::var& function,
                        const juce::var& metadataValue);

    juce::Identifier getItemId() const override { return "ComponentValue"; }
    juce::Result callSync (const juce::Array<juce::var>& args) override;

    /** The message values a call holds without copying them to the heap. */
    static constexpr int maxFunctionValues = 5;

private:
    std::unique_ptr<WeakCallbackHolder> valueFunction;
};

/** Writes the listed properties of the components: the message's value (not into the component
    that sent it) or what the function returns for each component. Honours the enabled flag. */
class ScriptBroadcaster::ComponentPropertyItem final : public TargetBase
{
public:
    ComponentPropertyItem (ScriptBroadcaster& b, const juce::var& object, const juce::Array<juce::Identifier>& ids,
                           const juce::var& function, const juce::var& metadataValue);

    juce::Identifier getItemId() const override { return "ComponentProperties"; }
    juce::Array<juce::var> createChildArray() const override;
    juce::Result callSync (const juce::Array<juce::var>& args) override;

private:
    const juce::Array<juce::Identifier> propertyIds;
    std::unique_ptr<WeakCallbackHolder> valueFunction;
};

/** Runs one refresh operation on every component, whatever the message holds. */
class ScriptBroadcaster::ComponentRefreshItem final : public TargetBase
{
public:
    enum RefreshMode
    {
        Repaint = 0,
        Changed,
        UpdateValueFromProcessorConnection,
        LoseFocus,
        ResetValueToDefault,
        Unknown
    };

    /** The mode of a text, compared exactly; Unknown for any other. */
    static RefreshMode getModeFor (const juce::String& text);

    /** When a component was refreshed last (the millisecond counter, 0 before the first). */
    struct RefCountedTime : juce::ReferenceCountedObject
    {
        std::atomic<juce::uint32> lastTime{ 0 };
    };

    ComponentRefreshItem (const juce::var& componentArray, const juce::String& modeText,
                          const juce::var& metadataValue);

    juce::Identifier getItemId() const override { return "ComponentRefreshItem"; }

    /** [component, time object, mode text] per component. */
    juce::Array<juce::var> createChildArray() const override;
    juce::Result callSync (const juce::Array<juce::var>& args) override;

    const juce::String modeText;
    const RefreshMode mode;

private:
    juce::ReferenceCountedArray<RefCountedTime> times;
};

} // namespace vezu::ScriptingObjects
