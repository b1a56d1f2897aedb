#include "dsp/dynamics/DynamicsCompressor.h"

#include <cmath>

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

    const double thresholdDb = usableDecibels (getThreshold());
    curve.thresholdDb = thresholdDb;

    // The threshold as a level, lowered by a margin far wider than the rounding of the
    // logarithm; the floor of -100 dB lies under any threshold above it.
    constexpr double nepersPerDecibel = 0.11512925464970229;
    curve.quietLevel = thresholdDb > -100.0 ? std::exp (thresholdDb * nepersPerDecibel) * (1.0 - 1.0e-9) : 0.0;
    curve.slopeMinusOne = 1.0 / usableRatio (getRatio()) - 1.0;
    envelope.setCoefficients (getAttack(), getRelease(), sampleRate);
}

} // namespace vezu
