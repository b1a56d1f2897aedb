/*
 * Turns notes into one envelope curve per voice by pairing the module's attributes and modulator
 * chains with the state machine of the shared AHDSR core. Attribute writes land in the settings
 * base; starting a voice samples the internal chains once, derives the voice's level and rates
 * from them and enters the attack, and each later block renders from that state. In monophonic
 * mode a single extra state, asked for as voice -1, replaces the voice states, and its release
 * follows the count of held keys instead of the stopping of a voice. A ring buffer linked to the
 * core carries the settings and the running position to the display.
 */
#include "modules/modulators/AhdsrEnvelope.h"

#include "control/ModuleHost.h"
#include "processors/modulators/ModulationQueries.h"

#include <cmath>

namespace vezu
{

namespace
{
// These serve both as parameter names and as property keys of the saved tree, so renaming one also
// changes what restoreFromValueTree looks for.
const juce::Identifier attackId ("Attack");
const juce::Identifier attackLevelId ("AttackLevel");
const juce::Identifier holdId ("Hold");
const juce::Identifier decayId ("Decay");
const juce::Identifier sustainId ("Sustain");
const juce::Identifier releaseId ("Release");
const juce::Identifier attackCurveId ("AttackCurve");
const juce::Identifier decayCurveId ("DecayCurve");
const juce::Identifier ecoModeId ("EcoMode");

// Indexed by InternalChains, so the order must follow that enum: entry 2 belongs to
// DecayTimeChain. Hold and the curves have no chain.
const char* const chainIds[] = { "Attack Time", "Attack Level", "Decay Time", "Sustain Level", "Release Time" };
const char* const chainShownIds[] = { "AttackTimeChainShown", "AttackLevelChainShown", "DecayTimeChainShown",
                                      "SustainLevelChainShown", "ReleaseTimeChainShown" };

using Voice = AhdsrEnvelopeVoice;
} // namespace

AhdsrEnvelope::AhdsrEnvelope (ModuleHost* mc, const juce::String& id, int numVoices, int mode)
    : EnvelopeModulator (mc, id, numVoices, mode)
{
    // A new module starts with both curves at 0, not at their defaults of 1.
    AhdsrEnvelopeSettings::setAttackCurve (0.0f);
    AhdsrEnvelopeSettings::setDecayCurve (0.0f);

    // The order is that of SpecialParameters from Attack to EcoMode; a new parameter has to take
    // the same place in both.
    for (const auto* name : { &attackId, &attackLevelId, &holdId, &decayId, &sustainId, &releaseId, &attackCurveId,
                              &decayCurveId, &ecoModeId })
        parameterNames.add (*name);

    updateNumAttributes();

    ringBuffer = new SimpleRingBuffer();

    if (mc != nullptr)
        ringBuffer->setGlobalUIUpdater (mc->getGlobalUIUpdater());

    ringBuffer->setPropertyObject (new AhdsrRingBufferProperties (this));

    // Entry 0 is Attack. The values come through getAttribute, so the two levels are held in
    // decibels here, the same unit applyAttribute passes on later.
    for (int i = 0; i < numDisplayValues; ++i)
        Core::displayValues[(size_t) i] = getAttribute (Attack + i);

    {
        // One write lock spans both the linking and the filling, so a reader that takes the data
        // lock never sees the buffer linked but still without the settings.
        SimpleReadWriteLock::ScopedWriteLock sl (ringBuffer->getDataLock());
        Core::setExternalData (diza::ExternalData (ringBuffer.get()), 0);
        writeSettingsToBuffer();
    }

    for (const auto* shown : chainShownIds)
        editorStateIdentifiers.add (shown);

    for (int i = 0; i < numVoices; ++i)
        stateList.add (createSubclassedState (i));

    // The index -1 is what the monophonic paths pass to getStateForVoice.
    monophonicState.reset (createSubclassedState (-1));

    for (int i = 0; i < numInternalChains; ++i)
    {
        chains[(size_t) i] = std::make_unique<ModulatorChain> (mc, chainIds[i], numVoices, Modulation::GainMode, this);
        // The chains deliver a value at voice start only, which is why startChains copies it into
        // the state and calculateBlock never asks them.
        chains[(size_t) i]->setupVoiceStartChain();
    }
}

AhdsrEnvelope::~AhdsrEnvelope()
{
    // The chains were given this module as their parent, so they go while it is still whole.
    for (auto& c : chains)
        c = nullptr;

    // The core is unlinked before the reference is dropped; otherwise it could keep pointing at a
    // buffer that is gone.
    Core::setExternalData (diza::ExternalData(), 0);
    ringBuffer = nullptr;
}

Processor* AhdsrEnvelope::getChildProcessor (int index)
{
    // An index outside 0 to numInternalChains - 1, negative ones included, gives null instead of
    // reading past the array.
    return juce::isPositiveAndBelow (index, (int) numInternalChains) ? chains[(size_t) index].get() : nullptr;
}

const Processor* AhdsrEnvelope::getChildProcessor (int index) const
{
    return juce::isPositiveAndBelow (index, (int) numInternalChains) ? chains[(size_t) index].get() : nullptr;
}

float AhdsrEnvelope::getAttribute (int index) const
{
    switch (index)
    {
    case Attack:
        return AhdsrEnvelopeSettings::attack;
    case AttackLevel:
        // Levels are stored as linear gain and reported in decibels: 0.5 gives about -6.02, and a
        // gain of 0 gives the floor of -100.
        return juce::Decibels::gainToDecibels (AhdsrEnvelopeSettings::attackLevel, -100.0f);
    case Hold:
        return AhdsrEnvelopeSettings::hold;
    case Decay:
        return AhdsrEnvelopeSettings::decay;
    case Sustain:
        return juce::Decibels::gainToDecibels (AhdsrEnvelopeSettings::sustain, -100.0f);
    case Release:
        return AhdsrEnvelopeSettings::release;
    case AttackCurve:
        return AhdsrEnvelopeSettings::attackCurve;
    case DecayCurve:
        return AhdsrEnvelopeSettings::decayCurve;
    case EcoMode:
        // Reads as 1 whatever was applied, so an exported tree holds 1 for it too.
        return 1.0f;
    default:
        // Indices past the last parameter give -1; those below Attack belong to the base class.
        return index > EcoMode ? -1.0f : EnvelopeModulator::getAttribute (index);
    }
}

float AhdsrEnvelope::getDefaultValue (int index) const
{
    switch (index)
    {
    case Attack:
        return 20.0f;
    case AttackLevel:
        // In decibels as in getAttribute, so 0 stands for a gain of 1. The same holds for Sustain.
        return 0.0f;
    case Hold:
        return 10.0f;
    case Decay:
        return 300.0f;
    case Sustain:
        return 0.0f;
    case Release:
        return 20.0f;
    case AttackCurve:
    case DecayCurve:
    case EcoMode:
        return 1.0f;
    default:
        return index > EcoMode ? -1.0f : EnvelopeModulator::getDefaultValue (index);
    }
}

juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction>
AhdsrEnvelope::getChainOutputQuery (int index) const
{
    // Only parameters with an internal chain have a query; Hold, the curves and EcoMode get null.
    switch (index)
    {
    case Attack:
        return new ModulatorChain::GetModulationOutput<AttackTimeChain>();
    case AttackLevel:
        return new ModulatorChain::GetModulationOutput<AttackLevelChain>();
    case Decay:
        return new ModulatorChain::GetModulationOutput<DecayTimeChain>();
    case Sustain:
        return new ModulatorChain::GetModulationOutput<SustainLevelChain>();
    case Release:
        return new ModulatorChain::GetModulationOutput<ReleaseTimeChain>();
    default:
        return nullptr;
    }
}

void AhdsrEnvelope::applyAttribute (int index, float value)
{
    // The base class gets the first look at the index, and what it accepts never reaches the
    // display copy or the settings below.
    if (applyEnvelopeAttribute (index, value))
        return;

    if (index >= numTotalParameters)
        return;

    // The display copy only when it can be had without waiting for a reader of the buffer.
    if (ringBuffer != nullptr)
    {
        auto& lock = ringBuffer->getDataLock();

        // A thread that already holds the write lock sets the value directly. Others only try for
        // a read lock, and if that fails the display keeps its old value while the setting below
        // is still applied.
        if (lock.writeAccessIsLockedByCurrentThread())
            Core::setDisplayValue (index - Attack, value);
        else if (lock.tryEnterRead())
        {
            Core::setDisplayValue (index - Attack, value);
            lock.exitRead();
        }
    }

    switch (index)
    {
    case Attack:
        AhdsrEnvelopeSettings::setAttack (value);
        break;
    case AttackLevel:
        // Decibels become gain here, so -6 is stored as about 0.501. A non-finite value counts as
        // -100, which decibelsToGain turns into 0; without that, positive infinity would become an
        // infinite gain.
        AhdsrEnvelopeSettings::attackLevel = decibelsToGain (std::isfinite (value) ? value : -100.0f);
        break;
    case Hold:
        AhdsrEnvelopeSettings::setHold (value);
        break;
    case Decay:
        AhdsrEnvelopeSettings::setDecay (value);
        break;
    case Sustain:
        AhdsrEnvelopeSettings::setSustain (decibelsToGain (std::isfinite (value) ? value : -100.0f));
        break;
    case Release:
        AhdsrEnvelopeSettings::setRelease (value);
        break;
    case AttackCurve:
        AhdsrEnvelopeSettings::setAttackCurve (value);
        break;
    case DecayCurve:
        AhdsrEnvelopeSettings::setDecayCurve (value);
        break;
    default:
        break;
    }
}

void AhdsrEnvelope::prepareToPlay (double sr, int blockSize)
{
    EnvelopeModulator::prepareToPlay (sr, blockSize);

    for (auto& c : chains)
        c->prepareToPlay (sr, blockSize);

    // Stored before the setters below run again with their current values, so that whatever they
    // derive from the sample rate uses the new one.
    AhdsrEnvelopeSettings::sampleRate = sr;

    if (blockSize > 0)
    {
        // Blocks between two display updates: 48000 Hz with 512 samples gives 93.75 blocks a
        // second, divided by 30 is 3.125, so 3. Very large blocks would round to 0, hence the
        // minimum of 1.
        blocksPerDisplayUpdate = juce::jmax (1, juce::roundToInt (sr / (double) blockSize / displayRefreshRate));
        displayBlockCounter = 0;
    }

    AhdsrEnvelopeSettings::setAttack (AhdsrEnvelopeSettings::attack);
    AhdsrEnvelopeSettings::setHold (AhdsrEnvelopeSettings::hold);
    AhdsrEnvelopeSettings::setDecay (AhdsrEnvelopeSettings::decay);
    AhdsrEnvelopeSettings::setRelease (AhdsrEnvelopeSettings::release);
    AhdsrEnvelopeSettings::setSustain (AhdsrEnvelopeSettings::sustain);
}

void AhdsrEnvelope::startChains (AhdsrEnvelopeState& s, int voiceIndex)
{
    for (int i = 0; i < numInternalChains; ++i)
    {
        auto& c = *chains[(size_t) i];
        c.startVoice (voiceIndex);
        s.modValues[i] = c.getCurrentValueForVoice (voiceIndex);
    }

    // The chain scales the stored level for this voice alone: a chain value of 0.5 on a level of 1
    // gives a peak of 0.5. The modulation values must be filled in before the level and the rates
    // are set.
    s.attackLevel = s.modValues[Voice::AttackLevelMod] * AhdsrEnvelopeSettings::attackLevel;
    s.setAttackRate (AhdsrEnvelopeSettings::attack);
    s.setDecayRate (AhdsrEnvelopeSettings::decay);
    s.setReleaseRate (AhdsrEnvelopeSettings::release);
}

float AhdsrEnvelope::startVoice (int voiceIndex)
{
    displayPhase = Voice::ATTACK;
    displayPhaseStart = getModuleHost() != nullptr ? getModuleHost()->getUptime() : 0.0;

    if (isMonophonic.load())
    {
        auto* s = getStateForVoice (-1);
        currentState = s;

        // Legato: without retriggering, a further key pressed while others are held leaves the
        // running envelope as it is and only advances it by one tick.
        if (!shouldRetrigger && getHeldKeyCount() != 1)
            return s->tick();

        startChains (*s, voiceIndex);

        // A running envelope that retriggers keeps its current value, so there is no jump. An idle
        // one, or the first key without retriggering, starts from 0, even if a release is still
        // sounding.
        if (shouldRetrigger && s->state != Voice::IDLE)
            s->state = Voice::RETRIGGER;
        else
        {
            s->state = Voice::ATTACK;
            s->value = 0.0f;
        }

        // Set after the chains have run. It is the level calculateBlock ramps from in sustain, so
        // one left over from an earlier note would cause a false ramp.
        s->decayEndValue = s->getSustainLevel();
        return s->tick();
    }

    auto* s = getStateForVoice (voiceIndex);

    if (s == nullptr)
        return 0.0f;

    currentState = s;

    // A voice that is reused before it has faded out is cleared first.
    if (s->state != Voice::IDLE)
        reset (voiceIndex);

    currentState = s;
    startChains (*s, voiceIndex);
    s->state = Voice::ATTACK;
    s->value = 0.0f;
    s->decayEndValue = s->getSustainLevel();
    return s->tick();
}

void AhdsrEnvelope::stopVoice (int voiceIndex)
{
    // Another key may still be held, so the end of one voice says nothing here; handleVezuEvent
    // starts the release once no key is left.
    if (isMonophonic.load())
        return;

    if (auto* s = getStateForVoice (voiceIndex))
        s->state = Voice::RELEASE;
}

void AhdsrEnvelope::handleVezuEvent (const VezuEvent& e)
{
    EnvelopeModulator::handleVezuEvent (e);

    // Checked on every event. An idle state is skipped, since it has nothing to release.
    if (isMonophonicOrSingleVoice() && getHeldKeyCount() == 0)
        if (auto* s = getStateForVoice (-1))
            if (s->state != Voice::IDLE)
                s->state = Voice::RELEASE;

    for (auto& c : chains)
        if (c->isActive())
            c->handleVezuEvent (e);
}

void AhdsrEnvelope::reset (int voiceIndex)
{
    // The shared state outlives any one voice, so only the display goes idle and the envelope
    // itself runs on.
    if (isMonophonic.load())
    {
        displayPhase = Voice::IDLE;
        return;
    }

    // With several voices sounding, only the one started last may clear the display, the same
    // voice calculateBlock lets update it.
    if (voiceIndex == getLastStartedVoice())
    {
        EnvelopeModulator::reset (voiceIndex);
        displayPhase = Voice::IDLE;
    }

    if (auto* s = getStateForVoice (voiceIndex))
    {
        currentState = s;
        s->state = Voice::IDLE;
        s->value = 0.0f;
    }
}

bool AhdsrEnvelope::isPlaying (int voiceIndex) const
{
    // The shared state belongs to no single voice, so its being idle must not end one.
    if (isMonophonic.load())
        return true;

    auto* s = getStateForVoice (voiceIndex);
    return s != nullptr && s->state != Voice::IDLE;
}

void AhdsrEnvelope::calculateBlock (int startSample, int numSamples)
{
    const bool mono = isMonophonic.load();
    auto* s = getStateForVoice (mono ? -1 : getCurrentVoice());
    auto* out = getCalculatedValues() + startSample;

    if (s == nullptr)
    {
        // Silence is written out because the buffer could otherwise pass on values from an earlier
        // block.
        juce::FloatVectorOperations::clear (out, numSamples);
        return;
    }

    currentState = s;

    if (s->state == Voice::SUSTAIN)
    {
        // A sustain level that changed meanwhile (attribute or modulation) is reached in one
        // straight ramp over the block, so the change never clicks.
        const float target = s->getSustainLevel();
        const float last = s->decayEndValue;

        if (std::abs (target - last) < 0.001f)
            juce::FloatVectorOperations::fill (out, target, numSamples);
        else
        {
            // From 0.5 to 0.7 in four samples the step is 0.05 and the output 0.5, 0.55, 0.6,
            // 0.65; the next block goes on at 0.7, since decayEndValue takes the target.
            const float delta = (target - last) / (float) numSamples;
            float v = last;

            for (int i = 0; i < numSamples; ++i)
            {
                out[i] = v;
                v += delta;
            }
        }

        s->decayEndValue = target;
        s->value = target;
    }
    else
        s->render (out, numSamples);

    if (mono || getCurrentVoice() == getLastStartedVoice())
        updateDisplay (*s);
}

void AhdsrEnvelope::updateDisplay (const AhdsrEnvelopeState& s)
{
    auto* host = getModuleHost();
    const double now = host != nullptr ? host->getUptime() : 0.0;

    // Compared on every block, ahead of the rate limit below, so the phase clock restarts in the
    // block where the stage changes and not at the next display update.
    if (s.state != displayPhase)
    {
        displayPhase = s.state;
        displayPhaseStart = now;
    }

    if (++displayBlockCounter < blocksPerDisplayUpdate)
        return;

    displayBlockCounter = 0;

    if (ringBuffer != nullptr)
        ringBuffer->setDisplayPosition (s.getDisplayPosition ((float) ((now - displayPhaseStart) * 1000.0)));
}

void AhdsrEnvelope::writeSettingsToBuffer()
{
    auto& b = ringBuffer->getWriteBuffer();

    if (b.getNumChannels() == 0)
        return;

    // A buffer with fewer than seven samples takes only the first settings. Both levels are
    // written in decibels.
    for (int i = 0; i < juce::jmin (7, b.getNumSamples()); ++i)
        b.setSample (0, i, getAttribute (Attack + i));
}

void AhdsrEnvelope::setExternalData (const diza::ExternalData& d, int index)
{
    Core::setExternalData (d, index);

    // Tested after the core has taken the new link. A buffer other than the module's own is left
    // unwritten.
    if (auto* rb = getRingBuffer(); rb != nullptr && rb == ringBuffer.get())
        writeSettingsToBuffer();
}

juce::ValueTree AhdsrEnvelope::exportAsValueTree() const
{
    auto v = EnvelopeModulator::exportAsValueTree();

    for (auto [id, index] : { std::pair (&attackCurveId, AttackCurve), std::pair (&decayCurveId, DecayCurve),
                              std::pair (&attackId, Attack), std::pair (&attackLevelId, AttackLevel),
                              std::pair (&holdId, Hold), std::pair (&decayId, Decay), std::pair (&sustainId, Sustain),
                              std::pair (&releaseId, Release), std::pair (&ecoModeId, EcoMode) })
        v.setProperty (*id, (double) getAttribute (index), nullptr);

    return v;
}

void AhdsrEnvelope::restoreFromValueTree (const juce::ValueTree& v)
{
    EnvelopeModulator::restoreFromValueTree (v);

    // A tree without the curves gets 1 from getDefaultValue, although a newly built module has
    // them at 0.
    applyAttribute (AttackCurve, (float) v.getProperty (attackCurveId, getDefaultValue (AttackCurve)));
    applyAttribute (DecayCurve, (float) v.getProperty (decayCurveId, getDefaultValue (DecayCurve)));

    // A missing property reads as false and is applied as 0: no time for a stage, but 0 dB, thus
    // full gain, for a level.
    for (auto [id, index] : { std::pair (&attackId, Attack), std::pair (&attackLevelId, AttackLevel),
                              std::pair (&holdId, Hold), std::pair (&decayId, Decay), std::pair (&sustainId, Sustain),
                              std::pair (&releaseId, Release), std::pair (&ecoModeId, EcoMode) })
        applyAttribute (index, (float) v.getProperty (*id, false));
}

} // namespace vezu
