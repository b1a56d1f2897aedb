// The gains of the cross-fader's outputs: one curve family per fader mode ("Switch", "Linear",
// "Overlap", "Squared", "RMS", "Cosine", "Cosine Half", "Harmonics", "Threshold").
#pragma once

namespace radedodade::faders
{

/** Outputs from the tenth on get no value. */
static constexpr int maxFadeOutputs = 9;

/** The gain of output slot (0 ... 8) among numOutputs at the fader position x, by mode index;
    0 for any other mode or slot. "Overlap" with four or more outputs is "Linear". Pure,
    audio-safe. */
double getFadeValue (int modeIndex, int slot, int numOutputs, double x) noexcept;

} // namespace radedodade::faders
