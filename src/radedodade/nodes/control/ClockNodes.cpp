/*
 * Produces control values from time: a countdown in samples, a note length in milliseconds and a
 * position within a musical loop. The timer asks its source for a value at each tick, and the
 * tempo node recomputes its time from tempo and parameters; both hold this state per voice and
 * hand a change on through handleModulation, which reports it once. Setters act on the addressed
 * voices, while tick and handleModulation work on the current one. The loop position is a single
 * state, refreshed on transport events and parameter changes.
 */
#include "radedodade/nodes/control/ClockNodes.h"

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodeBase.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/OpaqueNode.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/nodes/control/RandomSequence.h"
#include "runtime/converters/TempoSyncer.h"

#include <cmath>

namespace radedodade::control
{

namespace
{
/** A parameter value as an index: truncated, non-finite values give 0. */
int toIndex (double v) noexcept
{
    // Limited before the cast, because converting a double outside the int range is undefined. 2.9
    // gives 2 and -5 gives -1, so a caller can still tell an index below the table.
    return std::isfinite (v) ? (int) juce::jlimit (-1.0, 100.0, v) : 0;
}
} // namespace

//==============================================================================
void diza_timer::initialise (NodeBase* node)
{
    OptionalDizaSource::initialise (node);
    SelectableMode::initialise (node);
}

juce::Identifier diza_timer::getId() const
{
    static const juce::Identifier id ("timer");
    return id;
}

void diza_timer::onModeChange (const juce::String& newMode)
{
    // The base class handles the new mode first, since resetToggleState below asks for the mode
    // index.
    SelectableMode::onModeChange (newMode);

    // Without a node or network only the clearing of errors is skipped; the toggle is still reset.
    if (auto* n = parentNode.get())
        if (auto* network = n->getRootNetwork())
            network->getErrorHandler().removeError (n, Error::AllClearable);

    resetToggleState();
}

void diza_timer::resetToggleState() noexcept
{
    if (getModeIndex() == 1)
        toggleState.forEachAddressed ([] (shared_value<double>& s) { s = 0.0; });
}

// Not a plain getter: mode 1 flips the toggle and mode 2 draws the next random number on each
// call. Callers therefore fetch one value per event and share it. After resetToggleState, mode 1
// gives 1, 0, 1 and so on; mode 0 gives 1 each time and an unknown mode gives 0.
double diza_timer::getTimerValue() noexcept
{
    double v = 0.0;

    switch (getModeIndex())
    {
    case 0:
        v = 1.0;
        break;
    case 1:
        // The state last flipped: without a current voice every voice flips, and the current
        // state would be voice 0's, whatever the others hold.
        toggleState.forEachAddressed (
            [&v] (shared_value<double>& s)
            {
                s = 1.0 - s.get();
                v = s.get();
            });
        break;
    case 2:
        v = random_sequence::getShared().next();
        break;
    default:
        break;
    }

    // The value is stored before the flag is raised, so the flag announces a value already in
    // place.
    lastValue = v;
    displayFlag = true;
    return v;
}

//==============================================================================
template <int NV> juce::Identifier timer<NV>::getNodeTypeId()
{
    static const juce::Identifier id ("timer");
    return id;
}

template <int NV>
timer<NV>::timer() : polyphonic_base (getNodeTypeId()), templated_mode (getNodeTypeId(), "timer_logic")
{
    NodePropertyRegistry::addNodeToProperty (getNodeTypeId(), PropertyIds::TemplateArgumentIsPolyphonic);
    NodePropertyRegistry::addNodeToProperty (getNodeTypeId(), PropertyIds::IsOptionalDizaNode);
}

template <int NV> void timer<NV>::prepare (PrepareSpecs specs)
{
    // An unset rate keeps the previous one; a rate of 0 would turn every interval into 0 samples.
    if (specs.sampleRate > 0.0)
        sampleRate = specs.sampleRate;

    states.prepare (specs.voiceIndex);
    source.prepare (specs.voiceIndex);

    // Each voice's interval was counted at the rate known when it was set.
    for (auto& s : states)
        s.samplesBetweenTicks = (int) std::nearbyint (s.intervalMs.get() * 0.001 * sampleRate);
}

template <int NV> void timer<NV>::reset()
{
    // Resetting the toggle first makes mode 1 start with 1. The value is then fetched once outside
    // the loop, because a call per voice would flip the toggle again each time.
    source.resetToggleState();
    const double v = source.getTimerValue();

    states.forEachAddressed (
        [v] (State& s)
        {
            s.samplesLeft = s.samplesBetweenTicks.get();
            s.value = v;
            s.changed = 1;
        });
}

// Counts the current voice down by one block and ticks at most once per call. With an interval of
// 1000 and 100 samples left, a block of 256 gives -156, ticks, and leaves 844: the overshoot is
// carried over, so the ticks do not drift. An interval of 0 leaves 0 and ticks on each call.
template <int NV> void timer<NV>::tick (int numSamples) noexcept
{
    auto& s = states.getCurrent();

    if (!s.active)
        return;

    int left = s.samplesLeft - numSamples;

    if (left <= 0)
    {
        s.value = source.getTimerValue();
        s.changed = 1;

        // An interval shorter than the call would fall further behind on every call: it starts
        // again from the full interval instead.
        left += s.samplesBetweenTicks;

        if (left <= 0)
            left = s.samplesBetweenTicks;
    }

    s.samplesLeft = left;
}

template <int NV> bool timer<NV>::handleModulation (double& v) noexcept
{
    auto& s = states.getCurrent();

    // The cheap read settles the usual case of no change. The exchange then claims the flag, so
    // one change is reported once even if two callers meet here.
    if (s.changed.get() == 0 || s.changed.exchange (0) == 0)
        return false;

    // Read after the flag was cleared. Writers set the value first and the flag second, so a tick
    // arriving in between raises the flag again and is not lost.
    v = s.value;
    return true;
}

template <int NV> void timer<NV>::setActive (double v)
{
    const bool on = v > 0.5;
    // Fetched once ahead of the loop so that all voices switched by this call get the same value.
    const double next = source.getTimerValue();

    states.forEachAddressed (
        [&] (State& s)
        {
            // Voices already in the requested state keep their countdown; sending the same value
            // again does not restart them. A switch in either direction emits a value.
            if (s.active.get() != on)
            {
                s.value = next;
                s.active = on;
                s.samplesLeft = s.samplesBetweenTicks.get();
                s.changed = 1;
            }
        });
}

template <int NV> void timer<NV>::setInterval (double milliseconds)
{
    // The upper limit keeps the sample count inside an int: 1e7 ms at 192 kHz is 1.92e9.
    // Non-finite input counts as 0.
    const double ms = std::isfinite (milliseconds) ? juce::jlimit (0.0, 1.0e7, milliseconds) : 0.0;
    // 500 ms at 48000 Hz is 24000 samples.
    const auto samples = (int) std::nearbyint (ms * 0.001 * sampleRate);

    states.forEachAddressed (
        [ms, samples] (State& s)
        {
            // The milliseconds are kept beside the sample count so that prepare can recount them
            // at a new rate. samplesLeft is not touched, so a running countdown finishes at its
            // old length.
            s.intervalMs = ms;
            s.samplesBetweenTicks = samples;
        });
}

template <int NV> void timer<NV>::createParameters (ParameterDataList& list)
{
    list.add (createParameterData<&timer::setActive> (*this, 0, "Active", ParameterRange (0.0, 1.0, 1.0), 1.0));
    list.add (
        createParameterData<&timer::setInterval> (*this, 1, "Interval", ParameterRange (0.0, 2000.0, 0.1), 500.0));
}

// The template bodies are in this source file, so the monophonic and the 256-voice form are both
// instantiated here.
template class timer<1>;
template class timer<256>;

//==============================================================================
clock_base::~clock_base()
{
    // The syncer holds a pointer to this listener and must not call it after destruction.
    if (tempoSyncer != nullptr)
        tempoSyncer->removeTempoListener (this);
}

void clock_base::attachTo (PrepareSpecs specs)
{
    // Attaches only once: prepare can run repeatedly, and the null test keeps the first syncer and
    // prevents a second registration. Without a voice handler or syncer nothing happens, and a
    // later prepare tries again.
    if (tempoSyncer == nullptr && specs.voiceIndex != nullptr && specs.voiceIndex->tempoSyncer != nullptr)
    {
        tempoSyncer = specs.voiceIndex->tempoSyncer;
        tempoSyncer->addTempoListener (this);
    }
}

//==============================================================================
template <int NV> juce::Identifier tempo_sync<NV>::getNodeTypeId()
{
    static const juce::Identifier id ("tempo_sync");
    return id;
}

template <int NV>
tempo_sync<NV>::tempo_sync() : polyphonic_base (getNodeTypeId()), no_mod_normalisation (getNodeTypeId(), {})
{
    NodePropertyRegistry::addNodeToProperty (getNodeTypeId(), PropertyIds::IsProcessingVezuEvent);
}

template <int NV> void tempo_sync<NV>::prepare (PrepareSpecs specs)
{
    attachTo (specs);
    states.prepare (specs.voiceIndex);
}

// Derives the output time from the other fields of the state. When enabled, a quarter note at 120
// bpm lasts 500 ms and a multiplier of 3 makes it 1500 ms. When disabled, the unsynced time is
// used as it is, without the multiplier.
template <int NV> void tempo_sync<NV>::State::refresh() noexcept
{
    if (enabled)
        currentTempoMilliseconds =
            (double) vezu::TempoSyncer::getTempoInMilliSeconds (bpm, tempoIndex) * multiplier.get();
    else
        currentTempoMilliseconds = unsyncedTime.get();
}

template <int NV> bool tempo_sync<NV>::handleModulation (double& v) noexcept
{
    // Outside a voice, the current state of a polyphonic node would be that of voice 0, and
    // reading it here would use up that voice's change.
    if (NV > 1 && states.getVoiceIndex() < 0)
        return false;

    auto& s = states.getCurrent();
    const double current = s.currentTempoMilliseconds;

    // Exact comparison is right here, as the last value is a copy of an earlier result and not a
    // separate calculation. Each voice remembers its own, so each one reports a new tempo.
    if (current == s.lastTempoMilliseconds.get())
        return false;

    s.lastTempoMilliseconds = current;
    v = current;
    return true;
}

template <int NV> void tempo_sync<NV>::tempoChanged (double newTempo)
{
    update ([newTempo] (State& s) { s.bpm = newTempo; });
}

template <int NV> void tempo_sync<NV>::setTempo (double v)
{
    // Indexes below the table count as its first note value, those past it as its last.
    const int index = juce::jlimit (0, vezu::TempoSyncer::numTempos - 1, toIndex (v));
    update ([index] (State& s) { s.tempoIndex = index; });
}

template <int NV> void tempo_sync<NV>::setMultiplier (double v)
{
    // Values up to 32 are accepted although the parameter's range ends at 16. 0 and non-finite
    // input both give 1.
    const double m = std::isfinite (v) ? juce::jlimit (1.0, 32.0, v) : 1.0;
    update ([m] (State& s) { s.multiplier = m; });
}

template <int NV> void tempo_sync<NV>::setEnabled (double v)
{
    update ([v] (State& s) { s.enabled = v > 0.5; });
}

template <int NV> void tempo_sync<NV>::setUnsyncedTime (double v)
{
    update ([v] (State& s) { s.unsyncedTime = v; });
}

template <int NV> typename tempo_sync<NV>::UIData tempo_sync<NV>::getUIData() const
{
    // The display gets the first state whichever voice is current. The cast only gives access to
    // it from a const method; nothing is written through it.
    auto& s = const_cast<PerVoiceData<State, NV>&> (states)[0];
    return { s.currentTempoMilliseconds, s.unsyncedTime, s.multiplier, s.bpm, s.enabled, s.tempoIndex };
}

template <int NV> void tempo_sync<NV>::createParameters (ParameterDataList& list)
{
    auto tempo = createParameterData<&tempo_sync::setTempo> (*this, 0, "Tempo", ParameterRange (0.0, 18.0, 1.0), 0.0);
    tempo.setValueNames (vezu::TempoSyncer::getTempoNames());
    list.add (tempo);
    list.add (
        createParameterData<&tempo_sync::setMultiplier> (*this, 1, "Multiplier", ParameterRange (1.0, 16.0, 1.0), 1.0));
    list.add (createParameterData<&tempo_sync::setEnabled> (*this, 2, "Enabled", ParameterRange (0.0, 1.0, 1.0), 0.0));
    list.add (createParameterData<&tempo_sync::setUnsyncedTime> (*this, 3, "UnsyncedTime",
                                                                 ParameterRange (0.0, 1000.0, 0.1), 200.0));
}

template class tempo_sync<1>;
template class tempo_sync<256>;

//==============================================================================
template <int NV> juce::Identifier transport<NV>::getNodeTypeId()
{
    static const juce::Identifier id ("transport");
    return id;
}

template class transport<1>;
template class transport<256>;

//==============================================================================
template <int NV> juce::Identifier ppq<NV>::getNodeTypeId()
{
    static const juce::Identifier id ("ppq");
    return id;
}

template <int NV> void ppq<NV>::transportChanged (bool isPlaying, double ppqPosition)
{
    // Stopping keeps the last position; starting takes over the new one just as a jump does.
    if (isPlaying)
        transportJumped (ppqPosition);
}

template <int NV> void ppq<NV>::transportJumped (double ppqPosition)
{
    // A NaN or infinite position would make fmod return NaN, so the last good position stays.
    if (std::isfinite (ppqPosition))
    {
        position = ppqPosition;
        refresh();
    }
}

// Must run after each change of position, tempo or multiplier, as both results are derived from
// these. With a loop length of 4, position 9 leaves a remainder of 1 and is normalised to 0.25.
template <int NV> void ppq<NV>::refresh() noexcept
{
    double length = (double) vezu::TempoSyncer::getTempoFactor (tempoIndex) * multiplier.get();

    // A zero length would be divided by below.
    if (length == 0.0)
        length = 1.0;

    loopLength = length;
    normalisedPosition = std::fmod (position.get(), length) / length;
}

template <int NV> void ppq<NV>::setTempo (double v)
{
    // Indexes past the table count as "1/4".
    tempoIndex = toIndex (v);
    refresh();
}

template <int NV> void ppq<NV>::setMultiplier (double v)
{
    // The limit is 64 here, against 32 in tempo_sync, though both parameters offer 1 to 16.
    multiplier = std::isfinite (v) ? juce::jlimit (1.0, 64.0, v) : 1.0;
    refresh();
}

template <int NV> void ppq<NV>::createParameters (ParameterDataList& list)
{
    // The default is looked up by name, so it stays a quarter note wherever the table holds it.
    auto tempo = createParameterData<&ppq::setTempo> (*this, 0, "Tempo", ParameterRange (0.0, 18.0, 1.0),
                                                      (double) vezu::TempoSyncer::getTempoIndex ("1/4"));
    tempo.setValueNames (vezu::TempoSyncer::getTempoNames());
    list.add (tempo);
    list.add (createParameterData<&ppq::setMultiplier> (*this, 1, "Multiplier", ParameterRange (1.0, 16.0, 1.0), 1.0));
}

template class ppq<1>;
template class ppq<256>;

} // namespace radedodade::control
