// The write step of the display ring buffers: a value repeated into every channel at the
// write position, wrapping at the end. Runs on the audio thread; allocates nothing.
#pragma once

namespace vezu::ringbuffer
{

/** Writes numSamples copies of value at writeIndex into each of numChannels channels of
    length samples, wrapping at the end, and advances writeIndex (kept in 0 ... length - 1).

    A write longer than the buffer keeps the last length values and leaves writeIndex where
    the full write would have left it; nothing is written outside the channels. A write index
    outside the buffer is brought back into it first. */
void writeRepeated (float* const* channels, int numChannels, int length, int& writeIndex, float value,
                    int numSamples) noexcept;

} // namespace vezu::ringbuffer
