/*
 * Adds creators for four envelope and modulator classes to the shared processor registry.
 */
#include "radedodade/modulators/NetworkModulatorTypes.h"

#include "processors/factory/ProcessorCreators.h"
#include "radedodade/modulators/AhdsrEnvelope.h"
#include "radedodade/modulators/EventDataEnvelope.h"
#include "radedodade/modulators/FlexAhdsrEnvelope.h"
#include "radedodade/modulators/MatrixModulator.h"

namespace vezu
{

namespace
{
// EnvelopeType needs a static getClassType(), which becomes the registry key, and a constructor
// taking controller, id, voice count and modulation mode in that order. The creator returns a raw
// pointer from new, so ownership passes out of the lambda.
template <typename EnvelopeType> void addEnvelopeCreator()
{
    ProcessorCreators::add (EnvelopeType::getClassType(),
                            [] (const ProcessorCreationArgs& a) -> Processor*
                            { return new EnvelopeType (a.mainController, a.id, a.numVoices, a.modulationMode); });
}
} // namespace

void registerNetworkModulatorTypes()
{
    addEnvelopeCreator<AhdsrEnvelope>();
    addEnvelopeCreator<EventDataEnvelope>();
    addEnvelopeCreator<FlexAhdsrEnvelope>();
    addEnvelopeCreator<MatrixModulator>();
}

} // namespace vezu
