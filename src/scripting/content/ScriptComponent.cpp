// The interface component base: property ids with defaults, the setter of the connecting
// properties, the value with its thread rules, the control callback path, preset state and
// the style-sheet state.

#include "scripting/content/ScriptingContent.h"
#include "runtime/text/ObjectWithJSONConverter.h"
#include "scripting/content/ScriptControlHelpers.h"
#include "scripting/content/ScriptPanel.h"

#include "control/ModuleHost.h"
#include "runtime/updaters/UpdateDispatcher.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/core/ProcessorIterator.h"
#include "processors/core/UndoableControlEvent.h"
#include "processors/modulators/Modulator.h"
#include "processors/modulators/Modulation.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/gui/PseudoClassFlags.h"
#include "runtime/text/JSONReader.h"
#include "runtime/realtime/LockfreeAsyncUpdater.h"
#include "scripting/api/core/ApiHelpers.h"
#include "scripting/api/content/ScriptingLookAndFeel.h"
#include "scripting/api/core/VarConversions.h"
#include "scripting/api/core/WeakCallbackHolder.h"
#include "scripting/interpreter/InlineFunctionNodes.h"
#include "scripting/interpreter/VezuJavascriptEngine.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <cstring>

namespace vezu::ScriptingApi
{

using Component = Content::ScriptComponent;

namespace
{
using Args = juce::var::NativeFunctionArgs;

using ScriptControlHelpers::arg;
using ScriptControlHelpers::reportError;

// A non-finite number would reach the widgets, where turning it into a position or size is
// undefined, and would make the saved interface data unreadable: it is stored as 0.
juce::var sanitised (const juce::var& v)
{
    // The test looks at a single double and does not search arrays or objects, so a NaN inside an
    // array passes through as it is.
    if (v.isDouble() && !std::isfinite ((double) v))
        return 0.0;

    return v;
}

// The plain-number counterpart of sanitised(), for values on their way to a processor attribute,
// an automation slot, a cable or the undo event: NaN and both infinities become 0.
double finiteOrZero (double d)
{
    return std::isfinite (d) ? d : 0.0;
}

// The bit pattern lets an integer atomic carry a double without loss. memcpy is the well-defined
// way to reinterpret the bytes; a pointer cast would break the aliasing rules. fromBits() is the
// exact inverse.
std::int64_t toBits (double d)
{
    std::int64_t b;
    std::memcpy (&b, &d, sizeof (b));
    return b;
}

double fromBits (std::int64_t b)
{
    double d;
    std::memcpy (&d, &b, sizeof (d));
    return d;
}

// Entry 0 stands for no macro, so the position in this list minus one is the macro index that the
// property setter stores: "Macro 1" gives 0 and "Macro 8" gives 7. The list must keep this order.
const juce::StringArray& macroOptions()
{
    static const juce::StringArray options = []
    {
        juce::StringArray s{ "No MacroControl" };

        for (int i = 1; i <= 8; ++i)
            s.add ("Macro " + juce::String (i));

        return s;
    }();

    return options;
}
} // namespace

// Maps a base property's enum value to its id. The order of the names must follow the enum,
// because the rest of the class calls getBaseId (visible) and the like. The static_assert catches
// a wrong count but not two swapped names. An index outside the range gives a null identifier,
// which callers test with isValid().
const juce::Identifier& Component::getBaseId (int index)
{
    static const juce::Identifier ids[] = { "text",
                                            "visible",
                                            "enabled",
                                            "locked",
                                            "x",
                                            "y",
                                            "width",
                                            "height",
                                            "min",
                                            "max",
                                            "defaultValue",
                                            "tooltip",
                                            "bgColour",
                                            "itemColour",
                                            "itemColour2",
                                            "textColour",
                                            "macroControl",
                                            "saveInPreset",
                                            "isPluginParameter",
                                            "pluginParameterName",
                                            "pluginParameterGroup",
                                            "deferControlCallback",
                                            "isMetaParameter",
                                            "linkedTo",
                                            "automationID",
                                            "useUndoManager",
                                            "parentComponent",
                                            "processorId",
                                            "parameterId" };
    static const juce::Identifier none;
    static_assert (sizeof (ids) / sizeof (ids[0]) == numBaseProperties);
    return juce::isPositiveAndBelow (index, (int) numBaseProperties) ? ids[index] : none;
}

// The list is by name and also holds ids that subclasses add, such as "sliderAmount". Identifiers
// compare with case, so "fontSize" and "FontSize" are two separate entries and both are needed.
const juce::Array<juce::Identifier>& Component::initNumericPropertyIds()
{
    static const juce::Array<juce::Identifier> numericPropertyIds{ "x",
                                                                   "y",
                                                                   "width",
                                                                   "height",
                                                                   "min",
                                                                   "max",
                                                                   "stepSize",
                                                                   "middlePosition",
                                                                   "defaultValue",
                                                                   "numStrips",
                                                                   "scaleFactor",
                                                                   "mouseSensitivity",
                                                                   "radioGroup",
                                                                   "fontSize",
                                                                   "FontSize",
                                                                   "sliderAmount",
                                                                   "alpha",
                                                                   "offset",
                                                                   "scale",
                                                                   "borderSize",
                                                                   "borderRadius" };
    return numericPropertyIds;
}

const juce::Array<juce::Identifier>& Component::getNumericPropertyIds()
{
    return initNumericPropertyIds();
}

// Runs the processor's control callback on the message thread, once per pending request.
struct Component::AsyncControlCallbackSender final : UpdateDispatcher::Listener
{
    AsyncControlCallbackSender (Component& c, UpdateDispatcher* d) : Listener (d), owner (c) {}

    // The value is not captured when the request is made: runControlCallbackNow() reads it here,
    // so several changes before this point end in one call with the latest value.
    void handleAsyncUpdate() override { owner.runControlCallbackNow(); }

    // A plain reference is enough because the component owns this sender and destroys it in its
    // own destructor.
    Component& owner;
};

// Tells the refresh listeners on the message thread, once per pending request.
struct Component::AsyncRefreshSender final : UpdateDispatcher::Listener
{
    AsyncRefreshSender (Component& c, UpdateDispatcher* d) : Listener (d), owner (c) {}

    void handleAsyncUpdate() override
    {
        owner.refreshListeners.call ([this] (RefreshListener& l) { l.componentNeedsRefresh (owner); });
    }

    Component& owner;
};

// Tells the change listeners (the shown widgets) of new values, once per tick.
struct Component::AsyncViewSender final : UpdateDispatcher::Listener
{
    AsyncViewSender (Component& c, UpdateDispatcher* d) : Listener (d), owner (c) {}

    void handleAsyncUpdate() override { owner.sendChangeMessage(); }

    Component& owner;
};

// Sends the component's values to a cable; the component does not follow the cable back.
struct Component::GlobalCableConnection
{
    // Stays set even when no link could be made, so sendValueToGlobalCable() can tell a named
    // cable from no cable at all.
    juce::String cableId;
    // Null while the id is empty or the content has no connection provider.
    std::unique_ptr<Content::ConnectionProvider::CableLink> link;
};

Content::ConnectionProvider::~ConnectionProvider()
{
    // Weak references to the provider read null from here on, so a component that outlives it
    // skips the unsubscribing in setCustomAutomationId().
    masterReference.clear();
}

Component::ScriptComponent (Content& p, const juce::Identifier& t, const juce::Identifier& n,
                            juce::ValueTree properties)
    : parent (p), type (t), name (n), creationLocation (VezuJavascriptEngine::getDebugLocationOfRunningNativeCall()),
      propertyTree (properties.isValid() ? properties : juce::ValueTree ("Component"))
{
    // The base ids go in first, so that a position in propertyIds equals the enum value.
    // Subclasses number their own properties from numBaseProperties and rely on this.
    for (int i = 0; i < numBaseProperties; ++i)
        propertyIds.add (getBaseId (i));

    // A virtual call in a constructor does not reach an override, so just the base class's entries
    // are collected here; a subclass has to see to its own.
    collectDeactivatedProperties();

    // One entry for each base property, in the order of getBaseId(), since the loop below pairs
    // them by index. The colours are 64-bit because a value such as 0xFB111111 does not fit a
    // signed 32-bit int. The single blank near the end is the "processorId" default, which
    // setProcessorId() takes as no module.
    const juce::var baseDefaults[] = { n.toString(),
                                       true,
                                       true,
                                       false,
                                       {},
                                       {},
                                       {},
                                       {},
                                       0.0,
                                       1.0,
                                       0,
                                       "",
                                       (juce::int64) 0x55FFFFFF,
                                       (juce::int64) 0x66333333,
                                       (juce::int64) 0xFB111111,
                                       (juce::int64) 0xFFFFFFFF,
                                       -1,
                                       true,
                                       false,
                                       "",
                                       "",
                                       false,
                                       false,
                                       "",
                                       "",
                                       false,
                                       "",
                                       " ",
                                       "" };

    // Position properties get no default here, so an unset one reads as void and converts to 0.
    for (int i = 0; i < numBaseProperties; ++i)
        if (!isPositionProperty (getBaseId (i)))
            defaults.set (getBaseId (i), baseDefaults[i]);

    auto* dispatcher = parent.getUpdateDispatcher();

    // The main controller's dispatcher runs from the start; the content's waits for an interface.
    auto* host = parent.getScriptProcessor();
    auto* mc = host != nullptr ? host->getMainControllerOfContent() : nullptr;
    // Decided once and read by changed(): without the main controller's dispatcher there is
    // nothing to hand the callback to, so changed() runs it on the calling thread.
    controlCallbackThroughDispatcher = mc != nullptr && hostOf (mc)->getUpdateDispatcher() != nullptr;
    sender = std::make_unique<AsyncControlCallbackSender> (
        *this, controlCallbackThroughDispatcher ? hostOf (mc)->getUpdateDispatcher() : nullptr);
    refreshSender = std::make_unique<AsyncRefreshSender> (*this, dispatcher);
    viewSender = std::make_unique<AsyncViewSender> (*this, dispatcher);
    // sendViewUpdate() depends on this flag, because the view sender has no dispatcher to carry
    // its requests when it is false.
    viewThroughDispatcher = dispatcher != nullptr;
    subComponentNotifier = std::make_unique<SubComponentNotifier> (*this);
    addScriptMethods();
}

// The order matters. The component first leaves the lists that other objects hold, then releases
// the helpers that call back into it, and cuts the weak references last. The helpers go while the
// members they would use still exist.
Component::~ScriptComponent()
{
    if (auto* l = linkedComponent.get())
        l->followers.removeAllInstancesOf (this);

    if (auto* p = joinedParent.get())
        p->removeChildReference (this);

    // Unsubscribes from the automation slot; otherwise the provider would go on holding a listener
    // that no longer exists.
    setCustomAutomationId ({});
    cableConnection = nullptr;
    customControlCallback = nullptr;
    sender = nullptr;
    refreshSender = nullptr;
    viewSender = nullptr;
    subComponentNotifier = nullptr;
    valueUpdater = nullptr;
    keyCallback = nullptr;
    masterReference.clear();
}

void Component::sendRefreshMessage()
{
    refreshSender->triggerAsyncUpdate();
}

void Component::addScriptMethods()
{
    // Adapts a function without a result to the native function signature and hands undefined back
    // to the script. The wrapped lambda is copied into the method.
    auto noResult = [] (auto f)
    {
        return [f] (const Args& a) -> juce::var
        {
            f (a);
            return juce::var::undefined();
        };
    };

    // The 34 methods every component has, in their published order; subclasses add theirs after.
    setMethod ("set", noResult (
                          [this] (const Args& a)
                          {
                              const auto text = arg (a, 0).toString();

                              // The validity test comes first because an Identifier must not be
                              // built from arbitrary text. An unknown property is skipped here
                              // without a report, whereas "get" reports it.
                              if (juce::Identifier::isValidIdentifier (text) && hasProperty (text))
                              {
                                  // Recording precedes the write: while a property is being
                                  // searched for, this call throws and the value is not stored.
                                  recordScriptChangedProperty (text);
                                  // Before the content is ready, thus while the script
                                  // initialises, the value is stored without asking for a change
                                  // message.
                                  setScriptObjectPropertyWithChangeMessage (text, arg (a, 1), parent.isReady());
                              }
                          }));
    setMethod ("get",
               [this] (const Args& a)
               {
                   const auto text = arg (a, 0).toString();
                   // Known means that there is a value to return, stored or default. A registered
                   // id that has neither is therefore reported as not found, for example a
                   // position that was never set.
                   const auto known = juce::Identifier::isValidIdentifier (text) &&
                                      (propertyTree.hasProperty (text) || defaults.contains (text));

                   if (!known)
                   {
                       reportError (parent, "Property " + text + " not found.");
                       return juce::var();
                   }

                   return getPropertyValue (text);
               });
    setMethod ("getId", [this] (const Args&) { return name.toString(); });
    setMethod ("getValue", [this] (const Args&) { return getValue(); });
    setMethod ("setValue", noResult ([this] (const Args& a) { setValue (arg (a, 0)); }));
    setMethod ("setValueNormalized", noResult ([this] (const Args& a) { setValueNormalized ((double) arg (a, 0)); }));
    setMethod ("setValueWithUndo", noResult ([this] (const Args& a) { setValueWithUndo (arg (a, 0)); }));
    setMethod ("getValueNormalized", [this] (const Args&) { return getValueNormalized(); });
    setMethod ("setColour", noResult ([this] (const Args& a) { setColour ((int) arg (a, 0), arg (a, 1)); }));
    setMethod ("setPosition",
               noResult ([this] (const Args& a)
                         { setPosition ((int) arg (a, 0), (int) arg (a, 1), (int) arg (a, 2), (int) arg (a, 3)); }));
    setMethod ("setTooltip",
               noResult ([this] (const Args& a) { setScriptObjectProperty (tooltip, arg (a, 0).toString(), false); }));
    // Goes through the full setter, so panels that become visible are repainted just as with
    // "set".
    setMethod ("showControl",
               noResult ([this] (const Args& a)
                         { setScriptObjectPropertyWithChangeMessage (getBaseId (visible), (bool) arg (a, 0), true); }));
    // Takes the macro index directly, 0 for "Macro 1", and leaves the stored "macroControl"
    // property as it is; the property setter works from the option's name instead.
    setMethod ("addToMacroControl", noResult ([this] (const Args& a) { macroIndex = (int) arg (a, 0); }));
    setMethod ("getWidth", [this] (const Args&) { return (int) getPropertyValue (getBaseId (width)); });
    setMethod ("getHeight", [this] (const Args&) { return (int) getPropertyValue (getBaseId (height)); });
    setMethod ("getLocalBounds", [this] (const Args& a) { return getLocalBounds ((float) arg (a, 0)); });
    setMethod ("getChildComponents",
               [this] (const Args&)
               {
                   juce::Array<juce::var> list;

                   for (auto* c : getChildComponents())
                       list.add (juce::var (c));

                   return juce::var (list);
               });
    setMethod ("changed", noResult ([this] (const Args&) { changed(); }));
    setMethod ("getGlobalPositionX", [this] (const Args&) { return getGlobalPositionX(); });
    setMethod ("getGlobalPositionY", [this] (const Args&) { return getGlobalPositionY(); });
    setMethod ("setControlCallback", noResult ([this] (const Args& a) { setControlCallback (arg (a, 0)); }));
    setMethod ("getAllProperties",
               [this] (const Args&)
               {
                   juce::Array<juce::var> list;

                   // Deactivated properties are left out of the list although they keep their
                   // place in propertyIds, since removing them would shift the indexes.
                   for (const auto& id : propertyIds)
                       if (!deactivatedIds.contains (id))
                           list.add (id.toString());

                   return juce::var (list);
               });
    setMethod ("setZLevel", noResult ([this] (const Args& a) { setZLevel (arg (a, 0).toString()); }));
    setMethod ("setKeyPressCallback", noResult ([this] (const Args& a) { setKeyPressCallback (arg (a, 0)); }));
    setMethod ("setConsumedKeyPresses", noResult ([this] (const Args& a) { setConsumedKeyPresses (arg (a, 0)); }));
    setMethod ("loseFocus", noResult ([this] (const Args&) { loseFocus(); }));
    setMethod ("grabFocus", noResult ([this] (const Args&) { grabFocus(); }));
    setMethod ("setLocalLookAndFeel", noResult ([this] (const Args& a) { setLocalLookAndFeel (arg (a, 0)); }));
    setMethod ("sendRepaintMessage", noResult ([this] (const Args&) { sendRepaintMessage(); }));
    setMethod ("fadeComponent",
               noResult ([this] (const Args& a) { fadeComponent ((bool) arg (a, 0), (int) arg (a, 1)); }));
    setMethod ("updateValueFromProcessorConnection",
               noResult ([this] (const Args&) { updateValueFromProcessorConnection(); }));
    setMethod ("setStyleSheetProperty", noResult (
                                            [this] (const Args& a)
                                            {
                                                const auto id = arg (a, 0).toString();

                                                if (juce::Identifier::isValidIdentifier (id))
                                                    setStyleSheetProperty (id, arg (a, 1), arg (a, 2).toString());
                                            }));
    setMethod ("setStyleSheetClass", noResult ([this] (const Args& a) { setStyleSheetClass (arg (a, 0).toString()); }));
    setMethod ("setStyleSheetPseudoState",
               noResult ([this] (const Args& a) { setStyleSheetPseudoState (arg (a, 0).toString()); }));
}

int Component::getIndex() const
{
    return parent.indexOfComponent (this);
}

// Properties -------------------------------------------------------------------------------------

juce::var Component::getPropertyValue (const juce::Identifier& id) const
{
    if (!id.isValid())
        return {};

    // A stored value wins over the default. setScriptObjectProperty() may drop values that equal
    // the default, so an absent entry is normal and means that the default applies.
    if (propertyTree.hasProperty (id))
        return propertyTree[id];

    if (auto* d = defaults.getVarPointer (id))
        return *d;

    return {};
}

// These four are exempt from the dropping of default values: a position stays in the tree whatever
// its value.
bool Component::isPositionProperty (const juce::Identifier& id)
{
    return id == getBaseId (x) || id == getBaseId (y) || id == getBaseId (width) || id == getBaseId (height);
}

// The order of calls fixes each property's index, so a subclass must add its ids in the order of
// its enum. Adding a known id again keeps its index and replaces its default; a void default
// leaves an earlier one in place.
void Component::addPropertyId (const juce::Identifier& id, const juce::var& defaultValue)
{
    propertyIds.addIfNotAlreadyThere (id);

    if (!defaultValue.isVoid())
        defaults.set (id, defaultValue);
}

void Component::addPropertyIds (std::initializer_list<std::pair<const char*, juce::var>> idsWithDefaults)
{
    for (const auto& [id, v] : idsWithDefaults)
        addPropertyId (id, v);
}

// Changes the fallback alone; a value already in the property tree still wins.
void Component::setDefaultValue (int index, const juce::var& v)
{
    if (const auto id = getIdFor (index); id.isValid())
        defaults.set (id, v);
}

// Runs the setter again with the value in effect, stored or default, so that its side effects
// happen, such as looking up the module for "processorId". The stored value itself does not
// change.
void Component::reapplyPropertyValue (int index, bool onlyMark)
{
    const auto id = getIdFor (index);

    if (onlyMark || !id.isValid())
        return;

    setScriptObjectPropertyWithChangeMessage (id, getPropertyValue (id), false);
}

// applyLinkedProperties() calls this again after a link ends, because ending it also re-enables
// ids that are deactivated for other reasons. Overrides must therefore cope with being called
// repeatedly.
void Component::collectDeactivatedProperties()
{
    deactivatedIds.addIfNotAlreadyThere (getBaseId (isPluginParameter));
}

void Component::setScriptObjectProperty (int index, const juce::var& value, bool notify)
{
    const auto id = getIdFor (index);

    if (!id.isValid())
        return;

    const auto v = sanitised (value);
    const auto* def = defaults.getVarPointer (id);

    // A value equal to the default is removed rather than stored, which keeps the saved tree
    // small: writing true to "enabled" erases the entry, and getPropertyValue() still answers
    // true. prepareStyleSheetProperties() switches this off, as a style sheet reads the tree
    // itself.
    if (removeDefaultValues && def != nullptr && *def == v && !isPositionProperty (id))
    {
        propertyTree.removeProperty (id, nullptr);

        // Removing a property that is not stored tells nobody, so the listeners get an explicit
        // message.
        if (notify)
            propertyTree.sendPropertyChangeMessage (id);

        return;
    }

    // A ValueTree has no quiet write: setProperty() tells the listeners when the value changes.
    // Without notify an existing entry is therefore overwritten in place through its pointer. A
    // first write has no entry to point at and has to use setProperty(), so listeners hear it even
    // without notify.
    if (notify || !propertyTree.hasProperty (id))
        propertyTree.setProperty (id, v, nullptr);
    else if (auto* slot = propertyTree.getPropertyPointer (id))
        *const_cast<juce::var*> (slot) = v;
}

// The setter that also acts on the value. Branches that end in a return have stored the value
// themselves, or refuse it; the others fall through to the plain store at the end. Calls can nest,
// since linking and clearing a module set further properties through this same method.
void Component::setScriptObjectPropertyWithChangeMessage (const juce::Identifier& id, const juce::var& v, bool notify)
{
    const auto index = propertyIds.indexOf (id);

    // The option's position minus one: "Macro 3" is entry 3 and gives 2, while "No MacroControl"
    // is entry 0 and gives -1.
    if (id == getBaseId (macroControl))
        macroIndex = macroOptions().indexOf (v.toString()) - 1;
    else if (id == getBaseId (deferControlCallback))
        deferControlCallbackJob = (bool) v;
    else if (id == getBaseId (linkedTo))
    {
        // Stored before linking, because setLinkedTo() re-enters this setter for the properties it
        // takes from the target.
        setScriptObjectProperty (index, v, notify);
        setLinkedTo (v.toString());
        return;
    }
    else if (id == getBaseId (parentComponent))
    {
        // A refused parent leaves the property as it was, so the stored name keeps matching the
        // tree.
        if (!setParentComponent (v.toString()))
            return;
    }
    else if (id == getBaseId (visible))
    {
        // Read before the write; afterwards the old state could no longer be compared.
        const auto wasVisible = (bool) getPropertyValue (id);
        setScriptObjectProperty (index, v, notify);

        // A hidden panel skips its paint routine: shown again it would stay blank.
        if (wasVisible != (bool) v)
        {
            if (auto* panel = dynamic_cast<ScriptPanel*> (this))
                panel->repaint();

            // The list covers every depth, so a panel nested several levels down is repainted as
            // well.
            for (auto* c : getChildComponents())
                if (auto* panel = dynamic_cast<ScriptPanel*> (c))
                    panel->repaint();
        }
    }
    else if (id == getBaseId (automationID))
        setCustomAutomationId (v.toString());
    else if (id == getBaseId (processorId))
    {
        // Stored first, because setProcessorIdAndCable() may clear "parameterId" through this
        // setter and takes a value from the module it finds.
        setScriptObjectProperty (index, v, notify);
        setProcessorIdAndCable (v.toString());
        return;
    }
    else if (id == getBaseId (parameterId))
    {
        setScriptObjectProperty (index, v, notify);

        // While a cable is selected as the processor, "parameterId" holds the name of a cable and
        // not a module's parameter.
        if (cableConnection != nullptr)
        {
            // The old link is released before the new one is requested, so the component is not on
            // two cables at once.
            cableConnection->link = nullptr;
            cableConnection->cableId = v.toString();

            if (auto* p = parent.getConnectionProvider(); p != nullptr && cableConnection->cableId.isNotEmpty())
                cableConnection->link = p->connectToCable (cableConnection->cableId, *this);

            // With no module and index -1, updateValueFromProcessorConnection() returns early and
            // cannot overwrite the control's value.
            connectedProcessor = nullptr;
            connectedParameterIndex = -1;
        }
        else
            setParameterId (v.toString());

        return;
    }

    setScriptObjectProperty (index, v, notify);
}

void Component::updatePropertiesFromValue (const juce::var& v, juce::UndoManager* um)
{
    parent.replaceComponentTree (name, v, um);
}

std::shared_ptr<void> Component::holdBackTreeUpdates()
{
    return parent.holdBackTreeUpdates();
}

// Anything but an object is ignored. The priority ids are applied first and the rest in the order
// of propertyIds, so the order of the keys in the object has no effect. Keys that are not
// properties of the component are skipped.
void Component::setPropertiesFromJSON (const juce::var& object)
{
    auto* obj = object.getDynamicObject();

    if (obj == nullptr)
        return;

    // A copy, so the values stay as they were passed in even if a setter changes the object.
    const auto props = obj->getProperties();

    for (const auto& id : priorityIds)
    {
        if (props.contains (id))
        {
            recordScriptChangedProperty (id);
            setScriptObjectPropertyWithChangeMessage (id, props[id], true);
        }
    }

    // Iterates over a copy because the setters called here run arbitrary side effects, and a
    // change of the id list would invalidate the loop.
    for (const auto& id : juce::Array<juce::Identifier> (propertyIds))
    {
        if (!priorityIds.contains (id) && props.contains (id))
        {
            recordScriptChangedProperty (id);
            setScriptObjectPropertyWithChangeMessage (id, props[id], true);
        }
    }
}

// Works in two modes while tracking is on. Without a searched property it collects the ids the
// script has set, each once. With one, it throws at the first write of that id, which ends the
// call at the place in the script that sets it.
void Component::recordScriptChangedProperty (const juce::Identifier& id)
{
    if (!trackScriptChanges)
        return;

    if (searchedProperty.isNull())
        scriptChangedProperties.addIfNotAlreadyThere (id);
    else if (id == searchedProperty)
        throw juce::String ("Here...");
}

juce::StringArray Component::getOptionsForProperty (const juce::Identifier& id) const
{
    juce::StringArray options;

    if (id == getBaseId (macroControl))
        return macroOptions();

    if (id == getBaseId (parentComponent) || id == getBaseId (linkedTo))
    {
        options.add ("");

        // Stops at the component itself, so just the components created before it are offered.
        // With A, B and C in that order, B is offered A alone, and choices made from this list
        // cannot form a cycle.
        for (auto* c : parent.components)
        {
            if (c == this)
                break;

            // Any earlier component may be a parent, but a link needs one of the same type.
            if (id == getBaseId (parentComponent) || c->getObjectName() == type)
                options.add (c->getName().toString());
        }
    }
    else if (id == getBaseId (pluginParameterGroup) || id == getBaseId (processorId))
    {
        auto* host = parent.getScriptProcessor();
        auto* mc = host != nullptr ? host->getMainControllerOfContent() : nullptr;

        if (mc == nullptr)
            return options;

        if (id == getBaseId (pluginParameterGroup))
            return hostOf (mc)->getUserPresetHandler().getPluginParameterGroupNames();

        ProcessorIterator<Processor> it (hostOf (mc)->getMainSynthChain());

        while (auto* module = it.getNextProcessor())
            options.add (module->getId());

        // No module's id but a keyword: setProcessorIdAndCable() switches to a cable when it sees
        // this text.
        options.add ("GlobalCable");
    }
    else if (id == getBaseId (parameterId) && connectedProcessor != nullptr)
    {
        // These names come before the module's own parameters and stand for the negative indexes
        // that setParameterId() assigns.
        options.addArray ({ "Bypass", "Enabled" });

        if (dynamic_cast<const Modulator*> (connectedProcessor.get()) != nullptr)
            options.add ("Intensity");

        for (int i = 0; i < connectedProcessor->getNumParameters(); ++i)
            options.add (connectedProcessor->getIdentifierForParameterIndex (i).toString());
    }
    else if (auto* p = parent.getConnectionProvider())
    {
        // Reached for "parameterId" when no module is connected, which is the case while a cable
        // is selected; the options are then the cable names.
        if (id == getBaseId (automationID))
        {
            options.add ("");
            options.addArray (p->getCustomAutomationIds());
        }
        else if (id == getBaseId (parameterId) && cableConnection != nullptr)
            options.addArray (p->getCableIds());
    }

    return options;
}

const juce::var& Component::getProperty (const juce::Identifier& id) const
{
    // A deactivated property yields -1 and is looked up among the object's ordinary dynamic
    // properties instead. The returned reference points at lastPropertyRead, so the next read
    // overwrites it.
    if (const auto index = getIndexForKey (id.toString()); index != -1)
    {
        // Read on the script's thread and copied by the caller at once.
        lastPropertyRead = getPropertyValueByIndex (index);
        return lastPropertyRead;
    }

    return juce::DynamicObject::getProperty (id);
}

// Plain assignment from a script stores the value quietly through assignByIndex(). It does not run
// the side effects of setScriptObjectPropertyWithChangeMessage(): assigning "linkedTo" this way,
// for instance, does not link.
void Component::setProperty (const juce::Identifier& id, const juce::var& v)
{
    if (const auto index = getIndexForKey (id.toString()); index != -1)
        assignByIndex (index, v);
    else
        juce::DynamicObject::setProperty (id, v);
}

void Component::assignByIndex (int index, const juce::var& newValue)
{
    setScriptObjectProperty (index, newValue, false);
}

// The text is checked before an Identifier is made from it. Deactivated ids give -1 like unknown
// ones, which hides them from script access by name.
int Component::getIndexForKey (const juce::var& key) const
{
    const auto k = key.toString();

    if (!juce::Identifier::isValidIdentifier (k))
        return -1;

    const juce::Identifier id (k);
    return deactivatedIds.contains (id) ? -1 : propertyIds.indexOf (id);
}

Component* Component::getParentScriptComponent() const
{
    const auto p = propertyTree.getParent();

    if (p.hasType ("Component"))
        return parent.getComponent (p["id"].toString());

    return nullptr;
}

Processor* Component::getOwningProcessor()
{
    return dynamic_cast<Processor*> (parent.getScriptProcessor());
}

// With checkParents one hidden ancestor is enough for false, even when the component's own
// property is true.
bool Component::isShowing (bool checkParents) const
{
    if (!(bool) getPropertyValue (getBaseId (visible)))
        return false;

    if (!checkParents)
        return true;

    // A parent chain is a tree path, so the walk ends.
    for (auto* p = getParentScriptComponent(); p != nullptr; p = p->getParentScriptComponent())
        if (!(bool) p->getPropertyValue (getBaseId (visible)))
            return false;

    return true;
}

// An empty name means the root. False means that nothing was moved, and the property setter then
// leaves "parentComponent" unchanged. Otherwise the component's tree moves with everything below
// it, and the child lists of the old and the new parent component are updated.
bool Component::setParentComponent (const juce::String& parentName)
{
    auto root = parent.getComponentTree();
    juce::ValueTree newParent = root;

    if (parentName.isNotEmpty())
    {
        // A depth-first search over the whole tree, so a parent may sit at any level; the first
        // match counts.
        std::function<juce::ValueTree (const juce::ValueTree&)> find = [&] (const juce::ValueTree& t) -> juce::ValueTree
        {
            for (const auto& c : t)
            {
                if (c["id"].toString() == parentName)
                    return c;

                if (auto found = find (c); found.isValid())
                    return found;
            }

            return {};
        };

        newParent = find (root);

        // Unknown, or the component itself or one below it: moving would cut the tree off.
        if (!newParent.isValid() || newParent == propertyTree || newParent.isAChildOf (propertyTree))
            return false;
    }

    if (propertyTree.getParent() != newParent)
    {
        auto keep = propertyTree;

        // JUCE expects a tree to be detached from its old parent before it is added to another.
        if (auto old = propertyTree.getParent(); old.isValid())
            old.removeChild (propertyTree, nullptr);

        newParent.appendChild (keep, nullptr);
    }

    // The child list of the parent component follows; the root tree is no component.
    if (auto* now = getParentScriptComponent(); now != joinedParent.get())
    {
        if (auto* before = joinedParent.get())
            before->removeChildReference (this);

        joinedParent = now;

        if (now != nullptr && !now->childReferences.contains (this))
            now->childReferences.add (this);
    }

    return true;
}

void Component::removeChildReference (ScriptComponent* child)
{
    // Runs backwards so that removing an entry does not shift the ones still to be checked.
    for (int i = childReferences.size(); --i >= 0;)
        if (childReferences.getReference (i).get() == child)
            childReferences.remove (i);
}

// Leaves the old target first, then joins the new one. An unknown name, a refused one and an empty
// one all end without a link, and applyLinkedProperties() then frees the properties again.
void Component::setLinkedTo (const juce::String& target)
{
    if (auto* old = linkedComponent.get())
        old->followers.removeAllInstancesOf (this);

    linkedComponent = nullptr;

    if (target.isNotEmpty())
    {
        auto* candidate = parent.getComponent (target);

        // A link to itself or one that closes a cycle would make setValue recurse for ever.
        for (auto* c = candidate; c != nullptr; c = c->linkedComponent.get())
        {
            // The walk follows the chain of targets. If A already follows B and B asks to follow
            // A, it goes from A to B, meets this component and refuses the link.
            if (c == this)
            {
                candidate = nullptr;
                break;
            }
        }

        if (candidate != nullptr)
        {
            linkedComponent = candidate;
            candidate->followers.addIfNotAlreadyThere (this);
        }
    }

    applyLinkedProperties();

    // The value comes last, after the target's min and max have been copied, so it is not limited
    // by the range from before the link.
    if (auto* l = linkedComponent.get())
        setValue (l->getValue());
}

// A void value means that the target's own value is copied; any other value is written as it
// stands. A follower thus takes over the range but drops its own preset, macro, plugin parameter
// and module connections, since its value now comes from the target.
std::vector<std::pair<juce::Identifier, juce::var>> Component::getLinkedProperties() const
{
    return {
        { getBaseId (min), {} },
        { getBaseId (max), {} },
        { getBaseId (saveInPreset), false },
        { getBaseId (macroControl), -1 },
        { getBaseId (isPluginParameter), false },
        { getBaseId (pluginParameterName), "" },
        { getBaseId (isMetaParameter), false },
        { getBaseId (processorId), "" },
        { getBaseId (parameterId), "" },
    };
}

void Component::applyLinkedProperties()
{
    const auto pairs = getLinkedProperties();

    if (auto* l = linkedComponent.get())
    {
        auto* obj = new juce::DynamicObject();

        for (const auto& [id, v] : pairs)
            obj->setProperty (id, v.isVoid() ? l->getPropertyValue (id) : v);

        // The var takes ownership of the object. The empty "processorId" in the set also releases
        // a module or cable the follower was connected to.
        setPropertiesFromJSON (juce::var (obj));

        for (const auto& [id, v] : pairs)
            deactivatedIds.addIfNotAlreadyThere (id);
    }
    else
    {
        // The properties become accessible again but keep the values the link wrote; the earlier
        // ones are not restored.
        for (const auto& [id, v] : pairs)
            deactivatedIds.removeAllInstancesOf (id);

        // The set contains ids that are also deactivated without a link, such as
        // "isPluginParameter", so they are collected again.
        collectDeactivatedProperties();
    }
}

void Component::setCustomAutomationId (const juce::String& id)
{
    // Uses the provider remembered when subscribing and not the content's current one, because
    // that is where the listener was added.
    if (auto* p = automationProvider.get(); p != nullptr && customAutomationId.isNotEmpty())
        p->removeCustomAutomationListener (customAutomationId, *this);

    customAutomationId = {};
    automationProvider = nullptr;

    // Clearing asks nothing of the content: a queued script job can release a component after
    // its content is gone, and the destructor clears.
    if (id.isEmpty())
        return;

    auto* p = parent.getConnectionProvider();

    if (p == nullptr)
        return;

    // An unknown slot leaves the component without automation. If no slot exists yet, it registers
    // once to be told when slots are defined, and the flag keeps later attempts from registering
    // again.
    if (const auto ids = p->getCustomAutomationIds(); !ids.contains (id))
    {
        // An interface may name its slots before the script defines them.
        if (ids.isEmpty() && !waitsForAutomationSlots)
        {
            waitsForAutomationSlots = true;
            p->connectWhenSlotsAreDefined (*this);
        }

        return;
    }

    // Set only after the lookup has succeeded, so a non-empty id means that the component is
    // subscribed. The wanted name remains in the "automationID" property in any case.
    customAutomationId = id;
    automationProvider = p;
    p->addCustomAutomationListener (id, *this);
}

// Takes the name from the property, which keeps it even when the slot did not exist at the first
// attempt. An existing subscription is left alone.
void Component::retryCustomAutomationLookup()
{
    if (customAutomationId.isNotEmpty())
        return;

    if (const auto id = getPropertyValue (getBaseId (automationID)).toString(); id.isNotEmpty())
        setCustomAutomationId (id);
}

juce::String Component::getConnectedCableId() const
{
    return cableConnection != nullptr ? cableConnection->cableId : juce::String();
}

// The result tells the caller whether a slot took the value; false means that no slot is
// connected. The value is narrowed to a float.
bool Component::sendValueToCustomAutomation (const juce::var& v)
{
    auto* p = automationProvider.get();

    if (p == nullptr || customAutomationId.isEmpty())
        return false;

    p->setCustomAutomationValue (customAutomationId, (float) finiteOrZero ((double) v));
    return true;
}

// True means that a cable is named, not that the value was delivered: without a link nothing is
// sent and the result is still true.
bool Component::sendValueToGlobalCable (const juce::var& v)
{
    if (cableConnection == nullptr || cableConnection->cableId.isEmpty())
        return false;

    if (cableConnection->link != nullptr)
        cableConnection->link->send (finiteOrZero ((double) v));

    return true;
}

void Component::setProcessorIdAndCable (const juce::String& id)
{
    // Selecting the cable again keeps the existing connection object and its link. Any other text,
    // an empty one included, drops it.
    if (id == "GlobalCable")
    {
        if (cableConnection == nullptr)
            cableConnection = std::make_unique<GlobalCableConnection>();
    }
    else
        cableConnection = nullptr;

    setProcessorId (id);
}

void Component::setProcessorId (const juce::String& id)
{
    // Only the empty text and the single blank of the default mean no module; any other text,
    // blanks among them, is looked up as a module id.
    if (id.isEmpty() || id == " ")
    {
        connectedProcessor = nullptr;
        // The parameter name means nothing without its module. Clearing it through the setter also
        // resets the parameter index to -1.
        setScriptObjectPropertyWithChangeMessage (getBaseId (parameterId), "", true);
        return;
    }

    // Reset before the lookup, so a missing host, controller or chain leaves no module connected
    // rather than the previous one.
    connectedProcessor = nullptr;

    if (auto* host = parent.getScriptProcessor())
        if (auto* mc = host->getMainControllerOfContent())
            if (auto* chain = hostOf (mc)->getMainSynthChain())
                connectedProcessor = ProcessorHelpers::findProcessorById (chain, id);

    updateValueFromProcessorConnection();
}

// Turns the name into an index: -2 for the intensity, -3 for bypass, -4 for enabled, -1 for none,
// and 0 or above for the module's own parameters. The three fixed names are tested first and
// therefore win over a parameter of the same name. The control then takes over the current value.
void Component::setParameterId (const juce::String& id)
{
    if (id == "Intensity")
        connectedParameterIndex = -2;
    else if (id == "Bypass")
        connectedParameterIndex = -3;
    else if (id == "Enabled")
        connectedParameterIndex = -4;
    else if (id.isEmpty() || connectedProcessor == nullptr)
        connectedParameterIndex = -1;
    else
    {
        connectedParameterIndex = -1;

        connectedParameterIndex = connectedProcessor->getParameterIndexForIdentifier (id);
    }

    updateValueFromProcessorConnection();
}

// Copies from the module to the control. It ends in setValue(), which updates the view and the
// followers but does not run the control callback, so nothing is written back to the module from
// here.
void Component::updateValueFromProcessorConnection()
{
    auto* p = connectedProcessor.get();

    if (p == nullptr || connectedParameterIndex == -1)
        return;

    double v = 0.0;

    switch (connectedParameterIndex)
    {
    case -2:
        // Just modules with an intensity pass this cast; for another one the value stays 0.
        if (auto* m = dynamic_cast<Modulation*> (p))
            v = m->getIntensity();
        break;
    case -3:
        v = p->isBypassed() ? 1.0 : 0.0;
        break;
    case -4:
        // The inverse of the bypass case: a bypassed module gives 1 for "Bypass" and 0 for
        // "Enabled".
        v = p->isBypassed() ? 0.0 : 1.0;
        break;
    default:
        v = (double) p->getAttribute (connectedParameterIndex);
        break;
    }

    setValue (finiteOrZero (v));
}

// Value ----------------------------------------------------------------------------------------

juce::var Component::getValue() const
{
    // Numbers are read without a lock, so the audio thread can ask for them without waiting. This
    // acquire pairs with the release in storeValue(): whoever sees the new kind also sees the bits
    // written before it.
    const auto kind = valueKind.load (std::memory_order_acquire);

    if (kind != VarValue)
    {
        const auto d = fromBits (numberBits.load (std::memory_order_acquire));

        // The number is kept as a double whatever its kind; the kind restores the type the script
        // stored. A 64-bit integer has no kind of its own and comes back as a double.
        if (kind == IntValue)
            return (int) d;

        if (kind == BoolValue)
            return d != 0.0;

        return d;
    }

    // An object or text cannot be read atomically. The lock is held just long enough to copy the
    // var.
    const juce::SpinLock::ScopedLockType sl (valueLock);
    return objectValue;
}

juce::var Component::limitedValue (const juce::var& v) const
{
    const bool isNumber = v.isInt() || v.isDouble() || v.isBool() || v.isInt64();
    // An empty result means that the control has no range; numbers are then checked only for being
    // finite.
    const auto limits = getValueLimits();

    // A control with a range takes a text as a number; others may hold any text (a label's).
    // Arrays and objects stay what they are: scripts keep data in controls' values.
    if (!isNumber && !(limits && v.isString()))
        return v;

    // A text that is a whole number ("0.5") counts as that number; any other text as none.
    auto d = std::numeric_limits<double>::quiet_NaN();

    if (isNumber)
        d = (double) v;
    else if (v.isString())
    {
        const auto text = v.toString().trim();
        const char* start = text.toRawUTF8();
        char* end = nullptr;
        const auto parsed = std::strtod (start, &end);

        // The whole text must be consumed: "12" and " 0.5 " count as numbers, while "12 dB" stops
        // at the blank and leaves NaN, which leads to the default below. The same happens to "inf"
        // and "nan", which strtod itself accepts.
        if (text.isNotEmpty() && end != nullptr && *end == 0)
            d = parsed;
    }

    // A saved state, a preset, a script or MIDI may hold any number: an out-of-range one could
    // drive the effects far beyond what the control offers.
    if (!std::isfinite (d))
    {
        // A default that is missing or a text counts as 0. The result is still clipped: in a range
        // from 1 to 10, a default of 0 gives 1.
        const auto fallback = getPropertyValue (getBaseId (defaultValue));
        const auto f = fallback.isVoid() || fallback.isString() ? 0.0 : finiteOrZero ((double) fallback);
        return limits ? limits->clipValue (f) : f;
    }

    // Compared before clipping, so a number inside the range keeps its type. In a range from 0 to
    // 1, 2.5 becomes 1.0.
    if (limits && (d < limits->getStart() || d > limits->getEnd()))
        return limits->clipValue (d);

    // A number goes back as the original var, so an int stays an int and a bool a bool; a text
    // goes back as the double read from it.
    return isNumber ? v : juce::var (d);
}

// Limits the value, stores it, passes it to the followers and then tells the view and the value
// listener. The control callback is not part of this; changed() runs it. Each follower applies its
// own limits again, and the recursion ends because setLinkedTo() refuses cycles.
void Component::setValue (const juce::var& newValue)
{
    const auto v = limitedValue (newValue);
    storeValue (v);

    for (auto& f : followers)
        if (auto* c = f.get())
            c->setValue (v);

    sendViewUpdate();
    notifyValueListener();
}

void Component::storeValue (const juce::var& v)
{
    if (v.isInt() || v.isDouble() || v.isBool() || v.isInt64())
    {
        // The bits are written before the kind, since a reader looks at the kind first. A number
        // leaves the last object in objectValue; the kind alone decides which of the two counts.
        numberBits.store (toBits ((double) v), std::memory_order_release);
        valueKind.store (v.isBool() ? BoolValue : (v.isInt() ? IntValue : DoubleValue), std::memory_order_release);
    }
    else
    {
        // The copy is made before the lock and the old value is released after it, so no
        // allocation or destructor of a script object runs while other threads spin.
        juce::var old (v);

        {
            const juce::SpinLock::ScopedLockType sl (valueLock);
            objectValue.swapWith (old);
            valueKind.store (VarValue, std::memory_order_release);
        }
        // the previous value is released here, outside the lock
    }
}

juce::var Component::getReferenceForComponent (juce::Component*)
{
    return getThisAsVar();
}

void Component::sendViewUpdate()
{
    // Without a dispatcher (no main controller) the broadcaster moves the notice itself.
    if (viewThroughDispatcher)
        viewSender->triggerAsyncUpdate();
    else
        sendChangeMessage();
}

// Runs or schedules the control callback for the current value, then tells the value listener.
// Calls made while the script initialises are reported and dropped. It does not store anything:
// the value must be set beforehand.
void Component::changed()
{
    if (!parent.isReady())
    {
        reportError (parent, "Skipping changed() callback during onInit for " + getName().toString());
        return;
    }

    auto* host = parent.getScriptProcessor();
    auto* mc = host != nullptr ? host->getMainControllerOfContent() : nullptr;
    auto* moduleHost = mc != nullptr ? hostOf (mc) : nullptr;
    // Remembered because a control callback can call changed() on another control. The inner call
    // must not clear the flag while the outer one is still running.
    const auto wasInside = moduleHost != nullptr && moduleHost->isInsideChangedCallback();

    if (moduleHost != nullptr)
        moduleHost->setInsideChangedCallback (true);

    // Calls while one waits run the callback once, with the value current when it runs. Only
    // the scripting thread runs it here: any other (the audio thread among them) hands it to
    // the message thread.
    if (!sender->isUpdatePending())
    {
        const bool onScriptingThread =
            moduleHost != nullptr && moduleHost->getCurrentThread() == KillStateTypes::ScriptingThread;

        // Without the dispatcher the callback runs at once on whichever thread called, since
        // nothing could deliver it later.
        if (onScriptingThread || !controlCallbackThroughDispatcher)
        {
            if (host != nullptr)
                host->runChangedCallback (this);

            repaintIfPanel();
        }
        else
            sender->triggerAsyncUpdate();
    }

    // Also reached when a callback is already waiting, so the listener hears each call while the
    // control callback is merged into one.
    notifyValueListener();

    if (moduleHost != nullptr)
        moduleHost->setInsideChangedCallback (wasInside);
}

void Component::repaintIfPanel()
{
    if (auto* panel = dynamic_cast<ScriptPanel*> (this))
        panel->repaint();
}

bool Component::isControlCallbackPending() const
{
    return sender->isUpdatePending();
}

void Component::runControlCallbackNow()
{
    // The callback runs script code that may drop the last reference to this component, which is
    // still needed for the repaint afterwards.
    Ptr keep (this);

    if (auto* host = parent.getScriptProcessor())
        host->controlCallback (this, getValue());

    repaintIfPanel();
}

// Accepts an inline function with two parameters, or void or undefined to remove the callback.
// Anything else is reported and leaves the previous callback in place.
void Component::setControlCallback (const juce::var& f)
{
    using Inline = VezuJavascriptEngine::RootObject::InlineFunction::Object;

    // A report and no refusal: the function is still installed below.
    if (auto* host = parent.getScriptProcessor())
        if (auto* jp = host->getScriptProcessorOfContent())
            if (auto* network = jp->getActiveNetwork();
                network != nullptr && network->isForwardingControlsToParameters())
                reportError (parent, "This script processor has a network that consumes the parameters");

    if (auto* inlineFunction = dynamic_cast<Inline*> (f.getObject()))
    {
        if (inlineFunction->getNumParameters() == 2)
        {
            auto* host = parent.getScriptProcessor();
            auto* jp = host != nullptr ? host->getScriptProcessorOfContent() : nullptr;
            customControlCallback = std::make_unique<WeakCallbackHolder> (jp, nullptr, f, 2);
            customControlCallback->setHighPriority (true);
        }
        else
        {
            reportError (parent, "Control Callback function must have 2 parameters: component and value");
        }

        return;
    }

    if (f.isVoid() || f.isUndefined())
    {
        customControlCallback = nullptr;
        return;
    }

    // The call goes on: the texts are reports, not script errors.
    reportError (parent, "Control Callback function must be a inline function");
}

// The component's own description names this operation cancelPendingCallbacks; the summary of
// the base operations calls it clearScriptReferences.
void Component::cancelPendingCallbacks()
{
    // Withdraws a callback that was requested but has not run yet, so it cannot reach the script
    // after this point. The look and feel is released too, because it is a reference to a script
    // object.
    if (sender->isUpdatePending())
        sender->cancelPendingUpdate();

    pendingCallback.store (false);
    localLookAndFeel = juce::var();
}

// User preset state ------------------------------------------------------------------------------

juce::ValueTree Component::exportState()
{
    juce::ValueTree v ("Control");
    v.setProperty ("type", type.toString(), nullptr);
    v.setProperty ("id", name.toString(), nullptr);

    const auto value = getValue();

    // Arrays and objects are saved as text with a "JSON" prefix, which restoreState() looks for to
    // tell them from plain values.
    if (value.isObject() || value.isArray())
        v.setProperty ("value", "JSON" + ObjectWithJSONConverter::toJSONString (value, true, 15), nullptr);
    else
        v.setProperty ("value", value, nullptr);

    return v;
}

void Component::restoreState (const juce::ValueTree& v)
{
    const auto stored = v["value"];

    if (stored.isString() && stored.toString().startsWith ("JSON"))
    {
        juce::var value;

        // A text that cannot be parsed is reported and setValue() is not called, so a damaged
        // preset entry does not reset the control.
        if (const auto parsed = JSONReader::parse (stored.toString().substring (4), value); parsed.failed())
            parent.reportFailure (name.toString() + ": the stored value is refused (" + parsed.message +
                                  "); the control keeps its value");
        else
            setValue (value);
    }
    else if (stored.isString() && type == juce::Identifier ("ScriptLabel"))
        setValue (stored);
    else
    {
        // A stored number that is not finite restores as 0, not as the control's default.
        const auto d = (double) stored;
        // The conversion to a number applies to a text in any type but a label. A missing entry is
        // void and also converts to 0. setValue() then applies the control's range, so 0 may still
        // be moved to the nearest limit.
        setValue (std::isfinite (d) ? d : 0.0);
    }
}

// Look and style sheets ----------------------------------------------------------------------------

juce::ValueTree& Component::getOrCreateStyleSheetProperties()
{
    if (!styleSheetProperties.isValid())
        styleSheetProperties = juce::ValueTree ("ComponentStyleSheetProperties");

    return styleSheetProperties;
}

// Writes the default itself into the tree, because a style sheet reads the tree and does not fall
// back to the defaults as getPropertyValue() does. A stored value is kept.
void Component::storeDefaultInPropertyTree (int index)
{
    const auto id = getBaseId (index);

    if (!propertyTree.hasProperty (id))
        propertyTree.setProperty (id, defaults[id], nullptr);
}

juce::ValueTree Component::prepareStyleSheetProperties()
{
    auto& tree = getOrCreateStyleSheetProperties();

    for (const auto index : { bgColour, itemColour, itemColour2, textColour })
        storeDefaultInPropertyTree (index);

    // Later writes of a default colour must stay where the sheet reads them.
    removeDefaultValues = false;

    // Set when no class is there yet, so one chosen with setStyleSheetClass() survives. A type
    // "ScriptButton" gives ".scriptbutton".
    if (!tree.hasProperty ("class"))
        tree.setProperty ("class", "." + propertyTree["type"].toString().toLowerCase(), nullptr);

    return tree;
}

void Component::setLocalLookAndFeel (const juce::var& laf)
{
    auto* object = dynamic_cast<ScriptingObjects::ScriptedLookAndFeel*> (laf.getObject());

    // Any other value clears the component's own look; those below it keep theirs.
    if (object == nullptr)
    {
        localLookAndFeel = juce::var();
        return;
    }

    // Resets the class to the bare type selector, so the sheet finds an entry for it. A look
    // without style sheet code leaves the class alone.
    if (object->hasStyleSheetCode())
        setStyleSheetClass ({});

    localLookAndFeel = laf;

    // The list already holds every depth, so one pass reaches all components below and no
    // recursion is needed. A look one of them had before is replaced.
    for (auto* child : getChildComponents())
        child->localLookAndFeel = laf;
}

void Component::setStyleSheetClass (const juce::String& classIds)
{
    const auto typeName = propertyTree["type"].toString().toLowerCase();
    // Replaces the whole class text, and the type selector stays in front: type "ScriptSlider"
    // with ".big" gives ".scriptslider .big". Earlier classes are not added to.
    getOrCreateStyleSheetProperties().setProperty ("class", "." + typeName + " " + classIds, nullptr);
}

void Component::setStyleSheetProperty (const juce::Identifier& variableId, const juce::var& v,
                                       const juce::String& valueType)
{
    // An empty value type is passed on as "value". The converted result is stored because a tree
    // property has to be serialisable.
    const auto stored =
        VarConversions::toSerialisableValue (juce::Identifier (valueType.isNotEmpty() ? valueType : "value"), v);
    getOrCreateStyleSheetProperties().setProperty (variableId, stored, nullptr);
}

void Component::setStyleSheetPseudoState (const juce::String& pseudoState)
{
    // The new states replace the previous ones, so an empty text is the way to clear them.
    pseudoStates = simple_css::getPseudoClassFlags (pseudoState);
    sendRepaintMessage();
}

} // namespace vezu::ScriptingApi

namespace vezu::ScriptingApi
{

namespace
{
KillStateTypes::TargetThread currentThreadOf (const Content& content)
{
    if (auto* host = content.getScriptProcessor())
        if (auto* mc = host->getMainControllerOfContent())
            return hostOf (mc)->getCurrentThread();

    // Without a main controller the thread cannot be told; notifyValueListener() then treats the
    // call like one from any thread but the audio thread.
    return KillStateTypes::UnknownThread;
}

} // namespace

// Triggered from the audio thread as well: one atomic store, no message posted.
struct Component::AsyncValueUpdater final : LockfreeAsyncUpdater
{
    explicit AsyncValueUpdater (Component& c) : owner (c) {}
    // A request may still be pending; cancelling it keeps the update from reaching a component
    // that is being destroyed.
    ~AsyncValueUpdater() override { cancelPendingUpdate(); }
    void handleAsyncUpdate() override { owner.notifyValueListener(); }

    Component& owner;
};

struct Component::SubComponentNotifier final : juce::AsyncUpdater
{
    explicit SubComponentNotifier (Component& c) : owner (c) {}
    ~SubComponentNotifier() override { cancelPendingUpdate(); }

    void add (Component* c, bool added)
    {
        {
            const juce::SpinLock::ScopedLockType sl (lock);
            // The component is held weakly: if it is deleted before the message thread gets here,
            // its entry is skipped and no listener receives a dangling pointer.
            pending.push_back ({ c, added });
        }

        triggerAsyncUpdate();
    }

    void handleAsyncUpdate() override
    {
        std::vector<std::pair<juce::WeakReference<Component>, bool>> changes;

        {
            // Taking the whole list out keeps the lock short. It also lets a listener cause
            // further changes: add() can take the lock again, and the new entries wait for the
            // next update.
            const juce::SpinLock::ScopedLockType sl (lock);
            changes.swap (pending);
        }

        // Iterates over a copy of the listeners, since one may unregister during its callback.
        // Both weak references are checked anew for each pair, because an earlier callback may
        // have deleted either object.
        for (auto& l : juce::Array<juce::WeakReference<SubComponentListener>> (owner.subComponentListeners))
            for (auto& [c, added] : changes)
                if (auto* listener = l.get(); listener != nullptr && c != nullptr)
                {
                    if (added)
                        listener->subComponentAdded (c.get());
                    else
                        listener->subComponentRemoved (c.get());
                }
    }

    Component& owner;
    juce::SpinLock lock;
    std::vector<std::pair<juce::WeakReference<Component>, bool>> pending;
};

Component::ZLevelListener::~ZLevelListener()
{
    masterReference.clear();
}

Component::SubComponentListener::~SubComponentListener()
{
    masterReference.clear();
}

// Geometry, colours and on-screen requests --------------------------------------------------------

juce::Rectangle<int> Component::getPosition() const
{
    return { (int) getPropertyValue (getBaseId (x)), (int) getPropertyValue (getBaseId (y)),
             (int) getPropertyValue (getBaseId (width)), (int) getPropertyValue (getBaseId (height)) };
}

int Component::getGlobalPositionX() const
{
    // Adds up the offsets along the parent chain: x 10 inside a parent at x 100 gives 110. Hidden
    // parents count as well.
    auto* p = getParentScriptComponent();
    return (int) getPropertyValue (getBaseId (x)) + (p != nullptr ? p->getGlobalPositionX() : 0);
}

int Component::getGlobalPositionY() const
{
    auto* p = getParentScriptComponent();
    return (int) getPropertyValue (getBaseId (y)) + (p != nullptr ? p->getGlobalPositionY() : 0);
}

juce::var Component::getLocalBounds (float r) const
{
    const auto w = (double) getPropertyValue (getBaseId (width));
    const auto h = (double) getPropertyValue (getBaseId (height));
    // Shrinks the area by r on each side: 100 by 50 with r 10 gives 10, 10, 80, 30. With r 30 the
    // height would be -10 and is held at 0.
    return juce::Array<juce::var>{ r, r, juce::jmax (0.0, w - 2.0 * r), juce::jmax (0.0, h - 2.0 * r) };
}

// Without the component itself, as the script component's own description gives it; the script
// glue's summary (a getChildComponentList that keeps the component when it qualifies) gives way.
// The panel list of that summary is repaintWithChildren, which repaints the panel itself first.
juce::Array<Component*> Component::getChildComponents() const
{
    juce::Array<Component*> list;

    // isAChildOf() is true for descendants at any depth, so grandchildren are included. The order
    // is that of the content's component list, not of the tree.
    for (auto* c : parent.components)
        if (c != this && c->propertyTree.isAChildOf (propertyTree))
            list.add (c);

    return list;
}

void Component::setColour (int colourId, const juce::var& colour)
{
    // The script's colour index is the position in this table, from 0 for the background to 3 for
    // the text; any other index is ignored.
    static const int ids[] = { bgColour, itemColour, itemColour2, textColour };

    if (!juce::isPositiveAndBelow (colourId, 4))
        return;

    // ARGB as a signed 32-bit number, kept as a 64-bit one. Read as a colour, not a plain int:
    // a colour above 0x7FFFFFFF often arrives as a double, which an int conversion garbles.
    const auto argb = (juce::int64) (std::int32_t) VarConversions::toColour (colour);
    // Written directly to the tree, so a colour equal to the default is stored too. White,
    // 0xFFFFFFFF, is kept as -1.
    propertyTree.setProperty (getBaseId (ids[colourId]), argb, nullptr);
}

void Component::setPosition (int newX, int newY, int w, int h)
{
    // Four separate writes: a listener on the tree may hear up to four changes and see mixed
    // positions between them.
    propertyTree.setProperty (getBaseId (x), newX, nullptr);
    propertyTree.setProperty (getBaseId (y), newY, nullptr);
    propertyTree.setProperty (getBaseId (width), w, nullptr);
    propertyTree.setProperty (getBaseId (height), h, nullptr);
}

void Component::sendRepaintMessage()
{
    repaintBroadcaster.sendMessage (juce::sendNotificationAsync, true);
}

void Component::fadeComponent (bool shouldBeVisible, int fadeTimeMs)
{
    // Nothing to fade when the state already matches, so a repeated call does not start the
    // animation again.
    if ((bool) getPropertyValue (getBaseId (visible)) == shouldBeVisible)
        return;

    // The property changes at once and the fade is left to the listeners. A script that reads
    // "visible" during the fade gets the target state.
    setScriptObjectPropertyWithChangeMessage (getBaseId (visible), shouldBeVisible, true);
    fadeBroadcaster.sendMessage (juce::sendNotificationAsync, shouldBeVisible, fadeTimeMs);
}

void Component::setValueWithUndo (const juce::var& newValue)
{
    auto* host = parent.getScriptProcessor();
    auto* mc = host != nullptr ? host->getMainControllerOfContent() : nullptr;
    const auto index = getIndex();

    // The undo event finds the control by its index, so a component that is not in the content's
    // list cannot be set this way.
    if (mc == nullptr || index < 0)
        return;

    // Setting the attribute sets the control and runs its callback, both ways. Calls within one
    // of the controller's transaction windows are one undo step.
    const auto oldValue = (float) (double) getValue();
    // The undo manager takes ownership of the event. Both values are floats, because the event
    // works through the processor's attributes; an array or object cannot be undone this way.
    hostOf (mc)->getControlUndoManager()->perform (new UndoableControlEvent (
        dynamic_cast<Processor*> (host), index, oldValue, (float) finiteOrZero ((double) newValue)));
}

// Value listener ------------------------------------------------------------------------------------

void Component::setValueListener (WeakCallbackHolder::CallableObject* l)
{
    valueListener = l;
    // The new listener hears the current value at once. Off the audio thread, this call also
    // creates the updater that later notifications from the audio thread need.
    notifyValueListener();
}

void Component::notifyValueListener()
{
    auto* l = valueListener.get();

    if (l == nullptr)
        return;

    // Script code must not run on the audio thread. The call is passed on, and the listener later
    // receives the value current at that time, so quick changes can merge into one.
    if (currentThreadOf (parent) == KillStateTypes::AudioThread)
    {
        if (valueUpdater == nullptr)
            return; // made on the first call from another thread; the audio thread never allocates

        valueUpdater->triggerAsyncUpdate();
        return;
    }

    if (valueUpdater == nullptr)
        valueUpdater = std::make_unique<AsyncValueUpdater> (*this);

    auto* host = parent.getScriptProcessor();
    auto* jp = host != nullptr ? host->getScriptProcessorOfContent() : nullptr;
    auto* engine = jp != nullptr ? jp->getScriptEngine() : nullptr;

    if (engine == nullptr)
        return;

    // The listener receives the component and its value, the same pair that the control callback
    // takes.
    juce::var args[] = { getThisAsVar(), getValue() };
    l->call (engine, juce::var::NativeFunctionArgs (juce::var(), args, 2), nullptr);
}

// Mouse listeners ---------------------------------------------------------------------------------

void Component::addMouseListener (const MouseListenerData& entry)
{
    // Entries whose listener has gone are cleared here, so the list does not grow with each
    // recompiled script. The same listener can be added more than once; removeMouseListener()
    // removes all its entries.
    mouseListeners.erase (std::remove_if (mouseListeners.begin(), mouseListeners.end(),
                                          [] (const MouseListenerData& d) { return d.listener == nullptr; }),
                          mouseListeners.end());
    mouseListeners.push_back (entry);
}

void Component::removeMouseListener (WeakCallbackHolder::CallableObject* l)
{
    mouseListeners.erase (std::remove_if (mouseListeners.begin(), mouseListeners.end(),
                                          [l] (const MouseListenerData& d) { return d.listener.get() == l; }),
                          mouseListeners.end());
}

// Keys, focus, z-level and sub-components -----------------------------------------------------------

const juce::StringArray& Component::getZLevelNames()
{
    // The position in this list is the number that listeners receive, so the order must not
    // change.
    static const juce::StringArray names{ "Back", "Default", "Front", "AlwaysOnTop" };
    return names;
}

void Component::setZLevel (const juce::String& levelName)
{
    // The comparison is case-sensitive: "front" does not match "Front".
    const auto index = getZLevelNames().indexOf (levelName, false);

    if (index < 0)
        reportError (parent, "Invalid z-Index: " + levelName);

    if (index == zLevel)
        return;

    zLevel = index;

    // A copy, because a listener may remove itself while it is being told.
    for (auto& l : juce::Array<juce::WeakReference<ZLevelListener>> (zLevelListeners))
        if (auto* listener = l.get())
            listener->zLevelChanged (index);
}

// Takes an array of keys, a single key, or one of two words that accept every key. The flag is set
// for any argument, since setKeyPressCallback() checks whether this method was called before it.
// Each call replaces the earlier keys.
void Component::setConsumedKeyPresses (const juce::var& keys)
{
    consumedKeysSet = true;
    consumedKeys.clear();

    if (auto* list = keys.getArray())
    {
        keyMode = ConsumedKeysOnly;

        for (const auto& k : *list)
        {
            juce::String error;
            const auto key = VarConversions::toKeyPress (k, &error);

            // A key description that cannot be read is left out; the remaining entries still
            // count.
            if (error.isEmpty())
                consumedKeys.add (key);
        }

        return;
    }

    if (keys.toString() == "all" && keys.isString())
    {
        keyMode = AllKeys;
        return;
    }

    if (keys.toString() == "all_nonexclusive" && keys.isString())
    {
        keyMode = AllKeysNonExclusive;
        return;
    }

    juce::String error;
    const auto key = VarConversions::toKeyPress (keys, &error);

    if (error.isEmpty())
    {
        keyMode = ConsumedKeysOnly;
        consumedKeys.add (key);
    }
}

void Component::setKeyPressCallback (const juce::var& keyboardFunction)
{
    auto* host = parent.getScriptProcessor();
    auto* jp = host != nullptr ? host->getScriptProcessorOfContent() : nullptr;

    keyCallback = std::make_unique<WeakCallbackHolder> (jp, nullptr, keyboardFunction, 1);

    // The missing call is reported, but the callback is installed all the same.
    if (!consumedKeysSet && keyCallback->isValid())
        reportError (parent, "You need to call setConsumedKeyPresses() before calling this method.");

    keyCallback->incRefCount();
    keyCallback->setWeakThisObject (this);
}

bool Component::hasKeyPressCallback() const
{
    return keyCallback != nullptr && keyCallback->isValid();
}

// The result tells the caller whether the key is used up. A listed key is; an unlisted one is
// passed to the script and used up with "all", passed on to the script but not used up with
// "all_nonexclusive", and ignored in the remaining mode.
bool Component::handleKeyPress (const juce::KeyPress& key)
{
    if (keyCallback == nullptr || !keyCallback->isValid())
        return false;

    const auto consumed = consumedKeys.contains (key);

    if (keyMode == ConsumedKeysOnly && !consumed)
        return false;

    keyCallback->callWithVar (ApiHelpers::createKeyPressEventObject (key));
    return consumed || keyMode == AllKeys;
}

void Component::handleFocusChange (bool hasFocus)
{
    if (keyCallback == nullptr || !keyCallback->isValid())
        return;

    auto* obj = new juce::DynamicObject();
    // Focus changes arrive at the same function as key presses; this entry lets the script tell
    // the two apart.
    obj->setProperty ("isFocusChange", true);
    obj->setProperty ("hasFocus", hasFocus);
    juce::var event (obj);

    // A script error in the handler is dropped here.
    keyCallback->callSync (juce::var::NativeFunctionArgs (getThisAsVar(), &event, 1));
}

void Component::grabFocus()
{
    // The first listener still alive gets the request and the loop ends, as the focus can go to
    // one place. Returning right after the call also means that the list may change during it.
    for (auto& l : zLevelListeners)
        if (auto* listener = l.get())
        {
            listener->wantsToGrabFocus();
            return;
        }
}

void Component::loseFocus()
{
    // Unlike grabFocus() this asks every listener, since any of them may hold the focus, and so it
    // needs a copy of the list.
    for (auto& l : juce::Array<juce::WeakReference<ZLevelListener>> (zLevelListeners))
        if (auto* listener = l.get())
            listener->wantsToLoseFocus();
}

void Component::addZLevelListener (ZLevelListener* l)
{
    // A listener that is already registered is not added twice, so it hears each change once.
    if (l != nullptr && !zLevelListeners.contains (l))
        zLevelListeners.add (l);
}

void Component::removeZLevelListener (ZLevelListener* l)
{
    zLevelListeners.removeAllInstancesOf (l);
}

void Component::addSubComponentListener (SubComponentListener* l)
{
    if (l != nullptr && !subComponentListeners.contains (l))
        subComponentListeners.add (l);
}

void Component::removeSubComponentListener (SubComponentListener* l)
{
    subComponentListeners.removeAllInstancesOf (l);
}

void Component::addSubComponentChange (Component* c, bool added)
{
    // Queues the change and returns; the listeners are called later on the message thread.
    subComponentNotifier->add (c, added);
}

} // namespace vezu::ScriptingApi
