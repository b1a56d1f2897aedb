#include "dsp/dynamics/DynamicsCompressor.h"

namespace vezu
{

void DynamicsCompressor::reset() noexcept
{
    envelope.reset (dcOffset);
    gain = 1.0;
}

void DynamicsCompressor::beginBlock() noexcept
{
    if (!takeChanges())
        return;

    thresholdDb = usableDecibels (getThreshold());
    slopeMinusOne = 1.0 / usableRatio (getRatio()) - 1.0;
    envelope.setCoefficients (getAttack(), getRelease(), sampleRate);
}

} // namespace vezu
