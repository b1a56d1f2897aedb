/*
 * Turns a time in milliseconds into the factor by which the envelope's remaining distance shrinks
 * per sample.
 */
#include "dsp/dynamics/AttackReleaseEnvelope.h"

#include <cmath>

namespace vezu
{

double AttackReleaseEnvelope::coefficientFor (double milliseconds, double sampleRate) noexcept
{
    const double samples = milliseconds * sampleRate * 0.001;
    if (!(samples > 0.0))
        return 0.0;

    // 10 ms at 48 kHz is 480 samples, giving about 0.9904.
    return std::exp (std::log (0.01) / samples);
}

} // namespace vezu
