// The clone and pack control nodes: the spread rules, what each clone or output receives for a
// node, mode, clone count, gamma, value and slider pack (the clone holder's stored values stand
// in for a clone container), the clone count from a clone manager, the pack writers and the
// resizer, and a clone cable driving the clones of a network.

#include "radedodade/containers/CloneNode.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/data/DataWrapper.h"
#include "radedodade/data/DynamicSlotTypes.h"
#include "radedodade/nodes/control/CloneNodes.h"
#include "radedodade/nodes/control/PackNodes.h"
#include "runtime/containers/ComplexDataTypes.h"
#include "runtime/events/VezuEvent.h"
#include "support/AllocationCounter.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

using namespace radedodade;
using namespace radedodade::testing;

namespace
{

// Reads back what the node's holder last stored for clones 0 up to the current count; it triggers
// no send itself. A clone beyond the count is not reported even if a value was stored for it
// earlier.
std::vector<double> sentToClones (control::clone_node_base& node)
{
    std::vector<double> values;

    for (int i = 0; i < node.getNumClones(); ++i)
        values.push_back (node.getHolder().getCloneValue (i));

    return values;
}

// Builds a pack with one slider per listed value, in list order. The slider count is set first so
// that each index exists when it is written, and the writes are silent. Nodes are handed the raw
// pointer, so callers keep the returned Ptr in a local declared ahead of the node.
vezu::SliderPackData::Ptr packOf (std::initializer_list<float> values)
{
    vezu::SliderPackData::Ptr pack (new vezu::SliderPackData());
    pack->setNumSliders ((int) values.size());
    int i = 0;

    for (auto v : values)
        pack->setValue (i++, v, juce::dontSendNotification);

    return pack;
}

/** A target that remembers what it was sent. */
struct Catcher : public parameter::dynamic_base
{
    // Records the value before passing it on, so the list holds every call in order, repeats
    // included, and its size tells how often something was sent.
    void call (double v) override
    {
        values.push_back (v);
        dynamic_base::call (v);
    }

    std::vector<double> values;
};

/** Another thread holds the lock for writing (its pack or table being rewritten) until release. */
struct HeldByAWriter
{
    // Returns only once the other thread is inside the lock. Without the wait on held, a test
    // could make its send before the writer had entered and find the data readable.
    explicit HeldByAWriter (vezu::SimpleReadWriteLock& l)
        : lock (l), thread (
                        [this]
                        {
                            vezu::SimpleReadWriteLock::ScopedWriteLock sl (lock);
                            held = true;

                            while (!released)
                                std::this_thread::yield();
                        })
    {
        while (!held)
            std::this_thread::yield();
    }

    // Ends the writer at the end of the scope even when a test does not call release, since
    // destroying a thread that is still joinable would terminate the program.
    ~HeldByAWriter() { release(); }

    // May be called more than once: the second call, usually from the destructor, finds nothing
    // left to join. The join matters as much as the flag, because the scoped lock is given up when
    // the thread's function ends, so the lock is free for certain when this returns.
    void release()
    {
        released = true;

        if (thread.joinable())
            thread.join();
    }

    vezu::SimpleReadWriteLock& lock;
    std::atomic<bool> held{ false }, released{ false };
    // Must stay the last member. Members are initialised in the order of their declaration, and
    // the thread starts running at once, so both flags have to be initialised before it reads or
    // sets them.
    std::thread thread;
};

void expectValues (const std::vector<double>& actual, const std::vector<double>& expected, const juce::String& label)
{
    // A wrong size leaves this helper at once, which keeps the loop below from indexing past the
    // end of the shorter list. The calling test itself goes on.
    ASSERT_EQ (actual.size(), expected.size()) << label;

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 1.0e-6) << label << " #" << i;
}

} // namespace

TEST (CloneAndPackNodes, TheSpreadRulesGiveEachCloneItsValue)
{
    struct Case
    {
        const char* mode;
        int numClones;
        double value, gamma;
        std::vector<double> expected;
    };

    // The Spread rows fit 0.5 + (i / (n - 1) - 0.5) * value: for three clones at 0.5 the first
    // gets 0.5 - 0.25 = 0.25. A single clone has no distance to divide, so it gets the middle,
    // 0.5, where Scale hands it the value itself. An unknown mode gives zeros instead of keeping a
    // previous rule.
    const Case cases[] = {
        { "Spread", 5, 1.0, 0.0, { 0.0, 0.25, 0.5, 0.75, 1.0 } },
        { "Spread", 1, 1.0, 0.0, { 0.5 } },
        { "Spread", 3, 0.5, 1.0, { 0.25, 0.5, 0.75 } },
        { "Scale", 3, 1.0, 0.0, { 0.0, 0.5, 1.0 } },
        { "Scale", 3, 1.0, 1.0, { 0.0, 0.5, 1.0 } },
        { "Scale", 1, 0.3, 0.0, { 0.3 } },
        { "Harmonics", 3, 0.1, 0.0, { 0.1, 0.2, 0.3 } },
        { "Triangle", 3, 1.0, 0.0, { 0.0, 1.0, 0.0 } },
        { "Triangle", 1, 1.0, 0.0, { 1.0 } },
        { "Fixed", 3, 0.4, 0.0, { 0.4, 0.4, 0.4 } },
        { "Nyquist", 2, 0.5, 0.0, { 0.5, 0.0 } },
        { "Ducker", 4, 1.0, 0.0, { 0.25, 0.25, 0.25, 0.25 } },
        { "Ducker", 4, 1.0, 0.5, { 0.5, 0.5, 0.5, 0.5 } },
        { "Toggle", 4, 0.5, 0.0, { 1.0, 1.0, 1.0, 0.0 } },
        { "Unknown", 2, 1.0, 0.0, { 0.0, 0.0 } },
    };

    for (auto& c : cases)
    {
        // A new cable for each row, so no mode, gamma or stored clone value carries over. The
        // value is set last, when the other three are in place, so the row does not depend on
        // whether changing one of them sends by itself.
        control::clone_cable cable;
        cable.getLogic().onModeChange (c.mode);
        cable.setGamma (c.gamma);
        cable.setNumClones (c.numClones);
        cable.setValue (c.value);
        expectValues (sentToClones (cable), c.expected, juce::String (c.mode) + " " + juce::String (c.numClones));
    }

    // Random stays within 0 ... 1 and around each clone's place.
    control::clone_cable random;
    random.getLogic().onModeChange ("Random");
    random.setNumClones (3);
    random.setValue (0.0);
    // With value 0 the random part vanishes and the even places 0, 0.5 and 1 remain, which can be
    // compared exactly; with value 1 only the range can be checked.
    expectValues (sentToClones (random), { 0.0, 0.5, 1.0 }, "random without spread");
    random.setValue (1.0);

    for (auto v : sentToClones (random))
    {
        EXPECT_GE (v, 0.0);
        EXPECT_LE (v, 1.0);
    }
}

TEST (CloneAndPackNodes, CloneCountsAreLimitedAndEachNodeSendsWhatItsCountAsks)
{
    // "NumClones" 0 is stored as 1 and 200 as 128.
    for (auto [value, stored] : { std::pair<double, int> (0.0, 1), { 200.0, 128 }, { 3.7, 3 }, { -4.0, 1 } })
    {
        control::clone_forward forward;
        forward.setNumClones (value);
        EXPECT_EQ (forward.getNumClones(), stored) << value;
    }

    // Raising the count from 2 to 4: the pack sends to the two new clones only, the cable
    // recomputes all four.
    auto pack = packOf ({ 0.2f, 0.4f, 0.6f, 0.8f, 1.0f });
    // Each clone gets its slider times the value: 0.2 * 0.5 = 0.1 and 0.4 * 0.5 = 0.2 for the
    // first two.
    control::clone_pack clonePack;
    clonePack.setExternalData (diza::ExternalData (pack.get()), 0);
    clonePack.setValue (0.5);
    clonePack.setNumClones (2);
    expectValues (sentToClones (clonePack), { 0.1, 0.2 }, "two clones");

    // The first slider is changed silently to tell the two kinds of update apart. Had raising the
    // count resent every clone, the first would now hold 1.0 * 0.5 = 0.5; it still holds 0.1, and
    // only 0.6 * 0.5 = 0.3 and 0.8 * 0.5 = 0.4 are added.
    pack->setValue (0, 1.0f, juce::dontSendNotification);
    clonePack.setNumClones (4);
    expectValues (sentToClones (clonePack), { 0.1, 0.2, 0.3, 0.4 }, "pack raised to four");

    control::clone_cable cable;
    cable.getLogic().onModeChange ("Spread");
    cable.setValue (1.0);
    cable.setNumClones (2);
    expectValues (sentToClones (cable), { 0.0, 1.0 }, "cable with two");
    // In the cable a clone's value depends on the total count, so old clones must move too: the
    // second falls from 1.0, as the last of two, to 1/3, as the second of four.
    cable.numClonesChanged (4);
    expectValues (sentToClones (cable), { 0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0 }, "cable raised to four");

    // A note-on sets the value in "Harmonics" (A4: 440 / 20000); a note-off changes nothing.
    cable.getLogic().onModeChange ("Harmonics");
    vezu::VezuEvent noteOff (vezu::VezuEvent::Type::NoteOff, 60, 0, 1);
    cable.handleVezuEvent (noteOff);
    // The second clone still holds its Spread value. This shows that the switch to Harmonics did
    // not send either, as value 1.0 would have given this clone 2.0.
    EXPECT_DOUBLE_EQ (cable.getHolder().getCloneValue (1), 1.0 / 3.0);
    vezu::VezuEvent a4 (vezu::VezuEvent::Type::NoteOn, 69, 100, 1);
    cable.handleVezuEvent (a4);
    // 440 / 20000 = 0.022 becomes the new value, and Harmonics multiplies it by the clone's
    // position counted from one, so the second clone gets 0.044.
    EXPECT_NEAR (cable.getHolder().getCloneValue (0), 0.022, 1.0e-9);
    EXPECT_NEAR (cable.getHolder().getCloneValue (1), 0.044, 1.0e-9);

    // "Toggle" keeps its count when the container changes it.
    cable.getLogic().onModeChange ("Toggle");
    // The same call raised the count to four in Spread above; here the mode makes the cable ignore
    // it.
    cable.numClonesChanged (2);
    EXPECT_EQ (cable.getNumClones(), 4);

    // A changed slider below the count is sent to its clone; the forward sends its value as it is.
    clonePack.onComplexDataEvent (vezu::ComplexDataUIUpdaterBase::EventType::ValueChange, 0);
    // 1.0 * 0.5: the slider that was changed silently further up reaches its clone only with this
    // event.
    EXPECT_DOUBLE_EQ (clonePack.getHolder().getCloneValue (0), 0.5);

    control::clone_forward forward;
    forward.setNumClones (3);
    forward.setValue (7.5);
    expectValues (sentToClones (forward), { 7.5, 7.5, 7.5 }, "forward");
    // Its values are marked as not normalised, so a number such as 7.5 is not to be taken for a
    // position within 0 ... 1.
    EXPECT_FALSE (forward.getHolder().normalised);

    // Both compare the count as given: the stored count again sends nothing, a count outside
    // 1 ... 128 sends each time although the stored count stays.
    struct Repeat
    {
        double count;
        int stored;
        bool sendsAgain;
    };

    // In Fixed the first clone gets the value whatever the count is, so one expected number, 0.25,
    // serves all three counts.
    cable.getLogic().onModeChange ("Fixed");
    cable.setValue (0.25);

    auto expectRepeats = [] (auto& node, double sent, const char* name)
    {
        for (const auto& c : { Repeat{ 3.0, 3, false }, Repeat{ 0.0, 1, true }, Repeat{ 200.0, 128, true } })
        {
            node.setNumClones (c.count);
            // Overwrites the first clone with -1.0, a value that neither node sends here. If the
            // repeated count sends, the mark is replaced by the node's value; if not, it stays.
            // For example 3.0 equals the stored 3 and leaves the mark, while 200.0 never equals
            // the stored 128 and replaces it.
            node.getHolder().callEachClone (0, -1.0);
            node.setNumClones (c.count);
            EXPECT_EQ (node.getNumClones(), c.stored) << name << " " << c.count;
            EXPECT_DOUBLE_EQ (node.getHolder().getCloneValue (0), c.sendsAgain ? sent : -1.0) << name << " " << c.count;
        }
    };

    expectRepeats (forward, 7.5, "forward");
    expectRepeats (cable, 0.25, "cable");
}

TEST (CloneAndPackNodes, APackCableAndATableCableSendWhatTheirValuePointsAt)
{
    auto pack = packOf ({ 0.1f, 0.2f, 0.3f, 0.4f });
    control::cable_pack cablePack;
    auto catcher = new Catcher();
    cablePack.getParameterHolder()->setParameter (nullptr, catcher);
    cablePack.setExternalData (diza::ExternalData (pack.get()), 0);

    // The value times the slider count, cut to a whole number, picks the slider: 0.3 * 4 = 1.2
    // gives index 1 and 0.99 * 4 = 3.96 gives index 3. A value of 1.0 would give index 4, one past
    // the end, and has to land on the last slider.
    for (auto [value, expected] :
         { std::pair<double, float> (0.99, 0.4f), { 1.0, 0.4f }, { 0.0, 0.1f }, { 0.3, 0.2f } })
    {
        cablePack.setValue (value);
        EXPECT_FLOAT_EQ ((float) catcher->values.back(), expected) << value;
    }

    vezu::SampleLookupTable::Ptr table (new vezu::SampleLookupTable());
    // Only a pointer is taken here; the loop below fills the memory it points to with a ramp of i
    // / size, so that a lookup inside the table should return about its own input.
    const auto* values = table->getLookupReadPointer();
    const auto size = table->getLookupSize();

    for (int i = 0; i < size; ++i)
        table->getLookupWritePointer()[i].store ((float) i / (float) size);

    // The index is truncated towards zero: just below 0 it extrapolates from the first two
    // values; further down both clamp to the first; from 1 on both to the last.
    const auto step = 1.0f / (float) size;
    // Built after the ramp is written, because the rows copy the last table value. Half a step
    // above zero is index 0.5 and lies midway between entries 0 and 1; half a step below is index
    // -0.5, which truncates to 0 with a fraction of -0.5. The inputs of 1.0e300 would not fit an
    // int, and converting such a double is undefined, so they check that the limits apply before
    // the conversion.
    const std::pair<double, float> lookups[] = {
        { 1.0, values[size - 1] },
        { 0.5, 0.5f },
        { 1.0 / (2.0 * size), 0.5f * step },
        { -1.0 / (2.0 * size), -0.5f * step },
        { -0.5, 0.0f },
        { -1.0, 0.0f },
        { 1.0e300, values[size - 1] },
        { -1.0e300, 0.0f },
    };

    for (const auto& [x, expected] : lookups)
        EXPECT_FLOAT_EQ (control::cable_table::lookup (values, size, x), expected) << x;
}

TEST (CloneAndPackNodes, ASendThatMeetsItsDataBeingRewrittenIsMadeAtTheNextBlock)
{
    auto pack = packOf ({ 0.1f, 0.2f, 0.3f, 0.4f });
    control::cable_pack cablePack;
    auto packCatcher = new Catcher();
    cablePack.getParameterHolder()->setParameter (nullptr, packCatcher);
    cablePack.setExternalData (diza::ExternalData (pack.get()), 0);

    vezu::SampleLookupTable::Ptr table (new vezu::SampleLookupTable());

    for (int i = 0; i < table->getLookupSize(); ++i)
        table->getLookupWritePointer()[i].store ((float) i / (float) table->getLookupSize());

    control::cable_table cableTable;
    auto tableCatcher = new Catcher();
    cableTable.getParameterHolder()->setParameter (nullptr, tableCatcher);
    cableTable.setExternalData (diza::ExternalData (table.get()), 0);

    auto clonedPack = packOf ({ 0.2f, 0.4f, 0.6f, 0.8f });
    control::clone_pack clonePack;
    clonePack.setExternalData (diza::ExternalData (clonedPack.get()), 0);
    clonePack.setNumClones (4);

    // One row per node: send makes the value change, block runs one audio callback, and sent reads
    // the latest result. The lock is held by reference, so it is the very lock of the data the
    // node reads. The table row enters through processFrame, the others through process, so both
    // ways of resending are covered.
    struct Case
    {
        const char* name;
        vezu::SimpleReadWriteLock& lock;
        std::function<void()> send, block;
        std::function<double()> sent;
        double before, after;
    };

    // A before value of -1.0 means that the catcher is empty. The clones already hold slider times
    // initial value from the setup, so the last one starts at 0.8 and ends at 0.8 * 0.5 = 0.4. For
    // the pack cable 0.99 points at the last slider, 0.4.
    const Case cases[] = {
        { "cable_pack", pack->getDataLock(), [&] { cablePack.setValue (0.99); },
          [&]
          {
              ProcessDataDyn d;
              cablePack.process (d);
          },
          [&] { return packCatcher->values.empty() ? -1.0 : packCatcher->values.back(); }, -1.0, 0.4 },
        { "cable_table", table->getDataLock(), [&] { cableTable.setValue (0.5); },
          [&]
          {
              MonoFrame f;
              cableTable.processFrame (f);
          },
          [&] { return tableCatcher->values.empty() ? -1.0 : tableCatcher->values.back(); }, -1.0, 0.5 },
        { "clone_pack", clonedPack->getDataLock(), [&] { clonePack.setValue (0.5); },
          [&]
          {
              ProcessDataDyn d;
              clonePack.process (d);
          },
          [&] { return clonePack.getHolder().getCloneValue (3); }, 0.8, 0.4 },
    };

    for (const auto& c : cases)
    {
        // Binding the data may have sent something already; clearing here makes an empty list mean
        // that this row has sent nothing.
        packCatcher->values.clear();
        tableCatcher->values.clear();

        // From here until release this thread must not wait for the lock: it is the only one that
        // can let the writer go, so a send or block that waited would hang the test instead of
        // failing it.
        HeldByAWriter writer (c.lock);
        c.send();
        EXPECT_NEAR (c.sent(), c.before, 1.0e-6) << c.name << ": nothing is read while the writer is inside";

        // A block that cannot read the data must leave the send pending. If it dropped the request
        // here, the block after the release would have nothing to deliver.
        c.block();
        EXPECT_NEAR (c.sent(), c.before, 1.0e-6) << c.name << ": the writer is still inside";

        writer.release();
        c.block();
        EXPECT_NEAR (c.sent(), c.after, 1.0e-6) << c.name << ": the next block sends it";

        // Adding up both catchers lets one line serve either cable. The further block must not
        // send again, so the pending request has to be cleared once it is met.
        const auto sends = packCatcher->values.size() + tableCatcher->values.size();
        c.block();
        EXPECT_EQ (packCatcher->values.size() + tableCatcher->values.size(), sends) << c.name << ": once";
    }
}

TEST (CloneAndPackNodes, ACableTableKeepsOnlyInputsThatReachedATable)
{
    vezu::SampleLookupTable::Ptr table (new vezu::SampleLookupTable());
    control::cable_table node;

    // Without a table the input is dropped: the table resends the last one that it had read.
    node.setValue (0.7);
    // The display position shows which input the node sends to a table when it is bound: 0.0 here,
    // not the 0.7 that was set while there was no table to read.
    node.setExternalData (diza::ExternalData (table.get()), 0);
    EXPECT_FLOAT_EQ (table->getUpdater().getLastDisplayPosition(), 0.0f);

    node.setValue (0.25);
    EXPECT_FLOAT_EQ (table->getUpdater().getLastDisplayPosition(), 0.25f);

    vezu::SampleLookupTable::Ptr other (new vezu::SampleLookupTable());
    node.setExternalData (diza::ExternalData (other.get()), 0);
    EXPECT_FLOAT_EQ (other->getUpdater().getLastDisplayPosition(), 0.25f) << "a new table hears the last input";
}

TEST (CloneAndPackNodes, PackWritersWriteTheirSlidersAndTheResizerResizesOnTheMessageThread)
{
    ParameterDataList list;
    // The writer must outlive the use of the list, since the callbacks stored there act on it.
    control::pack_writer<2> writer;
    writer.createParameters (list);
    ASSERT_EQ (list.size(), 2);
    EXPECT_EQ (list[0].info.getId(), "Value1");
    EXPECT_EQ (list[1].info.getId(), "Value2");

    ParameterDataList eight;
    control::pack_writer<8> wide;
    wide.createParameters (eight);
    EXPECT_EQ (eight.size(), 8);
    EXPECT_EQ (eight[7].info.getId(), "Value8");

    // Bound to a pack of sixteen, a writer of two leaves it with two sliders.
    auto pack =
        packOf ({ 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f });
    writer.setExternalData (diza::ExternalData (pack.get()), 0);
    // Binding changes the pack itself, so any other user of the same pack sees two sliders as
    // well.
    EXPECT_EQ (pack->getNumSliders(), 2);
    list[1].callback.call (0.75);
    EXPECT_FLOAT_EQ (pack->getValue (1), 0.75f);
    EXPECT_FLOAT_EQ (pack->getValue (0), 0.0f);

    // The resize allocates: from another thread it is only stored, the latest count wins.
    control::pack_resizer resizer;
    resizer.setExternalData (diza::ExternalData (pack.get()), 0);
    std::thread audio (
        [&]
        {
            // Counts allocations from here to the end of the lambda, which covers both calls. A
            // resize made directly on this thread would show up in the count.
            const vezu::test::ScopedAllocationCounter allocations;
            resizer.setNumSliders (12.0);
            resizer.setNumSliders (5.4);
            EXPECT_EQ (allocations.getCount(), 0);
        });
    // The join makes sure that both calls are finished before the pack is looked at. It still has
    // two sliders, and applyPendingChanges then goes straight to 5, from 5.4, with the earlier 12
    // forgotten.
    audio.join();
    EXPECT_EQ (pack->getNumSliders(), 2);
    resizer.applyPendingChanges();
    EXPECT_EQ (pack->getNumSliders(), 5);

    // Rounded to the nearest count (halves to the even one), then limited to 1 ... 128.
    const std::pair<double, int> counts[] = { { 0.0, 1 }, { 0.5, 1 },     { 2.5, 2 },    { 3.5, 4 },
                                              { 5.4, 5 }, { 127.6, 128 }, { 500.0, 128 } };

    // These calls come from the test's own thread and take effect at once, with no
    // applyPendingChanges in between. 0.5 rounds to the even 0 and is lifted to 1 by the lower
    // limit, 2.5 goes down to 2, 3.5 up to 4, and 127.6 reaches 128 by rounding alone.
    for (const auto& [value, expected] : counts)
    {
        resizer.setNumSliders (value);
        EXPECT_EQ (pack->getNumSliders(), expected) << value;
    }
}

TEST (CloneAndPackNodes, APackWriterWritesItsOwnSliderAndLeavesTheOthers)
{
    // Slider values the pack's own setters would never store stand for what another thread
    // wrote meanwhile: a writer that copied the lower sliders back would rewrite (sanitise)
    // them.
    const float untouched[] = { std::numeric_limits<float>::quiet_NaN(), 1.0e-40f, 0.25f, 0.0f };

    struct Case
    {
        int parameter;
        double value;
        std::vector<float> expected; // NaN: still the untouched NaN
    };

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each row differs from the untouched values in one place only, the slider of its parameter.
    // First, last and a middle slider are written, so copying back either lower or higher
    // neighbours would be noticed.
    const Case cases[] = {
        { 0, 0.5, { 0.5f, 1.0e-40f, 0.25f, 0.0f } },
        { 3, 0.75, { nan, 1.0e-40f, 0.25f, 0.75f } },
        { 1, 1.0, { nan, 1.0f, 0.25f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parameter);
        ParameterDataList list;
        control::pack_writer<4> writer;
        writer.createParameters (list);

        auto pack = packOf ({ 0.0f, 0.0f, 0.0f, 0.0f });
        writer.setExternalData (diza::ExternalData (pack.get()), 0);
        // The odd values go in through a raw buffer of the same four entries, because setValue
        // would not keep them. It is swapped in after the binding, so the callback below is the
        // one write between the swap and the check.
        vezu::VariantBuffer::Ptr raw (new vezu::VariantBuffer (4));
        std::copy (std::begin (untouched), std::end (untouched), raw->getWritePointer());
        pack->swapBuffer (raw, false);

        list[c.parameter].callback.call (c.value);

        for (int i = 0; i < 4; ++i)
        {
            const auto e = c.expected[(size_t) i];

            // NaN is unequal even to itself, so it needs its own test. The others are compared
            // exactly: a tolerance such as 1.0e-6 would accept 0 in place of 1.0e-40.
            if (std::isnan (e))
                EXPECT_TRUE (std::isnan (pack->getValue (i))) << i;
            else
                EXPECT_EQ (pack->getValue (i), e) << i;
        }
    }
}

//==============================================================================
namespace
{

// The range of 0 to 10 makes scaling visible: a normalised 0.5 has to arrive as a gain of 5. The
// start value of 1.0 differs from the gains that the tests expect after their first send to the
// clones.
juce::ValueTree gainTree (const juce::String& id)
{
    auto g = makeNode (id, "core.gain");
    juce::ValueTree p (PropertyIds::Parameter);
    p.setProperty (PropertyIds::ID, "Gain", nullptr);
    p.setProperty (PropertyIds::MinValue, 0.0, nullptr);
    p.setProperty (PropertyIds::MaxValue, 10.0, nullptr);
    p.setProperty (PropertyIds::Value, 1.0, nullptr);
    g.getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (p, nullptr);
    return g;
}

juce::ValueTree cloneContainer (int numClones)
{
    auto c = makeNode ("clone", "container.clone");
    // A ValueTree is a handle to shared data, so adding chains to this list also changes the
    // container tree that is returned.
    auto list = c.getOrCreateChildWithName (PropertyIds::Nodes, nullptr);

    for (int i = 0; i < numClones; ++i)
    {
        // Each clone is a chain with one gain, and the running number keeps the ids apart: three
        // clones give c0 to c2 holding g0 to g2.
        auto chain = makeNode ("c" + juce::String (i), "container.chain");
        chain.getOrCreateChildWithName (PropertyIds::Nodes, nullptr)
            .appendChild (gainTree ("g" + juce::String (i)), nullptr);
        list.appendChild (chain, nullptr);
    }

    // The parameter starts at the number of chains built above, so all of them are in use from the
    // beginning.
    juce::ValueTree p (PropertyIds::Parameter);
    p.setProperty (PropertyIds::ID, "NumClones", nullptr);
    p.setProperty (PropertyIds::MaxValue, 16.0, nullptr);
    p.setProperty (PropertyIds::Value, (double) numClones, nullptr);
    c.getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (p, nullptr);
    return c;
}

// Expects the id of a gain node that exists in this network. The returned gain is in the
// parameter's own range, after scaling.
float gainOf (DspNetwork& n, const juce::String& id)
{
    return dynamic_cast<StandInGain*> (n.getNodeWithId (id))->gain.load();
}

} // namespace

TEST (CloneAndPackNodes, ACloneCableInANetworkSetsEachClonesGain)
{
    // Factories and registry are created before the network, and so are also destroyed after it.
    ScopedTestFactories factories;
    NodePropertyRegistry::Holder registry;

    auto cable = makeNode ("cable", "control.clone_cable");
    // The connection names only the gain of the first clone. The other clones are not listed
    // anywhere, yet their gains have to follow.
    juce::ValueTree record (PropertyIds::Connection);
    record.setProperty (PropertyIds::NodeId, "g0", nullptr);
    record.setProperty (PropertyIds::ParameterId, "Gain", nullptr);
    cable.getOrCreateChildWithName (PropertyIds::ModulationTargets, nullptr).appendChild (record, nullptr);

    DspNetwork n (makeNetwork ("net", { cable, cloneContainer (3) }));
    n.setNumChannels (2);
    n.prepareToPlay (44100.0, 64);
    ASSERT_EQ (n.getErrorHandler().getNumErrors(), 0) << n.getErrorHandler().getErrorMessageForNode (nullptr);

    auto* node = n.getNodeWithId ("cable");
    ASSERT_NE (node, nullptr);
    EXPECT_EQ (node->getNodeDescription(), "Send different values to cloned nodes");

    // The static cast checks nothing at run time; it holds because this node was made from the id
    // control.clone_cable.
    auto* object = static_cast<control::clone_cable*> (dynamic_cast<InterpretedCableNode*> (node)->getWrappedObject());

    // Registered with the container's clone manager, it heard the three clones at once.
    EXPECT_EQ (object->getNumClones(), 3);

    // Three clones at value 1.0 get 0, 0.5 and 1, which the gain range turns into 0, 5 and 10.
    node->getParameterFromName ("Value")->setValueProperty (1.0);
    EXPECT_FLOAT_EQ (gainOf (n, "g0"), 0.0f);
    EXPECT_FLOAT_EQ (gainOf (n, "g1"), 5.0f);
    EXPECT_FLOAT_EQ (gainOf (n, "g2"), 10.0f);

    // The container's count reaches the cable.
    dynamic_cast<CloneNode*> (n.getNodeWithId ("clone"))->getParameterFromName ("NumClones")->setValueProperty (2.0);
    EXPECT_EQ (object->getNumClones(), 2);
    // With two clones the second is now the last and its share goes from 0.5 to 1, so its gain
    // rises from 5 to 10 without the value being set again.
    EXPECT_FLOAT_EQ (gainOf (n, "g1"), 10.0f);

    // The pack writers build with their parameters and no output.
    auto writerTree = makeNode ("writer", "control.pack2_writer");
    auto* writer = n.buildNodeFromTree (false, writerTree, true);
    ASSERT_NE (writer, nullptr);
    EXPECT_EQ (writer->getNumParameters(), 2);
    EXPECT_EQ (writer->getParameterFromIndex (0)->getId(), "Value1");
    EXPECT_EQ (dynamic_cast<InterpretedCableNode*> (writer)->getParameterHolder(), nullptr);
}

TEST (CloneAndPackNodes, ASliderBankListensOnlyToAPackWithSliders)
{
    vezu::SliderPackData pack;
    const auto before = pack.getUpdater().getNumEventListeners();
    control::sliderbank bank;

    diza::ExternalData empty (&pack);
    // The description still refers to the pack object but shows no sliders, so a bank that checked
    // only the object would register as a listener.
    empty.data = nullptr;
    empty.numSamples = 0;
    bank.setExternalData (empty, 0);
    EXPECT_EQ (pack.getUpdater().getNumEventListeners(), before);

    bank.setExternalData (diza::ExternalData (&pack), 0);
    EXPECT_EQ (pack.getUpdater().getNumEventListeners(), before + 1);

    // Binding to the empty description must first remove the bank from the pack it listened to;
    // otherwise the count would stay one higher.
    bank.setExternalData (empty, 0);
    EXPECT_EQ (pack.getUpdater().getNumEventListeners(), before) << "the previous pack is left";
}

TEST (CloneAndPackNodes, ASliderBankScalesItsValueBySliderForEachOutput)
{
    ScopedTestFactories factories;
    NodePropertyRegistry::Holder registry;

    auto bank = makeNode ("bank", "control.sliderbank");
    auto switchTargets = bank.getOrCreateChildWithName (PropertyIds::SwitchTargets, nullptr);

    // Each switch target is one output of the bank with its own connection list, so the outputs
    // follow the order a, b, c.
    for (auto id : { "a", "b", "c" })
    {
        juce::ValueTree record (PropertyIds::Connection);
        record.setProperty (PropertyIds::NodeId, id, nullptr);
        record.setProperty (PropertyIds::ParameterId, "Gain", nullptr);
        juce::ValueTree st (PropertyIds::SwitchTarget);
        st.getOrCreateChildWithName (PropertyIds::Connections, nullptr).appendChild (record, nullptr);
        switchTargets.appendChild (st, nullptr);
    }

    DspNetwork n (makeNetwork ("net", { bank, gainTree ("a"), gainTree ("b"), gainTree ("c") }));
    n.setNumChannels (2);
    n.prepareToPlay (44100.0, 64);
    ASSERT_EQ (n.getErrorHandler().getNumErrors(), 0);

    using BankNode = wrap::data<control::sliderbank, control::sliderbank_pack>;
    auto* node = n.getNodeWithId ("bank");
    auto* object = static_cast<BankNode*> (dynamic_cast<InterpretedCableNode*> (node)->getWrappedObject());
    auto* pack = dynamic_cast<vezu::SliderPackData*> (object->slot.getLinkedData());
    ASSERT_NE (pack, nullptr);
    // Nothing here sets the slider count; it has to follow from the three outputs.
    ASSERT_EQ (pack->getNumSliders(), 3);

    // Sliders become 0.2, 0.4 and 0.6. The synchronous notification reaches listeners before
    // setValue returns, so the results can be read right afterwards without a message loop.
    for (int i = 0; i < 3; ++i)
        pack->setValue (i, 0.2f * (float) (i + 1), juce::sendNotificationSync);

    node->getParameterFromName ("Value")->setValueProperty (0.5);
    // 0.5 * 0.2 = 0.1, which is 1 in the gain's range of 0 to 10; the other two follow as 0.2 and
    // 0.3.
    EXPECT_FLOAT_EQ (gainOf (n, "a"), 1.0f);
    EXPECT_FLOAT_EQ (gainOf (n, "b"), 2.0f);
    EXPECT_FLOAT_EQ (gainOf (n, "c"), 3.0f);

    // A changed slider sends its output again; one past the outputs sends nothing.
    pack->setValue (1, 1.0f, juce::sendNotificationSync);
    // 0.5 * 1.0 = 0.5, so a gain of 5.
    EXPECT_FLOAT_EQ (gainOf (n, "b"), 5.0f);
    object->node.onComplexDataEvent (vezu::ComplexDataUIUpdaterBase::EventType::ValueChange, 5);
    EXPECT_FLOAT_EQ (gainOf (n, "c"), 3.0f);

    // A value that meets the pack being rewritten reaches the outputs with the network's next block.
    {
        // The inner scope ends the writer and frees the lock before the block below is processed.
        // Setting the value must return without waiting for it, and b keeps its 5 meanwhile.
        HeldByAWriter writer (pack->getDataLock());
        node->getParameterFromName ("Value")->setValueProperty (0.25);
        EXPECT_FLOAT_EQ (gainOf (n, "b"), 5.0f);
    }

    juce::AudioSampleBuffer audio (2, 64);
    audio.clear();
    // A silent block with the two channels and 64 samples that the network was prepared for;
    // processing it is what delivers the pending value.
    ProcessDataDyn block{ const_cast<float**> (audio.getArrayOfWritePointers()), nullptr, 64, 0, 2 };
    n.process (block);
    // The new value 0.25 meets the sliders 0.2, 1.0 and 0.6, giving 0.05, 0.25 and 0.15 before
    // scaling. All three outputs must be caught up, not just one.
    EXPECT_FLOAT_EQ (gainOf (n, "a"), 0.5f);
    EXPECT_FLOAT_EQ (gainOf (n, "b"), 2.5f);
    EXPECT_FLOAT_EQ (gainOf (n, "c"), 1.5f);
}
