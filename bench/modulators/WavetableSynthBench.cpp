// Sixteen held voices of the wavetable synthesiser (64 tables of 2048 samples, cubic reading,
// the table index ramping between the ends all the time) rendered through the synth with its
// gain envelope, chains and voice handling, against a plain per-sample loop of the same
// Catmull-Rom formula over one table. The counter "ratio" is the synth's time over the loop's
// (below 1 is faster); the synth also blends two tables per sample, the loop reads one.

#include "engine/KillStateHandler.h"
#include "modules/synths/WavetableSynth.h"
#include "runtime/math/Interpolation.h"
#include "processors/modulators/types/SimpleEnvelope.h"
#include "support/ModuleHostFixtures.h"

#include "RatioCounters.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{

using namespace vezu;
using Clock = std::chrono::steady_clock;

constexpr int wavetableSynthBlockSize = 512;
constexpr int wavetableSynthNumVoices = 16;
// Must stay a power of two: plainBlock wraps its reads with tableSize - 1 as a bit mask.
constexpr int tableSize = 2048;
constexpr int numTables = 64;
constexpr double wavetableSynthSampleRate = 48000.0;

// Packs the 64 tables end to end as floats, 2048 per table and 524288 bytes in all, into the one
// "data" property.
juce::ValueTree morphBank()
{
    juce::MemoryOutputStream data;

    for (int k = 0; k < numTables; ++k)
    {
        // Dividing by numTables - 1 lets mix reach both ends: table 0 is a pure sine, table 63 (63
        // / 63 = 1) a pure ramp from -1 to just under 1.
        const double mix = (double) k / (numTables - 1);

        for (int i = 0; i < tableSize; ++i)
        {
            // Phase stops one step short of 1, so a wrapped read does not meet the first sample
            // twice.
            const double phase = (double) i / tableSize;
            data.writeFloat ((float) ((1.0 - mix) * std::sin (juce::MathConstants<double>::twoPi * phase) +
                                      mix * (2.0 * phase - 1.0)));
        }
    }

    juce::ValueTree table ("wavetable");
    // The full key range lets this single table set answer all the held notes, 40 to 55.
    table.setProperty ("LoKey", 0, nullptr);
    table.setProperty ("HiKey", 127, nullptr);
    table.setProperty ("Root", 60, nullptr);
    table.setProperty ("amount", numTables, nullptr);
    table.setProperty ("data", data.getMemoryBlock(), nullptr);

    juce::ValueTree bank ("wavetableData");
    bank.appendChild (table, nullptr);
    return bank;
}

void BM_WavetableSynthRatio (benchmark::State& state)
{
    registerAudioRoadModuleTypes();
    test::BareModuleHost mc;
    WavetableSynth synth (mc.host(), "wavetable", wavetableSynthNumVoices);
    synth.setGain (1.0f);
    synth.addDefaultGainEnvelope();
    synth.getGainChain()->getChildProcessor (0)->setAttribute (SimpleEnvelope::Attack, 0.0f,
                                                               juce::dontSendNotification);
    synth.prepareToPlay (wavetableSynthSampleRate, wavetableSynthBlockSize);
    synth.loadBankTree (morphBank());
    mc.getKillStateHandler().tick();

    juce::AudioSampleBuffer out (2, wavetableSynthBlockSize);
    VezuEventList events;

    for (int i = 0; i < wavetableSynthNumVoices; ++i)
    {
        // Each voice gets its own key and a non-zero event id; no note-off follows, so the notes
        // stay held for the whole run.
        VezuEvent e (VezuEvent::Type::NoteOn, (uint8_t) (40 + i), 100, 1);
        e.setEventId ((uint16_t) (i + 1));
        events.addEvent (e);
    }

    // The block with the sixteen note starts is rendered here, outside the timing; the timed
    // blocks get an empty event list.
    out.clear();
    synth.renderNextBlock (out, events);

    // The same reading by hand: one table, Catmull-Rom between the four neighbours.
    std::vector<float> table ((size_t) tableSize);
    for (int i = 0; i < tableSize; ++i)
        table[(size_t) i] = (float) std::sin (juce::MathConstants<double>::twoPi * i / tableSize);

    std::array<double, wavetableSynthNumVoices> position{}, delta{};
    // Table entries to advance per output sample: a 480 Hz note would step 480 / 48000 * 2048 =
    // 20.48 entries.
    for (int i = 0; i < wavetableSynthNumVoices; ++i)
        delta[(size_t) i] = WavetableSound::noteToFrequency (40 + i) / wavetableSynthSampleRate * tableSize;

    std::vector<float> left ((size_t) wavetableSynthBlockSize), right ((size_t) wavetableSynthBlockSize);
    // Positions are captured by reference, so each call carries on at the phase where the last
    // block ended.
    const auto plainBlock = [&]
    {
        std::fill (left.begin(), left.end(), 0.0f);

        for (int v = 0; v < wavetableSynthNumVoices; ++v)
        {
            auto& p = position[(size_t) v];

            for (int s = 0; s < wavetableSynthBlockSize; ++s)
            {
                // The integer part may run past the table within a block, and i - 1 is -1 at the
                // start; the mask handles both, as -1 & 2047 is 2047.
                const int i = (int) p;
                const float x = (float) (p - i);
                constexpr int mask = tableSize - 1;
                left[(size_t) s] +=
                    interpolateCatmullRom (table[(size_t) ((i - 1) & mask)], table[(size_t) (i & mask)],
                                           table[(size_t) ((i + 1) & mask)], table[(size_t) ((i + 2) & mask)], x);
                p += delta[(size_t) v];
            }

            // One wrap per block is enough since the reads are masked. At 20.48 entries per sample
            // a block starting at 0 ends at 10485.76, which comes back to 245.76.
            p = std::fmod (p, (double) tableSize);
        }

        std::copy (left.begin(), left.end(), right.begin());
        return right[wavetableSynthBlockSize - 1];
    };

    VezuEventList none;
    Clock::duration synthTime{}, loopTime{};
    // Incremented before the test, so the first change comes at block 8 with target 1, and block
    // 16 goes back to 0.
    int block = 0;

    for (auto _ : state)
    {
        // A new target every 80 ms keeps the ramp moving.
        if (++block % 8 == 0)
            synth.setAttribute (WavetableSynth::TableIndexValue, (block / 8) % 2 == 0 ? 0.0f : 1.0f,
                                juce::dontSendNotification);

        // The attribute change above stays out of both times. Each side pays for clearing its own
        // output, and t1 ends one span and starts the other.
        const auto t0 = Clock::now();
        out.clear();
        synth.renderNextBlock (out, none);
        benchmark::DoNotOptimize (out.getSample (0, wavetableSynthBlockSize - 1));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize (plainBlock());
        const auto t2 = Clock::now();

        synthTime += t1 - t0;
        loopTime += t2 - t1;
    }

    vezu::bench::reportRatio (state, synthTime, loopTime, "synth");
}

// The time the library prints covers synth and loop together, so the comparison is in the counter.
BENCHMARK (BM_WavetableSynthRatio)->Unit (benchmark::kMicrosecond);

} // namespace
