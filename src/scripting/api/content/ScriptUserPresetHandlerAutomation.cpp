// The custom automation and host parameter methods of "UserPresetHandler".
#include "scripting/api/content/ScriptUserPresetHandler.h"

#include "scripting/api/core/ScriptReports.h"
#include "control/ModuleHost.h"
#include "engine/automation/PluginParameterAudioProcessor.h"
#include "engine/automation/VezuPluginParameterBase.h"
#include "scripting/content/ScriptingContent.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"

#include <algorithm>
#include <cmath>

namespace vezu
{

namespace
{

using Slot = UserPresetHandler::CustomAutomationData;

// Script notification arguments: 911 and any other true value is synchronous, 912
// asynchronous, 913 high-priority asynchronous; false gives the method's default.
dispatch::DispatchType toDispatchType (const juce::var& v, dispatch::DispatchType fallback)
{
    // Only a number can name one of the codes. A double is cut to an int first, so 912.0 counts as
    // 912, while a bool or a string goes straight to the truth test at the end.
    if (v.isInt() || v.isInt64() || v.isDouble())
    {
        const auto code = (int) v;

        if (code == 912)
            return dispatch::sendNotificationAsync;

        if (code == 913)
            return dispatch::sendNotificationAsyncHiPriority;
    }

    return (bool) v ? dispatch::sendNotificationSync : fallback;
}

// The form perform and undo carry the type in, so that it converts back to the same type.
juce::var toScriptNotification (dispatch::DispatchType n)
{
    // sendNotification and sendNotificationSync share 911, so both come back from toDispatchType
    // as sendNotificationSync.
    switch (n)
    {
    case dispatch::sendNotification:
    case dispatch::sendNotificationSync:
        return 911;
    case dispatch::sendNotificationAsync:
        return 912;
    case dispatch::sendNotificationAsyncHiPriority:
        return 913;
    case dispatch::dontSendNotification:
        break;
    }

    return false;
}

juce::var idAndValue (const juce::String& id, double value)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("id", id);
    o->setProperty ("value", value);
    return juce::var (o);
}

// Gives null when the host is not a PluginParameterAudioProcessor, so each caller tests the result
// before it touches the parameters.
PluginParameterAudioProcessor* pluginOf (MainController* mc)
{
    return dynamic_cast<PluginParameterAudioProcessor*> (hostOf (mc));
}

// Orders the host parameters with a script function of two parameter descriptions.
struct CustomSorter
{
    CustomSorter (JavascriptProcessor* p, ApiClass* owner, const juce::var& f)
        : a (makeDescription()), b (makeDescription()), sortFunction (p, owner, f, 2)
    {
        sortFunction.incRefCount();
    }

    // The two descriptions are made once per sorter and refilled for each comparison, which saves
    // two allocations per call. A script function that keeps one of them will see it change with
    // the next comparison.
    static juce::var makeDescription()
    {
        auto* o = new juce::DynamicObject();

        for (const auto* name : { "type", "parameterIndex", "typeIndex", "name", "group" })
            o->setProperty (name, 0);

        return juce::var (o);
    }

    // A parameter that is no VezuPluginParameterBase still gets all five properties, with type 0,
    // typeIndex -1, the name from getName and an empty group, so the script function can read them
    // without a test.
    static void describe (const juce::var& target, juce::AudioProcessorParameter* p)
    {
        auto* o = target.getDynamicObject();
        auto* v = dynamic_cast<VezuPluginParameterBase*> (p);
        o->setProperty ("type", v != nullptr ? v->getParameterKind() : 0);
        o->setProperty ("parameterIndex", p->getParameterIndex());
        o->setProperty ("typeIndex", v != nullptr ? v->getControlledAttributeIndex() : -1);
        o->setProperty ("name", v != nullptr ? v->getDisplayName() : p->getName (10000));
        o->setProperty ("group", v != nullptr ? v->getParameterGroup() : juce::String());
    }

    // Before the parameters have a place in the host's list, their creation order.
    static int indexOf (juce::AudioProcessorParameter* p)
    {
        if (auto* v = dynamic_cast<VezuPluginParameterBase*> (p))
            return v->getParameterIndex();

        return p->getParameterIndex();
    }

    // The script's answer is cut to an int, so a function that returns 0.5 calls the two
    // parameters equal and needs 1 or -1 to separate them. If the call fails or returns nothing,
    // the pair is ordered by compareHostIndices instead.
    int operator() (juce::AudioProcessorParameter* x, juce::AudioProcessorParameter* y)
    {
        if (!sortFunction.isValid())
            return PluginParameterAudioProcessor::compareHostIndices (x, y);

        describe (a, x);
        describe (b, y);
        // Has to follow describe, which has just written the position in the host's list into the
        // same property.
        a.getDynamicObject()->setProperty ("parameterIndex", indexOf (x));
        b.getDynamicObject()->setProperty ("parameterIndex", indexOf (y));

        const juce::var args[] = { a, b };
        juce::var result;

        if (sortFunction.callSyncWithArgs (args, 2, &result).failed() || result.isUndefined() || result.isVoid())
            return PluginParameterAudioProcessor::compareHostIndices (x, y);

        return (int) result;
    }

    juce::var a, b;
    WeakCallbackHolder sortFunction;
};

} // namespace

//==============================================================================
using AttachedCallback = ScriptUserPresetHandler::AttachedCallback;

// The listener is built with a callback into this object but hears nothing until addValueListener
// at the end. By then the holder with the script function is in place, so an early value finds it
// ready.
AttachedCallback::AttachedCallback (ScriptUserPresetHandler& owner, Slot::Ptr s, const juce::var& f,
                                    dispatch::DispatchType n)
    : slot (std::move (s)),
      listener (hostOf (owner.getScriptProcessor()->getScriptMainController())->getRootDispatcher(), this,
                dispatch::SingleValueSource<float>::Listener::IndexFunction ([this] (int index, float value)
                                                                             { onSlotValue (index, value); })),
      asyncCallback (owner.getScriptProcessor(), &owner, {}, 2),
      syncCallback (owner.getScriptProcessor(), &owner, {}, 2), dispatchType (n)
{
    // Plain sendNotificationAsync uses asyncCallback, and every other type uses syncCallback. The
    // holder not chosen keeps an empty function. onSlotValue repeats this test, so the two must
    // change together, or values would go to the empty holder and the script would hear nothing.
    auto& holder = n == dispatch::sendNotificationAsync ? asyncCallback : syncCallback;
    holder = WeakCallbackHolder (owner.getScriptProcessor(), &owner, f, 2);
    holder.incRefCount();
    slot->getValueSource().addValueListener (listener, false, n);
}

AttachedCallback::~AttachedCallback()
{
    // The listener goes first: it is connected to the slot's value source, and a value that
    // arrived later in the teardown would call into a half-destroyed object. Only then is the slot
    // released.
    listener.disconnectAllSignals();
    slot = nullptr;
    masterReference.clear();
}

void AttachedCallback::onSlotValue (int slotIndex, float value)
{
    const juce::var args[] = { slotIndex, (double) value };

    if (dispatchType == dispatch::sendNotificationAsync)
    {
        if (asyncCallback.isValid())
            asyncCallback.callWithArgs (args, 2);
    }
    else if (syncCallback.isValid())
    {
        syncCallback.callSyncWithArgs (args, 2);
    }
}

//==============================================================================
AutomationValueUndoAction::AutomationValueUndoAction (ScriptUserPresetHandler* h, const juce::var& data,
                                                      dispatch::DispatchType n)
    : handler (h), dispatchType (n)
{
    auto& presets = hostOf (h->getScriptProcessor()->getScriptMainController())->getUserPresetHandler();
    // Both lists are filled at construction, because perform overwrites the values that undo
    // needs. With slot A at 0.25 and new data of 0.75 for A, newList holds 0.75 and oldList 0.25.
    juce::Array<juce::var> newList, oldList;

    const auto record = [&] (const juce::String& id, const juce::var& value)
    {
        // An id without a slot enters neither list, so the two lists keep the same ids in the same
        // order. An id given twice gets two equal old entries, and undo still ends at the value
        // from before.
        if (auto slot = presets.getCustomAutomationData (id))
        {
            newList.add (idAndValue (id, (double) value));
            oldList.add (idAndValue (id, (double) slot->getLastValue()));
        }
    };

    // Both forms become the list that the apply step takes, the old values too: undo then
    // restores exactly the slots that perform set.
    if (const auto* elements = data.getArray())
    {
        for (const auto& e : *elements)
            record (e["id"].toString(), e["value"]);
    }
    else if (auto* object = data.getDynamicObject())
    {
        for (const auto& member : object->getProperties())
            record (member.name.toString(), member.value);
    }

    // Data that is neither a list nor an object leaves both lists empty; perform then sets nothing
    // and still returns true.
    newValues = newList;
    oldValues = oldList;
}

// The action may outlive the script object, so the handler is looked up at each step, and false
// tells the undo manager that the step could not run.
bool AutomationValueUndoAction::perform()
{
    auto* h = handler.get();

    if (h == nullptr)
        return false;

    h->applyAutomationValues (newValues, toDispatchType (toScriptNotification (dispatchType), {}));
    return true;
}

bool AutomationValueUndoAction::undo()
{
    auto* h = handler.get();

    if (h == nullptr)
        return false;

    h->applyAutomationValues (oldValues, toDispatchType (toScriptNotification (dispatchType), {}));
    return true;
}

//==============================================================================
void ScriptUserPresetHandler::applyAutomationValues (const juce::var& list, dispatch::DispatchType n)
{
    const auto* elements = list.getArray();

    if (elements == nullptr)
        return;

    auto& presets = getHandler();
    // A copy, so the caller's list keeps its order and a script callback that runs during the loop
    // below cannot add or remove elements under it.
    auto sorted = *elements;

    // In slot order; an id that names no slot counts as 0.
    const auto indexOf = [&presets] (const juce::var& e)
    { return juce::jmax (0, presets.getCustomAutomationIndex (e["id"].toString())); };
    // Stable, so entries with equal index keep their given order and the last value of a repeated
    // id wins. With slot A at 0 and B at 1, the list B, A, X becomes A, X, B, and X is skipped
    // below because it names no slot.
    std::stable_sort (sorted.begin(), sorted.end(),
                      [&] (const juce::var& x, const juce::var& y) { return indexOf (x) < indexOf (y); });

    for (const auto& e : sorted)
        if (auto slot = presets.getCustomAutomationData (e["id"].toString()))
            slot->setValueAndCallConnections (Slot::sanitise ((float) (double) e["value"]), n);
}

// Lists the slots by index in the form that updateAutomationValues takes, so a script can keep the
// result and hand it back later to restore the values.
juce::var ScriptUserPresetHandler::createObjectForAutomationValues() const
{
    auto& presets = getHandler();
    juce::Array<juce::var> list;

    for (int i = 0; i < presets.getNumCustomAutomationData(); ++i)
        if (auto slot = presets.getCustomAutomationDataAt (i))
            list.add (idAndValue (slot->getId(), (double) slot->getLastValue()));

    return list;
}

// Translates the host's parameter index into the type and index pair that sendParameterGesture
// takes. An index outside the current list, or a parameter that is no VezuPluginParameterBase, is
// passed over without a call.
void ScriptUserPresetHandler::parameterGestureChanged (bool gestureActive, int hostParameterIndex)
{
    if (!parameterGestureCallback.isValid())
        return;

    auto* plugin = pluginOf (getScriptProcessor()->getScriptMainController());

    if (plugin == nullptr || !juce::isPositiveAndBelow (hostParameterIndex, plugin->getParameters().size()))
        return;

    if (auto* v = dynamic_cast<VezuPluginParameterBase*> (plugin->getParameters()[hostParameterIndex]))
    {
        const juce::var args[] = { v->getParameterKind(), v->getControlledAttributeIndex(), gestureActive };
        parameterGestureCallback.callSyncWithArgs (args, 3);
    }
}

// The script methods as static functions of one shape: the script object first, then one var for
// each script argument, and a var as the result. The digit in addFunction1 or addFunction3 has to
// match the number of arguments.
struct ScriptUserPresetHandlerAutomationMethods
{
    using H = ScriptUserPresetHandler;
    using V = const juce::var&;

    static H& self (ApiClass* o) { return *static_cast<H*> (o); }
    static MainController* mc (ApiClass* o) { return self (o).getScriptProcessor()->getScriptMainController(); }

    static juce::var setCustomAutomation (ApiClass* o, V list)
    {
        auto* controller = mc (o);

        if (!self (o).getHandler().isUsingCustomDataModel())
        {
            self (o).reportScriptError ("you need to enable setUseCustomDataModel() before calling this method");
        }

        // Without the data model the slots are still made, so their cables exist, and then dropped.
        const auto* elements = list.getArray();

        // Anything but a list leaves the present slots alone, whereas an empty list goes on to
        // setCustomAutomationData as a list of no slots.
        if (elements == nullptr)
            return juce::var::undefined();
        Slot::List slots;

        for (int i = 0; i < elements->size(); ++i)
        {
            // The constructor is handed the list as it stands, with just the slots made before
            // this one. A faulty slot is added as well, so that a slot's place in the list stays
            // equal to its index i.
            Slot::Ptr slot = new Slot (slots, controller, i, elements->getReference (i));

            // Installed like the others; only a development reader hears of a faulty description.
            if (slot->getResult().failed())
                ScriptReports::report (self (o).getScriptProcessor(), "Custom automation ", i, " (", slot->getId(),
                                       "): ", slot->getResult().getErrorMessage());

            slots.add (slot);
        }

        // Without the data model the handler drops the new slots and keeps its own.
        self (o).getHandler().setCustomAutomationData (slots);

        return juce::var::undefined();
    }

    // Keeps at most one callback for an id: the earlier one is removed first, and a new one is
    // added only when f is a method or an object. Passing false for f therefore detaches the
    // callback.
    static juce::var attachAutomationCallback (ApiClass* o, V id, V f, V notification)
    {
        auto& h = self (o);
        auto slot = h.getHandler().getCustomAutomationData (id.toString());

        if (slot == nullptr)
        {
            h.reportScriptError (id.toString() + " not found");
            return juce::var::undefined();
        }

        for (int i = 0; i < h.attachedCallbacks.size(); ++i)
        {
            // The ids are compared, not the slots, so a callback that still holds a slot from an
            // earlier list is replaced too. The loop may stop at the first match because no id
            // occurs twice here.
            if (h.attachedCallbacks.getUnchecked (i)->slot->getId() == id.toString())
            {
                h.attachedCallbacks.remove (i);
                break;
            }
        }

        // false is asynchronous, not "no notification": the dispatcher has no queue for that,
        // so such a callback would be delivered from the asynchronous queue and then run the
        // script synchronously on the message thread.
        if (f.isMethod() || f.isObject())
            h.attachedCallbacks.add (
                new H::AttachedCallback (h, slot, f, toDispatchType (notification, dispatch::sendNotificationAsync)));

        return juce::var::undefined();
    }

    static juce::var getAutomationIndex (ApiClass* o, V id)
    {
        auto& handler = self (o).getHandler();
        return handler.isUsingCustomDataModel() ? handler.getCustomAutomationIndex (id.toString()) : -1;
    }

    static juce::var setAutomationValue (ApiClass* o, V index, V value)
    {
        auto& handler = self (o).getHandler();

        if (!handler.isUsingCustomDataModel())
            return false;

        auto slot = handler.getCustomAutomationDataAt ((int) index);

        // A negative index is refused by itself, whatever the lookup gave for it.
        if (slot == nullptr || (int) index < 0)
            return false;

        slot->setValueAndCallConnections ((float) (double) value, dispatch::sendNotificationSync);
        return true;
    }

    // Works in one of three ways. An integer goes to updateFromConnectionValue of each slot, and
    // the other two arguments are then ignored. Other data go through an undo action or straight
    // to applyAutomationValues, and both of these end in that same apply step.
    static juce::var updateAutomationValues (ApiClass* o, V data, V notification, V useUndo)
    {
        auto& h = self (o);
        auto& handler = h.getHandler();

        if (data.isInt() || data.isInt64())
        {
            for (int i = 0; i < handler.getNumCustomAutomationData(); ++i)
                if (auto slot = handler.getCustomAutomationDataAt (i))
                    slot->updateFromConnectionValue ((int) data);

            return juce::var::undefined();
        }

        // Here false means that nothing is sent, unlike in attachAutomationCallback, where it
        // means asynchronous.
        const auto n = toDispatchType (notification, dispatch::dontSendNotification);

        if ((bool) useUndo)
        {
            auto* um = hostOf (mc (o))->getControlUndoManager();
            // The new transaction makes this call an undo step of its own instead of joining it to
            // the change before. The manager takes over the action and applies the new values at
            // once through its perform.
            um->beginNewTransaction();
            um->perform (new AutomationValueUndoAction (&h, data, n));
            return juce::var::undefined();
        }

        // Reached only without undo. The undo action also accepts one object with ids as property
        // names, but this path takes a list only.
        if (!data.isArray())
        {
            h.reportScriptError (
                "data must be a list of JSON objects with the structure {\"id\": \"My ID\", \"value\": 0.5}");
            return juce::var::undefined();
        }

        h.applyAutomationValues (data, n);
        return juce::var::undefined();
    }

    static juce::var setParameterGestureCallback (ApiClass* o, V f)
    {
        auto& h = self (o);

        // Anything but a function leaves the callback that is there.
        if (WeakCallbackHolder (h.getScriptProcessor(), nullptr, f, 2).isValid())
        {
            h.parameterGestureCallback = WeakCallbackHolder (h.getScriptProcessor(), &h, f, 2);
            h.parameterGestureCallback.incRefCount();
            h.parameterGestureCallback.setHighPriority (true);
        }

        return juce::var::undefined();
    }

    static juce::var setPluginParameterGroupNames (ApiClass* o, V names)
    {
        const auto* elements = names.getArray();

        if (elements == nullptr)
        {
            self (o).reportScriptError ("pluginParameterGroupNames must be an array of strings");
            return juce::var::undefined();
        }

        juce::StringArray list;

        for (const auto& element : *elements)
            list.add (element.toString());

        self (o).getHandler().setPluginParameterGroupNames (list);
        return juce::var::undefined();
    }

    // Stops at the first parameter with this type and index, and returns false if there is none. A
    // call with start set needs a later one without it, because JUCE expects a gesture that was
    // begun to be ended.
    static juce::var sendParameterGesture (ApiClass* o, V type, V index, V start)
    {
        auto* plugin = pluginOf (mc (o));

        if (plugin == nullptr)
            return false;

        for (auto* p : plugin->getParameters())
        {
            auto* v = dynamic_cast<VezuPluginParameterBase*> (p);

            if (v != nullptr && v->getParameterKind() == (int) type && v->getControlledAttributeIndex() == (int) index)
            {
                if ((bool) start)
                    p->beginChangeGesture();
                else
                    p->endChangeGesture();

                return true;
            }
        }

        return false;
    }

    static juce::var setPluginParameterSortFunction (ApiClass* o, V f)
    {
        auto& h = self (o);

        if (auto* plugin = pluginOf (mc (o)))
        {
            // The sorter is passed by value, and a copied var shares its object, so the copies of
            // one sorter fill the same two descriptions. Any other value for f installs an empty
            // function, which removes the script's ordering.
            if (f.isMethod() || f.isObject())
                plugin->setParameterSortFunction (CustomSorter (h.getScriptProcessor(), &h, f));
            else
                plugin->setParameterSortFunction ({});
        }

        return juce::var::undefined();
    }
};

void ScriptUserPresetHandler::addAutomationMethods (int group)
{
    using M = ScriptUserPresetHandlerAutomationMethods;

    // One call registers one group, so the caller needs calls for 0, 1, 2 and one further number
    // to get all methods. Any other number, even a negative one, selects the last group.
    switch (group)
    {
    case 0:
        addFunction1 ("setCustomAutomation", M::setCustomAutomation);
        break;
    case 1:
        addFunction3 ("attachAutomationCallback", M::attachAutomationCallback);
        addFunction0 ("clearAttachedCallbacks",
                      [] (ApiClass* o)
                      {
                          // Dropping the callbacks runs their destructors, which disconnect the
                          // listeners; the slots and their values stay as they are.
                          M::self (o).attachedCallbacks.clear();
                          return juce::var::undefined();
                      });
        addFunction1 ("getAutomationIndex", M::getAutomationIndex);
        addFunction2 ("setAutomationValue", M::setAutomationValue);
        addFunction3 ("updateAutomationValues", M::updateAutomationValues);
        break;
    case 2:
        addFunction0 ("createObjectForAutomationValues",
                      [] (ApiClass* o) { return M::self (o).createObjectForAutomationValues(); });
        break;
    default:
        addFunction1 ("setParameterGestureCallback", M::setParameterGestureCallback);
        addFunction1 ("setPluginParameterGroupNames", M::setPluginParameterGroupNames);
        addFunction3 ("sendParameterGesture", M::sendParameterGesture);
        addFunction1 ("setPluginParameterSortFunction", M::setPluginParameterSortFunction);
        break;
    }
}

} // namespace vezu
