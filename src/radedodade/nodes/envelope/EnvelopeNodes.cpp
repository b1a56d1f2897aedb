/*
 * Multiplies audio by gated envelopes, sends each envelope's value and gate to two outputs, and
 * ends voices of a polyphonic network. Events or the gate parameter move the state of a voice;
 * process and the frame calls tick the current voice, scale the signal and pass the activity flag
 * from before and after the tick to postProcess, which feeds the outputs. The envelopes' parameter
 * setters update the display first and then the addressed voices, and the property objects read
 * the stored display values when the ring buffer is drawn. prepare must come before rendering,
 * because it supplies the sample rate and the voice index.
 */
#include "radedodade/nodes/envelope/EnvelopeNodes.h"
#include "radedodade/core/RingBufferPropertyObjects.h"

#include "radedodade/core/NetworkError.h"
#include "radedodade/core/NodeBase.h"
#include "radedodade/core/OpaqueNode.h"
#include "radedodade/core/PropertyIds.h"
#include "runtime/events/VezuEvent.h"

#include <cmath>
#include <mutex>

namespace radedodade::envelope
{

namespace
{
const juce::Identifier bufferLengthId ("BufferLength");
const juce::Identifier numChannelsId ("NumChannels");

/** Forces the length and a single channel; true when the value had to change (other ids: false,
    the value unchanged). The envelope displays' own description reports the change, where the
    ring buffer's base object answers true for a value it keeps; the buffer reads only the value. */
bool validateFixedShape (const juce::Identifier& id, int& value, int length)
{
    if (id != bufferLengthId && id != numChannelsId)
        return false;

    // The id is known to be one of the two here, so anything but the length means the channel
    // count. A requested channel count of 2 becomes 1 and returns true; a request for 1 stays and
    // returns false.
    const int wanted = id == bufferLengthId ? length : 1;
    const bool changed = wanted != value;
    value = wanted;
    return changed;
}

void shapeRingBuffer (vezu::SimpleRingBuffer* b, int length)
{
    // Resizes only on a real difference, so a buffer that already has the fixed shape keeps its
    // contents and is not set up again.
    if (b != nullptr && (b->getNumChannels() != 1 || b->getNumSamples() != length))
        b->setRingBufferSize (1, length);
}

float finiteOrZero (double v) noexcept
{
    // NaN and both infinities become 0, so neither the display nor a voice's time can pick them
    // up.
    return std::isfinite (v) ? (float) v : 0.0f;
}

ParameterRange timeRange (double maxMs, double centre)
{
    ParameterRange r (0.0, maxMs, 0.1);
    // The skew puts the centre value at the middle of the control's travel: with 10000 and 300,
    // half way reads 300 ms instead of 5000 ms, which leaves more room for short times.
    r.setSkewForCentre (centre);
    return r;
}

// Called from the constructors of both display bases, so it runs again for each envelope that is
// created, and the registration has to bear being repeated.
void registerDisplayObjects()
{
    vezu::registerRingBufferPropertyObjects();
}
} // namespace

namespace pimpl
{

//==============================================================================
envelope_base::envelope_base (const juce::Identifier& nodeId) : polyphonic_base (nodeId)
{
    NodePropertyRegistry::addNodeToProperty (nodeId, PropertyIds::IsProcessingVezuEvent);
}

envelope_base::~envelope_base()
{
    // Weak references to this object turn null from here on. JUCE requires the clear in the
    // destructor of a weakly referenceable class, or holders could still reach the destroyed
    // envelope.
    masterReference.clear();
}

displays::Factory displays::ahdsrFactory = nullptr;
displays::Factory displays::flexAhdsrFactory = nullptr;
displays::Factory displays::arFactory = nullptr;

void envelope_base::initialiseOutputs (NodeBase* node)
{
    outputs.initialise (node);

    // Without a node there is no property tree to read the output count from, so the list is only
    // initialised.
    if (node == nullptr)
        return;

    auto child = node->getPropertyTree().getChildWithProperty (PropertyIds::ID, PropertyIds::NumParameters.toString());

    // The count is written before rebuildOutputs runs, so the rebuild finds two outputs.
    // postProcess and sendZeros address the outputs by the fixed indices 0 and 1.
    if (child.isValid())
        child.setProperty (PropertyIds::Value, 2, nullptr);

    outputs.rebuildOutputs();
}

void envelope_base::postProcess (bool wasActive, bool isActive, float value) noexcept
{
    // isnormal is false for NaN, infinities and denormals as well as for 0, so all of these leave
    // as a plain 0.
    if (isActive)
        outputs.call (0, std::isnormal (value) ? (double) value : 0.0);

    // Runs only at the two edges. When a voice starts, output 0 gets the value, output 1 gets 1
    // and output 0 then gets 0; when it ends, the value is skipped and both outputs get 0, the
    // gate first.
    if (isActive != wasActive)
    {
        outputs.call (1, isActive ? 1.0 : 0.0);
        outputs.call (0, 0.0);
    }
}

void envelope_base::sendZeros() noexcept
{
    outputs.call (1, 0.0);
    outputs.call (0, 0.0);
}

//==============================================================================
envelope_display_properties::envelope_display_properties (vezu::SimpleRingBuffer::WriterBase* w,
                                                          mothernode* envelopeNode, int typeIdToUse, int bufferLength)
    : vezu::SimpleRingBuffer::PropertyObject (w), envelope (envelopeNode), typeId (typeIdToUse), length (bufferLength)
{
}

bool envelope_display_properties::validateInt (const juce::Identifier& id, int& value) const
{
    return validateFixedShape (id, value, length);
}

void envelope_display_properties::initialiseRingBuffer (vezu::SimpleRingBuffer* b)
{
    // The base class goes first and the fixed shape is applied last, so whatever size the base
    // leaves behind, the buffer ends with one channel of the wanted length.
    vezu::SimpleRingBuffer::PropertyObject::initialiseRingBuffer (b);
    shapeRingBuffer (b, length);
}

//==============================================================================
simple_ar_base::PropertyObject::PropertyObject (vezu::SimpleRingBuffer::WriterBase* w)
    : envelope_display_properties (w, dynamic_cast<simple_ar_base*> (w), displayTypeId, displayLength)
{
}

void simple_ar_base::PropertyObject::transformReadBuffer (juce::AudioSampleBuffer& b)
{
    // Null when the envelope has been deleted while its display lives on, or when the writer was
    // never a simple_ar_base and the constructor's cast failed. The buffer then keeps what it
    // holds.
    auto* e = dynamic_cast<simple_ar_base*> (envelope.get());

    if (e == nullptr || b.getNumChannels() == 0)
        return;

    render (e->getDisplayValue (0), e->getDisplayValue (1), e->getDisplayValue (2), b.getWritePointer (0),
            juce::jmin (displayLength, b.getNumSamples()));
}

// Runs a private copy of the envelope's state machine at an artificial sample rate, so the drawn
// curve follows the same arithmetic as the audio without touching a sounding voice.
void simple_ar_base::PropertyObject::render (double a, double r, double c, float* data, int numValues)
{
    State s;
    s.attack = (float) a;
    s.release = (float) r;
    s.curve = (float) juce::jlimit (0.0, 1.0, c);
    // With attack and release at 10 ms the span is 0.02 + 0.1 = 0.12 s, so the rate is 512 / 0.12,
    // about 4267 Hz. The 1024 values of the display then cover about 0.24 s. The constant 0.1 also
    // keeps the divisor above zero when both times are 0.
    s.sampleRate = 512.0 / ((a + r) * 0.001 + 0.1);
    // Both recalculations follow the times, the curve and the rate, since they have to work from
    // the values just set.
    s.recalculateCoefficients();
    s.recalculateDeltas();
    // Starts the attack by writing the target and the smoothing flag directly, after the deltas
    // have been worked out.
    s.target = 1.0f;
    s.smoothing = true;

    int phase = 1;

    for (int i = 0; i < numValues; ++i)
    {
        data[i] = s.tick();

        // If the attack settles at sample i, sample i + 1 is still ticked at the top, and only
        // after it does the gate close, so sample i + 2 is the first of the release. An attack
        // that never settles within numValues leaves the release undrawn.
        if (phase == 1 && !s.smoothing)
            phase = 2;
        else if (phase == 2)
        {
            s.setGate (false);
            phase = 3;
        }
    }
}

simple_ar_base::simple_ar_base()
{
    registerDisplayObjects();
}

simple_ar_base::~simple_ar_base() = default;

void simple_ar_base::setRingBufferType (vezu::SimpleRingBuffer& b)
{
    b.setPropertyTypeId (displayTypeId);
}

void simple_ar_base::setDisplayValue (int index, double value)
{
    auto* b = getRingBuffer();

    // Index 3 is handled before the range check, which would reject it. It moves the display
    // position and is not stored, so a redraw of the curve does not depend on it.
    if (index == 3)
    {
        if (b != nullptr)
            b->sendDisplayPositionMessage ((float) value, juce::sendNotificationAsync);

        return;
    }

    if (!juce::isPositiveAndBelow (index, 3))
        return;

    // Stored even without a buffer, so a buffer attached later is drawn from the current settings.
    displayValues[(size_t) index] = value;

    // The message is asynchronous: the caller may be on any thread that changes a parameter and
    // does not wait for the redraw.
    if (b != nullptr)
        b->getUpdater().sendContentChange (juce::sendNotificationAsync, index);
}

//==============================================================================
ahdsr_base::AhdsrRingBufferProperties::AhdsrRingBufferProperties (vezu::SimpleRingBuffer::WriterBase* w)
    : envelope_display_properties (w, dynamic_cast<ahdsr_base*> (w), displayTypeId, numDisplayValues)
{
}

void ahdsr_base::AhdsrRingBufferProperties::transformReadBuffer (juce::AudioSampleBuffer& b)
{
    auto* e = dynamic_cast<ahdsr_base*> (envelope.get());

    if (e == nullptr || b.getNumChannels() == 0)
        return;

    for (int i = 0; i < juce::jmin (numDisplayValues, b.getNumSamples()); ++i)
        b.setSample (0, i, e->getDisplayValue (i));
}

juce::Path ahdsr_base::AhdsrRingBufferProperties::createPath (juce::Range<int>, juce::Range<float>,
                                                              juce::Rectangle<float> targetBounds, double) const
{
    auto* b = getRingBuffer();

    if (b == nullptr)
        return {};

    const auto& rb = b->getReadBuffer();

    // The outline reads fixed slots up to index 6, so a buffer of another length is refused rather
    // than read past its end. The sample and value ranges of the call are not used.
    if (rb.getNumChannels() == 0 || rb.getNumSamples() != numDisplayValues)
        return {};

    return createOutline (rb.getReadPointer (0), targetBounds.getWidth(), targetBounds.getHeight());
}

juce::Path ahdsr_base::AhdsrRingBufferProperties::createOutline (const float* v, float w, float h)
{
    // Maps decibels to a distance from the top: 0 dB gives 0, -100 dB gives 1, and the default
    // sustain of -6.02 dB gives about 0.06 to the power 0.4, or 0.33. The limit at 0 keeps the
    // power from a negative base when a level exceeds 0 dB.
    auto depth = [] (float dB) { return std::pow (juce::jmax (0.0f, 1.0f - (100.0f + dB) / 100.0f), 0.4f); };

    const float W = w - 6.0f;
    const float H = h - 6.0f;
    // The fifth root widens short stages: 20000 ms takes 0.2 W, 300 ms about 0.086 W and 10 ms
    // still about 0.044 W. On a linear scale 10 ms would vanish.
    auto width = [W] (float ms) { return std::pow (juce::jmax (0.0f, ms) / 20000.0f, 0.2f) * W * 0.2f; };

    const float ys = depth (v[4]);
    const float ya = depth (v[1]);
    // Smaller values lie higher, so the minimum draws the peak at the sustain height when the
    // attack level is below the sustain level; the decay never rises.
    const float yp = juce::jmin (ys, ya);
    const float ta = width (v[0]);
    const float th = width (v[2]);
    const float td = width (v[3]);
    const float tr = width (v[5]);

    juce::Path p;
    // This lone point draws no line, but it counts towards the path's bounds, so they reach the
    // top-left corner even when the peak lies lower.
    p.startNewSubPath (3.0f, 3.0f);
    p.startNewSubPath (3.0f, H + 3.0f);

    const float peakY = H * yp + 3.0f;
    // The control point sits half way along the attack, and slot 6 sets its height. At 0.5 it is
    // the midpoint of start and peak, which gives a straight line; at 0 it lies at peak height for
    // a fast rise, at 1 on the floor for a late one.
    p.quadraticTo ((ta + 3.0f + 3.0f) * 0.5f, (H - H * yp) * v[6] + H * yp + 3.0f, ta + 3.0f, peakY);
    p.lineTo (ta + 3.0f + th, peakY);

    const float xs = 0.8f * W;
    // The decay is drawn at four times its width but stops at 0.8 W, where the release begins. The
    // last fifth is thereby kept for the release, whose width reaches 0.2 W at 20000 ms.
    const float xd = juce::jmin (xs, ta + 3.0f + th + 4.0f * td);
    const float sustainY = H * ys + 3.0f;
    p.quadraticTo (ta + 3.0f + th, sustainY, xd, sustainY);
    p.lineTo (xs, sustainY);
    p.quadraticTo (xs, H + 3.0f, xs + tr, H + 3.0f);
    return p;
}

ahdsr_base::ahdsr_base()
{
    registerDisplayObjects();

    // The envelope node's own description holds for the node (it owns the node): curve 0.5 and
    // base 1.2 at construction, and an attack of 0 completes in one sample. The shared core's
    // description (curve 0, base 0.01, a zero attack entering the hold at once) stays the module's.
    attackCurve = 0.5f;
    attackBase = 1.2f;
    zeroAttackEntersHold = false;
}

ahdsr_base::~ahdsr_base() = default;

void ahdsr_base::setRingBufferType (vezu::SimpleRingBuffer& b)
{
    b.setPropertyTypeId (displayTypeId);
}

void ahdsr_base::setDisplayValue (int index, float value, bool isGain)
{
    if (!juce::isPositiveAndBelow (index, numDisplayValues))
        return;

    // Only slots 1 and 4 hold decibels, so isGain has no effect on other indices. A gain of 0.5 is
    // stored as about -6.02.
    if (isGain && (index == 1 || index == 4))
        value = levelToDecibels (value);

    displayValues[(size_t) index] = value;

    if (auto* b = getRingBuffer())
        b->getUpdater().sendContentChange (juce::sendNotificationAsync, index);
}

float ahdsr_base::levelToDecibels (float gain) noexcept
{
    const float g = vezu::envelope_math::clamp01 (gain);
    // Zero is answered separately because its logarithm is minus infinity. A gain of 0.000001
    // would give -120 and is held at -100, and a gain of 2 is first limited to 1 and gives 0.
    return g > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (g)) : -100.0f;
}

} // namespace pimpl

//==============================================================================
template <int NV, typename P> juce::Identifier ahdsr<NV, P>::getNodeTypeId()
{
    static const juce::Identifier id ("ahdsr");
    return id;
}

template <int NV, typename P> ahdsr<NV, P>::ahdsr() : envelope_base (getNodeTypeId())
{
    // Each voice points back to this node for the shared settings, so the pointers hold only while
    // the node stays at its address.
    for (auto& s : states)
        s.owner = this;
}

template <int NV, typename P> void ahdsr<NV, P>::prepare (PrepareSpecs specs)
{
    states.prepare (specs.voiceIndex);

    // A rate of 0 or less keeps the previous one, as sampleRate is a divisor in the display clock.
    if (specs.sampleRate > 0.0)
        sampleRate = specs.sampleRate;

    if (specs.blockSize > 0)
        displayUpdateInterval =
            juce::jmax (1, (int) std::nearbyint (sampleRate / (double) specs.blockSize / displayUpdateRate));

    displayUpdateCounter = 0;

    // The settings receive their own values again after the rate is stored, and the voices
    // recalculate last, so the order rate, settings, voices must stay.
    vezu::AhdsrEnvelopeSettings::setHold (hold);
    vezu::AhdsrEnvelopeSettings::setDecay (decay);
    vezu::AhdsrEnvelopeSettings::setRelease (release);

    for (auto& s : states)
    {
        s.recalculateAttack();
        s.recalculateDecay();
        s.recalculateRelease();
    }
}

template <int NV, typename P> void ahdsr<NV, P>::reset() noexcept
{
    // Forgets held notes, so the next note-on counts as the first and opens the gate. The pedal
    // flag is not part of these counters and keeps its state.
    clearNoteCounters();
    displayUpdateCounter = 0;

    states.forEachAddressed (
        [] (state_base& s)
        {
            // The flag stays, so the next call sends the end of a voice that sounded. The value
            // goes to 0: an idle tick keeps it, and the reset voice would go on passing the
            // signal at its last level.
            s.state = state_base::IDLE;
            s.value = 0.0f;
        });

    if constexpr (NV == 1)
        sendZeros();
}

// Opening an idle voice starts from 0, while opening a sounding one goes to RETRIGGER and leaves
// its value alone, which avoids a jump to silence. Closing an idle voice does nothing, so a stray
// note-off cannot start a release.
template <int NV, typename P> void ahdsr<NV, P>::setGateOf (state_base& s, bool on) noexcept
{
    if (on)
    {
        if (s.state == state_base::IDLE)
        {
            s.value = 0.0f;
            s.state = state_base::ATTACK;
        }
        else
            s.state = state_base::RETRIGGER;
    }
    else if (s.state != state_base::IDLE)
        s.state = state_base::RELEASE;
}

template <int NV, typename P> void ahdsr<NV, P>::handleVezuEvent (vezu::VezuEvent& e) noexcept
{
    // With two overlapping notes the count goes 1, 2, 1, 0: the gate opens at the first and closes
    // after the last, and the second note restarts the attack only with retrigger on. The
    // polyphonic form ignores the pedal and all-notes-off.
    if constexpr (NV == 1)
        handleMonoEvent (e, retrigger, [this] (bool on) { setGateOf (states[0], on); });
    else if (e.isNoteOn() || e.isNoteOff())
        setGateOf (states.getCurrent(), e.isNoteOn());
}

template <int NV, typename P>
void ahdsr<NV, P>::afterProcessing (state_base& s, bool wasActive, int numSamples) noexcept
{
    // The tick took the flag from the stage its sample started in: a voice that ends in the
    // last sample still sends that sample's value, and its end in the next call.
    postProcess (wasActive, s.active, s.value);

    displayUpdateCounter += numSamples;

    if (displayUpdateCounter >= displayUpdateInterval)
    {
        displayUpdateCounter %= displayUpdateInterval;

        if (auto* b = getRingBuffer())
        {
            // A stage change is noticed here, at a display update, and restarts the stage clock at
            // 0. With 441 samples counted since then at 44100 Hz, the position is asked for at 10
            // ms.
            if (s.state != lastDisplayedState)
            {
                lastDisplayedState = s.state;
                samplesInState = 0;
            }

            const float ms = (float) ((double) samplesInState * 1000.0 / sampleRate);
            b->setDisplayPosition (s.getDisplayPosition (ms));
        }
    }

    // Counted after the position is shown: it tells how long the stage ran before this block.
    samplesInState += numSamples;
}

template <int NV, typename P> void ahdsr<NV, P>::process (ProcessDataDyn& d) noexcept
{
    if (!pimpl::hasAudio (d))
        return;

    auto& s = states.getCurrent();
    // Read before the first tick, which may change the flag; postProcess finds the edges by
    // comparing the two.
    const bool wasActive = s.active;

    // Sustain and idle repeat one value: one step stands for the block.
    if (s.state == state_base::SUSTAIN || s.state == state_base::IDLE)
        pimpl::multiplyByConstant (d, s.tick());
    else
        pimpl::multiplyByEnvelope (d, [&s] (float* g, int n) noexcept { s.render (g, n); });

    // Passes the full block length even when a single tick stood for the block, so the display
    // clock still follows real time.
    afterProcessing (s, wasActive, d.numSamples);
}

template <int NV, typename P> void ahdsr<NV, P>::processFrameData (float* data, int numChannels) noexcept
{
    auto& s = states.getCurrent();
    const bool wasActive = s.active;
    // One tick serves the whole frame. Ticking once per channel would run a stereo envelope at
    // twice its speed.
    const float v = s.tick();

    for (int c = 0; c < numChannels; ++c)
        data[c] *= v;

    afterProcessing (s, wasActive, 1);
}

// Cleans the value once, so the display, the shared settings and the caller's voices all work with
// the same number. R is a template parameter so that setters with different return types fit.
template <int NV, typename P>
template <typename R>
float ahdsr<NV, P>::storeSetting (int index, double value, R (vezu::AhdsrEnvelopeSettings::*store) (float) noexcept)
{
    const float v = vezu::envelope_math::sanitise ((float) value);
    setDisplayValue (index, v);
    (this->*store) (v);
    return v;
}

template <int NV, typename P>
template <typename R>
void ahdsr<NV, P>::setStageTime (int index, double ms, R (vezu::AhdsrEnvelopeSettings::*store) (float) noexcept,
                                 float state_base::*time, void (state_base::*recalculate)() noexcept)
{
    const float v = storeSetting (index, ms, store);

    states.forEachAddressed (
        [v, time, recalculate] (state_base& s)
        {
            // The voices take the time as shown and stored, not a scaled copy of it: the envelope
            // family's own description gives the time as set; the template instances' summary
            // says twice the value, but the envelope belongs to its family.
            s.*time = v;
            (s.*recalculate)();
        });
}

template <int NV, typename P> void ahdsr<NV, P>::setAttack (double ms)
{
    setStageTime (Attack, ms, &vezu::AhdsrEnvelopeSettings::setAttack, &state_base::attackTime,
                  &state_base::recalculateAttack);
}

template <int NV, typename P> void ahdsr<NV, P>::setAttackLevel (double gain)
{
    // Used as given; only the display copy is limited to 0 ... 1. The envelope family's own
    // description leaves the level unclamped; the template instances' summary clamps it, but the
    // envelope belongs to its family (the same holds for "Sustain").
    const float v = vezu::envelope_math::sanitise ((float) gain);
    // The display turns the gain into decibels, while the node and its voices keep the linear
    // gain: 0.5 is shown as about -6.02 and used as 0.5.
    setDisplayValue (AttackLevel, v, true);
    attackLevel = v;

    states.forEachAddressed (
        [v] (state_base& s)
        {
            s.attackLevel = v;
            s.recalculateAttack();
        });
}

template <int NV, typename P> void ahdsr<NV, P>::setHold (double ms)
{
    // There is no loop over the voices here: unlike attack, decay and release, the hold time is
    // written to the shared settings alone.
    storeSetting (Hold, ms, &vezu::AhdsrEnvelopeSettings::setHold);
}

template <int NV, typename P> void ahdsr<NV, P>::setDecay (double ms)
{
    setStageTime (Decay, ms, &vezu::AhdsrEnvelopeSettings::setDecay, &state_base::decayTime,
                  &state_base::recalculateDecay);
}

template <int NV, typename P> void ahdsr<NV, P>::setSustain (double gain)
{
    // Each voice keeps its level as its sustain factor over the shared level of 1.
    const float v = vezu::envelope_math::sanitise ((float) gain);
    setDisplayValue (Sustain, v, true);

    states.forEachAddressed (
        [v] (state_base& s)
        {
            s.modValues[state_base::SustainLevelMod] = v;
            // Both stages are recalculated after the new factor is written, so neither keeps
            // working from the old sustain level.
            s.recalculateRelease();
            s.recalculateDecay();
        });
}

template <int NV, typename P> void ahdsr<NV, P>::setRelease (double ms)
{
    setStageTime (Release, ms, &vezu::AhdsrEnvelopeSettings::setRelease, &state_base::releaseTime,
                  &state_base::recalculateRelease);
}

template <int NV, typename P> void ahdsr<NV, P>::setAttackCurve (double c)
{
    // The curve base comes from the limited value.
    storeSetting (AttackCurve, vezu::envelope_math::clamp01 (vezu::envelope_math::sanitise ((float) c)),
                  &vezu::AhdsrEnvelopeSettings::setAttackCurve);
    states.forEachAddressed ([] (state_base& s) { s.recalculateAttack(); });
}

template <int NV, typename P> void ahdsr<NV, P>::setRetrigger (double v)
{
    setDisplayValue (Retrigger, finiteOrZero (v));
    // NaN compares false and so means off. Only the one-voice form reads this flag, in its event
    // handling.
    retrigger = v > 0.5;
}

template <int NV, typename P> void ahdsr<NV, P>::setGate (double v)
{
    const bool on = v > 0.5;
    setDisplayValue (Gate, on ? 1.0f : 0.0f);
    // Sets the voices directly and leaves the note counters alone. Sending 1 twice restarts a
    // voice, since the second call finds it out of IDLE and selects RETRIGGER.
    states.forEachAddressed ([this, on] (state_base& s) { setGateOf (s, on); });
}

template <int NV, typename P> void ahdsr<NV, P>::createParameters (ParameterDataList& list)
{
    // The enumeration numbers each parameter and also its display slot, so a reordering has to
    // change the enum, the display defaults and the slots read by the outline together.
    const auto time = timeRange (10000.0, 300.0);
    list.add (createParameterData<&ahdsr::setAttack> (*this, Attack, "Attack", time, 10.0));
    list.add (createParameterData<&ahdsr::setAttackLevel> (*this, AttackLevel, "AttackLevel", { 0.0, 1.0 }, 1.0));
    list.add (createParameterData<&ahdsr::setHold> (*this, Hold, "Hold", time, 20.0));
    list.add (createParameterData<&ahdsr::setDecay> (*this, Decay, "Decay", time, 300.0));
    list.add (createParameterData<&ahdsr::setSustain> (*this, Sustain, "Sustain", { 0.0, 1.0 }, 0.5));
    list.add (createParameterData<&ahdsr::setRelease> (*this, Release, "Release", time, 20.0));
    list.add (createParameterData<&ahdsr::setAttackCurve> (*this, AttackCurve, "AttackCurve", { 0.0, 1.0 }, 0.5));
    list.add (createParameterData<&ahdsr::setRetrigger> (*this, Retrigger, "Retrigger", { 0.0, 1.0, 1.0 }, 0.0));
    list.add (createParameterData<&ahdsr::setGate> (*this, Gate, "Gate", { 0.0, 1.0, 1.0 }, 0.0));
}

// The member definitions live in this source file, so only the voice counts instantiated here can
// be linked; another count needs its own line.
template class ahdsr<1>;
template class ahdsr<256>;

//==============================================================================
template <int NV, typename P> juce::Identifier simple_ar<NV, P>::getNodeTypeId()
{
    static const juce::Identifier id ("simple_ar");
    return id;
}

template <int NV, typename P> simple_ar<NV, P>::simple_ar() : envelope_base (getNodeTypeId()) {}

template <int NV, typename P> void simple_ar<NV, P>::prepare (PrepareSpecs specs)
{
    states.prepare (specs.voiceIndex);

    for (auto& s : states)
    {
        // A rate that is not above 0 is stored as -1 instead of keeping the earlier rate, which
        // differs from the ahdsr node.
        s.sampleRate = specs.sampleRate > 0.0 ? specs.sampleRate : -1.0;
        s.recalculateCoefficients();
        s.recalculateDeltas();
    }

    // Comes last, so the voices are cleared with their new coefficients in place and both outputs
    // start from 0.
    reset();
}

template <int NV, typename P> void simple_ar<NV, P>::reset() noexcept
{
    clearNoteCounters();
    states.forEachAddressed ([] (State& s) { s.clear(); });
    sendZeros();
}

template <int NV, typename P> void simple_ar<NV, P>::handleVezuEvent (vezu::VezuEvent& e) noexcept
{
    // The one-voice node counts its notes, with the sustain pedal and all-notes-off, as the envelope
    // nodes' own description gives it (they own the node); the entry-point list only opens the gate
    // on a note-on and closes it on a note-off, which is what the voices of the polyphonic one do.
    if constexpr (NV == 1)
        handleMonoEvent (e, false, [this] (bool on) { setGate (on ? 1.0 : 0.0); });
    else if (e.isNoteOn() || e.isNoteOff())
        setGate (e.isNoteOn() ? 1.0 : 0.0);
}

template <int NV, typename P> void simple_ar<NV, P>::process (ProcessDataDyn& d) noexcept
{
    if (!pimpl::hasAudio (d))
        return;

    auto& s = states.getCurrent();
    const bool wasActive = s.active;

    // A settled envelope is its target until the gate changes.
    if (!s.smoothing)
        pimpl::multiplyByConstant (d, s.tick());
    else
        pimpl::multiplyByEnvelope (d,
                                   [&s] (float* g, int n) noexcept
                                   {
                                       // While the envelope moves, every sample needs its own
                                       // tick; the value sent afterwards is that of the block's
                                       // last sample.
                                       for (int i = 0; i < n; ++i)
                                           g[i] = s.tick();
                                   });

    postProcess (wasActive, s.active, s.output);
}

template <int NV, typename P> void simple_ar<NV, P>::processFrameData (float* data, int numChannels) noexcept
{
    auto& s = states.getCurrent();
    const bool wasActive = s.active;
    const float v = s.tick();

    for (int c = 0; c < numChannels; ++c)
        data[c] *= v;

    postProcess (wasActive, s.active, s.output);
}

template <int NV, typename P> void simple_ar<NV, P>::setTime (int index, float State::*time, double ms)
{
    const float v = finiteOrZero (ms);
    setDisplayValue (index, v);

    states.forEachAddressed (
        [v, time] (State& s)
        {
            // The time is written before the recalculations, which have to see the new value.
            s.*time = v;
            s.recalculateCoefficients();
            s.recalculateDeltas();
        });
}

template <int NV, typename P> void simple_ar<NV, P>::setAttack (double ms)
{
    setTime (0, &State::attack, ms);
}

template <int NV, typename P> void simple_ar<NV, P>::setRelease (double ms)
{
    setTime (1, &State::release, ms);
}

template <int NV, typename P> void simple_ar<NV, P>::setAttackCurve (double c)
{
    // Non-finite input becomes 0 before the limit is applied, so NaN gives 0 and 1.7 gives 1.
    const float v = vezu::envelope_math::clamp01 (finiteOrZero (c));
    setDisplayValue (2, v);
    states.forEachAddressed ([v] (State& s) { s.curve = v; });
}

template <int NV, typename P> void simple_ar<NV, P>::setGate (double v)
{
    // The display shows the gate value itself, before the voices follow it.
    setDisplayValue (3, (double) (float) v);

    const bool on = v > 0.5;
    states.forEachAddressed ([on] (State& s) { s.setGate (on); });
}

template <int NV, typename P> void simple_ar<NV, P>::createParameters (ParameterDataList& list)
{
    // The parameter numbers differ from the display indices here: the gate is parameter 2 but
    // display index 3, and the curve is parameter 3 but display index 2. The setters pass the
    // display index themselves.
    const auto time = timeRange (1000.0, 100.0);
    list.add (createParameterData<&simple_ar::setAttack> (*this, 0, "Attack", time, 10.0));
    list.add (createParameterData<&simple_ar::setRelease> (*this, 1, "Release", time, 10.0));
    list.add (createParameterData<&simple_ar::setGate> (*this, 2, "Gate", { 0.0, 1.0, 1.0 }, 0.0));
    list.add (createParameterData<&simple_ar::setAttackCurve> (*this, 3, "AttackCurve", { 0.0, 1.0 }, 0.0));
}

template class simple_ar<1>;
template class simple_ar<256>;

//==============================================================================
voice_manager_base::EditorFactory voice_manager_base::editorFactory = nullptr;

void voice_manager_base::resetCurrentVoice() const
{
    if (polyHandler != nullptr)
        polyHandler->sendVoiceResetMessage();
}

juce::Identifier voice_manager::getNodeTypeId()
{
    static const juce::Identifier id ("voice_manager");
    return id;
}

void voice_manager::setKillVoice (double v)
{
    // An index of -1 means that no voice is being rendered, so there is none to end. Nothing is
    // remembered: each call below 0.5 asks again, and the parameter's default of 1 asks for
    // nothing.
    if (v < 0.5 && polyHandler != nullptr && polyHandler->getVoiceIndex() != -1)
        resetCurrentVoice();
}

void voice_manager::createParameters (ParameterDataList& list)
{
    list.add (createParameterData<&voice_manager::setKillVoice> (*this, -1, "Kill Voice", { 0.0, 1.0, 1.0 }, 1.0));
}

//==============================================================================
template <int NV> juce::Identifier silent_killer<NV>::getNodeTypeId()
{
    static const juce::Identifier id ("silent_killer");
    return id;
}

template <int NV> silent_killer<NV>::silent_killer() : polyphonic_base (getNodeTypeId()) {}

template <int NV> void silent_killer<NV>::prepare (PrepareSpecs specs)
{
    // This prepare hides the one of the base class, so the base has to be called explicitly;
    // otherwise polyHandler would stay null and no voice would ever be ended.
    voice_manager_base::prepare (specs);
    noteHeld.prepare (specs.voiceIndex);
}

template <int NV> void silent_killer<NV>::handleVezuEvent (vezu::VezuEvent& e) noexcept
{
    // The flag belongs to the current voice, so one voice's note-off does not release the others.
    // The sustain pedal is not considered.
    if (e.isNoteOn())
        noteHeld.getCurrent() = true;
    else if (e.isNoteOff())
        noteHeld.getCurrent() = false;
}

template <int NV> void silent_killer<NV>::process (ProcessDataDyn& d) noexcept
{
    // A held note is kept through silence, as it may sound again. The silence test stands last, so
    // it is skipped for inactive nodes and held notes.
    if (active && !noteHeld.getCurrent() && d.isSilent())
        resetCurrentVoice();
}

template <int NV> void silent_killer<NV>::setThreshold (double dB)
{
    threshold = dB > -100.0 ? std::pow (10.0, dB / 20.0) : 0.0;
}

template <int NV> void silent_killer<NV>::setActive (double v)
{
    // The field starts as false, so no voice is ended until this setter has received a value above
    // 0.5.
    active = v > 0.5;
}

template <int NV> void silent_killer<NV>::createParameters (ParameterDataList& list)
{
    list.add (createParameterData<&silent_killer::setThreshold> (*this, 0, "Threshold",
                                                                 ParameterRange (-120.0, -60.0, 1.0), -100.0));
    list.add (createParameterData<&silent_killer::setActive> (*this, 1, "Active", { 0.0, 1.0, 1.0 }, 1.0));
}

template class silent_killer<1>;
template class silent_killer<256>;

} // namespace radedodade::envelope

namespace radedodade::core
{

juce::Identifier faust::getNodeTypeId()
{
    static const juce::Identifier id ("faust");
    return id;
}

void faust::prepare (PrepareSpecs)
{
    // The error is raised on prepare and not on construction, so the node can still be created.
    Error::throwError (Error::FaustDisabled);
}

} // namespace radedodade::core
