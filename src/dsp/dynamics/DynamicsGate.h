// Noise gate: opens while the key is above the threshold, with attack and release.
#pragma once

#include <algorithm>
#include <cmath>

#include "dsp/dynamics/DynamicsStage.h"

namespace vezu
{

/** The gate's gain rises towards 1 with the attack time while the key magnitude is above the
    threshold and falls towards 0 with the release time otherwise. Starts at threshold 0 dB,
    attack 1 ms, release 100 ms. Threads: see DynamicsStage. */
class DynamicsGate final : public KeyedDynamicsStage<DynamicsGate>
{
public:
    DynamicsGate() noexcept : KeyedDynamicsStage (0.0, 1.0, 100.0) {}

    /** Prepare: closes the gate. */
    void reset() noexcept;

    /** Audio thread: takes up changed settings. */
    void beginBlock() noexcept;

    /** Audio thread: the gain (0 ... 1) for a key magnitude. */
    double computeGain (double keyMagnitude) noexcept
    {
        const double target = (keyMagnitude > thresholdGain ? 1.0 : 0.0) + dcOffset;
        gain = envelope.process (target) - dcOffset;
        return gain;
    }

    /** Audio thread: the gain of the last frame. */
    double getGain() const noexcept { return gain; }

private:
    double thresholdGain = 1.0;
    double gain = 0.0;
};

} // namespace vezu
