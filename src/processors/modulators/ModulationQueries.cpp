/*
 * Translates the state of a modulator chain into the normalised positions a control draws, and
 * connects chains to a runtime target. The query functions look up their chain, start from the
 * plain position of the control's value and add modulation only where a chain is there to supply
 * it. The target source collects chains first, then publishes them as a table of slots when a
 * target connects, and the same list later serves the query functions for single parameters.
 */
#include "processors/modulators/ModulationQueries.h"

#include "processors/synth/ModulatorSynth.h"

#include <cmath>

namespace vezu
{

bool ModulationDisplayValue::QueryFunction::onDrag (Processor* module, bool begin, double delta)
{
    auto* c = getChain (module);
    return c != nullptr && Processor::offsetChainIntensities (*c, begin, delta);
}

ModulationDisplayValue ModulatorChain::SelfQueryFunction::getDisplayValue (Processor*, double value,
                                                                           juce::NormalisableRange<double> range)
{
    if (auto* c = getChain (nullptr))
        return c->getModulationRangeForValue (value, range);

    // Without a chain the control still gets its unmodulated position.
    ModulationDisplayValue d;
    d.normalisedValue = range.convertTo0to1 (value);
    return d;
}

ModulationDisplayValue
ModulatorChain::SpecialQueryFunctions::GainModulation::getDisplayValue (Processor* module, double value,
                                                                        juce::NormalisableRange<double> range)
{
    ModulationDisplayValue d;
    d.normalisedValue = range.convertTo0to1 (value);
    auto* c = getChain (module);

    if (c == nullptr || !c->isActive())
        return d;

    d.active = true;

    // At the lower end of the range the product below would be 0 anyway, so the scale value keeps
    // its default.
    if (d.normalisedValue > 0.0)
    {
        const double shown = c->getDisplayValue();
        // The logarithm is taken only of positive values, and silence is shown as -100 dB. A
        // display value of 0.5 gives about -6 dB; in a linear range of -100 to 0 that is position
        // 0.94, and a control at 0.8 then shows about 0.75.
        const double db = shown > 0.0 ? juce::jmax (-100.0, 20.0 * std::log10 (shown)) : -100.0;
        d.scaleValue = range.convertTo0to1 (range.snapToLegalValue (db)) * d.normalisedValue;
    }

    return d;
}

ModulationDisplayValue
ModulatorChain::SpecialQueryFunctions::PitchModulation::getDisplayValue (Processor* module, double value,
                                                                         juce::NormalisableRange<double> range)
{
    ModulationDisplayValue d;
    const double a = range.convertTo0to1 (value);
    d.normalisedValue = d.scaleValue = a;
    auto* c = getChain (module);

    if (c == nullptr)
        return d;

    d.active = c->isActive();

    const double width = range.end - range.start;
    // Intensity 1 stands for 12 units of the range. In a range of -12 to 12 it therefore covers
    // 0.5 of the width, and an empty range gives 0 instead of a division by zero.
    const double g = width != 0.0 ? 12.0 / width : 0.0;
    double lo = a, hi = a;

    for (auto* mod : c->getModulatorHandler().activeAllList)
    {
        auto* m = Modulator::asModulation (mod);

        if (m == nullptr || mod->isBypassed())
            continue;

        const double x = m->getIntensity() * g;

        // Bipolar modulation reaches both ways whatever the sign of its intensity, unipolar only
        // in the direction of the sign. At a = 0.5 with g = 0.5, unipolar intensities of 0.5 and
        // -0.25 give 0.375 to 0.75.
        if (m->isBipolar())
        {
            lo -= std::abs (x);
            hi += std::abs (x);
        }
        else if (x > 0.0)
            hi += x;
        else
            lo += x;
    }

    // Clamped only after all modulators are summed, so the result does not depend on their order.
    d.modulationMin = juce::jlimit (0.0, 1.0, lo);
    d.modulationMax = juce::jlimit (0.0, 1.0, hi);
    d.modulationMin = juce::jmin (d.modulationMin, d.modulationMax);

    auto* synth = dynamic_cast<ModulatorSynth*> (module);

    // The factor is turned into semitones, 2 becoming 12, and addValue is the distance from a to
    // that position. The check for a positive value protects the logarithm.
    if (synth != nullptr && synth->getNumActiveVoices() > 0 && c->getDisplayValue() > 0.0f)
        d.addValue =
            range.convertTo0to1 (range.snapToLegalValue (12.0 * std::log2 ((double) c->getDisplayValue()))) - a;
    else
    {
        // With no voice sounding there is no current value to show, but the reachable range
        // computed above is kept.
        d.active = false;
        d.addValue = 0.0;
    }

    return d;
}

} // namespace vezu

#include "processors/modulators/ExtraModulatorRuntimeTargetSource.h"

namespace vezu
{

void ModulatorChain::ExtraModulatorRuntimeTargetSource::addModulationChains (
    const juce::OwnedArray<BufferedChain>& ownerChains, int firstIndex)
{
    // Positions in the chains list count from firstIndex: with five owner chains and firstIndex 2,
    // position 0 is owner chain 2 and position 2 is owner chain 4. Another call appends to the
    // list.
    firstChainIndex = firstIndex;

    for (int i = juce::jmax (0, firstIndex); i < ownerChains.size(); ++i)
    {
        auto* c = ownerChains[i];
        c->setIncludeMonophonicValues (true);
        c->setClampToUnitRange (true);
        c->setAlwaysCalculateMonophonic (true);
        c->disableBufferSharing();
        c->setDetectConstantBlocks (false);
        chains.add (c);
    }
}

bool ModulatorChain::ExtraModulatorRuntimeTargetSource::connect (
    bool shouldConnect, runtime_target::typed_target<radedodade::modulation::SignalSource>* target)
{
    if (chains.isEmpty() || target == nullptr)
        return false;

    if (shouldConnect)
    {
        radedodade::modulation::SignalSource table;
        // Chains beyond the number of slots do not enter the table, and a slot whose chain is null
        // keeps its default.
        const int numSlots = juce::jmin (chains.size(), radedodade::modulation::SignalSource::numSlots);

        for (int i = 0; i < numSlots; ++i)
            if (auto* c = chains[i]->getChain())
                table.slots[(size_t) i] = { &c->runtimeTargetSource, &RuntimeTargetSource::readChain };

        // The first chain's owner supplies sample rate and block size for the whole table.
        if (auto* first = chains.getFirst()->getChain(); first != nullptr && first->getOwnerProcessor() != nullptr)
        {
            auto* owner = first->getOwnerProcessor();
            table.sampleRate = owner->getSampleRate();
            table.blockSize = owner->getLargestBlockSize();
        }

        // The table is set before the target is connected, so that it is complete by the time the
        // target is on the list.
        setTable (table);

        if (!signal_source_list::connectTarget (target))
            return false;
    }
    else if (!signal_source_list::disconnectTarget (target))
    {
        return false;
    }

    // Reached only after the list accepted the change, so a failed attempt leaves the connection
    // counts as they were.
    for (auto* buffered : chains)
        if (auto* c = buffered->getChain())
            c->runtimeTargetSource.updateConnectionCount (shouldConnect, c->getLargestBlockSize());

    // A reader that went must not keep slots into chains that may go before it.
    if (!shouldConnect)
        target->onValue ({});

    return true;
}

ModulatorChain* ModulatorChain::ExtraModulatorRuntimeTargetSource::getRegisteredChain (int index) const noexcept
{
    // An index out of range yields null here, as does an entry without a chain.
    auto* c = chains[index];
    return c != nullptr ? c->getChain() : nullptr;
}

ModulationDisplayValue::QueryFunction* ModulatorChain::ExtraModulatorRuntimeTargetSource::createQueryFunction (
    const juce::uint8* chainIndexPerParameter, int numModulatedParameters, int parameterIndex) const
{
    // The start value means no chain as long as fewer than 256 are registered. A table of 255, 1
    // gives null for parameter 0 and the chain at position 1 for parameter 1.
    int index = 255;

    if (chainIndexPerParameter != nullptr && juce::isPositiveAndBelow (parameterIndex, 16) &&
        numModulatedParameters > 0)
        index = chainIndexPerParameter[parameterIndex];

    if (!juce::isPositiveAndBelow (index, chains.size()))
        return nullptr;

    // No pointer to the new object is kept here, so the caller has to take ownership.
    return new SelfQueryFunction (chains[index]->getChain());
}

} // namespace vezu
