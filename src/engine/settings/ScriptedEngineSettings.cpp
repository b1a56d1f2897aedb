/*
 * Turns a requested minimum processing rate into a power-of-two oversampling factor and reports
 * whether that factor changed.
 */
#include "engine/settings/ScriptedEngineSettings.h"

namespace vezu
{

ScriptedEngineSettings::ScriptedEngineSettings() = default;

int ScriptedEngineSettings::computeOversamplingFactor (double minimum, double hostSampleRate) noexcept
{
    if (hostSampleRate <= 0.0)
        return 1;

    // The cast drops the fraction: 192000 / 44100 gives 4 and so factor 4, while 144000 / 48000
    // gives 3, which doubling passes at 4.
    const auto n = (int) (minimum / hostSampleRate);
    int factor = 1;

    while (factor < n && factor < maxOversamplingFactor)
        factor *= 2;

    return factor;
}

bool ScriptedEngineSettings::setMinimumSampleRate (double minimum, double hostSampleRate) noexcept
{
    const auto stored = juce::jlimit (1.0, highestMinimumSampleRate, minimum);
    minimumSampleRate.store (stored);

    const auto factor = computeOversamplingFactor (stored, hostSampleRate);
    return oversamplingFactor.exchange (factor) != factor;
}

} // namespace vezu
