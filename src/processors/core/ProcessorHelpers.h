// Searches over the module tree, option lists of module ids, parameter ids and a module's
// state as text.
#pragma once

#include "processors/core/ProcessorIterator.h"
#include "runtime/containers/ExternalDataHolder.h"

#include <juce_core/juce_core.h>

namespace vezu
{

class Processor;

class GlobalModulatorContainer;
class ModulatorSampler;
class RadedodadeVoiceKiller;

struct ProcessorHelpers
{
    /** The first module below the root (root first, depth first) whose id equals the text. */
    static Processor* findProcessorById (Processor* root, const juce::String& id);

    /** What lists name a parameter by: the text of a script module's control (its parameter
        name), else the parameter's identifier; empty without a module. */
    static juce::String getParameterDisplayName (const Processor* p, int parameterIndex);

    /** The module whose child list holds the module: its parent link, or, for a module not yet
        linked, the first module of the tree below the root that lists it as a child. Null for
        the root itself. */
    static Processor* findParentProcessor (Processor* root, const Processor* module);

    /** With getParentSynth, the nearest sound generator above the module through its links;
        for a module without one, a walk of the tree from the root: a sound generator gets the
        chain whose handler holds it, any other module the last sound generator before it.
        Without getParentSynth, the parent as above. */
    static Processor* findParentProcessor (Processor* root, const Processor* module, bool getParentSynth);

    /** Through the parent links: with nearestSynth the nearest sound generator above the module,
        without it the module's direct parent; null when there is none. */
    static const Processor* findParentSynth (const Processor* module, bool nearestSynth);

    /** The name a host shows for the module's parameter: for a script module the
        "pluginParameterName" of its interface component at that index when it is not empty,
        else the parameter's identifier; empty for no module. */
    static juce::String getPrettyNameForAutomatedParameter (const Processor* module, int index);

    /** The first global modulator container below (and including) the root, or null. */
    static GlobalModulatorContainer* getFirstGlobalModulatorContainer (Processor* root);

    /** The first node network voice killer below (and including) the root, or null. The killer
        lives in a higher area: the lookup is made where its type is complete. The lookups' own
        description names it so; the script processors' summary calls it findVoiceKiller. */
    template <class Killer = RadedodadeVoiceKiller> static Killer* getFirstRadedodadeVoiceKiller (Processor* root)
    {
        ProcessorIterator<Killer> it (root);
        return it.getNextProcessor();
    }

    /** The ids of every sampler below and including the root, in collection order, duplicates
        kept (the sampler type is complete where this is used, as above). */
    template <class Sampler = ModulatorSampler> static juce::StringArray getSamplerIds (Processor* root)
    {
        juce::StringArray ids;
        ProcessorIterator<Sampler> it (root);

        while (auto* s = it.getNextProcessor())
            ids.add (s->getId());

        return ids;
    }

    /** Weak references to every module below and including the root, root first, depth first. */
    static juce::Array<juce::WeakReference<Processor>> getListOfAllProcessors (Processor* root)
    {
        return collectProcessorsOfType<Processor> (root);
    }

    /** Weak references to every member of the gain chain of the first global modulator
        container below the root; empty when there is none. */
    static juce::Array<juce::WeakReference<Processor>> collectGlobalModulators (Processor* root);

    /** Weak references to every module of the type below the root (root first, depth first).
        The iterator lock is held only while they are collected. */
    template <class T> static juce::Array<juce::WeakReference<Processor>> collectProcessorsOfType (Processor* root)
    {
        juce::Array<juce::WeakReference<Processor>> result;
        ProcessorIterator<T> it (root);

        while (auto* p = it.getNextProcessor())
            result.add (static_cast<Processor*> (p));

        return result;
    }

    /** The ids of the modules of the type below the root, in the same order; none without a root. */
    template <class T> static juce::StringArray getIdsOfType (Processor* root)
    {
        juce::StringArray ids;

        if (root != nullptr)
            for (auto& p : collectProcessorsOfType<T> (root))
                if (p != nullptr)
                    ids.add (p->getId());

        return ids;
    }

    /** The ids of every module below and including the root, root first, depth first, collected
        under the iterator lock; none without a root. */
    static juce::StringArray getAllProcessorIds (Processor* root) { return getIdsOfType<Processor> (root); }

    /** Pseudo-parameters that are no attributes. */
    static constexpr int intensityIndex = -2, bypassIndex = -3, enabledIndex = -4;

    /** The attribute index of the id; the pseudo-parameters "Intensity", "Bypass", "Enabled" give
        their fixed indexes (for a null module too); -1 when the module has no such attribute. */
    static int getParameterIndexForId (const Processor* module, const juce::Identifier& id);

    /** " " (no module), then the ids of the whole tree of the module's instance, leaving out the
        module itself and the internal chains (sound generators stay). */
    static juce::StringArray getListOfConnectableModuleIds (const Processor* module);

    /** The ids of the modules below the root that hold at least one object of the kind. The
        dialogs' description names it so; the tiles' summary calls it findModulesWithComplexData. */
    static juce::StringArray getIdsOfModulesWithData (Processor* root, diza::ExternalData::DataType t);

    /** A name unique in the module's tree: the preferred name (or the id) without its trailing
        number, followed by the module's position among the modules of that base name (depth
        first from the root: 1, 2, ...). The root keeps its id. The user presets' own
        description names it getUniqueName; the module tree's summary calls it
        createUniqueProcessorId. */
    static juce::String getUniqueName (Processor* module, juce::String preferredName = {});

    /** Renames the module to its unique name (getUniqueName without a preferred name). A synth
        chain or group then does the same for each of its synths, down the tree; any other
        module renames the modules of its own child chains only. Message thread. The pools'
        description names it so; the script objects' and the user presets' summaries call it
        assignUniqueIds and renameAllProcessors. */
    static void makeIdsUnique (Processor* module);

    /** The module's state as compressed base-64 text. With scriptContent, the "Content" tree of
        the module's script interface instead (the empty text for a module without one). The
        dialogs' description names it so; the script objects' summary calls it exportStateAsBase64. */
    static juce::String getBase64State (const Processor& module, bool scriptContent = false);

    /** Restores the state text into the module, which keeps its own id. With scriptContent, the
        text sets the controls of the module's script interface (nothing for a module without
        one). Outside input: text that is no such state changes nothing and gives an error. */
    static juce::Result restoreFromBase64 (Processor& module, const juce::String& text, bool scriptContent = false);
};

} // namespace vezu
