/*
 * Two ramps that add their value to the audio and offer it as modulation. The free ramp keeps a
 * position and a step per voice: setters turn period, loop start and gate into those fields, and
 * rendering adds the step sample by sample. The clock ramp keeps a single position in musical
 * time, moved by the relay's tempo and transport calls and read through two factors that
 * updateSpeed derives. In both, the sample rate has to be known before a step can be worked out,
 * so prepare stores it first and derives the steps afterwards.
 */
#include "radedodade/nodes/core/RampNodes.h"

#include "radedodade/core/OpaqueNode.h"
#include "radedodade/core/PropertyIds.h"
#include "runtime/converters/TempoSyncer.h"

#include <cmath>

namespace radedodade::core
{

//==============================================================================
template <int NV> juce::Identifier ramp<NV>::getNodeTypeId()
{
    static const juce::Identifier id ("ramp");
    return id;
}

template <int NV> ramp<NV>::ramp() : polyphonic_base (getNodeTypeId())
{
    NodePropertyRegistry::addNodeToProperty (getNodeTypeId(), PropertyIds::UseRingBuffer);
}

template <int NV> void ramp<NV>::prepare (PrepareSpecs specs)
{
    sampleRate = specs.sampleRate;
    states.prepare (specs.voiceIndex);
    display.prepare (specs);
    // Comes last because it reads the stored rate and writes into the voice states prepared above.
    applyPeriod();
}

template <int NV> void ramp<NV>::reset() noexcept
{
    states.forEachAddressed ([] (State& s) { s.uptime = 0.0; });
}

template <int NV> void ramp<NV>::process (ProcessDataDyn& data) noexcept
{
    auto& s = states.getCurrent();

    if (s.active)
    {
        double c = s.uptime;

        for (int ch = 0; ch < data.numChannels; ++ch)
        {
            // Each channel starts again from the stored position, so all channels carry the same
            // ramp; only the end position is written back after the loop.
            c = s.uptime;
            auto* samples = data.channels[ch];

            for (int i = 0; i < data.numSamples; ++i)
            {
                // The excess above 1 is dropped, not carried over: with a step of 0.3 and a loop
                // start of 0 the samples run 0, 0.3, 0.6, 0.9, 0.
                if (c > 1.0)
                    c = s.loopStart;

                samples[i] += (float) c;
                c += s.uptimeDelta;
            }
        }

        if (data.numChannels > 0)
            s.uptime = c;

        // After a block the modulation value is the position the next block starts from, whereas a
        // frame reports the value it has just added.
        s.modValue = (float) s.uptime;
        s.modChanged = true;
    }

    display.updateBuffer (s.uptime, data.numSamples);
}

template <int NV> void ramp<NV>::processFrameData (float* frame, int numChannels) noexcept
{
    auto& s = states.getCurrent();

    if (!s.active)
        return;

    auto v = s.uptime;
    s.uptime += s.uptimeDelta;

    if (v > 1.0)
    {
        v = s.loopStart;
        s.uptime = s.loopStart;
    }

    for (int i = 0; i < numChannels; ++i)
        frame[i] += (float) v;

    s.modValue = (float) v;
    s.modChanged = true;
    display.updateBuffer (v, 1);
}

template <int NV> bool ramp<NV>::handleModulation (double& value) noexcept
{
    if constexpr (NV > 1)
    {
        auto* h = states.getPolyHandler();

        if (h == nullptr || h->getVoiceIndex() == -1)
            return false;
    }

    auto& s = states.getCurrent();

    if (!s.modChanged)
        return false;

    // The flag belongs to the voice, so reading one voice's value does not use up that of another.
    s.modChanged = false;
    value = (double) s.modValue;
    return true;
}

template <int NV> void ramp<NV>::applyPeriod()
{
    if (sampleRate <= 0.0)
        return;

    // Step per sample as a share of the whole ramp: 100 ms at 44100 Hz gives 1 / 0.1 / 44100,
    // about 0.000227. The inner limit keeps the divisor from getting near zero, the outer one
    // keeps the ramp moving however long the period is.
    const auto delta = juce::jmax (1.0 / juce::jmax (periodTime * 0.001, 0.00001) / sampleRate, 1.0e-7);
    states.forEachAddressed ([delta] (State& s) { s.uptimeDelta = delta; });
}

template <int NV> void ramp<NV>::setPeriodTime (double milliseconds)
{
    // Written as a negation so that NaN is refused along with zero and negative times; the
    // previous period then stays in force.
    if (!(milliseconds > 0.0))
        return;

    periodTime = milliseconds;
    applyPeriod();
}

template <int NV> void ramp<NV>::setLoopStart (double v)
{
    const auto start = juce::jlimit (0.0, 1.0, v);
    states.forEachAddressed ([start] (State& s) { s.loopStart = start; });
}

template <int NV> void ramp<NV>::setGate (double v)
{
    const bool on = v > 0.5;

    states.forEachAddressed (
        [on] (State& s)
        {
            // Only a change of the gate restarts the ramp, so repeating the same value leaves a
            // running ramp alone. The restart is at 0, not at the loop start, which applies from
            // the first wrap onwards.
            if (s.active != on)
            {
                s.active = on;
                s.uptime = 0.0;
            }
        });
}

template <int NV> void ramp<NV>::createParameters (ParameterDataList& list)
{
    list.add (
        createParameterData<&ramp::setPeriodTime> (*this, 0, "PeriodTime", ParameterRange (0.1, 1000.0, 0.1), 100.0));
    list.add (createParameterData<&ramp::setLoopStart> (*this, 1, "LoopStart", ParameterRange (0.0, 1.0), 0.0));
    list.add (createParameterData<&ramp::setGate> (*this, 2, "Gate", ParameterRange (0.0, 1.0), 1.0));
}

// The member definitions live in this source file, so other voice counts would not link without a
// line here.
template class ramp<1>;
template class ramp<256>;

//==============================================================================
template <int NV> juce::Identifier clock_ramp<NV>::getNodeTypeId()
{
    static const juce::Identifier id ("clock_ramp");
    return id;
}

template <int NV> clock_ramp<NV>::clock_ramp() : polyphonic_base (getNodeTypeId())
{
    NodePropertyRegistry::addNodeToProperty (getNodeTypeId(), PropertyIds::IsProcessingVezuEvent);
    NodePropertyRegistry::addNodeToProperty (getNodeTypeId(), PropertyIds::UseRingBuffer);
}

template <int NV> clock_ramp<NV>::~clock_ramp()
{
    // The relay holds a pointer to this listener and must not call it once it is destroyed.
    if (tempoSyncer != nullptr)
        tempoSyncer->removeTempoListener (this);
}

template <int NV> void clock_ramp<NV>::prepare (PrepareSpecs specs)
{
    sampleRate = specs.sampleRate;
    display.prepare (specs);

    if (tempoSyncer == nullptr && specs.voiceIndex != nullptr && specs.voiceIndex->tempoSyncer != nullptr)
    {
        tempoSyncer = specs.voiceIndex->tempoSyncer;
        tempoSyncer->addTempoListener (this);
    }

    // Every prepare syncs again: the registration above told the first rate only, so a new
    // rate would keep the old increment until the host's tempo changed.
    if (tempoSyncer != nullptr)
    {
        tempoChanged (tempoSyncer->getTempo());
        transportChanged (tempoSyncer->isPlaying(), tempoSyncer->getPpqPosition());
    }
    else
    {
        updateSpeed();
    }
}

template <int NV> void clock_ramp<NV>::updateSpeed() noexcept
{
    // A tempo of 0 counts as 120 bpm. A negative one fails the check below and leaves the previous
    // step in place.
    const auto b = bpm == 0.0 ? 120.0 : bpm;
    const auto quarter = (double) vezu::TempoSyncer::getTempoFactor (vezu::TempoSyncer::quarterIndex);

    // Quarters per sample: at 120 bpm, 44100 Hz and a quarter factor of 1 this is 1 / (0.5 *
    // 44100), about 0.0000454.
    if (sampleRate > 0.0 && b > 0.0)
        quarterDelta = 1.0 / (60.0 / b * quarter * sampleRate);

    const auto index = juce::isPositiveAndBelow (tempoIndex, vezu::TempoSyncer::numTempos)
                           ? tempoIndex
                           : vezu::TempoSyncer::quarterIndex;
    const auto length = (double) vezu::TempoSyncer::getTempoFactor (index) * multiplier;

    // Ramp cycles per quarter, so a length of 2 gives 0.5 and the ramp takes two quarters to rise.
    if (length > 0.0)
        cycleFactor = 1.0 / length;
}

template <int NV> void clock_ramp<NV>::tempoChanged (double newTempo)
{
    bpm = newTempo;
    updateSpeed();
}

template <int NV> void clock_ramp<NV>::transportChanged (bool isPlaying, double ppqPosition)
{
    clockRunning = isPlaying;

    // A stop leaves the position untouched; a start takes over the host's.
    if (isPlaying)
        transportJumped (ppqPosition);
}

template <int NV> void clock_ramp<NV>::transportJumped (double ppqPosition)
{
    // The jump target goes into the offset and the count since then restarts, so their sum is the
    // musical position.
    positionOffset = ppqPosition;
    position = 0.0;
}

template <int NV> void clock_ramp<NV>::setTempo (double v)
{
    tempoIndex = (int) v;
    updateSpeed();
}

template <int NV> void clock_ramp<NV>::setMultiplier (double v)
{
    multiplier = v;
    updateSpeed();
}

template <int NV> float clock_ramp<NV>::getNextValue() noexcept
{
    // The mode is also the index: slot 0 still holds the last ramp value (or 0 after a reset),
    // slots 1 and 2 the constants 0 and 1.
    if (!clockRunning)
        return outputs[(size_t) inactiveMode];

    double v;

    if (continuousUpdate)
    {
        // Here the position is summed up in cycles, so a new tempo or multiplier changes the speed
        // from now on without rescaling the distance already covered since the last jump.
        position += quarterDelta * cycleFactor;
        v = position + positionOffset * cycleFactor;
    }
    else
    {
        position += quarterDelta;
        // Here the position is summed up in quarters and scaled as a whole, so a new factor moves
        // the ramp to where it would be on the musical grid. Three quarters after a jump to 0,
        // changing the factor from 1 to 0.5 gives 1.5, an output of 0.5.
        v = (double) ((float) (position + positionOffset) * (float) cycleFactor);
    }

    outputs[0] = std::fmod ((float) v, 1.0f);
    return outputs[0];
}

template <int NV> void clock_ramp<NV>::process (ProcessDataDyn& data) noexcept
{
    auto* first = data.numChannels > 0 ? data.channels[0] : nullptr;

    for (int i = 0; i < data.numSamples; ++i)
    {
        // Called for every sample even without a channel or with a gain of 0, because this call is
        // what advances the clock position.
        const auto v = getNextValue();

        if (first != nullptr)
            first[i] += v * addToSignalGain;
    }

    display.updateBuffer ((double) getOutput(), data.numSamples);
}

template <int NV> void clock_ramp<NV>::processFrameData (float* frame) noexcept
{
    frame[0] += getNextValue() * addToSignalGain;
    display.updateBuffer ((double) getOutput(), 1);
}

template <int NV> bool clock_ramp<NV>::handleModulation (double& value) noexcept
{
    value = (double) getOutput();
    return true;
}

template <int NV> void clock_ramp<NV>::createParameters (ParameterDataList& list)
{
    auto named = [] (ParameterData p, const juce::StringArray& names, double defaultValue)
    {
        p.setValueNames (names);
        p.info.defaultValue = (float) defaultValue;
        return p;
    };

    const auto tempoNames = vezu::TempoSyncer::getTempoNames();
    // The default is looked up by name and falls back to the relay's own index if the list has no
    // such entry.
    const auto quarter = tempoNames.indexOf ("1/4");

    list.add (named (createParameterData<&clock_ramp::setTempo> (*this, 0, "Tempo"), tempoNames,
                     quarter >= 0 ? quarter : vezu::TempoSyncer::quarterIndex));
    list.add (
        createParameterData<&clock_ramp::setMultiplier> (*this, 1, "Multiplier", ParameterRange (1.0, 16.0, 1.0), 1.0));
    list.add (named (createParameterData<&clock_ramp::setAddToSignal> (*this, 2, "AddToSignal"), { "No", "Yes" }, 0.0));
    list.add (named (createParameterData<&clock_ramp::setUpdateMode> (*this, 3, "UpdateMode"),
                     { "Continuous", "Synced" }, 1.0));
    // The order of these names has to match InactiveMode, since the setter turns the value
    // straight into an index.
    list.add (named (createParameterData<&clock_ramp::setInactive> (*this, 4, "Inactive"), { "Current", "Zero", "One" },
                     0.0));
}

template class clock_ramp<1>;
template class clock_ramp<256>;

} // namespace radedodade::core
