// The "Sample" object: one sample of a sampler module as scripts see it. Reads and writes the
// sample's properties by index or name, keeps custom data of its own, reads the audio into
// buffers, overwrites the audio files and duplicates the sample within its map.
#pragma once

#include "modules/sampler/ModulatorSampler.h"
#include "runtime/scripting/AssignableObject.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/scripting/ScriptObjectTypeNames.h"
#include "scripting/api/core/ScriptReports.h"

namespace vezu::ScriptingObjects
{

class ScriptingSamplerSound final : public ConstScriptingObject, public AssignableObject
{
public:
    /** The property indexes scripts use, 0 "ID" to 23 "Reversed". */
    static const juce::Array<juce::Identifier>& getPropertyIds();

    ScriptingSamplerSound (JavascriptProcessor* p, ModulatorSampler* sampler, ModulatorSamplerSound::Ptr sound);
    ~ScriptingSamplerSound() override;

    VEZU_SCRIPT_OBJECT_TYPE (ScriptingSamplerSound)

    bool objectExists() const override { return sound != nullptr; }
    bool objectDeleted() const override { return !objectExists(); }

    /** "FileName" as text, every other property as an integer; void without a sound. */
    juce::var get (int propertyIndex) const;
    void set (int propertyIndex, const juce::var& newValue);
    void setFromJSON (const juce::var& object);

    /** [min, max], or void without a sound. */
    juce::var getRange (int propertyIndex) const;
    juce::var getSampleRate() const;

    /** Made empty on the first call; belongs to this object, not to the sample. */
    juce::var getCustomProperties();

    bool refersToSameSample (const juce::var& otherSample);

    /** One buffer per channel of every audio file, whole files from their first sample. */
    juce::var loadIntoBufferArray() const;

    /** Checks kind, count and length of every buffer before the first file is written. */
    bool replaceAudioFile (const juce::var& audioData);

    /** Adds a copy of the sample to the map and returns the object of the sound made from it;
        void without sampler or sound, and on the audio thread (which cannot wait for itself). */
    juce::var duplicateSample();

    ModulatorSamplerSound* getSound() const noexcept { return sound.get(); }

    /** The last reported error text (the report shows nothing to the script). */
    const juce::String& getLastErrorMessage() const noexcept { return lastErrorMessage; }

    // AssignableObject
    void assignByIndex (int index, const juce::var& newValue) override { set (index, newValue); }
    juce::var getByIndex (int index) const override { return get (index); }
    int getIndexForKey (const juce::var& key) const override;

    // What the debugger shows: the file name, one child per property and the custom properties.
    juce::String getDebugValue() const override;
    int getNumChildElements() const override;
    juce::ReferenceCountedObjectPtr<DebugInformationBase> getChildElement (int index) override;

private:
    static juce::Identifier idForIndex (int index);
    bool checkSound() const;
    /** Kept for the last error, and shown to a development reader (the plug-in shows none). */
    void reportScriptError (const juce::String& message) const
    {
        lastErrorMessage = message;
        ScriptReports::report (getScriptProcessor(), message);
    }

    juce::WeakReference<Processor> sampler;
    ModulatorSamplerSound::Ptr sound;
    juce::var customObject;
    mutable juce::String lastErrorMessage;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ScriptingSamplerSound)
};

} // namespace vezu::ScriptingObjects
