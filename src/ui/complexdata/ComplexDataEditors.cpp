#include "ui/complexdata/ComplexDataEditors.h"

#include "runtime/containers/ComplexDataEditorFactory.h"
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
        auto* d = new MultiChannelAudioBufferDisplay();
        d->setComplexDataUIBase (b);
        return d;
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
