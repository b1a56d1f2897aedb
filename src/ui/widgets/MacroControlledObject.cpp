#include "ui/widgets/MacroControlledObject.h"

#include "control/ModuleHost.h"
#include "processors/core/Processor.h"
#include "runtime/dispatch/RootObject.h"

namespace vezu
{

struct MacroControlledObject::AttributeFollower : public Processor::AttributeListener
{
    AttributeFollower (MacroControlledObject& o, Processor& p)
        : Processor::AttributeListener (p.getDispatcher().getManager().getRootObject()), owner (o)
    {
    }

    void attributeChanged (Processor* p, int index) override
    {
        // The whole index: control 260 is not control 4.
        if (p == owner.getProcessor() && index == owner.getAttributeIndex())
            owner.updateValue (juce::sendNotificationSync);
    }

    MacroControlledObject& owner;
};

MacroControlledObject::UndoableControlEvent::UndoableControlEvent (Processor* p, int i, float oldV, float newV)
    : processor (p), index (i), oldValue (oldV), newValue (newV)
{
}

bool MacroControlledObject::UndoableControlEvent::apply (float v)
{
    auto* p = processor.get();

    if (p == nullptr)
        return false;

    p->setAttribute (index, v, juce::sendNotificationAsync);
    return true;
}

MacroControlledObject::MacroControlledObject() = default;
MacroControlledObject::~MacroControlledObject() = default;

void MacroControlledObject::setup (Processor* p, int index, const juce::String& n)
{
    follower = nullptr;
    processor = p;
    name = n;

    if (index != -1)
    {
        attributeIndex = index;

        if (p != nullptr && juce::isPositiveAndBelow (index, 65536))
        {
            follower = std::make_unique<AttributeFollower> (*this, *p);
            follower->registerAt (p, { (juce::uint16) index }, dispatch::DispatchType::sendNotificationAsync);
        }
    }

    updateValue (juce::sendNotificationSync);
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

juce::UndoManager* MacroControlledObject::getUndoManager() const
{
    auto* p = processor.get();
    return p != nullptr && p->getModuleHost() != nullptr ? p->getModuleHost()->getControlUndoManager() : nullptr;
}

void MacroControlledObject::beginGesture()
{
    if (auto* um = getUndoManager(); um != nullptr && useUndoManager)
        um->beginNewTransaction();

    inGesture = true;
}

void MacroControlledObject::setAttributeWithUndo (float newValue, bool useCustomOldValue, float customOldValue)
{
    if (showingValue)
        return;

    auto* p = processor.get();

    if (p == nullptr)
        return;

    if (auto* um = getUndoManager(); um != nullptr && useUndoManager)
    {
        const auto oldValue = useCustomOldValue ? customOldValue : p->getAttribute (attributeIndex);

        if (!inGesture)
            um->beginNewTransaction();

        um->perform (new UndoableControlEvent (p, attributeIndex, oldValue, newValue));
        return;
    }

    // Notified all the same: another widget of the attribute would go stale otherwise.
    p->setAttribute (attributeIndex, newValue, juce::sendNotificationAsync);
}

} // namespace vezu
