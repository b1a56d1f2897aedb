#include "dsp/gain/GainCore.h"

#include "runtime/math/BalanceHelpers.h"

#include <cmath>

namespace vezu
{

namespace
{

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
        line->setSampleRate (sampleRate);
        line->setFadeLength (blockSize);
    }

    // The delay in samples depends on the rate: hand the lines their time again.
    appliedDelayMs = -1.0;

    balanceSmoother.setSampleRate (sampleRate / juce::jmax (1, blockSize));
    balanceSmoother.setSmoothingTime (1000.0);

    for (auto* smoother : { &leftGain, &rightGain })
    {
        smoother->reset (sampleRate, 0.05);
        smoother->setCurrentAndTargetValue (getLinearGain());
    }
}

void GainCore::clearState() noexcept
{
    leftDelay.clear();
    rightDelay.clear();
    balanceSmoother.resetToValue (getBalance());

    for (auto* smoother : { &leftGain, &rightGain })
        smoother->setCurrentAndTargetValue (smoother->getTargetValue());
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
    const bool wasClear = view.hasBeenCleared();
    const bool stereo = view.getNumChannels() > 1 && view.getReadPointer (0) != view.getReadPointer (1);
    float* left = view.getNumChannels() > 0 ? view.getWritePointer (0, startSample) : nullptr;
    float* right = stereo ? view.getWritePointer (1, startSample) : nullptr;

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

    const float gainTarget = modulation.gain * getLinearGain();
    leftGain.setTargetValue (gainTarget);
    rightGain.setTargetValue (gainTarget);

    updateDelayLines (modulation.delay);

    if (getDelayMilliseconds() != 0.0f)
    {
        leftDelay.processBlock (left, numSamples);
        if (right != nullptr)
            rightDelay.processBlock (right, numSamples);
    }

    leftGain.applyGain (left, numSamples);
    if (right != nullptr)
        rightGain.applyGain (right, numSamples);
    else
        rightGain.skip (numSamples); // stays in step for when the view is a pair again

    const float width = widthFactor.load (std::memory_order_relaxed);
    if (right != nullptr && width != 1.0f)
    {
        const float w = modulation.width != 1.0f ? (width - 1.0f) * modulation.width + 1.0f : width;
        const float sideGain = w * 0.5f;

        for (int i = 0; i < numSamples; ++i)
        {
            const float mid = (left[i] + right[i]) * 0.5f;
            const float side = (right[i] - left[i]) * sideGain;
            left[i] = mid - side;
            right[i] = mid + side;
        }
    }

    const float balance = balanceSmoother.smooth (getBalance()) * modulation.balance;
    const auto [leftBalance, rightBalance] = balanceGains (balance);
    if (leftBalance != rightBalance)
    {
        juce::FloatVectorOperations::multiply (left, leftBalance, numSamples);
        if (right != nullptr)
            juce::FloatVectorOperations::multiply (right, rightBalance, numSamples);
    }

    // Two passes over the block: only for a caller that shows them.
    if (peaks != nullptr)
    {
        peaks->left = peakOf (left, numSamples);
        peaks->right = right != nullptr ? peakOf (right, numSamples) : peaks->left;
    }
}

} // namespace vezu
