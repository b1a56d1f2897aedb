// The run-time target that turns a parameter value into a change of a DSP object.

#pragma once

#include <juce_core/juce_core.h>

namespace radedodade::parameter
{

/** Wraps a DSP object's parameter function and the last value sent. Kinds that replace the
    sending step (target chains, the bypass target of a node) override call. */
struct dynamic_base : public juce::ReferenceCountedObject
{
    using Ptr = juce::ReferenceCountedObjectPtr<dynamic_base>;
    using Function = void (*) (void*, double);

    dynamic_base() = default;
    dynamic_base (void* object, Function function) noexcept : f (function), obj (object) {}
    ~dynamic_base() override;

    /** Stores the value and passes it unchanged to the object's function when there is one.
        Any thread, the audio thread included. */
    virtual void call (double value);

    virtual double getDisplayValue() const { return lastValue; }

    /** Stores the value without calling the function. */
    void setLastValue (double value) noexcept { lastValue = value; }

    Function f = nullptr;
    void* obj = nullptr;
    double lastValue = 0.0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (dynamic_base)
};

} // namespace radedodade::parameter
