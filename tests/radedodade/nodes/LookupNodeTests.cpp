/*
 * Drives the lookup nodes with constant signals and compares the results with values worked out by
 * hand, through process and processFrame alike. The helpers build a data record over a vector and
 * run one input through blocks or frames; the tests feed them a ramp table, small slider packs,
 * the node's own data and no data. One test holds the data's write lock on a second thread to pin
 * down when a node goes on with values it has already read. The last two look at a node inside a
 * network and at allocations.
 */
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/core/WrapperNode.h"
#include "radedodade/nodes/math/ComplexDataLut.h"
#include "support/radedodade/TestNodes.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace radedodade::math
{
namespace
{

// The record only points at the vector's storage, so the vector must stay alive and keep its size
// while a node uses it.
diza::ExternalData record (diza::ExternalData::DataType t, std::vector<float>& values)
{
    diza::ExternalData d;
    d.dataType = t;
    d.numSamples = (int) values.size();
    d.numChannels = 1;
    d.data = values.data();
    return d;
}

// Equal input in both channels and all positions must give equal output, so comparing the left
// channel's last sample with the right one's first covers position and channel in one check.
template <int N> float blockOf (complex_data_lut<N>& node, float x)
{
    float a[3] = { x, x, x }, b[3] = { x, x, x };
    float* ch[] = { a, b };
    ProcessDataDyn d;
    d.channels = ch;
    d.numChannels = 2;
    d.numSamples = 3;
    node.process (d);
    EXPECT_EQ (a[2], b[0]);
    return a[2];
}

template <int N> float framesOf (complex_data_lut<N>& node, float x)
{
    MonoFrame m{ x };
    node.processFrame (m);
    StereoFrame s{ x, x };
    node.processFrame (s);
    EXPECT_EQ (m[0], s[0]);
    EXPECT_EQ (s[0], s[1]);
    return m[0];
}

TEST (MathLookupNodes, TableAndPackInterpolateBetweenNeighbours)
{
    // A ramp table: value i is i (so a lookup returns 512 x inside the table).
    std::vector<float> table (512), pack{ 0.0f, 1.0f, 0.0f, 1.0f };
    for (int i = 0; i < 512; ++i)
        table[(size_t) i] = (float) i;

    complex_data_lut<512> tableNode;
    tableNode.setExternalData (record (diza::ExternalData::DataType::Table, table), 0);
    complex_data_lut<0> packNode;
    packNode.setExternalData (record (diza::ExternalData::DataType::SliderPack, pack), 0);

    struct Case
    {
        bool isTable;
        float x, expected;
    };

    // The position is x times the number of values, limited to the last one: 0.5 * 512 is entry
    // 256, 1.0 would be 512 and gives 511, and 0.125 * 4 lies half way between sliders 0 and 1.
    // Below zero, position -0.5 still extends the first segment, while -1 and -1536 give the first
    // value.
    const Case cases[] = {
        { true, 0.5f, 256.0f },
        { true, 0.25f + 0.5f / 512.0f, 128.5f },
        { true, 1.0f, 511.0f },
        { true, 7.0f, 511.0f },
        { true, -1.0f / 512.0f, 0.0f },
        { true, -3.0f, 0.0f },
        { true, -0.5f / 512.0f, -0.5f }, // the line through the first two values, continued
        { true, std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { false, 0.125f, 0.5f },
        { false, 0.5f, 0.0f }, // the third slider
        { false, 1.0f, 1.0f },
        { false, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << (c.isTable ? "table" : "pack") << " x=" << c.x);
        const float b = c.isTable ? blockOf (tableNode, c.x) : blockOf (packNode, c.x);
        const float f = c.isTable ? framesOf (tableNode, c.x) : framesOf (packNode, c.x);
        EXPECT_FLOAT_EQ (b, c.expected);
        EXPECT_FLOAT_EQ (f, c.expected);
    }
}

TEST (MathLookupNodes, WithoutDataTheSignalPassesAndAWriterHoldingTheLockStopsNoLookup)
{
    complex_data_lut<0> pack;
    pack.setExternalData ({}, 0); // nothing connected
    EXPECT_EQ (blockOf (pack, 0.3f), 0.3f);
    EXPECT_EQ (framesOf (pack, 0.3f), 0.3f);

    // The node's own slider pack, while another thread writes to it.
    complex_data_lut<0> own;
    auto* sliders = own.getDataSlot().getOwnObject();
    ASSERT_NE (sliders, nullptr);
    sliders->setNumSliders (4);
    // Falling values 0.75, 0.5, 0.25, 0: an input of 0.5 lands on index 2 and gives 0.25.
    for (int i = 0; i < 4; ++i)
        sliders->setValue (i, 0.75f - 0.25f * (float) i, juce::dontSendNotification);
    own.setExternalData (diza::ExternalData (sliders), 0);

    EXPECT_FLOAT_EQ (blockOf (own, 0.5f), 0.25f);
    EXPECT_EQ (sliders->getUpdater().getLastDisplayPosition(), 2.0f); // n x the first sample

    // Another thread holds the data's write lock until release is set.
    std::atomic<bool> locked{ false }, release{ false };
    // Returns only once the other thread owns the lock, so the checks that follow cannot run too
    // early. The caller has to set release before it joins, or the thread spins for ever.
    const auto holdWriteLock = [&]
    {
        locked = false;
        release = false;
        std::thread t (
            [&]
            {
                const vezu::SimpleReadWriteLock::ScopedWriteLock wl (sliders->getDataLock());
                locked = true;
                while (!release.load())
                    std::this_thread::yield();
            });

        while (!locked.load())
            std::this_thread::yield();

        return t;
    };

    auto writer = holdWriteLock();

    // The values read before the writer took the lock are still there: blocks and frames are shaped.
    EXPECT_FLOAT_EQ (blockOf (own, 0.6f), 0.15f);
    EXPECT_FLOAT_EQ (framesOf (own, 0.6f), 0.15f);
    // 0.6 * 4 is position 2.4, so the result lies 0.4 of the way from 0.25 to 0, at 0.15; the
    // display position follows even while the writer holds the lock.
    EXPECT_FLOAT_EQ (sliders->getUpdater().getLastDisplayPosition(), 2.4f);
    release = true;
    writer.join();
    EXPECT_FLOAT_EQ (framesOf (own, 0.6f), 0.15f);

    // Values handed over since they were read are left alone until the lock can be had.
    std::vector<float> other{ 1.0f, 1.0f };
    own.setExternalData (record (diza::ExternalData::DataType::SliderPack, other), 0);
    own.setExternalData (diza::ExternalData (sliders), 0);
    auto secondWriter = holdWriteLock();

    // The data was swapped away and back, so the values read earlier no longer count, and with the
    // lock taken the input comes out unshaped.
    EXPECT_EQ (blockOf (own, 0.6f), 0.6f);
    release = true;
    secondWriter.join();
    EXPECT_FLOAT_EQ (blockOf (own, 0.6f), 0.15f);
}

TEST (MathLookupNodes, InANetworkTheTableNodeUsesItsOwnTableAndShowsItInItsEditor)
{
    NodePropertyRegistry::Holder registry;
    DspNetwork network (radedodade::testing::makeNetwork ("n", { radedodade::testing::makeNode ("t", "math.table") }));
    auto* node = dynamic_cast<WrapperNode*> (network.getNodeWithId ("t"));
    ASSERT_NE (node, nullptr);

    auto slotTree =
        node->getValueTree().getChildWithName (PropertyIds::ComplexData).getChildWithName ("Tables").getChild (0);
    EXPECT_EQ ((int) slotTree[PropertyIds::Index], -1);

    auto* object = static_cast<complex_data_lut<512>*> (node->getWrappedObject());
    EXPECT_EQ (node->extraComponentOffset,
               reinterpret_cast<uint8_t*> (&object->getDataSlot()) - reinterpret_cast<uint8_t*> (object));

    auto* table = object->getDataSlot().getOwnObject();
    ASSERT_NE (table, nullptr);
    // 0.5 * 512 hits entry 256 exactly, with nothing to interpolate, which is why the comparison
    // can be exact.
    const float expected = table->getLookupReadPointer()[256];
    StereoFrame f{ 0.5f, 0.5f };
    node->processStereoFrame (f);
    EXPECT_EQ (f[0], expected);
}

TEST (MathLookupNodes, LookupsAllocateNothing)
{
    std::vector<float> table (512, 0.25f);
    complex_data_lut<512> node;
    node.setExternalData (record (diza::ExternalData::DataType::Table, table), 0);
    float x[64] = {};
    float* ch[] = { x };
    ProcessDataDyn d;
    d.channels = ch;
    d.numChannels = 1;
    d.numSamples = 64;

    // Counting starts after the vector and the node are set up, so only process is measured; the
    // flat table shows that the lookups really ran, as 0 becomes 0.25.
    vezu::test::ScopedAllocationCounter allocations;
    node.process (d);
    EXPECT_EQ (allocations.getCount(), 0);
    EXPECT_EQ (x[63], 0.25f);
}

} // namespace
} // namespace radedodade::math
