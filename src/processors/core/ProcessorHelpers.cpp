/*
 * Looks modules up in the module tree, names their parameters, lists and renumbers their ids, and
 * turns a module's state into text and back. Searches go down from a root with a ProcessorIterator
 * or up through the parent links; the parent lookups try the links first and walk the tree only
 * for a module that is not linked yet. Renaming runs through getUniqueName, whose number comes
 * from the module's position in the tree, so a module should have its place there before
 * makeIdsUnique is called. The state functions pair up: what getBase64State writes,
 * restoreFromBase64 reads with the same scriptContent flag.
 */
#include "processors/core/ProcessorHelpers.h"

#include "pools/compression/ValueTreeFileHelpers.h"
#include "control/CompilableScript.h"
#include "control/LockHelpers.h"
#include "control/ModuleHost.h"
#include "control/ScriptContentHolder.h"
#include "processors/chains/Chain.h"
#include "processors/core/ProcessorIterator.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "processors/synth/ModulatorSynthGroup.h"
#include "processors/state/ModuleStateTree.h"

namespace vezu
{

juce::String ProcessorHelpers::getPrettyNameForAutomatedParameter (const Processor* module, int index)
{
    if (module == nullptr)
        return {};

    // An empty plugin parameter name falls through to the identifier below, so a script control
    // without a host name still gets a label.
    if (auto* script = dynamic_cast<const CompilableScript*> (module))
        if (auto name = script->getPluginParameterName (index); name.isNotEmpty())
            return name;

    return module->getIdentifierForParameterIndex (index).toString();
}

GlobalModulatorContainer* ProcessorHelpers::getFirstGlobalModulatorContainer (Processor* root)
{
    ProcessorIterator<GlobalModulatorContainer> it (root);
    return it.getNextProcessor();
}

juce::Array<juce::WeakReference<Processor>> ProcessorHelpers::collectGlobalModulators (Processor* root)
{
    juce::Array<juce::WeakReference<Processor>> result;

    // Relies on the gain chain being child 1 of the container; with another order of its internal
    // chains this would collect the wrong modules. An entry turns null once its module is deleted,
    // so callers check each one before use.
    if (auto* container = getFirstGlobalModulatorContainer (root))
        if (auto* chain = container->getChildProcessor (1))
            for (int i = 0; i < chain->getNumChildProcessors(); ++i)
                result.add (chain->getChildProcessor (i));

    return result;
}

juce::String ProcessorHelpers::getParameterDisplayName (const Processor* p, int parameterIndex)
{
    if (p == nullptr)
        return {};

    // The base class already answers with the identifier here, so the fallback matters only for an
    // override that returns an empty name.
    const auto name = p->getParameterName (parameterIndex);
    return name.isNotEmpty() ? name : p->getIdentifierForParameterIndex (parameterIndex).toString();
}

Processor* ProcessorHelpers::findProcessorById (Processor* root, const juce::String& id)
{
    ProcessorIterator<Processor> it (root);

    // setId does not reject an id that is already taken; among duplicates the first in walk order
    // wins.
    while (auto* p = it.getNextProcessor())
        if (p->getId() == id)
            return p;

    return nullptr;
}

const Processor* ProcessorHelpers::findParentSynth (const Processor* module, bool nearestSynth)
{
    if (!nearestSynth)
        return module != nullptr ? module->getParentProcessor() : nullptr;

    // The climb starts at the parent, so a sound generator gets the one above it and never itself.
    for (auto* p = module != nullptr ? module->getParentProcessor() : nullptr; p != nullptr;
         p = p->getParentProcessor())
        if (dynamic_cast<const ModulatorSynth*> (p) != nullptr)
            return p;

    return nullptr;
}

Processor* ProcessorHelpers::findParentProcessor (Processor* root, const Processor* module)
{
    if (module == nullptr || module == root)
        return nullptr;

    if (auto* p = module->getParentProcessor())
        return p;

    // Reaches a module that a parent already lists as a child before setParentProcessor has stored
    // the link.
    ProcessorIterator<Processor> it (root);

    while (auto* p = it.getNextProcessor())
        for (int i = 0; i < p->getNumChildProcessors(); ++i)
            if (p->getChildProcessor (i) == module)
                return p;

    return nullptr;
}

Processor* ProcessorHelpers::findParentProcessor (Processor* root, const Processor* module, bool getParentSynth)
{
    if (!getParentSynth)
        return findParentProcessor (root, module);

    if (module == nullptr || module == root)
        return nullptr;

    if (auto* linked = findParentSynth (module, true))
        return const_cast<Processor*> (linked);

    ProcessorIterator<Processor> it (root);

    // Not linked yet. A sound generator: the chain that holds it. Any other module: the last
    // sound generator before it in tree order (internal chains come before child synths).
    if (dynamic_cast<const ModulatorSynth*> (module) != nullptr)
    {
        while (auto* p = it.getNextProcessor())
            if (auto* chain = dynamic_cast<Chain*> (p))
                if (auto* handler = chain->getHandler())
                    for (int i = 0; i < handler->getNumProcessors(); ++i)
                        if (handler->getProcessor (i) == module)
                            return p;

        return nullptr;
    }

    // Remembers the latest sound generator passed on the way down. For the order synth A, its gain
    // chain, an LFO in that chain, the walk reaches the LFO with A remembered and returns A. A
    // module the walk never meets gives null.
    Processor* lastSynth = nullptr;

    while (auto* p = it.getNextProcessor())
    {
        if (p == module)
            return lastSynth;

        if (dynamic_cast<ModulatorSynth*> (p) != nullptr)
            lastSynth = p;
    }

    return nullptr;
}

int ProcessorHelpers::getParameterIndexForId (const Processor* module, const juce::Identifier& id)
{
    static const juce::Identifier intensity ("Intensity"), bypass ("Bypass"), enabled ("Enabled");

    // The pseudo-parameters are matched before the module's attributes, so an attribute with one
    // of these three names cannot be found here. Their indexes run from -2 to -4, so callers must
    // compare with -1 for "not found" instead of testing for any negative value.
    if (id == intensity)
        return intensityIndex;

    if (id == bypass)
        return bypassIndex;

    if (id == enabled)
        return enabledIndex;

    if (module == nullptr)
        return -1;

    // Bounded by getNumAttributes because script processors report their own count there, which
    // can differ from getNumParameters.
    for (int i = 0; i < module->getNumAttributes(); ++i)
        if (module->getIdentifierForParameterIndex (i) == id)
            return i;

    return -1;
}

juce::StringArray ProcessorHelpers::getListOfConnectableModuleIds (const Processor* module)
{
    // The blank entry stays at index 0 even when no module host is available, so module ids start
    // at index 1.
    juce::StringArray ids{ " " };
    auto* mc = module != nullptr ? const_cast<Processor*> (module)->getModuleHost() : nullptr;

    if (mc == nullptr)
        return ids;

    ProcessorIterator<Processor> it (mc->getMainSynthChain());

    while (auto* p = it.getNextProcessor())
    {
        // Synth chains and groups are chains as well as sound generators; the second cast keeps
        // them in the list.
        const bool internalChain = dynamic_cast<Chain*> (p) != nullptr && dynamic_cast<ModulatorSynth*> (p) == nullptr;

        if (p != module && !internalChain)
            ids.add (p->getId());
    }

    return ids;
}

juce::StringArray ProcessorHelpers::getIdsOfModulesWithData (Processor* root, diza::ExternalData::DataType t)
{
    juce::StringArray ids;
    ProcessorIterator<Processor> it (root);

    while (auto* p = it.getNextProcessor())
        if (auto* h = dynamic_cast<diza::ExternalDataHolder*> (p); h != nullptr && h->getNumDataObjects (t) > 0)
            ids.add (p->getId());

    return ids;
}

void ProcessorHelpers::makeIdsUnique (Processor* module)
{
    if (module == nullptr)
        return;

    // Only the trailing number changes, the base name stays, so renaming one module does not shift
    // the numbers of others: "LFO", "LFO7", "LFO7" in tree order become "LFO1", "LFO2", "LFO3".
    module->setId (getUniqueName (module));

    if (dynamic_cast<ModulatorSynthChain*> (module) != nullptr ||
        dynamic_cast<ModulatorSynthGroup*> (module) != nullptr)
    {
        // The handler holds the child synths only, so modulators in the chain's or group's own
        // internal chains keep their ids.
        auto* synths = dynamic_cast<Chain*> (module)->getHandler();

        for (int i = 0; i < synths->getNumProcessors(); ++i)
            makeIdsUnique (synths->getProcessor (i));

        return;
    }

    // Goes one level deep: the members of each child chain are renamed, but modules nested inside
    // those members are not.
    for (int i = 0; i < module->getNumChildProcessors(); ++i)
        if (auto* chain = dynamic_cast<Chain*> (module->getChildProcessor (i)))
            for (int j = 0; j < chain->getHandler()->getNumProcessors(); ++j)
                if (auto* p = chain->getHandler()->getProcessor (j))
                    p->setId (getUniqueName (p));
}

juce::String ProcessorHelpers::getUniqueName (Processor* module, juce::String preferredName)
{
    if (module == nullptr)
        return {};

    auto* root = static_cast<Processor*> (module->getModuleHost()->getMainSynthChain());

    if (module == root)
        return module->getId();

    // A preferred name loses its trailing number too, so asking for "Lead5" can give "Lead1".
    const auto base = ModuleStateTree::getBaseId (preferredName.isNotEmpty() ? preferredName : module->getId());
    int count = 0;

    if (root != nullptr)
    {
        // The tree's one count of a base name, walked under the iterator lock.
        LockHelper itLock (root->getModuleHost(), LockHelpers::Type::IteratorLock);
        count = ModuleStateTree::countModulesWithBaseName (*root, module, base);
    }

    return base + juce::String (count);
}

juce::String ProcessorHelpers::getBase64State (const Processor& module, bool scriptContent)
{
    if (!scriptContent)
        return ValueTreeFileHelpers::toCompressedBase64 (module.exportAsValueTree());

    if (auto* holder = dynamic_cast<const ScriptContentHolder*> (&module))
        if (const auto content = holder->exportScriptContentState(); content.isValid())
            return ValueTreeFileHelpers::toCompressedBase64 (content);

    return {};
}

juce::Result ProcessorHelpers::restoreFromBase64 (Processor& module, const juce::String& text, bool scriptContent)
{
    const auto v = ValueTreeFileHelpers::fromBase64Text (text);

    if (scriptContent)
    {
        // Checked before the text is, so a module without a script interface reports success
        // whatever the text holds.
        auto* holder = dynamic_cast<ScriptContentHolder*> (&module);

        if (holder == nullptr)
            return juce::Result::ok();

        // Not handed on: an invalid tree would reset every saved control.
        if (!v.isValid())
            return juce::Result::fail ("The text is no interface state");

        holder->restoreScriptContentState (v);
        return juce::Result::ok();
    }

    // Not handed on: restoring an invalid tree would un-bypass the module and empty its chains.
    if (!v.isValid())
        return juce::Result::fail ("The text is no module state");

    // A state exported from a module of another id restores here; the module keeps its id.
    const auto ownId = module.getId();
    const auto storedId = v.getProperty ("ID").toString();

    // The module carries the stored id only during the restore: "LFO2" given the state of "LFO1"
    // is "LFO1" while restoring and "LFO2" again afterwards. Each setId sends its name change
    // synchronously, so listeners see both renames.
    if (storedId.isNotEmpty())
        module.setId (storedId);

    module.restoreFromValueTree (v);
    // Has to come after the restore, and puts back this module's id only; ids of the modules below
    // are not touched here.
    module.setId (ownId);
    return juce::Result::ok();
}

} // namespace vezu
