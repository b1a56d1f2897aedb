// The interface script's part in user presets ("UserPresetHandler"): callbacks before and after
// a load and after a save, the custom data model (two script functions save and restore the
// preset's data under "CustomJSON"), undoable loads, the default preset, and the saved controls
// as script values. A listener of the main controller's preset handler for its whole life.
//
// Beside them, the custom automation slots (made from a list of descriptions, set, exchanged as
// a list, optionally undoable, with script functions attached per slot) and the host
// parameters' order, group names and gestures.
//
// The pre-load and custom-data callbacks run synchronously on the thread that loads or saves;
// the post-load and post-save callbacks are queued for the scripting thread.
#pragma once

#include "engine/automation/CustomAutomationData.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "scripting/api/core/WeakCallbackHolder.h"

namespace vezu
{

class ScriptUserPresetHandler final : public ConstScriptingObject, public UserPresetHandler::Listener
{
public:
    explicit ScriptUserPresetHandler (JavascriptProcessor* p);
    ~ScriptUserPresetHandler() override;

    juce::Identifier getObjectTypeName() const override { return "UserPresetHandler"; }

    /** The debugger's two entries below the handler: its pre and post callbacks. */
    int getNumChildElements() const override { return 2; }
    DebugInformationBase::Ptr getChildElement (int index) override;
    bool objectExists() const override { return true; }

    // UserPresetHandler::Listener
    void presetChanged (const juce::File& newPreset) override;
    void presetSaved (const juce::File& f) override;
    /** Scripts have no callback for a changed preset list. */
    void presetListUpdated() override {}
    juce::ValueTree prePresetLoad (const juce::ValueTree& preset, const juce::File& f) override;
    void loadCustomUserPreset (const juce::var& data) override;
    juce::var saveCustomUserPreset (const juce::String& presetName) override;
    void parameterGestureChanged (bool gestureActive, int hostParameterIndex) override;

    /** The preset as a script object: "version", "Content" (one object per control),
        "Modules", "MidiAutomation" and "MPEData". */
    juce::var convertToJson (const juce::ValueTree& preset) const;

    /** A copy of the preset with the object's controls and module parts in place. */
    juce::ValueTree convertFromJson (const juce::ValueTree& preset, const juce::var& object) const;

    /** Applies a list of {"id", "value"} in slot order (unknown ids skipped); anything else
        changes nothing. */
    void applyAutomationValues (const juce::var& list, dispatch::DispatchType n);

    /** One {"id", "value"} per slot, in list order. */
    juce::var createObjectForAutomationValues() const;

    /** True when the text, read as major.minor.patch, is below the product's version. */
    static bool isOldVersion (const juce::String& version, const juce::String& current);

    /** A script function that hears every value change of one slot: asynchronously on the
        scripting thread for the asynchronous type, else synchronously where the slot changes. */
    struct AttachedCallback final : public dispatch::ListenerOwner, public juce::ReferenceCountedObject
    {
        using Slot = UserPresetHandler::CustomAutomationData;

        AttachedCallback (ScriptUserPresetHandler& owner, Slot::Ptr slot, const juce::var& f, dispatch::DispatchType n);
        ~AttachedCallback() override;

        void onSlotValue (int slotIndex, float value);

        Slot::Ptr slot;
        dispatch::SingleValueSource<float>::Listener listener;
        WeakCallbackHolder asyncCallback, syncCallback;
        const dispatch::DispatchType dispatchType;

        JUCE_DECLARE_WEAK_REFERENCEABLE (AttachedCallback)
    };

private:
    friend struct ScriptUserPresetHandlerMethods;
    friend struct ScriptUserPresetHandlerAutomationMethods;

    // The methods of the automation file, in four groups of the registration order.
    void addAutomationMethods (int group);

    UserPresetHandler& getHandler() const;
    void reportScriptError (const juce::String& message) const;
    void setCallback (WeakCallbackHolder& holder, const juce::var& f, const char* sourceName);
    void callAsyncWithFile (WeakCallbackHolder& holder, const juce::File& f);

    WeakCallbackHolder preCallback, postCallback, postSaveCallback, customLoadCallback, customSaveCallback,
        parameterGestureCallback;
    juce::ReferenceCountedArray<AttachedCallback> attachedCallbacks;
    bool enablePreprocessing = false;
    bool unpackComplexData = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ScriptUserPresetHandler)
};

/** Slot values set as one undoable step: undo sets the values the slots had before. */
class AutomationValueUndoAction final : public juce::UndoableAction
{
public:
    /** The data as a list of {"id", "value"}, or as one object keyed by slot id; the old values
        are recorded in the list form that perform and undo apply. */
    AutomationValueUndoAction (ScriptUserPresetHandler* h, const juce::var& data, dispatch::DispatchType n);

    bool perform() override;
    bool undo() override;

private:
    juce::WeakReference<ScriptUserPresetHandler> handler;
    juce::var newValues, oldValues;
    dispatch::DispatchType dispatchType;
};

} // namespace vezu
