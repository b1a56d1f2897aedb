/*
 * Keeps one ModulatorChain together with the sample buffers that hold its output. Each block goes
 * through two passes: calculateMonophonicValues renders the members shared by the voices, then
 * calculateVoiceValues builds one voice's signal and may mix that result in, so the order matters.
 * The outcome is either a buffer in currentValues or, when that pointer is null, the single number
 * in currentConstantValue. Per-voice arrays with 256 slots remember the last constant, so that the
 * next block can ramp from it. Chains of kind VoiceStart own no buffers and use only the
 * constants.
 */
#include "processors/modulators/ModulatorChain.h"

#include "control/ModuleHost.h"

#include <cstdint>

namespace vezu
{

namespace
{
// Rounds an address up to the next multiple of 16 by adding 15 and clearing the low four bits.
// Address 100 becomes 115 and then 112, while 112 becomes 127 and then 112 again, so an aligned
// pointer stays put. The caller must have allocated room for the skipped bytes.
float* alignUp (float* p) noexcept
{
    const auto address = reinterpret_cast<std::uintptr_t> (p);
    return reinterpret_cast<float*> ((address + 15u) & ~(std::uintptr_t) 15u);
}

// Adds in the pan mode, multiplies in every other mode.
void applyMonophonic (int mode, float* target, const float* mono, int n) noexcept
{
    if (mode == Modulation::PanMode)
        juce::FloatVectorOperations::add (target, mono, n);
    else
        juce::FloatVectorOperations::multiply (target, mono, n);
}
} // namespace

// A null parent is allowed: the chain then gets no host and one voice. The constants start at the
// chain's base value, so a voice that is read before it was started yields that value.
ModulatorChain::BufferedChain::BufferedChain (const Setup& s)
    : chain (std::make_unique<ModulatorChain> (s.parent != nullptr ? s.parent->getModuleHost() : nullptr, s.id,
                                               s.parent != nullptr ? s.parent->getVoiceAmount() : 1, s.mode, s.parent)),
      kind (s.kind)
{
    const float base = chain->getBaseValue();
    voiceConstantValues.fill (base);
    initialVoiceValues.fill (base);
    monophonicConstant = base;

    if (kind == VoiceStart)
        chain->setupVoiceStartChain();
}

ModulatorChain::BufferedChain::~BufferedChain()
{
    // The calculate methods hand buffer pointers to the chain's runtimeTargetSource, so the chain
    // goes first and the memory after it.
    chain.reset();
    bufferMemory.free();
    voiceValues = monophonicValues = scratch = currentValues = nullptr;
    envelopeCallback = nullptr;
}

// Lays out three aligned blocks in one allocation. A VoiceStart chain or a block size of zero or
// less returns early and leaves the pointers as they were.
void ModulatorChain::BufferedChain::prepareToPlay (double sampleRate, int blockSize)
{
    chain->prepareToPlay (sampleRate, blockSize);

    if (kind == VoiceStart || blockSize <= 0)
        return;

    // The 48 extra floats cover the alignment: each of the three alignUp calls skips at most three
    // floats. A block size of 512 needs 1584 floats.
    const int needed = 3 * blockSize + 48;

    // The memory only grows. Going from 512 to 256 samples needs 816 floats, so the 1584 stay and
    // bufferBlockSize remains 512. The spacing below and the range checks use bufferBlockSize, so
    // it must change together with the allocation.
    if (bufferCapacity < needed)
    {
        bufferBlockSize = blockSize;
        bufferMemory.allocate ((size_t) needed, true);
        bufferCapacity = needed;
    }

    voiceValues = alignUp (bufferMemory.get());
    monophonicValues = alignUp (voiceValues + bufferBlockSize);
    scratch = alignUp (monophonicValues + bufferBlockSize);
    currentValues = nullptr;
}

// Mono envelopes count here and not as voice members, although startVoice and stopVoice still pass
// voices on to the chain for them.
bool ModulatorChain::BufferedChain::hasMonophonicMembers() const noexcept
{
    return !chain->isBypassed() && (chain->handler.hasActiveTimeVariantMods || chain->handler.hasActiveMonoEnvelopes);
}

bool ModulatorChain::BufferedChain::hasVoiceMembers() const noexcept
{
    return !chain->isBypassed() && (chain->handler.hasActivePolyEnvelopes || chain->handler.hasActiveVoiceStartMods);
}

void ModulatorChain::BufferedChain::limit (float* values, int n) const noexcept
{
    juce::FloatVectorOperations::clip (values, values, 0.0f, 1.0f, n);
}

void ModulatorChain::BufferedChain::handleVezuEvent (const VezuEvent& e)
{
    if (!chain->isBypassed() && chain->handler.hasActiveMods)
        chain->handleVezuEvent (e);
}

// Computes two different numbers: the chain's current constant for the voice, which becomes the
// start of the next ramp, and an estimate of the first output sample, which detectVoiceConstant
// later compares the block against.
void ModulatorChain::BufferedChain::startVoice (int v)
{
    const int mode = chain->getMode();
    float k = chain->getBaseValue();

    // Folds the monophonic part into the starting factor or sum. With a base value of 1, a
    // monophonicConstant of 0.5, a voice start value of 0.8 and an envelope start of 0.5, gain
    // mode gives 0.5 * 0.8 * 0.5 = 0.2.
    if (includeMonophonicValues && hasMonophonicMembers())
        k = mode == PanMode ? monophonicConstant + k : monophonicConstant * k;

    float c = k;
    auto& h = chain->handler;

    if (chain->isBypassed() || !(h.hasActiveVoiceStartMods || h.hasActivePolyEnvelopes || h.hasActiveMonoEnvelopes))
    {
        // The chain is not started here, so the voice is noted by hand; updateDisplayValue shows
        // only the last started voice.
        chain->lastStartedVoice = v;
    }
    else
    {
        const float s = chain->startVoice (v);
        c = mode == CombinedMode ? s : (mode == PanMode ? k + s : k * s);
    }

    if (mode == CombinedMode)
        c += chain->combinedModeBuffers != nullptr ? chain->combinedModeBuffers->monophonicOffset : 0.0f;
    else if (mode == PanMode)
        c += chain->envelopeStartValue;
    else
        c *= chain->envelopeStartValue;

    if (clampToUnitRange)
        c = juce::jlimit (0.0f, 1.0f, c);

    // Must be read after chain->startVoice. The estimate in c goes only into initialVoiceValues.
    const float q = chain->getCurrentValueForVoice (v);
    lastConstantValue = q;
    currentConstantValue = q;

    if (juce::isPositiveAndBelow (v, 256))
    {
        voiceConstantValues[(size_t) v] = q;
        initialVoiceValues[(size_t) v] = c;
    }
}

void ModulatorChain::BufferedChain::stopVoice (int v)
{
    // The same condition as in startVoice, so a chain that was skipped at the start is skipped at
    // the stop too.
    auto& h = chain->handler;

    if (!chain->isBypassed() && (h.hasActiveVoiceStartMods || h.hasActivePolyEnvelopes || h.hasActiveMonoEnvelopes))
        chain->stopVoice (v);
}

void ModulatorChain::BufferedChain::resetVoice (int v)
{
    auto& h = chain->handler;

    // Voice start modulators alone do not lead to a reset; an envelope must be active.
    if (!chain->isBypassed() && (h.hasActivePolyEnvelopes || h.hasActiveMonoEnvelopes))
    {
        chain->reset (v);

        if (juce::isPositiveAndBelow (v, 256))
            initialVoiceValues[(size_t) v] = 0.0f;

        monophonicConstant = chain->getBaseValue();
    }
}

// Expects monophonicValues to be filled for the range already, since the members are rendered onto
// that content. The render calls take the start of a buffer and the offset separately, unlike the
// fill and clear calls, which take a pointer already moved by the offset.
void ModulatorChain::BufferedChain::renderMonophonicMembers (int start, int n) noexcept
{
    auto& h = chain->handler;

    if (chain->getMode() != CombinedMode)
    {
        for (auto* tv : h.activeTimeVariantList)
            tv->render (monophonicValues, scratch, start, n);

        for (auto* env : h.activeMonoEnvelopeList)
            env->render (0, monophonicValues, scratch, start, n);

        monophonicStartValue = monophonicValues[start];
        return;
    }

    // Dereferenced without a check: calculateMonophonicValues calls this only once the combined
    // buffers exist and reach the end of the range.
    auto& cb = *chain->combinedModeBuffers;
    float* offsets = cb.monophonicOffsets.get();

    for (auto* tv : h.activeTimeVariantList)
        if (tv->getMode() == GainMode)
            tv->render (monophonicValues, scratch, start, n);

    // The offset members build on this buffer, so it has to be zeroed before the first of them, or
    // the last block's offsets would remain in it.
    juce::FloatVectorOperations::clear (offsets + start, n);

    for (auto* tv : h.activeTimeVariantList)
        if (tv->getMode() == OffsetMode)
            tv->render (offsets, scratch, start, n);

    for (auto* env : h.activeMonoEnvelopeList)
        if (env->getMode() == GainMode)
            env->render (0, monophonicValues, scratch, start, n);

    for (auto* env : h.activeMonoEnvelopeList)
        if (env->getMode() == OffsetMode)
            env->render (0, offsets, scratch, start, n);

    // The first offset of the range is kept for startVoice, which adds it to the voice's initial
    // value in combined mode.
    cb.monophonicOffset = offsets[start];
    monophonicStartValue = monophonicValues[start] + cb.monophonicOffset;
}

// Fills the monophonic block for samples start to start + n - 1. Ranges that pass the prepared
// block are ignored: with 512 prepared samples, start 448 and n 64 still fit, n 65 does not.
void ModulatorChain::BufferedChain::calculateMonophonicValues (int start, int n) noexcept
{
    if (kind == VoiceStart || monophonicValues == nullptr || n <= 0 || start + n > bufferBlockSize)
        return;

    const bool combinedReady = chain->getMode() != CombinedMode ||
                               (chain->combinedModeBuffers != nullptr && chain->combinedModeBuffers->size >= start + n);

    if (!hasMonophonicMembers() || !combinedReady)
    {
        if (alwaysCalculateMonophonic && includeMonophonicValues)
        {
            if (hasVoiceMembers())
                juce::FloatVectorOperations::fill (monophonicValues + start, 1.0f, n);
            else
            {
                // Without any active member the block still glides from the last value to the base
                // value, so a change of the base does not jump.
                fillRamp (monophonicValues + start, n, chain->getBaseValue(), lastMonophonicValue);
                lastMonophonicValue = chain->getBaseValue();
            }
        }
    }
    else
    {
        // When no voice member will contribute, calculateVoiceValues takes this block as the whole
        // signal, so the base value has to be in it. Otherwise the block starts from the neutral
        // value and is combined with the voice's own signal later.
        const float t =
            (includeMonophonicValues && !hasVoiceMembers()) ? chain->getBaseValue() : chain->getNeutralValue();
        fillRamp (monophonicValues + start, n, t, lastMonophonicValue);
        // Stored after the ramp, which needs the old value as its starting point.
        lastMonophonicValue = t;

        renderMonophonicMembers (start, n);
        monophonicPending = false;
    }

    auto& source = chain->runtimeTargetSource;

    // Publishes only while no voice is set as current. calculateVoiceValues sets one during its
    // own work and publishes separately.
    if (source.getConnectionCount() > 0 && chain->getCurrentVoice() == -1)
    {
        // Networks read what this block wrote; outside the block processing, the prepared size.
        const auto* host = chain->getModuleHost();
        const int current = host != nullptr ? host->getCurrentChunkLength() : 0;
        const int blockLength = current > 0 ? current : chain->getLargestBlockSize();

        if (hasMonophonicMembers())
            source.publish (monophonicValues, 0.0f, start, n, blockLength);
        else
            source.publish (nullptr, lastMonophonicValue, start, n, blockLength);
    }
}

// Leaves its result in currentValues and currentConstantValue, which the next voice overwrites, so
// a caller has to use them before it calculates another voice.
void ModulatorChain::BufferedChain::calculateVoiceValues (int v, int start, int n) noexcept
{
    if (kind == VoiceStart)
        return;

    // Unprepared, or a range beyond the prepared block: the neutral constant, never a stale block.
    if (voiceValues == nullptr || n <= 0 || start + n > bufferBlockSize || !juce::isPositiveAndBelow (v, 256))
    {
        clearCurrentValues();
        return;
    }

    const int mode = chain->getMode();
    auto* cb = mode == CombinedMode ? chain->combinedModeBuffers.get() : nullptr;

    // A combined chain computes only once its offset buffers exist.
    if (mode == CombinedMode && (cb == nullptr || cb->size < start + n))
    {
        currentValues = nullptr;
        currentConstantValue = chain->getBaseValue();
        return;
    }

    // Paired with clearCurrentVoice at the end. A return added in between would leave the voice
    // set, and calculateMonophonicValues would stop publishing.
    chain->setCurrentVoice (v);
    const bool useMono = includeMonophonicValues && (hasMonophonicMembers() || alwaysCalculateMonophonic);
    auto& h = chain->handler;

    if (!hasVoiceMembers())
    {
        float k;

        if (useMono)
        {
            // The buffer already carries the full value here, so the constant beside it is
            // neutral.
            k = chain->getNeutralValue();

            if (!shareMonophonicBuffer)
            {
                // Copying gives the voice a block of its own. With shareMonophonicBuffer,
                // currentValues points at the monophonic block itself, and writing through it
                // changes what later voices read.
                juce::FloatVectorOperations::copy (voiceValues + start, monophonicValues + start, n);

                if (cb != nullptr)
                    juce::FloatVectorOperations::add (voiceValues + start, cb->monophonicOffsets.get() + start, n);

                currentValues = voiceValues;
            }
            else
                currentValues = monophonicValues;
        }
        else
        {
            currentValues = nullptr;
            k = chain->getBaseValue();
        }

        lastConstantValue = voiceConstantValues[(size_t) v] = currentConstantValue = k;
    }
    else
    {
        float c = chain->getCurrentValueForVoice (v);

        if (clampToUnitRange)
            c = juce::jlimit (0.0f, 1.0f, c);

        // Glides from the voice's previous constant to the new one, for example from 0.4 to 0.8.
        // The slot is overwritten only afterwards, because the ramp still needs the old value.
        fillRamp (voiceValues + start, n, c, voiceConstantValues[(size_t) v]);
        lastConstantValue = voiceConstantValues[(size_t) v] = currentConstantValue = c;

        if (!h.hasActivePolyEnvelopes)
        {
            if (useMono)
            {
                applyMonophonicValues (voiceValues + start, monophonicValues + start, n);

                if (cb != nullptr)
                {
                    juce::FloatVectorOperations::add (voiceValues + start, cb->monophonicOffsets.get() + start, n);
                    juce::FloatVectorOperations::add (voiceValues + start, cb->voiceStartOffset, n);
                }

                currentValues = voiceValues;
            }
            else
            {
                // Nothing varies within the block, so the ramp is left unused and readers get the
                // constant.
                currentValues = nullptr;

                if (cb != nullptr)
                {
                    c += cb->voiceStartOffset;

                    if (clampToUnitRange)
                        c = juce::jlimit (0.0f, 1.0f, c);

                    lastConstantValue = voiceConstantValues[(size_t) v] = currentConstantValue = c;
                }
            }
        }
        else if (cb != nullptr)
        {
            // Gains come first and offsets are summed apart, then added once, so no gain scales an
            // offset. A constant of 0.8 with a gain of 0.5 and an offset of 0.1 ends at 0.5;
            // adding the offset first would give 0.45.
            for (auto* env : h.activeEnvelopeList)
                if (env->getMode() == GainMode)
                    env->render (v, voiceValues, scratch, start, n);

            if (useMono)
                applyMonophonicValues (voiceValues + start, monophonicValues + start, n);

            float* offsets = cb->voiceOffsets.get();
            juce::FloatVectorOperations::fill (offsets + start, cb->voiceStartOffset, n);

            for (auto* env : h.activeEnvelopeList)
                if (env->getMode() == OffsetMode)
                    env->render (v, offsets, scratch, start, n);

            if (useMono)
                juce::FloatVectorOperations::add (offsets + start, cb->monophonicOffsets.get() + start, n);

            juce::FloatVectorOperations::add (voiceValues + start, offsets + start, n);
            currentValues = voiceValues;
        }
        else
        {
            for (auto* env : h.activeEnvelopeList)
            {
                env->render (v, voiceValues, scratch, start, n);

                // Runs right after each envelope, since scratch is passed to the next envelope's
                // render. The callback has to read it before it returns.
                if (envelopeCallback)
                    envelopeCallback (v, env, scratch, start, n);
            }

            if (useMono)
                applyMonophonicValues (voiceValues + start, monophonicValues + start, n);

            currentValues = voiceValues;
        }
    }

    // Clips last, because a gain part of 0.9 plus an offset of 0.3 leaves the range even when both
    // parts are inside it.
    if (clampToUnitRange && currentValues != nullptr)
        limit (currentValues + start, n);

    auto& source = chain->runtimeTargetSource;

    // The valid length is the monophonic computation's: a voice only overwrites the range.
    if (source.getConnectionCount() > 0)
        source.publish (currentValues, currentConstantValue, start, n, 0);

    updateDisplayValue (v, start, n);
    chain->clearCurrentVoice();
}

void ModulatorChain::BufferedChain::updateDisplayValue (int v, int start, int n) noexcept
{
    // Other voices are ignored, so that voices sounding together do not overwrite each other's
    // display.
    if (v != chain->getLastStartedVoice())
        return;

    const float x = currentValues != nullptr ? currentValues[start] : currentConstantValue;
    // Maps the bipolar pan range to the display: -1 becomes 0, 0 becomes 0.5 and 1 stays 1.
    chain->setDisplayValue (chain->getMode() == PanMode ? x * 0.5f + 0.5f : x);

    if (currentValues != nullptr)
        chain->pushPlotterValues (currentValues, start, n);
}

// Replaces a block that does not vary by a single number, using the voice's initial value as the
// reference. A false result from snapToConstantBlock is the constant case: the buffer is dropped
// and x takes its place.
void ModulatorChain::BufferedChain::detectVoiceConstant (int v, int start, int n) noexcept
{
    if (currentValues == nullptr || !juce::isPositiveAndBelow (v, 256))
        return;

    constantDetectionRan = true;
    float x = initialVoiceValues[(size_t) v];

    if (!ModulationHelpers::snapToConstantBlock (currentValues, start, n, x))
    {
        currentConstantValue = x;
        currentValues = nullptr;
    }
    else
        currentConstantValue = chain->getNeutralValue();
}

void ModulatorChain::BufferedChain::detectMonophonicConstant (int start, int n) noexcept
{
    if (monophonicValues == nullptr || !hasMonophonicMembers())
        return;

    float x = monophonicConstant;

    if (!ModulationHelpers::snapToConstantBlock (monophonicValues, start, n, x))
        juce::FloatVectorOperations::fill (monophonicValues + start, monophonicConstant, n);
}

// Runs both passes for a chain used without real voices, with slot 0 holding the ramp state. The
// monophonic pass has to come first because the voice pass reads its buffer.
void ModulatorChain::BufferedChain::calculateAsVoiceZero (int start, int n) noexcept
{
    if (!alwaysCalculateMonophonic && (chain->isBypassed() || !chain->handler.hasActiveMods))
    {
        clearCurrentValues();
        return;
    }

    calculateMonophonicValues (start, n);
    calculateVoiceValues (0, start, n);

    if (detectConstantBlocks)
        detectVoiceConstant (0, start, n);
}

void ModulatorChain::BufferedChain::applyMonophonicValues (float* target, const float* monophonic,
                                                           int numSamples) const noexcept
{
    applyMonophonic (chain->getMode(), target, monophonic, numSamples);
}

// Marks the values as written externally even when there is no buffer and null is returned.
float* ModulatorChain::BufferedChain::getWritePointer (int startSample) noexcept
{
    valuesWrittenExternally = true;
    return currentValues != nullptr ? currentValues + startSample : nullptr;
}

// Null without active monophonic members, even if alwaysCalculateMonophonic has filled the buffer.
float* ModulatorChain::BufferedChain::getMonophonicValues (int startSample) noexcept
{
    return (monophonicValues != nullptr && hasMonophonicMembers()) ? monophonicValues + startSample : nullptr;
}

void ModulatorChain::BufferedChain::clearCurrentValues() noexcept
{
    currentValues = nullptr;
    currentConstantValue = chain->getBaseValue();
}

// An index outside 0 to 255 still changes the current constant but stores nothing for the voice.
void ModulatorChain::BufferedChain::setConstantVoiceValue (int v, float value) noexcept
{
    lastConstantValue = currentConstantValue = value;

    if (juce::isPositiveAndBelow (v, 256))
        voiceConstantValues[(size_t) v] = value;
}

void ModulatorChain::BufferedChain::setVoiceStartValue (int v, float value) noexcept
{
    if (juce::isPositiveAndBelow (v, 256))
        initialVoiceValues[(size_t) v] = value;
}

float ModulatorChain::BufferedChain::getInitialVoiceValue (int v) const noexcept
{
    return juce::isPositiveAndBelow (v, 256) ? initialVoiceValues[(size_t) v] : chain->getBaseValue();
}

} // namespace vezu
