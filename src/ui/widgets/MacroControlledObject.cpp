#include "ui/widgets/MacroControlledObject.h"

#include "processors/core/Processor.h"

namespace vezu
{

MacroControlledObject::~MacroControlledObject() = default;

void MacroControlledObject::setup (Processor* p, int index, const juce::String& n)
{
    processor = p;
    attributeIndex = index;
    name = n;
}

Processor* MacroControlledObject::getProcessor() const
{
    return processor.get();
}

void MacroControlledObject::updateValue (juce::NotificationType)
{
    auto* p = processor.get();

    if (p == nullptr)
        return;

    if (auto* c = dynamic_cast<juce::Component*> (this))
        c->setEnabled (enabledFlag);

    const juce::ScopedValueSetter<bool> svs (showingValue, true);
    showValue ((double) p->getAttribute (attributeIndex));
}

void MacroControlledObject::setAttribute (float newValue)
{
    if (showingValue)
        return;

    if (auto* p = processor.get())
        p->setAttribute (attributeIndex, newValue, juce::sendNotificationAsync);
}

} // namespace vezu
