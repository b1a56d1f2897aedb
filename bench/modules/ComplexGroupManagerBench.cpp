// Collecting the sounds of a note from 4000 sounds (each on one key, three round-robin groups):
// through the group manager with one cached round-robin layer, against a scan of every sound as
// the synth base does it. "x_scan" is the manager's time over the scan's.

#include <benchmark/benchmark.h>

#include "modules/sampler/ComplexGroupManager.h"

#include <chrono>

namespace
{

using Manager = vezu::ComplexGroupManager;

class BenchSound : public vezu::SynthSoundWithBitmask
{
public:
    // juce::Range excludes its end, so key to key + 1 holds exactly one note.
    BenchSound (int key, juce::uint64 mask) : keys (key, key + 1) { groupMask = mask; }

    bool appliesToNote (int n) override { return keys.contains (n); }
    bool appliesToChannel (int) override { return true; }
    bool appliesToVelocity (int) override { return true; }
    juce::Range<int> getNoteRange() const override { return keys; }

    juce::Range<int> keys;
};

constexpr int numSounds = 4000;

// Reads the clock just twice, so its cost is spread over all calls; calls must be above zero
// because it divides the result.
template <typename F> double secondsPerCall (F&& f, int calls)
{
    const auto start = std::chrono::steady_clock::now();

    for (int i = 0; i < calls; ++i)
        f (i);

    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() / calls;
}

void BM_ComplexGroupManagerCollect (benchmark::State& state)
{
    juce::ReferenceCountedArray<juce::SynthesiserSound> sounds;

    // The key cycles fastest and the group value moves on every 128 sounds: sound 130 is key 2 in
    // group 2. Keys 0 to 31 end up with 32 sounds, the rest with 31.
    for (int i = 0; i < numSounds; ++i)
        sounds.add (new BenchSound (i % 128, (juce::uint64) (1 + (i / 128) % 3)));

    Manager manager (sounds);
    juce::ValueTree rr ("Layer");
    rr.setProperty ("type", "RR", nullptr);
    rr.setProperty ("tokens", "1,2,3", nullptr);
    rr.setProperty ("cached", true, nullptr);
    manager.getStateTree().appendChild (rr, nullptr);

    Manager::SoundStack stack;
    std::array<juce::SynthesiserSound*, 256> scanned{};
    // The modulus keeps the note within 0 to 127 however far the call index runs.
    const auto event = [] (int i)
    { return vezu::VezuEvent (vezu::VezuEvent::Type::NoteOn, (uint8_t) (i % 128), 100, 1); };

    // The stack is emptied first, or sounds of earlier notes would pile up. The manager sees the
    // event before it is asked for that note's sounds.
    const auto collect = [&] (int i)
    {
        const auto e = event (i);
        stack.clear();
        manager.handleVezuEvent (e);
        manager.collectSounds (e, stack);
        benchmark::DoNotOptimize (stack.size());
    };

    // Group values are not looked at, so this gathers all 31 or 32 sounds of the key, well under
    // the 255 limit.
    const auto scan = [&] (int i)
    {
        const auto e = event (i);
        int n = 0;

        for (auto* s : sounds)
            if (s->appliesToChannel (1) && s->appliesToNote (e.getNoteNumber()) && n < 255)
                scanned[(size_t) n++] = s;

        benchmark::DoNotOptimize (n);
    };

    int i = 0;

    for (auto _ : state)
        collect (i++);

    // Both runs get the same indices 0 to 19999, hence the same notes. The benchmark's own time
    // above covers the manager alone.
    const double ours = secondsPerCall (collect, 20000);
    const double theirs = secondsPerCall (scan, 20000);
    state.counters["x_scan"] = ours / theirs;
}

BENCHMARK (BM_ComplexGroupManagerCollect);

} // namespace
