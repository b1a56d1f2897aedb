/*
 * Picks an editor by testing an object's type with one dynamic_cast after another and returns it
 * already bound to its data. Ring buffers take an extra step: their property object creates the
 * display, which is why the display types are registered with SimpleRingBuffer here. install does
 * that registration and then hands createEditorFor to the factory, through which other layers
 * reach it.
 */
#include "ui/complexdata/ComplexDataEditors.h"

#include "runtime/containers/ComplexDataEditorFactory.h"
#include "radedodade/nodes/analyse/AnalyserHelpers.h"
#include "radedodade/nodes/envelope/EnvelopeNodes.h"
#include "radedodade/nodes/envelope/FlexAhdsr.h"
#include "ui/complexdata/AhdsrGraph.h"
#include "ui/complexdata/AnalyserDisplays.h"
#include "ui/complexdata/FilterGraph.h"
#include "ui/complexdata/FlexAhdsrGraph.h"
#include "ui/complexdata/ModPlotter.h"
#include "ui/complexdata/MultiChannelAudioBufferDisplay.h"
#include "ui/complexdata/OscillatorDisplay.h"
#include "ui/complexdata/SliderPack.h"
#include "ui/complexdata/TableEditor.h"

#include <mutex>

namespace vezu::ComplexDataEditors
{

void registerRingBufferComponents()
{
    static std::once_flag once;
    // Both install and createEditorFor come through here, so the flag keeps the registration to a
    // single run.
    std::call_once (
        once,
        []
        {
            namespace analyse = radedodade::analyse;
            using RB = SimpleRingBuffer;
            using Editor = ComplexDataUIBase::EditorBase;

            // Type 0 and the plotter's own type id both lead to a ModPlotter.
            RB::registerComponentType (0, []() -> Editor* { return new ModPlotter(); });
            RB::registerComponentType (ModPlotterPropertyObject::typeId, []() -> Editor* { return new ModPlotter(); });
            RB::registerComponentType (radedodade::envelope::pimpl::ahdsr_base::displayTypeId,
                                       []() -> Editor* { return new AhdsrGraph(); });
            RB::registerComponentType (flex_ahdsr_base::displayTypeId,
                                       []() -> Editor* { return new FlexAhdsrGraph(); });
            RB::registerComponentType (analyse::Helpers::FFT::typeId,
                                       []() -> Editor* { return new analyse::ui::simple_fft_display(); });
            RB::registerComponentType (analyse::Helpers::Oscilloscope::typeId,
                                       []() -> Editor* { return new analyse::ui::simple_osc_display(); });
            RB::registerComponentType (analyse::Helpers::GonioMeter::typeId,
                                       []() -> Editor* { return new analyse::ui::simple_gon_display(); });
            RB::registerComponentType (OscillatorDisplayProvider::displayTypeId,
                                       []() -> Editor* { return new OscillatorDisplayProvider::osc_display(); });
        });
}

// The caller owns the returned component and must delete it.
juce::Component* createEditorFor (ComplexDataUIBase* object)
{
    if (object == nullptr)
        return nullptr;

    if (auto* rb = dynamic_cast<SimpleRingBuffer*> (object))
    {
        // Registering here as well lets ring buffers get their displays when this is called before
        // install.
        registerRingBufferComponents();
        const auto properties = rb->getPropertyObject();
        auto* editor = properties != nullptr ? properties->createComponent() : nullptr;

        if (editor == nullptr)
            return nullptr;

        editor->setComplexDataUIBase (rb);

        // EditorBase is not itself a component, so the cast goes across to the display's other
        // base class. An editor that is no component is deleted below, since the null result
        // leaves the caller nothing to own.
        if (auto* c = dynamic_cast<juce::Component*> (editor))
            return c;

        delete editor;
        return nullptr;
    }

    // Each kind's editor joins here as it is built: a dynamic_cast to the data type, then the
    // editor bound to it.
    // The buffer's own description holds: the selected multi-sample provider's editor, else a
    // waveform display; the node data summary picks by the number of available providers.
    if (auto* b = dynamic_cast<MultiChannelAudioBuffer*> (object))
    {
        // release gives up the smart pointer's ownership, matching the plain new of the other
        // branches.
        return XYZMultiChannelAudioBufferEditor::createEditorForBuffer (*b).release();
    }

    if (auto* f = dynamic_cast<FilterDataObject*> (object))
    {
        auto* g = new FilterGraph (0);
        // The graph is bound after construction, while the table and slider pack editors below
        // receive their data in the constructor.
        g->setComplexDataUIBase (f);
        return g;
    }

    if (auto* t = dynamic_cast<Table*> (object))
        return new TableEditor (nullptr, t);

    if (auto* sp = dynamic_cast<SliderPackData*> (object))
        return new SliderPack (sp);

    return nullptr;
}

void install()
{
    // Registration comes first, so the display types are in place before the factory can hand out
    // an editor.
    registerRingBufferComponents();
    ComplexDataEditorFactory::set (&createEditorFor);
}

} // namespace vezu::ComplexDataEditors
