/*
 * Turns script calls into edits of the module tree. The constructor publishes type names and chain
 * numbers as constants and registers the script functions, which convert their arguments and
 * forward to the methods below. Modules are held as weak references in a list that grows and is
 * not compacted, so an index given to a script keeps its meaning even after its module has gone.
 * create() and clear() mark the tree as changed, and flush() then queues one notification. Removal
 * has two steps: the modules are collected first, then detached in a job that runs while the
 * voices are killed.
 */
#include "scripting/api/modules/ScriptBuilder.h"

#include "engine/KillStateHandler.h"
#include "engine/LockFreeDispatcher.h"
#include "engine/ProcessorChangeHandler.h"
#include "modules/midi/MidiPlayer.h"
#include "modules/sampler/ModulatorSampler.h"
#include "processors/chains/Chain.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/effects/EffectProcessor.h"
#include "processors/factory/FactoryTypes.h"
#include "processors/midi/MidiProcessor.h"
#include "processors/modulators/Modulator.h"
#include "processors/synth/ModulatorSynth.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "processors/synth/ModulatorSynthGroup.h"
#include "runtime/containers/ExternalDataHolder.h"
#include "runtime/dispatch/RootObject.h"
#include "scripting/api/core/ScriptReports.h"
#include "scripting/api/midi/ScriptedMidiPlayer.h"
#include "scripting/api/modules/ScriptingModuleReferences.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"

#include <cmath>

namespace vezu::ScriptingObjects
{

namespace
{
// The order is a contract with get(), which switches on the position in this list: "Sampler" is at
// position 7 and is answered by case 7. A new name goes at the end together with a new case;
// inserting one in the middle would shift every later case.
const juce::StringArray& getInterfaceTypes()
{
    static const juce::StringArray types{ "MidiProcessor",        "Modulator",           "ChildSynth",     "Effect",
                                          "AudioSampleProcessor", "SliderPackProcessor", "TableProcessor", "Sampler",
                                          "MidiPlayer",           "RoutingMatrix",       "SlotFX" };
    return types;
}

/** One property per type the factory allows: the type id without blanks, holding the id. */
juce::var typesOf (const FactoryType& factory)
{
    // The object is reference counted and the var returned below takes it over, so it needs no
    // delete.
    auto* o = new juce::DynamicObject();

    for (const auto& entry : factory.getAllowedTypes())
    {
        const auto type = entry.type.toString();
        // Without blanks the key can be written after a dot in a script, while the value stays the
        // exact id that create() looks up in the factory. An id "A B" becomes the key AB holding
        // "A B". Two ids that differ just in blanks would share one key, and the later one would
        // win.
        o->setProperty (type.removeCharacters (" "), type);
    }

    return juce::var (o);
}

// A null pointer gives false, as dynamic_cast passes null through.
template <class Kind> bool isA (Processor* p)
{
    return dynamic_cast<Kind*> (p) != nullptr;
}
} // namespace

// Six constants are added when there is a main synth chain, two when there is none. A null p
// leaves the script module reference null, so objectExists() is false from the start.
ScriptBuilder::ScriptBuilder (JavascriptProcessor* p)
    : ConstScriptingObject (p, 6), mc (p != nullptr ? hostOf (p->getScriptMainController()) : nullptr), scriptModule (p)
{
    auto* root = mc != nullptr ? mc->getMainSynthChain() : nullptr;
    // Added even when it is null, so that position 0 stays reserved for the main synth chain and
    // the first module a script creates or finds gets index 1.
    modules.add (root);

    if (root != nullptr)
    {
        // The four factories are temporaries, built just to be asked for their allowed types;
        // typesOf() copies the names out before they are destroyed.
        addConstant ("MidiProcessors", typesOf (MidiProcessorFactoryType (root)));
        addConstant ("Modulators", typesOf (ModulatorChainFactoryType (256, Modulation::GainMode, root)));
        addConstant ("SoundGenerators", typesOf (ModulatorSynthChainFactoryType (root->getVoiceAmount(), root)));
        addConstant ("Effects", typesOf (EffectProcessorChainFactoryType (root->getVoiceAmount(), root)));
    }

    auto* interfaceTypes = new juce::DynamicObject();

    for (const auto& t : getInterfaceTypes())
        interfaceTypes->setProperty (t, t);

    addConstant ("InterfaceTypes", juce::var (interfaceTypes));

    auto* chains = new juce::DynamicObject();
    // Direct is the value getChain() treats as the module itself. The other numbers are positions
    // among a module's child processors, which is why Gain and GlobalMod can both be 1: they are
    // names for the same position, and the module addressed decides what is found there.
    chains->setProperty ("Direct", -1);
    chains->setProperty ("Midi", 0);
    chains->setProperty ("Gain", 1);
    chains->setProperty ("Pitch", 2);
    chains->setProperty ("FX", 3);
    chains->setProperty ("GlobalMod", 1);
    addConstant ("ChainIndexes", juce::var (chains));

    // The lambdas capture nothing and get the object as an argument. The casts to int turn
    // undefined or text that is no number into 0, so a parent index left undefined addresses the
    // main synth chain and an undefined chain index addresses child 0.
    addFunction4 (
        "create",
        [] (ApiClass* o, const juce::var& type, const juce::var& id, const juce::var& parent, const juce::var& chain)
        {
            return juce::var (
                ApiClass::as<ScriptBuilder> (o).create (type.toString(), id.toString(), (int) parent, (int) chain));
        });
    addFunction2 ("get", [] (ApiClass* o, const juce::var& index, const juce::var& type)
                  { return ApiClass::as<ScriptBuilder> (o).get ((int) index, type.toString()); });
    addFunction1 ("getExisting", [] (ApiClass* o, const juce::var& id)
                  { return juce::var (ApiClass::as<ScriptBuilder> (o).getExisting (id.toString())); });
    addFunction2 ("setAttributes",
                  [] (ApiClass* o, const juce::var& index, const juce::var& attributes)
                  {
                      ApiClass::as<ScriptBuilder> (o).setAttributes ((int) index, attributes);
                      return juce::var::undefined();
                  });
    addFunction2 ("clearChildren",
                  [] (ApiClass* o, const juce::var& index, const juce::var& chain)
                  {
                      ApiClass::as<ScriptBuilder> (o).clearChildren ((int) index, (int) chain);
                      return juce::var::undefined();
                  });
    addFunction2 ("connectToScript",
                  [] (ApiClass* o, const juce::var& index, const juce::var& path)
                  {
                      ApiClass::as<ScriptBuilder> (o).connectToScript ((int) index, path.toString());
                      return juce::var::undefined();
                  });
    addFunction0 ("clear",
                  [] (ApiClass* o)
                  {
                      ApiClass::as<ScriptBuilder> (o).clear();
                      return juce::var::undefined();
                  });
    addFunction0 ("flush",
                  [] (ApiClass* o)
                  {
                      ApiClass::as<ScriptBuilder> (o).flush();
                      return juce::var::undefined();
                  });
}

ScriptBuilder::~ScriptBuilder() = default;

// Lookups ------------------------------------------------------------------------------------------

Processor* ScriptBuilder::getModule (int index) const
{
    // A module taken out of the tree counts as gone, although its deletion is still on its way.
    auto* p = juce::isPositiveAndBelow (index, modules.size()) ? modules.getReference (index).get() : nullptr;
    // A failed create() returns -1, which the range test turns into null here. A script can
    // therefore pass a failed index on to the other methods, which treat it like a module that has
    // gone.
    return p != nullptr && !p->isWaitingForDeletion() ? p : nullptr;
}

// For example, -1 on a synth group returns the group itself, while 1 returns its second child
// processor. A module that is no chain gives null for -1, and a child that is no chain gives null
// as well, so callers need just one test.
Chain* ScriptBuilder::getChain (Processor* module, int chainIndex)
{
    if (module == nullptr)
        return nullptr;

    if (chainIndex == -1)
        return dynamic_cast<Chain*> (module);

    if (!juce::isPositiveAndBelow (chainIndex, module->getNumChildProcessors()))
        return nullptr;

    return dynamic_cast<Chain*> (module->getChildProcessor (chainIndex));
}

// The content's own state decides whenever the module has content; the engine's compile flag is
// asked only when there is none. With neither content nor engine the answer is false, and create()
// refuses.
bool ScriptBuilder::isBuildingInterface() const
{
    auto* jp = scriptModule.get();

    if (jp == nullptr)
        return false;

    if (auto* c = dynamic_cast<ProcessorWithScriptingContent*> (jp))
        if (auto* content = c->getContent())
            return content->isContentInitialising();

    auto* engine = jp->getScriptEngine();
    return engine != nullptr && engine->isCompiling;
}

void ScriptBuilder::report (const juce::String& message) const
{
    // The plug-in shows none of these, a development reader gets each; the call goes on.
    ScriptReports::report (scriptModule.get(), message);
}

// Script methods -----------------------------------------------------------------------------------

int ScriptBuilder::create (const juce::String& type, const juce::String& id, int parentIndex, int chainIndex)
{
    if (!checkValidObject())
        return -1;

    if (!isBuildingInterface())
    {
        report ("You can't use this method after the onInit callback!");
        return -1;
    }

    // The parent is looked up among the live modules, so an index whose module was removed earlier
    // in the same script is refused like one that was out of range.
    auto* parent = getModule (parentIndex);

    if (parent == nullptr)
    {
        report ("Couldn't find parent module with index " + juce::String (parentIndex));
        return -1;
    }

    // This makes a build script repeatable: when it is compiled again, the modules from the last
    // run are found by id and reused. The type asked for is not compared. The module is appended
    // even if it already has an index, so two indexes can lead to one module, and the flushed flag
    // stays as it was because the tree did not change.
    if (auto* existing = ProcessorHelpers::findProcessorById (parent, id))
    {
        modules.add (existing);
        return modules.size() - 1;
    }

    auto* chain = getChain (parent, chainIndex);
    // Each step passes a failure on: no chain gives no factory, no factory or an unknown type
    // gives -1, and -1 gives an empty pointer. The single test below thus covers them all, and
    // createProcessor() is reached only with a valid factory and type.
    auto* factory = chain != nullptr ? chain->getFactoryType() : nullptr;
    const int typeIndex = factory != nullptr ? factory->getProcessorTypeIndex (type) : -1;
    std::unique_ptr<Processor> created (typeIndex >= 0 ? factory->createProcessor (typeIndex, id) : nullptr);

    if (created == nullptr)
    {
        report ("Couldn't create module with ID " + id);
        return -1;
    }

    // A synth group's members share the group's envelope.
    if (auto* synth = dynamic_cast<ModulatorSynth*> (created.get());
        synth != nullptr && dynamic_cast<ModulatorSynthGroup*> (chain) == nullptr)
        synth->addDefaultGainEnvelope();

    // Ownership moves into the tree here, so the unique_ptr is empty afterwards and only the
    // returned pointer may be used. Null means that the module was not inserted.
    auto* added = ModuleTreeHelper (parent, scriptModule.get()).insertModule (chain, std::move (created), -1, true);

    if (added == nullptr)
    {
        report ("Couldn't create module with ID " + id);
        return -1;
    }

    // The list holds a weak reference, since the tree owns the module. Clearing the flag is what
    // lets the next flush() send its messages.
    modules.add (added);
    flushed = false;
    return modules.size() - 1;
}

// Each successful call makes a new reference object, so two calls for one module give two
// different objects to the script.
juce::var ScriptBuilder::get (int index, const juce::String& interfaceType)
{
    auto* m = checkValidObject() ? getModule (index) : nullptr;
    auto* jp = scriptModule.get();

    if (m == nullptr)
        return {};

    // A name that is not in the list gives -1 and ends in the default case. Cases 4 and 9 make
    // their reference for any live module; the others test the module's class first. Cases 5 and 6
    // share one test, so a module that holds external data can be addressed as either kind.
    switch (getInterfaceTypes().indexOf (interfaceType))
    {
    case 0:
        return isA<MidiProcessor> (m) ? juce::var (new ScriptingMidiProcessor (jp, m)) : juce::var();
    case 1:
        return isA<Modulator> (m) ? juce::var (new ScriptingModulator (jp, m)) : juce::var();
    case 2:
        return isA<ModulatorSynth> (m) ? juce::var (new ScriptingSynth (jp, m)) : juce::var();
    case 3:
        return isA<EffectProcessor> (m) ? juce::var (new ScriptingEffect (jp, m)) : juce::var();
    case 4:
        return juce::var (new ScriptingAudioSampleProcessor (jp, m));
    case 5:
        return isA<diza::ExternalDataHolder> (m) ? juce::var (new ScriptSliderPackProcessor (jp, m)) : juce::var();
    case 6:
        return isA<diza::ExternalDataHolder> (m) ? juce::var (new ScriptingTableProcessor (jp, m)) : juce::var();
    case 7:
        return isA<ModulatorSampler> (m) ? juce::var (new ScriptingApi::Sampler (jp, m)) : juce::var();
    case 8:
        return isA<MidiPlayer> (m) ? juce::var (new ScriptedMidiPlayer (jp, m)) : juce::var();
    case 9:
        return juce::var (new ScriptRoutingMatrix (jp, m));
    case 10:
        return isA<EffectProcessor> (m) ? juce::var (new ScriptingSlotFX (jp, m)) : juce::var();
    default:
        return {};
    }
}

int ScriptBuilder::getExisting (const juce::String& id)
{
    if (!checkValidObject())
        return -1;

    // Goes through getModule() so that entries whose module has gone are passed over. When a
    // module was added twice, the lower index is returned.
    for (int i = 0; i < modules.size(); ++i)
        if (auto* m = getModule (i); m != nullptr && m->getId() == id)
            return i;

    // Searches from the main synth chain, whereas create() searches from the given parent. A
    // module found here was not in the list under a live entry, so it gets a new index.
    if (auto* found = ProcessorHelpers::findProcessorById (mc->getMainSynthChain(), id))
    {
        modules.add (found);
        return modules.size() - 1;
    }

    report ("Can't find processor with ID " + id);
    return -1;
}

void ScriptBuilder::setAttributes (int index, const juce::var& attributes)
{
    auto* m = checkValidObject() ? getModule (index) : nullptr;
    auto* o = attributes.getDynamicObject();

    if (m == nullptr || o == nullptr)
        return;

    juce::Array<juce::Identifier> ids;

    // Parameter positions and the positions in this array are the same, so the position of a name
    // below is also the number that setAttribute() needs.
    for (int i = 0; i < m->getNumAttributes(); ++i)
        ids.add (m->getIdentifierForParameterIndex (i));

    for (const auto& p : o->getProperties())
    {
        const int attribute = ids.indexOf (p.name);

        if (attribute < 0)
        {
            // The values before the unknown name have been set already and stay set. With
            // properties a, x and b, where x is unknown, a is changed and b is not.
            report ("Can't find attribute " + p.name.toString());
            return;
        }

        // Infinity and NaN become 0, so that no such value gets into the module's parameters. Text
        // that is no number also arrives here as 0.
        const auto value = (double) p.value;
        m->setAttribute (attribute, std::isfinite (value) ? (float) value : 0.0f, juce::dontSendNotification);
    }
}

void ScriptBuilder::clearChildren (int index, int chainIndex)
{
    if (!checkValidObject())
        return;

    auto* m = getModule (index);

    if (m == nullptr)
    {
        report ("Can't find parent module with index " + juce::String (index));
        return;
    }

    // The module itself is a valid chain for -1, as in create(), so a script clears the same place
    // it has filled by passing the same pair of numbers.
    auto* chain = getChain (m, chainIndex);

    if (chain == nullptr)
    {
        report ("Illegal chain index for the module " + m->getId());
        return;
    }

    // The whole list is taken before anything is removed, because a removal shifts the positions
    // in the chain's handler that collectChildren() walks through.
    juce::Array<juce::WeakReference<Processor>> list;
    collectChildren (chain, list);
    removeModules (list);
}

void ScriptBuilder::connectToScript (int index, const juce::String& path)
{
    auto* m = checkValidObject() ? getModule (index) : nullptr;

    // The cast gives null for a missing module as well as for one without a script, so both cases
    // end here without a report.
    if (auto* script = dynamic_cast<JavascriptProcessor*> (m))
        script->loadExternalScript (path, true);
}

void ScriptBuilder::clear()
{
    // Nothing is cleared when the call comes from the sample loading thread.
    if (!checkValidObject() || mc->getKillStateHandler().getCurrentThread() == KillStateTypes::SampleLoadingThread)
        return;

    auto* root = mc->getMainSynthChain();

    if (root == nullptr)
        return;

    // Lives until the end of the method, so it spans the removal below as well as the messages in
    // between.
    const dispatch::ScopedGlobalSuspender suspender (mc->getRootDispatcher(), "clear from builder");
    // Sent before the removal, while the modules that are about to go are still in the tree.
    mc->getProcessorChangeHandler().sendProcessorChangeMessage (root, ProcessorChangeHandler::TreeCleared, false);

    // The true sent here and the false sent by the job in flush() form a pair around the rebuild.
    // The flag is cleared at the end of this method, so a following flush() does send the second
    // half.
    if (auto* own = dynamic_cast<Processor*> (scriptModule.get()))
        mc->getLockFreeDispatcher().dispatchJob (own,
                                                 [] (Dispatchable* d)
                                                 {
                                                     if (auto* c = dynamic_cast<ProcessorWithScriptingContent*> (d))
                                                         if (auto* content = c->getContent())
                                                             content->sendRebuildStateMessage (true);

                                                     return Dispatchable::Status::OK;
                                                 });

    // The internal chains keep themselves (and the builder's module); child sound generators go.
    juce::Array<juce::WeakReference<Processor>> list;

    // Only the direct members of each internal chain are listed; whatever sits below them leaves
    // the tree along with them. A child that is no chain arrives as null, and collectChildren()
    // skips it.
    for (int i = 0; i < root->getNumInternalChains(); ++i)
        collectChildren (dynamic_cast<Chain*> (root->getChildProcessor (i)), list);

    collectChildren (root, list);
    removeModules (list);
    // Set even when the list was empty, because the rebuild message queued above still needs its
    // counterpart from flush().
    flushed = false;
}

void ScriptBuilder::flush()
{
    if (!checkValidObject() || flushed)
        return;

    // Set before the job is queued, so further calls return early until create() or clear() marks
    // a new change.
    flushed = true;

    auto* own = dynamic_cast<Processor*> (scriptModule.get());

    if (own == nullptr)
        return;

    // Reaches the script module through the dispatcher's own reference: nothing once it is gone.
    mc->getLockFreeDispatcher().dispatchJob (own,
                                             [] (Dispatchable* d)
                                             {
                                                 // The lambda captures nothing, so the module, its
                                                 // host and its content are all reached from the
                                                 // argument when the job runs, not from a builder
                                                 // that may have been destroyed by then.
                                                 auto* module = dynamic_cast<Processor*> (d);
                                                 auto* host = module != nullptr ? module->getModuleHost() : nullptr;

                                                 if (host == nullptr)
                                                     return Dispatchable::Status::OK;

                                                 if (auto* c = dynamic_cast<ProcessorWithScriptingContent*> (module))
                                                     if (auto* content = c->getContent())
                                                         content->sendRebuildStateMessage (false);

                                                 if (auto* root = host->getMainSynthChain())
                                                 {
                                                     // Comes after the content was told that the rebuild
                                                     // is over.
                                                     root->postDeferredUpdate();
                                                     host->getProcessorChangeHandler().sendProcessorChangeMessage (
                                                         root, ProcessorChangeHandler::ProcessorCreated, false);
                                                 }

                                                 return Dispatchable::Status::OK;
                                             });
}

// Removal ------------------------------------------------------------------------------------------

void ScriptBuilder::collectChildren (Chain* chain, juce::Array<juce::WeakReference<Processor>>& list) const
{
    // A null chain is accepted here so that callers can pass the result of a cast straight in.
    if (chain == nullptr || chain->getHandler() == nullptr)
        return;

    // Deleting the module whose script runs this call would pull its engine away under it.
    auto* own = dynamic_cast<Processor*> (scriptModule.get());
    auto* handler = chain->getHandler();

    for (int i = 0; i < handler->getNumProcessors(); ++i)
        if (auto* p = handler->getProcessor (i); p != nullptr && p != own)
            list.add (p);
}

void ScriptBuilder::removeModules (const juce::Array<juce::WeakReference<Processor>>& list)
{
    // An empty list returns early, so the voices are not killed for nothing.
    if (list.isEmpty())
        return;

    // The host and the list are copied into the job because a queued job can outlive this call.
    // The copied references are weak, so a module deleted in the meantime is skipped.
    auto* host = mc;
    auto detach = [host, list] (Processor*)
    {
        for (const auto& ref : list)
        {
            auto* p = ref.get();
            auto* parent = p != nullptr ? dynamic_cast<Chain*> (p->getParentProcessor()) : nullptr;

            if (parent == nullptr)
                continue;

            auto* handler = parent->getHandler();
            // The false keeps the chain from deleting the module, which is still needed for the
            // notification that hands it over.
            handler->remove (p, false);

            // A chain that refused its locks keeps the module: it is not handed over.
            bool stillThere = false;

            // Compares addresses alone. Handing over a module that is still in its chain would get
            // it deleted while the chain goes on using it.
            for (int i = 0; i < handler->getNumProcessors() && !stillThere; ++i)
                stillThere = handler->getProcessor (i) == p;

            if (!stillThere)
                host->getProcessorChangeNotifier().sendChange (p, ProcessorChangeNotifier::Removed);
        }

        return SafeFunctionCall::OK;
    };

    // On the scripting thread this runs now, with the audio held while the voices are killed,
    // so that what the script does next sees the tree without them; elsewhere it is queued there.
    // A fixed wait of half a second would not prove the audio stopped: modules freed while a
    // block still runs through them crash the host. The time-out grows by the time taken.
    auto& ksh = mc->getKillStateHandler();
    // The counter is unsigned, so the difference stays right when it wraps: a start of 4294967290
    // and an end of 10 give 16 milliseconds.
    const auto start = juce::Time::getMillisecondCounter();
    KillStateHandler::CallOutcome outcome{};
    ksh.killVoicesAndCall (mc->getMainSynthChain(), detach, KillStateTypes::ScriptingThread, &outcome);

    // The time spent waiting for the audio is added to the script's time limit; otherwise a slow
    // removal could count as a script that hangs.
    if (auto* jp = scriptModule.get())
        if (auto* engine = jp->getScriptEngine())
            engine->extendTimeout ((int) (juce::Time::getMillisecondCounter() - start));

    if (outcome == KillStateHandler::CallOutcome::TimedOut)
        report ("The audio did not stop: no module was removed");
}

} // namespace vezu::ScriptingObjects
