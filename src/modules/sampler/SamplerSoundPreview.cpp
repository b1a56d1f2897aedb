/*
 * Renders a sound's play range into a buffer and hands it to the module host's preview player.
 * Pitch is not resampled into the audio: it is expressed by the rate reported with the buffer. An
 * empty buffer is the sign that there is nothing to play, and start then returns false.
 */
#include "modules/sampler/SamplerSoundPreview.h"

#include "control/SafeFunctionCall.h"
#include "control/ModuleHost.h"
#include "modules/sampler/ModulatorSampler.h"

#include <cmath>

namespace vezu::SamplerSoundPreview
{

juce::AudioSampleBuffer createPreviewBuffer (const ModulatorSamplerSound& sound, double& sampleRate)
{
    // Set first, so that the early returns leave a rate of 0.
    sampleRate = 0.0;
    auto* first = sound.getReferenceToSound (0);
    std::unique_ptr<juce::AudioFormatReader> reader (sound.createAudioReader (0));

    if (first == nullptr || reader == nullptr || first->isMissing() || reader->sampleRate <= 0.0)
        return {};

    const auto fileLength = (int) juce::jlimit<juce::int64> (0, 2147483646, reader->lengthInSamples);
    const int start = juce::jlimit (0, fileLength, (int) sound.getSampleProperty (SampleIds::SampleStart));
    // Clamping the end to at least the start keeps the length from going negative: 200 to 5000 in
    // a 1000-sample file becomes 200 to 1000.
    const int end = juce::jlimit (start, fileLength, (int) sound.getSampleProperty (SampleIds::SampleEnd));

    if (end <= start)
        return {};

    const int numChannels = juce::jlimit (1, 2, (int) reader->numChannels);
    juce::AudioSampleBuffer b (numChannels, end - start);
    reader->read (&b, 0, end - start, start, true, numChannels > 1);

    // Reversed after the cut, so the range counts in the file's forward direction.
    if (first->isReversed())
        b.reverse (0, b.getNumSamples());

    const auto volume = (double) sound.getSampleProperty (SampleIds::Volume);
    const float gain = (volume <= -100.0 ? 0.0f : juce::Decibels::decibelsToGain ((float) volume, -100.0f)) *
                       sound.getNormalizationGain();
    b.applyGain (gain);

    const auto cents = (double) sound.getSampleProperty (SampleIds::Pitch);
    // 1200 cents double the rate: 44100 becomes 88200, and -1200 cents give 22050.
    sampleRate = reader->sampleRate * std::pow (2.0, cents / 1200.0);
    return b;
}

bool start (ModulatorSampler* sampler, ModulatorSamplerSound::Ptr sound)
{
    if (sampler == nullptr || sound == nullptr || sound->isDeleted())
        return false;

    bool started = false;

    // The sound is captured by its counted pointer, while started is captured by reference and
    // read straight after the call.
    SafeFunctionCall call (sampler,
                           [sound, &started] (Processor* p)
                           {
                               auto* host = p->getModuleHost();
                               double rate = 0.0;
                               auto buffer = createPreviewBuffer (*sound, rate);

                               if (host == nullptr || buffer.getNumSamples() == 0)
                                   return SafeFunctionCall::OK;

                               host->setBufferToPreview (buffer, rate);
                               started = true;
                               return SafeFunctionCall::OK;
                           });

    call.call();
    return started;
}

} // namespace vezu::SamplerSoundPreview
