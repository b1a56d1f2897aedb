/*
 * Writes either value to one attribute of a weakly held module, so an undo after the module's
 * deletion does nothing and returns false.
 */
#include "processors/core/UndoableControlEvent.h"

#include "processors/core/Processor.h"

namespace vezu
{

UndoableControlEvent::UndoableControlEvent (Processor* p, int i, float oldV, float newV)
    : processor (p), index (i), oldValue (oldV), newValue (newV)
{
}

bool UndoableControlEvent::apply (float v)
{
    auto* p = processor.get();

    if (p == nullptr)
        return false;

    p->setAttribute (index, v, juce::sendNotificationAsync);
    return true;
}

} // namespace vezu
