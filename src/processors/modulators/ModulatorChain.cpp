/*
 * Runs a list of modulators as one modulation signal and manages its members. The handler keeps
 * the members in arrays by kind, and those not bypassed in active lists whose flags the audio code
 * tests before doing any work. Starting a voice fixes the voice-start result first and starts the
 * envelopes after it; in combined mode gains and offsets are gathered apart and joined late. An
 * added module is prepared first and then listed under the module list lock. Display queries read
 * the active lists, and the runtime target source passes the chain's values to connected networks.
 */
#include "processors/modulators/ModulatorChain.h"

#include "processors/data/ProcessorWithExternalData.h"

#include "control/CompilableScript.h"
#include "control/ModuleHost.h"
#include "control/ScopedModuleListLock.h"
#include "processors/factory/FactoryTypes.h"
#include "processors/synth/ModulatorSynth.h"
#include "runtime/containers/ComplexDataTypes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vezu
{

namespace
{
bool isValidChainId (const juce::String& id)
{
    // A JUCE identifier must not be empty, and this test is narrower still: an id such as "Gain
    // Modulation" fails because of its space, and the chain then keeps its default
    // chainIdentifier.
    return id.isNotEmpty() && id.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-:#@$%");
}

float gainFactor (float intensity, float value) noexcept
{
    // Blends from 1 towards the value by the intensity: 0.25 with a value of 0 gives 0.75, and an
    // intensity of 0 gives 1 whatever the value is.
    return intensity * value + 1.0f - intensity;
}

float bipolarValue (const Modulation& m, float v) noexcept
{
    // Maps 0..1 to -1..1 for a bipolar modulator, so 0.5 becomes 0 and 0.75 becomes 0.5.
    return m.isBipolar() ? 2.0f * v - 1.0f : v;
}
} // namespace

// The base gets a reference to the handler member before that member is constructed, so the base
// constructor may keep the reference but must not use the object. For a combined chain the factory
// is given gain mode, as it is in setMode.
ModulatorChain::ModulatorChain (ModuleHost* mc, const juce::String& id, int numVoices, int m, Processor* parent)
    : ChainModule (
          handler,
          [this, numVoices, m]
          { return std::make_unique<ModulatorChainFactoryType> (numVoices, m == CombinedMode ? GainMode : m, this); },
          mc, id, numVoices, m),
      ownerProcessor (parent)
{
    // A voice that was never started reads the base value, so asking early does not change the
    // target.
    voiceStartValues.fill (getBaseValue());

    if (isValidChainId (id))
        chainIdentifier = juce::Identifier (id);

    setEditorState (Processor::Visible, false);

    if (parent != nullptr)
        setParentProcessor (parent);
}

ModulatorChain::~ModulatorChain()
{
    // The members leave the audio path at once and are deleted later, off the audio thread.
    handler.clearAsync (this);
}

juce::Colour ModulatorChain::getColour() const
{
    const auto own = Modulator::getColour();

    // Fully transparent black is the initial colour and stands for "none set"; the chain then
    // picks one by its mode.
    if (own != juce::Colour (0x00000000))
        return own;

    const int m = getMode();
    return (m == GainMode || m == OffsetMode) ? juce::Colour (190, 149, 44) : juce::Colour (117, 89, 164);
}

void ModulatorChain::setMode (int newMode, juce::NotificationType n)
{
    // This comes before the early return, so even a call with the current mode replaces the
    // factory, including the narrower one installed by setupVoiceStartChain.
    setFactoryType (
        new ModulatorChainFactoryType (getVoiceAmount(), newMode == CombinedMode ? GainMode : newMode, this));

    if (newMode == getMode())
        return;

    Modulation::setMode (newMode, n);

    // Members of a combined chain keep their own modes, so the loop below is skipped. The combined
    // buffers are made in prepareToPlay, which is why a chain that already has a sample rate is
    // prepared again here.
    if (newMode == CombinedMode)
    {
        if (getSampleRate() > 0.0)
            prepareToPlay (getSampleRate(), getLargestBlockSize());

        return;
    }

    for (auto* p : allModulators)
        if (auto* mod = Modulator::asModulation (p))
            mod->setMode (newMode, n);
}

void ModulatorChain::setScaleOrigin (float origin)
{
    Modulation::setScaleOrigin (origin);

    // Reaches the present members; a module that joins later gets the origin in the handler's add.
    for (auto* p : allModulators)
        if (auto* mod = Modulator::asModulation (p))
            mod->setScaleOrigin (origin);
}

void ModulatorChain::setupVoiceStartChain()
{
    voiceStartChain = true;
    setFactoryType (new VoiceStartModulatorFactoryType (getVoiceAmount(), getMode(), getOwnerProcessor()));
    setDisplayValue (getBaseValue());
}

float ModulatorChain::scaleDisplayValue (float x) noexcept
{
    const float v = getDisplayValue() * x;
    setDisplayValue (v);
    return v;
}

void ModulatorChain::setBaseValue (float x) noexcept
{
    if (x == getNeutralValue())
    {
        baseValue.store (x);
        customBase.store (false);
        return;
    }

    // Pitch arrives in semitones and is kept as a frequency factor: 12 becomes 2.0 and -12 becomes
    // 0.5.
    baseValue.store (getMode() == PitchMode ? std::exp2 (x / 12.0f) : x);
    customBase.store (true);
}

float ModulatorChain::getBaseValue() const noexcept
{
    // Without a custom base the neutral value is asked for at each call, so it follows a change of
    // mode.
    return customBase.load (std::memory_order_relaxed) ? baseValue.load (std::memory_order_relaxed) : getNeutralValue();
}

//==============================================================================
bool ModulatorChain::isActive() const noexcept
{
    // The flags are refreshed in sortLists, so a list edited without that call would leave this
    // answer out of date.
    return !isBypassed() && handler.hasActiveMods;
}

bool ModulatorChain::hasVoiceModulators() const noexcept
{
    return !isBypassed() &&
           (handler.hasActiveVoiceStartMods || handler.hasActivePolyEnvelopes || handler.hasActiveMonoEnvelopes);
}

bool ModulatorChain::hasMonophonicTimeModulators() const noexcept
{
    // Monophonic envelopes count here and in hasVoiceModulators as well, because they are started
    // by voices yet give one signal per block.
    return !isBypassed() && (handler.hasActiveTimeVariantMods || handler.hasActiveMonoEnvelopes);
}

bool ModulatorChain::hasActiveEnvelopes() const noexcept
{
    return !isBypassed() && (handler.hasActivePolyEnvelopes || handler.hasActiveMonoEnvelopes);
}

bool ModulatorChain::hasActiveMonoEnvelopes() const noexcept
{
    return !isBypassed() && handler.hasActiveMonoEnvelopes;
}

bool ModulatorChain::hasActivePolyEnvelopes() const noexcept
{
    return !isBypassed() && handler.hasActivePolyEnvelopes;
}

bool ModulatorChain::hasActiveTimeVariantMods() const noexcept
{
    return !isBypassed() && handler.hasActiveTimeVariantMods;
}

bool ModulatorChain::hasActiveVoiceStartMods() const noexcept
{
    return !isBypassed() && handler.hasActiveVoiceStartMods;
}

bool ModulatorChain::hasActivePolyMods() const noexcept
{
    return !isBypassed() && (handler.hasActivePolyEnvelopes || handler.hasActiveVoiceStartMods);
}

//==============================================================================
float ModulatorChain::getCurrentValueForVoice (int voiceIndex) noexcept
{
    if (isBypassed() || !handler.hasActiveVoiceStartMods)
        return getBaseValue();

    float c = getBaseValue();
    const int m = getMode();

    switch (m)
    {
    case GainMode:
        // The factors multiply. With a base of 1, a member of intensity 0.5 and value 0.2 gives
        // 0.6, and a second member would scale that 0.6.
        for (auto* mod : handler.activeVoiceStartList)
            c *= gainFactor (mod->getIntensity(), mod->getVoiceStartValue (voiceIndex));
        return c;

    case OffsetMode:
        for (auto* mod : handler.activeVoiceStartList)
            c += mod->getVoiceStartValue (voiceIndex) * mod->getIntensity();
        return c;

    case CombinedMode:
    {
        const float o = getScaleOrigin();
        float offset = 0.0f;

        for (auto* mod : handler.activeVoiceStartList)
        {
            const float s = mod->getVoiceStartValue (voiceIndex);

            // Scales the distance from the origin rather than the value itself: with c = 1, an
            // origin of 0.5 and a factor of 0.5 the result is 0.75. An origin of 0 makes it a
            // plain product.
            if (mod->getMode() == GainMode)
                c = gainFactor (mod->getIntensity(), s) * (c - o) + o;
            else if (mod->getMode() == OffsetMode)
                offset += s * mod->getIntensity();
        }

        // The offset is kept apart and not added to c, so that gains applied later do not scale
        // it. startVoice reads it back from this record, which makes the call more than a query in
        // combined mode.
        if (combinedModeBuffers != nullptr)
            combinedModeBuffers->voiceStartOffset = offset;

        return c;
    }

    default:
    {
        // Pitch is summed in octaves, which equals multiplying factors. A base factor of 2 is 1
        // octave; a bipolar member with value 0.75 and intensity 1 adds 0.5, and exp2 (1.5) gives
        // about 2.83.
        if (m == PitchMode)
            c = std::log2 (c);

        for (auto* mod : handler.activeVoiceStartList)
            c += bipolarValue (*mod, mod->getVoiceStartValue (voiceIndex)) * mod->getIntensity();

        return m == PanMode ? c : std::exp2 (c);
    }
    }
}

float ModulatorChain::getVoiceStartValueOfChain (int voiceIndex) const noexcept
{
    return juce::isPositiveAndBelow (voiceIndex, 256) ? voiceStartValues[(size_t) voiceIndex] : getBaseValue();
}

float ModulatorChain::startVoice (int voiceIndex)
{
    // isPlaying relies on this bit when the chain has no active polyphonic envelope.
    if (juce::isPositiveAndBelow (voiceIndex, 256))
        activeVoices.set ((size_t) voiceIndex);

    lastStartedVoice = voiceIndex;

    // The members have to take their values for this voice first, since getCurrentValueForVoice
    // reads them back from their slots.
    for (auto* mod : handler.activeVoiceStartList)
        mod->startVoice (voiceIndex);

    const float c = getCurrentValueForVoice (voiceIndex);

    if (juce::isPositiveAndBelow (voiceIndex, 256))
        voiceStartValues[(size_t) voiceIndex] = c;

    setDisplayValue (c);

    const int m = getMode();
    // Monophonic envelopes gather in this member, apart from the polyphonic result that is
    // returned, so it has to begin at neutral for each voice start.
    envelopeStartValue = getNeutralValue();

    // Starting an envelope has side effects and also makes this voice the one its display follows,
    // so the loops below call this once for an envelope.
    auto start = [voiceIndex] (EnvelopeModulator* env)
    {
        const float s = env->startVoice (voiceIndex);
        env->setLastStartedVoice (voiceIndex);
        return s;
    };

    if (m == GainMode)
    {
        float r = 1.0f;

        for (auto* env : handler.activeEnvelopeList)
            r *= gainFactor (env->getIntensity(), start (env));

        for (auto* env : handler.activeMonoEnvelopeList)
            envelopeStartValue *= gainFactor (env->getIntensity(), start (env));

        return r;
    }

    if (m == CombinedMode)
    {
        envelopeStartValue = 0.0f;
        float g = 1.0f, o = 0.0f;

        // Gain members go first, offset members second. The mode is tested before the start, so an
        // envelope is started in the pass that matches its mode and not twice.
        for (int pass = 0; pass < 2; ++pass)
        {
            const int passMode = pass == 0 ? GainMode : OffsetMode;

            for (auto* env : handler.activeEnvelopeList)
            {
                if (env->getMode() != passMode)
                    continue;

                const float s = start (env);

                if (pass == 0)
                    g *= gainFactor (env->getIntensity(), s);
                else
                    o += s * env->getIntensity();
            }

            for (auto* env : handler.activeMonoEnvelopeList)
            {
                if (env->getMode() != passMode)
                    continue;

                const float s = start (env);

                if (pass == 0)
                    envelopeStartValue *= gainFactor (env->getIntensity(), s);
                else
                    o += s * env->getIntensity();
            }
        }

        // This offset was written by getCurrentValueForVoice earlier in this call, so that call
        // cannot move below this point.
        if (combinedModeBuffers != nullptr)
            o += combinedModeBuffers->voiceStartOffset;

        if (juce::isPositiveAndBelow (voiceIndex, 256))
            voiceStartValues[(size_t) voiceIndex] += o;

        return g + o;
    }

    // The sum begins at the base, turned into octaves for pitch: a base factor of 2 enters as 1.
    float e = m == PitchMode ? std::log2 (getBaseValue()) : getBaseValue();

    for (auto* env : handler.activeEnvelopeList)
        e += bipolarValue (*env, start (env)) * env->getIntensity();

    for (auto* env : handler.activeMonoEnvelopeList)
        envelopeStartValue += bipolarValue (*env, start (env)) * env->getIntensity();

    return m == PanMode ? e : std::exp2 (e);
}

void ModulatorChain::stopVoice (int voiceIndex)
{
    if (juce::isPositiveAndBelow (voiceIndex, 256))
        activeVoices.reset ((size_t) voiceIndex);

    for (auto* env : handler.activeEnvelopeList)
        env->stopVoice (voiceIndex);

    for (auto* env : handler.activeMonoEnvelopeList)
        env->stopVoice (voiceIndex);
}

void ModulatorChain::allNotesOff()
{
    if (isBypassed() ||
        !(handler.hasActiveVoiceStartMods || handler.hasActivePolyEnvelopes || handler.hasActiveMonoEnvelopes))
        return;

    // Goes through the whole voice range without asking which voices sound.
    // EnvelopeModulator::handleVezuEvent gets here on an all-notes-off.
    for (int i = 0; i < getVoiceAmount(); ++i)
        stopVoice (i);
}

void ModulatorChain::reset (int voiceIndex)
{
    EnvelopeModulator::reset (voiceIndex);

    for (auto* env : handler.activeEnvelopeList)
        env->reset (voiceIndex);

    for (auto* env : handler.activeMonoEnvelopeList)
        env->reset (voiceIndex);
}

void ModulatorChain::restartVoice (bool flag, int voiceIndex)
{
    if (isBypassed() || !(handler.hasActivePolyEnvelopes || handler.hasActiveMonoEnvelopes))
        return;

    for (auto* env : handler.activeEnvelopeList)
        env->restartVoice (flag, voiceIndex);

    for (auto* env : handler.activeMonoEnvelopeList)
        env->restartVoice (flag, voiceIndex);
}

bool ModulatorChain::isPlaying (int voiceIndex) const
{
    if (isBypassed())
        return false;

    // Without polyphonic envelopes a voice lasts from startVoice to stopVoice, so nothing in the
    // chain holds it after its release. Monophonic envelopes do not prolong it.
    if (!handler.hasActivePolyEnvelopes)
        return juce::isPositiveAndBelow (voiceIndex, (int) activeVoices.size()) && activeVoices[(size_t) voiceIndex];

    // The first polyphonic envelope to finish ends the voice, even while others still run.
    for (auto* env : handler.activeEnvelopeList)
        if (!env->isPlaying (voiceIndex))
            return false;

    return true;
}

void ModulatorChain::handleVezuEvent (const VezuEvent& e)
{
    // The chain's own handling runs first, so on an all-notes-off its voices are stopped before
    // the members see the event. Bypassed members are not in the list and receive no events.
    EnvelopeModulator::handleVezuEvent (e);

    for (auto* mod : handler.activeAllList)
    {
        mod->handleVezuEvent (e);

        if (postEventFunction)
            postEventFunction (mod, e);
    }
}

void ModulatorChain::prepareToPlay (double sampleRate, int blockSize)
{
    EnvelopeModulator::prepareToPlay (sampleRate, blockSize);
    // Kept for the handler's add, which prepares a module joining later with the same block size.
    preparedBlockSize = blockSize;
    runtimeTargetSource.refreshConnections();

    if (getMode() == CombinedMode)
    {
        if (combinedModeBuffers == nullptr)
            combinedModeBuffers = std::make_unique<CombinedModeBuffers>();

        // The buffers need their size before the flags are updated, since that update also clears
        // them.
        combinedModeBuffers->setBlockSize (blockSize);
        updateCombinedModeFlags();
    }

    // These loops use the full arrays and not the active lists, so a bypassed member is ready to
    // render as soon as it is switched on.
    for (auto* env : envelopeModulators)
        env->prepareToPlay (sampleRate, blockSize);

    for (auto* tv : timeVariantModulators)
        tv->prepareToPlay (sampleRate, blockSize);
}

//==============================================================================
void ModulatorChain::CombinedModeBuffers::setBlockSize (int blockSize)
{
    // Memory is touched just when the size differs; a size of zero or less frees both buffers. The
    // clearing below happens either way.
    if (blockSize != size)
    {
        size = juce::jmax (0, blockSize);

        if (size > 0)
        {
            monophonicOffsets.allocate ((size_t) size, true);
            voiceOffsets.allocate ((size_t) size, true);
        }
        else
        {
            monophonicOffsets.free();
            voiceOffsets.free();
        }
    }

    clear();
}

void ModulatorChain::CombinedModeBuffers::clear() noexcept
{
    if (size > 0)
    {
        juce::FloatVectorOperations::clear (monophonicOffsets.get(), size);
        juce::FloatVectorOperations::clear (voiceOffsets.get(), size);
    }

    voiceStartOffset = 0.0f;
    monophonicOffset = 0.0f;
}

void ModulatorChain::updateCombinedModeFlags() noexcept
{
    // The record does not exist until the chain has been prepared in combined mode, so other
    // chains leave here.
    if (combinedModeBuffers == nullptr)
        return;

    auto& b = *combinedModeBuffers;
    auto anyOffset = [] (const auto& list)
    {
        for (auto* m : list)
            if (m->getMode() == OffsetMode)
                return true;

        return false;
    };

    // All three flags count only the offset-mode members, as the modulators' own description of
    // the chain and its record gives them (the chain is theirs); the runtime-source summary sets
    // the time and envelope flags for any time-variant modulator or envelope.
    b.hasOffsetVoiceStartMods = anyOffset (handler.activeVoiceStartList);
    b.hasOffsetMonophonicMods = anyOffset (handler.activeTimeVariantList) || anyOffset (handler.activeMonoEnvelopeList);
    b.hasOffsetPolyEnvelopes = anyOffset (handler.activeEnvelopeList);
    // Offsets left by a member that no longer counts would otherwise stay in the record and be
    // added to later values.
    b.clear();
}

void ModulatorChain::fillRamp (float* buffer, int count, float target, float start) noexcept
{
    if (count <= 0)
        return;

    // A jump of 0.01 or less is not ramped; the whole range takes the target.
    if (std::abs (target - start) <= 0.01f)
    {
        juce::FloatVectorOperations::fill (buffer, target, count);
        return;
    }

    // The ramp stops one step short of the target: from 0 to 1 over 4 samples it writes 0, 0.25,
    // 0.5 and 0.75, so a following block that begins at 1 continues it evenly.
    const float step = (target - start) / (float) count;
    float v = start;

    for (int i = 0; i < count; ++i)
    {
        buffer[i] = v;
        v += step;
    }
}

//==============================================================================
ModulationDisplayValue ModulatorChain::getModulationRangeForValue (double value,
                                                                   juce::NormalisableRange<double> range) const
{
    ModulationDisplayValue d;
    d.normalisedValue = range.convertTo0to1 (value);

    // An inactive chain reports just the knob's normalised position.
    if (isBypassed() || !handler.hasActiveMods)
        return d;

    d.active = true;
    const double nv = d.normalisedValue;

    switch (getMode())
    {
    case GainMode:
    case GlobalMode:
    {
        d.scaleValue = getDisplayValue();
        double lo = nv;

        // The strongest single member sets the lower end, not the product of all: at a knob
        // position of 0.8, two members of intensity 0.5 both give 0.4, and the minimum is 0.4
        // rather than 0.2.
        for (auto* mod : handler.activeAllList)
            if (auto* m = Modulator::asModulation (mod))
                lo = juce::jmin (lo, (1.0 - m->getIntensity()) * nv);

        d.modulationMin = lo;
        d.modulationMax = juce::jmax (nv, lo);
        break;
    }

    case PanMode:
    case OffsetMode:
    {
        d.scaleValue = getDisplayValue();
        double lo = nv, hi = nv;

        // Here the intensities add up. From a position of 0.5, a bipolar member of 0.2 and a
        // unipolar one of 0.1 reach from 0.3 to 0.8.
        for (auto* mod : handler.activeAllList)
        {
            if (auto* m = Modulator::asModulation (mod))
            {
                hi += m->getIntensity();

                if (m->isBipolar())
                    lo -= m->getIntensity();
            }
        }

        // Negative intensities can turn the range round: one unipolar member of -0.2 at 0.5 gives
        // hi = 0.3 and lo = 0.5, which are exchanged here.
        if (hi < lo)
            std::swap (lo, hi);

        d.modulationMin = lo;
        d.modulationMax = juce::jmax (hi, lo);
        d.sanitize();
        break;
    }

    case CombinedMode:
    {
        const auto r = getCombinedRange();
        d.scaleValue = juce::jlimit (0.0, 1.0, (double) r.gain);
        // Holds what is left of the offset after the sum is clamped: a gain of 0.8 with an offset
        // of 0.5 ends at 1.0, so 0.2 is reported.
        d.addValue = juce::jlimit (0.0, 1.0, (double) r.offset + d.scaleValue) - d.scaleValue;
        d.modulationMin = r.minimum;
        d.modulationMax = r.maximum;
        d.sanitize();
        break;
    }

    default:
        break;
    }

    return d;
}

ModulatorChain::CombinedRange ModulatorChain::getCombinedRange() const
{
    CombinedRange r;
    const float base = getBaseValue();
    const float o = getScaleOrigin();
    r.gain = r.minimum = r.maximum = base;

    if (!handler.hasActiveMods)
        return r;

    // The offset the last block added, as the render left it in the combined-mode record.
    if (const auto* cb = combinedModeBuffers.get(); cb != nullptr && !isBypassed())
    {
        const float voiceStart = cb->hasOffsetVoiceStartMods ? cb->voiceStartOffset : 0.0f;

        // The first sample of the voice offsets stands for the whole block. The size is tested
        // because the buffer is freed when it is zero.
        if (handler.hasActivePolyEnvelopes)
            r.offset = cb->size > 0 ? cb->voiceOffsets[0] : 0.0f;
        else if (handler.hasActiveTimeVariantMods || handler.hasActiveMonoEnvelopes)
            r.offset = cb->monophonicOffset + voiceStart;
        else
            r.offset = voiceStart;
    }

    // The gain members scale first; the offset members then widen what they leave.
    for (auto* mod : handler.activeAllList)
    {
        auto* m = Modulator::asModulation (mod);

        if (m == nullptr || m->getMode() != GainMode)
            continue;

        const float intensity = m->getIntensity();
        // The gain uses the members' present display values, while the minimum takes them at value
        // 0: with a base of 1, an origin of 0 and an intensity of 0.4 the minimum is 0.6. The
        // maximum stays at the base in this loop.
        r.gain = gainFactor (intensity, mod->getDisplayValue()) * (r.gain - o) + o;
        r.minimum = gainFactor (intensity, 0.0f) * (r.minimum - o) + o;
    }

    for (auto* mod : handler.activeAllList)
    {
        auto* m = Modulator::asModulation (mod);

        if (m == nullptr || m->getMode() != OffsetMode)
            continue;

        const float intensity = m->getIntensity();

        // A bipolar offset widens both ends by its size. A unipolar one moves the end its sign
        // points to, so -0.2 lowers the minimum and leaves the maximum alone.
        if (m->isBipolar())
        {
            r.maximum += std::abs (intensity);
            r.minimum -= std::abs (intensity);
        }
        else if (intensity >= 0.0f)
            r.maximum += intensity;
        else
            r.minimum -= std::abs (intensity);
    }

    // Scripted looks draw the range as given, so it never leaves the knob's 0..1.
    const float lo = juce::jlimit (0.0f, 1.0f, r.minimum);
    r.maximum = juce::jmax (juce::jlimit (0.0f, 1.0f, r.maximum), lo);
    r.minimum = lo;
    return r;
}

bool Processor::offsetChainIntensities (ModulatorChain& chain, bool begin, double delta)
{
    if (chain.isBypassed() || !chain.handler.hasActiveMods)
        return false;

    if (begin)
    {
        // Intensities are recorded by position in the active list, leaving out members without a
        // Modulation part. The move below skips the same members, which keeps its index in step.
        chain.dragStartIntensities.clear();

        for (auto* mod : chain.handler.activeAllList)
            if (auto* m = Modulator::asModulation (mod))
                chain.dragStartIntensities.push_back (m->getIntensity());

        return true;
    }

    // Only the positions recorded at the start of the drag are moved.
    int i = 0;

    for (auto* mod : chain.handler.activeAllList)
    {
        auto* m = Modulator::asModulation (mod);

        if (m == nullptr)
            continue;

        if (i >= (int) chain.dragStartIntensities.size())
            break;

        const double lower = m->getMode() == Modulation::GainMode ? 0.0 : -1.0;
        // Moves from the recorded start and not from the current intensity, so delta is the whole
        // distance since the drag began: 0.6 takes 0.5 to about 0.7. Dragging beyond a limit and
        // back therefore restores the earlier position. Gain members stay within 0..1, the others
        // within -1..1.
        m->setIntensity ((float) juce::jlimit (lower, 1.0, chain.dragStartIntensities[(size_t) i] + delta * 0.333));
        ++i;
    }

    return true;
}

std::function<juce::String (float)> ModulatorChain::getPlotterValueText() const
{
    return handler.getTableValueConverter();
}

//==============================================================================
int ModulatorChain::RuntimeTargetSource::getRuntimeHash() const
{
    auto* owner = chain.getOwnerProcessor();

    if (owner == nullptr)
        return -1;

    int index = -1;

    // The chain is identified by its place among the owner's children. One without an owner, or
    // one the owner does not list, has no usable hash and gives -1.
    for (int i = 0; i < owner->getNumChildProcessors(); ++i)
        if (owner->getChildProcessor (i) == &chain)
            index = i;

    if (index < 0)
        return -1;

    // Just the gain and pitch children of a sound generator, at 1 and 2, have hashes of their own;
    // other chains share one value, so the hash alone does not tell those apart.
    if (dynamic_cast<ModulatorSynth*> (owner) != nullptr)
    {
        if (index == 1)
            return 90002;

        if (index == 2)
            return 90001;
    }

    return 5000;
}

bool ModulatorChain::RuntimeTargetSource::connectTarget (
    runtime_target::typed_target<radedodade::modulation::SignalSource>* target)
{
    if (target == nullptr)
        return false;

    // The listed readers get the same table again, with the chain's current rate.
    setTable (createTable());

    if (!signal_source_list::connectTarget (target))
        return false;

    // Counted after the connection succeeded, because the count decides whether the buffer exists
    // and whether publish writes to it.
    updateConnectionCount (true, chain.getLargestBlockSize());
    return true;
}

bool ModulatorChain::RuntimeTargetSource::disconnectTarget (
    runtime_target::typed_target<radedodade::modulation::SignalSource>* target)
{
    if (!signal_source_list::disconnectTarget (target))
        return false;

    updateConnectionCount (false, 0);
    // The table holds a pointer to this source, so the target gets an empty one and stops reading
    // from here.
    target->onValue ({});
    return true;
}

void ModulatorChain::RuntimeTargetSource::updateConnectionCount (bool add, int blockSize)
{
    connectionCount = add ? connectionCount + 1 : juce::jmax (0, connectionCount - 1);

    // When the last reader leaves, the buffer is given up and publish returns early, so an unread
    // chain does no copying.
    if (connectionCount == 0)
    {
        buffer.setSize (1, 0);
        validLength = 0;
        return;
    }

    // The buffer grows to the largest block asked for and does not shrink while readers remain
    // connected.
    if (blockSize > buffer.getNumSamples())
    {
        buffer.setSize (1, blockSize);
        buffer.clear();
    }

    validLength = buffer.getNumSamples();
}

void ModulatorChain::RuntimeTargetSource::refreshConnections()
{
    if (connectionCount <= 0)
        return;

    if (chain.getLargestBlockSize() > buffer.getNumSamples())
    {
        buffer.setSize (1, chain.getLargestBlockSize());
        buffer.clear();
    }

    validLength = buffer.getNumSamples();
    // Readers hold a copy of the sample rate and block size in their table, so a new one is sent
    // after a prepare even when the buffer kept its size.
    setTable (createTable());
}

radedodade::modulation::SignalSource ModulatorChain::RuntimeTargetSource::createTable() const
{
    radedodade::modulation::SignalSource table;
    table.sampleRate = chain.getSampleRate();
    table.blockSize = chain.getLargestBlockSize();
    // The slot pairs an untyped pointer to this source with a static reader function. The
    // const_cast is needed because this method is const; the source has to outlive the targets
    // that hold the table.
    table.slots[0] = { const_cast<RuntimeTargetSource*> (this), &RuntimeTargetSource::readChain };
    return table;
}

radedodade::modulation::ModulationSignal
ModulatorChain::RuntimeTargetSource::readChain (void* context, const VezuEvent&, bool) noexcept
{
    auto* source = static_cast<RuntimeTargetSource*> (context);
    radedodade::modulation::ModulationSignal s;
    s.kind = radedodade::modulation::ModulationSignal::Envelope;
    s.data = source->getSignal();
    // The address is passed rather than the number, so a reader sees the length publish set for
    // the current block.
    s.numValues = &source->validLength;
    return s;
}

void ModulatorChain::connectRuntimeTargets (const RuntimeTargetCallback& callback, bool connect)
{
    if (auto* mc = getModuleHost(); mc != nullptr && mc->isBeingShutDown())
        return;

    runtimeTargetSource.connectToTarget (callback, connect);
}

void ModulatorChain::RuntimeTargetSource::publish (const float* values, float constant, int startSample, int numSamples,
                                                   int blockLength) noexcept
{
    if (connectionCount <= 0 || buffer.getNumChannels() == 0 || numSamples <= 0)
        return;

    // Clips the range to the buffer: with 512 samples allocated, a start of 500 and 32 samples
    // copies 12. A start beyond the end gives nothing to copy.
    const int n = juce::jmin (numSamples, buffer.getNumSamples() - startSample);

    if (n <= 0)
        return;

    // The length of this block: a network that reads the whole buffer after a shorter block
    // would take the samples a longer block left behind as this block's values.
    if (blockLength > 0)
        validLength = juce::jmin (blockLength, buffer.getNumSamples());

    buffer.setNotClear();
    auto* dst = buffer.getWritePointer (0) + startSample;

    // A null pointer means the value does not vary over this range, and the constant is written
    // out so that readers find a full signal either way.
    if (values != nullptr)
        juce::FloatVectorOperations::copy (dst, values + startSample, n);
    else
        juce::FloatVectorOperations::fill (dst, constant, n);
}

//==============================================================================
ModulatorChain::ModulatorChainHandler::ModulatorChainHandler (ModulatorChain& c)
    : Processor::BypassListener (c.getDispatcher().getManager().getRootObject()), chain (c),
      tableValueConverter (Table::getDefaultTextValue)
{
}

ModulatorChain::ModulatorChainHandler::~ModulatorChainHandler()
{
    activeVoiceStartList.clear();
    activeTimeVariantList.clear();
    activeEnvelopeList.clear();
    activeAllList.clear();
    activeMonoEnvelopeList.clear();
}

void ModulatorChain::ModulatorChainHandler::setTableValueConverter (std::function<juce::String (float)> f)
{
    // An empty function is replaced by the default text, so the stored converter can be called
    // without a test.
    tableValueConverter = f ? std::move (f) : std::function<juce::String (float)> (Table::getDefaultTextValue);
}

template <class List, class T> void ModulatorChain::ModulatorChainHandler::insertCounted (List& list, T* p)
{
    // A module already listed counts as done, so inserting it again adds no duplicate. What passes
    // this line is a module the full list refused.
    if (p == nullptr || list.contains (p) || list.insert (p))
        return;

    // The module stays in the chain (prepared, stored, restored) but is not evaluated.
    if (auto* host = chain.getModuleHost())
        host->writeToConsole (chain.getId() + ": more than " + juce::String (maxModulatorsPerKind) +
                                  " active modulators of one kind; " + p->getId() + " is not evaluated",
                              1, &chain);
}

void ModulatorChain::ModulatorChainHandler::insertActive (Processor* p)
{
    if (auto* mod = dynamic_cast<Modulator*> (p))
        insertCounted (activeAllList, mod);

    if (auto* vs = dynamic_cast<VoiceStartModulator*> (p))
        insertCounted (activeVoiceStartList, vs);
    else if (auto* env = dynamic_cast<EnvelopeModulator*> (p))
    {
        // The envelope is taken out of the opposite list before it is inserted, since its mode may
        // have changed while it was listed. In both lists it would be started and evaluated twice.
        if (env->isMonophonicOrSingleVoice())
        {
            activeEnvelopeList.remove (env);
            insertCounted (activeMonoEnvelopeList, env);
        }
        else
        {
            activeMonoEnvelopeList.remove (env);
            insertCounted (activeEnvelopeList, env);
        }
    }
    else if (auto* tv = dynamic_cast<TimeVariantModulator*> (p))
        insertCounted (activeTimeVariantList, tv);
}

void ModulatorChain::ModulatorChainHandler::removeActive (Processor* p)
{
    if (auto* mod = dynamic_cast<Modulator*> (p))
        activeAllList.remove (mod);

    if (auto* vs = dynamic_cast<VoiceStartModulator*> (p))
        activeVoiceStartList.remove (vs);
    else if (auto* env = dynamic_cast<EnvelopeModulator*> (p))
    {
        // Removed from both lists, because the envelope's present mode need not be the one it was
        // listed under.
        activeEnvelopeList.remove (env);
        activeMonoEnvelopeList.remove (env);
    }
    else if (auto* tv = dynamic_cast<TimeVariantModulator*> (p))
        activeTimeVariantList.remove (tv);
}

void ModulatorChain::ModulatorChainHandler::sortLists()
{
    // The flags mirror the lists and do not follow them on their own, so an edit of the active
    // lists has to end with this method.
    hasActiveVoiceStartMods = !activeVoiceStartList.isEmpty();
    hasActivePolyEnvelopes = !activeEnvelopeList.isEmpty();
    hasActiveTimeVariantMods = !activeTimeVariantList.isEmpty();
    hasActiveMonoEnvelopes = !activeMonoEnvelopeList.isEmpty();
    hasActiveMods = !activeAllList.isEmpty();

    auto inChainOrder = [this] (auto& list)
    {
        // A member switched on again does not necessarily land at its old position. Sorting by its
        // index in allModulators puts it back between its neighbours.
        std::sort (list.begin(), list.end(),
                   [this] (Processor* a, Processor* b)
                   { return chain.allModulators.indexOf (a) < chain.allModulators.indexOf (b); });
    };

    inChainOrder (activeVoiceStartList);
    inChainOrder (activeTimeVariantList);
    inChainOrder (activeEnvelopeList);
    // The monophonic envelopes too: the chain's evaluation renders every list in chain order,
    // where the chain's own description names only the other four for sorting.
    inChainOrder (activeMonoEnvelopeList);
    inChainOrder (activeAllList);

    chain.updateCombinedModeFlags();
}

namespace
{
/** Gives the tables of a module with lookup tables the chain's value text. */
void installTableValueConverter (Processor* p, const std::function<juce::String (float)>& converter, int chainMode)
{
    auto* tables = dynamic_cast<LookupTableProcessor*> (p);

    if (tables == nullptr)
        return;

    // A table value shows what it does to this chain's target at the module's intensity.
    const juce::WeakReference<Processor> module (p);
    const bool pitchOrPan = chainMode == Modulation::PitchMode || chainMode == Modulation::PanMode;

    tables->addYValueConverter (
        [module, converter, pitchOrPan] (float x)
        {
            auto* m = module.get() != nullptr ? Modulator::asModulation (module.get()) : nullptr;

            // The converter can outlive the module it was made for; the weak reference is then
            // empty and the default text is shown.
            if (m == nullptr)
                return Table::getDefaultTextValue (x);

            const float i = m->getIntensity();

            // Shows the gain that results and not the table value: at an intensity of 0.5 a table
            // value of 0.2 is passed on as 0.6.
            if (!pitchOrPan)
                return converter ((1.0f - i) + i * x);

            // For pitch and pan the converter gets the signed amount: with x = 0.75 and an
            // intensity of 0.5, a bipolar module gives 0.25 and a unipolar one 0.375.
            return converter (m->isBipolar() ? (x - 0.5f) * i * 2.0f : i * x);
        },
        p);
}
} // namespace

void ModulatorChain::ModulatorChainHandler::add (Processor* p, Processor* sibling)
{
    if (p == nullptr)
        return;

    if (auto* mod = dynamic_cast<Modulator*> (p))
    {
        mod->setColour (chain.getColour());

        // The setColour call above gave the children a faded alpha; the module's internal chains
        // are set again here to the chain's full colour.
        for (int i = 0; i < p->getNumInternalChains(); ++i)
            if (auto* internal = dynamic_cast<Modulator*> (p->getChildProcessor (i)))
                internal->setColour (chain.getColour());
    }

    if (auto* ft = chain.getFactoryType())
        if (auto* c = ft->getConstrainer())
            p->setConstrainerForInternalChains (c);

    if (chain.isInitialised())
        p->prepareToPlay (chain.getSampleRate(), chain.preparedBlockSize);

    const int siblingIndex = chain.allModulators.indexOf (sibling);
    // The module goes in front of the sibling; a null or unknown sibling puts it at the end.
    const int insertIndex = siblingIndex < 0 ? chain.allModulators.size() : siblingIndex;

    p->setParentProcessor (&chain);

    if (auto* m = Modulator::asModulation (p))
        m->setScaleOrigin (chain.getScaleOrigin());

    // The audio keeps running: the module is prepared and wired before this edit makes it visible
    // to the audio thread, and suspending would silence the output for every module added.
    {
        auto* mc = chain.getModuleHost();
        ScopedModuleListLock listLock (mc, chain.isAudioActive());

        // Without the locks the lists the audio thread reads stay as they are (the guard reported it).
        if (listLock.mustStop())
        {
            // The handler owns the module from the moment of the call, also when the edit is
            // refused, so a caller must not assume the pointer is still valid afterwards.
            delete p;
            return;
        }

        p->setAudioActiveRecursive (chain.isAudioActive());

        if (auto* vs = dynamic_cast<VoiceStartModulator*> (p))
            chain.voiceStartModulators.add (vs);
        else if (auto* env = dynamic_cast<EnvelopeModulator*> (p))
            chain.envelopeModulators.add (env);
        else if (auto* tv = dynamic_cast<TimeVariantModulator*> (p))
            chain.timeVariantModulators.add (tv);

        chain.allModulators.insert (insertIndex, p);

        // The lists are read without a bypass test and no bypass change follows for a module added
        // bypassed: listed, it would modulate until switched on and off again.
        if (!p->isBypassed())
            insertActive (p);

        // Runs inside the lock, so the audio thread does not meet a new list with old flags or an
        // unsorted order.
        sortLists();
    }

    listenToBypass (p);

    // As in the other chains: a tree restore compiles every script once when it ends.
    if (auto* script = dynamic_cast<CompilableScript*> (p);
        script != nullptr && !chain.getModuleHost()->isRestoringModules())
        script->compileScriptAgain();

    installTableValueConverter (p, tableValueConverter, chain.getMode());
    chain.sendOtherChangeMessage (3, juce::sendNotificationAsync);

    // Sent after the lock has been released, when the lists are complete and the module is fully
    // wired.
    notifyListeners (ProcessorAdded, p);
    notifyPostEventListeners (ProcessorAdded, p);
}

void ModulatorChain::ModulatorChainHandler::remove (Processor* p, bool deleteProcessor)
{
    notifyListeners (ProcessorDeleted, p);

    if (!chain.allModulators.contains (p))
        return;

    notifyListeners (ProcessorDeleted, p);

    {
        auto* mc = chain.getModuleHost();
        ScopedModuleListLock listLock (mc, chain.isAudioActive());

        // The modulator stays in the chain, and alive, when the locks were refused.
        if (listLock.mustStop())
            return;

        p->setAudioActiveRecursive (false);
        stopListeningToBypass (p);
        // Leaves the active lists under the lock, so the audio thread has no pointer to the module
        // by the time it is deleted below.
        removeActive (p);

        chain.allModulators.removeAllInstancesOf (p);
        // The casts give null for the two kinds the module is not, and null is not in those
        // arrays, so just the matching one changes.
        chain.timeVariantModulators.removeAllInstancesOf (dynamic_cast<TimeVariantModulator*> (p));
        chain.envelopeModulators.removeAllInstancesOf (dynamic_cast<EnvelopeModulator*> (p));
        chain.voiceStartModulators.removeAllInstancesOf (dynamic_cast<VoiceStartModulator*> (p));
        chain.allModulators.minimiseStorageOverheads();
        sortLists();
    }

    // With false the module stays alive and the caller takes it over.
    if (deleteProcessor)
        delete p;

    // Null is passed because the module may already be deleted at this point.
    notifyPostEventListeners (ProcessorDeleted, nullptr);
}

// One dispatch listener follows a limited number of modules; further members get another.
struct ModulatorChain::ModulatorChainHandler::ExtraBypassListener : public Processor::BypassListener
{
    ExtraBypassListener (ModulatorChainHandler& h, dispatch::RootObject& root) : BypassListener (root), handler (h) {}
    void bypassStateChanged (Processor* p, bool b) override { handler.bypassChanged (p, b); }
    ModulatorChainHandler& handler;
};

void ModulatorChain::ModulatorChainHandler::listenToBypass (Processor* p)
{
    // A listener that already follows its limit of modules throws length_error. The handler tries
    // itself first, then the extra listeners, and makes another one when all of them are full.
    try
    {
        p->addBypassListener (this, dispatch::sendNotificationSync);
        return;
    }
    catch (const std::length_error&)
    {
    }

    for (auto* extra : extraBypassListeners)
    {
        try
        {
            p->addBypassListener (extra, dispatch::sendNotificationSync);
            return;
        }
        catch (const std::length_error&)
        {
        }
    }

    auto* extra =
        extraBypassListeners.add (new ExtraBypassListener (*this, chain.getDispatcher().getManager().getRootObject()));
    p->addBypassListener (extra, dispatch::sendNotificationSync);
}

void ModulatorChain::ModulatorChainHandler::stopListeningToBypass (Processor* p)
{
    p->removeBypassListener (this);

    // Which listener took the module is not recorded, so all of them are asked to let it go.
    for (auto* extra : extraBypassListeners)
        p->removeBypassListener (extra);
}

// Also called by EnvelopeModulator::applyAttribute with an unchanged bypass state, to move an
// envelope between the polyphonic and monophonic lists.
void ModulatorChain::ModulatorChainHandler::bypassChanged (Processor* p, bool isBypassed)
{
    // An envelope switched on or off changes how voices sound and end: the instance has changed.
    if (dynamic_cast<EnvelopeModulator*> (p) != nullptr)
        if (auto* host = chain.getModuleHost())
            host->markStateChanged();

    if (isBypassed)
    {
        removeActive (p);
    }
    else
    {
        insertActive (p);
    }

    sortLists();
    notifyListeners (ProcessorStateChanged, p);
    notifyPostEventListeners (ProcessorStateChanged, p);
}

void ModulatorChain::ModulatorChainHandler::clear()
{
    // Listeners are told first, while the members still exist.
    notifyListeners (Cleared, nullptr);

    hasActiveVoiceStartMods = hasActivePolyEnvelopes = hasActiveTimeVariantMods = hasActiveMonoEnvelopes =
        hasActiveMods = false;

    activeVoiceStartList.clear();
    activeTimeVariantList.clear();
    activeEnvelopeList.clear();
    activeAllList.clear();
    activeMonoEnvelopeList.clear();

    for (auto* p : chain.allModulators)
        stopListeningToBypass (p);

    // The members are copied and the chain's arrays emptied before the first deletion, so code
    // that runs in a member's destructor finds an empty chain and not pointers to modules already
    // gone.
    auto toDelete = chain.allModulators;
    chain.allModulators.clear();
    chain.voiceStartModulators.clear();
    chain.envelopeModulators.clear();
    chain.timeVariantModulators.clear();

    for (auto* p : toDelete)
        delete p;
}

} // namespace vezu
