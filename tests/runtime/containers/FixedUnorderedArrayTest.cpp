/*
 * Checks a fixed-capacity array that does not promise an order: removing a value takes out all its
 * copies and zeroes the slots left behind, and a full array refuses inserts until one is removed.
 * Contents are compared through a sorted copy, so the tests do not depend on where elements end
 * up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "runtime/containers/FixedUnorderedArray.h"

using Array = vezu::FixedUnorderedArray<uint64_t, 32>;

namespace
{

std::vector<uint64_t> sorted (const Array& a)
{
    std::vector<uint64_t> v (a.begin(), a.end());
    std::sort (v.begin(), v.end());
    return v;
}

} // namespace

TEST (FixedUnorderedArray, RemovesEveryCopyOfAValue)
{
    const struct
    {
        std::vector<uint64_t> values;
        uint64_t remove;
        bool found;
        std::vector<uint64_t> left;
    } cases[] = {
        { { 7, 1, 7 }, 7, true, { 1 } }, // second copy in the last slot
        { { 7, 7, 1 }, 7, true, { 1 } },    { { 7, 7, 7 }, 7, true, {} },           { { 1, 2, 3 }, 2, true, { 1, 3 } },
        { { 1, 2, 3 }, 3, true, { 1, 2 } }, { { 1, 2, 3 }, 9, false, { 1, 2, 3 } }, { {}, 0, false, {} },
    };

    for (const auto& c : cases)
    {
        Array a;
        for (auto v : c.values)
            a.insert (v);

        EXPECT_EQ (c.found, a.removeElement (c.remove));
        EXPECT_EQ (c.left, sorted (a));
        EXPECT_FALSE (a.contains (c.remove));

        // Reads past size() but within the capacity of 32. For { 7, 1, 7 } without 7, the size is
        // 1 and slots 1 and 2 must be zero.
        for (int i = a.size(); i < (int) c.values.size(); ++i)
            EXPECT_EQ (0u, a.begin()[i]) << "vacated slots are zeroed";
    }
}

TEST (FixedUnorderedArray, RefusesInsertsWhenFull)
{
    Array a;
    for (uint64_t i = 1; i <= 32; ++i)
        EXPECT_TRUE (a.insert (i));

    EXPECT_TRUE (a.isFull());
    EXPECT_FALSE (a.insert (99));
    EXPECT_FALSE (a.contains (99));
    EXPECT_EQ (32, a.size());

    // One removal frees exactly the slot that 99 needs.
    a.removeElement (5);
    EXPECT_TRUE (a.insert (99));
    a.clear();
    EXPECT_TRUE (a.isEmpty());
}
