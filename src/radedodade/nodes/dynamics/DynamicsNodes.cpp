/*
 * Turns input levels into gains or envelopes, sample by sample, and reports one value to both the
 * modulation output and a display buffer. dynamics_wrapper hands frames to an engine stage,
 * picking by channel count and sidechain mode which channels act as key and which are changed.
 * updown_comp measures a peak or RMS level, smooths it into an envelope and reads its gain from a
 * static curve; envelope_follower keeps one envelope per voice. The audio side marks a modulation
 * value as pending and handleModulation collects it. Coefficients that depend on the sample rate
 * are computed once prepare has supplied it.
 */
#include "radedodade/nodes/dynamics/DynamicsNodes.h"

#include "dsp/dynamics/AttackReleaseEnvelope.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace radedodade::dynamics
{

namespace
{
template <typename Stage> constexpr bool isLimiter = std::is_same_v<Stage, vezu::DynamicsLimiter>;
} // namespace

// Null until another part of the program assigns it; createExtraComponent then returns no
// component.
updown_comp::EditorFactory updown_comp::editorFactory = nullptr;

//==============================================================================
template <class Stage> juce::Identifier dynamics_wrapper<Stage>::getNodeTypeId()
{
    if constexpr (std::is_same_v<Stage, vezu::DynamicsGate>)
    {
        // A function-local static is built on the first call, and each instantiation of the
        // template has its own, so the three stages keep separate ids.
        static const juce::Identifier id ("gate");
        return id;
    }
    else if constexpr (std::is_same_v<Stage, vezu::DynamicsCompressor>)
    {
        static const juce::Identifier id ("comp");
        return id;
    }
    else
    {
        static const juce::Identifier id ("limiter");
        return id;
    }
}

template <class Stage> const char* dynamics_wrapper<Stage>::getDescription()
{
    if constexpr (std::is_same_v<Stage, vezu::DynamicsGate>)
        return "A gate effect with the ducking amount as modulation signal";
    else if constexpr (std::is_same_v<Stage, vezu::DynamicsCompressor>)
        return "A compressor with the ducking amount as modulation signal";
    else
        return "A limiter with the ducking amount as modulation signal";
}

template <class Stage> dynamics_wrapper<Stage>::dynamics_wrapper()
{
    if constexpr (isLimiter<Stage>)
    {
        // Only the limiter has a look-ahead to size. The rate handed over afterwards is the one
        // the stage already holds, so the sample rate itself does not change here.
        stage.setMaxLookaheadSamples (maxLookaheadSamples);
        stage.setSampleRate (stage.getSampleRate());
    }
}

template <class Stage> void dynamics_wrapper<Stage>::prepare (PrepareSpecs specs)
{
    prepareRingBuffer (specs);
    stage.setSampleRate (specs.sampleRate);
}

template <class Stage> void dynamics_wrapper<Stage>::reset() noexcept
{
    stage.reset();
}

template <class Stage>
template <int NumChannels, int Mode>
void dynamics_wrapper<Stage>::processSamples (float* const* ch, int numSamples) noexcept
{
    // Channel count and mode are template arguments, so the routing below is settled at compile
    // time and the loop carries no branch on it per sample.
    constexpr bool disabled = Mode == (int) SidechainMode::Disabled;
    constexpr bool original = Mode == (int) SidechainMode::Original;

    for (int i = 0; i < numSamples; ++i)
    {
        // Channel 0 is its own key and the only one written. With four channels and Disabled,
        // channels 1 to 3 are not touched.
        if constexpr (NumChannels == 1 || (NumChannels == 2 && original) || (NumChannels == 4 && disabled))
        {
            double v = ch[0][i];
            stage.processFrame (v);
            ch[0][i] = (float) v;
        }
        else if constexpr ((NumChannels == 2 && disabled) || (NumChannels == 4 && original))
        {
            // The stage gets both channels in one call, so it can apply one gain to the pair. In
            // the four-channel Original case channels 2 and 3 are neither read nor written.
            double a = ch[0][i], b = ch[1][i];
            stage.processFrame (a, b);
            ch[0][i] = (float) a;
            ch[1][i] = (float) b;
        }
        else if constexpr (NumChannels == 2)
        {
            // Disabled and Original are handled above, which leaves Sidechain for two channels.
            // The key channel is only read and keeps its audio.
            double v = ch[0][i];
            stage.processKeyedFrame (ch[1][i], v);
            ch[0][i] = (float) v;
        }
        else
        {
            double a = ch[0][i], b = ch[1][i];
            // Two key channels are reduced to one key by taking the larger magnitude: -0.5 and 0.3
            // give 0.5. Neither key channel is written.
            stage.processKeyedFrame (std::max (std::abs (ch[2][i]), std::abs (ch[3][i])), a, b);
            ch[0][i] = (float) a;
            ch[1][i] = (float) b;
        }
    }
}

template <class Stage>
template <int NumChannels>
void dynamics_wrapper<Stage>::processSamples (float* const* ch, int numSamples, int mode) noexcept
{
    // Turns the runtime mode into a template argument once per call. A value other than Disabled
    // or Original ends up as Sidechain, and setSidechain keeps the stored number within 0 to 2.
    if (mode == (int) SidechainMode::Disabled)
        processSamples<NumChannels, (int) SidechainMode::Disabled> (ch, numSamples);
    else if (mode == (int) SidechainMode::Original)
        processSamples<NumChannels, (int) SidechainMode::Original> (ch, numSamples);
    else
        processSamples<NumChannels, (int) SidechainMode::Sidechain> (ch, numSamples);
}

template <class Stage>
void dynamics_wrapper<Stage>::processSamples (float* const* ch, int numChannels, int numSamples) noexcept
{
    // A one-channel block has no key channel: it is keyed on itself in every mode.
    const int mode = sidechainMode.load (std::memory_order_relaxed);

    // The mode was read once above, so a change made during a block is heard from the next call
    // on. Three channels, or more than four, match no branch and their samples stay as they are.
    if (numChannels == 1)
        processSamples<1, (int) SidechainMode::Disabled> (ch, numSamples);
    else if (numChannels == 2)
        processSamples<2> (ch, numSamples, mode);
    else if (numChannels == 4)
        processSamples<4> (ch, numSamples, mode);
}

template <class Stage> void dynamics_wrapper<Stage>::process (ProcessDataDyn& d) noexcept
{
    // Comes before the first sample, because the stage takes over changed settings at the start of
    // a block.
    stage.beginBlock();

    publishEachFrame = false;
    processSamples (d.channels, d.numChannels, d.numSamples);
    publishEachFrame = true;
    // One value stands for the whole block: the gain the stage has after the last sample.
    publish (d.numSamples);
}

template <class Stage> void dynamics_wrapper<Stage>::processFrame (float* values, int numChannels) noexcept
{
    stage.beginBlock();
    // For a mono frame the second pointer is one past the data. It is not dereferenced, since the
    // one-channel path reads only channel 0.
    float* channels[2] = { values, values + 1 };
    processSamples (channels, numChannels, 1);

    if (publishEachFrame)
        publish (1);
}

template <class Stage> void dynamics_wrapper<Stage>::processFrame (MonoFrame& f) noexcept
{
    processFrame (f.data(), 1);
}

template <class Stage> void dynamics_wrapper<Stage>::processFrame (StereoFrame& f) noexcept
{
    processFrame (f.data(), 2);
}

template <class Stage> void dynamics_wrapper<Stage>::publish (int numSamples) noexcept
{
    // A gain of 0.25 gives a ducking amount of 0.75. The limits keep the value normalised: a gain
    // above 1 would otherwise give a negative amount.
    const float ducking = juce::jlimit (0.0f, 1.0f, 1.0f - (float) stage.getGain());

    // Only a changed amount is sent. As lastDucking starts at 0, a stage that has not reduced
    // anything yet sends nothing.
    if (ducking != lastDucking)
    {
        lastDucking = ducking;
        modulationPending = true;
    }

    // Written even when the amount is unchanged, so the display keeps moving on by the number of
    // samples processed.
    updateBuffer (ducking, numSamples);
}

template <class Stage> bool dynamics_wrapper<Stage>::handleModulation (double& value) noexcept
{
    // With nothing pending, value is left as the caller passed it.
    if (!modulationPending)
        return false;

    modulationPending = false;
    value = lastDucking;
    return true;
}

template <class Stage> void dynamics_wrapper<Stage>::setThreshold (double decibels)
{
    stage.setThreshold (decibels);
}

template <class Stage> void dynamics_wrapper<Stage>::setAttack (double milliseconds)
{
    stage.setAttack (milliseconds);
}

template <class Stage> void dynamics_wrapper<Stage>::setRelease (double milliseconds)
{
    stage.setRelease (milliseconds);
}

template <class Stage> void dynamics_wrapper<Stage>::setRatio (double ratio)
{
    // The parameter list is the same for the three stages, so this setter has to exist on the gate
    // and the limiter too, where the ratio has no effect.
    if constexpr (std::is_same_v<Stage, vezu::DynamicsCompressor>)
        stage.setRatio (ratio);
    else
        juce::ignoreUnused (ratio);
}

template <class Stage> void dynamics_wrapper<Stage>::setSidechain (double mode)
{
    // Infinity and NaN have no defined conversion to int and count as 0. Otherwise the fraction is
    // cut off before the limits apply: 1.9 becomes 1 and 7 becomes 2.
    sidechainMode.store (juce::jlimit (0, 2, std::isfinite (mode) ? (int) mode : 0));
}

template <class Stage> void dynamics_wrapper<Stage>::createParameters (ParameterDataList& list)
{
    using Self = dynamics_wrapper<Stage>;

    list.add (createParameterData<&Self::setThreshold> (*this, Threshhold, "Threshhold",
                                                        rangeWithCentre (-100.0, 0.0, 0.1, -12.0), 0.0));
    list.add (
        createParameterData<&Self::setAttack> (*this, Attack, "Attack", rangeWithCentre (0.0, 250.0, 0.1, 50.0), 50.0));
    list.add (createParameterData<&Self::setRelease> (*this, Release, "Release",
                                                      rangeWithCentre (0.0, 250.0, 0.1, 50.0), 50.0));
    list.add (createParameterData<&Self::setRatio> (*this, Ratio, "Ratio", rangeWithCentre (1.0, 32.0, 0.1, 4.0), 1.0));

    auto sidechain =
        createParameterData<&Self::setSidechain> (*this, Sidechain, "Sidechain", ParameterRange (0.0, 2.0, 1.0));
    // The names follow the order of SidechainMode, so the value 2 reads "Sidechain". Reordering
    // one without the other would mislabel the modes.
    sidechain.setValueNames ({ "Disabled", "Original", "Sidechain" });
    list.add (sidechain);
}

// The member templates are defined in this source file, so only the stages listed here can be
// linked from elsewhere. A further stage type needs its own line.
template class dynamics_wrapper<vezu::DynamicsGate>;
template class dynamics_wrapper<vezu::DynamicsCompressor>;
template class dynamics_wrapper<vezu::DynamicsLimiter>;

//==============================================================================
juce::Identifier updown_comp::getNodeTypeId()
{
    static const juce::Identifier id ("updown_comp");
    return id;
}

const char* updown_comp::getDescription()
{
    return "A compressor with adjustable knee, RMS detection and upwards compression";
}

// Works on linear levels, not decibels, in five pieces: low segment, low knee, unchanged middle,
// high knee and high segment. A ratio of 1 keeps the slope at 1, and both ratios must be non-zero
// because they are divided by.
float updown_comp::computeCurve (float x, float L, float rL, float H, float rH, float knee) noexcept
{
    // With the width capped at half the distance between the thresholds, each knee reaches at most
    // a quarter of that distance to either side, so the two cannot overlap. A width of 0 makes h
    // 0; neither knee branch is then entered and the division by k is not reached.
    const float k = std::min (knee, (H - L) * 0.5f);
    const float h = k * 0.5f;

    if (std::abs (x - L) < h)
    {
        // The parabola meets its neighbours at both ends. With L 0.2, rL 2 and k 0.1, x = 0.25
        // gives d = 0 and returns x, while x = 0.15 gives d = -0.1 and returns 0.175, the same as
        // the straight segment 0.2 - 0.05 / 2.
        const float d = x - L - h;
        return x - d * d * (1.0f / rL - 1.0f) / (2.0f * k);
    }

    if (x < L - h)
    {
        // A ratio above 1 raises quiet levels: with L 0.2 and rL 2, 0.1 becomes 0.15. A ratio
        // below 1 lowers them and can pass zero: with rL 0.5, 0.05 would give -0.1 and is held at
        // 0.
        float y = std::max (0.0f, L + (x - L) / rL);

        if (x < lowLevelLimit)
        {
            // The straight segment does not go through the origin: with L 0.2 and rL 2 it would
            // give 0.1 for a level of 0. The blend weight a falls to 0 with x, so the result
            // reaches 0 as well, and it equals 1 at the limit, where the segment takes over
            // without a step.
            const float a = x / lowLevelLimit;
            y = (1.0f - a) * x + a * y;
        }

        return y;
    }

    if (std::abs (x - H) < h)
    {
        // Mirrors the low knee: d is 0 at the lower end, where the curve leaves x unchanged. With
        // H 0.5, rH 4 and k 0.1, x = 0.55 gives d = 0.1 and returns 0.5125, which is also 0.5 +
        // 0.05 / 4.
        const float d = x - H + h;
        return x + d * d * (1.0f / rH - 1.0f) / (2.0f * k);
    }

    if (x > H + h)
        return std::min (1.0f, H + (x - H) / rH);

    return x;
}

void updown_comp::computeCurve (float* levels, int numValues, float L, float rL, float H, float rH, float knee) noexcept
{
    // Uses the same function as the audio path, so a drawn curve matches the gain that is applied.
    for (int i = 0; i < numValues; ++i)
        levels[i] = computeCurve (levels[i], L, rL, H, rH, knee);
}

updown_comp::updown_comp()
{
    // The order is that of the Smoothed enum: low threshold, low ratio, high threshold, high
    // ratio, knee. With both ratios at 1 the node starts out neutral for levels up to the end of
    // the high knee.
    const float defaults[numSmoothed] = { 0.0f, 1.0f, 1.0f, 1.0f, 0.15f };

    for (int i = 0; i < numSmoothed; ++i)
    {
        // Requests and ramps start out equal, so the first takeRequests starts ramps only for
        // values that a setter has changed.
        requested[i].store (defaults[i]);
        smoothed[i].setValueWithoutRamp (defaults[i]);
    }
}

void updown_comp::request (int index, float target) noexcept
{
    // The target is stored before the version goes up with release order. A reader that sees the
    // new version through its acquire load therefore also sees the target.
    requested[index].store (target, std::memory_order_relaxed);
    requestVersion.fetch_add (1, std::memory_order_release);
}

void updown_comp::takeRequests() noexcept
{
    const auto version = requestVersion.load (std::memory_order_acquire);

    // The usual case for a frame: one atomic load and no look at the five targets. The counters
    // start at 1 and 0, so the first call does look.
    if (version == seenVersion)
        return;

    // The version kept is the one read before the targets. A request arriving during the loop
    // moves the counter past it, and the next call looks again.
    seenVersion = version;

    for (int i = 0; i < numSmoothed; ++i)
    {
        const float t = requested[i].load (std::memory_order_relaxed);

        // Compared with the target, not the current value, so a request for one parameter leaves
        // the running ramps of the others alone.
        if (t != smoothed[i].getTarget())
            smoothed[i].setTarget (t);
    }
}

void updown_comp::updateCoefficients() noexcept
{
    // Without a rate the coefficients stay as they are, initially 0, which makes the envelope
    // follow the level at once. The times are kept in their atomics, and prepare computes from
    // them later.
    if (sampleRate > 0.0)
    {
        attackCoefficient.store (vezu::AttackReleaseEnvelope::coefficientFor (attackMs.load(), sampleRate));
        releaseCoefficient.store (vezu::AttackReleaseEnvelope::coefficientFor (releaseMs.load(), sampleRate));
    }
}

void updown_comp::prepare (PrepareSpecs specs)
{
    prepareRingBuffer (specs);
    sampleRate = specs.sampleRate;

    for (auto& s : smoothed)
        s.setRampLength (sampleRate > 0.0 ? SmoothedFloat::stepsForMilliseconds (sampleRate, 50.0) : 0);

    // The RMS window covers 30 ms: 1440 frames at 48000 Hz, 1323 at 44100 Hz. Without a rate it is
    // empty and the detector works on the peak.
    const int length = sampleRate > 0.0 ? (int) std::nearbyint (sampleRate * 0.03) : 0;

    // Preparing again with the same window length keeps the collected history and allocates
    // nothing.
    if (length != (int) rmsWindow.size())
    {
        rmsWindow.assign ((size_t) length, 0.0);
        rmsScale = length > 0 ? 1.0 / (double) length : 0.0;
        // The old position could lie beyond a shorter window, and the running sum must equal the
        // sum of the slots, which are now all 0.
        rmsPosition = 0;
        rmsSum = 0.0;
    }

    updateCoefficients();
}

void updown_comp::reset() noexcept
{
    // Slots and sum are cleared together, because processFrame updates the sum only by differences
    // and would carry a mismatch along.
    std::fill (rmsWindow.begin(), rmsWindow.end(), 0.0);
    rmsPosition = 0;
    rmsSum = 0.0;
    envelope = 0.0;

    // Taken before the jump, so the ramps land on the newest settings and do not start gliding
    // towards them at the first frame.
    takeRequests();

    for (auto& s : smoothed)
        s.jump();
}

float updown_comp::processFrame (float* values, int numChannels) noexcept
{
    float peak = 0.0f;

    // The loudest channel sets one level for the frame, and all channels get the same gain, which
    // keeps the stereo balance.
    for (int c = 0; c < numChannels; ++c)
        peak = std::max (peak, std::abs (values[c]));

    double level = peak;

    if (rms.load (std::memory_order_relaxed) && !rmsWindow.empty())
    {
        auto& slot = rmsWindow[(size_t) rmsPosition];
        const double square = level * level;
        // Swaps the oldest square for the newest, so the cost does not depend on the window
        // length. Rounding can leave the difference slightly below 0, and the limit keeps the
        // square root defined.
        rmsSum = std::max (0.0, rmsSum - slot + square);
        slot = square;

        if (++rmsPosition == (int) rmsWindow.size())
            rmsPosition = 0;

        // Divides by the full length even while the window is filling: with 1440 slots, a steady
        // 0.5 reads 0.25 after 360 frames and 0.5 after 1440.
        level = std::sqrt (rmsSum * rmsScale);
    }

    // Below the low threshold a rising level is followed at once; the attack time applies only
    // from the threshold up. The comparison uses the threshold as last set, not its ramped value.
    if (level > envelope && level < thresholdGain.load (std::memory_order_relaxed))
        envelope = level;
    else
    {
        const double c = level > envelope ? attackCoefficient.load (std::memory_order_relaxed)
                                          : releaseCoefficient.load (std::memory_order_relaxed);
        // The coefficient is the share of the old distance that remains: from 0 towards a level of
        // 1, 0.9 gives 0.1 after one frame, and 0 jumps straight there.
        envelope = level + (envelope - level) * c;
    }

    // A sample that is not a number would stay in the envelope for good.
    if (!std::isfinite (envelope))
        envelope = 0.0;

    takeRequests();

    // Each value is read exactly once per frame, even when the gain turns out to be 0, so the
    // ramps advance in step with the frames.
    const float L = smoothed[T1].valueThenAdvance();
    const float rL = smoothed[R1].valueThenAdvance();
    const float H = smoothed[T2].valueThenAdvance();
    const float rH = smoothed[R2].valueThenAdvance();
    const float k = smoothed[K].valueThenAdvance();

    const auto x = (float) envelope;
    float g = 0.0f;

    // The rounded envelope too: a level that underflows to 0 would divide 0 by 0.
    if (envelope > 0.0 && x > 0.0f)
        g = juce::jlimit (-24.0f, 24.0f, computeCurve (x, L, rL, H, rH, k) / x);

    lastGain = g;
    // Amplification cannot be told from unity here: a gain of 1.5 is reported as 1, while getGain
    // returns the full value.
    modulationValue = juce::jlimit (0.0f, 1.0f, g);
    modulationPending = true;

    for (int c = 0; c < numChannels; ++c)
        values[c] *= g;

    return g;
}

void updown_comp::process (ProcessDataDyn& d) noexcept
{
    if (d.numChannels == 1)
    {
        for (int i = 0; i < d.numSamples; ++i)
            processFrame (d.channels[0] + i, 1);
    }
    else if (d.numChannels >= 2)
    {
        for (int i = 0; i < d.numSamples; ++i)
        {
            // The channels lie in separate arrays, so each pair is gathered into a frame and
            // written back. Channels after the second are not read or changed.
            float frame[2] = { d.channels[0][i], d.channels[1][i] };
            processFrame (frame, 2);
            d.channels[0][i] = frame[0];
            d.channels[1][i] = frame[1];
        }
    }

    // The display gets the value of the last frame for the whole block; frame calls do not write
    // to it.
    updateBuffer (modulationValue, d.numSamples);
}

void updown_comp::processFrame (MonoFrame& f) noexcept
{
    processFrame (f.data(), 1);
}

void updown_comp::processFrame (StereoFrame& f) noexcept
{
    processFrame (f.data(), 2);
}

bool updown_comp::handleModulation (double& value) noexcept
{
    if (!modulationPending)
        return false;

    modulationPending = false;
    value = modulationValue;
    return true;
}

void updown_comp::setLowThreshold (double decibels)
{
    // The threshold is used twice: at once by the envelope's decision to skip the attack, and
    // through a ramp by the curve.
    const double g = core::decibelsToGain (decibels);
    thresholdGain.store (g);
    request (T1, (float) g);
}

void updown_comp::setLowRatio (double ratio)
{
    // The lower limit keeps the ratio away from 0, which the curve divides by.
    request (R1, (float) juce::jlimit (0.2, 100.0, ratio));
}

void updown_comp::setHighThreshold (double decibels)
{
    request (T2, (float) core::decibelsToGain (decibels));
}

void updown_comp::setHighRatio (double ratio)
{
    request (R2, (float) juce::jlimit (0.2, 100.0, ratio));
}

void updown_comp::setKnee (double knee)
{
    // Accepts widths up to 0.5, more than the 0.3 the parameter offers. The curve narrows the knee
    // further when the thresholds are close.
    request (K, (float) juce::jlimit (0.0, 0.5, knee));
}

void updown_comp::setAttack (double milliseconds)
{
    // Stored first, because updateCoefficients reads the time from here, and so does a later
    // prepare.
    attackMs.store (milliseconds);
    updateCoefficients();
}

void updown_comp::setRelease (double milliseconds)
{
    releaseMs.store (milliseconds);
    updateCoefficients();
}

void updown_comp::setRMS (double value)
{
    rms.store (value > 0.5);
}

void updown_comp::createParameters (ParameterDataList& list)
{
    using Self = updown_comp;

    list.add (createParameterData<&Self::setLowThreshold> (*this, LowThreshold, "LowThreshold",
                                                           rangeWithCentre (-100.0, 0.0, 0.0, -18.0), -100.0));
    list.add (createParameterData<&Self::setLowRatio> (*this, LowRatio, "LowRatio",
                                                       rangeWithCentre (0.2, 100.0, 0.0, 1.0), 1.0));
    list.add (createParameterData<&Self::setHighThreshold> (*this, HighThreshold, "HighThreshold",
                                                            rangeWithCentre (-100.0, 0.0, 0.0, -6.0), 0.0));
    list.add (createParameterData<&Self::setHighRatio> (*this, HighRatio, "HighRatio",
                                                        rangeWithCentre (0.2, 100.0, 0.0, 1.0), 1.0));
    list.add (createParameterData<&Self::setKnee> (*this, Knee, "Knee", ParameterRange (0.0, 0.3), 0.15));
    list.add (createParameterData<&Self::setAttack> (*this, Attack, "Attack", rangeWithCentre (0.0, 1000.0, 0.0, 50.0),
                                                     50.0));
    list.add (createParameterData<&Self::setRelease> (*this, Release, "Release",
                                                      rangeWithCentre (0.0, 1000.0, 0.0, 50.0), 50.0));

    auto rmsParameter = createParameterData<&Self::setRMS> (*this, RMS, "RMS", ParameterRange (0.0, 1.0, 1.0), 1.0);
    // In the order of the values 0 and 1, which setRMS tells apart at 0.5.
    rmsParameter.setValueNames ({ "Off", "On" });
    list.add (rmsParameter);
}

//==============================================================================
template <int NV> void envelope_follower<NV>::State::updateCoefficients() noexcept
{
    // -1 marks a state that has not been prepared. The times set until then are kept, and prepare
    // computes the coefficients from them.
    if (sampleRate == -1.0)
        return;

    // A coefficient of 0 makes the envelope take over a higher level within the same frame.
    attackCoefficient.store (attack == 0.0f ? 0.0 : vezu::AttackReleaseEnvelope::coefficientFor (attack, sampleRate));
    releaseCoefficient.store (vezu::AttackReleaseEnvelope::coefficientFor (release, sampleRate));
}

template <int NV> juce::Identifier envelope_follower<NV>::getNodeTypeId()
{
    static const juce::Identifier id ("envelope_follower");
    return id;
}

template <int NV> envelope_follower<NV>::envelope_follower() : polyphonic_base (getNodeTypeId()) {}

template <int NV> void envelope_follower<NV>::prepare (PrepareSpecs specs)
{
    prepareRingBuffer (specs);
    // Has to come before the loop, which relies on states to know which voices are addressed.
    states.prepare (specs.voiceIndex);
    states.forEachAddressed (
        [&] (State& s)
        {
            s.sampleRate = specs.sampleRate;
            s.updateCoefficients();
        });
}

template <int NV> void envelope_follower<NV>::reset() noexcept
{
    // Only the addressed voices: the network resets a voice's nodes when that voice starts, and
    // clearing every slot then would drop the envelopes of the voices still playing.
    states.forEachAddressed ([] (State& s) { s.envelope = 0.0; });
}

template <int NV> void envelope_follower<NV>::processFrame (float* values, int numChannels) noexcept
{
    auto& s = states.getCurrent();
    float level = 0.0f;

    for (int c = 0; c < numChannels; ++c)
        level = std::max (level, std::abs (values[c]));

    const double c = level > s.envelope ? s.attackCoefficient.load (std::memory_order_relaxed)
                                        : s.releaseCoefficient.load (std::memory_order_relaxed);
    // Moves towards the level by the share 1 - c: from 1 down to a level of 0, a coefficient of
    // 0.75 leaves 0.75 after one frame.
    s.envelope = level + (s.envelope - level) * c;

    if (!std::isfinite (s.envelope))
        s.envelope = 0.0;

    if (processSignal.load (std::memory_order_relaxed))
    {
        // The audio is replaced by the envelope, not multiplied by it, so the channels carry the
        // same signal afterwards.
        for (int ch = 0; ch < numChannels; ++ch)
            values[ch] = (float) s.envelope;
    }

    // Value, flag and display length exist once for the node, not per voice, so with several
    // voices they hold what the voice processed last has left.
    modulationValue = (float) s.envelope;
    modulationPending = true;
    displayLength = 1;
}

template <int NV> void envelope_follower<NV>::process (ProcessDataDyn& d) noexcept
{
    if (d.numChannels == 1)
    {
        for (int i = 0; i < d.numSamples; ++i)
            processFrame (d.channels[0] + i, 1);
    }
    else if (d.numChannels == 2)
    {
        for (int i = 0; i < d.numSamples; ++i)
        {
            float frame[2] = { d.channels[0][i], d.channels[1][i] };
            processFrame (frame, 2);
            d.channels[0][i] = frame[0];
            d.channels[1][i] = frame[1];
        }
    }

    // Has to follow the loops, since each processFrame sets the length to 1. handleModulation then
    // writes the value for the whole block.
    displayLength = d.numSamples;
}

template <int NV> void envelope_follower<NV>::processFrame (MonoFrame& f) noexcept
{
    processFrame (f.data(), 1);
}

template <int NV> void envelope_follower<NV>::processFrame (StereoFrame& f) noexcept
{
    processFrame (f.data(), 2);
}

template <int NV> bool envelope_follower<NV>::handleModulation (double& value) noexcept
{
    // Done before the pending check, so the display is also written when there is no new value to
    // send.
    updateBuffer (modulationValue, displayLength);

    if (!modulationPending)
        return false;

    modulationPending = false;
    value = modulationValue;
    return true;
}

template <int NV> void envelope_follower<NV>::setAttack (double milliseconds)
{
    states.forEachAddressed (
        [milliseconds] (State& s)
        {
            s.attack = (float) milliseconds;
            s.updateCoefficients();

            // Before prepare, updateCoefficients returns without computing anything; this still
            // puts an attack of 0 into effect.
            if (milliseconds == 0.0)
                s.attackCoefficient.store (0.0);
        });
}

template <int NV> void envelope_follower<NV>::setRelease (double milliseconds)
{
    states.forEachAddressed (
        [milliseconds] (State& s)
        {
            s.release = (float) milliseconds;
            // Recomputes the attack coefficient as well, from the time already stored in the same
            // voice.
            s.updateCoefficients();
        });
}

template <int NV> void envelope_follower<NV>::setProcessSignal (double value)
{
    processSignal.store (value > 0.5);
}

template <int NV> void envelope_follower<NV>::createParameters (ParameterDataList& list)
{
    using Self = envelope_follower<NV>;
    const auto timeRange = rangeWithCentre (0.0, 1000.0, 0.1, 50.0);

    list.add (createParameterData<&Self::setAttack> (*this, Attack, "Attack", timeRange, 20.0));
    list.add (createParameterData<&Self::setRelease> (*this, Release, "Release", timeRange, 20.0));
    list.add (createParameterData<&Self::setProcessSignal> (*this, ProcessSignal, "ProcessSignal",
                                                            ParameterRange (0.0, 1.0), 0.0));
}

// The definitions are visible only in this source file, so these two voice counts are the ones
// other code can link against.
template class envelope_follower<1>;
template class envelope_follower<256>;

} // namespace radedodade::dynamics
