// Auditioning one sampler sound outside the voices: its play range through the main controller's
// preview player, at its pitch, volume and normalisation, reversed when it plays reversed.
#pragma once

#include "modules/sampler/ModulatorSamplerSound.h"

namespace vezu
{

class ModulatorSampler;

namespace SamplerSoundPreview
{

/** The range of the sound's first mic position as the preview plays it (empty when nothing can
    be read), and the rate it plays at. Reads the file on the calling thread. */
juce::AudioSampleBuffer createPreviewBuffer (const ModulatorSamplerSound& sound, double& sampleRate);

/** Message thread. Starts the preview while the sampler is alive and the sound is one it can
    read; false otherwise. */
bool start (ModulatorSampler* sampler, ModulatorSamplerSound::Ptr sound);

} // namespace SamplerSoundPreview
} // namespace vezu
