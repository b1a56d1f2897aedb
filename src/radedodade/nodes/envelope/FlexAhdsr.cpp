/*
 * Shapes the incoming audio with a multi-stage gain envelope, kept separately for each voice. Gate
 * events start or release a voice's state, which then yields one gain per tick, sliding from the
 * value it had on entering a segment to that segment's level. Parameter changes are converted to
 * sample lengths, ramp targets and curve exponents and written into the voice states, where the
 * next ticks pick them up. The display side reads those same targets back for the voice processed
 * last, and saves or restores them as text. The node has to be prepared before it plays, since
 * segment lengths depend on the sample rate.
 */
#include "radedodade/nodes/envelope/FlexAhdsr.h"
#include "radedodade/core/RingBufferPropertyObjects.h"

#include "radedodade/core/NodeBase.h"
#include "radedodade/core/OpaqueNode.h"
#include "radedodade/core/Parameter.h"
#include "runtime/events/VezuEvent.h"
#include "runtime/text/TextReaders.h"

#include <cmath>
#include <mutex>
#include <type_traits>

namespace vezu
{

//==============================================================================
//==============================================================================
flex_ahdsr_base::FlexAhdsrVoiceState::FlexAhdsrVoiceState()
{
    // Gives a fresh state usable levels before a parameter arrives: peak 1, then 0.5 for decay and
    // sustain, with no ramp towards them.
    for (int s : { AttackStage, HoldStage })
        segments[s].level.setValueWithoutRamp (1.0f);

    for (int s : { DecayStage, SustainStage })
        segments[s].level.setValueWithoutRamp (0.5f);
}

// Gives one gain value and moves the voice on by one sample. Attack, decay and release blend from
// startValue to the segment's level by a curved share of the elapsed time; hold and sustain output
// the level itself.
float flex_ahdsr_base::FlexAhdsrVoiceState::tick() noexcept
{
    // This test also protects the code below: past it, stage is a valid index into segments and
    // the division by length is defined.
    if (stage == Idle || stage == Done || length <= 0.0f)
        return 0.0f;

    notYetRun = false;
    const float alpha = juce::jlimit (0.0f, 1.0f, position / length);
    auto& seg = segments[stage];
    const float e = seg.level.valueThenAdvance();

    float out;

    if (stage == HoldStage || stage == SustainStage)
        out = e;
    else
    {
        const float g = seg.curve.valueThenAdvance();
        const float s = startValue;

        // An exponent this close to 1 is a straight line, so the power function is skipped.
        if (std::abs ((double) g - 1.0) < 0.01)
            out = (1.0f - alpha) * s + alpha * e;
        else if (g > 1.0f)
        {
            // Slow start, fast end: halfway through with g = 2 the share is 0.5^2 = 0.25.
            const float l = std::pow (alpha, g);
            out = (1.0f - l) * s + l * e;
        }
        else if (g < 1.0f)
        {
            // The mirror image of the branch above, with a fast start and slow end: halfway
            // through with g = 0.5 the share is 1 - 0.5^2 = 0.75.
            const float l = 1.0f - std::pow (1.0f - alpha, (float) (1.0 / (double) g));
            out = (1.0f - l) * s + l * e;
        }
        else
            out = alpha; // not a number
    }

    // Has to be stored before advanceSegment() runs, which takes it as the start of the next
    // segment.
    value = out;

    if (stage == SustainStage)
    {
        // only when the mode changed while the voice sustains
        if (mode != Note)
            advanceSegment();
    }
    else if (++position > length)
        advanceSegment();

    return out;
}

// Moves to the next segment that takes time, passing over those of zero length, and ends either
// there, in a held sustain, or in Done. One call can cross several stages, so the next tick has a
// segment to play without a silent sample in between.
void flex_ahdsr_base::FlexAhdsrVoiceState::advanceSegment() noexcept
{
    startValue = value;
    ++stage;

    // A loop whose segments all have no length would never find one: it ends after one cycle.
    bool loopedOnce = false;

    for (;;)
    {
        if (stage >= Done)
        {
            // A loop restarts only while the key is held. After a note off the cycle under way
            // runs to its end and the voice stops in Done.
            if (mode == Loop && keyDown && !loopedOnce)
            {
                loopedOnce = true;
                startValue = value;
                stage = AttackStage;
                continue;
            }

            stage = Done;
            position = 0.0f;
            return;
        }

        auto& seg = segments[stage];

        if (seg.lengthSamples != 0.0f)
        {
            length = seg.lengthSamples;
            position = 0.0f;
            return;
        }

        // A skipped segment is never ticked, so its ramps are finished here. The next segment then
        // starts from the level this one would have reached: with attack 0 and peak 1, decay
        // begins at 1.
        seg.curve.jump();
        seg.level.jump();
        startValue = seg.level.getValue();

        if (stage == SustainStage)
        {
            if (mode == Note)
            {
                // Sustain has no length of its own: it plays until the gate closes. Reached
                // through segments of no length, a fresh voice still has the running length 0,
                // and a tick would give silence where a voice played before gives the sustain.
                position = 0.0f;
                length = juce::jmax (length, 1.0f);
                return;
            }

            // Without a held sustain the release follows at once, starting from the sustain level
            // set just above.
            stage = ReleaseStage;
            continue;
        }

        // The last output stays: a loop's next attack starts from the value really reached.
        ++stage;
    }
}

// Opens or closes the voice's gate. Opening restarts from the attack but keeps the last output as
// starting point, so retriggering a sounding voice at 0.4 rises from 0.4 instead of dropping to 0.
void flex_ahdsr_base::FlexAhdsrVoiceState::setGate (bool on) noexcept
{
    if (on)
    {
        keyDown = true;
        stage = Idle;
        advanceSegment();
        return;
    }

    keyDown = false;

    // A voice already releasing or done is left alone, so a second note off does not restart the
    // release.
    if (stage < ReleaseStage)
    {
        stage = ReleaseStage;
        position = 0.0f;
        length = segments[ReleaseStage].lengthSamples;
        // Release starts from the output actually reached: a key let go during the attack at 0.3
        // falls from 0.3, not from the sustain level.
        startValue = value;

        if (length <= 0.0f)
        {
            stage = Done;
            position = 0.0f;
            // With no release time no tick will bring the output down, so it is cleared here.
            // Otherwise the next attack would start from the old level.
            value = 0.0f;
        }
    }
}

// Silences the voice and finishes its ramps, so that the next note begins at 0 with curves and
// levels already at their targets.
void flex_ahdsr_base::FlexAhdsrVoiceState::reset() noexcept
{
    position = 0.0f;
    value = 0.0f;
    startValue = 0.0f;

    for (auto& seg : segments)
    {
        seg.curve.jump();
        seg.level.jump();
    }

    stage = Idle;
}

void flex_ahdsr_base::FlexAhdsrVoiceState::setSustainLevel (float x) noexcept
{
    // The peak is kept at or above the sustain level, so decay does not climb: attackLevel 0.3
    // with sustain 0.5 gives a peak of 0.5. attackLevel itself is untouched, so lowering sustain
    // to 0.2 later brings the peak back to 0.3.
    const float peak = juce::jmax (x, attackLevel);
    segments[AttackStage].level.setTarget (peak);
    segments[HoldStage].level.setTarget (peak);
    segments[SustainStage].level.setTarget (x);
}

//==============================================================================
bool flex_ahdsr_base::Properties::validateInt (const juce::Identifier& id, int& value) const
{
    // One channel of the ten values, whatever is asked; true when the value had to change.
    const bool isLength = id == juce::Identifier ("BufferLength");

    if (!isLength && id != juce::Identifier ("NumChannels"))
        return false;

    const int wanted = isLength ? numDisplayValues : 1;
    const bool differed = wanted != value;
    value = wanted;
    return differed;
}

void flex_ahdsr_base::Properties::initialiseRingBuffer (SimpleRingBuffer* b)
{
    PropertyObject::initialiseRingBuffer (b);

    // Resizes only when the shape differs, leaving a buffer that already fits as it is.
    if (b != nullptr && (b->getNumChannels() != 1 || b->getNumSamples() != numDisplayValues))
        b->setRingBufferSize (1, numDisplayValues);
}

// The buffer carries parameter values, not a signal: the samples read are overwritten with the
// envelope's current settings. It is left unchanged if the writer is another type or the buffer is
// too short.
void flex_ahdsr_base::Properties::transformReadBuffer (juce::AudioSampleBuffer& b)
{
    auto* envelope = dynamic_cast<flex_ahdsr_base*> (getWriter());

    if (envelope == nullptr || b.getNumChannels() == 0 || b.getNumSamples() < numDisplayValues)
        return;

    Parameters p;
    envelope->fillDisplayValues (p.values);

    for (int i = 0; i < numDisplayValues; ++i)
        b.setSample (0, i, p.values[i]);
}

// Packs the values as raw floats in index order. restoreStateFromBase64() relies on the same order
// and the same gap at Mode, so both loops must change together.
juce::String flex_ahdsr_base::Properties::getStateAsBase64() const
{
    auto* envelope = dynamic_cast<flex_ahdsr_base*> (getWriter());

    if (envelope == nullptr)
        return {};

    Parameters p;
    envelope->fillDisplayValues (p.values);

    juce::MemoryOutputStream out;

    for (int i = 0; i < numDisplayValues; ++i)
        if (i != Mode)
            out.writeFloat (p.values[i]);

    return out.getMemoryBlock().toBase64Encoding();
}

void flex_ahdsr_base::Properties::restoreStateFromBase64 (const juce::String& b64)
{
    auto* envelope = dynamic_cast<flex_ahdsr_base*> (getWriter());

    if (b64.isEmpty() || envelope == nullptr)
        return;

    // A text that is no block (or claims more bytes than it holds) reads as zeros.
    juce::MemoryBlock block;
    readBase64Block (b64, block);
    juce::MemoryInputStream in (block, false);

    for (int i = 0; i < numDisplayValues; ++i)
    {
        if (i == Mode)
            continue;

        const float v = in.readFloat();
        // Zero, denormal, infinite and not-a-number values all become 0. Going through
        // setParameterFromGraph() lets a connected node's own parameter take the value.
        envelope->setParameterFromGraph (i, std::isnormal (v) ? (double) v : 0.0);
    }
}

float flex_ahdsr_base::curveToExponent (double x) noexcept
{
    return (float) std::pow (2.0, (x - 0.5) * 8.0);
}

// Inverse of curveToExponent(): 16 gives 4 / 8 + 0.5 = 1. The logarithm needs a positive argument,
// so others return 0.
float flex_ahdsr_base::exponentToCurve (float g) noexcept
{
    return g > 0.0f ? std::log2 (g) / 8.0f + 0.5f : 0.0f;
}

void flex_ahdsr_base::registerPropertyObject()
{
    registerRingBufferPropertyObjects();
}

} // namespace vezu

namespace radedodade::envelope
{

using Base = vezu::flex_ahdsr_base;

template <int NV, typename P> juce::Identifier flex_ahdsr<NV, P>::getNodeTypeId()
{
    static const juce::Identifier id ("flex_ahdsr");
    return id;
}

template <int NV, typename P> flex_ahdsr<NV, P>::flex_ahdsr() : envelope_base (getNodeTypeId())
{
    vezu::flex_ahdsr_base::registerPropertyObject();
    // The pointer refers to a member of this same object, so it is valid only as long as the
    // object stays where it is.
    dragHandler = &parameterHandler;
}

template <int NV, typename P> void flex_ahdsr<NV, P>::initialise (NodeBase* node)
{
    initialiseOutputs (node);
    parameterHandler.node = node;
}

// Hands a value to the node's parameter at this index. A false result means that no node or no
// such parameter exists, and tells setParameterFromGraph() to call the setter itself.
template <int NV, typename P> bool flex_ahdsr<NV, P>::parameter_handler::onDrag (int index, double value)
{
    if (node == nullptr)
        return false;

    if (auto* p = node->getParameterFromIndex (index))
    {
        p->setValueProperty (value);
        return true;
    }

    return false;
}

template <int NV, typename P> void flex_ahdsr<NV, P>::prepare (PrepareSpecs specs)
{
    if (specs.sampleRate <= 0.0)
        return;

    sampleRate = specs.sampleRate;
    states.prepare (specs.voiceIndex);

    states.forEachAddressed (-1,
                             [this] (State& s)
                             {
                                 for (auto& seg : s.segments)
                                 {
                                     seg.curve.prepare (sampleRate, 20.0);
                                     seg.level.prepare (sampleRate, 20.0);
                                     seg.curve.jump();
                                     seg.level.jump();
                                 }
                             });

    for (int index : { Base::Attack, Base::Hold, Base::Decay, Base::Release })
    {
        // The times are kept in milliseconds so that the lengths can be worked out again for a new
        // rate: 100 ms is 4410 samples at 44100 Hz and 4800 at 48000 Hz.
        const float samples = (float) ((float) times[timeSlot (index)] * 0.001 * sampleRate);
        const int segment = segmentOfTime (index);
        states.forEachAddressed (-1, [segment, samples] (State& s) { s.segments[segment].lengthSamples = samples; });
    }

    reset();
}

template <int NV, typename P> void flex_ahdsr<NV, P>::reset() noexcept
{
    clearNoteCounters();
    states.forEachAddressed ([] (State& s) { s.reset(); });
    sendZeros();

    if (auto* b = getRingBuffer())
        b->setDisplayPosition (0.0f);
}

template <int NV, typename P> void flex_ahdsr<NV, P>::handleVezuEvent (vezu::VezuEvent& e) noexcept
{
    // A single voice passes events to handleMonoEvent(), whose callback drives the gate. With more
    // voices, note on and note off act directly on the current voice, and other events are
    // ignored.
    if constexpr (NV == 1)
        handleMonoEvent (e, false, [this] (bool on) { states[0].setGate (on); });
    else if (e.isNoteOn() || e.isNoteOff())
        states.getCurrent().setGate (e.isNoteOn());
}

template <int NV, typename P> void flex_ahdsr<NV, P>::updateDisplay (const State& s, int voiceIndex) noexcept
{
    if (!display)
        return;

    // Remembered for fillDisplayValues() and getSegmentValue(), which read this voice's state. A
    // negative index counts as voice 0.
    shownVoice = juce::jmax (0, voiceIndex);

    if (auto* b = getRingBuffer())
        b->setDisplayPosition (s.getDisplayPosition());
}

template <int NV, typename P> void flex_ahdsr<NV, P>::process (ProcessDataDyn& d) noexcept
{
    if (!pimpl::hasAudio (d))
        return;

    auto& s = states.getCurrent();
    // Read before ticking, because the ticks may end the envelope; postProcess() receives the
    // state from before and after.
    const bool wasActive = s.isActive();

    pimpl::multiplyByEnvelope (d,
                               [&s] (float* g, int n) noexcept
                               {
                                   for (int i = 0; i < n; ++i)
                                       g[i] = s.tick();
                               });

    postProcess (wasActive, s.isActive(), s.value);
    updateDisplay (s, states.getVoiceIndex());
}

template <int NV, typename P> void flex_ahdsr<NV, P>::processFrameData (float* data, int numChannels) noexcept
{
    auto& s = states.getCurrent();
    const bool wasActive = s.isActive();
    // One tick per frame, shared by all channels. Ticking inside the loop would run the envelope
    // faster with every added channel and give each a different gain.
    const float v = s.tick();

    for (int c = 0; c < numChannels; ++c)
        data[c] *= v;

    postProcess (wasActive, s.isActive(), s.value);
}

template <int NV, typename P> void flex_ahdsr<NV, P>::postChange (int index)
{
    if (auto* b = getRingBuffer())
        b->getUpdater().sendContentChange (juce::sendNotificationAsync, index);
}

// Negative and non-finite times count as 0, which makes the segment one that advanceSegment()
// skips. A segment already playing keeps the length it copied on entry; the new one applies when
// it is next entered.
template <int NV, typename P> void flex_ahdsr<NV, P>::setTime (int index, double ms)
{
    const double t = std::isfinite (ms) ? juce::jmax (0.0, ms) : 0.0;
    times[timeSlot (index)] = t;

    const float samples = (float) ((float) t * 0.001 * sampleRate);
    const int segment = segmentOfTime (index);
    states.forEachAddressed ([segment, samples] (State& s) { s.segments[segment].lengthSamples = samples; });
    postChange (index);
}

template <int NV, typename P> void flex_ahdsr<NV, P>::setSustain (double v)
{
    const float x = (float) v;

    states.forEachAddressed (
        [x] (State& s)
        {
            // Decay aims at the sustain level, so the two meet without a step; setSustainLevel()
            // covers the other segments.
            s.segments[Base::DecayStage].level.setTarget (x);
            s.setSustainLevel (x);
        });

    postChange (Base::Sustain);
}

template <int NV, typename P> void flex_ahdsr<NV, P>::setMode (double v)
{
    // Fractions are cut off and the result held to 0 to 2, so 1.7 selects 1. A voice held in
    // sustain leaves it on its next tick once the mode is no longer Note.
    const int m = juce::jlimit (0, 2, std::isfinite (v) ? (int) v : 0);
    states.forEachAddressed ([m] (State& s) { s.mode = m; });
    postChange (Base::Mode);
}

template <int NV, typename P> void flex_ahdsr<NV, P>::setAttackLevel (double v)
{
    const float x = (float) v;

    states.forEachAddressed (
        [x] (State& s)
        {
            s.attackLevel = x;
            // The same rule as in setSustainLevel(), so the peak comes out equal whichever of the
            // two parameters is set last.
            const float peak = juce::jmax (x, s.segments[Base::SustainStage].level.getTarget());
            s.segments[Base::AttackStage].level.setTarget (peak);
            s.segments[Base::HoldStage].level.setTarget (peak);
        });

    postChange (Base::AttackLevel);
}

template <int NV, typename P> void flex_ahdsr<NV, P>::setCurve (int index, double x)
{
    const float g = Base::curveToExponent (x);
    // An index other than the attack or decay curve falls to release, so callers must pass one of
    // the three curve indices, as setParameter() does.
    const int segment = index == Base::AttackCurve  ? Base::AttackStage
                        : index == Base::DecayCurve ? Base::DecayStage
                                                    : Base::ReleaseStage;

    states.forEachAddressed ([segment, g] (State& s) { s.segments[segment].curve.setTarget (g); });
    postChange (index);
}

template <int NV, typename P> void flex_ahdsr<NV, P>::setParameter (int index, double value)
{
    switch (index)
    {
    case Base::Attack:
    case Base::Hold:
    case Base::Decay:
    case Base::Release:
        setTime (index, value);
        break;
    case Base::Sustain:
        setSustain (value);
        break;
    case Base::Mode:
        setMode (value);
        break;
    case Base::AttackLevel:
        setAttackLevel (value);
        break;
    case Base::AttackCurve:
    case Base::DecayCurve:
    case Base::ReleaseCurve:
        setCurve (index, value);
        break;
    default:
        break;
    }
}

// Prefers the route through the node's parameter and falls back to the direct setter when the
// handler declines.
template <int NV, typename P> void flex_ahdsr<NV, P>::setParameterFromGraph (int index, double value)
{
    if (dragHandler != nullptr && dragHandler->onDrag (index, value))
        return;

    setParameter (index, value);
}

// Collects the settings as ramp targets rather than momentary values, so a ramp in progress does
// not show. AttackLevel is the effective peak, which a higher sustain level raises.
template <int NV, typename P> void flex_ahdsr<NV, P>::fillDisplayValues (float* values)
{
    auto& s = states[juce::jlimit (0, NV - 1, shownVoice)];
    values[Base::Attack] = (float) times[0];
    values[Base::Hold] = (float) times[1];
    values[Base::Decay] = (float) times[2];
    values[Base::Sustain] = s.segments[Base::SustainStage].level.getTarget();
    values[Base::Release] = (float) times[3];
    values[Base::Mode] = 0.0f;
    values[Base::AttackLevel] = s.segments[Base::AttackStage].level.getTarget();
    values[Base::AttackCurve] = Base::exponentToCurve (s.segments[Base::AttackStage].curve.getTarget());
    values[Base::DecayCurve] = Base::exponentToCurve (s.segments[Base::DecayStage].curve.getTarget());
    values[Base::ReleaseCurve] = Base::exponentToCurve (s.segments[Base::ReleaseStage].curve.getTarget());
}

template <int NV, typename P> float flex_ahdsr<NV, P>::getSegmentValue (int segment, int kind)
{
    // The extent is counted from a built-in array. For a std::array, std::extent_v would be 0 and
    // every segment would be refused.
    if (!juce::isPositiveAndBelow (segment, (int) std::extent_v<decltype (State::segments)>))
        return 0.0f;

    const auto& seg = states[juce::jlimit (0, NV - 1, shownVoice)].segments[segment];

    switch (kind)
    {
    case Base::CurveQuery:
        return Base::exponentToCurve (seg.curve.getTarget());
    case Base::LengthQuery:
        return seg.lengthSamples;
    case Base::LevelQuery:
        return seg.level.getTarget();
    default:
        return 0.0f;
    }
}

template <int NV, typename P> void flex_ahdsr<NV, P>::setRingBufferType (vezu::SimpleRingBuffer& b)
{
    b.setPropertyTypeId (Base::displayTypeId);
}

template <int NV, typename P> void flex_ahdsr<NV, P>::createParameters (ParameterDataList& list)
{
    ParameterRange time (0.0, 30000.0);
    // Puts 2000 ms at the middle of the control, giving short times more of its travel than an
    // even 0 to 30000 scale.
    time.setSkewForCentre (2000.0);

    auto add = [&list] (ParameterData d, const char* textMode)
    {
        d.setTextMode (textMode);
        list.add (d);
    };

    add (createParameterData<&flex_ahdsr::setAttack> (*this, Base::Attack, "Attack", time, 5.0), "Time");
    add (createParameterData<&flex_ahdsr::setHold> (*this, Base::Hold, "Hold", time, 0.0), "Time");
    add (createParameterData<&flex_ahdsr::setDecay> (*this, Base::Decay, "Decay", time, 100.0), "Time");
    add (createParameterData<&flex_ahdsr::setSustain> (*this, Base::Sustain, "Sustain", { 0.0, 1.0 }, 0.5),
         "NormalizedPercentage");
    add (createParameterData<&flex_ahdsr::setRelease> (*this, Base::Release, "Release", time, 300.0), "Time");

    auto mode = createParameterData<&flex_ahdsr::setMode> (*this, Base::Mode, "Mode", { 0.0, 2.0, 1.0 }, 1.0);
    // The names follow the values 0, 1 and 2 in order, so the default of 1 reads as Note.
    mode.setValueNames ({ "Trigger", "Note", "Loop" });
    list.add (mode);

    add (createParameterData<&flex_ahdsr::setAttackLevel> (*this, Base::AttackLevel, "AttackLevel", { 0.0, 1.0 }, 1.0),
         "NormalizedPercentage");
    add (createParameterData<&flex_ahdsr::setAttackCurve> (*this, Base::AttackCurve, "AttackCurve", { 0.0, 1.0 }, 0.5),
         "NormalizedPercentage");
    add (createParameterData<&flex_ahdsr::setDecayCurve> (*this, Base::DecayCurve, "DecayCurve", { 0.0, 1.0 }, 0.5),
         "NormalizedPercentage");
    add (createParameterData<&flex_ahdsr::setReleaseCurve> (*this, Base::ReleaseCurve, "ReleaseCurve", { 0.0, 1.0 },
                                                            0.5),
         "NormalizedPercentage");
}

// The member bodies are defined in this source file, so other code can link only against the voice
// counts instantiated here. A further count needs its own line.
template class flex_ahdsr<1>;
template class flex_ahdsr<256>;

} // namespace radedodade::envelope
