/*
 * Fills a ring with a constant in at most two runs per channel, one up to the end and one from the
 * start, so the work is bounded by length, not numSamples.
 */
#include "runtime/containers/RingBufferWriting.h"

#include <algorithm>

namespace vezu::ringbuffer
{

void writeRepeated (float* const* channels, int numChannels, int length, int& writeIndex, float value,
                    int numSamples) noexcept
{
    if (channels == nullptr || numChannels <= 0 || length <= 0 || numSamples <= 0)
        return;

    // The added length brings a negative index into range: -3 with length 8 gives 5.
    writeIndex = ((writeIndex % length) + length) % length;

    // Only the last `length` values of a longer write survive; they all equal value.
    const int toWrite = std::min (numSamples, length);
    // Length 8, index 6, 11 samples: toWrite is 8, start 1, then runs of 7 and 1; the index ends
    // at 1.
    const int start = (int) (((long long) writeIndex + numSamples - toWrite) % length);

    const int first = std::min (length - start, toWrite);
    const int second = toWrite - first;

    for (int c = 0; c < numChannels; ++c)
    {
        float* data = channels[c];

        if (data == nullptr)
            continue;

        std::fill (data + start, data + start + first, value);
        std::fill (data, data + second, value);
    }

    writeIndex = (int) (((long long) writeIndex + numSamples) % length);
}

} // namespace vezu::ringbuffer
