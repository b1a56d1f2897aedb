/*
 * Turns note starts and stops into a level per sample: startVoice sets a state's phase and attack
 * values, calculateBlock advances that state through tick, and stopVoice merely switches the phase
 * to release. Attack values sit in the voice's state and are fixed at its start, whereas the
 * release values are shared atomics, so a new release time also bends releases already running.
 * Monophonic mode runs on the one state with index -1 in place of the per-voice states. The
 * release values depend on the sample rate and the linear switch, so setReleaseTime has to run
 * again after either changes.
 */
#include "processors/modulators/types/SimpleEnvelope.h"
#include "processors/modulators/ModulationQueries.h"
#include "processors/core/StoredAttributes.h"

#include <cmath>
#include <limits>

namespace vezu
{

namespace
{
const juce::Identifier attackId ("Attack");
const juce::Identifier releaseId ("Release");
const juce::Identifier linearModeId ("LinearMode");
} // namespace

SimpleEnvelope::SimpleEnvelope (ModuleHost* mc, const juce::String& id, int numVoices, int mode)
    : EnvelopeModulator (mc, id, numVoices, mode)
{
    // Same order as Attack, Release and LinearMode in SpecialParameters.
    parameterNames.add (attackId);
    parameterNames.add (releaseId);
    parameterNames.add (linearModeId);
    updateNumAttributes();

    editorStateIdentifiers.add ("AttackChainShown");

    // Called from this constructor, the virtual createSubclassedState resolves to this class's
    // version, so the states are SimpleEnvelopeStates, the type getStateForVoice asks for.
    for (int i = 0; i < numVoices; ++i)
        stateList.add (createSubclassedState (i));

    monophonicState.reset (createSubclassedState (-1));

    attackChain =
        std::make_unique<ModulatorChain> (mc, "Attack Time Modulation", numVoices, Modulation::GainMode, this);
    attackChain->setupVoiceStartChain();
    attackChain->setColour (juce::Colour (0xffff0000));
}

SimpleEnvelope::~SimpleEnvelope()
{
    attackChain = nullptr;
}

float SimpleEnvelope::getAttribute (int index) const
{
    switch (index)
    {
    case Attack:
        return attack.load();
    case Release:
        return release.load();
    case LinearMode:
        return linearMode.load() ? 1.0f : 0.0f;
    // Indexes past LinearMode give -1; lower ones belong to the base class.
    default:
        return index > LinearMode ? -1.0f : EnvelopeModulator::getAttribute (index);
    }
}

float SimpleEnvelope::getDefaultValue (int index) const
{
    switch (index)
    {
    case Attack:
        return 5.0f;
    case Release:
        return 10.0f;
    case LinearMode:
        return 1.0f;
    default:
        return index > LinearMode ? -1.0f : EnvelopeModulator::getDefaultValue (index);
    }
}

std::optional<juce::Range<double>> SimpleEnvelope::getAttributeRange (int index) const
{
    switch (index)
    {
    case Monophonic:
    case Retrigger:
    case LinearMode:
        return juce::Range<double> (0.0, 1.0);
    case Attack:
    case Release:
        return juce::Range<double> (0.0, 20000.0);
    default:
        return std::nullopt;
    }
}

void SimpleEnvelope::applyAttribute (int index, float value)
{
    switch (index)
    {
    case Attack:
        // A negative time would give a negative linear step, and the attack would move away from 1
        // instead of reaching it.
        attack.store (juce::jmax (value, 0.0f));
        break;
    case Release:
        setReleaseTime (juce::jmax (value, 0.0f));
        break;
    case LinearMode:
        // The mode is stored first because setReleaseTime reads it to choose which release values
        // to compute.
        linearMode.store (value > 0.5f);
        setReleaseTime (release.load());
        break;
    default:
        applyEnvelopeAttribute (index, value);
        break;
    }
}

// At a rate of 48000, the linear step for 10 ms is 1 / 480. The exponential multiplier c is chosen
// so that c to the power of the segment's sample count equals targetRatio / (1 + targetRatio):
// with 0.3, a curve from 0 towards 1.3 has 0.3 left to go after the full time and so stands at 1.
float SimpleEnvelope::calculateCoefficient (float ms, float targetRatio) const
{
    const auto rate = (float) modulationSampleRate;

    if (linearMode.load())
        return 1.0f / ((ms / 1000.0f) * rate);

    // A multiplier of 0 drops the old value and leaves only the base, 1.3 for the attack and
    // -0.0001 for the release. Both lie past the end of their segment, so one tick finishes it.
    if (ms == 0.0f)
        return 0.0f;

    return std::exp (-std::log ((1.0f + targetRatio) / targetRatio) / (rate * 0.001f * ms));
}

void SimpleEnvelope::setReleaseTime (float ms)
{
    release.store (ms);

    if (linearMode.load())
    {
        releaseCoefficient.store (0.0f);
        releaseBase.store (1.0f);
        releaseDelta.store (calculateCoefficient (ms, 1.0f));
    }
    else
    {
        const auto c = calculateCoefficient (ms, 0.0001f);
        releaseCoefficient.store (c);
        releaseBase.store ((1.0f - c) * -0.0001f);
    }
}

void SimpleEnvelope::prepareToPlay (double sampleRate, int blockSize)
{
    EnvelopeModulator::prepareToPlay (sampleRate, blockSize);
    // The release values contain modulationSampleRate and are computed afresh here. The attack is
    // only stored again, since computeAttack does its arithmetic at the next voice start.
    applyAttribute (Attack, attack.load());
    applyAttribute (Release, release.load());
    attackChain->prepareToPlay (sampleRate, blockSize);
}

void SimpleEnvelope::handleVezuEvent (const VezuEvent& e)
{
    EnvelopeModulator::handleVezuEvent (e);

    if (attackChain->isActive())
        attackChain->handleVezuEvent (e);
}

float SimpleEnvelope::computeAttack (SimpleEnvelopeState& s, int voiceIndex)
{
    float multiplier = 1.0f;

    // The chain starts the voice before its value is read. A value of 0.5 shortens an attack of 20
    // ms to 10 ms; without voice modulators the factor stays 1.
    if (attackChain->hasVoiceModulators())
    {
        attackChain->startVoice (voiceIndex);
        multiplier = attackChain->getCurrentValueForVoice (voiceIndex);
    }

    const float t = attack.load() * multiplier;

    if (linearMode.load())
    {
        s.linearAttackDelta = calculateCoefficient (t, 1.0f);
    }
    else
    {
        s.attackCoefficient = calculateCoefficient (t, 0.3f);
        s.attackBase = (1.0f - s.attackCoefficient) * 1.3f;
    }

    return t;
}

// Returns the starting level: 0 when there is an attack to run, 1 when the effective attack is 0
// ms, and the present level when a monophonic start leaves the running envelope alone.
float SimpleEnvelope::startVoice (int voiceIndex)
{
    SimpleEnvelopeState* s = nullptr;

    if (isMonophonic.load())
    {
        // Without retriggering, only a start with exactly one held key begins an attack; other
        // starts change neither phase nor level.
        if (!shouldRetrigger && getHeldKeyCount() != 1)
            return currentState != nullptr ? currentState->currentValue : 0.0f;

        s = getStateForVoice (-1);
        currentState = s;
        const auto t = computeAttack (*s, voiceIndex);
        // currentValue is not cleared, so the new attack climbs from the level already reached,
        // say 0.6, which avoids a jump to 0.
        s->phase = shouldRetrigger ? SimpleEnvelopeState::Retrigger : SimpleEnvelopeState::Attack;
        return t > 0.0f ? 0.0f : 1.0f;
    }

    s = getStateForVoice (voiceIndex);

    if (s == nullptr)
        return 0.0f;

    currentState = s;

    // A voice taken over before its release has ended goes back to level 0 first; otherwise its
    // attack would begin partway up.
    if (s->phase != SimpleEnvelopeState::Idle)
        reset (voiceIndex);

    const auto t = computeAttack (*s, voiceIndex);
    s->phase = SimpleEnvelopeState::Attack;
    return t > 0.0f ? 0.0f : 1.0f;
}

void SimpleEnvelope::stopVoice (int voiceIndex)
{
    if (isMonophonic.load())
    {
        // Lifting one of several held keys leaves the shared state running. The release then falls
        // from whatever level was reached, also from the middle of an attack.
        if (getHeldKeyCount() == 0)
            getStateForVoice (-1)->phase = SimpleEnvelopeState::Release;

        return;
    }

    if (auto* s = getStateForVoice (voiceIndex))
        s->phase = SimpleEnvelopeState::Release;
}

void SimpleEnvelope::reset (int voiceIndex)
{
    // The monophonic state is shared, so resetting a single voice must not cut it off.
    if (isMonophonic.load())
        return;

    EnvelopeModulator::reset (voiceIndex);

    if (auto* s = getStateForVoice (voiceIndex))
    {
        s->phase = SimpleEnvelopeState::Idle;
        s->currentValue = 0.0f;
    }
}

bool SimpleEnvelope::isPlaying (int voiceIndex) const
{
    // The shared state counts as playing even while its phase is Idle.
    if (isMonophonic.load())
        return true;

    auto* s = getStateForVoice (voiceIndex);
    return s != nullptr && s->phase != SimpleEnvelopeState::Idle;
}

template <bool linear> float SimpleEnvelope::tick() noexcept
{
    // Needs a non-null currentState, which calculateBlock ensures before it ticks.
    auto& s = *currentState;

    switch (s.phase)
    {
    case SimpleEnvelopeState::Retrigger:
        s.phase = SimpleEnvelopeState::Attack;
        [[fallthrough]];
    case SimpleEnvelopeState::Attack:
        if constexpr (linear)
            s.currentValue += s.linearAttackDelta;
        else
            s.currentValue = s.attackCoefficient * s.currentValue + s.attackBase;

        // The clamp removes any overshoot: a 0 ms attack has an infinite linear step, yet the
        // level ends at exactly 1.
        if (s.currentValue >= 1.0f)
        {
            s.currentValue = 1.0f;
            s.phase = SimpleEnvelopeState::Sustain;
        }
        break;
    case SimpleEnvelopeState::Release:
        // The exponential curve aims below 0, so it ends once within reach of it.
        if constexpr (linear)
            s.currentValue -= releaseDelta.load (std::memory_order_relaxed);
        else
            s.currentValue = releaseCoefficient.load (std::memory_order_relaxed) * s.currentValue +
                             releaseBase.load (std::memory_order_relaxed);

        // The linear step is sized for a fall from 1, so a release from 0.5 takes half the set
        // time. The exponential one, from 1, meets its threshold after about 92 percent of it.
        if (s.currentValue <= (linear ? 0.0f : 0.0001f))
        {
            s.currentValue = 0.0f;
            s.phase = SimpleEnvelopeState::Idle;
        }
        break;
    // Sustain and Idle hold the level. They get here when a segment ends inside a block, and the
    // remaining samples repeat 1 or 0.
    default:
        break;
    }

    return s.currentValue;
}

void SimpleEnvelope::calculateBlock (int startSample, int numSamples)
{
    // Looked up anew for each block, because currentState is one pointer for all voices and may
    // still refer to another one.
    currentState = getStateForVoice (isMonophonic.load() ? -1 : currentVoice);

    auto* out = getCalculatedValues() + startSample;

    if (currentState == nullptr)
    {
        juce::FloatVectorOperations::clear (out, numSamples);
        return;
    }

    if (currentState->phase == SimpleEnvelopeState::Sustain || currentState->phase == SimpleEnvelopeState::Idle)
    {
        juce::FloatVectorOperations::fill (out, currentState->phase == SimpleEnvelopeState::Sustain ? 1.0f : 0.0f,
                                           numSamples);
        return;
    }

    // The mode is read once, so a block is never part straight and part exponential.
    if (linearMode.load (std::memory_order_relaxed))
        for (int i = 0; i < numSamples; ++i)
            out[i] = tickLinear();
    else
        for (int i = 0; i < numSamples; ++i)
            out[i] = tickExponential();
}

juce::ValueTree SimpleEnvelope::exportAsValueTree() const
{
    auto v = EnvelopeModulator::exportAsValueTree();
    writeAttributes (*this, v, { { Attack, attackId }, { Release, releaseId }, { LinearMode, linearModeId } });
    return v;
}

void SimpleEnvelope::restoreFromValueTree (const juce::ValueTree& v)
{
    EnvelopeModulator::restoreFromValueTree (v);
    // A missing time reads as false and becomes 0 ms; a missing mode means linear.
    applyAttribute (Attack, (float) v.getProperty (attackId, false));
    applyAttribute (Release, (float) v.getProperty (releaseId, false));

    // The release coefficients follow the restored mode at once, not only at the next prepare.
    linearMode.store ((bool) v.getProperty (linearModeId, true));
    setReleaseTime (release.load());
}

juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction>
SimpleEnvelope::getChainOutputQuery (int index) const
{
    if (index == Attack)
        return new ModulatorChain::GetModulationOutput<AttackChain>();

    return nullptr;
}

} // namespace vezu
