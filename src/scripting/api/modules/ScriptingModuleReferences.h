// References to the modules a script reaches through the Synth object: the module is held
// weakly, and a reference made without one (or whose module went) is empty. The methods of
// each kind come with the module references; here they only tell whether they still refer.
#pragma once

#include "scripting/api/core/ScriptReports.h"

#include "modules/sampler/ModulatorSamplerSound.h"
#include "modules/synths/WavetableResynthesis.h"
#include "processors/chains/Chain.h"
#include "processors/core/Processor.h"
#include "runtime/scripting/AssignableObject.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/scripting/ScriptObjectTypeNames.h"

#include <initializer_list>
#include <memory>

namespace vezu
{
class ModulatorSampler;
class ProcessorWithExternalData;
class RoutableProcessor;
class Table;
class WavetableSynth;
class WeakCallbackHolder;
} // namespace vezu

namespace vezu::ScriptingObjects
{

/** The methods every module reference shares; each gives its neutral result once the module
    has gone. With attribute constants the reference holds "ScriptParameters" (a script module's
    component names to their indexes) and one constant per attribute id, holding its index. */
class ModuleReference : public ConstScriptingObject
{
public:
    ModuleReference (JavascriptProcessor* p, Processor* module, bool withAttributeConstants = true);

    Processor* getModule() const noexcept { return module.get(); }
    bool objectExists() const override { return module != nullptr; }
    bool objectDeleted() const override { return !objectExists(); }

    /** The type name, also for the kinds whose debug name is their module. */
    juce::String getDebugDataType() const override { return getObjectTypeName().toString(); }

    /** The module's state as text (empty without a module). */
    juce::String exportState() const;

    /** Restores the module from state text; the module keeps its id. Text that is no state
        changes nothing. Whether the audio is held around the change is the reference kind's. */
    void restoreState (const juce::String& text);

protected:
    /** The module's id, or "Invalid" once it has gone (or there never was one). */
    juce::String getModuleIdOrInvalid() const { return module != nullptr ? module->getId() : juce::String ("Invalid"); }

    /** No shared method: for the kinds whose methods are all their own. The room for the
        constants the kind adds is given here. */
    struct OwnMethodsOnly
    {
        int numConstants = 0;
    };

    ModuleReference (JavascriptProcessor* p, Processor* module, OwnMethodsOnly);

    /** One constant per attribute id, holding its index (none without a module). */
    void addAttributeConstants();

    /** Registers one method every module reference kind shares, by its name: getId,
        setAttribute, getAttribute, getAttributeId, getAttributeIndex, getNumAttributes,
        setBypassed, isBypassed, exportState, restoreState, exportScriptControls and
        restoreScriptControls (for script modules; others ignore them), getCurrentLevel
        (leftChannel: the output peak of the module's last block), and getModulatorChain,
        addModulator, addGlobalModulator and addStaticGlobalModulator on the module's internal
        chains (its child processors by index). Each kind registers them in its own order. */
    void addSharedMethod (juce::StringRef name);
    void addSharedMethods (std::initializer_list<const char*> names);

    /** "ScriptParameters": a script module's component names to their indexes. */
    void addScriptParametersConstant();

    /** Writes the message to the console as an error of the calling script; the call goes on. */
    void report (const juce::String& message) const;

    /** Effects hold the audio around a restore: they render while the restore runs otherwise. */
    virtual bool holdsAudioForRestore() const noexcept { return false; }

    /** For assignments by attribute id (ref["Gain"] = x): the index of the attribute of that
        id, -1 when none or the module has gone. */
    int getAttributeIndexForKey (const juce::var& key) const;

    /** Sets the attribute as setAttribute does; indexes outside the attributes write nothing. */
    void setAttributeFromScript (int index, const juce::var& value);

private:
    juce::WeakReference<Processor> module;
};

/** Changes the module tree for a script: adds modules to chains and removes them, keeping the
    audio silent around an insertion. */
class ModuleTreeHelper
{
public:
    ModuleTreeHelper (Processor* module, JavascriptProcessor* caller);

    /** The chain's child of that id (whatever its type), or a new module of the type inserted
        before the child at the index (at the end for any other index). Off the scripting thread
        while audio renders the insertion is queued for the sample-loading thread and the module
        is not yet in the chain on return; a chain deleted before the job runs is left alone and
        the module deleted. Throws the script error when the chain's factory makes no such type. */
    Processor* addModule (Chain* chain, const juce::String& type, const juce::String& id, int index = -1);

    /** Inserts a module made elsewhere as addModule inserts the one it makes (queued the same
        way); null, with the module deleted, for a chain that belongs to no main controller.
        With uniqueIds, once inserted the module and the modules inside it get ids unique in the
        tree, and then the module takes back the id it came with. */
    Processor* insertModule (Chain* chain, std::unique_ptr<Processor> newModule, int index = -1,
                             bool uniqueIds = false);

    /** Detaches the module from its parent chain on the sample-loading thread (true; null does
        nothing). Throws on the audio thread. */
    bool removeModule (Processor* module);

    /** Adds a global modulator of the source's kind (a static one for a time-variant source when
        asked) and connects it to the source, which must sit in a global modulator container.
        Throws the script error of the first check that fails. */
    Processor* addAndConnectToGlobalModulator (Chain* chain, Processor* source, const juce::String& id, bool isStatic);

private:
    juce::WeakReference<Processor> module;
    juce::WeakReference<JavascriptProcessor> caller;
};

#define VEZU_MODULE_REFERENCE(Name)                                                                                    \
    class Name final : public ModuleReference                                                                          \
    {                                                                                                                  \
    public:                                                                                                            \
        using ModuleReference::ModuleReference;                                                                        \
        VEZU_SCRIPT_OBJECT_TYPE (Name)                                                                                 \
    };

/** An effect of the module tree ("Invalid Effect" when none was found). */
class ScriptingEffect final : public ModuleReference
{
public:
    ScriptingEffect (JavascriptProcessor* p, Processor* effect);
    VEZU_SCRIPT_OBJECT_TYPE (ScriptingEffect)

    juce::String getDebugName() const override { return getModuleIdOrInvalid(); }
    juce::String getDebugValue() const override { return {}; }

    /** The filter-mode names, "LowPass" 0 to "RingMod" 17. */
    static const juce::StringArray& getFilterModeNames();

private:
    bool holdsAudioForRestore() const noexcept override { return true; }
};

/** What Engine.getFilterModeList() gives: no methods, one constant per filter mode. */
class FilterModeObject final : public ConstScriptingObject
{
public:
    explicit FilterModeObject (JavascriptProcessor* p);
    VEZU_SCRIPT_OBJECT_TYPE (FilterModeObject)
};

/** A modulator, also a modulator chain ("Invalid Modulator" when none was found). Scripts see
    pitch intensities in semitones. ref["AttributeId"] = x sets that attribute; assigning to a
    reference whose module has gone is the script error "Modulator does not exist". */
class ScriptingModulator final : public ModuleReference, public AssignableObject
{
public:
    ScriptingModulator (JavascriptProcessor* p, Processor* modulator);
    VEZU_SCRIPT_OBJECT_TYPE (ScriptingModulator)

    juce::String getDebugName() const override { return getModuleIdOrInvalid(); }

    /** The output value the module last stored for its displays, with two decimals. */
    juce::String getDebugValue() const override;

    /** Clamped to the mode's range: 0 to 1 (gain), -12 to 12 semitones (pitch), else -1 to 1. */
    void setIntensity (double newIntensity);
    double getIntensity() const;

    /** For a global modulator: connects it to "<container id>:<modulator id>"; false otherwise. */
    bool connectToGlobalModulator (const juce::String& connectionText);

    /** For a connected global modulator "<container id>:<source id>", else empty. */
    juce::String getGlobalModulatorId() const;

    /** For a matrix modulator: stores target properties in the global modulator container,
        under its target id (its module id when it has none). */
    void setMatrixProperties (const juce::var& data);

    void assignByIndex (int index, const juce::var& newValue) override { setAttributeFromScript (index, newValue); }
    juce::var getByIndex (int) const override { return 1.0; }
    int getIndexForKey (const juce::var& key) const override;
};

/** A MIDI processor of the module tree ("Invalid MidiProcessor" when none was found). Assigning
    by attribute id to a reference whose module has gone sets nothing. */
class ScriptingMidiProcessor final : public ModuleReference, public AssignableObject
{
public:
    ScriptingMidiProcessor (JavascriptProcessor* p, Processor* module);
    VEZU_SCRIPT_OBJECT_TYPE (ScriptingMidiProcessor)

    juce::String getDebugName() const override { return getModuleIdOrInvalid(); }
    juce::String getDebugValue() const override { return {}; }

    void assignByIndex (int index, const juce::var& newValue) override { setAttributeFromScript (index, newValue); }
    juce::var getByIndex (int) const override { return 1.0; }
    int getIndexForKey (const juce::var& key) const override { return getAttributeIndexForKey (key); }
};

/** A sound generator ("Invalid Effect" when none was found, as for effects). */
class ScriptingSynth final : public ModuleReference
{
public:
    ScriptingSynth (JavascriptProcessor* p, Processor* synth);
    VEZU_SCRIPT_OBJECT_TYPE (ScriptingSynth)

    juce::String getDebugName() const override { return getModuleIdOrInvalid(); }

    /** The voice count, then " voices". */
    juce::String getDebugValue() const override;

    /** Renders the master effects before the start in their order, then those the order names
        (each once, at its first place), then, when the range is not empty, those from its end.
        An order that is no array goes back to the chain's own order. */
    void setEffectChainOrder (const juce::var& slotRange, const juce::var& chainOrder);
};

/** A module whose effect is exchanged by name while the plug-in runs: a hot-swappable module
    (the effect slot) or a script effect that hosts DSP networks ("Invalid Effect" when none was
    found). Reports go to the console; every call goes on with its neutral result. */
class ScriptingSlotFX final : public ModuleReference
{
public:
    ScriptingSlotFX (JavascriptProcessor* p, Processor* module);
    VEZU_SCRIPT_OBJECT_TYPE (ScriptingSlotFX)

    juce::String getDebugName() const override { return getModuleIdOrInvalid(); }
    juce::String getDebugValue() const override { return getModuleIdOrInvalid(); }

    /** An effect reference to what the slot hosts afterwards, or for a network holder the
        network of that id (the active one of that id stays as it is; any other name discards
        all networks first). The slot changes while the audio is held: when the wait for
        silence gives up, under the audio lock, and not at all when that is refused. */
    juce::var setEffect (const juce::var& effectName);
    void clear();
    bool swap (const juce::var& otherSlot);
    juce::var getCurrentEffect();
    juce::var getModuleList() const;
    juce::var getParameterProperties() const;
    juce::String getCurrentEffectId() const;
};

/** The channel routing of a routable module ("NumInputs" and "NumOutputs" are the counts when
    the reference was made, -1 without a routable module). */
class ScriptRoutingMatrix final : public ModuleReference
{
public:
    ScriptRoutingMatrix (JavascriptProcessor* p, Processor* module);
    VEZU_SCRIPT_OBJECT_TYPE (ScriptRoutingMatrix)

    juce::String getDebugName() const override { return getModuleIdOrInvalid(); }

    bool addConnection (int source, int destination);
    bool removeConnection (int source, int destination);
    bool addSendConnection (int source, int destination);
    bool removeSendConnection (int source, int destination);

    /** The default layout, then 0 -> 0 and 1 -> 1 removed: in stereo-pair mode the pair rule
        puts both back, with any other allowed count no connection is left. */
    void clear();

    double getSourceGainValue (int channel) const;

    /** 0 ... 16 source channels on a matrix that allows resizing; the count is also the
        number of connections it allows from then on. */
    void setNumChannels (const juce::var& numSourceChannels);

    int getNumSourceChannels() const;
    int getNumDestinationChannels() const;

    /** An array answers element by element. -1 for none, a number for one source, an array
        for several (ascending). */
    juce::var getSourceChannelsForDestination (const juce::var& destination) const;
    juce::var getDestinationChannelForSource (const juce::var& source) const;

private:
    RoutableProcessor* getRoutable() const;
};

/** Edits the tables of a module that holds them; a module without a table at the index (or
    one that holds no tables) answers "No table" and changes nothing. */
class ScriptingTableProcessor final : public ModuleReference
{
public:
    ScriptingTableProcessor (JavascriptProcessor* p, Processor* module);
    VEZU_SCRIPT_OBJECT_TYPE (ScriptingTableProcessor)

    void addTablePoint (int tableIndex, float x, float y);
    void reset (int tableIndex);
    void setTablePoint (int tableIndex, int pointIndex, float x, float y, float curve);

    /** Empty for the default line (and without a table), else the points as base-64 text. */
    juce::String exportAsBase64 (int tableIndex);

    /** An empty text resets. Points from script text are checked: a text with a coordinate
        that is not finite, or one that decodes to nothing, leaves the table as it was;
        coordinates are kept within 0 ... 1 and the points sorted. */
    void restoreFromBase64 (int tableIndex, const juce::String& text);

    /** A table data reference to the module's table at the index (empty when it has none
        there); void, with "Not a valid object", once the module has gone or when it holds no
        complex data. */
    juce::var getTable (int tableIndex);

private:
    Table* getTableOrReport (int tableIndex) const;
};

/** The slider packs of a module that holds them; no constants and no instance name. */
class ScriptSliderPackProcessor final : public ModuleReference
{
public:
    ScriptSliderPackProcessor (JavascriptProcessor* p, Processor* module);
    VEZU_SCRIPT_OBJECT_TYPE (ScriptSliderPackProcessor)

    /** A slider pack data reference to the module's slider pack at the index (empty when it
        has none there); void, with "Not a valid object", once the module has gone or when it
        holds no complex data. */
    juce::var getSliderPack (int sliderPackIndex);
};

/** Script control over a wavetable synthesiser's tables from audio: the audio, the options,
    the post-processing, the cache and the export. Without a wavetable synthesiser every method
    does nothing and, but for saveAsAudioFile and setErrorHandler, tells the script error report
    "No wavetable synth". Resynthesis errors reach the error callback, called
    asynchronously on the scripting thread. */
class ScriptWavetableController final : public ModuleReference, public WeakErrorHandler
{
public:
    ScriptWavetableController (JavascriptProcessor* p, Processor* module);
    ~ScriptWavetableController() override;
    VEZU_SCRIPT_OBJECT_TYPE (ScriptWavetableController)

    juce::var getResynthesisOptions() const;
    void setResynthesisOptions (const juce::var& optionData);
    void resynthesise();
    void saveAsHwt (const juce::var& outputFile);
    void saveAsAudioFile (const juce::var& outputFile);
    void setEnableResynthesisCache (const juce::var& cacheDirectory, bool clearCache);
    void setErrorHandler (const juce::var& errorCallback);
    void loadData (const juce::var& bufferOrFile, const juce::var& sampleRate, const juce::var& loopRange);
    void setPostFXProcessors (const juce::var& postFXData);

    /** Any thread: queues the callback with the error as a scripting-thread job. */
    void handleErrorMessage (const juce::String& message) override;

private:
    /** The module as a wavetable synth, or null (reported) when it is none. */
    WavetableSynth* getSynth() const;

    juce::CriticalSection callbackLock;
    std::unique_ptr<WeakCallbackHolder> errorCallback;
};
/** A module that plays or convolves one audio file of the pool (its file by reference, its
    length and rate). */
class ScriptingAudioSampleProcessor final : public ModuleReference
{
public:
    ScriptingAudioSampleProcessor (JavascriptProcessor* p, Processor* module);
    VEZU_SCRIPT_OBJECT_TYPE (ScriptingAudioSampleProcessor)
};

/** A script handle on a module that owns display buffers; hands out one buffer by index. */
class ScriptDisplayBufferSource final : public ConstScriptingObject
{
public:
    ScriptDisplayBufferSource (JavascriptProcessor* p, ProcessorWithExternalData* holder);
    VEZU_SCRIPT_OBJECT_TYPE (ScriptDisplayBufferSource)

    bool objectExists() const override { return holder != nullptr; }
    bool objectDeleted() const override { return !objectExists(); }

    /** A new ring buffer object for the module's display buffer at the index, or void. */
    juce::var getDisplayBuffer (int index) const;

private:
    juce::WeakReference<ProcessorWithExternalData> holder;
};

#undef VEZU_MODULE_REFERENCE

} // namespace vezu::ScriptingObjects

namespace vezu::ScriptingApi
{

/** "Sampler": a script's handle on one sampler module (none when it was made for another kind
    of module, or the module went). Every method hands what stops it to the error report (which
    shows nothing) and returns its neutral result. The sound selection keeps its sounds until
    the next selection or the object's end. */
class Sampler final : public ConstScriptingObject
{
public:
    Sampler (JavascriptProcessor* p, Processor* samplerModule);
    ~Sampler() override;
    VEZU_SCRIPT_OBJECT_TYPE (Sampler)

    bool objectExists() const override { return sampler != nullptr; }
    bool objectDeleted() const override { return !objectExists(); }

    ModulatorSampler* getSampler() const noexcept { return sampler.get(); }

    // Round robin and groups
    void enableRoundRobin (bool shouldUseRoundRobin);
    int getActiveRRGroup() const;
    void setActiveGroupForEventId (int eventId, int activeGroupIndex);
    int getActiveRRGroupForEventId (int eventId) const;
    void setMultiGroupIndex (int eventId, const juce::var& groupIndex, bool enabled);
    void setRRGroupVolume (int groupIndex, int gainInDecibels);
    int getRRGroupsForMessage (int noteNumber, int velocity) const;
    void refreshRRMap();
    void setSortByRRGroup (bool shouldSort);
    bool setAllowReleaseStart (int eventId, bool shouldBeAllowed);
    bool isNoteNumberMapped (int noteNumber) const;

    // Sound selection and sound properties
    void selectSounds (const juce::String& pattern);
    int getNumSelectedSounds() const;
    juce::var createSelection (const juce::String& pattern) const;
    juce::var createSelectionFromIndexes (const juce::var& indexData) const;
    juce::var createSelectionWithFilter (const juce::var& filterFunction) const;
    juce::var createListFromScriptSelection() const;
    void setSoundPropertyForSelection (int propertyIndex, const juce::var& newValue);
    void setSoundPropertyForAllSamples (int propertyIndex, const juce::var& newValue);
    juce::var getSoundProperty (int propertyIndex, int soundIndex) const;
    void setSoundProperty (int soundIndex, int propertyIndex, const juce::var& newValue);
    void purgeSampleSelection (const juce::var& selection);
    juce::var loadSampleForAnalysis (int indexInSelection) const;
    void refreshInterface();

    // Sample maps
    void loadSampleMap (const juce::String& fileName);
    juce::String getCurrentSampleMapId() const;
    juce::var getSampleMapList() const;
    bool clearSampleMap();
    void loadSampleMapFromJSON (const juce::var& jsonSampleMap);

    /** Text that decodes to no sample map is reported and leaves the map as it is. */
    void loadSampleMapFromBase64 (const juce::String& b64);
    juce::String getSampleMapAsBase64() const;
    juce::var loadSfzFile (const juce::var& sfzFile);
    juce::var parseSampleFile (const juce::var& sampleFile) const;
    juce::String getAudioWaveformContentAsBase64 (const juce::var& presetObj) const;

    /** Writes nothing and creates no folder: always false. */
    bool saveCurrentSampleMap (const juce::String& relativePathWithoutXml);

    /** Imports nothing in this system: no value. */
    juce::var importSamples (const juce::var& fileNameList, bool skipExistingSamples);

    // Mic positions, attributes, time stretching and release start
    void purgeMicPosition (const juce::String& micName, bool shouldBePurged);
    juce::String getMicPositionName (int channelIndex) const;
    int getNumMicPositions() const;
    bool isMicPositionPurged (int micIndex) const;
    void setUseStaticMatrix (bool shouldUseStaticMatrix);
    int getNumAttributes() const;
    juce::var getAttribute (int index) const;
    juce::String getAttributeId (int index) const;
    int getAttributeIndex (const juce::String& id) const;
    void setAttribute (int index, const juce::var& newValue);
    void setTimestretchRatio (double newRatio);
    void setTimestretchOptions (const juce::var& newOptions);
    juce::var getTimestretchOptions() const;

    /** Void (and no change) without a sample map or release-start options. */
    juce::var getReleaseStartOptions() const;
    void setReleaseStartOptions (const juce::var& newOptions);

    /** A sample map tree from script sample descriptions: one "sample" per element, the
        missing keys and velocities 0 ... 127, root 64 and group 1. */
    static juce::ValueTree createSampleMapFromJSON (const juce::var& jsonSampleMap);

private:
    void registerMethods();
    /** The error report: it neither stops the call nor shows in the plug-in; the text is built
        only for a development reader, never on the audio thread. */
    template <typename... Parts> void report (const Parts&... parts) const
    {
        ScriptReports::report (getScriptProcessor(), parts...);
    }

    /** The sampler, or null after reporting the text. */
    ModulatorSampler* samplerOrReport (const char* message) const;

    juce::WeakReference<ModulatorSampler> sampler;
    juce::SelectedItemSet<juce::ReferenceCountedObjectPtr<ModulatorSamplerSound>> soundSelection;

    /** The sample property ids scripts use as indexes, 0 "ID" to 24 "NumQuarters". */
    const juce::Array<juce::Identifier> sampleIds;
};

} // namespace vezu::ScriptingApi
