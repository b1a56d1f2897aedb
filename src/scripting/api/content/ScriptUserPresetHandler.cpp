/*
 * Connects a script to the loading and saving of user presets. The constructor registers the
 * object as a listener of the host's preset handler and adds the script methods, whose static
 * functions find their object through self. On a load, prePresetLoad can pass the preset through
 * the script: convertToJson turns the tree into an object, the pre callback edits it, and
 * convertFromJson writes it into a copy that is returned in place of the original. The custom load
 * and save functions run synchronously under the script lock, while the post callbacks are queued
 * with a file object.
 */
#include "scripting/api/content/ScriptUserPresetHandler.h"
#include "scripting/api/core/ScriptReports.h"
#include "pools/ids/SharedIdentifiers.h"
#include "runtime/text/ObjectWithJSONConverter.h"

#include "control/LockHelpers.h"
#include "engine/CodeHandler.h"
#include "engine/MainController.h"
#include "engine/ModuleStateManager.h"
#include "control/ModuleHost.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "runtime/text/JSONReader.h"
#include "runtime/scripting/RectangleDynamicObject.h"
#include "runtime/valuetree/ValueTreeListeners.h"
#include "scripting/api/files/ScriptFile.h"
#include "scripting/api/core/ValueTreeConverters.h"
#include "scripting/content/ScriptingContent.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"

namespace vezu
{

DebugInformationBase::Ptr ScriptUserPresetHandler::getChildElement (int index)
{
    if (index == 0)
        return preCallback.createDebugObject ("preCallback");

    if (index == 1)
        return postCallback.createDebugObject ("postCallback");

    return nullptr;
}

namespace
{
/** What the complex-data converters read of a control: its "type". */
juce::var complexDataTypeOf (const juce::ValueTree& control)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("type", control["type"]);
    return juce::var (o);
}

ScriptingApi::Content* contentOf (JavascriptProcessor* p)
{
    auto* owner = dynamic_cast<ProcessorWithScriptingContent*> (p);
    return owner != nullptr ? owner->getContent() : nullptr;
}

// The control list: "Content", or the interface's inside a host state tree.
juce::ValueTree controlList (const juce::ValueTree& preset)
{
    // A missing level gives an invalid tree that reads as having no children; convertFromJson
    // tests for it before it appends.
    if (preset.hasType ("ControlData"))
        return preset.getChildWithName ("InterfaceData").getChildWithName ("Content");

    return preset.getChildWithName ("Content");
}

// The four letters in front are the mark by which convertToJson knows a packed value; it cuts them
// off before it parses.
juce::String jsonTagged (const juce::var& v)
{
    return "JSON" + ObjectWithJSONConverter::toJSONString (v, false, 15);
}

const juce::Identifier moduleParts[] = { UserPresetIds::Modules, UserPresetIds::MidiAutomation,
                                         UserPresetIds::MPEData };

} // namespace

struct ScriptUserPresetHandlerMethods
{
    using H = ScriptUserPresetHandler;
    using V = const juce::var&;

    // The cast is unchecked: it holds because the ScriptUserPresetHandler constructor registers
    // these functions on itself.
    static H& self (ApiClass* o) { return *static_cast<H*> (o); }

    static juce::var isOldVersion (ApiClass* o, V version)
    {
        auto* mc = self (o).getScriptProcessor()->getScriptMainController();
        return H::isOldVersion (version.toString(), hostOf (mc)->getStateVersion());
    }

    // Only stored here: prePresetLoad reads the first flag at the next load, and the two
    // conversions read the second. With preprocessing off, unpacking has no effect on a load.
    static juce::var setEnableUserPresetPreprocessing (ApiClass* o, V enable, V unpack)
    {
        self (o).enablePreprocessing = (bool) enable;
        self (o).unpackComplexData = (bool) unpack;
        return juce::var::undefined();
    }

    static juce::var setUseCustomUserPresetModel (ApiClass* o, V load, V save, V persistent)
    {
        auto& h = self (o);
        auto* p = h.getScriptProcessor();

        // Both are tried before either is taken: a pair that holds anything but two functions
        // leaves the earlier pair working.
        if (!WeakCallbackHolder (p, nullptr, load, 1).isValid() || !WeakCallbackHolder (p, nullptr, save, 1).isValid())
            return juce::var::undefined();

        // The trial holders were made without this handler, so both are built again with it. Each
        // function takes one argument: the data to load, or the name of the preset being saved.
        h.customLoadCallback = WeakCallbackHolder (p, &h, load, 1);
        h.customSaveCallback = WeakCallbackHolder (p, &h, save, 1);
        h.customLoadCallback.incRefCount();
        h.customSaveCallback.incRefCount();
        h.customLoadCallback.addAsSource (&h, "customLoadCallback");
        h.customSaveCallback.addAsSource (&h, "customSaveCallback");
        h.getHandler().setUseCustomDataModel ((bool) persistent);
        return juce::var::undefined();
    }

    static juce::var createObjectForSaveInPresetComponents (ApiClass* o)
    {
        juce::ValueTree controls ("Content");

        // Copied, so that removing "type" below leaves the exported tree as it was. The type can
        // be left out because updateSaveInPresetComponents sets it again from the live component.
        if (auto* content = contentOf (self (o).getScriptProcessor()))
            controls = content->exportAsValueTree().createCopy();

        for (auto control : controls)
            control.removeProperty ("type", nullptr);

        // Two or more controls give an array; one gives an object whose "Control" holds it, none an
        // empty object. Both forms read back through updateSaveInPresetComponents.
        if (controls.getNumChildren() >= 2)
            return ValueTreeConverters::convertValueTreeToDynamicObject (controls);

        auto* object = new juce::DynamicObject();

        if (controls.getNumChildren() == 1)
            object->setProperty ("Control",
                                 ValueTreeConverters::convertValueTreeToDynamicObject (controls.getChild (0)));

        return juce::var (object);
    }

    static juce::var updateSaveInPresetComponents (ApiClass* o, V data)
    {
        auto* content = contentOf (self (o).getScriptProcessor());

        if (content == nullptr)
            return juce::var::undefined();

        auto tree = ValueTreeConverters::convertVarToValueTree (data, "Content");

        // The live component's type replaces any "type" in the data. A child whose id matches no
        // component keeps what the data held.
        for (auto child : tree)
            if (auto* c = content->getComponent (child["id"].toString()))
                child.setProperty ("type", c->getObjectName().toString(), nullptr);

        content->restoreAllControlsFromPreset (tree);
        return juce::var::undefined();
    }

    static juce::var updateConnectedComponentsFromModuleState (ApiClass* o)
    {
        if (auto* content = contentOf (self (o).getScriptProcessor()))
            for (int i = 0; i < content->getNumComponents(); ++i)
                content->getComponentByIndex (i)->updateValueFromProcessorConnection();

        return juce::var::undefined();
    }

    static juce::var resetToDefaultUserPreset (ApiClass* o)
    {
        auto& handler = self (o).getHandler();
        auto* d = handler.getDefaultPresetManager();

        if (d == nullptr || !d->getDefaultPreset().isValid())
        {
            self (o).reportScriptError ("You need to set a default user preset in order to user this method");
            return juce::var::undefined();
        }

        handler.loadPresetTree (d->getDefaultPreset(), handler.getCurrentlyLoadedFile(), {}, false);
        return juce::var::undefined();
    }

    static juce::var runTest (ApiClass* o)
    {
        auto& h = self (o);

        if (h.getHandler().isUsingCustomDataModel())
        {
            // The inner save runs first, its result is loaded straight back, and then the state is
            // saved once more. These are the script's own functions, so the load really changes
            // whatever they set.
            h.loadCustomUserPreset (h.saveCustomUserPreset ("test_save"));
            h.saveCustomUserPreset ("test_save");
        }

        return juce::var::undefined();
    }
};

// The holders start with an empty value in place of a function, so they are not valid until a
// script sets one. The last number is the argument count: 2 for the gesture callback, 1 for the
// others.
ScriptUserPresetHandler::ScriptUserPresetHandler (JavascriptProcessor* p)
    : ConstScriptingObject (p, 0), preCallback (p, this, {}, 1), postCallback (p, this, {}, 1),
      postSaveCallback (p, this, {}, 1), customLoadCallback (p, this, {}, 1), customSaveCallback (p, this, {}, 1),
      parameterGestureCallback (p, this, {}, 2)
{
    using M = ScriptUserPresetHandlerMethods;

    auto& handler = getHandler();
    handler.addListener (this);
    handler.setCustomDataConverters (&ValueTreeConverters::convertVarToValueTree,
                                     &ValueTreeConverters::convertValueTreeToDynamicObject);

    addFunction1 ("isOldVersion", M::isOldVersion);
    addFunction0 ("isInternalPresetLoad",
                  [] (ApiClass* o) { return juce::var (M::self (o).getHandler().isInternalPresetLoad()); });
    addFunction0 ("isCurrentlyLoadingPreset",
                  [] (ApiClass* o) { return juce::var (M::self (o).getHandler().isCurrentlyLoadingPreset()); });
    addFunction1 ("setPostCallback",
                  [] (ApiClass* o, M::V f)
                  {
                      M::self (o).setCallback (M::self (o).postCallback, f, "postCallback");
                      return juce::var::undefined();
                  });
    addFunction1 ("setPostSaveCallback",
                  [] (ApiClass* o, M::V f)
                  {
                      M::self (o).setCallback (M::self (o).postSaveCallback, f, "postCallback");
                      return juce::var::undefined();
                  });
    addFunction1 ("setPreCallback",
                  [] (ApiClass* o, M::V f)
                  {
                      M::self (o).setCallback (M::self (o).preCallback, f, "preCallback");
                      return juce::var::undefined();
                  });
    addFunction2 ("setEnableUserPresetPreprocessing", M::setEnableUserPresetPreprocessing);
    // The automation groups are added between the other methods to keep one registration order;
    // moving a call shifts the place of the methods after it.
    addAutomationMethods (0);
    addFunction3 ("setUseCustomUserPresetModel", M::setUseCustomUserPresetModel);
    addAutomationMethods (1);
    addFunction1 ("updateSaveInPresetComponents", M::updateSaveInPresetComponents);
    addFunction0 ("updateConnectedComponentsFromModuleState", M::updateConnectedComponentsFromModuleState);
    addFunction1 ("setUseUndoForPresetLoading",
                  [] (ApiClass* o, M::V b)
                  {
                      M::self (o).getHandler().setUseUndoForPresetLoading ((bool) b);
                      return juce::var::undefined();
                  });
    addFunction0 ("createObjectForSaveInPresetComponents", M::createObjectForSaveInPresetComponents);
    addAutomationMethods (2);
    addFunction0 ("getSecondsSinceLastPresetLoad",
                  [] (ApiClass* o) { return juce::var (M::self (o).getHandler().getSecondsSinceLastPresetLoad()); });
    addFunction0 ("resetToDefaultUserPreset", M::resetToDefaultUserPreset);
    addFunction0 ("runTest", M::runTest);
    addAutomationMethods (3);
}

ScriptUserPresetHandler::~ScriptUserPresetHandler()
{
    attachedCallbacks.clear();

    // Each step is tested here, while getHandler takes the processor and its controller for
    // granted. Without the removal, the preset handler would go on calling a destroyed listener.
    if (auto* p = getScriptProcessor())
        if (auto* mc = p->getScriptMainController())
            hostOf (mc)->getUserPresetHandler().removeListener (this);

    // Turns weak references to this handler null, such as the one an AutomationValueUndoAction
    // keeps.
    masterReference.clear();
}

UserPresetHandler& ScriptUserPresetHandler::getHandler() const
{
    return hostOf (getScriptProcessor()->getScriptMainController())->getUserPresetHandler();
}

void ScriptUserPresetHandler::reportScriptError (const juce::String& message) const
{
    // The plug-in shows none of these: the call goes on to its neutral result.
    ScriptReports::report (getScriptProcessor(), message);
}

void ScriptUserPresetHandler::setCallback (WeakCallbackHolder& holder, const juce::var& f, const char* sourceName)
{
    // Anything but a function clears the callback.
    holder = WeakCallbackHolder (getScriptProcessor(), this, f, 1);

    if (holder.isValid())
    {
        holder.incRefCount();
        holder.addAsSource (this, sourceName);
        holder.setThisObject (this);
    }
}

void ScriptUserPresetHandler::callAsyncWithFile (WeakCallbackHolder& holder, const juce::File& f)
{
    if (!holder.isValid())
        return;

    // A path that is no existing file gives the function undefined, so a script must test its
    // argument before using it as a file.
    const auto arg = f.existsAsFile() ? juce::var (new ScriptingObjects::ScriptFile (getScriptProcessor(), f))
                                      : juce::var::undefined();
    holder.callWithArgs (&arg, 1);
}

void ScriptUserPresetHandler::presetChanged (const juce::File& newPreset)
{
    callAsyncWithFile (postCallback, newPreset);
}

void ScriptUserPresetHandler::presetSaved (const juce::File& f)
{
    callAsyncWithFile (postSaveCallback, f);
}

// Without a callback, or with preprocessing off, the same preset goes on to the load. With
// preprocessing off the function gets just a file object, here without a test that the file
// exists; with it on, it gets the converted preset instead.
juce::ValueTree ScriptUserPresetHandler::prePresetLoad (const juce::ValueTree& preset, const juce::File& f)
{
    if (!preCallback.isValid())
        return preset;

    if (!enablePreprocessing)
    {
        const juce::var arg (new ScriptingObjects::ScriptFile (getScriptProcessor(), f));
        preCallback.callSyncWithArgs (&arg, 1);
        return preset;
    }

    // A juce::var shares the object it points to, so what the function changes in its argument is
    // what convertFromJson reads. Its return value is not used.
    const auto object = convertToJson (preset);
    preCallback.callSyncWithArgs (&object, 1);
    return convertFromJson (preset, object);
}

void ScriptUserPresetHandler::loadCustomUserPreset (const juce::var& data)
{
    if (!customLoadCallback.isValid())
        return;

    // Held until the function has returned, so a slow load function keeps others waiting for the
    // script lock.
    LockHelper sl (getScriptProcessor()->getScriptMainController(), LockHelpers::Type::ScriptLock);
    customLoadCallback.callSyncWithArgs (&data, 1);
}

juce::var ScriptUserPresetHandler::saveCustomUserPreset (const juce::String& presetName)
{
    if (!customSaveCallback.isValid())
        return {};

    LockHelper sl (getScriptProcessor()->getScriptMainController(), LockHelpers::Type::ScriptLock);
    const juce::var arg (presetName);
    juce::var result;
    customSaveCallback.callSyncWithArgs (&arg, 1, &result);
    return result;
}

juce::var ScriptUserPresetHandler::convertToJson (const juce::ValueTree& preset) const
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("version", preset.getProperty ("Version"));

    juce::Array<juce::var> controls;

    for (const auto& control : controlList (preset))
    {
        auto* c = new juce::DynamicObject();

        for (int i = 0; i < control.getNumProperties(); ++i)
        {
            const auto name = control.getPropertyName (i);
            auto value = control[name];

            // JSON that does not parse gives undefined, as the toolkit's parser answers.
            if (unpackComplexData && name == juce::Identifier ("value") && value.toString().startsWith ("JSON"))
            {
                // Skips the four-letter mark: "JSON[1,2]" is parsed as "[1,2]" and gives the
                // script an array of two numbers.
                juce::var parsed;
                value = JSONReader::parse (value.toString().substring (4), parsed).wasOk() ? parsed : juce::var();
            }

            // The type is read from the finished tree, not from the object being built, so the
            // order of "type" and "data" does not matter in this direction.
            if (unpackComplexData && name == juce::Identifier ("data"))
                value =
                    ValueTreeConverters::convertStringToComponentData (value.toString(), complexDataTypeOf (control));

            DynamicObjectHelpers::getOrCreatePropertySlot (*c, name) = value;
        }

        controls.add (juce::var (c));
    }

    object->setProperty ("Content", controls);

    for (const auto& id : moduleParts)
    {
        // A part the preset lacks becomes an empty object, so a script can add members without
        // testing for it.
        const auto child = preset.getChildWithName (id);
        object->setProperty (id, child.isValid() ? valuetree::Helpers::toJSON (child)
                                                 : juce::var (new juce::DynamicObject()));
    }

    return juce::var (object);
}

// Works on a deep copy, so the caller's preset stays as it was. Only the controls and the module
// parts are read back: a changed "version" has no effect, as the copy keeps its own.
juce::ValueTree ScriptUserPresetHandler::convertFromJson (const juce::ValueTree& preset, const juce::var& object) const
{
    if (!object.isObject())
        return preset;

    auto copy = preset.createCopy();
    auto list = controlList (copy);
    // The list is a handle into the copy, so changes to it land in the result. It is emptied
    // before "Content" is read: if the script removed that array, the result holds no controls.
    list.removeAllChildren (nullptr);

    if (const auto* controls = object["Content"].getArray())
    {
        for (const auto& element : *controls)
        {
            // An element that is no object still adds a bare control, so the controls match the
            // array one to one.
            juce::ValueTree control ("Control");

            if (auto* members = element.getDynamicObject())
            {
                for (const auto& m : members->getProperties())
                {
                    // Arrays and objects are packed into text whether or not unpackComplexData is
                    // set; a plain value such as 0.5 goes over unchanged.
                    auto value = (m.name == juce::Identifier ("value") && (m.value.isArray() || m.value.isObject()))
                                     ? juce::var (jsonTagged (m.value))
                                     : m.value;

                    // Encoded by the type set so far: a "data" before its "type" gives an empty text.
                    if (unpackComplexData && m.name == juce::Identifier ("data"))
                        value = ValueTreeConverters::convertComponentDataToString (value, complexDataTypeOf (control));

                    control.setProperty (m.name, value, nullptr);
                }
            }

            if (list.isValid())
                list.appendChild (control, nullptr);
        }
    }

    // The old parts must go first: getChildWithName finds the first match, so new parts appended
    // behind them would stay hidden.
    for (const auto& id : moduleParts)
        if (auto old = copy.getChildWithName (id); old.isValid())
            copy.removeChild (old, nullptr);

    for (const auto& id : moduleParts)
        copy.appendChild (valuetree::Helpers::fromJSON (object[id], id), nullptr);

    return copy;
}

// Compares number by number, not as text: "1.9.0" against "1.10.0" gives {1, 9, 0} < {1, 10, 0},
// so it is old. Equal versions are not.
bool ScriptUserPresetHandler::isOldVersion (const juce::String& version, const juce::String& current)
{
    const auto parse = [] (const juce::String& text)
    {
        juce::StringArray parts;
        parts.addTokens (text.removeCharacters ("vV"), ".", "");
        std::array<int, 3> v{};

        // Text without exactly three parts stays {0, 0, 0}: "v1.2.3" gives {1, 2, 3}, while "1.2"
        // counts as older than any version above 0.0.0.
        if (parts.size() == 3)
            for (int i = 0; i < 3; ++i)
                v[(size_t) i] = parts[i].getIntValue();

        return v;
    };

    return parse (version) < parse (current);
}

} // namespace vezu
