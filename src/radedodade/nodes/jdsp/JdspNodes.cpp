/*
 * Wraps JUCE DSP processors as network nodes, so that values set on any thread reach the processor
 * only from prepare or the rendering calls. Setters check a value and leave it in atomics; process
 * and the frame calls compare those with what was applied last, directly or through a version
 * counter, and call the JUCE setters only on a change. prepare fixes the channel count that
 * rendering is held to, and without a usable one the audio passes unchanged. The delay nodes
 * differ because a new maximum needs new memory: lines are built outside the audio path and
 * exchanged under a write lock, which rendering only tries to share.
 */
#include "radedodade/nodes/jdsp/JdspNodes.h"

#include "control/ModuleHost.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "radedodade/core/NodeBase.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace radedodade::jdsp
{

namespace
{
using detail::canPrepare;
using detail::toProcessSpec;

/** Prepares one framework processor when the specs allow it: the channels it then runs, or 0. */
template <typename DspProcessor> int prepareForChannels (DspProcessor& p, const PrepareSpecs& s)
{
    // The caller keeps the result as its channel count, so 0 makes its rendering loops run zero
    // times instead of reaching an unprepared processor.
    if (!canPrepare (s))
        return 0;

    p.prepare (toProcessSpec (s));
    return s.numChannels;
}

// NaN has to be replaced before a value is limited: comparisons with NaN are false, so
// juce::jlimit would hand it through.
float finiteOr (double v, float fallback)
{
    return std::isfinite (v) ? (float) v : fallback;
}

// Follows the chain node, root network, holder, main controller and gives null as soon as one link
// is missing. A delay without an updater gets no timer, and its "Limit" changes then wait for the
// next prepare.
vezu::PooledUIUpdater* findUIUpdater (NodeBase* node)
{
    if (node != nullptr)
        if (auto* network = node->getRootNetwork())
            if (auto* holder = network->getParentHolder())
                if (auto* mc = holder->getHolderMainController())
                    return hostOf (mc)->getGlobalUIUpdater();

    return nullptr;
}
} // namespace

//==============================================================================
template <class DelayType, int NV> struct jdelay_base<DelayType, NV>::Timer : public vezu::PooledUIUpdater::SimpleTimer
{
    Timer (jdelay_base& o, vezu::PooledUIUpdater* u) : SimpleTimer (u), owner (o) {}
    // The timer holds a plain reference to its owner, so it has to leave the updater before that
    // reference goes stale.
    ~Timer() override { detachFromUpdater(); }

    void timerCallback() override { owner.applyPendingLimit(); }

    jdelay_base& owner;
};

// The id depends on the interpolation only, not on the voice count. Linear is the else branch, so
// a further DelayType would share the id "jdelay" unless it gets a branch of its own.
template <class DelayType, int NV> juce::Identifier jdelay_base<DelayType, NV>::getNodeTypeId()
{
    using namespace juce::dsp::DelayLineInterpolationTypes;

    if constexpr (std::is_same_v<DelayType, juce::dsp::DelayLine<float, Thiran>>)
    {
        static const juce::Identifier id ("jdelay_thiran");
        return id;
    }
    else if constexpr (std::is_same_v<DelayType, juce::dsp::DelayLine<float, Lagrange3rd>>)
    {
        static const juce::Identifier id ("jdelay_cubic");
        return id;
    }
    else
    {
        static const juce::Identifier id ("jdelay");
        return id;
    }
}

template <class DelayType, int NV> const char* jdelay_base<DelayType, NV>::getDescription()
{
    using namespace juce::dsp::DelayLineInterpolationTypes;

    if constexpr (std::is_same_v<DelayType, juce::dsp::DelayLine<float, Thiran>>)
        return "A delay line using the thiran interpolation. Good performance, flat amplitude response but not "
               "suitable for fast modulation";
    else if constexpr (std::is_same_v<DelayType, juce::dsp::DelayLine<float, Lagrange3rd>>)
        return "A delay line using a 3rd order Lagrange interpolator. Flat amplitude response, modulatable but the "
               "highest CPU usage";
    else
        return "A linear interpolating delay line with low computational cost and a low-pass filtering effect.";
}

template <class DelayType, int NV>
jdelay_base<DelayType, NV>::jdelay_base() : polyphonic_base (getNodeTypeId()), lines (std::make_unique<Lines>())
{
    // Gives the lines a maximum before a "Limit" is applied: 1024 samples are about 21 ms at 48000
    // Hz, and longer delays are cut to that until then.
    for (auto& l : *lines)
        l.setMaximumDelayInSamples (initialMaximum);
}

// Defined here because destroying the unique_ptr needs the complete Timer, which the header only
// declares. The timer goes first, so that no callback exchanges lines while the other members are
// being destroyed.
template <class DelayType, int NV> jdelay_base<DelayType, NV>::~jdelay_base()
{
    timer.reset();
}

template <class DelayType, int NV> void jdelay_base<DelayType, NV>::initialise (NodeBase* node)
{
    if (auto* u = findUIUpdater (node))
        timer = std::make_unique<Timer> (*this, u);
}

// 10 ms at 48000 Hz give 480 samples; the fraction is kept for the interpolation. Negative, NaN
// and infinite results become 0, so a delay request is never below zero and can't be mistaken for
// the -1 that marks "not applied yet".
template <class DelayType, int NV>
float jdelay_base<DelayType, NV>::toSamples (double milliseconds, double rate) noexcept
{
    const float samples = (float) milliseconds * 0.001f * (float) rate;
    return std::isfinite (samples) && samples > 0.0f ? samples : 0.0f;
}

template <class DelayType, int NV> void jdelay_base<DelayType, NV>::setLimit (double milliseconds)
{
    // Without a rate milliseconds can't be converted, so the value waits for prepare. Only the
    // latest one is kept, and a negative or NaN value is dropped there by the >= 0 test.
    if (sampleRate <= 0.0)
    {
        pendingLimit = milliseconds;
        return;
    }

    // The cap comes before the cast, because converting a float beyond the int range is undefined.
    // 1000 ms at 48000 Hz request 48000 samples.
    const auto samples = (int) std::nearbyint (juce::jmin (toSamples (milliseconds, sampleRate), 1.0e8f));
    requestedMaximum.store (samples, std::memory_order_release);
}

// Memory is allocated, prepared and freed outside the lock; only the pointer swap and the voice
// marks happen inside it. The audio thread therefore misses a block or frame only if it arrives
// during that short section. The new lines start empty, so what was still sounding in the old ones
// is lost.
template <class DelayType, int NV> bool jdelay_base<DelayType, NV>::applyPendingLimit()
{
    // Takes the request and clears it in one step: it is served once, and a setLimit arriving
    // after this is kept for the next call. Several changes between two calls collapse into the
    // last one.
    const int maximum = requestedMaximum.exchange (-1, std::memory_order_acq_rel);

    if (maximum < 0 || maximum == lines->getCurrent().getMaximumDelayInSamples())
        return false;

    auto newLines = std::make_unique<Lines>();
    // The new lines need the same voice source as the old ones, otherwise getCurrent() couldn't
    // pick the rendered voice after the swap.
    newLines->prepare (lines->getPolyHandler());

    for (auto& l : *newLines)
    {
        l.setMaximumDelayInSamples (maximum);

        // On a node without a usable spec the lines only get their maximum and stay unprepared
        // until prepare reaches them.
        if (lastSpec.sampleRate > 0.0 && lastSpec.numChannels > 0)
            l.prepare (lastSpec);
    }

    {
        // The voice marks are changed under the same lock because takeDelay reads and writes them
        // while holding the read lock. After the swap newLines owns the old lines and frees them
        // on return, when the lock is already released.
        const vezu::SimpleReadWriteLock::ScopedWriteLock sl (swapLock);
        std::swap (lines, newLines);

        // The new lines take their delays from the audio thread's next block.
        for (auto& v : voices)
            v.appliedDelay = -1.0f;
    }

    return true;
}

template <class DelayType, int NV> void jdelay_base<DelayType, NV>::setDelayTime (double milliseconds)
{
    if (sampleRate <= 0.0)
    {
        pendingDelayTime = milliseconds;
        return;
    }

    const float samples = toSamples (milliseconds, sampleRate);
    // Stored without looking at the maximum; takeDelay limits it when it reaches the line. A delay
    // longer than the present maximum is thus remembered and takes full effect once a larger
    // "Limit" is swapped in.
    voices.forEachAddressed ([samples] (Voice& v) { v.requestedDelay.store (samples, std::memory_order_relaxed); });
}

template <class DelayType, int NV> void jdelay_base<DelayType, NV>::prepare (PrepareSpecs specs)
{
    // The voice source is set first, since the calls further down, such as getCurrent() in
    // applyPendingLimit, select voices through it.
    lines->prepare (specs.voiceIndex);
    voices.prepare (specs.voiceIndex);
    // Unprepared lines have no channels: the audio side then processes none.
    lastSpec = canPrepare (specs) ? toProcessSpec (specs) : juce::dsp::ProcessSpec{ specs.sampleRate, 0, 0 };

    if (lastSpec.numChannels > 0)
        for (auto& l : *lines)
            l.prepare (lastSpec);

    // Must be set before the waiting values are replayed: with a rate of 0 setLimit and
    // setDelayTime would only put them back into the pending fields.
    sampleRate = specs.sampleRate;

    if (sampleRate > 0.0)
    {
        if (pendingLimit >= 0.0)
        {
            setLimit (std::exchange (pendingLimit, -1.0));
        }

        // Also serves a "Limit" that was requested while the node was running and that the timer
        // hasn't picked up. It needs lastSpec from above to prepare the new lines.
        applyPendingLimit();

        if (pendingDelayTime >= 0.0)
            setDelayTime (std::exchange (pendingDelayTime, -1.0));
    }

    // -1 differs from every stored request, so the next block or frame hands each rendered voice's
    // delay to its line again.
    for (auto& v : voices)
        v.appliedDelay = -1.0f;
}

template <class DelayType, int NV> void jdelay_base<DelayType, NV>::reset() noexcept
{
    // If another thread is just exchanging the lines, the reset is skipped; the incoming lines are
    // empty anyway. The second test lets a reset through on the thread that holds the write lock
    // itself.
    const vezu::SimpleReadWriteLock::ScopedTryReadLock sl (swapLock);

    if (sl.holdsLock() || swapLock.writeAccessIsLockedByCurrentThread())
        lines->forEachAddressed ([] (DelayType& l) { l.reset(); });
}

template <class DelayType, int NV> void jdelay_base<DelayType, NV>::takeDelay (DelayType& line, Voice& v) noexcept
{
    const float d = v.requestedDelay.load (std::memory_order_relaxed);

    // Compares with the unlimited request, not with what the line got. With a maximum of 1024 and
    // a request of 2000 the line gets 1024 while appliedDelay holds 2000, so setDelay isn't called
    // again for each block. The caller must hold the read lock.
    if (d != v.appliedDelay)
    {
        v.appliedDelay = d;
        line.setDelay (juce::jmin (d, (float) line.getMaximumDelayInSamples()));
    }
}

template <class DelayType, int NV> void jdelay_base<DelayType, NV>::process (ProcessDataDyn& d) noexcept
{
    const vezu::SimpleReadWriteLock::ScopedTryReadLock sl (swapLock);

    // The lines are being exchanged: this block passes unchanged.
    if (!sl.holdsLock())
        return;

    auto& line = lines->getCurrent();
    takeDelay (line, voices.getCurrent());

    // Channels beyond the prepared count have no buffer in the line and are left as they are.
    const int n = juce::jmin (d.numChannels, (int) lastSpec.numChannels);

    for (int c = 0; c < n; ++c)
    {
        auto* x = d.channels[c];

        for (int i = 0; i < d.numSamples; ++i)
        {
            // Push comes before pop, so that the current sample can already be read: with linear
            // interpolation a delay of 0 returns the input. One push and one pop per sample keep
            // the line's write and read positions in step.
            line.pushSample (c, x[i]);
            x[i] = line.popSample (c);
        }
    }
}

// A frame holds one sample per channel. The lock and the delay request are looked at for each
// frame, so a new delay time applies from the next sample on.
template <class DelayType, int NV>
void jdelay_base<DelayType, NV>::processSamples (float* frame, int numChannels) noexcept
{
    const vezu::SimpleReadWriteLock::ScopedTryReadLock sl (swapLock);

    if (!sl.holdsLock())
        return;

    auto& line = lines->getCurrent();
    takeDelay (line, voices.getCurrent());

    const int n = juce::jmin (numChannels, (int) lastSpec.numChannels);

    for (int c = 0; c < n; ++c)
    {
        line.pushSample (c, frame[c]);
        frame[c] = line.popSample (c);
    }
}

template <class DelayType, int NV> void jdelay_base<DelayType, NV>::createParameters (ParameterDataList& list)
{
    using Self = jdelay_base<DelayType, NV>;
    // Polyphonic nodes get a much shorter range, 30 ms instead of 1000 ms, as the buffers exist
    // once for each of the 256 voices.
    const double top = NV > 1 ? 30.0 : 1000.0;
    ParameterRange range (0.0, top);

    if (NV == 1)
        range.setSkewForCentre (100.0);

    list.add (createParameterData<&Self::setLimit> (*this, 0, "Limit", range, top));
    list.add (createParameterData<&Self::setDelayTime> (*this, 1, "DelayTime", range, 0.0));
}

// The member templates are defined in this source file, so each combination used elsewhere must be
// instantiated here or it won't link: three interpolations, each with 1 and 256 voices.
template class jdelay_base<juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>, 1>;
template class jdelay_base<juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>, 256>;
template class jdelay_base<juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Thiran>, 1>;
template class jdelay_base<juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Thiran>, 256>;
template class jdelay_base<juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd>, 1>;
template class jdelay_base<juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd>, 256>;

//==============================================================================
template <int NV> juce::Identifier jpanner<NV>::getNodeTypeId()
{
    static const juce::Identifier id ("jpanner");
    return id;
}

template <int NV> jpanner<NV>::jpanner() : polyphonic_base (getNodeTypeId()) {}

template <int NV> void jpanner<NV>::prepare (PrepareSpecs specs)
{
    voices.prepare (specs.voiceIndex);
    // Rendering and reset check this flag, so after a prepare with unusable specs the panners
    // aren't touched.
    prepared = canPrepare (specs);

    if (prepared)
        for (auto& v : voices)
            v.panner.prepare (toProcessSpec (specs));
}

template <int NV> void jpanner<NV>::reset() noexcept
{
    if (prepared)
        voices.forEachAddressed ([] (Voice& v) { v.panner.reset(); });
}

template <int NV> void jpanner<NV>::process (float* left, float* right, int numSamples) noexcept
{
    if (!prepared)
        return;

    auto& v = voices.getCurrent();
    const int rule = v.rule.load (std::memory_order_relaxed);
    const float pan = v.pan.load (std::memory_order_relaxed);

    // appliedRule starts at -1, outside the valid 0 to 6, so a voice's first block always sets the
    // rule. appliedPan starts at 0, the centre position that a new JUCE panner already has.
    if (rule != v.appliedRule)
    {
        v.appliedRule = rule;
        v.panner.setRule ((juce::dsp::PannerRule) rule);
    }

    if (pan != v.appliedPan)
    {
        v.appliedPan = pan;
        v.panner.setPan (pan);
    }

    // The block only refers to the two channel pointers, and the replacing context makes the
    // panner write its result back into them.
    float* channels[] = { left, right };
    juce::dsp::AudioBlock<float> block (channels, 2, (size_t) numSamples);
    v.panner.process (juce::dsp::ProcessContextReplacing<float> (block));
}

template <int NV> void jpanner<NV>::process (ProcessDataDyn& d) noexcept
{
    if (d.numChannels == 2)
        process (d.channels[0], d.channels[1], d.numSamples);
}

template <int NV> void jpanner<NV>::processFrame (StereoFrame& f) noexcept
{
    // The frame's two neighbouring floats serve as two channels of one sample each.
    process (f.data(), f.data() + 1, 1);
}

template <int NV> void jpanner<NV>::setPan (double v)
{
    const float pan = juce::jlimit (-1.0f, 1.0f, finiteOr (v, 0.0f));
    voices.forEachAddressed ([pan] (Voice& s) { s.pan.store (pan, std::memory_order_relaxed); });
}

template <int NV> void jpanner<NV>::setRule (double v)
{
    // The fraction is cut off, so 2.9 selects rule 2. A value that isn't finite selects 1, the
    // "Balanced" default.
    const int rule = juce::jlimit (0, 6, std::isfinite (v) ? (int) v : 1);
    voices.forEachAddressed ([rule] (Voice& s) { s.rule.store (rule, std::memory_order_relaxed); });
}

template <int NV> void jpanner<NV>::createParameters (ParameterDataList& list)
{
    list.add (createParameterData<&jpanner::setPan> (*this, 0, "Pan", ParameterRange (-1.0, 1.0), 0.0));

    auto rule = createParameterData<&jpanner::setRule> (*this, 1, "Rule", ParameterRange (0.0, 6.0, 1.0), 1.0);
    rule.setValueNames ({ "Linear", "Balanced", "Sine3dB", "Sine4.5dB", "Sine6dB", "Sqrt3dB", "Sqrt4p5dB" });
    list.add (rule);
}

template class jpanner<1>;
template class jpanner<256>;

//==============================================================================
juce::Identifier jchorus::getNodeTypeId()
{
    static const juce::Identifier id ("jchorus");
    return id;
}

jchorus::jchorus()
{
    // In the order of the Parameters enum, with the same values as the defaults in
    // createParameters.
    const float defaults[numParameters] = { 7.0f, 0.25f, 0.0f, 1.0f, 0.5f };

    for (int i = 0; i < numParameters; ++i)
        requested[i].store (defaults[i]);
}

// The value is written before the version is raised with release order. A reader that sees the new
// version through its acquire load therefore sees the value too; the other way round it could mark
// a change as seen and miss it.
void jchorus::store (int index, double v) noexcept
{
    requested[index].store ((float) v, std::memory_order_relaxed);
    version.fetch_add (1, std::memory_order_release);
}

void jchorus::setCentreDelay (double ms)
{
    // The inner limit keeps the value below 100: 0 becomes 1, 100 becomes 99.9, and NaN or
    // infinity becomes the default of 7.
    store (CentreDelay, juce::jlimit (1.0, 100.0, juce::jmin (std::isfinite (ms) ? ms : 7.0, 99.9)));
}

// The chorus refuses depths, feedbacks and mixes outside these ranges (a feedback beyond 1 runs
// away), so a value from a script or an unscaled connection is limited, not passed on.
void jchorus::setDepth (double v)
{
    store (Depth, juce::jlimit (0.0, 1.0, std::isfinite (v) ? v : 0.0));
}

void jchorus::setFeedback (double v)
{
    store (Feedback, juce::jlimit (-1.0, 1.0, std::isfinite (v) ? v : 0.0));
}

void jchorus::setRate (double hz)
{
    // The chorus takes rates below 100 Hz only.
    store (Rate, juce::jlimit (0.0, 99.99, std::isfinite (hz) ? hz : 1.0));
}

void jchorus::setMix (double v)
{
    store (Mix, juce::jlimit (0.0, 1.0, std::isfinite (v) ? v : 0.5));
}

// One counter covers all five settings: a change to one hands over all of them, and an unchanged
// counter costs a single load. A value written while the loop runs may be taken early and is then
// handed over again at the next call, as its version is still unseen.
void jchorus::takeSettings() noexcept
{
    const auto v = version.load (std::memory_order_acquire);

    if (v == seenVersion)
        return;

    seenVersion = v;

    for (int i = 0; i < numParameters; ++i)
        applied[i] = requested[i].load (std::memory_order_relaxed);

    getProcessor().setCentreDelay (applied[CentreDelay]);
    getProcessor().setDepth (applied[Depth]);
    getProcessor().setFeedback (applied[Feedback]);
    getProcessor().setRate (applied[Rate]);
    getProcessor().setMix (applied[Mix]);
}

void jchorus::prepare (PrepareSpecs specs)
{
    numChannels = jwrapper::prepare (specs);
    // The counter starts at 1, so resetting the seen version to 0 makes takeSettings hand over the
    // settings even if nothing changed since the last prepare.
    seenVersion = 0;
    takeSettings();
}

void jchorus::reset() noexcept
{
    if (numChannels > 0)
        getProcessor().reset();
}

void jchorus::process (ProcessDataDyn& d) noexcept
{
    takeSettings();

    // The second test catches an empty block on an unprepared node, where 0 channels would match
    // 0.
    if (d.numChannels != numChannels || numChannels == 0)
        return;

    juce::dsp::AudioBlock<float> block (d.channels, (size_t) d.numChannels, (size_t) d.numSamples);
    getProcessor().process (juce::dsp::ProcessContextReplacing<float> (block));
}

void jchorus::processSamples (float* frame, int n) noexcept
{
    takeSettings();

    // n is 1 or 2 here, so an unprepared node with 0 channels never matches.
    if (n != numChannels)
        return;

    // With one channel the second pointer is formed but not read, because the block is built with
    // n channels.
    float* channels[] = { frame, frame + 1 };
    juce::dsp::AudioBlock<float> block (channels, (size_t) n, 1);
    getProcessor().process (juce::dsp::ProcessContextReplacing<float> (block));
}

void jchorus::createParameters (ParameterDataList& list)
{
    list.add (createParameterData<&jchorus::setCentreDelay> (*this, CentreDelay, "CentreDelay",
                                                             ParameterRange (0.0, 100.0), 7.0));
    list.add (createParameterData<&jchorus::setDepth> (*this, Depth, "Depth", ParameterRange (0.0, 1.0), 0.25));
    list.add (
        createParameterData<&jchorus::setFeedback> (*this, Feedback, "Feedback", ParameterRange (-1.0, 1.0), 0.0));
    // The range ends at 100, but setRate limits the value to 99.99.
    list.add (
        createParameterData<&jchorus::setRate> (*this, Rate, "Rate", rangeWithCentre (0.0, 100.0, 0.0, 10.0), 1.0));
    list.add (createParameterData<&jchorus::setMix> (*this, Mix, "Mix", ParameterRange (0.0, 1.0), 0.5));
}

//==============================================================================
juce::Identifier jcompressor::getNodeTypeId()
{
    static const juce::Identifier id ("jcompressor");
    return id;
}

jcompressor::jcompressor()
{
    // juce::dsp::Compressor's defaults.
    const float defaults[numParameters] = { 0.0f, 1.0f, 1.0f, 100.0f };

    for (int i = 0; i < numParameters; ++i)
        requested[i].store (defaults[i]);

    // In peak mode the envelope follows the absolute sample value, so the base of the power in
    // processSample isn't negative.
    envelope.setLevelCalculationType (juce::dsp::BallisticsFilterLevelCalculationType::peak);
}

// Follows the order of jchorus::store: value first, then the version that announces it.
void jcompressor::store (int index, double v) noexcept
{
    requested[index].store ((float) v, std::memory_order_relaxed);
    version.fetch_add (1, std::memory_order_release);
}

void jcompressor::setThreshold (double decibels)
{
    store (Threshold, finiteOr (decibels, 0.0f));
}

void jcompressor::setRatio (double ratio)
{
    // With a ratio of at least 1 the exponent 1 / ratio - 1 lies between -1 and 0, so the gain
    // above the threshold never exceeds 1. It also keeps the division in takeSettings away from
    // zero.
    store (Ratio, juce::jmax (1.0f, finiteOr (ratio, 1.0f)));
}

// The compressor's ballistics take no negative times.
void jcompressor::setAttack (double ms)
{
    store (Attack, juce::jmax (0.0f, finiteOr (ms, 1.0f)));
}

void jcompressor::setRelease (double ms)
{
    store (Release, juce::jmax (0.0f, finiteOr (ms, 100.0f)));
}

// Does the decibel conversion and the divisions once per change, so that processSample only
// multiplies and raises to a power. Example: -20 dB gives a threshold of 0.1 and an inverse of 10,
// a ratio of 4 gives 0.25. An envelope of 0.2 then yields 2^(0.25 - 1), a gain of about 0.595.
void jcompressor::takeSettings() noexcept
{
    const auto v = version.load (std::memory_order_acquire);

    if (v == seenVersion)
        return;

    seenVersion = v;
    threshold = juce::Decibels::decibelsToGain (requested[Threshold].load (std::memory_order_relaxed), -200.0f);
    thresholdInverse = 1.0f / threshold;
    ratioInverse = 1.0f / requested[Ratio].load (std::memory_order_relaxed);
    envelope.setAttackTime (requested[Attack].load (std::memory_order_relaxed));
    envelope.setReleaseTime (requested[Release].load (std::memory_order_relaxed));
}

void jcompressor::prepare (PrepareSpecs specs)
{
    // The envelope is prepared before the settings are taken, because its attack and release
    // coefficients depend on the sample rate.
    numChannels = prepareForChannels (envelope, specs);
    seenVersion = 0;
    takeSettings();
    prepareRingBuffer (specs);
}

void jcompressor::reset() noexcept
{
    if (numChannels > 0)
        envelope.reset();
}

// Channels are compressed independently, each with its own envelope. They run one after the other,
// so lastGain ends as the gain of the last sample in the last processed channel.
void jcompressor::process (ProcessDataDyn& d) noexcept
{
    takeSettings();
    const int n = juce::jmin (d.numChannels, numChannels);

    for (int c = 0; c < n; ++c)
    {
        auto* x = d.channels[c];

        for (int i = 0; i < d.numSamples; ++i)
            x[i] = processSample (c, x[i]);
    }
}

void jcompressor::processSamples (float* frame, int n) noexcept
{
    takeSettings();
    n = juce::jmin (n, numChannels);

    for (int c = 0; c < n; ++c)
        frame[c] = processSample (c, frame[c]);
}

// A last gain of 0.595 is sent as a reduction of 0.405. lastGain starts at 1 and changes only when
// a sample is processed, so a node that hasn't rendered yet reports 0.
bool jcompressor::handleModulation (double& value) noexcept
{
    const float reduction = juce::jlimit (0.0f, 1.0f, 1.0f - lastGain);
    value = reduction;
    updateBuffer (reduction, lastSpecs.blockSize);
    return true;
}

void jcompressor::createParameters (ParameterDataList& list)
{
    list.add (createParameterData<&jcompressor::setThreshold> (*this, Threshold, "Treshold",
                                                               rangeWithCentre (-100.0, 0.0, 0.0, -12.0), 0.0));
    list.add (createParameterData<&jcompressor::setRatio> (*this, Ratio, "Ratio", rangeWithCentre (1.0, 32.0, 0.0, 8.0),
                                                           1.0));
    list.add (createParameterData<&jcompressor::setAttack> (*this, Attack, "Attack",
                                                            rangeWithCentre (0.0, 300.0, 0.0, 50.0), 1.0));
    list.add (createParameterData<&jcompressor::setRelease> (*this, Release, "Release",
                                                             rangeWithCentre (0.0, 300.0, 0.0, 10.0), 100.0));
}

//==============================================================================
juce::Identifier jlinkwitzriley::getNodeTypeId()
{
    static const juce::Identifier id ("jlinkwitzriley");
    return id;
}

jlinkwitzriley::jlinkwitzriley() = default;

// Cutoff and type are compared separately, without a version counter, since each is complete in
// itself. The comparison spares the filter from recomputing its coefficients for every block or
// frame.
void jlinkwitzriley::takeSettings() noexcept
{
    const float c = cutoff.load (std::memory_order_relaxed);
    const int t = type.load (std::memory_order_relaxed);

    if (c != appliedCutoff)
    {
        appliedCutoff = c;
        getProcessor().setCutoffFrequency (c);
    }

    if (t != appliedType)
    {
        appliedType = t;
        getProcessor().setType ((juce::dsp::LinkwitzRileyFilterType) t);
    }
}

// An unusable value leaves the earlier cutoff in place. At a rate of 22050 Hz, for example, 12000
// is ignored because half the rate is 11025. Before the first prepare the rate is 0 and only the
// fixed bounds count; prepare then checks the stored cutoff against the real rate.
void jlinkwitzriley::setFrequency (double hz)
{
    const double rate = sampleRate.load();

    // A cutoff at or past half the prepared rate would make the filter unstable; it is ignored too.
    if (std::isfinite (hz) && hz > 20.0 && hz < 20000.0 && (rate <= 0.0 || hz < rate * 0.5))
        cutoff.store ((float) hz);

    sendCoefficientUpdate();
}

void jlinkwitzriley::setType (double v)
{
    // The fraction is cut off, so 1.9 selects the high-pass; a value that isn't finite selects the
    // low-pass.
    type.store (juce::jlimit (0, 2, std::isfinite (v) ? (int) v : 0));
    sendCoefficientUpdate();
}

void jlinkwitzriley::prepare (PrepareSpecs specs)
{
    // Cleared first, so that after specs that can't be used process and reset leave the filter
    // alone.
    numChannels = 0;
    sampleRate.store (specs.sampleRate);

    if (canPrepare (specs))
    {
        // A cutoff above the new half rate would make the filter unstable.
        if (cutoff.load() >= specs.sampleRate * 0.5)
            cutoff.store ((float) (specs.sampleRate * 0.45));

        numChannels = jwrapper::prepare (specs);
        // Neither -1 is a value the setters can store, so takeSettings hands over both. That has
        // to follow jwrapper::prepare, because the filter derives its coefficients from the cutoff
        // and the sample rate.
        appliedCutoff = -1.0f;
        appliedType = -1;
        takeSettings();
    }

    if (auto* f = getFilterDataObject(); f != nullptr && specs.sampleRate > 0.0)
        f->setSampleRate (specs.sampleRate);
}

void jlinkwitzriley::reset() noexcept
{
    if (numChannels > 0)
        getProcessor().reset();
}

void jlinkwitzriley::process (ProcessDataDyn& d) noexcept
{
    const int n = juce::jmin (d.numChannels, numChannels);

    // Returns before takeSettings, so an unprepared filter isn't given a cutoff; the requests stay
    // in their atomics until prepare.
    if (n == 0)
        return;

    takeSettings();
    juce::dsp::AudioBlock<float> block (d.channels, (size_t) n, (size_t) d.numSamples);
    getProcessor().process (juce::dsp::ProcessContextReplacing<float> (block));
}

void jlinkwitzriley::processSamples (float* frame, int n) noexcept
{
    n = juce::jmin (n, numChannels);

    if (n == 0)
        return;

    takeSettings();

    for (int c = 0; c < n; ++c)
        frame[c] = getProcessor().processSample (c, frame[c]);
}

// The data object may be attached before or after prepare, so both places pass on the rate. The
// base call comes first, as it sets the slot that getFilterDataObject reads.
void jlinkwitzriley::setExternalData (const diza::ExternalData& d, int index)
{
    data::filter_base::setExternalData (d, index);

    if (auto* f = getFilterDataObject(); f != nullptr && sampleRate.load() > 0.0)
        f->setSampleRate (sampleRate.load());
}

// Works from the atomics only and doesn't touch the filter, which belongs to the audio thread.
// Without a rate no coefficients can be computed, and the record is returned as constructed.
vezu::FilterDataObject::CoefficientRecord jlinkwitzriley::getDisplayCoefficients() const
{
    vezu::FilterDataObject::CoefficientRecord r;
    const double rate = sampleRate.load();

    if (rate <= 0.0)
        return r;

    const double c = cutoff.load();

    switch (type.load())
    {
    case 0:
        r.coefficients = juce::IIRCoefficients::makeLowPass (rate, c, 1.0);
        break;
    case 1:
        r.coefficients = juce::IIRCoefficients::makeHighPass (rate, c, 1.0);
        break;
    case 2:
        r.coefficients = juce::IIRCoefficients::makeAllPass (rate, c, 1.0);
        break;
    default:
        return r;
    }

    r.numStages = 1;
    return r;
}

void jlinkwitzriley::createParameters (ParameterDataList& list)
{
    list.add (createParameterData<&jlinkwitzriley::setFrequency> (
        *this, Frequency, "Frequency", rangeWithCentre (20.0, 20000.0, 0.0, 1000.0), 2000.0));

    // The step of 1 and the three names match the 0 to 2 that setType stores and takeSettings
    // casts to the JUCE filter type, so their order must stay the same.
    auto t = createParameterData<&jlinkwitzriley::setType> (*this, Type, "Type", ParameterRange (0.0, 2.0, 1.0), 0.0);
    t.setValueNames ({ "LP", "HP", "AP" });
    list.add (t);
}

} // namespace radedodade::jdsp
