// Costs of the notification paths the audio thread uses: marking a module attribute, posting
// a pooled update, storing a display position and triggering a lock-free updater.

#include "runtime/dispatch/library/Processor.h"
#include "runtime/updaters/ComplexDataUIUpdaterBase.h"
#include "runtime/realtime/LockfreeAsyncUpdater.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace vezu;

// Four separate loops each time one notification call, with the objects it needs built before the
// loop so that setup stays out of the figure. Only the pooled benchmark also delivers what it
// posts, by calling the updater's timer callback itself; the other three measure the sending side.
// The empty struct here merely supplies the owner that the module source is constructed with.
struct Owner : dispatch::SourceOwner
{
};

void BM_AsyncAttributeChange (benchmark::State& state)
{
    PooledUIUpdater updater;
    dispatch::RootObject root (&updater);
    dispatch::library::ProcessorHandler handler (root);
    Owner owner;
    dispatch::library::Processor module (handler, &owner, dispatch::HashedCharPtr ("Gain"));
    module.setNumAttributes (64);
    uint16_t index = 0;

    for (auto _ : state)
    {
        module.sendAttributeChange (index, dispatch::sendNotificationAsync);
        // The mask wraps the index within the 64 attributes declared above: 63 + 1 = 64, and 64 &
        // 63 = 0. It works because 64 is a power of two, so the count and the mask must change
        // together.
        index = static_cast<uint16_t> ((index + 1) & 63);
    }
}
BENCHMARK (BM_AsyncAttributeChange);

void BM_PooledPostAndDrain (benchmark::State& state)
{
    PooledUIUpdater updater;
    // The timer is suspended because the loop makes the tick itself, one after each post.
    updater.suspendTimer (true);
    PooledUIUpdater::Broadcaster b;
    b.attachToUpdater (&updater);

    for (auto _ : state)
    {
        b.postUpdate();
        updater.timerCallback();
    }
}
BENCHMARK (BM_PooledPostAndDrain);

void BM_DisplayPositionPost (benchmark::State& state)
{
    ComplexDataUIUpdaterBase data;
    double position = 0.0;

    for (auto _ : state)
    {
        data.postComplexDataEvent (ComplexDataUIUpdaterBase::EventType::DisplayPosition, position,
                                   juce::sendNotificationAsync);
        position += 0.001;
    }
}
BENCHMARK (BM_DisplayPositionPost);

void BM_LockfreeTrigger (benchmark::State& state)
{
    struct Updater final : LockfreeAsyncUpdater
    {
        // Empty, so that no handler work can enter the cost of the trigger.
        void handleAsyncUpdate() override {}
    } u;

    for (auto _ : state)
        u.triggerAsyncUpdate();
}
BENCHMARK (BM_LockfreeTrigger);

} // namespace
