// The script's module builder ("Builder"): an interface script assembles the module tree from
// code. Modules are addressed by their position in the builder's own list, in which 0 is the
// main synth chain; the builder creates modules in chains, finds existing ones, sets their
// attributes, removes chains' children or the whole tree, and finally tells the interface and
// the module editors once that the tree has changed.
#pragma once

#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/scripting/ScriptObjectTypeNames.h"

#include <juce_core/juce_core.h>

namespace vezu
{
class Chain;
class ModuleHost;
class Processor;
} // namespace vezu

namespace vezu::ScriptingObjects
{

/** Scripting thread (or the thread that compiles the script). Once the builder's own script
    module has gone, every method does nothing and gives its neutral result. Reports go to the
    console and never stop the script. */
class ScriptBuilder final : public ConstScriptingObject
{
public:
    explicit ScriptBuilder (JavascriptProcessor* p);
    ~ScriptBuilder() override;
    VEZU_SCRIPT_OBJECT_TYPE (ScriptBuilder)

    bool objectExists() const override { return scriptModule != nullptr; }
    bool objectDeleted() const override { return !objectExists(); }

    /** Only during onInit. The builder index of a new module of the type in the parent's chain
        (the parent itself for -1), or of a module of that id already below the parent (nothing
        is made then); -1 when there is none. */
    int create (const juce::String& type, const juce::String& id, int parentIndex, int chainIndex);

    /** A new reference of the interface type for the module at the index; void when the module
        is gone or not of that kind. */
    juce::var get (int index, const juce::String& interfaceType);

    /** The first index the module of that id has, else the index it gets now; -1 when no module
        of the tree has that id. */
    int getExisting (const juce::String& id);

    /** Attribute ids to values; stops at the first name that is no attribute of the module. */
    void setAttributes (int index, const juce::var& attributes);

    /** Removes every module of the chain (the module itself for -1), except this builder's own
        script module. */
    void clearChildren (int index, int chainIndex);

    /** Loads and compiles the script file for a script module; other modules are left alone. */
    void connectToScript (int index, const juce::String& path);

    /** Removes every module of the main synth chain except this builder's own script module. */
    void clear();

    /** Tells the interface and the module editors that the tree changed, once per change. */
    void flush();

    int getNumModules() const noexcept { return modules.size(); }
    bool isFlushed() const noexcept { return flushed; }

private:
    /** The live module at the index, or null. */
    Processor* getModule (int index) const;

    /** The module for -1, else its internal child at the index; null when that is no chain. */
    static Chain* getChain (Processor* module, int chainIndex);

    /** Everything in the chain but the builder's own script module. */
    void collectChildren (Chain* chain, juce::Array<juce::WeakReference<Processor>>& list) const;

    /** Takes the modules out of their chains while the audio is held, and hands them to the
        main controller, which deletes them on the message thread. */
    void removeModules (const juce::Array<juce::WeakReference<Processor>>& list);

    bool isBuildingInterface() const;
    void report (const juce::String& message) const;

    ModuleHost* mc = nullptr;
    juce::WeakReference<JavascriptProcessor> scriptModule;
    juce::Array<juce::WeakReference<Processor>> modules;
    bool flushed = true;
};

} // namespace vezu::ScriptingObjects
