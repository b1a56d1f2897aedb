/*
 * Links a broadcaster to interface components in both directions. The attach functions turn names
 * or component objects into a source item, which registers a hook or property tree listener and
 * feeds component events into dispatchMessage. The add functions build target items whose callSync
 * writes a delivered message into components, directly or through a script function asked once per
 * component, or refreshes them. Sources keep weak references and skip components that are gone,
 * while targets hold theirs in the target object. Sources register in their constructors, so
 * messages can be sent before addSource takes the item over.
 */
#include "scripting/api/broadcasters/ScriptBroadcasterComponentItems.h"
#include "scripting/api/core/ScriptReports.h"

#include "scripting/processor/JavascriptProcessor.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"

namespace vezu::ScriptingObjects
{

namespace BroadcasterComponents
{

// Null when the broadcaster's processor hosts no scripting content; the callers here test for that
// before they look up components.
ScriptingApi::Content* getContent (const ScriptBroadcaster& b)
{
    if (auto* host = dynamic_cast<ProcessorWithScriptingContent*> (b.getScriptProcessor()))
        return host->getContent();

    return nullptr;
}

// Accepts one entry or an array of entries, where an entry is a component name or a component
// object. Entries that resolve to nothing are left out, so the result can be shorter than the
// input and its positions need not match it. Duplicates stay and are registered or written twice.
juce::Array<juce::var> getComponentsFromVar (const ScriptBroadcaster& b, const juce::var& ids)
{
    juce::Array<juce::var> result;
    auto* content = getContent (b);

    auto resolve = [&] (const juce::var& v)
    {
        if (v.isString())
        {
            // Without content a name cannot be looked up, so it is dropped with no report; the
            // report below is for a name that the existing content does not know.
            if (content != nullptr)
            {
                if (auto* c = content->getComponent (v.toString()))
                    result.add (juce::var (c));
                else
                    ScriptReports::report (b.getScriptProcessor(), "Component with name ", v.toString(),
                                           " wasn't found.");
            }
        }
        else if (dynamic_cast<ScriptComponent*> (v.getObject()) != nullptr)
        {
            result.add (v);
        }
    };

    if (auto* a = ids.getArray())
        for (const auto& v : *a)
            resolve (v);
    else
        resolve (ids);

    return result;
}

// Takes one id or an array of ids. Entries with empty text, such as a void value, are passed over,
// so an absent argument gives an empty list and not one invalid identifier.
juce::Array<juce::Identifier> getIdsFromVar (const juce::var& ids)
{
    juce::Array<juce::Identifier> result;

    auto add = [&] (const juce::var& v)
    {
        if (const auto text = v.toString(); text.isNotEmpty())
            result.add (text);
    };

    if (auto* a = ids.getArray())
        for (const auto& v : *a)
            add (v);
    else
        add (ids);

    return result;
}

const juce::StringArray& getCallbackLevels()
{
    // The position in this list is the level number the components receive: "Context Menu" is 1
    // and "Clicks Only" is 2. The context menu source passes the number 1 directly, so reordering
    // the names would change what both kinds of mouse source ask for.
    static const juce::StringArray levels{
        "No Callbacks", "Context Menu", "Clicks Only", "Clicks & Hover", "Clicks, Hover & Dragging", "All Callbacks"
    };
    return levels;
}

namespace
{
// Null for strings, numbers and void as well as for objects of another type, because getObject()
// answers null for values that hold no object. The callers use that to skip entries that are no
// components.
ScriptComponent* componentOf (const juce::var& v)
{
    return dynamic_cast<ScriptComponent*> (v.getObject());
}

// Accepts whatever implements the callable interface, not script functions alone: a broadcaster is
// callable too and can be passed as a function.
bool isCallable (const juce::var& f)
{
    return dynamic_cast<WeakCallbackHolder::CallableObject*> (f.getObject()) != nullptr;
}

/** The target object of a value or property target: the component alone, else the array. */
juce::var targetObjectFor (const juce::Array<juce::var>& components)
{
    // A single component is unwrapped, which a value function can notice: forEachComponent gives
    // it index -1, while the only element of an array would get 0. An empty list stays an empty
    // array, over which the loops do nothing.
    if (components.size() == 1)
        return components.getFirst();

    return juce::var (components);
}

// A null result is meaningful: the targets' callSync takes it as the sign to write the message
// value directly. The holder is made for one argument more than the broadcaster has, since the
// component index goes in front; a broadcaster with two arguments calls the function with three.
std::unique_ptr<WeakCallbackHolder> makeValueFunction (ScriptBroadcaster& b, const juce::var& function)
{
    if (!isCallable (function))
        return nullptr;

    auto h = std::make_unique<WeakCallbackHolder> (b.getScriptProcessor(), &b, function, b.getNumArguments() + 1);
    h->setHighPriority (true);
    h->incRefCount();
    return h;
}

/** Calls f for each component of a target object (the single one, or each element) until it
    answers false. */
template <typename F> void forEachComponent (const juce::var& object, F&& f)
{
    if (auto* a = object.getArray())
    {
        for (int i = 0; i < a->size(); ++i)
            if (!f (a->getReference (i), i))
                return;

        return;
    }

    // Index -1 tells the callback that there is no array position. The answer is ignored because
    // no further component follows that it could stop.
    f (object, -1);
}

/** The mouse entry goes to every component still alive. */
void addMouseEntry (const juce::Array<juce::WeakReference<ScriptComponent>>& list,
                    const ScriptComponent::MouseListenerData& entry)
{
    for (const auto& w : list)
        if (auto* c = w.get())
            c->addMouseListener (entry);
}

// The hook's address identifies the entry to remove. The mouse and menu sources call this in their
// destructor bodies, which run before the hook member is destroyed, so living components are not
// left with a pointer to a dead hook.
void removeMouseEntry (const juce::Array<juce::WeakReference<ScriptComponent>>& list,
                       WeakCallbackHolder::CallableObject* hook)
{
    for (const auto& w : list)
        if (auto* c = w.get())
            c->removeMouseListener (hook);
}

// Dead components are left out and the later ones move up, so a position here equals the position
// in the weak list only while all components live. Code that needs stable positions, as the radio
// group does, walks the weak list itself.
juce::Array<juce::var> liveOf (const juce::Array<juce::WeakReference<ScriptComponent>>& list)
{
    juce::Array<juce::var> result;

    for (const auto& w : list)
        if (auto* c = w.get())
            result.add (juce::var (c));

    return result;
}

/** The components of the internal listeners that are still alive, held while the caller uses them. */
template <typename Listeners> juce::Array<juce::var> liveComponentsOf (const Listeners& listeners)
{
    juce::Array<juce::var> result;

    for (auto* l : listeners)
        if (auto* c = l->component.get())
            result.add (juce::var (c));

    return result;
}

/** The hook of a mouse or menu source: each (component, event) call becomes a message. */
Hook::Function dispatchPairsTo (ScriptBroadcaster& b)
{
    // The lambda holds a plain reference to the broadcaster. That is sound because Hook::call
    // tests its weak reference first and does not run the function once the broadcaster is gone.
    return [&b] (VezuJavascriptEngine*, const juce::var::NativeFunctionArgs& args)
    {
        // Calls with another argument count are ignored and still answer success. The pair is
        // copied into an array of its own, because the message may be delivered after this call's
        // arguments have gone.
        if (args.numArguments == 2)
            b.dispatchMessage (juce::var (juce::Array<juce::var> (args.arguments, 2)), false);

        return juce::Result::ok();
    };
}

/** Calls a target's value function once per component of its object, the component's index in
    args[0], and hands each answer to write (which answers false to stop). A function that returns
    nothing is an error; a function that is gone writes nothing. */
template <typename Write>
juce::Result writeFunctionValues (WeakCallbackHolder& function, const juce::var& object, juce::var* args, int numArgs,
                                  Write&& write)
{
    auto result = juce::Result::ok();

    forEachComponent (object,
                      [&] (const juce::var& c, int index)
                      {
                          // Slot 0 is rewritten for every component, while the message values
                          // behind it stay as the caller laid them out. That is why the caller
                          // must leave the first slot free and count it in numArgs.
                          args[0] = index;
                          juce::var returned;
                          // The function's this object is the whole target object, not the single
                          // component c. A function serving several components finds the current
                          // one through the index.
                          result = function.callSync (juce::var::NativeFunctionArgs (object, args, numArgs), &returned);

                          // A function gone with its engine ran nothing: that answers nothing and is
                          // no error.
                          if (!function.isValid())
                              return false;

                          // A function that ran but gave no value becomes a failure, which ends
                          // the loop. With three components and no answer for the second, the
                          // first keeps its new value and the third is not asked.
                          if (result.wasOk() && (returned.isUndefined() || returned.isVoid()))
                              result = juce::Result::fail ("You need to return a value");

                          if (result.failed())
                              return false;

                          // For an element that is no component the function has still been called
                          // and its answer is dropped; the loop goes on with the next element.
                          if (auto* sc = componentOf (c))
                              return write (*sc, returned);

                          return true;
                      });

    return result;
}

/** A source on the components' own state (value, visibility) that sends (component, state). */
template <typename Listener>
void attachTwoArgumentListener (ScriptBroadcaster& b, const juce::var& componentIds, const juce::var& metadata,
                                const juce::String& argumentError)
{
    auto source = std::make_unique<Listener> (b, getComponentsFromVar (b, componentIds), metadata);
    // The plain pointer must be taken before the move, which empties the unique_ptr. The source is
    // added without its initial replay so that a wrong argument count is reported before
    // initialiseItem sends the starting values.
    auto* s = source.get();
    b.addSource (std::move (source), false);

    if (b.getNumArguments() != 2)
        b.errorBroadcaster.sendMessage (juce::sendNotificationAsync, s, argumentError);

    b.initialiseItem (s);
}

// Entries that are no components are dropped and the rest keep their order. The sources store this
// list so that attaching a broadcaster does not keep a component alive.
juce::Array<juce::WeakReference<ScriptComponent>> weakListOf (const juce::Array<juce::var>& components)
{
    juce::Array<juce::WeakReference<ScriptComponent>> result;

    for (const auto& v : components)
        if (auto* c = componentOf (v))
            result.add (c);

    return result;
}

/** The first id some component lacks, components in order, then ids. */
juce::Identifier findMissingProperty (const juce::Array<juce::var>& components,
                                      const juce::Array<juce::Identifier>& ids)
{
    // Stops at the first miss, so one id is reported even if more are missing: with ids "text",
    // "foo" and "bar" and a component that has only "text", the answer is "foo". The invalid
    // identifier returned at the end means that nothing is missing.
    for (const auto& v : components)
        if (auto* c = componentOf (v))
            for (const auto& id : ids)
                if (!c->hasProperty (id))
                    return id;

    return {};
}
} // namespace

//==============================================================================
Hook::Hook (ScriptBroadcaster& b, Function f) : broadcaster (&b), function (std::move (f)) {}

Hook::~Hook() = default;

juce::Result Hook::call (VezuJavascriptEngine* engine, const juce::var::NativeFunctionArgs& args, juce::var*)
{
    // A muted hook and one whose broadcaster is gone both answer success, so the calling component
    // sees no error. The test must come before the function runs, because the functions built in
    // these sources refer to the broadcaster by plain reference.
    if (muted.load() || broadcaster.get() == nullptr)
        return juce::Result::ok();

    return function (engine, args);
}

// A hook goes by the broadcaster's own id, and by an invalid identifier once the broadcaster is
// gone.
juce::Identifier Hook::getName() const
{
    if (auto* b = broadcaster.get())
        return b->getMetadata().id;

    return {};
}

//==============================================================================
// The attach functions attach in every case, as the broadcaster's own description gives: the
// script objects' summary refuses an argument count that does not fit, an unknown callback level,
// radio group 0 and a group without buttons, but the broadcaster owns these sources.
void attachToComponentProperties (ScriptBroadcaster& b, const juce::var& componentIds, const juce::var& propertyIds,
                                  const juce::var& metadata)
{
    auto source = std::make_unique<ScriptBroadcaster::ComponentPropertyListener> (
        b, getComponentsFromVar (b, componentIds), getIdsFromVar (propertyIds), metadata);
    auto* s = source.get();

    // Its property listeners have sent the current values already, one message per component and
    // property, to the targets there are: a replay on top would deliver each twice.
    b.addSource (std::move (source), false);

    // Sent after addSource, when the broadcaster already owns the item the asynchronous
    // notification points to. The source stays attached and the properties that do exist keep
    // reporting.
    if (s->illegalProperty.isValid())
        b.errorBroadcaster.sendMessage (juce::sendNotificationAsync, s,
                                        "Illegal property id: " + s->illegalProperty.toString());
}

void attachToComponentVisibility (ScriptBroadcaster& b, const juce::var& componentIds, const juce::var& metadata)
{
    attachTwoArgumentListener<ScriptBroadcaster::ComponentVisibilityListener> (
        b, componentIds, metadata,
        "If you want to attach a broadcaster to visibility events, it needs two parameters (id, isVisible)");
}

void attachToComponentValue (ScriptBroadcaster& b, const juce::var& componentIds, const juce::var& metadata)
{
    attachTwoArgumentListener<ScriptBroadcaster::ComponentValueListener> (
        b, componentIds, metadata,
        "If you want to attach a broadcaster to value events, it needs two parameters (component, value)");
}

void attachToComponentMouseEvents (ScriptBroadcaster& b, const juce::var& componentIds, const juce::var& level,
                                   const juce::var& metadata)
{
    // A level name not in the list gives -1, which the components take like any other level (the
    // broadcaster's description; the script objects' summary would refuse the attach).
    const int levelIndex = getCallbackLevels().indexOf (level.toString());

    // Two equal events in a row, such as the same click on the same component, would otherwise
    // count as an unchanged value and be dropped. The flag belongs to the whole broadcaster, so
    // messages from its other sources skip the comparison as well.
    b.setAlwaysSend (true);
    b.addSource (std::make_unique<ScriptBroadcaster::MouseEventListener> (b, getComponentsFromVar (b, componentIds),
                                                                          levelIndex, metadata));
}

void attachToRadioGroup (ScriptBroadcaster& b, int radioGroup, const juce::var& metadata)
{
    b.addSource (std::make_unique<ScriptBroadcaster::RadioGroupListener> (b, radioGroup, metadata));
}

void attachToContextMenu (ScriptBroadcaster& b, const juce::var& componentIds, const juce::var& stateFunction,
                          const juce::var& itemList, const juce::var& metadata, bool useLeftClick)
{
    juce::StringArray items;

    // A value that is no array becomes a menu with one item carrying its text.
    if (auto* a = itemList.getArray())
        for (const auto& v : *a)
            items.add (v.toString());
    else
        items.add (itemList.toString());

    // Without the queue, waiting deliveries merge into the newest values, so the first of two
    // quick menu choices could be lost. Like the always-send flag, this applies to everything the
    // broadcaster sends.
    b.setEnableQueue (true);
    b.addSource (std::make_unique<ScriptBroadcaster::ContextMenuListener> (
        b, getComponentsFromVar (b, componentIds), stateFunction, items, useLeftClick, metadata));
}

void attachToInterfaceSize (ScriptBroadcaster& b, const juce::var& metadata)
{
    auto source = std::make_unique<ScriptBroadcaster::InterfaceSizeListener> (b, metadata);
    auto* s = source.get();
    // Added without the replay, so that the argument count is reported first; initialiseItem below
    // then sends the current size taken from getInitialArgs.
    b.addSource (std::move (source), false);

    if (b.getNumArguments() != 2)
        b.errorBroadcaster.sendMessage (
            juce::sendNotificationAsync, s,
            "If you want to attach a broadcaster to visibility events, it needs two parameters (width and height)");

    b.initialiseItem (s);
}

// Asks the state function of every context menu source again, on the calling thread. Sources of
// other kinds are passed over, and a menu source without a state function keeps what it has.
void refreshContextMenuState (ScriptBroadcaster& b)
{
    for (int i = 0; i < b.getNumSources(); ++i)
        if (auto* m = dynamic_cast<ScriptBroadcaster::ContextMenuListener*> (b.getSource (i)))
            m->refreshState();
}

bool addComponentValueListener (ScriptBroadcaster& b, const juce::var& componentIds, const juce::var& metadata,
                                const juce::var& function)
{
    // When nothing resolves, the target is still added with an empty array as its object, and its
    // deliveries then write nothing. The result is true in that case too.
    const auto components = getComponentsFromVar (b, componentIds);
    b.addTarget (
        std::make_unique<ScriptBroadcaster::ComponentValueItem> (b, targetObjectFor (components), function, metadata));
    return true;
}

bool addComponentPropertyListener (ScriptBroadcaster& b, const juce::var& componentIds, const juce::var& propertyIds,
                                   const juce::var& metadata, const juce::var& function)
{
    // A component without one of the properties fails the delivery when it is written to.
    const auto components = getComponentsFromVar (b, componentIds);
    b.addTarget (std::make_unique<ScriptBroadcaster::ComponentPropertyItem> (
        b, targetObjectFor (components), getIdsFromVar (propertyIds), function, metadata));
    return true;
}

// The components are passed as an array even when there is only one, unlike for the value and
// property targets: ComponentRefreshItem reads its object through getArray() alone and would do
// nothing with a bare component.
bool addComponentRefreshListener (ScriptBroadcaster& b, const juce::var& componentIds, const juce::String& mode,
                                  const juce::var& metadata)
{
    // An unknown mode leaves the target without one: it refreshes nothing.
    b.addTarget (std::make_unique<ScriptBroadcaster::ComponentRefreshItem> (
        juce::var (getComponentsFromVar (b, componentIds)), mode, metadata));
    return true;
}

} // namespace BroadcasterComponents

using namespace BroadcasterComponents;

//==============================================================================
struct ScriptBroadcaster::ComponentPropertyListener::InternalListener
{
    InternalListener (ScriptBroadcaster& b, ScriptComponent& c, const juce::Array<juce::Identifier>& ids)
        : component (&c), broadcaster (&b)
    {
        // The names must be filled before setCallback, which reports the current values during the
        // call: propertyChanged looks the id up here and would send undefined in its place.
        for (const auto& id : ids)
            names.set (id, id.toString());

        // Reports every listed property at once: one message per property.
        listener.setCallback (c.getPropertyValueTree(), ids, valuetree::DeliveryMode::Synchronous,
                              [this] (const juce::Identifier& id, const juce::var& v) { propertyChanged (id, v); });
    }

    void propertyChanged (const juce::Identifier& id, const juce::var& newValue)
    {
        auto* c = component.get();
        auto* b = broadcaster.get();

        if (c == nullptr || b == nullptr)
            return;

        auto v = newValue;

        // A change can arrive without a value in the tree. The component is then asked, so that
        // targets receive the value it reports and not void.
        if (v.isVoid() || v.isUndefined())
            v = c->getPropertyValue (id);

        // The message has the form (component, property name, value): setting "x" to 40 sends
        // [component, "x", 40]. ComponentPropertyItem::callSync relies on these positions when it
        // reads the sender from argument 0 and the value from argument 2.
        const auto name = names.getVarPointer (id);
        b->dispatchMessage (
            juce::var (juce::Array<juce::var>{ juce::var (c), name != nullptr ? *name : juce::var::undefined(), v }),
            false);
    }

    juce::NamedValueSet names;
    juce::WeakReference<ScriptComponent> component;
    juce::WeakReference<ScriptBroadcaster> broadcaster;
    // Declared last so that it is destroyed first: its callback uses the names and the two weak
    // references above, which must outlive the registration.
    valuetree::PropertyListener listener;
};

ScriptBroadcaster::ComponentPropertyListener::ComponentPropertyListener (ScriptBroadcaster& b,
                                                                         const juce::Array<juce::var>& components,
                                                                         const juce::Array<juce::Identifier>& ids,
                                                                         const juce::var& metadataValue)
    : ListenerBase (metadataValue, "ComponentPropertyMapItem"), illegalProperty (findMissingProperty (components, ids)),
      propertyIds (ids)
{
    // Each listener sends its component's current properties while it is being constructed. The
    // loop therefore already produces messages, at a time when this source is not yet in the
    // broadcaster's list.
    for (const auto& v : components)
        if (auto* c = componentOf (v))
            listeners.add (new InternalListener (b, *c, ids));
}

ScriptBroadcaster::ComponentPropertyListener::~ComponentPropertyListener() = default;

juce::Array<juce::var> ScriptBroadcaster::ComponentPropertyListener::createChildArray() const
{
    juce::Array<juce::var> result;
    juce::Array<juce::var> names;

    for (const auto& id : propertyIds)
        names.add (id.toString());

    for (const auto& c : liveComponentsOf (listeners))
    {
        // One entry per living component, with all watched property names. ComponentPropertyItem
        // builds entries of the same form, since both name the same map view.
        auto* o = new juce::DynamicObject();
        o->setProperty ("component", c);
        o->setProperty ("properties", names);
        result.add (juce::var (o));
    }

    return result;
}

int ScriptBroadcaster::ComponentPropertyListener::getNumInitialCalls() const
{
    // One call per pair of living component and property: two components with three properties
    // give six calls, which getInitialArgs numbers component by component.
    return liveComponentsOf (listeners).size() * propertyIds.size();
}

juce::Array<juce::var> ScriptBroadcaster::ComponentPropertyListener::getInitialArgs (int index) const
{
    // An empty property list has to leave here, because the index is divided by its size below.
    if (propertyIds.isEmpty() || index < 0)
        return {};

    // With three properties, index 4 means component 4 / 3 = 1 and property 4 % 3 = 1. The living
    // components are collected anew on each call; if one has died since the count was taken, an
    // index past the end reads as void and gives an empty list, which the default replay passes
    // over.
    const auto c = liveComponentsOf (listeners)[index / propertyIds.size()];

    if (auto* sc = componentOf (c))
    {
        const auto& id = propertyIds.getReference (index % propertyIds.size());
        return { c, id.toString(), sc->getPropertyValue (id) };
    }

    return {};
}

//==============================================================================
struct ScriptBroadcaster::ComponentVisibilityListener::InternalListener
{
    InternalListener (ScriptBroadcaster& b, ScriptComponent& c)
        : component (&c), broadcaster (&b), tree (c.getPropertyValueTree())
    {
        // Climbs to the topmost tree as it is at construction. Listening on the component's own
        // tree would miss a parent panel being hidden.
        auto root = tree;

        while (root.getParent().isValid())
            root = root.getParent();

        // The root hears "visible" of every component: the parents' changes matter too.
        listener.setCallback (root, { visibleId }, valuetree::DeliveryMode::Synchronous,
                              [this] (juce::ValueTree changed, const juce::Identifier&)
                              { visibilityChanged (changed); });
    }

    void visibilityChanged (const juce::ValueTree& changed)
    {
        // The root reports every component's change, so only those of this component or of one of
        // its ancestors pass. Hiding a sibling is ignored; hiding the panel around this component
        // is not.
        if (changed != tree && !tree.isAChildOf (changed))
            return;

        if (auto* b = broadcaster.get(); b != nullptr && component != nullptr)
            b->dispatchMessage (juce::var (getCurrentValues (tree)), false);
    }

    const juce::Identifier visibleId{ "visible" };
    juce::WeakReference<ScriptComponent> component;
    juce::WeakReference<ScriptBroadcaster> broadcaster;
    juce::ValueTree tree;
    // Last member, hence destroyed first, so no change can reach visibilityChanged while the tree
    // and the weak references are being torn down.
    valuetree::RecursivePropertyListener listener;
};

ScriptBroadcaster::ComponentVisibilityListener::ComponentVisibilityListener (ScriptBroadcaster& b,
                                                                             const juce::Array<juce::var>& components,
                                                                             const juce::var& metadataValue)
    : ListenerBase (metadataValue, "ComponentPropertyMapItem")
{
    for (const auto& v : components)
        if (auto* c = componentOf (v))
            listeners.add (new InternalListener (b, *c));
}

ScriptBroadcaster::ComponentVisibilityListener::~ComponentVisibilityListener() = default;

// Gives the visibility in effect, not the component's own flag: a visible button inside a hidden
// panel yields its id and false. The walk upwards ends at the first hidden tree or at the first
// one that is not of type "Component".
juce::Array<juce::var> ScriptBroadcaster::ComponentVisibilityListener::getCurrentValues (const juce::ValueTree& t)
{
    static const juce::Identifier visible ("visible"), componentType ("Component");
    bool isVisible = true;

    // A tree without the property counts as visible, so only an explicit false hides.
    for (auto p = t; isVisible && p.hasType (componentType); p = p.getParent())
        isVisible = isVisible && (bool) p.getProperty (visible, true);

    // The first value is the id stored in the tree, not the component object that the value and
    // property sources send.
    return { t["id"], isVisible };
}

juce::Array<juce::var> ScriptBroadcaster::ComponentVisibilityListener::createChildArray() const
{
    return liveComponentsOf (listeners);
}

int ScriptBroadcaster::ComponentVisibilityListener::getNumInitialCalls() const
{
    return createChildArray().size();
}

juce::Array<juce::var> ScriptBroadcaster::ComponentVisibilityListener::getInitialArgs (int index) const
{
    int live = 0;

    // The counter moves on only for living components, which keeps the numbering in step with
    // getNumInitialCalls. If the first of three is dead, index 1 skips it, passes the second (0)
    // and answers with the third (1).
    for (auto* l : listeners)
        if (l->component != nullptr && live++ == index)
            return getCurrentValues (l->tree);

    return {};
}

//==============================================================================
ScriptBroadcaster::ComponentValueListener::ComponentValueListener (ScriptBroadcaster& b,
                                                                   const juce::Array<juce::var>& list,
                                                                   const juce::var& metadataValue)
    : ListenerBase (metadataValue, "ComponentValueDisplay"), components (weakListOf (list)),
      hook (b,
            [&b] (VezuJavascriptEngine*, const juce::var::NativeFunctionArgs& args)
            {
                // With another number of arguments the source stays attached, but its live
                // messages are held back here. The count is compared on every call and not just at
                // the attach.
                if (args.numArguments != 2 || b.getNumArguments() != 2)
                    return juce::Result::ok();

                b.dispatchMessage (juce::var (juce::Array<juce::var> (args.arguments, 2)), false);
                return juce::Result::ok();
            })
{
    // Each component answers with its value at once: an ordinary message of the broadcaster,
    // beside the initial calls that follow the attach.
    for (auto& w : components)
        if (auto* c = w.get())
            c->setValueListener (&hook);
}

juce::Array<juce::var> ScriptBroadcaster::ComponentValueListener::liveComponents() const
{
    return liveOf (components);
}

juce::Array<juce::var> ScriptBroadcaster::ComponentValueListener::createChildArray() const
{
    return liveComponents();
}

int ScriptBroadcaster::ComponentValueListener::getNumInitialCalls() const
{
    return liveComponents().size();
}

juce::Array<juce::var> ScriptBroadcaster::ComponentValueListener::getInitialArgs (int index) const
{
    // Collected once, so that the component tested and the one sent are the same and stay
    // referenced while the value is read. An index past the end reads as void and gives an empty
    // list.
    const auto live = liveComponents();

    if (auto* c = componentOf (live[index]))
        return { live[index], c->getValue() };

    return {};
}

//==============================================================================
ScriptBroadcaster::MouseEventListener::MouseEventListener (ScriptBroadcaster& b, const juce::Array<juce::var>& list,
                                                           int callbackLevel, const juce::var& metadataValue)
    : ListenerBase (metadataValue), components (weakListOf (list)), hook (b, dispatchPairsTo (b))
{
    // The entry points at this source's own hook, so the source must take it back before the hook
    // is destroyed; the destructor does that.
    ScriptComponent::MouseListenerData entry;
    entry.listener = &hook;
    entry.callbackLevel = callbackLevel;
    entry.menuModifiers = juce::ModifierKeys::rightButtonModifier;
    entry.delayMs = 0;

    addMouseEntry (components, entry);
}

ScriptBroadcaster::MouseEventListener::~MouseEventListener()
{
    removeMouseEntry (components, &hook);
}

juce::Array<juce::var> ScriptBroadcaster::MouseEventListener::createChildArray() const
{
    return liveOf (components);
}

//==============================================================================
ScriptBroadcaster::RadioGroupListener::RadioGroupListener (ScriptBroadcaster& b, int group,
                                                           const juce::var& metadataValue)
    : ListenerBase (metadataValue, "RadioButtonItem"), radioGroup (group),
      hook (b, [&b] (VezuJavascriptEngine* engine, const juce::var::NativeFunctionArgs& args)
            { return b.call (engine, args, nullptr); })
{
    // Registering makes each button report its value at once. Muting the hook for the length of
    // the loop keeps those reports from reaching the broadcaster as if the user had clicked.
    hook.muted.store (true);

    if (auto* content = getContent (b))
    {
        for (int i = 0; i < content->getNumComponents(); ++i)
        {
            auto* c = content->getComponentByIndex (i);

            if (c == nullptr || (int) c->getPropertyValue ("radioGroup") != radioGroup)
                continue;

            // Must run before the button is added, while the list's size is still the index this
            // button will get: with two buttons collected, the third has index 2. If several are
            // on, the last one found counts.
            if ((bool) c->getValue())
                currentIndex.store (buttons.size());

            buttons.add (c);
            c->setValueListener (&hook);
        }
    }

    hook.muted.store (false);

    // With no button on, the first argument's default is taken as the current index, unless it is
    // void or undefined. The buttons are not touched here; deliveryEnded will set them when a
    // different index is delivered.
    if (currentIndex.load() == -1)
        if (const auto d = b.getDefaultValues()[0]; !d.isVoid() && !d.isUndefined())
            currentIndex.store ((int) d);
}

juce::Array<juce::var> ScriptBroadcaster::RadioGroupListener::createChildArray() const
{
    return liveOf (buttons);
}

// Looks at the buttons themselves and not at the remembered index, and sends the first one that is
// on as the only argument. When none is on, the target is not called and the answer is success.
juce::Result ScriptBroadcaster::RadioGroupListener::callItem (TargetBase* target)
{
    int index = -1;

    for (int i = 0; i < buttons.size() && index == -1; ++i)
        if (auto* c = buttons[i].get(); c != nullptr && (bool) c->getValue())
            index = i;

    // Stored even when it is -1, so that the next delivery of a real index counts as a change and
    // deliveryEnded sets the buttons.
    currentIndex.store (index);

    if (index == -1)
        return juce::Result::ok();

    return target->callSync ({ index });
}

void ScriptBroadcaster::RadioGroupListener::deliveryEnded (ScriptBroadcaster& b)
{
    const auto first = b.readValue (0);
    // A void first argument is taken as button 0.
    const int index = first.isVoid() ? 0 : (int) first;

    // The new index is stored before a button is written, so a further delivery caused by those
    // writes finds its index already there and returns instead of going round again. Going from 1
    // to 2, the exchange stores 2 and answers 1, and the buttons are updated.
    if (currentIndex.exchange (index) == index)
        return;

    // Exactly the button at the index is switched on and the others off; an index outside the
    // group switches all of them off. Dead buttons keep their place in the list, so the positions
    // of the rest do not shift.
    for (int i = 0; i < buttons.size(); ++i)
        if (auto* c = buttons[i].get())
            c->setValue (i == index);
}

// The position counts dead buttons too and so agrees with the index deliveryEnded uses. Answering
// -1 for a foreign component lets a caller tell a radio source from the other kinds, which answer
// -2.
int ScriptBroadcaster::RadioGroupListener::getRadioButtonIndex (const juce::var& component) const
{
    auto* wanted = componentOf (component);

    if (wanted == nullptr)
        return -1;

    for (int i = 0; i < buttons.size(); ++i)
        if (buttons[i].get() == wanted)
            return i;

    return -1;
}

//==============================================================================
juce::StringArray ScriptBroadcaster::ContextMenuListener::State::getItems() const
{
    // The menus read the state through these getters while refreshState may be replacing it. The
    // list is copied under the lock, so the caller works on strings that a later swap cannot
    // touch.
    const juce::SpinLock::ScopedLockType sl (lock);
    return items;
}

juce::var ScriptBroadcaster::ContextMenuListener::State::getText (int index) const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    // An index outside the list gives an empty text, not void.
    return juce::isPositiveAndBelow (index, texts.size()) ? juce::var (texts[index]) : juce::var ("");
}

bool ScriptBroadcaster::ContextMenuListener::State::isEnabled (int index) const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    // An index outside the list reads as false, as the array's operator gives a default value
    // there; the same holds for isActive.
    return enabled[index];
}

bool ScriptBroadcaster::ContextMenuListener::State::isActive (int index) const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return active[index];
}

ScriptBroadcaster::ContextMenuListener::ContextMenuListener (ScriptBroadcaster& b, const juce::Array<juce::var>& list,
                                                             const juce::var& f, const juce::StringArray& items,
                                                             bool useLeftClick, const juce::var& metadataValue)
    : ListenerBase (metadataValue), components (weakListOf (list)), hook (b, dispatchPairsTo (b))
{
    // Starting values, so that the four lists have equal length before the state function has been
    // asked: the texts are the item names and the flags are false. Without a callable state
    // function refreshState returns early and they stay.
    state->items = items;
    state->texts = items;
    state->active.insertMultiple (0, false, items.size());
    state->enabled.insertMultiple (0, false, items.size());

    if (isCallable (f))
    {
        stateFunction = std::make_unique<WeakCallbackHolder> (b.getScriptProcessor(), &b, f, 2);
        stateFunction->incRefCount();
    }

    // Runs before the components get the entry, so the first menu that opens already shows the
    // function's answers.
    refreshState();

    // The menus read this source's shared state, so a menu open while the source goes reads no
    // freed data; and with two menu sources on one broadcaster each component shows the items it
    // was given, not those of the broadcaster's first menu source.
    ScriptComponent::MouseListenerData entry;
    entry.listener = &hook;
    // Level 1 is "Context Menu" in getCallbackLevels().
    entry.callbackLevel = 1;
    entry.itemsFunction = [s = state] { return s->getItems(); };
    entry.textFunction = [s = state] (int i) { return s->getText (i); };
    entry.enabledFunction = [s = state] (int i) { return s->isEnabled (i); };
    entry.tickedFunction = [s = state] (int i) { return s->isActive (i); };
    entry.menuModifiers =
        useLeftClick ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys::rightButtonModifier;
    entry.delayMs = 60;

    addMouseEntry (components, entry);
}

ScriptBroadcaster::ContextMenuListener::~ContextMenuListener()
{
    // Only the hook has to be withdrawn. The item functions own a share of the state, so a menu
    // still holding them can go on reading it.
    removeMouseEntry (components, &hook);
}

juce::Array<juce::var> ScriptBroadcaster::ContextMenuListener::createChildArray() const
{
    return liveOf (components);
}

// Asks the script for each item whether it is active, whether it is enabled and what its text is,
// three synchronous calls per item, so nine for a menu of three. The answers are collected in
// local arrays and swapped in together, so a reader does not meet half-filled lists.
void ScriptBroadcaster::ContextMenuListener::refreshState()
{
    if (stateFunction == nullptr)
        return;

    const int n = state->items.size();
    juce::Array<bool> newActive, newEnabled;
    juce::StringArray newTexts;

    auto ask = [this] (const char* what, int index)
    {
        juce::var args[] = { juce::var (what), juce::var (index) };
        // Stays void when the function gives no answer, which then reads as false for the flags
        // and as an empty text.
        juce::var result;
        stateFunction->callSyncWithArgs (args, 2, &result);
        return result;
    };

    for (int i = 0; i < n; ++i)
    {
        newActive.add ((bool) ask ("active", i));
        newEnabled.add ((bool) ask ("enabled", i));
        newTexts.add (ask ("text", i).toString());
    }

    // Taken only after the script has run: the spin lock is not re-entrant, and a state function
    // that caused a menu read would otherwise wait for itself. Being declared last, the lock is
    // released before the local arrays, which now hold the old content, are freed.
    const juce::SpinLock::ScopedLockType sl (state->lock);
    state->active.swapWith (newActive);
    state->enabled.swapWith (newEnabled);
    state->texts.swapWith (newTexts);
}

//==============================================================================
ScriptBroadcaster::InterfaceSizeListener::InterfaceSizeListener (ScriptBroadcaster& b, const juce::var& metadataValue)
    : ListenerBase (metadataValue), broadcaster (&b), content (getContent (b))
{
    // Not sent the current size: the attach replays the size through getInitialArgs, and callItem
    // keeps an empty list until the first real resize. The size source's own description holds
    // here; the weak-callback table's "current value at once" would send the size twice on
    // attach and fill the list before any resize.
    if (auto* c = content.get())
        c->interfaceSizeBroadcaster.addListener (
            this,
            [] (InterfaceSizeListener& self, int width, int height)
            {
                {
                    // The inner block ends the lock before the message is sent, because
                    // getLastSize below takes the same lock and would wait forever on this thread.
                    const juce::SpinLock::ScopedLockType sl (self.sizeLock);

                    // The list is empty until the first resize, and set() needs both slots to
                    // write the height to its own place.
                    while (self.lastSize.size() < 2)
                        self.lastSize.add ({});

                    self.lastSize.set (0, width);
                    self.lastSize.set (1, height);
                }

                if (auto* owner = self.broadcaster.get())
                    owner->dispatchMessage (juce::var (self.getLastSize()), false);
            },
            false);
}

ScriptBroadcaster::InterfaceSizeListener::~InterfaceSizeListener()
{
    // The registration was made with this object's address, so it has to go first; the content may
    // already be gone, in which case there is nothing to remove.
    if (auto* c = content.get())
        c->interfaceSizeBroadcaster.removeListener (this);
}

juce::Array<juce::var> ScriptBroadcaster::InterfaceSizeListener::getLastSize() const
{
    const juce::SpinLock::ScopedLockType sl (sizeLock);
    return lastSize;
}

// Reads the content's present size and not the remembered one, so the replay at the attach has
// real numbers before a first resize. There is one set of values, hence the unused index.
juce::Array<juce::var> ScriptBroadcaster::InterfaceSizeListener::getInitialArgs (int) const
{
    if (auto* c = content.get())
        return { c->getContentWidth(), c->getContentHeight() };

    return {};
}

juce::Result ScriptBroadcaster::InterfaceSizeListener::callItem (TargetBase* target)
{
    return target->callSync (getLastSize());
}

//==============================================================================
ScriptBroadcaster::ComponentValueItem::ComponentValueItem (ScriptBroadcaster& b, const juce::var& object,
                                                           const juce::var& function, const juce::var& metadataValue)
    : TargetBase (object, function, metadataValue, "ComponentValueDisplay"),
      valueFunction (makeValueFunction (b, function))
{
}

juce::Result ScriptBroadcaster::ComponentValueItem::callSync (const juce::Array<juce::var>& args)
{
    if (valueFunction == nullptr)
    {
        // Without a function the last argument is the value: a message [component, 0.5] writes 0.5
        // to every component of the target. An empty message writes void.
        const auto v = args.isEmpty() ? juce::var() : args.getLast();

        forEachComponent (obj,
                          [&] (const juce::var& c, int)
                          {
                              if (auto* sc = componentOf (c))
                                  sc->setValue (v);

                              return true;
                          });

        return juce::Result::ok();
    }

    // The index and the values; a message of more values than the block holds is copied once.
    juce::var block[maxFunctionValues + 1];
    juce::Array<juce::var> wide;
    const int n = args.size();
    auto* callArgs = block;

    // Values move one slot back to leave room for the index, and the block has that extra slot, so
    // a message of exactly maxFunctionValues values still fits. Only a longer one allocates, and
    // the list gets its full size at once so that the pointer taken from it stays valid.
    if (n > maxFunctionValues)
    {
        wide.insertMultiple (0, {}, n + 1);
        callArgs = wide.getRawDataPointer();
    }

    for (int i = 0; i < n; ++i)
        callArgs[i + 1] = args.getReference (i);

    return writeFunctionValues (*valueFunction, obj, callArgs, n + 1,
                                [] (ScriptComponent& c, const juce::var& v)
                                {
                                    c.setValue (v);
                                    return true;
                                });
}

//==============================================================================
ScriptBroadcaster::ComponentPropertyItem::ComponentPropertyItem (ScriptBroadcaster& b, const juce::var& object,
                                                                 const juce::Array<juce::Identifier>& ids,
                                                                 const juce::var& function,
                                                                 const juce::var& metadataValue)
    : TargetBase (object, function, metadataValue, "ComponentPropertyMapItem"), propertyIds (ids),
      valueFunction (makeValueFunction (b, function))
{
}

juce::Array<juce::var> ScriptBroadcaster::ComponentPropertyItem::createChildArray() const
{
    juce::Array<juce::var> names;

    for (const auto& id : propertyIds)
        names.add (id.toString());

    juce::Array<juce::var> result;

    forEachComponent (obj,
                      [&] (const juce::var& c, int)
                      {
                          auto* o = new juce::DynamicObject();
                          o->setProperty ("component", c);
                          o->setProperty ("properties", names);
                          result.add (juce::var (o));
                          return true;
                      });

    return result;
}

juce::Result ScriptBroadcaster::ComponentPropertyItem::callSync (const juce::Array<juce::var>& args)
{
    // A disabled target answers success, since a failure would end the delivery for the targets
    // after it.
    if (!enabled.load())
        return juce::Result::ok();

    auto result = juce::Result::ok();

    // Writes one value to all listed properties of a component. The outer result is set on the
    // first property the component lacks and false stops the loop over the components; properties
    // and components written before that keep the new value.
    auto writeAll = [&] (ScriptComponent& c, const juce::var& v)
    {
        for (const auto& id : propertyIds)
        {
            if (!c.hasProperty (id))
            {
                result = juce::Result::fail ("illegal property " + id.toString());
                return false;
            }

            c.setScriptObjectPropertyWithChangeMessage (id, v, true);
        }

        return true;
    };

    if (valueFunction == nullptr)
    {
        // The sender and the value are taken by position from a (component, property name, value)
        // message. The name in between is not used: the value goes to this target's own
        // properties. In a shorter message the missing entries read as void.
        const auto source = args[0];
        const auto v = args[2];

        forEachComponent (obj,
                          [&] (const juce::var& c, int)
                          {
                              // The component that sent the message is not written back.
                              if (c.getObject() != nullptr && c.getObject() == source.getObject())
                                  return true;

                              if (auto* sc = componentOf (c))
                                  return writeAll (*sc, v);

                              return true;
                          });

        return result;
    }

    // The -1 only reserves the index slot; writeFunctionValues overwrites it for each component.
    // The message values follow from slot 1 on.
    juce::Array<juce::var> callArgs;
    callArgs.add (-1);
    callArgs.addArray (args);

    // A failed write stops the calls with a result of its own.
    const auto called =
        writeFunctionValues (*valueFunction, obj, callArgs.getRawDataPointer(), callArgs.size(), writeAll);
    // A failure of the function itself comes first. If the function succeeded but a component
    // lacked a property, writeFunctionValues reports success, and the failure is found in the
    // result that writeAll has set.
    return called.failed() ? called : result;
}

//==============================================================================
ScriptBroadcaster::ComponentRefreshItem::RefreshMode
ScriptBroadcaster::ComponentRefreshItem::getModeFor (const juce::String& text)
{
    // The position found is cast straight to RefreshMode, so this order and the enum's order must
    // change together.
    static const juce::StringArray modes{ "repaint", "changed", "updateValueFromProcessorConnection", "loseFocus",
                                          "resetValueToDefault" };
    // The second argument switches off ignoring case, so "Repaint" does not match "repaint" and
    // gives Unknown.
    const int index = modes.indexOf (text, false);
    return index < 0 ? Unknown : (RefreshMode) index;
}

ScriptBroadcaster::ComponentRefreshItem::ComponentRefreshItem (const juce::var& componentArray,
                                                               const juce::String& text, const juce::var& metadataValue)
    : TargetBase (componentArray, {}, metadataValue, "RefreshBlinkComponent"), modeText (text), mode (getModeFor (text))
{
    // One time stamp per component at the same index, which callSync and createChildArray rely on.
    if (auto* a = componentArray.getArray())
        for (int i = 0; i < a->size(); ++i)
            times.add (new RefCountedTime());
}

juce::Array<juce::var> ScriptBroadcaster::ComponentRefreshItem::createChildArray() const
{
    juce::Array<juce::var> result;

    // Each entry is (component, time stamp, mode text). The time stamp object is shared and not
    // copied, so the holder of an entry sees later refreshes through it.
    if (auto* a = obj.getArray())
        for (int i = 0; i < a->size(); ++i)
            result.add (
                juce::var (juce::Array<juce::var>{ a->getReference (i), juce::var (times[i].get()), modeText }));

    return result;
}

// Ignores the message values: the arrival of a message is what triggers the refresh. It reports
// success in every case, so it does not stop the delivery to later targets.
juce::Result ScriptBroadcaster::ComponentRefreshItem::callSync (const juce::Array<juce::var>&)
{
    auto* a = obj.getArray();

    if (a == nullptr)
        return juce::Result::ok();

    for (int i = 0; i < a->size(); ++i)
    {
        // Stamped before the component is checked, so the time records the message even when the
        // entry is no component or the mode is Unknown.
        if (auto* t = times[i].get())
            t->lastTime.store (juce::Time::getMillisecondCounter());

        auto* c = componentOf (a->getReference (i));

        if (c == nullptr)
            continue;

        switch (mode)
        {
        case Repaint:
            c->sendRepaintMessage();
            break;
        case Changed:
            c->changed();
            break;
        case UpdateValueFromProcessorConnection:
            c->updateValueFromProcessorConnection();
            break;
        case LoseFocus:
            c->loseFocus();
            break;
        case ResetValueToDefault:
            c->resetValueToDefault();
            break;
        case Unknown:
            break;
        }
    }

    return juce::Result::ok();
}

} // namespace vezu::ScriptingObjects
