// Preparing an impulse response for the convolvers: rate, damping, hi-cut, clean samples.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vezu::impulse
{

/** The longest response the engine takes after resampling (about 95 s at 44.1 kHz). */
constexpr int maxLength = 1 << 22;

/** Two channels at the target rate: left from channel 0, right from channel 1 (or 0 for a mono
    source). Length round(length * targetRate / sourceRate), at most maxLength; a ratio that is
    not positive counts as 1. Other rates go through a five-point Lagrange interpolator without
    its two-sample lag; what its curve holds before the first sample is added to that sample, and
    the samples are scaled by sourceRate / targetRate, so the response keeps its gain and timing. */
void resample (const juce::AudioBuffer<float>& source, double sourceRate, double targetRate,
               juce::AudioBuffer<float>& destination);

/** Sample i of n times exp(-4 i / n) (1 - damping) + damping; damping 1 leaves it untouched. */
void applyDamping (juce::AudioBuffer<float>& buffer, float damping);

/** Two one-pole low-passes in series whose cutoff falls from 20 kHz towards hiCut along the
    response (time constant n / 8). A hiCut of exactly 20000 filters nothing. */
void applyHiCut (juce::AudioBuffer<float>& buffer, double hiCut, double sampleRate);

/** Zero, denormal, infinite and NaN samples become 0; magnitudes below about 3.7e-9 as well. */
void cleanSamples (juce::AudioBuffer<float>& buffer);

/** The largest partition of the convolvers. Their partitioning depends on nothing else than
    the response, so the output does not depend on the host's block size. */
constexpr int maxPartition = 8192;

} // namespace vezu::impulse
