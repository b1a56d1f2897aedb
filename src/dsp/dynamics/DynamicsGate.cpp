/*
 * Closes the gate on reset and turns changed settings into the linear threshold and envelope
 * coefficients that computeGain() reads.
 */
#include "dsp/dynamics/DynamicsGate.h"

namespace vezu
{

void DynamicsGate::reset() noexcept
{
    envelope.reset (dcOffset);
    gain = 0.0;
}

void DynamicsGate::beginBlock() noexcept
{
    if (!takeChanges())
        return;

    thresholdGain = std::pow (10.0, usableDecibels (getThreshold()) * 0.05);
    envelope.setCoefficients (getAttack(), getRelease(), sampleRate);
}

} // namespace vezu
