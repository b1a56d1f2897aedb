// What knobs ask of a modulated parameter: its modulation range for display, and a drag that
// moves every member's intensity at once. Each query finds its chain through the module a knob
// is bound to, or holds it.
//
// Message thread.
#pragma once

#include "processors/modulators/ModulatorChain.h"

namespace vezu
{

struct ModulationDisplayValue::QueryFunction : public juce::ReferenceCountedObject
{
    using Ptr = juce::ReferenceCountedObjectPtr<QueryFunction>;

    ~QueryFunction() override = default;

    /** Begin records the members' intensities; later calls move them by delta / 3. False for an
        inactive chain. The modulators' own description names the drag operation onDrag; the
        interface query summaries call it scaleModulation and onModulationDrag. */
    virtual bool onDrag (Processor* module, bool begin, double delta);
    virtual ModulationDisplayValue getDisplayValue (Processor* module, double value,
                                                    juce::NormalisableRange<double> range) = 0;

protected:
    /** The chain a query reads for the module. */
    virtual ModulatorChain* getChain (Processor* module) = 0;
};

/** Reads the chain it was made for. */
class ModulatorChain::SelfQueryFunction : public ModulationDisplayValue::QueryFunction
{
public:
    explicit SelfQueryFunction (ModulatorChain* c) : chain (c) {}

    ModulationDisplayValue getDisplayValue (Processor*, double value, juce::NormalisableRange<double> range) override;

protected:
    ModulatorChain* getChain (Processor*) override { return dynamic_cast<ModulatorChain*> (chain.get()); }

private:
    juce::WeakReference<Processor> chain;
};

/** Reads child module N of the module asked. */
template <int N> class ModulatorChain::GetModulationOutput : public ModulationDisplayValue::QueryFunction
{
public:
    ModulationDisplayValue getDisplayValue (Processor* module, double value,
                                            juce::NormalisableRange<double> range) override
    {
        if (auto* c = getChain (module))
            return c->getModulationRangeForValue (value, range);

        ModulationDisplayValue d;
        d.normalisedValue = range.convertTo0to1 (value);
        return d;
    }

protected:
    ModulatorChain* getChain (Processor* module) override
    {
        return module != nullptr ? dynamic_cast<ModulatorChain*> (module->getChildProcessor (N)) : nullptr;
    }
};

/** A sound generator's gain (child 1) in decibels, and its pitch (child 2) in semitones. */
struct ModulatorChain::SpecialQueryFunctions
{
    class GainModulation : public ModulatorChain::GetModulationOutput<1>
    {
    public:
        ModulationDisplayValue getDisplayValue (Processor* module, double value,
                                                juce::NormalisableRange<double> range) override;
    };

    class PitchModulation : public ModulatorChain::GetModulationOutput<2>
    {
    public:
        ModulationDisplayValue getDisplayValue (Processor* module, double value,
                                                juce::NormalisableRange<double> range) override;
    };
};

} // namespace vezu
