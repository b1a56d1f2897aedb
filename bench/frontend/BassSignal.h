// The amp benchmarks' test signal, shared by the in-process and the hosted benchmark so that
// their figures compare.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace vezu::bench
{
/** A second of plucked bass notes over a quiet sweep, so every stage has something to do. */
inline juce::AudioBuffer<float> makeBassSignal (double rate)
{
    const int n = static_cast<int> (rate);
    juce::AudioBuffer<float> b (2, n);
    const double notes[] = { 41.2, 55.0, 73.42, 98.0 };
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        const double tn = std::fmod (t, 0.25);
        const double f0 = notes[static_cast<int> (t / 0.25) % 4];
        double s = 0.05 * std::sin (juce::MathConstants<double>::twoPi * (40.0 + 2000.0 * t) * t);
        for (int h = 1; h <= 6; ++h)
            s += 0.5 * std::sin (juce::MathConstants<double>::twoPi * f0 * h * tn) * std::exp (-tn * (3.0 + 2.0 * h)) /
                 h;
        b.setSample (0, i, static_cast<float> (s));
        b.setSample (1, i, static_cast<float> (s));
    }
    return b;
}
} // namespace vezu::bench
