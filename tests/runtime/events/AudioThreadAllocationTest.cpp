// The runtime pieces that run on the audio thread allocate nothing once they are built.
#include <gtest/gtest.h>

#include <vector>

#include "support/AllocationCounter.h"
#include "runtime/clock/MasterClock.h"
#include "runtime/containers/FixedUnorderedArray.h"
#include "runtime/containers/RingBufferWriting.h"
#include "runtime/events/EventIdHandler.h"
#include "runtime/events/VezuEventList.h"
#include "runtime/math/DenormalCleaner.h"
#include "runtime/math/FloatKernels.h"
#include "runtime/math/ModulationHelpers.h"
#include "runtime/text/TextSimilarity.h"
#include "runtime/threading/SimpleReadWriteLock.h"

using namespace vezu;

// One make_unique of an int is one allocation, so the counter must read 1. Without this check a
// counter that sees nothing would let the zero counts expected in the other tests pass.
TEST (AudioThreadAllocation, TheCounterSeesAllocations)
{
    test::ScopedAllocationCounter counter;
    auto p = std::make_unique<int> (1);
    EXPECT_EQ (1, counter.getCount());
}

TEST (AudioThreadAllocation, EventBookkeepingAllocatesNothing)
{
    // Both objects are created before the counter exists, so the memory for building them is not
    // counted. Only what their methods do later is measured.
    auto lists = std::make_unique<VezuEventList[]> (2);
    auto ids = std::make_unique<EventIdHandler>();
    const juce::MidiMessage noteOn = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);

    test::ScopedAllocationCounter counter;

    for (int block = 0; block < 10; ++block)
    {
        for (int i = 0; i < 300; ++i)
        {
            VezuEvent e (noteOn);
            // Stepping by 37 modulo 1024 gives 300 distinct, scattered stamps: i = 27 gives 999
            // and i = 28 gives 12. Events therefore arrive out of order and addEvent has to insert
            // between others, not just append.
            e.setTimeStamp ((i * 37) % 1024);
            e.setArtificial();
            ids->assignArtificialId (e);
            lists[0].addEvent (e);
        }

        // Events at 512 or later go to the second list and are shifted down by 512, so a stamp of
        // 700 becomes 188 for the next round.
        lists[0].moveEventsAbove (lists[1], 512);
        lists[1].subtractFromTimeStamps (512);

        VezuEventList::Iterator it (lists[0]);
        VezuEvent e;
        int pos = 0;
        // Only ids of events still in the first list are popped. Those that were moved stay active
        // until a later round.
        while (it.getNextEvent (e, pos))
            ids->popArtificialEvent (e.getEventId());

        lists[0].clear();
        // The leftovers become the start of the next block's list. The second list is cleared
        // afterwards, or the same events would be carried over again.
        lists[0].copyFrom (lists[1]);
        lists[1].clear();
        lists[0].sortTimeStamps();
    }

    EXPECT_EQ (0, counter.getCount());
}

TEST (AudioThreadAllocation, FloatHelpersAllocateNothing)
{
    std::vector<float> data (517, 0.3f);
    // Two channels share the one vector, starting at 0 and 256. With 256 samples each they end at
    // 512, inside the 517 floats.
    std::vector<float*> channels{ data.data(), data.data() + 256 };
    FloatKernels::exp2 (data.data(), 1); // the one-time variant detection happens before the count

    test::ScopedAllocationCounter counter;

    FloatKernels::log2Normalised (data.data(), 517);
    FloatKernels::exp2 (data.data(), 517);
    FloatKernels::mapFrom0To1 (data.data(), 517, { 20.0f, 20000.0f }, 0.3f);
    FloatKernels::mapFrom0To1 (data.data(), 517, { -1.0f, 1.0f }, 1.0f);
    DenormalCleaner::cleanArray (data.data(), 517);
    {
        // The inner braces end the flush object's life here, so its destructor is measured as well
        // as its constructor.
        ScopedDenormalFlush flush;
    }

    float constant = 0.0f;
    ModulationHelpers::snapToConstantBlock (data.data(), 0, 517, constant);

    int writeIndex = 10;
    ringbuffer::writeRepeated (channels.data(), 2, 256, writeIndex, 1.0f, 1000);

    EXPECT_EQ (0, counter.getCount());
}

TEST (AudioThreadAllocation, ClockLockAndSmallContainersAllocateNothing)
{
    MasterClock clock;
    clock.prepareToPlay (48000.0, 512);
    clock.setSyncMode (MasterClock::SyncModes::PreferExternal);
    clock.setClockGrid (true, 8);
    SimpleReadWriteLock lock;
    FixedUnorderedArray<uint64_t> threads;
    // juce::String keeps its text on the heap, so both strings are made before counting starts and
    // editDistance only reads them.
    const juce::String a ("Synth.addNoteOn"), b ("Synth.addNoteOf");

    test::ScopedAllocationCounter counter;

    clock.changeState (0, true, true);
    for (int block = 0; block < 200; ++block)
    {
        MasterClock::PositionInfo host;
        // The host is stopped for blocks 0 to 100 and plays from 101 on, so the run includes the
        // change from stopped to playing.
        host.isPlaying = block > 100;
        // At 48000 Hz, 24000 samples per quarter note is 120 BPM. Block 100 starts at 51200 /
        // 24000, about 2.13 quarters.
        host.ppqPosition = block * 512 / 24000.0;

        if (clock.shouldCreateInternalInfo (host))
            clock.updateFromExternalPlayback (512, clock.createInternalPlayHead());
        else
            clock.processAndCheckGrid (512, host);

        SimpleReadWriteLock::ScopedTryReadLock sl (lock);
        // Insert and remove are paired within the block, so the container holds at most one
        // element at a time.
        threads.insert ((uint64_t) block);
        threads.removeElement ((uint64_t) block);
    }

    TextSimilarity::editDistance (a, b);

    EXPECT_EQ (0, counter.getCount());
}
