// Reproducible test signals.
#pragma once

#include <random>
#include <vector>

namespace vezu::test
{

/** n samples of white noise in −1 … 1, the same for the same seed. */
inline std::vector<float> randomSignal (int n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> x (static_cast<size_t> (n));

    for (auto& v : x)
        v = dist (rng);

    return x;
}

} // namespace vezu::test
