// What the sampler's displays show of its playback: the sound and position of the most recently
// started voice, kept in atomics by the audio thread and looked up by the message thread.

#include "modules/sampler/ModulatorSampler.h"
#include "modules/sampler/ModulatorSamplerVoice.h"

namespace vezu
{

void ModulatorSampler::updatePlaybackDisplay() noexcept
{
    auto* voice = static_cast<ModulatorSamplerVoice*> (getLastStartedVoice());
    const ModulatorSamplerSound* sound = nullptr;

    if (voice != nullptr && voice->isActive())
        sound = voice->getCurrentSamplerSound();

    if (sound != nullptr && voice->getNumMicPositions() > 0)
    {
        // The first mic position that plays: one whose sample is missing or purged never starts.
        int mic = 0;

        while (mic + 1 < voice->getNumMicPositions() && !voice->getStreamingVoice (mic).isActive())
            ++mic;

        auto& streamer = voice->getStreamingVoice (mic);
        auto* first = sound->getReferenceToSound (mic);
        const int offset = voice->getSampleStartModValue();
        double position = streamer.getPosition();

        if (first != nullptr)
        {
            // The release tail plays behind the loop: its position is where it reads.
            if (first->isLoopEnabled() && first->getLoopLength() > 0 && !streamer.getLoader().isPlayingReleaseTail())
            {
                // The voice counts on through the loop; the display wants where it reads.
                const auto loopStart = (double) (first->getLoopStart (true) - first->getSampleStart());
                const auto loopLength = (double) first->getLoopLength();

                if (position >= loopStart + loopLength)
                    position = loopStart + std::fmod (position - loopStart, loopLength);
            }

            position = first->isReversed() ? (double) first->getSampleEnd() - juce::jmax (0.0, position)
                                           : (double) first->getSampleStart() + juce::jmax (0.0, position);
        }

        displayFilePosition.store (position);
        displayStartOffset.store (offset);
    }

    if (displaySound.exchange (sound) != sound)
        sendOtherChangeMessage (CustomChange, juce::sendNotificationAsync);
}

ModulatorSampler::PlaybackDisplay ModulatorSampler::getPlaybackDisplay() const noexcept
{
    return { displaySound.load(), displayFilePosition.load(), displayStartOffset.load() };
}

ModulatorSamplerSound::Ptr ModulatorSampler::getLastStartedSound() const
{
    const auto* wanted = displaySound.load();

    if (wanted == nullptr)
        return nullptr;

    // The pointer is only compared: a sound is read once it is found among the current ones.
    auto it = getSoundsForIteration();

    if (!it.canIterate())
        return nullptr;

    for (auto* s : it)
        if (s == wanted && !s->isDeleted())
            return s;

    return nullptr;
}

} // namespace vezu
