/*
 * Adds creators for four modulator classes to the module catalogue, each keyed by the class's own
 * type identifier.
 */
#include "modules/modulators/NetworkModulatorTypes.h"

#include "processors/factory/ProcessorCreators.h"
#include "modules/modulators/AhdsrEnvelope.h"
#include "modules/modulators/EventDataEnvelope.h"
#include "modules/modulators/FlexAhdsrEnvelope.h"
#include "modules/modulators/MatrixModulator.h"

namespace vezu
{

namespace
{
// Every class registered through this helper needs a constructor that takes host, id, voice count
// and mode in this order; MatrixModulator goes through it as well.
template <typename EnvelopeType> void addNetworkEnvelopeCreator()
{
    ProcessorCreators::add (EnvelopeType::getClassType(),
                            [] (const ProcessorCreationArgs& a) -> Processor*
                            { return new EnvelopeType (a.mainController, a.id, a.numVoices, a.modulationMode); });
}
} // namespace

void registerNetworkModulatorTypes()
{
    addNetworkEnvelopeCreator<AhdsrEnvelope>();
    addNetworkEnvelopeCreator<EventDataEnvelope>();
    addNetworkEnvelopeCreator<FlexAhdsrEnvelope>();
    addNetworkEnvelopeCreator<MatrixModulator>();
}

} // namespace vezu
