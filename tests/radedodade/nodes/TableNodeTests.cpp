// core.table: the symmetrical lookup, the signal it writes, its modulation output, the display
// position and what happens while the table is busy or empty.

#include "radedodade/nodes/core/TableNode.h"
#include "runtime/containers/ComplexDataTypes.h"
#include "runtime/threading/SimpleReadWriteLock.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace radedodade::core
{
namespace
{

/** A 512-value table T[i] = i / 511 unless given, handed over as a plain record. */
struct TableFixture : public ::testing::Test
{
    TableFixture()
    {
        for (int i = 0; i < 512; ++i)
            values[(size_t) i] = (float) i / 511.0f;

        node.setExternalData (record (nullptr), 0);
        node.prepare ({ 44100.0, 64, 2, nullptr });
        node.reset();
    }

    diza::ExternalData record (vezu::ComplexDataUIBase* object)
    {
        diza::ExternalData d;
        d.dataType = diza::ExternalData::DataType::Table;
        d.data = values.data();
        d.numSamples = (int) values.size();
        d.numChannels = 1;
        d.obj = object;
        return d;
    }

    std::vector<float> run (std::vector<float> samples)
    {
        float* channels[] = { samples.data() };
        ProcessDataDyn d;
        d.channels = channels;
        d.numChannels = 1;
        d.numSamples = (int) samples.size();
        node.process (d);
        return samples;
    }

    std::vector<float> values = std::vector<float> (512);
    table node;
};

TEST_F (TableFixture, TheLookupIsSymmetricalInterpolatedAndHeldFromOneOn)
{
    struct Case
    {
        float x;
        float expected; // |x| · T (|x|)
    };

    const Case cases[] = {
        { 0.0f, 0.0f },
        { 0.25f, 0.25f * (128.0f / 511.0f) }, // on value 128
        { -0.25f, 0.25f * (128.0f / 511.0f) },
        { 0.5f + 0.5f / 512.0f, (0.5f + 0.5f / 512.0f) * (256.5f / 511.0f) }, // between 256 and 257
        { 1.0f, 1.0f },
        { 2.0f, 2.0f },
        { -3.0f, 3.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (table::lookup (values.data(), 512, c.x), c.expected, 1.0e-6f) << c.x;
}

// The smoothed value ramps over 20 ms at the prepared rate, rounded to the nearest sample (halves
// to even); without a rate it has no ramp, also after an earlier rate. A reset leaves it at its target.
TEST_F (TableFixture, PrepareGivesTheSmoothedValueARampOfTwentyMilliseconds)
{
    struct Case
    {
        double rate;
        int length;
    };

    const Case cases[] = {
        { 44100.0, 882 }, { 48000.0, 960 },
        { 22050.0, 441 }, { 75.0, 2 }, // 1.5 samples: halves go to the even neighbour
        { 125.0, 2 },                  // 2.5
        { 175.0, 4 },                  // 3.5
        { 25.0, 0 },                   // 0.5: no ramp
        { 0.0, 0 },       { -44100.0, 0 },
    };

    for (const auto& c : cases)
    {
        node.prepare ({ 44100.0, 64, 2, nullptr });
        node.prepare ({ c.rate, 64, 2, nullptr });
        node.reset();
        EXPECT_EQ (node.getSmoothedValue().getRampLength(), c.length) << c.rate;
        EXPECT_FALSE (node.getSmoothedValue().isRamping()) << c.rate;
        EXPECT_EQ (node.getSmoothedValue().getValue(), node.getSmoothedValue().getTarget()) << c.rate;
    }
}

TEST_F (TableFixture, TheSignalTakesTheShapedValueWithTheInputsSign)
{
    std::fill (values.begin(), values.end(), 0.5f); // halves every sample

    const auto out = run ({ 0.25f, -0.25f, 0.8f, -2.0f, 0.0f });
    const std::vector<float> expected{ 0.125f, -0.125f, 0.4f, -1.0f, 0.0f };

    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_FLOAT_EQ (out[i], expected[i]) << i;

    StereoFrame f{ -0.5f, 0.6f };
    node.processFrame (f);
    EXPECT_FLOAT_EQ (f[0], -0.25f);
    EXPECT_FLOAT_EQ (f[1], 0.3f);
}

TEST_F (TableFixture, ModulationSendsTheLastShapedValueOnlyWhenItChanges)
{
    double v = -1.0;
    ASSERT_TRUE (node.handleModulation (v)) << "a reset sends 0 once";
    EXPECT_EQ (v, 0.0);
    EXPECT_FALSE (node.handleModulation (v));

    std::fill (values.begin(), values.end(), 1.0f);
    run ({ 0.1f, -0.6f });
    ASSERT_TRUE (node.handleModulation (v));
    EXPECT_FLOAT_EQ ((float) v, -0.6f);

    run ({ 0.3f, -0.6f });
    EXPECT_FALSE (node.handleModulation (v)) << "the same last value";

    node.reset();
    EXPECT_TRUE (node.handleModulation (v));
    EXPECT_EQ (v, 0.0);
}

TEST_F (TableFixture, ABusyTableStillShapesAndAnEmptyOneLeavesTheSignalAlone)
{
    vezu::SampleLookupTable lookupTable;
    node.setExternalData (record (&lookupTable), 0);
    const auto shaped = run ({ 0.5f, -0.5f });
    ASSERT_NE (shaped, std::vector<float> ({ 0.5f, -0.5f }));

    // Another thread holds the table's write lock.
    std::atomic<bool> locked{ false }, release{ false };
    std::thread writer (
        [&]
        {
            vezu::SimpleReadWriteLock::ScopedWriteLock sl (lookupTable.getDataLock());
            locked = true;
            while (!release)
                std::this_thread::yield();
        });

    while (!locked)
        std::this_thread::yield();

    // The lock is only tried: the table changes in place, so the lookup runs all the same.
    EXPECT_EQ (run ({ 0.5f, -0.5f }), shaped) << "while the writer holds the lock";
    double v = 0.0;
    node.handleModulation (v);
    EXPECT_EQ (v, (double) shaped.back()) << "and the modulation value follows";
    release = true;
    writer.join();

    EXPECT_EQ (run ({ 0.5f, -0.5f }), shaped) << "free again";

    diza::ExternalData empty;
    node.setExternalData (empty, 0);
    EXPECT_EQ (run ({ 0.5f, -0.5f }), std::vector<float> ({ 0.5f, -0.5f }));

    table unprepared;
    float* channels[] = { nullptr };
    ProcessDataDyn d;
    d.channels = channels;
    unprepared.process (d); // no table, no channels: nothing happens
}

TEST_F (TableFixture, ProcessingAllocatesNothing)
{
    vezu::SampleLookupTable lookupTable;
    node.setExternalData (record (&lookupTable), 0);
    std::vector<float> samples (256, 0.3f);
    float* channels[] = { samples.data() };
    ProcessDataDyn d;
    d.channels = channels;
    d.numChannels = 1;
    d.numSamples = 256;

    vezu::test::ScopedAllocationCounter allocations;
    for (int i = 0; i < 10; ++i)
        node.process (d);
    StereoFrame f{ 0.1f, 0.2f };
    node.processFrame (f);

    EXPECT_EQ (allocations.getCount(), 0);
}

TEST_F (TableFixture, TheDisplayPositionFollowsEveryBlockAndFrame)
{
    std::fill (values.begin(), values.end(), 1.0f);
    vezu::SampleLookupTable lookupTable;
    node.setExternalData (record (&lookupTable), 0);
    const auto shown = [&] { return lookupTable.getUpdater().getLastDisplayPosition(); };

    run ({ 0.5f });
    EXPECT_FLOAT_EQ (shown(), 0.5f);

    run ({ 0.1f, -0.25f });
    EXPECT_FLOAT_EQ (shown(), 0.25f) << "the magnitude of the block's last value, at once";

    StereoFrame f{ 0.75f, 0.125f };
    node.processFrame (f);
    EXPECT_FLOAT_EQ (shown(), 0.125f) << "the frame's last sample";
}

} // namespace
} // namespace radedodade::core
