// References to the modules a script reaches through the Synth object: the module is held
// weakly, and a reference made without one (or whose module went) is empty. The methods of
// each kind come with the module references; here they only tell whether they still refer.
#pragma once

#include "processors/chains/Chain.h"
#include "processors/core/Processor.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/scripting/ScriptObjectTypeNames.h"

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
    bool objectDeleted() const override { return hadModule && module == nullptr; }
    juce::String getDebugValue() const override { return module != nullptr ? module->getId() : juce::String(); }

    /** The module's state as text (empty without a module). */
    juce::String exportState() const;

    /** Restores the module from state text; the module keeps its id. Text that is no state
        changes nothing. Whether the audio is held around the change is the reference kind's. */
    void restoreState (const juce::String& text);

protected:
    /** Effects hold the audio around a restore: they render while the restore runs otherwise. */
    virtual bool holdsAudioForRestore() const noexcept { return false; }

    /** exportScriptControls and restoreScriptControls (for script modules; others ignore them). */
    void addScriptControlFunctions();

    /** getCurrentLevel (leftChannel): the output peak of the module's last block. */
    void addCurrentLevelFunction();

private:
    juce::WeakReference<Processor> module;
    const bool hadModule;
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

    /** Detaches the module from its parent chain on the sample-loading thread (true; null does
        nothing). Throws on the audio thread. */
    bool removeModule (Processor* module);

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

/** A MIDI processor of the module tree ("Invalid MidiProcessor" when none was found). */
class ScriptingMidiProcessor final : public ModuleReference
{
public:
    ScriptingMidiProcessor (JavascriptProcessor* p, Processor* module);
    VEZU_SCRIPT_OBJECT_TYPE (ScriptingMidiProcessor)
};

/** A sound generator ("Invalid Effect" when none was found, as for effects). */
class ScriptingSynth final : public ModuleReference
{
public:
    ScriptingSynth (JavascriptProcessor* p, Processor* synth);
    VEZU_SCRIPT_OBJECT_TYPE (ScriptingSynth)

    /** The voice count, then " voices". */
    juce::String getDebugValue() const override;

    /** Renders the master effects before the start in their order, then those the order names
        (each once, at its first place), then, when the range is not empty, those from its end.
        An order that is no array goes back to the chain's own order. */
    void setEffectChainOrder (const juce::var& slotRange, const juce::var& order);
};

VEZU_MODULE_REFERENCE (ScriptingModulator)
VEZU_MODULE_REFERENCE (ScriptingSlotFX)
VEZU_MODULE_REFERENCE (ScriptingTableProcessor)
VEZU_MODULE_REFERENCE (ScriptSliderPackProcessor)
VEZU_MODULE_REFERENCE (ScriptRoutingMatrix)
VEZU_MODULE_REFERENCE (ScriptWavetableController)
VEZU_MODULE_REFERENCE (ScriptedMidiPlayer)
VEZU_MODULE_REFERENCE (ScriptBuilder)

/** A module that plays or convolves one audio file of the pool (its file by reference, its
    length and rate). */
class ScriptingAudioSampleProcessor final : public ModuleReference
{
public:
    ScriptingAudioSampleProcessor (JavascriptProcessor* p, Processor* module);
    VEZU_SCRIPT_OBJECT_TYPE (ScriptingAudioSampleProcessor)
};

#undef VEZU_MODULE_REFERENCE

} // namespace vezu::ScriptingObjects
