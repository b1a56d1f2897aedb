// Runs one dynamics stage frame by frame over a float block (one or two channels).
#pragma once

namespace vezu
{

/** A right channel that is missing or the same as the left is processed as one channel, so
    a one-channel view is never read past its end and a doubled channel is not processed
    twice. */
template <typename Stage> void processStageBlock (Stage& stage, float* left, float* right, int numSamples) noexcept
{
    if (right == nullptr || right == left)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            double m = left[i];
            stage.processFrame (m);
            left[i] = static_cast<float> (m);
        }
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        double l = left[i];
        double r = right[i];
        stage.processFrame (l, r);
        left[i] = static_cast<float> (l);
        right[i] = static_cast<float> (r);
    }
}

} // namespace vezu
