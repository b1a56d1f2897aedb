/*
 * Maps numeric type ids to newly built display objects, for direct callers and for the ring
 * buffer's registry. Registration walks a table of ids and gives each one a small function that
 * calls the same factory, so both routes build the same types. A new type needs an entry in the
 * table and a case in the switch.
 */
#include "radedodade/core/RingBufferPropertyObjects.h"

#include "radedodade/nodes/analyse/AnalyserHelpers.h"
#include "radedodade/nodes/core/Oscillators.h"
#include "radedodade/nodes/envelope/EnvelopeNodes.h"
#include "radedodade/nodes/envelope/FlexAhdsr.h"
#include "runtime/containers/ModPlotterProperties.h"

#include <mutex>

namespace vezu
{

namespace
{
namespace envelope = radedodade::envelope::pimpl;
namespace analyse = radedodade::analyse::Helpers;

// Must match the cases below: an id listed here without a case would be registered but yield null,
// and a case missing here would work only for direct calls.
constexpr int typeIds[] = { ModPlotterPropertyObject::typeId,
                            envelope::simple_ar_base::displayTypeId,
                            envelope::ahdsr_base::displayTypeId,
                            flex_ahdsr_base::displayTypeId,
                            analyse::FFT::typeId,
                            analyse::Oscilloscope::typeId,
                            analyse::GonioMeter::typeId,
                            OscillatorDisplayProvider::displayTypeId };
} // namespace

SimpleRingBuffer::PropertyObject* createRingBufferPropertyObject (int typeId, SimpleRingBuffer::WriterBase* writer)
{
    // The ids are compile-time constants, so two types sharing one would be a duplicate case and
    // fail to build.
    switch (typeId)
    {
    case ModPlotterPropertyObject::typeId:
        return new ModPlotterPropertyObject (writer);
    case envelope::simple_ar_base::displayTypeId:
        return new envelope::simple_ar_base::PropertyObject (writer);
    case envelope::ahdsr_base::displayTypeId:
        return new envelope::ahdsr_base::AhdsrRingBufferProperties (writer);
    case flex_ahdsr_base::displayTypeId:
        return new flex_ahdsr_base::Properties (writer);
    case analyse::FFT::typeId:
        return new analyse::FFT (writer);
    case analyse::Oscilloscope::typeId:
        return new analyse::Oscilloscope (writer);
    case analyse::GonioMeter::typeId:
        return new analyse::GonioMeter (writer);
    case OscillatorDisplayProvider::displayTypeId:
        return new OscillatorDisplayProvider::OscillatorDisplayObject (writer);
    // An id such as 2004 matches no case and ends here, so callers have to check for null.
    default:
        return nullptr;
    }
}

void registerRingBufferPropertyObjects()
{
    static std::once_flag once;
    // Concurrent first callers wait until the running registration has finished, so none returns
    // with the table half registered.
    std::call_once (once,
                    []
                    {
                        // The id is captured by value because the function is called later, when
                        // the loop variable no longer exists.
                        for (const auto id : typeIds)
                            SimpleRingBuffer::registerPropertyObjectType (
                                id, [id] (SimpleRingBuffer::WriterBase* w)
                                { return createRingBufferPropertyObject (id, w); });
                    });
}

} // namespace vezu
