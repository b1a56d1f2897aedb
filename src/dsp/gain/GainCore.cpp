/*
 * Applies polarity, delay, gain, width and balance, in that order, in place to one range of a
 * buffer. The setters leave their values in atomics; process() loads them at its next call,
 * combines them with the modulation values it is handed and passes the results to the smoothers
 * and delay lines. prepare() has to come first, since it sets the rates those smoothers count in.
 * A stereo pair whose gain has settled takes one combined pass, while a ramping gain or a lone
 * channel takes separate ones.
 */
#include "dsp/gain/GainCore.h"

#include "runtime/math/BalanceHelpers.h"

#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#include <xmmintrin.h>
#define VEZU_GAIN_SSE2 1
#endif

namespace vezu
{

namespace
{

/** The steady gain, the width and the balance of a pair in one pass instead of three: each
    sample goes through the same operations in the same order, so the results are the same to
    the bit. */
template <bool applyWidth, bool applyBalance>
void steadyPair (float* __restrict left, float* __restrict right, int numSamples, float leftGain, float rightGain,
                 float sideGain, float leftBalance, float rightBalance) noexcept
{
    // Declared ahead of the vector block because the scalar loop carries on from it: of 10 samples
    // the vectors take 0 to 7 and the loop takes 8 and 9. Without SSE2 the loop takes the whole
    // range.
    int i = 0;

#if VEZU_GAIN_SSE2
    const __m128 lg = _mm_set1_ps (leftGain), rg = _mm_set1_ps (rightGain), half = _mm_set1_ps (0.5f),
                 s = _mm_set1_ps (sideGain);
    const __m128 lb = _mm_set1_ps (leftBalance), rb = _mm_set1_ps (rightBalance);

    for (; i + 4 <= numSamples; i += 4)
    {
        __m128 l = _mm_mul_ps (_mm_loadu_ps (left + i), lg);
        __m128 r = _mm_mul_ps (_mm_loadu_ps (right + i), rg);

        if constexpr (applyWidth)
        {
            const __m128 mid = _mm_mul_ps (_mm_add_ps (l, r), half);
            const __m128 side = _mm_mul_ps (_mm_sub_ps (r, l), s);
            l = _mm_sub_ps (mid, side);
            r = _mm_add_ps (mid, side);
        }

        if constexpr (applyBalance)
        {
            l = _mm_mul_ps (l, lb);
            r = _mm_mul_ps (r, rb);
        }

        _mm_storeu_ps (left + i, l);
        _mm_storeu_ps (right + i, r);
    }
#endif

    for (; i < numSamples; ++i)
    {
        float l = left[i] * leftGain;
        float r = right[i] * rightGain;

        if constexpr (applyWidth)
        {
            // For l = 1 and r = 0, a sideGain of 0.5 gives mid 0.5 and side -0.5, hence 1 and 0
            // again; 0 gives 0.5 on both channels, and 1 gives 1.5 and -0.5.
            const float mid = (l + r) * 0.5f;
            const float side = (r - l) * sideGain;
            l = mid - side;
            r = mid + side;
        }

        if constexpr (applyBalance)
        {
            l *= leftBalance;
            r *= rightBalance;
        }

        left[i] = l;
        right[i] = r;
    }
}

float peakOf (const float* samples, int numSamples) noexcept
{
    const auto range = juce::FloatVectorOperations::findMinAndMax (samples, numSamples);
    return juce::jmax (std::abs (range.getStart()), std::abs (range.getEnd()));
}

} // namespace

GainCore::GainCore()
{
    leftGain.setCurrentAndTargetValue (1.0f);
    rightGain.setCurrentAndTargetValue (1.0f);
}

void GainCore::setGainDecibels (float decibels) noexcept
{
    linearGain.store (juce::Decibels::decibelsToGain (decibels, -100.0f), std::memory_order_relaxed);
}

float GainCore::getGainDecibels() const noexcept
{
    // Uses the same -100 floor as the setter, so a factor of 0 reads back as -100 and not as minus
    // infinity.
    return juce::Decibels::gainToDecibels (getLinearGain(), -100.0f);
}

void GainCore::setWidthPercent (float percent) noexcept
{
    widthFactor.store (std::isfinite (percent) ? percent * 0.01f : 1.0f, std::memory_order_relaxed);
}

void GainCore::setBalance (float balance) noexcept
{
    balanceValue.store (std::isfinite (balance) ? balance : 0.0f, std::memory_order_relaxed);
}

void GainCore::prepare (double sampleRate, int blockSize)
{
    if (sampleRate <= 0.0)
        return;

    for (auto* line : { &leftDelay, &rightDelay })
    {
        line->prepareToPlay (sampleRate);
        line->setFadeLength (blockSize);
    }

    // The delay in samples depends on the rate: hand the lines their time again.
    appliedDelayMs = -1.0;

    // The balance smoother advances once per process() call, not per sample, so its rate is in
    // blocks per second: 48000 / 512 = 93.75. The jmax keeps a block size of 0 out of the
    // division.
    balanceSmoother.setSampleRate (sampleRate / juce::jmax (1, blockSize));
    balanceSmoother.setSmoothingTime (1000.0);

    for (auto* smoother : { &leftGain, &rightGain })
    {
        // Fixes the ramp length, 2400 samples at 48 kHz. The jump after it lets the first block
        // start at the set gain instead of ramping towards it.
        smoother->reset (sampleRate, 0.05);
        smoother->setCurrentAndTargetValue (getLinearGain());
    }
}

void GainCore::clearState() noexcept
{
    leftDelay.clear();
    rightDelay.clear();
    balanceSmoother.resetToValue (getBalance());

    // The gain set last, not the target the last block took: a value set while no block ran
    // (a preset applied behind a fade) is where the next block starts.
    for (auto* smoother : { &leftGain, &rightGain })
        smoother->setCurrentAndTargetValue (getLinearGain());
}

std::pair<float, float> GainCore::balanceGains (float balance) noexcept
{
    return { BalanceHelpers::getGainForBalance (balance, true), BalanceHelpers::getGainForBalance (balance, false) };
}

void GainCore::updateDelayLines (float modulation) noexcept
{
    const double wanted = static_cast<double> (getDelayMilliseconds()) * modulation;

    // Compared against what the lines were last given, so that a modulation returning to 1
    // brings back the plain delay time.
    if (wanted != appliedDelayMs)
    {
        leftDelay.setDelayTimeSeconds (wanted * 0.001);
        rightDelay.setDelayTimeSeconds (wanted * 0.001);
        appliedDelayMs = wanted;
    }
}

void GainCore::process (juce::AudioBuffer<float>& view, int startSample, int numSamples, const Modulation& modulation,
                        Peaks* peaks) noexcept
{
    // Has to be read before getWritePointer(), which drops the buffer's cleared flag.
    const bool wasClear = view.hasBeenCleared();
    // Two channels that share their samples must not count as a pair: each step would hit the same
    // data twice, and a gain of 0.5 would come out as 0.25.
    const bool stereo = view.getNumChannels() > 1 && view.getReadPointer (0) != view.getReadPointer (1);
    float* left = view.getNumChannels() > 0 ? view.getWritePointer (0, startSample) : nullptr;
    float* right = stereo ? view.getWritePointer (1, startSample) : nullptr;

    // Leaves before any smoother is touched, so an empty range moves no ramp forward.
    if (left == nullptr || numSamples <= 0)
    {
        if (peaks != nullptr)
            *peaks = {};
        return;
    }

    if (isPolarityInverted() && !wasClear)
    {
        juce::FloatVectorOperations::negate (left, left, numSamples);
        if (right != nullptr)
            juce::FloatVectorOperations::negate (right, right, numSamples);
    }

    // A changed target starts a new 50 ms ramp from wherever the gain stands; an unchanged one
    // lets the current ramp run on. Both channels get the same target so that their ramps stay
    // equal.
    const float gainTarget = modulation.gain * getLinearGain();
    leftGain.setTargetValue (gainTarget);
    rightGain.setTargetValue (gainTarget);

    updateDelayLines (modulation.delay);

    // Tests the set time, not the modulated one: a modulation of 0 on a non-zero delay still runs
    // through the lines.
    if (getDelayMilliseconds() != 0.0f)
    {
        leftDelay.processBlock (left, numSamples);
        if (right != nullptr)
            rightDelay.processBlock (right, numSamples);
    }

    const float width = widthFactor.load (std::memory_order_relaxed);
    const bool widened = right != nullptr && width != 1.0f;
    // Modulation scales the distance from 1: a width of 1.5 with a modulation of 0.5 gives 1.25. A
    // width of exactly 1 has no distance to scale, which is why widened can ignore the modulation.
    const float w = modulation.width != 1.0f ? (width - 1.0f) * modulation.width + 1.0f : width;
    const float sideGain = w * 0.5f;

    // The modulation multiplies after the smoother, so it acts at once and never enters the
    // smoother's state.
    const float balance = balanceSmoother.smooth (getBalance()) * modulation.balance;
    const auto [leftBalance, rightBalance] = balanceGains (balance);
    // The gains are equal at the centre, where both are 1 and the multiplication can be left out.
    const bool balanced = leftBalance != rightBalance;

    // Once neither gain is ramping, its current value equals its target, so one constant serves
    // the whole range.
    if (right != nullptr && !leftGain.isSmoothing() && !rightGain.isSmoothing())
    {
        const float lg = leftGain.getTargetValue(), rg = rightGain.getTargetValue();

        if (widened)
            balanced ? steadyPair<true, true> (left, right, numSamples, lg, rg, sideGain, leftBalance, rightBalance)
                     : steadyPair<true, false> (left, right, numSamples, lg, rg, sideGain, leftBalance, rightBalance);
        else
            balanced ? steadyPair<false, true> (left, right, numSamples, lg, rg, sideGain, leftBalance, rightBalance)
                     : steadyPair<false, false> (left, right, numSamples, lg, rg, sideGain, leftBalance, rightBalance);
    }
    else
    {
        leftGain.applyGain (left, numSamples);
        if (right != nullptr)
            rightGain.applyGain (right, numSamples);
        else
            rightGain.skip (numSamples); // stays in step for when the view is a pair again

        if (widened)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const float mid = (left[i] + right[i]) * 0.5f;
                const float side = (right[i] - left[i]) * sideGain;
                left[i] = mid - side;
                right[i] = mid + side;
            }
        }

        if (balanced)
        {
            // A lone channel still takes the left balance gain.
            juce::FloatVectorOperations::multiply (left, leftBalance, numSamples);
            if (right != nullptr)
                juce::FloatVectorOperations::multiply (right, rightBalance, numSamples);
        }
    }

    // Two passes over the block: only for a caller that shows them.
    if (peaks != nullptr)
    {
        peaks->left = peakOf (left, numSamples);
        peaks->right = right != nullptr ? peakOf (right, numSamples) : peaks->left;
    }
}

} // namespace vezu
