/*
 * Renders effects in three ways on a common base that drives the modulation chains and tests audio
 * for silence. Chains are first added, then built by completeModulationChains, then prepared by
 * prepareToPlay, which also sets silenceLimit. The monophonic kind applies its effect to the
 * buffer in pieces, the master kind to its routed channels with a bypass fade, and the voice kind
 * to one voice at a time. Master and voice effects count silent output blocks against silenceLimit
 * to decide on suspension. In the master kind, bypassLock guards the gain between the thread that
 * changes the bypass and the audio thread.
 */
#include "processors/effects/EffectProcessor.h"
#include "runtime/realtime/BlockSplitter.h"

#include "control/ModuleHost.h"
#include "processors/core/ModuleIcons.h"
#include "processors/core/ProcessorHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#include <emmintrin.h>
#define VEZU_SILENCE_SSE2 1
#endif

namespace vezu
{

namespace
{
// The largest magnitude of each of the channels a and b (b may equal a), in one pass over both.
std::pair<float, float> peakPair (const float* a, const float* b, int n) noexcept
{
    // Shared by both loops: with SSE2 and n = 21 the vector loop covers 16 samples and the last
    // loop the other 5; without SSE2 the last loop covers them all.
    int i = 0;
    float pa = 0.0f, pb = 0.0f;

#if VEZU_SILENCE_SSE2
    const __m128 signMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    __m128 ma0 = _mm_setzero_ps(), ma1 = ma0, mb0 = ma0, mb1 = ma0;

    // A NaN may not survive these maxima: _mm_max_ps returns its second operand when either is
    // NaN, so the next sample takes its place. A small peak therefore does not prove silence, and
    // renderActive asks isSilent as well.
    for (; i + 8 <= n; i += 8)
    {
        ma0 = _mm_max_ps (ma0, _mm_and_ps (_mm_loadu_ps (a + i), signMask));
        ma1 = _mm_max_ps (ma1, _mm_and_ps (_mm_loadu_ps (a + i + 4), signMask));
        mb0 = _mm_max_ps (mb0, _mm_and_ps (_mm_loadu_ps (b + i), signMask));
        mb1 = _mm_max_ps (mb1, _mm_and_ps (_mm_loadu_ps (b + i + 4), signMask));
    }

    alignas (16) float lanes[8];
    _mm_store_ps (lanes, _mm_max_ps (ma0, ma1));
    _mm_store_ps (lanes + 4, _mm_max_ps (mb0, mb1));
    pa = std::max ({ lanes[0], lanes[1], lanes[2], lanes[3] });
    pb = std::max ({ lanes[4], lanes[5], lanes[6], lanes[7] });
#endif

    for (; i < n; ++i)
    {
        pa = std::max (pa, std::abs (a[i]));
        pb = std::max (pb, std::abs (b[i]));
    }

    return { pa, pb };
}

} // namespace

// EffectProcessor -----------------------------------------------------------------------------

EffectProcessor::EffectProcessor (ModuleHost* mc, const juce::String& id, int numVoices) : Processor (mc, id, numVoices)
{
}

EffectProcessor::~EffectProcessor() = default;

void EffectProcessor::prepareToPlay (double sampleRate, int blockSize)
{
    Processor::prepareToPlay (sampleRate, blockSize);

    if (sampleRate >= 0.0)
    {
        const double blockMs = sampleRate > 0.0 ? (double) blockSize / sampleRate * 1000.0 : 0.0;
        // The number of blocks in half a second: 512 samples at 48000 Hz last 10.67 ms, which
        // gives 47. Blocks shorter than 1 ms count as 1 ms, so the limit is at most 500, also at a
        // rate of 0.
        silenceLimit = (int) std::nearbyint (500.0 / juce::jmax (1.0, blockMs));
    }

    static const juce::Identifier sendContainer ("SendContainer");

    // The nearest sound generator above: an effect in a slot of the container's chain counts too.
    auto* synth = ProcessorHelpers::findParentSynth (this, true);
    inSendContainer = synth != nullptr && synth->getType() == sendContainer;

    for (auto* c : chainCollection.chains)
        c->prepareToPlay (sampleRate, blockSize);
}

void EffectProcessor::receiveEvent (const VezuEvent& e)
{
    for (auto* c : chainCollection.chains)
        c->handleVezuEvent (e);
}

void EffectProcessor::addModulationChain (const juce::String& chainId, int mode, int kind)
{
    // Chains take their index from the order of these calls, and nothing is built yet, so adding
    // has to end before completeModulationChains.
    jassert (!chainCollection.finalised);
    chainCollection.setups.add ({ this, chainId, kind, mode });
}

void EffectProcessor::completeModulationChains()
{
    updateNumAttributes();

    for (const auto& s : chainCollection.setups)
        chainCollection.chains.add (new ModulatorChain::BufferedChain (s));

    chainCollection.setups.clear();

    for (auto* c : chainCollection.chains)
    {
        // The parents can be linked only now that the chains exist: the effect above each chain,
        // the chain above each of its children.
        auto* chain = c->getChain();
        chain->Processor::setParentProcessor (this);

        for (int i = 0; i < chain->getNumChildProcessors(); ++i)
            chain->getChildProcessor (i)->setParentProcessor (chain);
    }

    chainCollection.finalised = true;
}

ModulatorChain* EffectProcessor::getModulationChain (int index) const noexcept
{
    auto* c = chainCollection.chains[index];
    return c != nullptr ? c->getChain() : nullptr;
}

void EffectProcessor::calculateChainValues (int startSample, int numSamples) noexcept
{
    // The chains work per voice; an effect that runs once for the whole signal uses them as voice
    // 0 throughout, here and in the start, stop and reset calls below.
    for (auto* c : chainCollection.chains)
        c->calculateAsVoiceZero (startSample, numSamples);
}

void EffectProcessor::startChainsAsVoiceZero()
{
    for (auto* c : chainCollection.chains)
        c->startVoice (0);
}

void EffectProcessor::stopChainsAsVoiceZero()
{
    for (auto* c : chainCollection.chains)
        c->stopVoice (0);
}

void EffectProcessor::resetChainsAsVoiceZero()
{
    for (auto* c : chainCollection.chains)
        c->resetVoice (0);
}

namespace
{
bool loudSample (float x, float y, float threshold) noexcept
{
    // Written so that NaN counts as loud.
    return !(std::abs (x) <= threshold) || !(std::abs (y) <= threshold);
}

// Whether the pair a, b (b may equal a) of n samples is loud. The samples before the first
// 16-byte-aligned one of a are tested one by one, then groups of four: a group is loud when the
// sum of its four magnitudes (per sample the larger of the two channels) exceeds the threshold.
// The last samples after the whole groups are tested one by one: left out, a block of fewer than
// four aligned samples would count as silent whatever it holds, and its tail would be cut.
bool isLoud (const float* a, const float* b, int n, float threshold) noexcept
{
    int i = 0;

    // b need not share the alignment of a, so it is loaded unaligned below. The aligned start of a
    // also fixes where the groups begin, so the SSE2 and the plain loop judge the same groups.
    for (; i < n && (reinterpret_cast<std::uintptr_t> (a + i) & 15u) != 0; ++i)
        if (loudSample (a[i], b[i], threshold))
            return true;

#if VEZU_SILENCE_SSE2
    const __m128i signMask = _mm_set1_epi32 (0x7fffffff);
    const __m128 limit = _mm_set1_ps (threshold);

    // Four groups per step. The larger magnitude is taken on the integer bits, where NaN
    // compares above every number and so survives into the sum.
    auto larger = [signMask] (const float* x, const float* y)
    {
        const __m128i ax = _mm_and_si128 (_mm_castps_si128 (_mm_load_ps (x)), signMask);
        const __m128i ay = _mm_and_si128 (_mm_castps_si128 (_mm_loadu_ps (y)), signMask);
        // With the sign bits cleared, floats order like their integer bits. gt is all ones in the
        // lanes where ax is larger, and the masks pick ax there and ay elsewhere.
        const __m128i gt = _mm_cmpgt_epi32 (ax, ay);
        return _mm_castsi128_ps (_mm_or_si128 (_mm_and_si128 (gt, ax), _mm_andnot_si128 (gt, ay)));
    };

    for (; i + 16 <= n; i += 16)
    {
        __m128 m0 = larger (a + i, b + i);
        __m128 m1 = larger (a + i + 4, b + i + 4);
        __m128 m2 = larger (a + i + 8, b + i + 8);
        __m128 m3 = larger (a + i + 12, b + i + 12);
        // After the transposition each register holds one sample from each of the four groups, so
        // adding the registers gives the four group sums at once.
        _MM_TRANSPOSE4_PS (m0, m1, m2, m3);
        const __m128 sums = _mm_add_ps (_mm_add_ps (m0, m1), _mm_add_ps (m2, m3));

        if (_mm_movemask_ps (_mm_cmpnle_ps (sums, limit)) != 0)
            return true;
    }
#endif

    for (; i + 4 <= n; i += 4)
    {
        // Four samples at 0.4 times the threshold sum to 1.6 times it and are loud as a group,
        // though each would pass as quiet in the single-sample loops.
        float sum = 0.0f;

        for (int k = i; k < i + 4; ++k)
        {
            // Tested separately because jmax may return the other channel's number and lose the
            // NaN.
            if (std::isnan (a[k]) || std::isnan (b[k]))
                return true;

            sum += juce::jmax (std::abs (a[k]), std::abs (b[k]));
        }

        if (!(sum <= threshold))
            return true;
    }

    for (; i < n; ++i)
        if (loudSample (a[i], b[i], threshold))
            return true;

    return false;
}
} // namespace

// The test of the shared engine templates' own description: groups of four by their summed
// magnitudes (each channel pair at once). The effect bases' summary reads it as every sample of
// every channel below the threshold, with a second routine for the first two channels.
bool EffectProcessor::isSilent (const juce::AudioSampleBuffer& b, int startSample, int numSamples) noexcept
{
    const int numChannels = b.getNumChannels();

    if (numChannels == 0 || numSamples <= 0)
        return true;

    // Channels in pairs; an odd last channel is tested with itself.
    for (int c = 0; c < numChannels; c += 2)
    {
        const float* l = b.getReadPointer (c, startSample);
        const float* r = b.getReadPointer (juce::jmin (c + 1, numChannels - 1), startSample);

        if (isLoud (l, r, numSamples, silenceThreshold))
            return false;
    }

    return true;
}

// MonophonicEffectProcessor -------------------------------------------------------------------

MonophonicEffectProcessor::MonophonicEffectProcessor (ModuleHost* mc, const juce::String& id)
    : EffectProcessor (mc, id, 1)
{
}

void MonophonicEffectProcessor::renderBufferRange (juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    // Done for the whole range before the split, so that every piece finds its modulation values
    // ready.
    calculateChainValues (startSample, numSamples);

    BlockSplitter::forEachPiece (numSamples, chunkSize,
                                 [&] (int done, int n) { applyEffect (buffer, startSample + done, n); });

    if (buffer.getNumChannels() == 0 || numSamples <= 0)
        return;

    auto d = getDisplayValues();
    d.outL = buffer.getMagnitude (0, startSample, numSamples);
    d.outR = buffer.getMagnitude (juce::jmin (1, buffer.getNumChannels() - 1), startSample, numSamples);
    setDisplayValues (d);
}

// MasterEffectProcessor -----------------------------------------------------------------------

MasterEffectProcessor::MasterEffectProcessor (ModuleHost* mc, const juce::String& id) : EffectProcessor (mc, id, 1)
{
    setOwnerModule (this);
    getMatrix().setNumAllowedConnections (2);
    getMatrix().setEditorFlag (1, true);
    getMatrix().refreshRouting();
    bypassGain.setValueWithoutRamp (1.0f);
}

MasterEffectProcessor::~MasterEffectProcessor() = default;

juce::Path MasterEffectProcessor::getSpecialSymbol() const
{
    return ModuleIcons::masterEffect();
}

void MasterEffectProcessor::prepareToPlay (double sampleRate, int blockSize)
{
    EffectProcessor::prepareToPlay (sampleRate, blockSize);

    const juce::SpinLock::ScopedLockType sl (bypassLock);

    if (sampleRate > 0.0 && blockSize > 0)
    {
        // Counted in blocks, since renderFading advances the gain once per block: 48000 / 512 x
        // 0.1 = 9.375 gives 9 blocks, about 100 ms. At 44100 Hz with 8192 samples it is 0, and
        // setSoftBypass then switches without a fade.
        fadeLength = (int) std::floor (sampleRate / (double) blockSize * 0.1);
        bypassGain.jump();
    }

    silentBlockCounter = 0;
    suspended = false;
}

void MasterEffectProcessor::setBypassed (bool shouldBeBypassed, juce::NotificationType n)
{
    Processor::setBypassed (shouldBeBypassed, n);

    auto* mc = getModuleHost();
    setSoftBypass (shouldBeBypassed, mc != nullptr && mc->shouldUseSoftBypassRamps());
}

bool MasterEffectProcessor::isFadingOut() const
{
    const juce::SpinLock::ScopedLockType sl (bypassLock);
    // The targets are only 0 and 1, so 0.5 tells the direction: below it the effect is on its way
    // out.
    return softBypassState.load() == Fading && bypassGain.getTarget() < 0.5f;
}

void MasterEffectProcessor::updateSoftBypass()
{
    // Fades only towards active; a bypassed effect is switched off at once.
    setSoftBypass (isBypassed(), !isBypassed());
}

void MasterEffectProcessor::clearAudioStateBelow (Processor& root, bool finishBypassFades) noexcept
{
    if (auto* effect = dynamic_cast<MasterEffectProcessor*> (&root))
    {
        if (finishBypassFades)
            effect->finishBypassFade();

        effect->clearAudioState();
    }

    for (int i = 0; i < root.getNumChildProcessors(); ++i)
        if (auto* child = root.getChildProcessor (i))
            clearAudioStateBelow (*child, finishBypassFades);
}

bool MasterEffectProcessor::hasPendingChangeBelow (const Processor& root) noexcept
{
    if (auto* effect = dynamic_cast<const MasterEffectProcessor*> (&root);
        effect != nullptr && effect->hasPendingChange())
        return true;

    for (int i = 0; i < root.getNumChildProcessors(); ++i)
        if (auto* child = root.getChildProcessor (i); child != nullptr && hasPendingChangeBelow (*child))
            return true;

    return false;
}

void MasterEffectProcessor::finishBypassFade() noexcept
{
    // Audio thread: a bypass being changed right now ends with a fade of its own.
    const juce::SpinLock::ScopedTryLockType sl (bypassLock);

    if (!sl.isLocked() || softBypassState.load() != Fading)
        return;

    bypassGain.jump();
    silentBlockCounter = 0;
    suspended = false;

    // The same ending renderFading gives a fade that has run its course: towards 0 the state is
    // cleared and the effect is bypassed, towards 1 it is active.
    if (bypassGain.getTarget() < 0.5f)
    {
        clearState();
        softBypassState.store (Bypassed);
    }
    else
    {
        softBypassState.store (Active);
    }
}

void MasterEffectProcessor::setSoftBypass (bool shouldBeSoftBypassed, bool useFade)
{
    const juce::SpinLock::ScopedLockType sl (bypassLock);

    // The silence count belongs to the audio thread: it starts again at its next block.
    suspended.store (false, std::memory_order_relaxed);
    silenceReset.store (true, std::memory_order_release);

    const float target = shouldBeSoftBypassed ? 0.0f : 1.0f;

    // A length of 0, which very long blocks produce, leaves nothing to ramp over, so gain and
    // state jump together.
    if (!useFade || fadeLength == 0)
    {
        bypassGain.setValueWithoutRamp (target);
        softBypassState.store (shouldBeSoftBypassed ? Bypassed : Active);
        return;
    }

    // Asking for the same target again must not restart a ramp that is under way.
    if (target != bypassGain.getTarget())
    {
        bypassGain.setRampLength (fadeLength);
        bypassGain.setTarget (target);
    }

    const int destination = shouldBeSoftBypassed ? Bypassed : Active;

    if (softBypassState.load() != destination)
        softBypassState.store (Fading);

    // Covers a change taken back before a block has moved the gain: bypassing and un-bypassing
    // leave it at 1, so there is nothing to fade and the state returns to Active.
    if (bypassGain.getValue() == target)
        softBypassState.store (destination);
}

float MasterEffectProcessor::getBypassGain() const noexcept
{
    const juce::SpinLock::ScopedLockType sl (bypassLock);
    return bypassGain.getValue();
}

void MasterEffectProcessor::setSharedBuffers (juce::AudioSampleBuffer* dry, VezuEventList* events) noexcept
{
    // Only the pointers are kept, so both objects have to outlive their use here. A null or too
    // small dry buffer is allowed: renderFading then fades without the dry signal.
    dryBuffer = dry;
    eventBuffer = events;
}

void MasterEffectProcessor::renderBufferRange (juce::AudioSampleBuffer&, int startSample, int numSamples)
{
    calculateChainValues (startSample, numSamples);
}

// Returns the larger of the two peaks for renderActive, or 0 when nothing was measured. With a
// single channel outR is left as it was.
float MasterEffectProcessor::storePeaks (const juce::AudioSampleBuffer& view, int numSamples, bool hasRight, bool zero)
{
    auto d = getDisplayValues();
    float largest = 0.0f;

    if (zero || view.hasBeenCleared() || numSamples <= 0)
    {
        d.outL = 0.0f;
        if (hasRight)
            d.outR = 0.0f;
    }
    else
    {
        const float* l = view.getReadPointer (0);
        const auto peaks = peakPair (l, hasRight ? view.getReadPointer (1) : l, numSamples);
        d.outL = peaks.first;
        if (hasRight)
            d.outR = peaks.second;
        largest = std::max (peaks.first, peaks.second);
    }

    setDisplayValues (d);
    return largest;
}

void MasterEffectProcessor::meterMatrix (const juce::AudioSampleBuffer& chainBuffer)
{
    auto& m = getMatrix();

    if (!m.isDisplayEnabled())
        return;

    m.setGainValuesFromBuffers (chainBuffer, nullptr, false);
}

void MasterEffectProcessor::renderMasterBlock (juce::AudioSampleBuffer& chainBuffer)
{
    // Pairs with the release store in setSoftBypass and consumes the request once. It comes before
    // the bypass test, so that a bypassed effect takes the request too.
    if (silenceReset.exchange (false, std::memory_order_acquire))
    {
        silentBlockCounter = 0;
        suspended.store (false, std::memory_order_relaxed);
    }

    if (softBypassState.load() == Bypassed)
        return;

    const int left = getLeftSourceChannel();
    const int right = getRightSourceChannel();
    const int numDestinations = getMatrix().getNumDestinationChannels();
    const int numChannels = chainBuffer.getNumChannels();

    auto usable = [&] (int c) { return c >= 0 && c < numDestinations && c < numChannels; };

    // With two allowed connections both sides must be routed; with another number the left one is
    // enough. An incomplete or out-of-range route leaves the block untouched.
    const bool complete = getMatrix().getNumAllowedConnections() == 2 ? (left != -1 && right != -1) : left != -1;

    if (!complete || !usable (left) || (right != -1 && !usable (right)))
        return;

    const int numSamples = chainBuffer.getNumSamples();
    const bool hasRight = right != -1;
    chainBuffer.setNotClear();

    float* channels[2] = { chainBuffer.getWritePointer (left),
                           hasRight ? chainBuffer.getWritePointer (right) : nullptr };
    // Refers to the samples of chainBuffer without copying them. Routed to channels 2 and 3, the
    // effect still sees them as 0 and 1.
    juce::AudioSampleBuffer view (channels, hasRight ? 2 : 1, numSamples);

    if (softBypassState.load() == Fading)
        renderFading (view, numSamples);
    else
        renderActive (view, numSamples);

    if (!suspended)
        meterMatrix (chainBuffer);
}

void MasterEffectProcessor::renderFading (juce::AudioSampleBuffer& view, int numSamples)
{
    float start, end;
    bool finished;

    {
        // The audio thread does not wait for this lock. The braces release it before the effect
        // runs, so that a bypass change is not held up by the processing.
        const juce::SpinLock::ScopedTryLockType sl (bypassLock);

        if (!sl.isLocked())
        {
            // The bypass is being changed right now: keep the current gain for this block.
            processEffectRange (view, 0, numSamples);
            return;
        }

        silentBlockCounter = 0;
        suspended = false;
        start = juce::jmin (bypassGain.getValue(), 1.0f);
        end = juce::jmax (bypassGain.advance(), 0.0f);
        finished = !bypassGain.isRamping();
    }

    const int numViewChannels = view.getNumChannels();
    // Inside a send container no dry signal is mixed in, so a bypassed effect fades to silence.
    const bool useDry = !inSendContainer && dryBuffer != nullptr && dryBuffer->getNumChannels() >= numViewChannels &&
                        dryBuffer->getNumSamples() >= numSamples;

    // Taken before the effect overwrites the view. The dry gain mirrors that of the effect: for a
    // fade from 0.5 to 0.4 it runs from 0.5 to 0.6, so the two sum to 1 all along.
    if (useDry)
        for (int c = 0; c < numViewChannels; ++c)
            dryBuffer->copyFromWithRamp (c, 0, view.getReadPointer (c), numSamples, 1.0f - start, 1.0f - end);

    processEffectRange (view, 0, numSamples);
    // Measured before the ramp, which would otherwise make a sounding effect look silent near the
    // end of a fade-out.
    outputSounding = !isSilent (view, 0, numSamples);

    // Read once before the loop, since the flag covers the whole view and writing channel 0 could
    // change it before channel 1 is handled.
    const bool effectCleared = view.hasBeenCleared();

    for (int c = 0; c < numViewChannels; ++c)
    {
        view.applyGainRamp (c, 0, numSamples, start, end);

        if (useDry)
        {
            if (effectCleared)
                view.copyFrom (c, 0, *dryBuffer, c, 0, numSamples);
            else
                view.addFrom (c, 0, *dryBuffer, c, 0, numSamples);
        }
    }

    if (finished)
    {
        if (end < 0.5f)
        {
            clearState();
            softBypassState.store (Bypassed);
        }
        else
        {
            softBypassState.store (Active);
        }
    }

    storePeaks (view, numSamples, view.getNumChannels() > 1, softBypassState.load() == Bypassed);
}

void MasterEffectProcessor::renderActive (juce::AudioSampleBuffer& view, int numSamples)
{
    auto* mc = getModuleHost();
    const bool suspendable = isSuspendableOnSilence() && !(mc != nullptr && mc->isNonRealtime());

    // Needs more than silenceLimit silent output blocks and then a silent input: with a limit of
    // 47, the 49th block is the first that can be skipped. The counter is not touched here, so the
    // effect stays suspended until louder input arrives, and that same block is processed. Offline
    // rendering does not suspend.
    if (suspendable && silentBlockCounter > silenceLimit && isSilent (view, 0, numSamples))
    {
        auto& m = getMatrix();

        if (m.isDisplayEnabled())
        {
            const float zeros[RoutableProcessor::maxChannels] = {};
            m.setGainValues (zeros, true);
            m.setGainValues (zeros, false);
        }

        auto d = getDisplayValues();
        d.outL = d.outR = 0.0f;
        setDisplayValues (d);
        suspended = true;
        return;
    }

    suspended = false;
    processEffectRange (view, 0, numSamples);

    // A peak above the threshold is loud by every test of isSilent; only a quieter block (or one
    // whose NaN the peaks passed over) needs its own pass.
    const float peak = storePeaks (view, numSamples, view.getNumChannels() > 1, false);
    const bool silentOutput = !(peak > silenceThreshold) && isSilent (view, 0, numSamples);

    if (suspendable)
    {
        outputSounding = !silentOutput;
        silentBlockCounter = silentOutput ? silentBlockCounter + 1 : 0;
    }
    else
    {
        // Also the path of offline rendering. Sounding output is reported only for an effect with
        // a tail, and the count stays at 0, so suspension later has to start from the beginning.
        outputSounding = hasTail() && !silentOutput;
        silentBlockCounter = 0;
    }
}

juce::ValueTree MasterEffectProcessor::exportAsValueTree() const
{
    auto v = Processor::exportAsValueTree();
    v.addChild (getMatrix().exportAsValueTree(), -1, nullptr);
    return v;
}

void MasterEffectProcessor::restoreFromValueTree (const juce::ValueTree& v)
{
    Processor::restoreFromValueTree (v);

    auto m = v.getChildWithName (RoutableProcessor::MatrixData::typeId);

    // A tree without a matrix leaves the routing untouched here.
    if (m.isValid())
        getMatrix().restoreFromValueTree (m);
}

// VoiceEffectProcessor ------------------------------------------------------------------------

VoiceEffectProcessor::VoiceEffectProcessor (ModuleHost* mc, const juce::String& id, int numVoices)
    : EffectProcessor (mc, id, numVoices), voiceStates ((size_t) juce::jmax (1, numVoices))
{
}

void VoiceEffectProcessor::preRenderRange (int startSample, int numSamples)
{
    for (int i = 0; i < getNumModulationChains(); ++i)
        getBufferedChain (i)->calculateMonophonicValues (startSample, numSamples);
}

void VoiceEffectProcessor::renderVoice (int voiceIndex, juce::AudioSampleBuffer& b, int startSample, int numSamples)
{
    for (int i = 0; i < getNumModulationChains(); ++i)
    {
        auto* c = getBufferedChain (i);
        c->calculateVoiceValues (voiceIndex, startSample, numSamples);

        if (c->getDetectConstantBlocks())
            c->detectVoiceConstant (voiceIndex, startSample, numSamples);
    }

    BlockSplitter::forEachPiece (numSamples, chunkSize,
                                 [&] (int done, int n) { applyEffect (voiceIndex, b, startSample + done, n); });

    if (!juce::isPositiveAndBelow (voiceIndex, (int) voiceStates.size()) || !(hasTail() || isSuspendableOnSilence()))
        return;

    const bool silent = isSilent (b, startSample, numSamples);
    tailActive = !silent;

    auto& s = voiceStates[(size_t) voiceIndex];
    // Counts silent output blocks in a row: one loud block starts it again at 0. With a limit of
    // 47 a suspendable voice is marked suspended at its 48th silent block.
    s.numSilentBlocks = silent ? s.numSilentBlocks + 1 : 0;

    if (isSuspendableOnSilence())
        s.suspended = (juce::uint8) ((s.numSilentBlocks > silenceLimit && silent) ? 1 : 0);
}

void VoiceEffectProcessor::renderBufferRange (juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    // As mono the whole buffer is treated as voice 0; otherwise this call does nothing and the
    // audio is left to separate renderVoice calls.
    if (renderAsMono)
        renderVoice (0, buffer, startSample, numSamples);
}

void VoiceEffectProcessor::startVoice (int voiceIndex, const VezuEvent&)
{
    for (int i = 0; i < getNumModulationChains(); ++i)
        getBufferedChain (i)->startVoice (voiceIndex);

    // Drops the silent count of the voice's previous note, which could otherwise suspend the new
    // one at a quiet start.
    if (isSuspendableOnSilence() && juce::isPositiveAndBelow (voiceIndex, (int) voiceStates.size()))
        voiceStates[(size_t) voiceIndex] = { 0, 0, 1 };
}

void VoiceEffectProcessor::resetVoice (int voiceIndex)
{
    for (int i = 0; i < getNumModulationChains(); ++i)
        getBufferedChain (i)->resetVoice (voiceIndex);

    // Only active is cleared: isCurrentlySuspended then ignores the voice, and the rest is
    // overwritten at its next start.
    if (isSuspendableOnSilence() && juce::isPositiveAndBelow (voiceIndex, (int) voiceStates.size()))
        voiceStates[(size_t) voiceIndex].active = 0;
}

bool VoiceEffectProcessor::staysSuspended (VoiceState* state, const juce::AudioSampleBuffer& b, int startSample,
                                           int numSamples) const noexcept
{
    if (state == nullptr)
        return false;

    // The count of earlier silent outputs comes first because it is cheap to test. Up to the limit
    // a tail may still be sounding, so a silent input alone is not enough to skip the voice.
    if (state->numSilentBlocks <= silenceLimit)
    {
        state->suspended = 0;
        return false;
    }

    // Input has returned. The suspended flag keeps its value until renderVoice judges the new
    // output.
    if (!isSilent (b, startSample, numSamples))
        return false;

    state->suspended = 1;
    return true;
}

bool VoiceEffectProcessor::isVoiceSuspended (int voiceIndex) const noexcept
{
    return juce::isPositiveAndBelow (voiceIndex, (int) voiceStates.size()) &&
           voiceStates[(size_t) voiceIndex].suspended != 0;
}

bool VoiceEffectProcessor::isCurrentlySuspended() const
{
    if (!isSuspendableOnSilence())
        return false;

    // Voices that are not active do not count, so with none active a suspendable effect reports
    // itself as suspended.
    for (const auto& s : voiceStates)
        if (s.active != 0 && s.suspended == 0)
            return false;

    return true;
}

} // namespace vezu
