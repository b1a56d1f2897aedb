// The centred running median against a direct median of each window, and the delayed window's
// alignment.

#include "runtime/math/MedianFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace vezu
{
namespace
{
// The median of x[i - w/2 ... i + w/2], zeros outside.
std::vector<float> directMedian (const std::vector<float>& x, int w)
{
    const int n = (int) x.size(), h = w / 2;
    std::vector<float> result ((size_t) n), window;

    for (int i = 0; i < n; ++i)
    {
        window.clear();

        for (int j = i - h; j <= i + h; ++j)
            window.push_back (j >= 0 && j < n ? x[(size_t) j] : 0.0f);

        std::nth_element (window.begin(), window.begin() + h, window.end());
        result[(size_t) i] = window[(size_t) h];
    }

    return result;
}

TEST (MedianFilter, TheCentredWindowMatchesTheMedianOfEveryWindow)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);

    struct Case
    {
        int length, window;
    };

    // Windows shorter than, as long as and longer than the sequence; repeated values too.
    for (auto c : { Case{ 1, 1 }, Case{ 5, 3 }, Case{ 64, 7 }, Case{ 300, 139 }, Case{ 10, 9 }, Case{ 10, 31 },
                    Case{ 257, 93 } })
    {
        std::vector<float> x ((size_t) c.length);

        for (auto& v : x)
            v = value (rng);

        if (c.length > 4)
            x[2] = x[3] = x[4] = 0.25f;

        MedianFilter::Centred filter (c.window);
        filter.prepare (c.length);

        std::vector<float> out ((size_t) c.length);
        filter.process (x.data(), out.data(), c.length);
        EXPECT_EQ (out, directMedian (x, c.window)) << c.length << " " << c.window;

        // In place, and a second block starts afresh.
        auto inPlace = x;
        filter.process (inPlace.data(), inPlace.data(), c.length);
        EXPECT_EQ (inPlace, out) << c.length << " " << c.window;
    }

    // An even length is raised by one.
    EXPECT_EQ (MedianFilter::Centred (138).getWindowSize(), 139);
    EXPECT_EQ (MedianFilter::Centred (0).getWindowSize(), 1);
}

TEST (MedianFilter, NonFiniteValuesStayInsideTheWindow)
{
    std::vector<float> x{ 1.0f, std::numeric_limits<float>::quiet_NaN(), 3.0f, -INFINITY, 5.0f, 6.0f, 7.0f };
    std::vector<float> out (x.size());
    MedianFilter::Centred filter (3);
    filter.prepare ((int) x.size());
    filter.process (x.data(), out.data(), (int) x.size());
    EXPECT_EQ (out.back(), 6.0f) << "the window moved past the NaN";
}

TEST (MedianFilter, TheDelayedWindowReadsTheFilterOutputHalfAWindowPlusOneOn)
{
    const std::vector<float> x{ 1, 5, 2, 8, 3, 9, 4 };
    std::vector<float> out (x.size());
    MedianFilter::Window filter (3);
    filter.prepare ((int) x.size());
    filter.process (x.data(), out.data(), (int) x.size());

    // Output j of the filter is the median of x[j - 2 ... j]; result i is output i + 2.
    const std::vector<float> expected{ 2, 5, 3, 8, 4, 0, 0 };
    EXPECT_EQ (out, expected);
}
} // namespace
} // namespace vezu
