// What a typed broadcaster's send costs against juce::ListenerList::call over the same number
// of listeners: the audio thread's lock-free asynchronous send (one store and one flag) and a
// synchronous send that calls every listener; and what a tick costs over many broadcasters.

#include "runtime/updaters/LambdaBroadcaster.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
using namespace vezu;

struct LambdaBroadcasterOwner
{
    float sum = 0.0f;
    JUCE_DECLARE_WEAK_REFERENCEABLE (LambdaBroadcasterOwner)
};

struct ClassicListener
{
    virtual ~ClassicListener() = default;
    virtual void valueChanged (float v) = 0;
};

struct ClassicOwner final : ClassicListener
{
    void valueChanged (float v) override { sum += v; }
    float sum = 0.0f;
};

void addOwners (LambdaBroadcaster<float>& b, std::vector<std::unique_ptr<LambdaBroadcasterOwner>>& owners, int n)
{
    for (int i = 0; i < n; ++i)
    {
        owners.push_back (std::make_unique<LambdaBroadcasterOwner>());
        b.addListener (
            owners.back().get(), [] (LambdaBroadcasterOwner& o, float v) { o.sum += v; }, false);
    }
}

void BM_BroadcasterLockFreeSend (benchmark::State& state)
{
    PooledUIUpdater pooled;
    pooled.suspendTimer (true);
    LambdaBroadcaster<float> b;
    b.setLockFreeUpdater (&pooled);
    std::vector<std::unique_ptr<LambdaBroadcasterOwner>> owners;
    addOwners (b, owners, (int) state.range (0));
    float v = 0.0f;

    for (auto _ : state)
    {
        b.sendMessage (juce::sendNotificationAsync, v);
        v += 1.0f;
    }
}
BENCHMARK (BM_BroadcasterLockFreeSend)->Arg (1)->Arg (8)->Arg (64);

// One tick over broadcasters that have listeners and nothing to deliver: every broadcaster with
// listeners takes part in its updater's ticks, and a project keeps thousands of them.
void BM_TickOverIdleBroadcasters (benchmark::State& state)
{
    PooledUIUpdater pooled;
    pooled.suspendTimer (true);
    LambdaBroadcasterOwner owner;
    std::vector<std::unique_ptr<LambdaBroadcaster<float>>> broadcasters;

    for (int i = 0; i < (int) state.range (0); ++i)
    {
        broadcasters.push_back (std::make_unique<LambdaBroadcaster<float>>());
        broadcasters.back()->setLockFreeUpdater (&pooled);
        broadcasters.back()->addListener (
            &owner, [] (LambdaBroadcasterOwner& o, float v) { o.sum += v; }, false);
    }

    for (auto _ : state)
        pooled.timerCallback();

    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_TickOverIdleBroadcasters)->Arg (1000)->Arg (5000);

void BM_BroadcasterSyncSend (benchmark::State& state)
{
    LambdaBroadcaster<float> b;
    std::vector<std::unique_ptr<LambdaBroadcasterOwner>> owners;
    addOwners (b, owners, (int) state.range (0));
    float v = 0.0f;

    for (auto _ : state)
    {
        b.sendMessage (juce::sendNotificationSync, v);
        v += 1.0f;
    }

    benchmark::DoNotOptimize (owners.front()->sum);
}
BENCHMARK (BM_BroadcasterSyncSend)->Arg (1)->Arg (8)->Arg (64);

void BM_JuceListenerListCall (benchmark::State& state)
{
    juce::ListenerList<ClassicListener> list;
    std::vector<std::unique_ptr<ClassicOwner>> owners;

    for (int i = 0; i < state.range (0); ++i)
    {
        owners.push_back (std::make_unique<ClassicOwner>());
        list.add (owners.back().get());
    }

    float v = 0.0f;

    for (auto _ : state)
    {
        list.call ([v] (ClassicListener& l) { l.valueChanged (v); });
        v += 1.0f;
    }

    benchmark::DoNotOptimize (owners.front()->sum);
}
BENCHMARK (BM_JuceListenerListCall)->Arg (1)->Arg (8)->Arg (64);

} // namespace
