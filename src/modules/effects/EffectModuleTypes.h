// Registration of the effect modules of this folder in the module catalogue.
#pragma once

namespace vezu
{

/** Registers a creator for every effect module of this area ("SimpleGain", "RouteFX",
    "Dynamics", "Convolution", "CurveEq", "SimpleReverb", "EmptyFX", "Delay", "Chorus",
    "PhaseFX", "ShapeFX", "Saturator", "MidiMetronome", "StereoFX", "PolyphonicFilter",
    "HarmonicFilter", "HarmonicFilterMono", "PolyshapeFX", "NoiseGrainPlayer", "SlotFX", "SendFX"), so that a
    factory and a restored module tree create them. The one registration path of this area:
    call it before the first tree is restored. Any thread. */
void registerEffectModuleTypes();

} // namespace vezu
