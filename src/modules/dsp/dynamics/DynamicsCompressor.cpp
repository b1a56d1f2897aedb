/*
 * Recomputes the compressor's derived values at the start of a block, and only if a setting has
 * changed, then hands the stereo block to the shared stage loop.
 */
#include "modules/dsp/dynamics/DynamicsCompressor.h"

#include "modules/dsp/dynamics/StageBlock.h"

namespace vezu
{

void DynamicsCompressor::setSampleRate(double newSampleRate) noexcept
{
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;
    markChanged();
}

void DynamicsCompressor::reset() noexcept
{
    envelope.reset(dcOffset);
    gain = 1.0;
}

void DynamicsCompressor::beginBlock() noexcept
{
    if (!takeChanges())
        return;

    thresholdDb = usableDecibels(getThreshold());
    // A usable ratio of 4 gives -0.75, a ratio of 1 gives 0.
    slopeMinusOne = 1.0 / usableRatio(getRatio()) - 1.0;
    envelope.setCoefficients(getAttack(), getRelease(), sampleRate);
}

void DynamicsCompressor::process(float* left, float* right, int numSamples) noexcept
{
    beginBlock();
    processStageBlock(*this, left, right, numSamples);
}

} // namespace vezu
