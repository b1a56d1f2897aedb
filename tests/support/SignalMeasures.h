// Measurements of rendered signals.
#pragma once

namespace vezu::test
{

/** The frequency of a periodic signal from its upward zero crossings (interpolated between
    samples) over the whole range; 0 with fewer than two crossings. */
inline double measureFrequency (const float* x, int n, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (int i = 1; i < n; ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (double) (i - 1) + (double) -x[i - 1] / (double) (x[i] - x[i - 1]);

            if (first < 0.0)
                first = t;
            else
                ++crossings;

            last = t;
        }
    }

    return crossings > 0 ? (double) crossings / (last - first) * sampleRate : 0.0;
}

} // namespace vezu::test
