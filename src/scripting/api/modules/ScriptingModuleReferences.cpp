/*
 * Wraps modules of the processor tree in script objects and lets scripts add, connect and remove
 * modules. A reference registers its script functions in its constructor; each function gets the
 * object as an argument, looks up the module at the time of the call and handles a missing one.
 * ModuleReference holds the methods that the effect, MIDI, modulator, synth and audio sample
 * references pick from by name. Changes to the tree go through ModuleTreeHelper, which chooses the
 * thread they run on, while restoreState can wait for the voices and take the audio lock before it
 * changes a module.
 */
#include "scripting/api/modules/ScriptingModuleReferences.h"
#include "control/ModuleHost.h"

#include "scripting/api/modules/ScriptModulationMatrix.h"

#include "control/LockHelpers.h"
#include "engine/KillStateHandler.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "modules/sampler/ModulatorSampler.h"
#include "pools/compression/ValueTreeFileHelpers.h"
#include "processors/factory/FactoryType.h"
#include "processors/core/ProcessorHelpers.h"
#include "runtime/containers/MultiChannelAudioBuffer.h"
#include "processors/data/ProcessorWithExternalData.h"
#include "processors/effects/EffectProcessor.h"
#include "processors/effects/EffectProcessorChain.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "radedodade/core/ParameterRange.h"
#include "modules/modulators/MatrixModulator.h"
#include "processors/synth/ModulatorSynth.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "scripting/api/data/ScriptRingBuffer.h"
#include "scripting/api/midi/ScriptedMidiPlayer.h"
#include "scripting/api/core/ScriptReports.h"
#include "scripting/api/core/VarConversions.h"
#include "scripting/api/data/ScriptComplexDataReference.h"
#include "scripting/interpreter/VezuJavascriptEngine.h"
#include "processors/effects/ProcessorFilterStatistics.h"
#include "processors/modulators/GlobalModulator.h"
#include "processors/modulators/ModulatorChain.h"
#include "scripting/content/ScriptingContent.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"

#include <cmath>

namespace vezu::ScriptingObjects
{

namespace
{
// The module behind a script object at the time of the call. It can be null, so callers test the
// pointer or pass it through a cast or helper that accepts null.
Processor* moduleOf (ApiClass* o)
{
    return ApiClass::as<ModuleReference> (o).getModule();
}

// An index the module has no attribute for writes nothing: modules index their storage with it.
bool isAttributeIndex (Processor* m, const juce::var& index)
{
    // The var is converted to int before the range test, so 2.7 counts as index 2 and a negative
    // number is rejected. A missing module fails the first test, which lets callers use the
    // pointer without testing it again.
    return m != nullptr && juce::isPositiveAndBelow ((int) index, m->getNumAttributes());
}

// The module's internal chain at the index (its child processor), or null.
Processor* childAt (Processor* m, const juce::var& index)
{
    return m != nullptr && juce::isPositiveAndBelow ((int) index, m->getNumChildProcessors())
               ? m->getChildProcessor ((int) index)
               : nullptr;
}

// Maps the name of each script component to its index: with Knob1 and Button1 as the first two
// components the result is Knob1 = 0 and Button1 = 1. Components without a name are left out, and
// if two share a name the later index replaces the earlier one. A module without script content
// gives an empty object.
juce::var getScriptParameters (Processor* m)
{
    auto* names = new juce::DynamicObject();

    if (auto* c = dynamic_cast<ProcessorWithScriptingContent*> (m))
        if (auto* content = c->getContent())
            for (int i = 0; i < content->getNumComponents(); ++i)
                if (auto* sc = content->getComponentByIndex (i); sc != nullptr && !sc->getName().isNull())
                    names->setProperty (sc->getName(), i);

    // The var takes the first reference to the new object and so owns it from here on.
    return juce::var (names);
}
} // namespace

// Module tree changes ------------------------------------------------------------------------------

ModuleTreeHelper::ModuleTreeHelper (Processor* m, JavascriptProcessor* c) : module (m), caller (c) {}

// Returns the module that already has this id in the chain, or creates one and hands it to
// insertModule. A script that runs again with the same ids therefore gets its existing modules
// back instead of a second set. Failures are thrown as a string that names the type, so a normal
// return is never null.
Processor* ModuleTreeHelper::addModule (Chain* chain, const juce::String& type, const juce::String& id, int index)
{
    if (chain == nullptr || chain->getHandler() == nullptr)
        throw juce::String ("Module with type " + type + " could not be generated.");

    auto* handler = chain->getHandler();

    // The search compares ids and not types: asking for an id that is already in the chain returns
    // that module even if it is of another type. Callers that need a certain class cast the result
    // and deal with null.
    for (int i = 0; i < handler->getNumProcessors(); ++i)
        if (auto* p = handler->getProcessor (i); p != nullptr && p->getId() == id)
            return p;

    auto* factory = chain->getFactoryType();
    // An empty type or a chain without a factory gives -1, which skips createProcessor and leads
    // to the same error as an unknown type.
    const auto typeIndex = factory != nullptr && type.isNotEmpty() ? factory->getProcessorTypeIndex (type) : -1;
    std::unique_ptr<Processor> created (typeIndex >= 0 ? factory->createProcessor (typeIndex, id) : nullptr);

    if (created == nullptr)
        throw juce::String ("Module with type " + type + " could not be generated.");

    // Ownership moves into insertModule. If that returns null, the module has been deleted
    // together with the parameter, so nothing is left to clean up before the throw.
    if (auto* result = insertModule (chain, std::move (created), index))
        return result;

    throw juce::String ("Module with type " + type + " could not be generated.");
}

// Puts a module into a chain and returns a plain pointer to it, while ownership goes to the insert
// job and then to the chain's handler. On the scripting thread the module is in the chain on
// return; from another thread the job is handed to the kill state handler, so the module may be
// inserted later. Null means that there was no module, no main controller or no handler, and
// nothing was inserted.
Processor* ModuleTreeHelper::insertModule (Chain* chain, std::unique_ptr<Processor> created, int index, bool uniqueIds)
{
    auto* chainProcessor = dynamic_cast<Processor*> (chain);
    auto* mc = chainProcessor != nullptr ? chainProcessor->getMainController() : nullptr;

    if (created == nullptr || mc == nullptr || chain->getHandler() == nullptr)
        return nullptr;

    // Read before the move below, which leaves the unique pointer empty.
    auto* result = created.get();
    auto& ksh = hostOf (mc)->getKillStateHandler();
    // Lives until the function returns, so it spans the wait for the voices as well as the
    // insertion or its hand-over. The wait comes before the job, so that the tree is changed after
    // the voices had their chance to end.
    KillStateHandler::ScopedPendingCall suspension (mc);
    hostOf (mc)->getJavascriptThreadPool().waitForVoicesAndExtendTimeout (caller.get());

    // The job holds the chain weakly and owns the module until it is inserted: a chain gone
    // before a queued job runs is never touched, and the module goes with the job.
    auto owned = std::make_shared<std::unique_ptr<Processor>> (std::move (created));
    juce::WeakReference<Processor> chainRef (chainProcessor);

    // The shared pointer around the unique one keeps this lambda copyable; capturing the unique
    // pointer itself would make it move-only. The processor argument is ignored, because the chain
    // is reached through the weak reference.
    auto insert = [owned, chainRef, index, uniqueIds] (Processor*)
    {
        // The cast gives null for a chain that is gone, so the one test below covers that case.
        // The module is then deleted by the reset and the job still reports OK.
        auto* target = dynamic_cast<Chain*> (chainRef.get());

        if (target == nullptr || *owned == nullptr)
        {
            owned->reset();
            return SafeFunctionCall::OK;
        }

        auto* h = target->getHandler();
        // The position is resolved when the job runs, against the modules the chain holds at that
        // moment. An index outside the chain, such as the -1 passed by addModulator, means that
        // there is no sibling and add gets null.
        auto* sibling = juce::isPositiveAndBelow (index, h->getNumProcessors()) ? h->getProcessor (index) : nullptr;
        // From here on the holder no longer owns the module. Without the release, the end of the
        // job would delete a module that the chain is using.
        auto* inserted = owned->release();
        const auto requestedId = inserted->getId();
        h->add (inserted, sibling);

        if (uniqueIds)
        {
            // makeIdsUnique works on the inserted module and may rename it too. The id it arrived
            // with was read before and is set again afterwards, so a script still finds the module
            // under the name it asked for. Swapping the two calls would lose that name.
            ProcessorHelpers::makeIdsUnique (inserted);
            inserted->setId (requestedId);
        }

        return SafeFunctionCall::OK;
    };

    // The script's own thread inserts at once, so its next statement can already work with the
    // module inside the chain. Any other thread goes through killVoicesAndCall, which names the
    // sample loading thread as the place for the job.
    if (ksh.getCurrentThread() == KillStateTypes::ScriptingThread)
        insert (nullptr);
    else
        ksh.killVoicesAndCall (chainProcessor, insert, KillStateTypes::SampleLoadingThread);

    return result;
}

// Hands the removal to the loading thread. A result of true means that there was nothing to do or
// that the removal was handed over, not that the module has already left its chain. A missing
// module and one without a host count as nothing to do, while a call from the audio thread throws.
bool ModuleTreeHelper::removeModule (Processor* m)
{
    if (m == nullptr)
        return true;

    auto* host = m->getModuleHost();

    if (host == nullptr)
        return true;

    if (host->getKillStateHandler().getCurrentThread() == KillStateTypes::AudioThread)
        throw juce::String ("Effects can't be removed from the audio thread!");

    host->getKillStateHandler().callOnLoadingThread (
        m,
        [] (Processor* p)
        {
            // The parent is looked up inside the job and not before it, because the module may
            // have left its chain or be gone by the time the job runs.
            auto* parent = p != nullptr ? dynamic_cast<Chain*> (p->getParentProcessor()) : nullptr;

            // Already out of its chain: nothing to remove.
            if (parent == nullptr)
                return SafeFunctionCall::cancelled;

            parent->getHandler()->remove (p, false);
            return SafeFunctionCall::OK;
        });
    return true;
}

namespace
{
// The types of the global modulators a script adds; each call makes its identifier afresh.
juce::Identifier createGlobalVoiceStartModulatorId()
{
    return juce::Identifier ("GlobalVoiceStartModulator");
}

juce::Identifier createGlobalStaticTimeVariantModulatorId()
{
    return juce::Identifier ("GlobalStaticTimeVariantModulator");
}

juce::Identifier createGlobalTimeVariantModulatorId()
{
    return juce::Identifier ("GlobalTimeVariantModulator");
}
} // namespace

// Adds a modulator to the chain that follows a source inside a global modulator container. It
// checks where the source sits, derives the type to create from the kind of source, adds the
// module and connects it. Each step that fails throws its own message. The connection comes last,
// so when it is refused the module has already been handed to the chain.
Processor* ModuleTreeHelper::addAndConnectToGlobalModulator (Chain* chain, Processor* source, const juce::String& id,
                                                             bool isStatic)
{
    if (source == nullptr)
        throw juce::String ("Global Modulator does not exist");

    auto* host = source->getModuleHost();
    auto* root = host != nullptr ? static_cast<Processor*> (host->getMainSynthChain()) : nullptr;

    if (dynamic_cast<GlobalModulatorContainer*> (ProcessorHelpers::findParentProcessor (root, source, true)) == nullptr)
        throw juce::String ("The modulator you passed in is not a global modulator. You must specify a modulator in a "
                            "Global Modulator Container");

    juce::Identifier type;

    // The source decides the type, and isStatic matters for a time variant source alone. A voice
    // start source gives GlobalVoiceStartModulator with either flag; a time variant one gives
    // GlobalStaticTimeVariantModulator for true and GlobalTimeVariantModulator for false.
    if (dynamic_cast<VoiceStartModulator*> (source) != nullptr)
        type = createGlobalVoiceStartModulatorId();
    else if (dynamic_cast<TimeVariantModulator*> (source) != nullptr)
        type = isStatic ? createGlobalStaticTimeVariantModulatorId() : createGlobalTimeVariantModulatorId();
    else
        throw juce::String ("Not a global modulator");

    // addModule may return a module that was already there under this id. If that is a global
    // modulator, it is connected to the new source below; if it is another kind of module, the
    // cast gives null and the call throws.
    auto* global = dynamic_cast<GlobalModulator*> (addModule (chain, type.toString(), id, -1));

    if (global == nullptr)
        throw juce::String ("Global modulator can't be created");

    auto* container = ProcessorHelpers::findParentProcessor (root, source, true);

    // The connection is a text made of the container's id, a colon and the source's id: a source
    // LFO1 in a container Globals gives Globals:LFO1. The ids are read now, so the text holds the
    // names as they are at this moment.
    if (!global->connectToGlobalModulator (container->getId() + ":" + source->getId()))
        throw juce::String ("Can't connect to global modulator");

    return dynamic_cast<Processor*> (global);
}

// References ---------------------------------------------------------------------------------------

ModuleReference::ModuleReference (JavascriptProcessor* p, Processor* m, bool withAttributeConstants)
    : ConstScriptingObject (p, withAttributeConstants ? 1 + (m != nullptr ? m->getNumAttributes() : 0) : 0), module (m)
{
    if (m != nullptr)
        setName (m->getId());

    // The base class was given room for one constant plus one for each attribute, which these two
    // calls fill: a module with 5 attributes reserves 6. Whoever adds another constant here has to
    // raise the count in the initialiser as well.
    if (withAttributeConstants)
    {
        addScriptParametersConstant();
        addAttributeConstants();
    }
}

// For subclasses that choose their own constants. The count has to cover all that the subclass
// adds later, since the base class receives it here, before the subclass constructor runs. Nothing
// is added by this constructor itself.
ModuleReference::ModuleReference (JavascriptProcessor* p, Processor* m, OwnMethodsOnly own)
    : ConstScriptingObject (p, own.numConstants), module (m)
{
    if (m != nullptr)
        setName (m->getId());
}

namespace
{
// Common body of addGlobalModulator and addStaticGlobalModulator, which differ in the last flag.
// An argument that is not a modulator reference, or an index that does not lead to a modulator
// chain, returns an empty var without an error. Problems found later, such as a source outside a
// container, are thrown by the helper.
juce::var addGlobalModulator (ApiClass* o, const juce::var& index, const juce::var& globalMod, const juce::var& modName,
                              bool isStatic)
{
    auto* m = moduleOf (o);
    // A number or a text holds no object, so the cast gives null for it, just as for an object of
    // another class.
    auto* sourceRef = dynamic_cast<ScriptingModulator*> (globalMod.getObject());
    auto* chain = dynamic_cast<ModulatorChain*> (childAt (m, index));

    if (sourceRef == nullptr || chain == nullptr)
        return juce::var();

    auto* jp = ApiClass::as<ModuleReference> (o).getScriptProcessor();
    // A modulator reference whose own module is missing passes the tests above and arrives here as
    // a null source, which the helper answers with its "does not exist" error.
    auto* added = ModuleTreeHelper (m, jp).addAndConnectToGlobalModulator (chain, sourceRef->getModule(),
                                                                           modName.toString(), isStatic);
    return juce::var (new ScriptingModulator (jp, added));
}
} // namespace

// Registers one method by its script name, so that each reference class lists the methods it
// offers while their code exists once. The functions capture nothing and get their object as the
// first argument, so they work for every class derived from ModuleReference. A name without a
// branch here stops at the assertion in a debug build and registers nothing, so a new shared
// method needs a branch as well as an entry in the lists.
void ModuleReference::addSharedMethod (juce::StringRef name)
{
    if (name == juce::StringRef ("getId"))
    {
        addFunction0 ("getId",
                      [] (ApiClass* o)
                      {
                          auto* m = moduleOf (o);
                          return juce::var (m != nullptr ? m->getId() : juce::String());
                      });
    }
    else if (name == juce::StringRef ("exportState"))
    {
        addFunction0 ("exportState",
                      [] (ApiClass* o) { return juce::var (ApiClass::as<ModuleReference> (o).exportState()); });
    }
    else if (name == juce::StringRef ("restoreState"))
    {
        addFunction1 ("restoreState",
                      [] (ApiClass* o, const juce::var& text)
                      {
                          ApiClass::as<ModuleReference> (o).restoreState (text.toString());
                          return juce::var::undefined();
                      });
    }
    else if (name == juce::StringRef ("setAttribute"))
    {
        addFunction2 ("setAttribute",
                      [] (ApiClass* o, const juce::var& index, const juce::var& value)
                      {
                          auto* m = moduleOf (o);

                          // A NaN or infinite attribute would reach the module's filters and
                          // smoothers (silence or noise until reset) and be saved in its state.
                          if (isAttributeIndex (m, index) && std::isfinite ((double) value))
                              m->setAttribute ((int) index, (float) (double) value, juce::sendNotificationAsync);

                          return juce::var::undefined();
                      });
    }
    else if (name == juce::StringRef ("getAttribute"))
    {
        addFunction1 ("getAttribute",
                      [] (ApiClass* o, const juce::var& index)
                      {
                          auto* m = moduleOf (o);
                          // An index out of range reads as 0.0, the same as an attribute whose
                          // value is zero. A script that has to tell them apart can compare the
                          // index with getNumAttributes.
                          return juce::var (isAttributeIndex (m, index) ? (double) m->getAttribute ((int) index) : 0.0);
                      });
    }
    else if (name == juce::StringRef ("getAttributeId"))
    {
        addFunction1 ("getAttributeId",
                      [] (ApiClass* o, const juce::var& index)
                      {
                          auto* m = moduleOf (o);
                          return juce::var (isAttributeIndex (m, index)
                                                ? m->getIdentifierForParameterIndex ((int) index).toString()
                                                : juce::String());
                      });
    }
    else if (name == juce::StringRef ("getAttributeIndex"))
    {
        addFunction1 ("getAttributeIndex",
                      [] (ApiClass* o, const juce::var& id)
                      {
                          // Compares the names as text and returns the first match. The -1 for an
                          // unknown name can be passed on to setAttribute or getAttribute, since
                          // both reject a negative index.
                          if (auto* m = moduleOf (o))
                              for (int i = 0; i < m->getNumAttributes(); ++i)
                                  if (m->getIdentifierForParameterIndex (i).toString() == id.toString())
                                      return juce::var (i);

                          return juce::var (-1);
                      });
    }
    else if (name == juce::StringRef ("getNumAttributes"))
    {
        addFunction0 ("getNumAttributes",
                      [] (ApiClass* o)
                      {
                          auto* m = moduleOf (o);
                          return juce::var (m != nullptr ? m->getNumAttributes() : 0);
                      });
    }
    else if (name == juce::StringRef ("setBypassed"))
    {
        addFunction1 ("setBypassed",
                      [] (ApiClass* o, const juce::var& b)
                      {
                          // Sends a notification with the change, whereas
                          // ModulatorApi::setBypassed, the call of a modulator's own script,
                          // suppresses it.
                          if (auto* m = moduleOf (o))
                              m->setBypassed ((bool) b, juce::sendNotification);

                          return juce::var::undefined();
                      });
    }
    else if (name == juce::StringRef ("isBypassed"))
    {
        addFunction0 ("isBypassed",
                      [] (ApiClass* o)
                      {
                          auto* m = moduleOf (o);
                          return juce::var (m != nullptr && m->isBypassed());
                      });
    }
    else if (name == juce::StringRef ("getCurrentLevel"))
    {
        addFunction1 ("getCurrentLevel",
                      [] (ApiClass* o, const juce::var& left)
                      {
                          auto* m = moduleOf (o);

                          if (m == nullptr)
                              return juce::var (0.0);

                          // Both channels are fetched together and the argument picks one: true
                          // gives the left output level, false the right one.
                          const auto levels = m->getDisplayValues();
                          return juce::var ((double) ((bool) left ? levels.outL : levels.outR));
                      });
    }
    else if (name == juce::StringRef ("getModulatorChain"))
    {
        addFunction1 ("getModulatorChain",
                      [] (ApiClass* o, const juce::var& index)
                      {
                          auto* m = moduleOf (o);

                          if (m == nullptr)
                              return juce::var();

                          // A child that is not a modulator, or an index without a child, becomes
                          // null here. The script then still gets a ScriptingModulator, one named
                          // "Invalid Modulator", while an empty var is returned if this reference
                          // has no module itself.
                          auto* child = dynamic_cast<Modulator*> (childAt (m, index));
                          return juce::var (
                              new ScriptingModulator (ApiClass::as<ModuleReference> (o).getScriptProcessor(), child));
                      });
    }
    else if (name == juce::StringRef ("addModulator"))
    {
        addFunction3 ("addModulator",
                      [] (ApiClass* o, const juce::var& index, const juce::var& type, const juce::var& modName)
                      {
                          auto* m = moduleOf (o);
                          auto* chain = dynamic_cast<ModulatorChain*> (childAt (m, index));

                          if (chain == nullptr)
                              return juce::var();

                          auto* jp = ApiClass::as<ModuleReference> (o).getScriptProcessor();
                          // The -1 lies outside every chain, so the module is added without a
                          // sibling. An unknown type is thrown as an error by addModule, whereas
                          // an index that is no modulator chain has already returned an empty var
                          // above.
                          auto* added =
                              ModuleTreeHelper (m, jp).addModule (chain, type.toString(), modName.toString(), -1);
                          return juce::var (new ScriptingModulator (jp, dynamic_cast<Modulator*> (added)));
                      });
    }
    else if (name == juce::StringRef ("addGlobalModulator"))
    {
        addFunction3 ("addGlobalModulator",
                      [] (ApiClass* o, const juce::var& index, const juce::var& globalMod, const juce::var& modName)
                      { return addGlobalModulator (o, index, globalMod, modName, false); });
    }
    else if (name == juce::StringRef ("addStaticGlobalModulator"))
    {
        addFunction3 ("addStaticGlobalModulator", [] (ApiClass* o, const juce::var& index,
                                                      const juce::var& timeVariantMod, const juce::var& modName)
                      { return addGlobalModulator (o, index, timeVariantMod, modName, true); });
    }
    else if (name == juce::StringRef ("exportScriptControls"))
    {
        // Calls the same helper as exportState, but with its flag set to true.
        // restoreScriptControls passes the same flag, and the two have to stay alike so that the
        // text written by one fits the other.
        addFunction0 ("exportScriptControls",
                      [] (ApiClass* o)
                      {
                          if (auto* m = moduleOf (o))
                              return juce::var (ProcessorHelpers::getBase64State (*m, true));

                          return juce::var (juce::String());
                      });
    }
    else if (name == juce::StringRef ("restoreScriptControls"))
    {
        addFunction1 ("restoreScriptControls",
                      [] (ApiClass* o, const juce::var& text)
                      {
                          // Text that does not decode restores nothing (the helper refuses it).
                          if (auto* m = moduleOf (o))
                              ProcessorHelpers::restoreFromBase64 (*m, text.toString(), true);

                          return juce::var::undefined();
                      });
    }
    else
    {
        jassertfalse; // no shared method of that name
    }
}

void ModuleReference::addSharedMethods (std::initializer_list<const char*> names)
{
    for (const auto* n : names)
        addSharedMethod (n);
}

// Each constant has the attribute's name and its index as value. Attributes with a null identifier
// are skipped but keep their place in the count: if the one at index 1 has no name, the next
// constant still has the value 2.
void ModuleReference::addAttributeConstants()
{
    // Scripts pass these as indexes, so names resolve once here and not per call.
    if (auto* m = getModule())
        for (int i = 0; i < m->getNumAttributes(); ++i)
            if (const auto id = m->getIdentifierForParameterIndex (i); !id.isNull())
                addConstant (id.toString(), i);
}

// A member of the reference, which holds the module: the description's free function takes the
// reference and its module, the same pair.
void ModuleReference::addScriptParametersConstant()
{
    // The map is built once, while the reference is constructed. Components that the script module
    // creates afterwards are not in it.
    if (auto* m = getModule())
        addConstant ("ScriptParameters", getScriptParameters (m));
}

void ModuleReference::report (const juce::String& message) const
{
    // The plug-in shows none of these, a development reader gets each; the call goes on.
    ScriptReports::report (getScriptProcessor(), message);
}

juce::String ModuleReference::exportState() const
{
    return module != nullptr ? ProcessorHelpers::getBase64State (*module) : juce::String();
}

// Checks that the text decodes before anything else happens, so unusable text neither changes the
// module nor interrupts the sound. A module for which holdsAudioForRestore is false is restored
// directly; for the others the voices are waited for and the audio lock is held during the
// restore.
void ModuleReference::restoreState (const juce::String& text)
{
    auto* m = module.get();

    if (m == nullptr || !ValueTreeFileHelpers::fromBase64Text (text).isValid())
        return;

    if (!holdsAudioForRestore())
    {
        ProcessorHelpers::restoreFromBase64 (*m, text);
        return;
    }

    // Without a main controller there are neither voices to wait for nor a lock to take through
    // it, so the state is restored directly.
    auto* mc = m->getMainController();

    if (mc == nullptr)
    {
        ProcessorHelpers::restoreFromBase64 (*m, text);
        return;
    }

    // The fade-out keeps the change from clicking; the audio lock keeps it from landing inside
    // a block, also when the wait for the fade gives up (another thread, or a slow host).
    KillStateHandler::ScopedPendingCall suspension (mc);
    // The wait has to come before the lock. Voices fade out while the audio thread renders, and
    // holding the lock first would keep it from rendering the blocks the fade needs.
    hostOf (mc)->getJavascriptThreadPool().waitForVoicesAndExtendTimeout (getScriptProcessor());

    {
        // The inner scope ends the lock right after the restore, while the suspension declared
        // outside it lasts until the function returns.
        LockHelper audioLock (mc, LockHelpers::Type::AudioLock);

        // If the lock tells this thread to stop, the restore is given up and the module keeps its
        // present state. Going on would change the module without the protection of the lock.
        if (audioLock.mustStop())
            return;

        ProcessorHelpers::restoreFromBase64 (*m, text);
    }
}

// Finds the attribute a script names in a key and returns its index, or -1 if there is none. The
// key is used as text even when it is a number: 2 looks for an attribute called "2" and not for
// the one at index 2.
int ModuleReference::getAttributeIndexForKey (const juce::var& key) const
{
    // An empty key names no attribute (and makes no identifier).
    if (auto* m = getModule(); m != nullptr && key.toString().isNotEmpty())
    {
        const juce::Identifier id (key.toString());

        for (int i = 0; i < m->getNumAttributes(); ++i)
            if (m->getIdentifierForParameterIndex (i) == id)
                return i;
    }

    return -1;
}

// Takes the index that getAttributeIndexForKey returns. The -1 for an unknown name fails the index
// test, so writing to a name the module does not have changes nothing.
void ModuleReference::setAttributeFromScript (int index, const juce::var& value)
{
    auto* m = getModule();

    // Not finite: refused, as in the script method.
    if (isAttributeIndex (m, index) && std::isfinite ((double) value))
        m->setAttribute (index, (float) (double) value, juce::sendNotificationAsync);
}

// Accepts any processor without testing that it is an effect. Functions that need a special class
// cast when they are called, so isSuspended is false for a module that is no EffectProcessor. A
// null effect still gives an object with all its methods, marked by its name.
ScriptingEffect::ScriptingEffect (JavascriptProcessor* p, Processor* effect) : ModuleReference (p, effect)
{
    if (effect == nullptr)
        setName ("Invalid Effect");

    addSharedMethods ({ "getId", "setAttribute", "setBypassed", "getAttribute", "getAttributeId", "getAttributeIndex",
                        "isBypassed" });
    addFunction0 ("isSuspended",
                  [] (ApiClass* o)
                  {
                      auto* e = dynamic_cast<EffectProcessor*> (moduleOf (o));
                      // True requires both that the effect may be suspended on silence and that it
                      // is suspended at this moment.
                      return juce::var (e != nullptr && e->isSuspendableOnSilence() && e->isCurrentlySuspended());
                  });

    addSharedMethods ({ "getCurrentLevel", "exportState", "restoreState", "restoreScriptControls",
                        "exportScriptControls", "getNumAttributes", "addModulator", "getModulatorChain",
                        "addGlobalModulator", "addStaticGlobalModulator" });

    // Only effects whose band layout is a description have one; the others ignore both calls.
    addFunction1 ("setDraggableFilterData",
                  [] (ApiClass* o, const juce::var& data)
                  {
                      auto* m = moduleOf (o);

                      if (auto* f = dynamic_cast<ProcessorWithCustomFilterStatistics*> (m))
                          f->setFilterDescription (data);

                      // The return value tells whether the module exists, not whether it used the
                      // data: an effect without a filter description also returns undefined, while
                      // a missing module gives an empty var.
                      return m != nullptr ? juce::var::undefined() : juce::var();
                  });
    addFunction0 ("getDraggableFilterData",
                  [] (ApiClass* o)
                  {
                      // The script gets a copy. Changing it leaves the effect alone until the
                      // script hands it back through setDraggableFilterData.
                      if (auto* f = dynamic_cast<ProcessorWithCustomFilterStatistics*> (moduleOf (o)))
                          return f->getFilterDescription().clone();

                      return juce::var();
                  });
}

ScriptingMidiProcessor::ScriptingMidiProcessor (JavascriptProcessor* p, Processor* m) : ModuleReference (p, m)
{
    // The object is created even without a module, so the script's variable stays usable and this
    // name shows what is wrong with it.
    if (m == nullptr)
        setName ("Invalid MidiProcessor");

    addSharedMethods ({ "setAttribute", "getAttribute", "setBypassed", "isBypassed", "exportState", "restoreState",
                        "getId", "restoreScriptControls", "exportScriptControls", "getNumAttributes", "getAttributeId",
                        "getAttributeIndex" });

    addFunction0 ("asMidiPlayer",
                  [] (ApiClass* o)
                  {
                      auto* player = dynamic_cast<MidiPlayer*> (moduleOf (o));

                      // Covers a missing module as well as a MIDI processor that is no player. The
                      // script gets an empty var in both cases and can test for it before it uses
                      // the result.
                      if (player == nullptr)
                          return juce::var();

                      // The static cast holds because this constructor is the one place where the
                      // function is registered, so the object is a ScriptingMidiProcessor.
                      auto& ref = *static_cast<ScriptingMidiProcessor*> (o);
                      return juce::var (new ScriptedMidiPlayer (ref.getScriptProcessor(), player));
                  });
}

// Modulators -------------------------------------------------------------------------------------

namespace
{
Modulation* modulationOf (ApiClass* o)
{
    return Modulator::asModulation (moduleOf (o));
}

// Pitch intensities are stored as a twelfth of the script's semitones.
constexpr double semitonesPerStoredUnit = 12.0;
} // namespace

// A processor that is not a modulator is replaced by null before the base class sees it. A wrong
// module therefore behaves just like a missing one, and callers such as getModulatorChain can pass
// the result of a cast without testing it.
ScriptingModulator::ScriptingModulator (JavascriptProcessor* p, Processor* m)
    : ModuleReference (p, dynamic_cast<Modulator*> (m) != nullptr ? m : nullptr)
{
    if (getModule() == nullptr)
        setName ("Invalid Modulator");

    addSharedMethods ({ "getId" });
    addFunction0 ("getType",
                  [] (ApiClass* o)
                  {
                      auto* m = moduleOf (o);
                      return juce::var (m != nullptr ? m->getType().toString() : juce::String());
                  });
    addSharedMethods ({ "setAttribute", "setBypassed", "isBypassed" });
    addFunction1 ("setIntensity",
                  [] (ApiClass* o, const juce::var& v)
                  {
                      // The conversion goes through ModuleReference first, the class that
                      // ApiClass::as is asked for, and then down to this class. The second step
                      // relies on the function being registered by this constructor alone.
                      static_cast<ScriptingModulator&> (ApiClass::as<ModuleReference> (o)).setIntensity ((double) v);
                      return juce::var::undefined();
                  });
    addFunction0 (
        "getIntensity", [] (ApiClass* o)
        { return juce::var (static_cast<ScriptingModulator&> (ApiClass::as<ModuleReference> (o)).getIntensity()); });
    addFunction1 ("setIsBipolar",
                  [] (ApiClass* o, const juce::var& b)
                  {
                      if (auto* mod = modulationOf (o))
                          mod->setBipolar ((bool) b);

                      return juce::var::undefined();
                  });
    addFunction0 ("isBipolar",
                  [] (ApiClass* o)
                  {
                      auto* mod = modulationOf (o);
                      return juce::var (mod != nullptr && mod->isBipolar());
                  });
    addSharedMethods ({ "getAttribute", "getAttributeId", "getAttributeIndex" });
    // Registered here and not taken from the shared methods, since a modulator has a single
    // display value. The script calls it without an argument, while effects and synths expect the
    // flag for the left channel.
    addFunction0 ("getCurrentLevel",
                  [] (ApiClass* o)
                  {
                      auto* m = dynamic_cast<Modulator*> (moduleOf (o));
                      return juce::var (m != nullptr ? (double) m->getDisplayValue() : 0.0);
                  });
    addSharedMethods ({ "exportState", "restoreState", "getNumAttributes", "restoreScriptControls",
                        "exportScriptControls", "addModulator", "getModulatorChain", "addGlobalModulator",
                        "addStaticGlobalModulator" });
    addFunction0 ("asTableProcessor",
                  [] (ApiClass* o)
                  {
                      auto* jp = ApiClass::as<ModuleReference> (o).getScriptProcessor();
                      auto* m = moduleOf (o);

                      // There are three results: a missing module gives a table reference without
                      // a module, a module that is no table processor gives an empty var, and a
                      // table processor gives a reference to itself.
                      if (m == nullptr)
                          return juce::var (new ScriptingTableProcessor (jp, nullptr));

                      if (dynamic_cast<LookupTableProcessor*> (m) == nullptr)
                          return juce::var();

                      return juce::var (new ScriptingTableProcessor (jp, m));
                  });
    addFunction2 ("connectToGlobalModulator",
                  [] (ApiClass* o, const juce::var& globalModulationContainerId, const juce::var& modulatorId)
                  {
                      // Builds the same text, with a colon between the ids, that
                      // addAndConnectToGlobalModulator uses. The result tells the script whether
                      // the connection was made; nothing is thrown.
                      return juce::var (static_cast<ScriptingModulator&> (ApiClass::as<ModuleReference> (o))
                                            .connectToGlobalModulator (globalModulationContainerId.toString() + ":" +
                                                                       modulatorId.toString()));
                  });
    addFunction0 ("getGlobalModulatorId",
                  [] (ApiClass* o) {
                      return juce::var (
                          static_cast<ScriptingModulator&> (ApiClass::as<ModuleReference> (o)).getGlobalModulatorId());
                  });
    addFunction1 ("setMatrixProperties",
                  [] (ApiClass* o, const juce::var& data)
                  {
                      static_cast<ScriptingModulator&> (ApiClass::as<ModuleReference> (o)).setMatrixProperties (data);
                      return juce::var::undefined();
                  });
}

juce::String ScriptingModulator::getDebugValue() const
{
    auto* m = dynamic_cast<Modulator*> (getModule());
    return m != nullptr ? juce::String (m->getDisplayValue(), 2) : juce::String ("0.0");
}

// Limits the value to the range of the modulation's mode and stores it in the unit the modulation
// uses. The test for finite numbers is needed although the value is limited below, because NaN
// fails both comparisons in jlimit and would pass through unchanged.
void ScriptingModulator::setIntensity (double newIntensity)
{
    auto* mod = Modulator::asModulation (getModule());

    if (mod == nullptr || !std::isfinite (newIntensity))
        return;

    auto v = (float) newIntensity;

    switch (mod->getMode())
    {
    case Modulation::GainMode:
        // Gain has no negative intensity: -0.5 becomes 0 and 1.5 becomes 1.
        v = juce::jlimit (0.0f, 1.0f, v);
        break;
    case Modulation::PitchMode:
        // The script's semitones are limited first and divided afterwards. 6 is stored as 0.5,
        // while 24 is cut to 12 and stored as 1. Dividing first would leave the limit of 12
        // without effect on such values.
        v = juce::jlimit (-12.0f, 12.0f, v) / (float) semitonesPerStoredUnit;
        break;
    default:
        // The remaining modes allow a negative intensity, with -1 and 1 as the limits and no
        // change of unit.
        v = juce::jlimit (-1.0f, 1.0f, v);
        break;
    }

    mod->setIntensity (v);
}

// Reverses the pitch conversion of setIntensity, so a stored 0.5 reads as 6 semitones; other modes
// return the stored value. A script reads back the limited value and not the one it passed: after
// 24 in pitch mode the result is 12. A missing modulation reads as 0.
double ScriptingModulator::getIntensity() const
{
    auto* mod = Modulator::asModulation (getModule());

    if (mod == nullptr)
        return 0.0;

    const auto v = (double) mod->getIntensity();
    return mod->getMode() == Modulation::PitchMode ? v * semitonesPerStoredUnit : v;
}

// False stands for two cases: the module is missing or is no global modulator, or the modulator
// refused the connection text.
bool ScriptingModulator::connectToGlobalModulator (const juce::String& connectionText)
{
    auto* global = dynamic_cast<GlobalModulator*> (getModule());
    return global != nullptr && global->connectToGlobalModulator (connectionText);
}

juce::String ScriptingModulator::getGlobalModulatorId() const
{
    auto* global = dynamic_cast<GlobalModulator*> (getModule());
    return global != nullptr ? global->getConnectionText() : juce::String();
}

// Stores the range data in the global modulator container and not in the modulator itself. The
// entry is found by the target id, so two matrix modulators with the same target write to the same
// entry and the later call counts.
void ScriptingModulator::setMatrixProperties (const juce::var& data)
{
    auto* m = getModule();

    // Known by their type id, as the matrix lookups know them.
    if (m == nullptr || m->getType() != MatrixModulator::getClassType())
        return;

    auto* host = m->getModuleHost();
    auto* container =
        host != nullptr ? ProcessorHelpers::getFirstGlobalModulatorContainer (host->getMainSynthChain()) : nullptr;

    // The properties need a container to live in. Without a host, or without a global modulator
    // container under the main synth chain, the call has no effect.
    if (container == nullptr)
        return;

    auto* matrix = dynamic_cast<MatrixModulator*> (m);
    // The type id alone has decided that the module is accepted, so the cast may still give null.
    // The module's own id then serves as the key.
    const auto key = matrix != nullptr ? matrix->getTargetId() : m->getId();
    container->getMatrixModulationProperties().setRangeData (key, MatrixRanges::fromVar (data));
}

// A missing module throws here, while a key that names no attribute returns -1. The script can
// thus tell a dead reference from a misspelled name.
int ScriptingModulator::getIndexForKey (const juce::var& key) const
{
    if (getModule() == nullptr)
        throw juce::String ("Modulator does not exist");

    return getAttributeIndexForKey (key);
}

// As with modulators, a processor of the wrong class becomes null before the base class sees it.
// getChildSynthByIndex relies on this, since it passes on whatever child the chain holds.
ScriptingSynth::ScriptingSynth (JavascriptProcessor* p, Processor* synth)
    : ModuleReference (p, dynamic_cast<ModulatorSynth*> (synth) != nullptr ? synth : nullptr)
{
    if (getModule() == nullptr)
        setName ("Invalid Effect");

    addSharedMethods ({ "getId", "setAttribute", "getAttribute", "getAttributeId", "getAttributeIndex", "setBypassed",
                        "isBypassed" });
    addFunction1 ("getChildSynthByIndex",
                  [] (ApiClass* o, const juce::var& index)
                  {
                      auto& r = static_cast<ScriptingSynth&> (ApiClass::as<ModuleReference> (o));
                      // Stays null if the engine is not compiling, if this synth is no chain or if
                      // the index is out of range. The script then gets a ScriptingSynth without a
                      // module instead of an empty var, so its further calls find an object to
                      // work on.
                      Processor* child = nullptr;
                      auto* jp = r.getScriptProcessor();

                      // Only while onInit runs: references are made once, not per callback.
                      if (auto* engine = jp != nullptr ? jp->getScriptEngine() : nullptr; engine && engine->isCompiling)
                          if (auto* chain = dynamic_cast<Chain*> (r.getModule()))
                              if (juce::isPositiveAndBelow ((int) index, chain->getHandler()->getNumProcessors()))
                                  child = chain->getHandler()->getProcessor ((int) index);

                      return juce::var (new ScriptingSynth (jp, child));
                  });
    addSharedMethods ({ "getCurrentLevel", "exportState", "restoreState", "getNumAttributes", "addModulator",
                        "getModulatorChain", "addGlobalModulator", "addStaticGlobalModulator" });
    addFunction0 ("asSampler",
                  [] (ApiClass* o)
                  {
                      // Another kind of sound generator has no sampler object; no module gives an empty one.
                      auto* m = moduleOf (o);

                      if (m != nullptr && dynamic_cast<ModulatorSampler*> (m) == nullptr)
                          return juce::var();

                      return juce::var (
                          new ScriptingApi::Sampler (ApiClass::as<ModuleReference> (o).getScriptProcessor(), m));
                  });
    addFunction0 ("getRoutingMatrix",
                  [] (ApiClass* o)
                  {
                      auto* m = moduleOf (o);
                      return juce::var (
                          new ScriptRoutingMatrix (ApiClass::as<ModuleReference> (o).getScriptProcessor(), m));
                  });
    addFunction2 ("setModulationInitialValue",
                  [] (ApiClass* o, const juce::var& chainIndex, const juce::var& value)
                  {
                      if (auto* m = moduleOf (o); m != nullptr && std::isfinite ((double) value))
                          if (auto* mc = dynamic_cast<ModulatorChain*> (m->getChildProcessor ((int) chainIndex)))
                              mc->setBaseValue ((float) (double) value);

                      return juce::var::undefined();
                  });
    addFunction3 ("setEffectChainOrder",
                  [] (ApiClass* o, [[maybe_unused]] const juce::var& doPoly, const juce::var& slotRange,
                      const juce::var& chainOrder)
                  {
                      static_cast<ScriptingSynth&> (ApiClass::as<ModuleReference> (o))
                          .setEffectChainOrder (slotRange, chainOrder);
                      return juce::var::undefined();
                  });
}

juce::String ScriptingSynth::getDebugValue() const
{
    auto* synth = dynamic_cast<ModulatorSynth*> (getModule());
    // A missing synth counts as having no voices, so the debug display reads "0 voices" and not an
    // error.
    return juce::String (synth != nullptr ? synth->getNumActiveVoices() : 0) + " voices";
}

void ScriptingSynth::setEffectChainOrder (const juce::var& slotRange, const juce::var& chainOrder)
{
    auto* m = getModule();
    // The effect chain is a child at a fixed index of the synth. The cast leaves null if there is
    // no synth, and the call then ends without changing an order.
    auto* chain = m != nullptr
                      ? dynamic_cast<EffectProcessorChain*> (m->getChildProcessor (ModulatorSynth::EffectChainIndex))
                      : nullptr;

    if (chain == nullptr)
        return;

    // Anything but two finite numbers is the empty range at 0.
    const auto range = VarConversions::toPointFloat (slotRange);
    // The two ends of the range are cut to whole numbers, so a range of 0 and 3.8 is passed on as
    // 0 and 3.
    chain->setCustomMasterEffectOrder ((int) range.x, (int) range.y, chainOrder);
}

namespace
{
// The first audio file of a module that holds external data, or nullptr: any such module, a script
// module or a hard-coded network module as well as the file players.
MultiChannelAudioBuffer* firstAudioFileOf (Processor* m)
{
    auto* holder = dynamic_cast<ProcessorWithExternalData*> (m);

    // The count is tested before slot 0 is asked for, because a module can hold external data of
    // other kinds and no audio file at all.
    if (holder == nullptr || holder->getNumDataObjects (diza::ExternalData::DataType::AudioFile) == 0)
        return nullptr;

    return holder->getAudioFile (0);
}

MultiChannelAudioBuffer* audioFileOf (ApiClass* o)
{
    return firstAudioFileOf (moduleOf (o));
}

// Returns the module if it has an audio file and null otherwise. The constructor below calls it
// for the module and again for the number of constants, so the two agree: without an audio file
// there is no module and no constant, and a null module is not asked for its attributes.
Processor* withAudioFile (Processor* m)
{
    return firstAudioFileOf (m) != nullptr ? m : nullptr;
}
} // namespace

ScriptingAudioSampleProcessor::ScriptingAudioSampleProcessor (JavascriptProcessor* p, Processor* m)
    : ModuleReference (p, withAudioFile (m), OwnMethodsOnly{ withAudioFile (m) != nullptr ? m->getNumAttributes() : 0 })
{
    if (getModule() == nullptr)
        setName ("Invalid Processor");

    // The attributes by name, but no "ScriptParameters": these modules have no script controls.
    addAttributeConstants();
    addSharedMethods ({ "setAttribute", "getAttribute", "getAttributeId", "getAttributeIndex", "getNumAttributes",
                        "setBypassed", "isBypassed" });

    addFunction0 ("getSampleLength",
                  [] (ApiClass* o)
                  {
                      // The length is that of the range in use and not of the whole file. After
                      // setSampleRange with 100 and 500 it is 400, provided the buffer takes the
                      // range as given. Without an audio file it is 0.
                      auto* a = audioFileOf (o);
                      return juce::var (a != nullptr ? a->getCurrentRange().getLength() : 0);
                  });
    // The larger of start and end becomes the end: 100 and 50 set the range from 100 to 100, which
    // has no length.
    addFunction2 ("setSampleRange",
                  [] (ApiClass* o, const juce::var& start, const juce::var& end)
                  {
                      // Never an inverted range: an end before the start gives the empty range there.
                      if (auto* a = audioFileOf (o))
                          a->setRange ({ (int) start, juce::jmax ((int) start, (int) end) });

                      return juce::var::undefined();
                  });
    addFunction1 ("setFile",
                  [] (ApiClass* o, const juce::var& reference)
                  {
                      // The counterpart of getFilename, which returns the buffer's reference
                      // through toBase64String. A script can keep that text and pass it in here
                      // later.
                      if (auto* a = audioFileOf (o))
                          a->fromBase64String (reference.toString());

                      return juce::var::undefined();
                  });
    addFunction1 ("getAudioFile",
                  [] (ApiClass* o, const juce::var& slotIndex)
                  {
                      auto& self = ApiClass::as<ScriptingAudioSampleProcessor> (o);
                      auto* holder = dynamic_cast<ProcessorWithExternalData*> (self.getModule());

                      if (holder == nullptr)
                      {
                          // The problem is reported and not thrown, so the script goes on and
                          // receives an empty var.
                          self.report ("Not a valid object");
                          return juce::var();
                      }

                      // The slot can be any the script asks for, whereas the length, range and
                      // file functions of this class work on the first audio file.
                      return juce::var (new ScriptAudioFile (self.getScriptProcessor(), (int) slotIndex, holder));
                  });
    addFunction0 ("getFilename",
                  [] (ApiClass* o)
                  {
                      auto* a = audioFileOf (o);
                      return juce::var (a != nullptr ? a->toBase64String() : juce::String());
                  });
    addFunction0 ("getSampleStart",
                  [] (ApiClass* o)
                  {
                      auto* a = audioFileOf (o);
                      return juce::var (a != nullptr ? a->getCurrentRange().getStart() : 0);
                  });
}

// Display buffers ----------------------------------------------------------------------------------

ScriptDisplayBufferSource::ScriptDisplayBufferSource (JavascriptProcessor* p, ProcessorWithExternalData* h)
    : ConstScriptingObject (p, 0), holder (h)
{
    addFunction1 ("getDisplayBuffer", [] (ApiClass* o, const juce::var& index)
                  { return static_cast<ScriptDisplayBufferSource*> (o)->getDisplayBuffer ((int) index); });
}

// The holder is fetched on each call and may be gone by then. The index is tested against the
// display buffers the holder has now, so a negative or too large one gives an empty var. Each
// successful call creates a new script object for the buffer.
juce::var ScriptDisplayBufferSource::getDisplayBuffer (int index) const
{
    auto* h = holder.get();

    if (h == nullptr ||
        !juce::isPositiveAndBelow (index, h->getNumDataObjects (diza::ExternalData::DataType::DisplayBuffer)))
        return juce::var();

    return juce::var (new ScriptRingBuffer (getScriptProcessor(), index, h));
}

// The position of a name is the mode number that scripts get, because FilterModeObject makes each
// name a constant with its index: LowPass is 0, Peak is 4 and RingMod is 17. A name inserted in
// the middle would shift the numbers of all that follow, so the order has to be kept.
const juce::StringArray& ScriptingEffect::getFilterModeNames()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const juce::StringArray names{ "LowPass",
                                          "HighPass",
                                          "LowShelf",
                                          "HighShelf",
                                          "Peak",
                                          "ResoLow",
                                          "StateVariableLP",
                                          "StateVariableHP",
                                          "MoogLP",
                                          "OnePoleLowPass",
                                          "OnePoleHighPass",
                                          "StateVariablePeak",
                                          "StateVariableNotch",
                                          "StateVariableBandPass",
                                          "Allpass",
                                          "LadderFourPoleLP",
                                          "LadderFourPoleHP",
                                          "RingMod" };
    return names;
}

// The number of constants and the loop come from the same list, so a name added there needs no
// change here.
FilterModeObject::FilterModeObject (JavascriptProcessor* p)
    : ConstScriptingObject (p, ScriptingEffect::getFilterModeNames().size())
{
    for (int i = 0; i < ScriptingEffect::getFilterModeNames().size(); ++i)
        addConstant (ScriptingEffect::getFilterModeNames()[i], i);
}

} // namespace vezu::ScriptingObjects
