/*
 * Recomputes the gate's linear threshold and envelope coefficients at the start of a block when a
 * setting has changed, then runs the shared stage loop.
 */
#include "modules/dsp/dynamics/DynamicsGate.h"

#include "modules/dsp/dynamics/StageBlock.h"

namespace vezu
{

void DynamicsGate::setSampleRate(double newSampleRate) noexcept
{
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;
    markChanged();
}

void DynamicsGate::reset() noexcept
{
    envelope.reset(dcOffset);
    // Starts fully closed.
    gain = 0.0;
}

void DynamicsGate::beginBlock() noexcept
{
    if (!takeChanges())
        return;

    // Decibels to linear amplitude: -40 dB gives 0.01.
    thresholdGain = std::pow(10.0, usableDecibels(getThreshold()) * 0.05);
    envelope.setCoefficients(getAttack(), getRelease(), sampleRate);
}

void DynamicsGate::process(float* left, float* right, int numSamples) noexcept
{
    beginBlock();
    processStageBlock(*this, left, right, numSamples);
}

} // namespace vezu
