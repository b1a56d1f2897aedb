// A write of a module attribute that an undo manager can take back.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vezu
{

class Processor;

/** Sets the attribute through the module (its listeners hear it) both ways. */
class UndoableControlEvent : public juce::UndoableAction
{
public:
    UndoableControlEvent (Processor* p, int index, float oldValue, float newValue);

    /** Both false once the module is gone. */
    bool perform() override { return apply (newValue); }
    bool undo() override { return apply (oldValue); }

private:
    bool apply (float v);

    juce::WeakReference<Processor> processor;
    int index;
    float oldValue, newValue;
};

} // namespace vezu
