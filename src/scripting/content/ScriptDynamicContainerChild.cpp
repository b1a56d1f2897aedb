/*
 * Implements the script's handle on one node of the shared component tree. Property writes go to
 * the node itself, while values live in the data object's second tree under the node's id, so a
 * component without an id has no stored value. Value changes and "changed" messages meet in
 * controlCallbackStep, which drops repeats before the script callback runs. Methods that need a
 * living node go through isValid first, and that check can retire the reference for good. Removals
 * and snapshot restores are deferred, so their effect on the component tree is not there yet when
 * the script call returns.
 */
#include "scripting/content/ScriptDynamicContainer.h"

#include "control/ModuleHost.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "pools/compression/ZCompressor.h"
#include "runtime/text/RegexHelpers.h"
#include "scripting/api/core/ValueTreeConverters.h"
#include "scripting/api/core/VarConversions.h"
#include "scripting/content/ScriptControlHelpers.h"
#include "scripting/processor/JavascriptProcessor.h"

namespace vezu::ScriptingApi
{

using Child = Content::ScriptDynamicContainer::ChildReference;
using RefreshType = dyncomp::Data::RefreshType;

namespace
{
// The first two are the node types fromBase64 accepts as a component; the third names the
// snapshot's second part, the values by id.
const juce::Identifier componentType ("Component");
const juce::Identifier contentPropertiesType ("ContentProperties");
const juce::Identifier valuesType ("Values");

// False for undefined, numbers and plain objects. The callback setters return early on such a
// value, so passing undefined leaves the callback set before in place instead of clearing it.
bool scriptDynamicContainerChildIsCallable (const juce::var& v)
{
    return dynamic_cast<WeakCallbackHolder::CallableObject*> (v.getObject()) != nullptr;
}

// The return value of script methods that have no result.
juce::var none()
{
    return juce::var::undefined();
}

/** A holder that keeps its function alive; only a value's callback jumps the queue of the
    other script callbacks. */
std::unique_ptr<WeakCallbackHolder> makeHolder (Child& owner, const juce::var& f, int numArgs, const char* name,
                                                bool highPriority)
{
    // The owner is set as the callback's this object, so one function can serve several references
    // and still tell which of them called it.
    auto h = std::make_unique<WeakCallbackHolder> (owner.getScriptProcessor(), &owner, f, numArgs);
    h->setThisObject (&owner);
    h->incRefCount();
    h->addAsSource (&owner, name);
    h->setHighPriority (highPriority);
    return h;
}
} // namespace

// The undo manager is chosen once, from the node's "useUndoManager" at this moment. Changing that
// property later does not change how this reference writes. The lookup goes through the data
// member, which is already initialised here, as the parameter has been moved from.
Child::ChildReference (ScriptDynamicContainer& c, dyncomp::Data::Ptr d, const juce::ValueTree& t)
    : ConstScriptingObject (c.getProcessor(), 0), container (&c), tree (t), data (std::move (d))
{
    if ((bool) t.getProperty ("useUndoManager", false))
        undoManager = getInterfaceUndoManager();

    addScriptMethods();

    // The message's recursive flag is dropped here: the reaction of a reference depends on the
    // node and the type only.
    if (data != nullptr)
        data->refreshBroadcaster.addListener (
            this, [] (Child& r, juce::ValueTree node, RefreshType type, bool) { r.onRefreshMessage (node, type); },
            false);
}

// The order matters: leaving the user presets needs the main controller, which is reached through
// data, so it comes before data is released. The broadcaster is a member of the data object too
// and has to be left while the pointer is still set.
Child::~ChildReference()
{
    addStateToUserPreset (false);
    controlCallback = nullptr;
    childCallback = nullptr;
    lastValue = juce::var::undefined();

    if (data != nullptr)
        data->refreshBroadcaster.removeListener (this);

    valueSyncer.stopListening();
    childListener.stopListening();
    data = nullptr;
    // From here on weak references to this object read as null, before the members themselves are
    // destroyed.
    masterReference.clear();
}

// Makes the methods callable from scripts. Each lambda gets the object as its ApiClass base, casts
// it back and converts the script values to the types of the C++ method.
void Child::addScriptMethods()
{
    addFunction2 ("set",
                  [] (ApiClass* c, const juce::var& name, const juce::var& v)
                  {
                      ApiClass::as<Child> (c).set (name.toString(), v);
                      return none();
                  });
    addFunction1 ("get",
                  [] (ApiClass* c, const juce::var& name) { return ApiClass::as<Child> (c).get (name.toString()); });
    addFunction1 ("setBounds",
                  [] (ApiClass* c, const juce::var& area)
                  {
                      ApiClass::as<Child> (c).setBounds (area);
                      return none();
                  });
    // The cast cuts off fractions: a reduction of 2.7 works as 2.
    addFunction1 ("getLocalBounds",
                  [] (ApiClass* c, const juce::var& r) { return ApiClass::as<Child> (c).getLocalBounds ((int) r); });
    addFunction0 ("isValid", [] (ApiClass* c) { return juce::var (ApiClass::as<Child> (c).isValid()); });
    addFunction0 ("getParent", [] (ApiClass* c) { return ApiClass::as<Child> (c).getParent(); });
    addFunction1 ("getComponent", [] (ApiClass* c, const juce::var& id)
                  { return ApiClass::as<Child> (c).getComponent (id.toString()); });
    addFunction1 ("getAllComponents", [] (ApiClass* c, const juce::var& pattern)
                  { return ApiClass::as<Child> (c).getAllComponents (pattern.toString()); });
    addFunction1 ("addChildComponent",
                  [] (ApiClass* c, const juce::var& d) { return ApiClass::as<Child> (c).addChildComponent (d); });
    addFunction0 ("removeFromParent",
                  [] (ApiClass* c)
                  {
                      ApiClass::as<Child> (c).removeFromParent();
                      return none();
                  });
    addFunction0 ("removeAllChildren",
                  [] (ApiClass* c)
                  {
                      ApiClass::as<Child> (c).removeAllChildren();
                      return none();
                  });
    addFunction1 ("setValue",
                  [] (ApiClass* c, const juce::var& v)
                  {
                      ApiClass::as<Child> (c).setValue (v);
                      return none();
                  });
    addFunction1 ("setValueWithUndo",
                  [] (ApiClass* c, const juce::var& v)
                  {
                      ApiClass::as<Child> (c).setValueWithUndo (v);
                      return none();
                  });
    addFunction0 ("changed",
                  [] (ApiClass* c)
                  {
                      ApiClass::as<Child> (c).changed();
                      return none();
                  });
    addFunction0 ("getValue", [] (ApiClass* c) { return ApiClass::as<Child> (c).getValue(); });
    addFunction1 ("setControlCallback",
                  [] (ApiClass* c, const juce::var& f)
                  {
                      ApiClass::as<Child> (c).setControlCallback (f);
                      return none();
                  });

    // This and the next three script methods differ only in the refresh type they send; the flag
    // tells the receivers whether the children are meant too.
    addFunction1 ("sendRepaintMessage",
                  [] (ApiClass* c, const juce::var& recursive)
                  {
                      ApiClass::as<Child> (c).sendRefreshMessage (RefreshType::repaint, (bool) recursive);
                      return none();
                  });
    addFunction1 ("updateValueFromProcessorConnection",
                  [] (ApiClass* c, const juce::var& recursive)
                  {
                      ApiClass::as<Child> (c).sendRefreshMessage (RefreshType::updateValueFromProcessorConnection,
                                                                  (bool) recursive);
                      return none();
                  });
    addFunction1 ("loseFocus",
                  [] (ApiClass* c, const juce::var& recursive)
                  {
                      ApiClass::as<Child> (c).sendRefreshMessage (RefreshType::loseFocus, (bool) recursive);
                      return none();
                  });
    addFunction1 ("resetValueToDefault",
                  [] (ApiClass* c, const juce::var& recursive)
                  {
                      ApiClass::as<Child> (c).sendRefreshMessage (RefreshType::resetValueToDefault, (bool) recursive);
                      return none();
                  });

    addFunction1 ("setPaintRoutine",
                  [] (ApiClass* c, const juce::var& f)
                  {
                      ApiClass::as<Child> (c).setPaintRoutine (f);
                      return none();
                  });
    addFunction1 ("setChildCallback",
                  [] (ApiClass* c, const juce::var& f)
                  {
                      ApiClass::as<Child> (c).setChildCallback (f);
                      return none();
                  });
    addFunction1 ("isEqual", [] (ApiClass* c, const juce::var& other)
                  { return juce::var (ApiClass::as<Child> (c).isEqual (other)); });
    addFunction0 ("getNumChildComponents",
                  [] (ApiClass* c) { return juce::var (ApiClass::as<Child> (c).getNumChildComponents()); });
    addFunction1 ("getChildComponentIndex", [] (ApiClass* c, const juce::var& x)
                  { return juce::var (ApiClass::as<Child> (c).getChildComponentIndex (x)); });
    addFunction1 ("toBase64", [] (ApiClass* c, const juce::var& values)
                  { return juce::var (ApiClass::as<Child> (c).toBase64 ((bool) values)); });
    // The script method has no return value, so a refused text shows up only as a console message.
    // On success the tree is still the old one when the call returns.
    addFunction1 ("fromBase64",
                  [] (ApiClass* c, const juce::var& text)
                  {
                      auto& r = ApiClass::as<Child> (c);

                      if (const auto result = r.fromBase64 (text.toString()); result.failed())
                          r.reportFailure (result.getErrorMessage());

                      return none();
                  });
    addFunction1 ("addStateToUserPreset",
                  [] (ApiClass* c, const juce::var& shouldAdd)
                  {
                      ApiClass::as<Child> (c).addStateToUserPreset ((bool) shouldAdd);
                      return none();
                  });
}

// Validity ------------------------------------------------------------------------------------

bool Child::isValid() const
{
    // The flag is never set back. A node that was taken out, checked once and then put back by an
    // undo needs a new reference, while one that nobody checked in between carries on.
    if (removed || container.get() == nullptr)
        return false;

    // getTree (false) is the component tree and getTree (true) the value tree. This is the only
    // branch that returns true, so callers may use data without a null check after a successful
    // isValid.
    if (data != nullptr && tree.isValid())
    {
        const auto root = data->getTree (false);

        // The root is no child of itself and needs its own comparison; isAChildOf covers
        // descendants at any depth.
        if (tree == root || tree.isAChildOf (root))
            return true;
    }

    if (data != nullptr)
        data->refreshBroadcaster.removeListener (this);

    removed = true;
    return false;
}

bool Child::isValidOrReported() const
{
    if (isValid())
        return true;

    reportError ("component was removed");
    return false;
}

// The flag is set first and the listeners are stopped before the value is removed, so this removal
// cannot reach the reference's own callbacks.
void Child::invalidate()
{
    removed = true;
    controlCallback = nullptr;
    childCallback = nullptr;
    paintRoutine = nullptr;
    valueSyncer.stopListening();
    childListener.stopListening();

    // Removed without an undo manager: an undo by the user cannot bring back a value of the
    // dropped data.
    if (const auto key = getValueKey(); !key.isNull() && data != nullptr)
        data->getTree (true).removeProperty (key, nullptr);

    lastValue = juce::var::undefined();
}

// Null without data or a main controller. The tree calls take a null undo manager as a plain
// change that cannot be undone, so callers pass the result on unchecked.
juce::UndoManager* Child::getInterfaceUndoManager() const
{
    auto* mc = data != nullptr ? data->getMainController() : nullptr;
    return mc != nullptr ? hostOf (mc)->getControlUndoManager() : nullptr;
}

// Once the container is gone there is no content to report to and the message is dropped;
// reportFailure does the same.
void Child::reportError (const juce::String& message) const
{
    if (auto* c = container.get())
        ScriptControlHelpers::reportError (c->getContent(), message);
}

void Child::reportFailure (const juce::String& message) const
{
    if (auto* c = container.get())
        c->getContent().reportFailure (message);
}

// Properties and structure --------------------------------------------------------------------

void Child::set (const juce::String& name, const juce::var& value)
{
    if (!isValidOrReported() || name.isEmpty())
        return;

    if (!dyncomp::isKnownProperty (name))
        reportError ("unknown property " + name);

    tree.setProperty (name, value, undoManager);
}

// A property stored in the node wins over the default. A known name that is not stored gives its
// default, an unknown one that is not stored gives undefined.
juce::var Child::get (const juce::String& name) const
{
    if (!isValidOrReported() || name.isEmpty())
        return juce::var::undefined();

    const bool known = dyncomp::isKnownProperty (name);

    if (!known)
        reportError ("Unknown property " + name);

    if (tree.hasProperty (name))
        return tree[name];

    return known ? dyncomp::getDefaultProperty (name) : juce::var::undefined();
}

// Writes four separate properties, so a listener of the tree can hear up to four changes for one
// call and sees the mixed states in between. The copy of the tree refers to the same node.
void Child::setBounds (const juce::var& area)
{
    const auto r = VarConversions::toRectangleFloat (area);
    auto t = tree;
    t.setProperty ("x", (double) r.getX(), undoManager);
    t.setProperty ("y", (double) r.getY(), undoManager);
    t.setProperty ("width", (double) r.getWidth(), undoManager);
    t.setProperty ("height", (double) r.getHeight(), undoManager);
}

// The area inside the component, so its origin is the reduction and not the node's x and y. With
// the fallback size of 128 x 50, a reduction of 10 gives 10, 10, 108, 30. A reduction of 30 would
// leave a height of 50 - 60 = -10, which is clamped to 0.
juce::var Child::getLocalBounds (int reduction) const
{
    const auto w = (int) tree.getProperty ("width", 128) - 2 * reduction;
    const auto h = (int) tree.getProperty ("height", 50) - 2 * reduction;
    return VarConversions::rectangleToVar (
        { (float) reduction, (float) reduction, (float) juce::jmax (0, w), (float) juce::jmax (0, h) }, true);
}

// The container hands out the reference, so asking twice for the same parent gives the same object
// and not a second one with callbacks of its own.
juce::var Child::getParent()
{
    if (!isValidOrReported())
        return {};

    if (auto* c = container.get())
        return juce::var (c->getOrCreateChildReference (tree.getParent()).get());

    return {};
}

juce::var Child::getComponent (const juce::String& id)
{
    if (!isValidOrReported())
        return juce::var::undefined();

    juce::ValueTree found;
    valuetree::Helpers::forEach (tree,
                                 [&] (juce::ValueTree& t)
                                 {
                                     // A node without an id reads as an empty string here, so an
                                     // empty search text matches such a node. With duplicate ids
                                     // the first one in walk order is taken.
                                     if (t["id"].toString() != id)
                                         return false;

                                     found = t;
                                     return true;
                                 });

    auto* c = container.get();

    if (!found.isValid() || c == nullptr)
        return juce::var::undefined();

    return juce::var (c->getOrCreateChildReference (found).get());
}

// Gives an empty array, not undefined, for a removed component or when nothing matches, so a
// script can loop over the result unchecked.
juce::var Child::getAllComponents (const juce::String& pattern)
{
    juce::Array<juce::var> result;
    auto* c = container.get();

    if (!isValidOrReported() || c == nullptr)
        return result;

    juce::Array<juce::ValueTree> matches;
    valuetree::Helpers::forEach (tree,
                                 [&] (juce::ValueTree& t)
                                 {
                                     if (RegexHelpers::search (pattern, t["id"].toString()))
                                         matches.add (t);

                                     return false;
                                 });

    // References are made only after the walk is done, in the order of the matches.
    for (const auto& t : matches)
        result.add (juce::var (c->getOrCreateChildReference (t).get()));

    return result;
}

// Takes a single object: an array or any other value has no dynamic object and gives undefined,
// with nothing added.
juce::var Child::addChildComponent (const juce::var& description)
{
    auto* c = container.get();
    auto* o = description.getDynamicObject();

    if (!isValidOrReported() || c == nullptr || o == nullptr)
        return juce::var::undefined();

    juce::Rectangle<int> bounds;

    if (o->hasProperty ("bounds"))
    {
        // The edges are rounded, not the size, so neighbours that share an edge still meet. With x
        // = 10.4 and width = 20.4 the right edge 30.8 becomes 31 and the left 10, a width of 21,
        // where rounding the width alone would give 20.
        const auto f = VarConversions::toRectangleFloat (o->getProperty ("bounds"));
        bounds = juce::Rectangle<int>::leftTopRightBottom (juce::roundToInt (f.getX()), juce::roundToInt (f.getY()),
                                                           juce::roundToInt (f.getRight()),
                                                           juce::roundToInt (f.getBottom()));
    }
    else
    {
        // A missing x or y reads as void and becomes 0. The size falls back to 128 x 50, the same
        // numbers getLocalBounds uses.
        bounds = { (int) o->getProperty ("x"), (int) o->getProperty ("y"),
                   o->hasProperty ("width") ? (int) o->getProperty ("width") : 128,
                   o->hasProperty ("height") ? (int) o->getProperty ("height") : 50 };
    }

    auto child = dyncomp::Data::createDataTree (description, bounds);
    // Appended before the reference is made: a reference whose node is outside the data tree turns
    // invalid at its first check.
    tree.appendChild (child, undoManager);
    return juce::var (c->getOrCreateChildReference (child).get());
}

// Works in two steps. The values of the whole walk are removed at once, the node itself later.
// Until then the reference still counts as valid, but getValue already falls back to
// "defaultValue".
void Child::removeFromParent()
{
    // The parent decides whether the removal can be undone, as it is the parent's list of children
    // that changes. The node's own setting plays no part.
    auto* um = (bool) tree.getParent()["useUndoManager"] ? getInterfaceUndoManager() : nullptr;

    if (!isValidOrReported())
        return;

    // Dropped before the values go, so their removal cannot run it.
    controlCallback = nullptr;

    auto values = data->getTree (true);
    valuetree::Helpers::forEach (tree,
                                 [&] (juce::ValueTree& t)
                                 {
                                     if (const auto id = dyncomp::getIdOf (t); !id.isNull())
                                         values.removeProperty (id, um);

                                     return false;
                                 });

    SafeAsyncCall::callAsync<Child> (*this,
                                     [um] (Child& r)
                                     {
                                         // The parent is looked up again when the call runs: after
                                         // two removeFromParent calls in a row the second finds no
                                         // parent and does nothing.
                                         auto parent = r.tree.getParent();

                                         if (parent.isValid())
                                             parent.removeChild (r.tree, um);
                                     });
}

// Only nodes are removed. The values of their ids stay in the value tree, other than with
// removeFromParent.
void Child::removeAllChildren()
{
    if (!isValidOrReported())
        return;

    SafeAsyncCall::callAsync<Child> (*this, [] (Child& r) { r.removeChildrenNow(); });
}

void Child::removeChildrenNow()
{
    // Checked again because the deferred call may run after the node has left the tree;
    // resetUserPresetState comes here directly.
    if (isValid())
        tree.removeAllChildren (undoManager);
}

// A string is compared with the id, a reference by node: two components with equal properties are
// still different.
bool Child::isEqual (const juce::var& other) const
{
    if (other.isString())
        return tree["id"] == other;

    if (auto* r = dynamic_cast<Child*> (other.getObject()))
        return r->tree == tree;

    return false;
}

// Looks at direct children only and gives -1 for anything else, including a reference to a deeper
// descendant. With duplicate ids the lowest index wins.
int Child::getChildComponentIndex (const juce::var& childOrId) const
{
    if (childOrId.isString())
    {
        for (int i = 0; i < tree.getNumChildren(); ++i)
            if (tree.getChild (i)["id"].toString() == childOrId.toString())
                return i;

        return -1;
    }

    if (auto* r = dynamic_cast<Child*> (childOrId.getObject()))
        return tree.indexOf (r->tree);

    return -1;
}

// Values, callbacks and refresh messages ------------------------------------------------------

juce::var Child::getValue() const
{
    const auto key = getValueKey();

    // Tests for presence, not for content, so a stored 0 or an empty string still wins over
    // "defaultValue". With neither there the result is void.
    if (data != nullptr && !key.isNull())
        if (const auto values = data->getTree (true); values.hasProperty (key))
            return values[key];

    return tree["defaultValue"];
}

void Child::setValue (const juce::var& value)
{
    const auto key = getValueKey();

    if (!isValidOrReported() || key.isNull())
        return;

    // The reference's own listener is left out so that a script setting a value does not trigger
    // its own control callback; calling changed() afterwards does that on purpose. This write is
    // never undoable, whatever "useUndoManager" says.
    data->getTree (true).setPropertyExcludingListener (&valueSyncer, key, value, nullptr);
}

void Child::setValueWithUndo (const juce::var& value)
{
    const auto key = getValueKey();

    if (!isValidOrReported() || key.isNull())
        return;

    // Always uses the interface's undo manager, even for a node without "useUndoManager", where
    // the undoManager member is null.
    data->getTree (true).setPropertyExcludingListener (&valueSyncer, key, value, getInterfaceUndoManager());
}

// The value reaches controlCallbackStep through the listener and again through the asynchronous
// message, and the comparison there lets only the first pass. After setValue (0.5), changed() runs
// the callback once with 0.5; a second changed() does nothing until the value differs.
void Child::changed()
{
    if (!isValidOrReported())
        return;

    valueSyncer.sendMessageForAllProperties();
    sendRefreshMessage (RefreshType::changed, false);
}

void Child::controlCallbackStep (const juce::var& newValue)
{
    // Void means the value was removed from the tree, which is no new value for the script.
    if (!isValid() || newValue.isVoid() || newValue == lastValue)
        return;

    // Stored before the call, so a callback that ends up here again with the same value stops at
    // the check above. It is stored without a callback as well.
    lastValue = newValue;

    if (controlCallback != nullptr && controlCallback->isValid())
        controlCallback->callWithVar (lastValue);
}

void Child::setControlCallback (const juce::var& f)
{
    if (!isValidOrReported() || !scriptDynamicContainerChildIsCallable (f))
        return;

    controlCallback = makeHolder (*this, f, 1, "onValue", true);

    // The listener is bound to the id the node has now, and without an id none is set. Capturing
    // this is possible because the destructor stops the listener.
    if (const auto key = getValueKey(); !key.isNull())
        valueSyncer.setCallback (data->getTree (true), { key }, valuetree::DeliveryMode::Synchronous,
                                 [this] (const juce::Identifier&, const juce::var& v) { controlCallbackStep (v); });
}

void Child::setChildCallback (const juce::var& f)
{
    if (!isValidOrReported() || !scriptDynamicContainerChildIsCallable (f))
        return;

    childCallback = makeHolder (*this, f, 2, "onChild", false);
    // Runs on the thread that changes the tree, so the check of reference and holder is made at
    // each change and not once when the callback is set.
    childListener.setCallback (tree, valuetree::DeliveryMode::Synchronous,
                               [this] (juce::ValueTree child, bool wasAdded)
                               {
                                   if (!isValid() || childCallback == nullptr || !childCallback->isValid())
                                       return;

                                   // The id is read from the child node, which the passed tree
                                   // keeps alive, so it is there for a removed child too.
                                   const juce::var args[] = { child["id"], wasAdded };
                                   childCallback->callWithArgs (args, 2);
                               });
}

// The graphics object comes from the data and is held as a plain pointer; nothing here deletes it.
// The first repaint is requested at once, so the routine draws without waiting for a message.
void Child::setPaintRoutine (const juce::var& f)
{
    if (!isValidOrReported() || !scriptDynamicContainerChildIsCallable (f))
        return;

    paintRoutine = makeHolder (*this, f, 1, "paintRoutine", false);
    graphics = data->getGraphicsObject (this, tree);
    repaint();
}

// Only queues a job. The captured pointer keeps the reference alive until the job has run, even if
// the script drops it meanwhile.
void Child::repaint()
{
    auto* mc = data != nullptr ? data->getMainController() : nullptr;

    if (mc == nullptr || paintRoutine == nullptr || !paintRoutine->isValid() || graphics == nullptr)
        return;

    hostOf (mc)->getJavascriptThreadPool().addJob (JavascriptThreadPool::Task::LowPriorityCallback,
                                                   getScriptProcessor(),
                                                   [keepAlive = Ptr (this)] (JavascriptProcessor*)
                                                   {
                                                       auto& r = *keepAlive;

                                                       // invalidate() may have cleared the routine between
                                                       // queueing and running, so the test made before
                                                       // queueing is repeated.
                                                       if (r.paintRoutine == nullptr || r.graphics == nullptr)
                                                           return juce::Result::ok();

                                                       auto& handler = r.graphics->getDrawHandler();
                                                       // Leftover draw actions are cleared first and the
                                                       // routine is called synchronously, so the flush
                                                       // hands on the actions of exactly this run.
                                                       handler.clearPendingActions();
                                                       const juce::var g (r.graphics);
                                                       r.paintRoutine->callSyncWithArgs (&g, 1);
                                                       handler.flush();
                                                       return juce::Result::ok();
                                                   });
}

// Returns before anyone has reacted. This reference listens to the same broadcaster, so its own
// messages come back through onRefreshMessage.
void Child::sendRefreshMessage (RefreshType type, bool recursive)
{
    if (data != nullptr)
        data->refreshBroadcaster.sendMessage (juce::sendNotificationAsync, tree, type, recursive);
}

void Child::onRefreshMessage (const juce::ValueTree& node, RefreshType type)
{
    // Only repaint and changed have an effect on the reference itself; the other types pass
    // through here without one.
    if (!isValid())
        return;

    // Every reference with a paint routine repaints on any repaint message of its data.
    if (type == RefreshType::repaint)
        repaint();
    else if (type == RefreshType::changed && node == tree)
        controlCallbackStep (getValue());
}

// Snapshots and user presets ------------------------------------------------------------------

juce::String Child::toBase64 (bool includeValues) const
{
    const auto stateId = getUserPresetStateId();

    // A tree type cannot be empty: an unnamed component keeps the node type.
    juce::ValueTree root (stateId.isNull() ? componentType : stateId);
    // A node can have one parent only, so a copy goes into the snapshot and the live component
    // stays where it is.
    root.appendChild (tree.createCopy(), nullptr);

    if (includeValues && data != nullptr)
    {
        const auto values = data->getTree (true);
        juce::ValueTree snapshotValues (valuesType);

        valuetree::Helpers::forEach (tree,
                                     [&] (juce::ValueTree& t)
                                     {
                                         // An id without a stored value is written as void. The
                                         // restore reads this as "remove the value", so a
                                         // component that was at its default when the snapshot was
                                         // taken gets back to it.
                                         if (const auto id = dyncomp::getIdOf (t); !id.isNull())
                                             snapshotValues.setProperty (id, values[id], nullptr);

                                         return false;
                                     });

        root.appendChild (snapshotValues, nullptr);
    }

    juce::MemoryBlock mb;
    zstd::ZCompressor<zstd::NoDictionaryProvider<void>>().compress (root, mb);
    return mb.toBase64Encoding();
}

// The text is decoded and checked here, so a bad one fails at once; the result says nothing about
// the later rebuild.
juce::Result Child::fromBase64 (const juce::String& text)
{
    const auto snapshot = ValueTreeConverters::convertStoredBase64ToValueTree (text);

    juce::ValueTree component;

    // The root's own tree is a "ContentProperties" one: taking only "Component" children would
    // restore a snapshot of the root (a user preset of the whole container) as an empty tree.
    for (const auto& c : snapshot)
    {
        if (c.hasType (componentType) || c.hasType (contentPropertiesType))
        {
            component = c;
            break;
        }
    }

    // A damaged or foreign text (a broken preset entry) would empty the component and lose all
    // it holds: it changes nothing and is reported instead.
    if (!component.isValid())
        return juce::Result::fail ("fromBase64: the text is no component snapshot; nothing was changed");

    const auto values = snapshot.getChildWithName (valuesType);

    SafeAsyncCall::callAsync<Child> (*this,
                                     [component, values] (Child& r)
                                     {
                                         // The node itself stays and only its content is replaced,
                                         // so this reference remains valid. The children are new
                                         // nodes: references to the old ones turn invalid at their
                                         // next check, even where the ids are the same.
                                         auto um = r.undoManager;
                                         r.tree.removeAllChildren (um);
                                         r.tree.removeAllProperties (um);
                                         r.tree.copyPropertiesAndChildrenFrom (component, um);

                                         if (!values.isValid() || r.data == nullptr)
                                             return;

                                         // Only the ids of the snapshot's own walk: replacing the whole
                                         // value tree would wipe the values of the components around it,
                                         // so of two references restored from one preset the second
                                         // would erase what the first restored.
                                         auto target = r.data->getTree (true);

                                         for (int i = 0; i < values.getNumProperties(); ++i)
                                         {
                                             const auto id = values.getPropertyName (i);
                                             const auto& v = values[id];

                                             // No listener is left out here, unlike in setValue,
                                             // so a restored value that differs from the present
                                             // one can run control callbacks.
                                             if (v.isVoid())
                                                 target.removeProperty (id, um);
                                             else
                                                 target.setProperty (id, v, um);
                                         }
                                     });

    return juce::Result::ok();
}

void Child::addStateToUserPreset (bool shouldAdd)
{
    auto* mc = data != nullptr ? data->getMainController() : nullptr;

    // The flag makes repeated calls harmless: the handler gets one registration per reference, and
    // the destructor's call does nothing when the reference was never added.
    if (mc == nullptr || shouldAdd == registeredInPresets)
        return;

    if (shouldAdd)
        hostOf (mc)->getUserPresetHandler().addStateManager (this);
    else
        hostOf (mc)->getUserPresetHandler().removeStateManager (this);

    registeredInPresets = shouldAdd;
}

// Unlike removeAllChildren this takes the children out at once. Without a "defaultValue" the
// present value stays.
void Child::resetUserPresetState()
{
    removeChildrenNow();

    const auto defaultValue = tree["defaultValue"];

    if (!defaultValue.isVoid() && !defaultValue.isUndefined())
    {
        // setValue leaves out the own control callback, so changed() has to follow for the script
        // to hear of the reset.
        setValue (defaultValue);
        changed();
    }
}

// The id names the entry in the preset, so a component without one exports an invalid tree. The
// values are always included.
juce::ValueTree Child::exportAsValueTree() const
{
    const auto stateId = getUserPresetStateId();

    if (stateId.isNull())
        return {};

    juce::ValueTree v (stateId);
    v.setProperty ("state", toBase64 (true), nullptr);
    return v;
}

// A preset entry that cannot be read is reported and leaves the component as it is.
void Child::restoreFromValueTree (const juce::ValueTree& v)
{
    if (const auto result = fromBase64 (v["state"].toString()); result.failed())
        reportFailure (result.getErrorMessage());
}

// Dot access and JSON -------------------------------------------------------------------------

bool Child::assignDotProperty (const juce::Identifier& name, const juce::var& newValue)
{
    // An unknown name is refused without a write; false tells the caller that nothing was
    // assigned.
    if (!dyncomp::isKnownProperty (name))
        return false;

    tree.setProperty (name, newValue, undoManager);
    return true;
}

juce::var Child::getDotProperty (const juce::Identifier& name) const
{
    // Reads the stored property only: one that is not set gives void here, where get() would give
    // the default.
    return tree[name];
}

// There is no binary form to hand on to: the object the tree converts to is a plain dynamic
// object, which the dependency's binary writer takes as no value at all (as it takes this one).
void Child::writeAsJSON (juce::OutputStream& out, int indentLevel, bool allOnOneLine, int maximumDecimalPlaces) const
{
    // Converted anew on each call, so the text shows the tree's present state.
    ObjectWithJSONConverter::writeJSON (out, ValueTreeConverters::convertValueTreeToDynamicObject (tree), indentLevel,
                                        allOnOneLine, maximumDecimalPlaces);
}

} // namespace vezu::ScriptingApi
