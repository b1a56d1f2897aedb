/*
 * Registers a creation function for each sound generator under its class type, so that a synth can
 * be built from its identifier.
 */
#include "modules/synths/SynthModuleTypes.h"

#include "modules/synths/AudioLooper.h"
#include "modules/synths/MacroModulationSource.h"
#include "modules/synths/NoiseAndSilentSynths.h"
#include "modules/synths/SendContainer.h"
#include "modules/synths/SineSynth.h"
#include "modules/synths/WaveSynth.h"
#include "modules/synths/WavetableSynth.h"
#include "processors/factory/ProcessorCreators.h"

namespace vezu
{

namespace
{
template <typename SynthType> void addSynthCreator()
{
    // The lambda captures nothing and returns a bare new object, which the caller must own.
    // SynthType needs a static getClassType and a constructor taking host, id and voice count.
    ProcessorCreators::add (SynthType::getClassType(),
                            [] (const ProcessorCreationArgs& a) -> Processor*
                            { return new SynthType (a.mainController, a.id, a.numVoices); });
}
} // namespace

void registerSynthModuleTypes()
{
    addSynthCreator<AudioLooper>();
    addSynthCreator<MacroModulationSource>();
    addSynthCreator<SendContainer>();
    addSynthCreator<SineSynth>();
    addSynthCreator<NoiseSynth>();
    addSynthCreator<SilentSynth>();
    addSynthCreator<WaveSynth>();
    addSynthCreator<WavetableSynth>();
}

} // namespace vezu
