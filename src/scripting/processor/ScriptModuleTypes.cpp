/*
 * Fills the module catalogue with creation functions, each stored under the class type that the
 * module's class reports. Nothing is built at registration: a function runs when a module of its
 * type is asked for, reads what it needs from the creation arguments and returns a new object as a
 * plain Processor pointer. Apart from the voice killer's, the functions here first turn the main
 * controller argument into the controller that the constructors take, and answer null without one.
 * The hardcoded script types are added last through their own function.
 */
#include "scripting/processor/ScriptModuleTypes.h"

#include "control/ModuleHost.h"
#include "processors/factory/ProcessorCreators.h"
#include "processors/synth/ModulatorSynth.h"
#include "scripting/processor/HardcodedScriptProcessor.h"
#include "scripting/processor/JavascriptMasterEffect.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "scripting/processor/JavascriptModulators.h"
#include "scripting/processor/JavascriptPolyphonicEffect.h"
#include "scripting/processor/JavascriptSynthesiser.h"
#include "scripting/processor/RadedodadeVoiceKiller.h"

namespace vezu
{

void registerScriptModuleTypes()
{
    // The lambdas capture nothing, so all that a creator knows about its module has to arrive in
    // the arguments.
    ProcessorCreators::add (JavascriptMidiProcessor::getClassType(),
                            [] (const ProcessorCreationArgs& a) -> Processor*
                            {
                                auto* mc = controllerOf (a.mainController);

                                // Tested before the constructor runs, so a missing controller
                                // gives the caller a null module and not an object built on a null
                                // pointer.
                                if (mc == nullptr)
                                    return nullptr;

                                // Nothing here keeps the new object: the pointer is handed to the
                                // caller, who takes it over.
                                auto* p = new JavascriptMidiProcessor (mc, a.id);

                                // The cast gives null for a missing owner and for one that is not
                                // a ModulatorSynth; the processor is then returned without an
                                // owner synth.
                                if (auto* synth = dynamic_cast<ModulatorSynth*> (a.owner))
                                    p->setOwnerSynth (synth);

                                return p;
                            });

    ProcessorCreators::add (JavascriptMasterEffect::getClassType(),
                            [] (const ProcessorCreationArgs& a) -> Processor*
                            {
                                auto* mc = controllerOf (a.mainController);
                                return mc != nullptr ? new JavascriptMasterEffect (mc, a.id) : nullptr;
                            });

    ProcessorCreators::add (JavascriptPolyphonicEffect::getClassType(),
                            [] (const ProcessorCreationArgs& a) -> Processor*
                            {
                                auto* mc = controllerOf (a.mainController);
                                return mc != nullptr ? new JavascriptPolyphonicEffect (mc, a.id, a.numVoices) : nullptr;
                            });

    ProcessorCreators::add (JavascriptSynthesiser::getClassType(),
                            [] (const ProcessorCreationArgs& a) -> Processor*
                            {
                                auto* mc = controllerOf (a.mainController);
                                return mc != nullptr ? new JavascriptSynthesiser (mc, a.id, a.numVoices) : nullptr;
                            });

    // Passes the main controller argument on as it comes, without controllerOf(), so this creator
    // has no null answer of its own.
    ProcessorCreators::add (
        RadedodadeVoiceKiller::getClassType(),
        [] (const ProcessorCreationArgs& a) -> Processor*
        { return new RadedodadeVoiceKiller (a.mainController, a.id, a.numVoices, a.modulationMode); });

    ProcessorCreators::add (JavascriptVoiceStartModulator::getClassType(),
                            [] (const ProcessorCreationArgs& a) -> Processor*
                            {
                                auto* mc = controllerOf (a.mainController);
                                return mc != nullptr
                                           ? new JavascriptVoiceStartModulator (mc, a.id, a.numVoices, a.modulationMode)
                                           : nullptr;
                            });

    // Takes the modulation mode but no voice count, unlike the voice start and envelope modulators
    // around it.
    ProcessorCreators::add (JavascriptTimeVariantModulator::getClassType(),
                            [] (const ProcessorCreationArgs& a) -> Processor*
                            {
                                auto* mc = controllerOf (a.mainController);
                                return mc != nullptr ? new JavascriptTimeVariantModulator (mc, a.id, a.modulationMode)
                                                     : nullptr;
                            });

    ProcessorCreators::add (JavascriptEnvelopeModulator::getClassType(),
                            [] (const ProcessorCreationArgs& a) -> Processor*
                            {
                                auto* mc = controllerOf (a.mainController);
                                return mc != nullptr
                                           ? new JavascriptEnvelopeModulator (mc, a.id, a.numVoices, a.modulationMode)
                                           : nullptr;
                            });

    registerHardcodedScriptTypes();
}

} // namespace vezu
