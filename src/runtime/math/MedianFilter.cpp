// Running median filters over blocks of floats.
#include "runtime/math/MedianFilter.h"

#include <algorithm>
#include <cstring>

namespace vezu::MedianFilter
{

Window::Window (int size) : filterLength (std::max (1, size)) {}

void Window::reset()
{
    std::fill (inputHistory.begin(), inputHistory.end(), 0.0f);
}

void Window::prepare (int largestBlockSize)
{
    inputHistory.assign ((size_t) filterLength, 0.0f);
    sorted.resize ((size_t) filterLength);
    delayed.assign ((size_t) (std::max (0, largestBlockSize) + filterLength / 2 + 1), 0.0f);
    reset();
}

void Window::process (const float* input, float* output, int numSamples)
{
    if (numSamples <= 0)
        return;

    if ((int) delayed.size() < numSamples + filterLength / 2 + 1)
        prepare (numSamples);

    const int delay = filterLength / 2 + 1;
    std::fill (delayed.begin(), delayed.end(), 0.0f);

    // The input history holds the window ending at the current input, oldest first.
    for (int j = 0; j < numSamples; ++j)
    {
        std::rotate (inputHistory.begin(), inputHistory.begin() + 1, inputHistory.end());
        inputHistory.back() = input[j];

        std::copy (inputHistory.begin(), inputHistory.end(), sorted.begin());
        std::nth_element (sorted.begin(), sorted.begin() + filterLength / 2, sorted.end());
        delayed[(size_t) j] = sorted[(size_t) filterLength / 2];
    }

    for (int i = 0; i < numSamples; ++i)
        output[i] = (i + delay < numSamples) ? delayed[(size_t) (i + delay)] : 0.0f;
}

//==============================================================================
Centred::Centred (int size) : windowSize (std::max (1, size) | 1) {}

void Centred::prepare (int largestBlockSize)
{
    sorted.reserve ((size_t) windowSize + 1);
    inputCopy.resize ((size_t) std::max (0, largestBlockSize));
}

void Centred::replace (float outgoing, float incoming) noexcept
{
    if (outgoing == incoming)
        return;

    // The outgoing value is in the window; a NaN finds no equal, so the search is bounded.
    auto out = std::lower_bound (sorted.begin(), sorted.end(), outgoing);

    if (out == sorted.end())
        --out;

    auto in = std::upper_bound (sorted.begin(), sorted.end(), incoming);

    // One move of the values between the two places, then the new value in the gap.
    if (in > out)
    {
        std::move (out + 1, in, out);
        *(in - 1) = incoming;
    }
    else
    {
        std::move_backward (in, out, out + 1);
        *in = incoming;
    }
}

void Centred::process (const float* input, float* output, int numSamples)
{
    if (numSamples <= 0)
        return;

    if ((int) inputCopy.size() < numSamples || sorted.capacity() < (size_t) windowSize)
        prepare (numSamples);

    std::memcpy (inputCopy.data(), input, (size_t) numSamples * sizeof (float));
    const float* x = inputCopy.data();
    const int half = windowSize / 2;

    // The window around position 0: half zeros before it, the first half + 1 inputs (or zeros).
    sorted.assign ((size_t) windowSize, 0.0f);

    for (int j = 0; j <= half && j < numSamples; ++j)
        replace (0.0f, x[j]);

    for (int i = 0; i < numSamples; ++i)
    {
        output[i] = sorted[(size_t) half];

        const float outgoing = i - half >= 0 ? x[i - half] : 0.0f;
        const float incoming = i + half + 1 < numSamples ? x[i + half + 1] : 0.0f;
        replace (outgoing, incoming);
    }
}

} // namespace vezu::MedianFilter
