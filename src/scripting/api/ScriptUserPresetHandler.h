// The interface script's part in user presets ("UserPresetHandler"): callbacks before and after
// a load and after a save, the custom data model (two script functions save and restore the
// preset's data under "CustomJSON"), undoable loads, the default preset, and the saved controls
// as script values. A listener of the main controller's preset handler for its whole life.
//
// The pre-load and custom-data callbacks run synchronously on the thread that loads or saves;
// the post-load and post-save callbacks are queued for the scripting thread.
#pragma once

#include "engine/userpresets/UserPresetHandler.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "scripting/api/WeakCallbackHolder.h"

namespace vezu
{

class ScriptUserPresetHandler final : public ConstScriptingObject, public UserPresetHandler::Listener
{
public:
    explicit ScriptUserPresetHandler (JavascriptProcessor* p);
    ~ScriptUserPresetHandler() override;

    juce::Identifier getObjectTypeName() const override { return "UserPresetHandler"; }
    bool objectExists() const override { return true; }

    // UserPresetHandler::Listener
    void presetChanged (const juce::File& newPreset) override;
    void presetSaved (const juce::File& f) override;
    juce::ValueTree prePresetLoad (const juce::ValueTree& preset, const juce::File& f) override;
    void loadCustomUserPreset (const juce::var& data) override;
    juce::var saveCustomUserPreset (const juce::String& presetName) override;

    /** The preset as a script object: "version", "Content" (one object per control),
        "Modules", "MidiAutomation" and "MPEData". */
    juce::var convertToJson (const juce::ValueTree& preset) const;

    /** A copy of the preset with the object's controls and module parts in place. */
    juce::ValueTree convertFromJson (const juce::ValueTree& preset, const juce::var& object) const;

    /** True when the text, read as major.minor.patch, is below the product's version. */
    static bool isOldVersion (const juce::String& version, const juce::String& current);

private:
    friend struct ScriptUserPresetHandlerMethods;

    UserPresetHandler& getHandler() const;
    void setCallback (WeakCallbackHolder& holder, const juce::var& f, const char* sourceName);
    void callAsyncWithFile (WeakCallbackHolder& holder, const juce::File& f);

    WeakCallbackHolder preCallback, postCallback, postSaveCallback, customLoadCallback, customSaveCallback;
    bool enablePreprocessing = false;
    bool unpackComplexData = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ScriptUserPresetHandler)
};

} // namespace vezu
