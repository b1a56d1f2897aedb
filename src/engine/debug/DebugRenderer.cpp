/*
 * Passes the channels of a finished render to the callback; update holds the callback's lock for
 * the whole call, so the destructor can't clear it halfway.
 */
#include "engine/debug/DebugRenderer.h"

namespace vezu
{

DebugRenderer::~DebugRenderer()
{
    {
        const juce::ScopedLock sl (callbackLock);
        callback = nullptr;
    }

    stopRendering();
}

void DebugRenderer::update (bool finished, double)
{
    const juce::ScopedLock sl (callbackLock);
    const auto& channels = getChannels();

    if (!finished || !callback || channels.isEmpty())
        return;

    float* pointers[maxChannels] = {};
    const auto numChannels = juce::jmin ((int) maxChannels, channels.size());

    for (int c = 0; c < numChannels; ++c)
        pointers[c] = channels[c]->getWritePointer();

    // Copies no samples; the length comes from channel 0, so no other may be shorter.
    const juce::AudioSampleBuffer buffer (pointers, numChannels, channels[0]->size());
    callback (buffer);
}

} // namespace vezu
