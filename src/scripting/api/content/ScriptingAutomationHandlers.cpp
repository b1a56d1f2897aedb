/*
 * Gives scripts two objects, one for the MIDI controller automation and one for the macro
 * connections. Both turn the engine's state into a list of plain objects and rebuild the state
 * from such a list. Each registers itself as a listener in its constructor and unregisters in its
 * destructor. A change in the engine only triggers an asynchronous update, which later calls the
 * script's update function with a freshly built list. Setting that function also calls it once at
 * once, so the script starts with the current state.
 */
#include "scripting/api/content/ScriptingAutomationHandlers.h"

#include "engine/KillStateHandler.h"
#include "control/ModuleHost.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "radedodade/core/ParameterRange.h"
#include "runtime/scripting/ScriptIdentifiers.h"
#include "scripting/api/core/ScriptReports.h"
#include "scripting/processor/JavascriptProcessor.h"

#include <bitset>

namespace vezu::ScriptingObjects
{

namespace
{
// Passes a null processor on as a null controller, which both constructors test before they ask
// the host for anything.
MainController* scriptingAutomationHandlersMainControllerOf (JavascriptProcessor* p)
{
    return p != nullptr ? p->getScriptMainController() : nullptr;
}

/** A callback holder for f (one argument, kept alive, this object as "this"), or null when f is
    no function. */
std::unique_ptr<WeakCallbackHolder> makeCallback (JavascriptProcessor* p, ConstScriptingObject* owner,
                                                  const juce::var& f, const juce::String& name)
{
    // A temporary holder without an owner serves as the test for a function. Null tells
    // setUpdateCallback to keep the callback it already has, so a script cannot remove a callback
    // by passing something else.
    if (!WeakCallbackHolder (p, nullptr, f, 1).isValid())
        return nullptr;

    auto c = std::make_unique<WeakCallbackHolder> (p, owner, f, 1);
    c->incRefCount();
    c->addAsSource (owner, name);
    c->setThisObject (owner);
    return c;
}

} // namespace

// ScriptedMidiAutomationHandler ------------------------------------------------------------------

ScriptedMidiAutomationHandler::ScriptedMidiAutomationHandler (JavascriptProcessor* p)
    : ConstScriptingObject (p, 0), mc (scriptingAutomationHandlersMainControllerOf (p))
{
    using H = ScriptedMidiAutomationHandler;

    if (mc != nullptr)
        handler = hostOf (mc)->getMidiAutomationHandler();

    if (handler != nullptr)
        handler->addChangeListener (this);

    addFunction0 ("getAutomationDataObject",
                  [] (ApiClass* o) { return ApiClass::as<H> (o).getAutomationDataObject(); });
    addFunction1 ("setAutomationDataFromObject",
                  [] (ApiClass* o, const juce::var& d)
                  {
                      ApiClass::as<H> (o).setAutomationDataFromObject (d);
                      return juce::var::undefined();
                  });
    addFunction1 ("setControllerNumbersInPopup",
                  [] (ApiClass* o, const juce::var& n)
                  {
                      ApiClass::as<H> (o).setControllerNumbersInPopup (n);
                      return juce::var::undefined();
                  });
    addFunction2 ("setControllerNumberNames",
                  [] (ApiClass* o, const juce::var& label, const juce::var& names)
                  {
                      ApiClass::as<H> (o).setControllerNumberNames (label, names);
                      return juce::var::undefined();
                  });
    addFunction1 ("setExclusiveMode",
                  [] (ApiClass* o, const juce::var& b)
                  {
                      ApiClass::as<H> (o).setExclusiveMode ((bool) b);
                      return juce::var::undefined();
                  });
    addFunction1 ("setConsumeAutomatedControllers",
                  [] (ApiClass* o, const juce::var& b)
                  {
                      ApiClass::as<H> (o).setConsumeAutomatedControllers ((bool) b);
                      return juce::var::undefined();
                  });
    addFunction1 ("setUpdateCallback",
                  [] (ApiClass* o, const juce::var& f)
                  {
                      ApiClass::as<H> (o).setUpdateCallback (f);
                      return juce::var::undefined();
                  });
}

ScriptedMidiAutomationHandler::~ScriptedMidiAutomationHandler()
{
    // The order matters: once the listener is removed, no new change can trigger an update, and
    // only then does cancelling the pending one settle it. The other way round, a change in
    // between could queue a call to a destroyed object.
    if (handler != nullptr)
        handler->removeChangeListener (this);

    cancelPendingUpdate();
    masterReference.clear();
    updateCallback = nullptr;
}

juce::var ScriptedMidiAutomationHandler::getAutomationDataObject() const
{
    juce::Array<juce::var> list;

    if (handler == nullptr)
        return list;

    // Each child becomes one flat object with the property names unchanged, which is the form
    // setAutomationDataFromObject reads back. Children of a child are not copied. Without a
    // handler the script still gets a list, an empty one.
    for (const auto& child : handler->exportAsValueTree())
    {
        auto* o = new juce::DynamicObject();

        for (int i = 0; i < child.getNumProperties(); ++i)
        {
            const auto id = child.getPropertyName (i);
            o->setProperty (id, child[id]);
        }

        list.add (juce::var (o));
    }

    return list;
}

// Builds the complete tree first and hands it over in one step, so the new data replace the table
// as a whole. An element that is no object still adds a child, one without properties, and data
// that is no list gives a tree without children.
void ScriptedMidiAutomationHandler::setAutomationDataFromObject (const juce::var& data)
{
    if (handler == nullptr)
        return;

    juce::ValueTree tree (MidiControllerAutomationHandler::typeId);

    if (auto* a = data.getArray())
    {
        for (const auto& element : *a)
        {
            juce::ValueTree child ("Controller");

            if (auto* o = element.getDynamicObject())
                for (const auto& p : o->getProperties())
                    child.setProperty (p.name, p.value, nullptr);

            tree.appendChild (child, nullptr);
        }
    }

    // The table is read by the audio thread: the restore runs while it is held off.
    auto* h = handler;
    // Captures the handler and the tree by value and not this object, so the function still works
    // if it runs after the method has returned. The copied ValueTree refers to the same data as
    // the one built above.
    auto restore = [h, tree] (Processor*)
    {
        h->restoreFromValueTree (tree);
        return SafeFunctionCall::OK;
    };

    // Without a main synth chain there is no processor to hand over, so the restore runs directly;
    // it ignores its argument, and null will do.
    if (auto* root = mc != nullptr ? hostOf (mc)->getMainSynthChainModule() : nullptr)
        hostOf (mc)->getKillStateHandler().killVoicesAndCall (root, restore, KillStateTypes::ScriptingThread);
    else
        restore (nullptr);
}

void ScriptedMidiAutomationHandler::setControllerNumbersInPopup (const juce::var& numbers)
{
    if (handler == nullptr)
        return;

    // Starts with no controller allowed and replaces the former set as a whole. The list 1, 7,
    // 130, -1 allows 1 and 7, and an argument that is no list allows none.
    std::bitset<128> allowed;

    // Numbers of 128 and above are skipped as well: the set has no bit for them, and setting one
    // would throw out of the script call.
    if (auto* a = numbers.getArray())
        for (const auto& n : *a)
            if (const int number = (int) n; juce::isPositiveAndBelow (number, 128))
                allowed.set ((size_t) number);

    handler->setAllowedControllers (allowed);
}

void ScriptedMidiAutomationHandler::setControllerNumberNames (const juce::var& label, const juce::var& names)
{
    if (handler == nullptr)
        return;

    juce::StringArray list;

    if (auto* a = names.getArray())
        for (const auto& n : *a)
            list.add (n.toString());

    handler->setControllerNames (label.toString(), list);
}

void ScriptedMidiAutomationHandler::setExclusiveMode (bool shouldBeExclusive)
{
    if (handler != nullptr)
        handler->setExclusiveMode (shouldBeExclusive);
}

void ScriptedMidiAutomationHandler::setConsumeAutomatedControllers (bool shouldConsume)
{
    if (handler != nullptr)
        handler->setConsumeAutomatedControllers (shouldConsume);
}

// The new function is stored before it is called, so a change that comes in later already finds
// it. The first call is synchronous and hands over the present table, so the script need not wait
// for a change to see it.
void ScriptedMidiAutomationHandler::setUpdateCallback (const juce::var& f)
{
    auto c = makeCallback (getScriptProcessor(), this, f, "onMidiAutomationUpdate");

    if (c == nullptr)
        return;

    updateCallback = std::move (c);
    const auto list = getAutomationDataObject();
    updateCallback->callSyncWithArgs (&list, 1);
}

// Several changes before the next asynchronous update lead to one script call. Nothing about the
// single change is kept, because handleAsyncUpdate builds the list anew and so delivers the latest
// state.
void ScriptedMidiAutomationHandler::changeListenerCallback (SafeChangeBroadcaster*)
{
    triggerAsyncUpdate();
}

void ScriptedMidiAutomationHandler::handleAsyncUpdate()
{
    if (updateCallback != nullptr && updateCallback->isValid())
        updateCallback->callWithVar (getAutomationDataObject());
}

// ScriptedMacroHandler ---------------------------------------------------------------------------

ScriptedMacroHandler::ScriptedMacroHandler (JavascriptProcessor* p)
    : ConstScriptingObject (p, 0), mc (scriptingAutomationHandlersMainControllerOf (p))
{
    using H = ScriptedMacroHandler;

    if (mc != nullptr)
        macros = static_cast<MacroControlBroadcaster*> (hostOf (mc)->getMainSynthChain());

    // The broadcaster is asked for through macros.get() at each use and tested, here and in the
    // destructor, because it can be gone before this object is.
    if (auto* m = macros.get())
        m->addMacroConnectionListener (this);

    addFunction0 ("getMacroDataObject", [] (ApiClass* o) { return ApiClass::as<H> (o).getMacroDataObject(); });
    addFunction1 ("setMacroDataFromObject",
                  [] (ApiClass* o, const juce::var& d)
                  {
                      ApiClass::as<H> (o).setMacroDataFromObject (d);
                      return juce::var::undefined();
                  });
    addFunction1 ("setUpdateCallback",
                  [] (ApiClass* o, const juce::var& f)
                  {
                      ApiClass::as<H> (o).setUpdateCallback (f);
                      return juce::var::undefined();
                  });
    addFunction1 ("setExclusiveMode",
                  [] (ApiClass* o, const juce::var& b)
                  {
                      ApiClass::as<H> (o).setExclusiveMode ((bool) b);
                      return juce::var::undefined();
                  });
}

ScriptedMacroHandler::~ScriptedMacroHandler()
{
    if (auto* m = macros.get())
        m->removeMacroConnectionListener (this);

    cancelPendingUpdate();
    updateCallback = nullptr;
    masterReference.clear();
}

// Goes through the macros by index and through each macro's connections in their own order, so a
// macro with three connections gives three objects with the same MacroIndex. Entries whose
// connection no longer exists are left out.
juce::var ScriptedMacroHandler::getMacroDataObject() const
{
    juce::Array<juce::var> list;
    auto* m = macros.get();

    if (m == nullptr)
        return list;

    for (int i = 0; i < MacroControlBroadcaster::numMacros; ++i)
    {
        auto* data = m->getMacroControlData (i);

        if (data == nullptr)
            continue;

        for (auto& w : data->getParameterList())
        {
            auto* c = w.get();

            if (c == nullptr)
                continue;

            auto* o = new juce::DynamicObject();
            // The var owns the object from here on. The properties set through o and the ranges
            // written through the var therefore end up in the same object.
            juce::var object (o);
            o->setProperty (MacroConnectionIds::MacroIndex, i);

            // If the connected module is gone, the entry keeps its macro index but has neither
            // Processor nor Attribute. Read back, such an entry is reported by addConnection and
            // not connected.
            if (auto* p = c->getProcessor())
            {
                o->setProperty (MacroConnectionIds::Processor, p->getId());

                // For custom automation the parameter number is a slot index and not a parameter
                // of the processor, so the branch below replaces this name with the slot's id.
                juce::String attribute = p->getIdentifierForParameterIndex (c->getParameter()).toString();

                if (c->isCustomAutomation())
                {
                    // Without its slot the attribute stays empty: the parameter's identifier,
                    // read back as a slot id, could connect another slot of that name.
                    auto* targets = m->getCustomAutomationTargets();
                    attribute = targets != nullptr && juce::isPositiveAndBelow (c->getParameter(),
                                                                                targets->getNumCustomAutomationSlots())
                                    ? targets->getCustomAutomationSlotId (c->getParameter())
                                    : juce::String();
                    o->setProperty (MacroConnectionIds::Attribute, attribute);
                    o->setProperty (MacroConnectionIds::CustomAutomation, true);
                }
                else
                    o->setProperty (MacroConnectionIds::Attribute, attribute);

                // The full range first, then the connected one: the later write of "Interval",
                // "Skew" and "Inverted" wins, so they describe the connected range.
                const auto toRange = [c] (const juce::NormalisableRange<double>& r)
                { return radedodade::ParameterRange (r.start, r.end, r.interval, r.skew, c->isInverted()); };
                radedodade::writeRangeToObject (object, toRange (c->getTotalRange()),
                                                radedodade::RangeIdSet::FullRange);
                radedodade::writeRangeToObject (object, toRange (c->getParameterRange()),
                                                radedodade::RangeIdSet::ScriptSlider);
            }
            else if (c->isCustomAutomation())
            {
                o->setProperty (MacroConnectionIds::CustomAutomation, true);
            }

            list.add (object);
        }
    }

    return list;
}

// Replaces all connections. An argument that is no list changes nothing, while an empty list
// removes every connection.
void ScriptedMacroHandler::setMacroDataFromObject (const juce::var& data)
{
    auto* m = macros.get();
    auto* a = data.getArray();

    if (m == nullptr || a == nullptr)
        return;

    // The connection listener tells the script asynchronously: the guard itself sends nothing.
    const ScopedUpdateFlag updating (*this, 0);

    // All macros are emptied before the first connection is added, since an element can name any
    // macro and later clearing would remove new connections. Index 0 is removed each time because
    // the remaining ones move up.
    for (int i = 0; i < MacroControlBroadcaster::numMacros; ++i)
        if (auto* d = m->getMacroControlData (i))
            while (d->getNumParameters() > 0)
                d->removeParameters ({ 0 });

    // An element that addConnection refuses is reported and skipped, and the ones after it are
    // still connected.
    for (const auto& element : *a)
        addConnection (element);

    // One message for the whole change, sent when the list is complete; addConnection adds each
    // connection with dontSendNotification.
    m->sendMacroConnectionChangeMessageForAll (true);
}

// Checks everything that can be refused before it touches the macro: the required properties, the
// macro index, the module and the target. An early return therefore leaves no half-made connection
// behind.
void ScriptedMacroHandler::addConnection (const juce::var& element)
{
    auto* m = macros.get();
    auto* o = element.getDynamicObject();

    // An element that is no object fails at the first key and is reported as lacking MacroIndex.
    // Processor is required for custom automation as well.
    for (const auto* key :
         { &MacroConnectionIds::MacroIndex, &MacroConnectionIds::Attribute, &MacroConnectionIds::Processor })
        if (o == nullptr || !o->hasProperty (*key))
        {
            report ("macro object needs property " + key->toString());
            return;
        }

    const int macroIndex = (int) o->getProperty (MacroConnectionIds::MacroIndex);

    if (!juce::isPositiveAndBelow (macroIndex, MacroControlBroadcaster::numMacros))
    {
        report ("macroIndex must be between 0 and " + juce::String (MacroControlBroadcaster::numMacros));
        return;
    }

    const auto processorId = o->getProperty (MacroConnectionIds::Processor).toString();
    const bool customAutomation = (bool) o->getProperty (MacroConnectionIds::CustomAutomation);
    // mc needs no test here, because macros is set only when there is a controller.
    auto* p = ProcessorHelpers::findProcessorById (hostOf (mc)->getMainSynthChain(), processorId);

    if (p == nullptr)
    {
        report ("module with ID " + processorId + " does not exist");
        return;
    }

    const auto attribute = o->getProperty (MacroConnectionIds::Attribute);
    int index = -1;
    juce::String name;

    // A string names a slot by its id, and a number is taken as the slot's index if it lies within
    // the slots present. An index of -1 means that neither led to a slot. The connection's name is
    // the slot's id in both cases.
    if (customAutomation)
    {
        auto* targets = m->getCustomAutomationTargets();

        if (attribute.isString())
            index = m->getCustomAutomationSlotIndex (attribute.toString());
        else if (targets != nullptr &&
                 juce::isPositiveAndBelow ((int) attribute, targets->getNumCustomAutomationSlots()))
            index = (int) attribute;

        if (index == -1)
        {
            report ("Can't find custom automation with ID " + attribute.toString());
            return;
        }

        name = targets->getCustomAutomationSlotId (index);
    }
    else if (attribute.isString())
    {
        const auto text = attribute.toString();
        // The text is tested first because a juce::Identifier may only be made from a valid name.
        // Other text gives -1 and is reported below as an unknown parameter.
        index = juce::Identifier::isValidIdentifier (text) ? p->getParameterIndexForIdentifier (juce::Identifier (text))
                                                           : -1;
        name = text;
    }
    else
    {
        index = (int) attribute;
        name = p->getIdentifierForParameterIndex (index).toString();
    }

    // A misspelt attribute would be kept as a connection that moves nothing.
    if (!customAutomation && !juce::isPositiveAndBelow (index, p->getNumAttributes()))
    {
        report ("Can't find parameter ID " + attribute.toString());
        return;
    }

    // The network core's range reader: missing ends 0 and 1, equal ends widened by 0.01, the
    // interval within 0 ... 1 and the skew within 0.001 ... 100.
    auto full = radedodade::getRangeFromObject (element, radedodade::RangeIdSet::FullRange).range;
    const auto connected = radedodade::getRangeFromObject (element, radedodade::RangeIdSet::ScriptSlider).range;

    // A full range that runs backwards, such as 1 to 0, is replaced by the connected range. The
    // two are then equal, and the narrowing further down does not take place.
    if (full.end < full.start)
        full = connected;

    const auto converter = ValueToTextConverter::fromString (o->getProperty ("converter").toString());
    auto* data = m->getMacroControlData (macroIndex);
    data->addParameter (p, index, name, converter, full, true, customAutomation, dispatch::dontSendNotification);

    // Fetches the connection just made as the last entry of the macro's list, to set the connected
    // range and the inversion on it.
    auto* added = data->getParameter (data->getNumParameters() - 1);

    if (added == nullptr)
        return;

    const bool differs = connected.start != full.start || connected.end != full.end ||
                         connected.interval != full.interval || connected.skew != full.skew;

    // The connection was added with the full range and is narrowed here. With a full range of 0 to
    // 1 and a connected one of 0.25 to 0.75, it ends up at 0.25 to 0.75. A connected range whose
    // end is not above its start is ignored, and the full one stays.
    if (differs && connected.end > connected.start)
    {
        added->setRangeStart (connected.start);
        added->setRangeEnd (connected.end);
    }

    if ((bool) o->getProperty ("Inverted"))
        added->setInverted (true);
}

void ScriptedMacroHandler::report (const juce::String& message) const
{
    // The plug-in shows none of these: the call goes on with what it could do.
    ScriptReports::report (getScriptProcessor(), message);
}

void ScriptedMacroHandler::setUpdateCallback (const juce::var& f)
{
    auto c = makeCallback (getScriptProcessor(), this, f, "onMacroConnectionUpdate");

    if (c == nullptr)
        return;

    updateCallback = std::move (c);

    if (updateCallback->isValid())
    {
        const auto list = getMacroDataObject();
        updateCallback->callSyncWithArgs (&list, 1);
    }
}

void ScriptedMacroHandler::setExclusiveMode (bool shouldBeExclusive)
{
    if (auto* m = macros.get())
        m->setMacroExclusiveMode (shouldBeExclusive);
}

// The arguments are not used, because the script gets the whole list and not the single change.
// The many changes made by setMacroDataFromObject can thus be gathered into one call.
void ScriptedMacroHandler::macroConnectionChanged (int, Processor*, int, bool)
{
    triggerAsyncUpdate();
}

// Mode 0 sends nothing and is what setMacroDataFromObject gives its guard. Mode 2 calls the script
// before returning, and any other mode leaves the call to handleAsyncUpdate.
void ScriptedMacroHandler::sendUpdate (int notificationMode)
{
    if (notificationMode == 0 || updateCallback == nullptr || !updateCallback->isValid())
        return;

    if (notificationMode == 2)
    {
        const auto list = getMacroDataObject();
        updateCallback->callSyncWithArgs (&list, 1);
        return;
    }

    triggerAsyncUpdate();
}

void ScriptedMacroHandler::handleAsyncUpdate()
{
    if (updateCallback != nullptr && updateCallback->isValid())
        updateCallback->callWithVar (getMacroDataObject());
}

} // namespace vezu::ScriptingObjects
