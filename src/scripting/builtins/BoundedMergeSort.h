// A stable merge sort that never leaves its range, whatever the comparison answers.
// The standard sorts have undefined behaviour for comparisons that are not a strict weak
// order, and scripts supply such comparisons (a function that returns anything, or a NaN
// that is "smaller" than everything). The comparison may throw; the input is then untouched.

#pragma once

#include <algorithm>
#include <vector>

namespace vezu::builtins
{

/** Sorts values so that an element b moves before a only when comesBefore (b, a). */
template <typename T, typename Less> void boundedMergeSort (std::vector<T>& values, Less&& comesBefore)
{
    const auto n = values.size();

    if (n < 2)
        return;

    std::vector<T> work (values);
    std::vector<T> buffer (n);

    for (size_t width = 1; width < n; width *= 2)
    {
        for (size_t left = 0; left < n; left += 2 * width)
        {
            const auto mid = std::min (left + width, n);
            const auto right = std::min (left + 2 * width, n);
            auto i = left, j = mid, k = left;

            while (i < mid && j < right)
                buffer[k++] = comesBefore (work[j], work[i]) ? work[j++] : work[i++];

            while (i < mid)
                buffer[k++] = work[i++];

            while (j < right)
                buffer[k++] = work[j++];
        }

        std::swap (work, buffer);
    }

    values.swap (work);
}

} // namespace vezu::builtins
