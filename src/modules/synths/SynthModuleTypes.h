#pragma once

namespace vezu
{

/** Registers the sound generators of this area ("AudioLooper", "SendContainer", "SineSynth",
    "Noise", "SilentSynth", "WaveSynth", "WavetableSynth"). Any thread. */
void registerSynthModuleTypes();

} // namespace vezu
