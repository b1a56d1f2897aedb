// Decodes the FLAC chunks of audio pool entries straight through libFLAC: the sizes a chunk
// claims are checked before anything is allocated, and samples are converted without the
// signed shifts of the dependency's reader. Any thread; no shared state.

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vezu
{

/** Decodes a whole FLAC stream into the buffer (channels and length of the stream). Returns
    false and leaves the buffer as it was when the stream is no complete, valid FLAC stream or
    claims more than maxSamples samples over all channels. Samples scale as the dependency's
    fixed-point reader scales them, so a buffer written through its FLAC writer comes back
    exactly. */
bool decodeFlacChunk (const void* data, size_t size, juce::AudioBuffer<float>& buffer, juce::int64 maxSamples);

} // namespace vezu
