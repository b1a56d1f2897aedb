// Registration of the modulator modules of this folder in the module catalogue.
#pragma once

namespace vezu
{

/** Registers a creator for "LFO", "MidiController", "PitchWheel", "MacroModulator", "Constant",
    "Velocity", "KeyNumber", "Random", "ArrayModulator" and "EventDataModulator", so that the
    modulator factories and a restored module tree create them. Call it before the first tree
    is restored. Any thread. */
void registerModulatorModuleTypes();

} // namespace vezu
