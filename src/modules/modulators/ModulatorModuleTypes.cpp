/*
 * Fills the module catalogue: for each modulator class a creator is stored under its
 * getClassType(), and calling that creator builds a new instance from the arguments of the moment.
 */
#include "modules/modulators/ModulatorModuleTypes.h"

#include "modules/modulators/ControlModulators.h"
#include "modules/modulators/LfoModulator.h"
#include "modules/modulators/TableEnvelope.h"
#include "modules/modulators/VoiceStartModulators.h"
#include "processors/factory/ProcessorCreators.h"

namespace vezu
{

namespace
{
// For classes whose constructor takes no voice count. The lambda captures nothing, so
// ModulatorType alone decides what it builds; a class without a static getClassType() does not
// compile here.
template <typename ModulatorType> void addTimeVariantCreator()
{
    ProcessorCreators::add (ModulatorType::getClassType(),
                            [] (const ProcessorCreationArgs& a) -> Processor*
                            { return new ModulatorType (a.mainController, a.id, a.modulationMode); });
}

// Hands numVoices on as the third argument. A class listed under the wrong helper fails to compile
// unless its constructor also accepts that argument list.
template <typename ModulatorType> void addVoiceStartCreator()
{
    ProcessorCreators::add (ModulatorType::getClassType(),
                            [] (const ProcessorCreationArgs& a) -> Processor*
                            { return new ModulatorType (a.mainController, a.id, a.numVoices, a.modulationMode); });
}

template <typename EnvelopeType> void addEnvelopeCreator()
{
    ProcessorCreators::add (EnvelopeType::getClassType(),
                            [] (const ProcessorCreationArgs& a) -> Processor*
                            { return new EnvelopeType (a.mainController, a.id, a.numVoices, a.modulationMode); });
}
} // namespace

void registerModulatorModuleTypes()
{
    addTimeVariantCreator<LfoModulator>();
    addTimeVariantCreator<ControlModulator>();
    addTimeVariantCreator<PitchwheelModulator>();
    addTimeVariantCreator<MacroModulator>();

    addVoiceStartCreator<ConstantModulator>();
    addVoiceStartCreator<VelocityModulator>();
    addVoiceStartCreator<KeyModulator>();
    addVoiceStartCreator<RandomModulator>();
    addVoiceStartCreator<ArrayModulator>();
    addVoiceStartCreator<EventDataModulator>();

    addEnvelopeCreator<TableEnvelope>();
}

} // namespace vezu
