#include "ui/complexdata/ComplexDataEditors.h"

#include "runtime/containers/ComplexDataEditorFactory.h"
#include "ui/complexdata/FilterGraph.h"
#include "ui/complexdata/MultiChannelAudioBufferDisplay.h"
#include "ui/complexdata/SliderPack.h"
#include "ui/complexdata/TableEditor.h"

namespace vezu::ComplexDataEditors
{

juce::Component* createEditorFor (ComplexDataUIBase* object)
{
    if (object == nullptr)
        return nullptr;

    // Each kind's editor joins here as it is built: a dynamic_cast to the data type, then the
    // editor bound to it.
    if (auto* b = dynamic_cast<MultiChannelAudioBuffer*> (object))
    {
        // With multi-sample sets to choose from, the editor that offers them; a buffer that
        // can only hold a single sample gets its display alone.
        if (!b->getAvailableXYZProviders().isEmpty())
        {
            auto* e = new XYZMultiChannelAudioBufferEditor();
            e->setComplexDataUIBase (b);
            return e;
        }

        auto* d = new MultiChannelAudioBufferDisplay();
        d->setComplexDataUIBase (b);
        return d;
    }

    if (auto* f = dynamic_cast<FilterDataObject*> (object))
    {
        auto* g = new FilterGraph (0);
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
    ComplexDataEditorFactory::set (&createEditorFor);
}

} // namespace vezu::ComplexDataEditors
