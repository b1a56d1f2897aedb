/*
 * Turns the value stored for a note in one event data slot into a modulation signal, per voice or
 * for one shared monophonic state. startVoice copies the voice's current event into its state.
 * Each calculateBlock call then looks the value up again by that event's id, so a value written
 * while the note sounds is picked up at the next block. A changed value becomes the new target of
 * the state's ramp, whose length refreshSmoothing sets from the sample rate and the smoothing
 * time.
 */
#include "modules/modulators/EventDataEnvelope.h"

#include "processors/core/ProcessorHelpers.h"
#include "radedodade/routing/GlobalRoutingManager.h"
#include "processors/core/StoredAttributes.h"
#include "processors/synth/ModulatorSynth.h"
#include "processors/synth/ModulatorSynthVoice.h"

#include <cmath>

namespace vezu
{

namespace
{
const juce::Identifier eventDataSlotIndexId ("SlotIndex");
const juce::Identifier eventDataDefaultValueId ("DefaultValue");
const juce::Identifier eventDataSmoothingTimeId ("SmoothingTime");

const StoredAttribute eventDataAttributes[] = { { EventDataEnvelope::SlotIndex, eventDataSlotIndexId },
                                                { EventDataEnvelope::DefaultValue, eventDataDefaultValueId },
                                                { EventDataEnvelope::SmoothingTime, eventDataSmoothingTimeId } };

// Zero, subnormals, infinities and NaN all become 0, so an infinite default value ends up as 0 and
// not as the upper limit 1, and NaN does not reach the integer cast of the slot index.
float sanitised (float v) noexcept
{
    return std::isnormal (v) ? v : 0.0f;
}
} // namespace

EventDataEnvelope::EventDataEnvelope (ModuleHost* mc, const juce::String& id, int numVoices, int mode)
    : EnvelopeModulator (mc, id, numVoices, mode)
{
    eventDataStorage = radedodade::routing::GlobalRoutingManager::getOrCreate (getMainController()).get();

    parameterNames.add (eventDataSlotIndexId);
    parameterNames.add (eventDataDefaultValueId);
    parameterNames.add (eventDataSmoothingTimeId);
    updateNumAttributes();

    for (int i = 0; i < numVoices; ++i)
        stateList.add (createSubclassedState (i));

    // Index -1 stands for the monophonic state here and in each getStateForVoice (-1) call.
    monophonicState.reset (createSubclassedState (-1));
    currentState = getStateForVoice (-1);
}

EventDataEnvelope::~EventDataEnvelope() = default;

float EventDataEnvelope::getAttribute (int index) const
{
    switch (index)
    {
    case SlotIndex:
        return (float) slotIndex;
    case DefaultValue:
        return defaultValue;
    case SmoothingTime:
        return smoothingTime;
    default:
        return juce::isPositiveAndBelow (index, (int) numEnvelopeParameters) ? EnvelopeModulator::getAttribute (index)
                                                                             : 0.0f;
    }
}

float EventDataEnvelope::getDefaultValue (int index) const
{
    switch (index)
    {
    case SlotIndex:
    case DefaultValue:
        return 0.0f;
    case SmoothingTime:
        return 20.0f;
    default:
        return juce::isPositiveAndBelow (index, (int) numEnvelopeParameters)
                   ? EnvelopeModulator::getDefaultValue (index)
                   : 0.0f;
    }
}

void EventDataEnvelope::applyAttribute (int index, float value)
{
    // The base class takes its own envelope attributes first; what is left are the three
    // attributes of this class or unknown indexes, which are ignored.
    if (applyEnvelopeAttribute (index, value))
        return;

    value = sanitised (value);

    switch (index)
    {
    case SlotIndex:
        // Keeps 0 to 16: 20 is stored as 16, and -1 becomes 255 through the mask and then 16 as
        // well. readValue takes the index modulo 16, so 16 reads the same slot as 0.
        slotIndex = (juce::uint8) juce::jmin (16, (int) ((juce::int64) value & 0xff));
        break;
    case DefaultValue:
        defaultValue = juce::jlimit (0.0f, 1.0f, value);
        break;
    case SmoothingTime:
        smoothingTime = value;
        refreshSmoothing();
        break;
    default:
        break;
    }
}

void EventDataEnvelope::refreshSmoothing()
{
    const double rate = modulationSampleRate;

    // Before the first prepareToPlay there is no rate to compute a ramp with. The smoothing time
    // is already stored by then, and prepareToPlay applies it to all states.
    if (rate <= 0.0)
        return;

    for (auto* s : stateList)
        static_cast<EventDataEnvelopeState*> (s)->smoother.prepare (rate, smoothingTime);

    if (auto* mono = getStateForVoice (-1))
        mono->smoother.prepare (rate, smoothingTime);
}

void EventDataEnvelope::prepareToPlay (double sampleRate, int blockSize)
{
    // The base class goes first because refreshSmoothing reads the modulation sample rate.
    EnvelopeModulator::prepareToPlay (sampleRate, blockSize);
    refreshSmoothing();
}

float EventDataEnvelope::readValue (const EventDataEnvelopeState& s) const noexcept
{
    double v = 0.0;

    // An entry is shared by ids equal modulo 1024: the stored id decides whose value it is.
    if (eventDataStorage != nullptr && eventDataStorage->getEventData ((int) s.event.getEventId(), slotIndex % 16, v))
        return (float) v;

    return defaultValue;
}

float EventDataEnvelope::startVoice (int voiceIndex)
{
    auto* s = getStateForVoice (voiceIndex);

    if (s == nullptr)
        return defaultValue;

    // No synth lock: the voice got its event just before on this audio thread, which never waits.
    if (auto* synth = dynamic_cast<const ModulatorSynth*> (ProcessorHelpers::findParentSynth (this, true)))
        if (auto* v = synth->getSynthVoice (voiceIndex))
            s->event = v->getCurrentEvent();

    // The monophonic block reads its own state: it follows the note started last.
    if (isMonophonic.load())
        if (auto* mono = getStateForVoice (-1))
            mono->event = s->event;

    // Returns the looked-up value directly and leaves the ramp alone, so the next block glides
    // from wherever this state's ramp stood to the new note's value.
    return readValue (*s);
}

void EventDataEnvelope::calculateBlock (int startSample, int numSamples)
{
    // In monophonic mode the block ignores the current voice and renders the shared state, whose
    // event startVoice has kept up to date.
    auto* s = getStateForVoice (isMonophonic.load() ? -1 : getCurrentVoice());
    auto* out = getCalculatedValues() + startSample;

    if (s == nullptr)
    {
        juce::FloatVectorOperations::fill (out, defaultValue, numSamples);
        return;
    }

    currentState = s;
    auto& sm = s->smoother;
    const float v = readValue (*s);

    // The target is set only on a change; setting it in every block would start the glide again
    // each time, and it would not arrive in its smoothing time.
    if (!(v == sm.getTarget())) // NaN on either side counts as changed
        sm.setTarget (v);

    if (!sm.isRamping())
    {
        juce::FloatVectorOperations::fill (out, sm.getValue(), numSamples);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
        out[i] = sm.valueThenAdvance();
}

juce::ValueTree EventDataEnvelope::exportAsValueTree() const
{
    auto v = EnvelopeModulator::exportAsValueTree();
    writeAttributes (*this, v, eventDataAttributes);
    return v;
}

void EventDataEnvelope::restoreFromValueTree (const juce::ValueTree& v)
{
    EnvelopeModulator::restoreFromValueTree (v);
    // Values go straight to applyAttribute, which cleans and limits them like any other change.
    readAttributes (v, eventDataAttributes, [this] (int index, float value) { applyAttribute (index, value); });
}

} // namespace vezu
